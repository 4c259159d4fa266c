#pragma once

// Blocks of a block document (contract template or nonprofit form) and their fields. A
// template block names a piece of the document and defines its fields; a data block
// instantiates one template block and holds the user's values. A block owns its fields.

#include "widgets/CVyxCtrlCommon.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class XMLNode;
class XMLTree;
class CDataBlock;
struct CBlockTreeItem;

// The tree every block element is built and read with: it translates entities (the five XML
// ones plus character references for CR, LF and tab; "&cr;" and "&lf;" are read too), so values
// with "<", "&", quotes, tabs and line breaks round-trip in a well-formed file.
const XMLTree& BlockXmlTree();

// Item handle of a block tree; null stands for "none" (or, as an argument, for the root).
using HBLOCKITEM = CBlockTreeItem*;

// The pick list open for a field (stand-in for the list control). Not owned by the field.
class IBlockPickList
{
public:
    virtual ~IBlockPickList() = default;
    // Text of a cell; empty when out of range.
    virtual QString GetItemText(int item, int column) const = 0;
    // User data of a row (the members' list keeps the member number in the high 16 bits).
    virtual std::uint32_t GetItemData(int item) const = 0;
    virtual void SetFocus() = 0;
    // The field is going away: when it is the list's owner, the list stops reporting to it.
    // A list that closes clears the ListCtrl of its owner, so neither side dangles.
    virtual void ClearOwner(const CVyxCtrlCommon* owner) = 0;
    // The members pane of the list's frame: the member block with that number, or null when
    // there is none or the pane's map is empty.
    virtual CDataBlock* FindMemberBlock(std::uint16_t number) const = 0;
    // Moves the focus to the page dialog of the frame's active view.
    virtual void FocusActivePage() = 0;
    // Asks the document to fill the block being edited on that page from the member block
    // (the document's next-empty-block search with its force flag set).
    virtual void FillEditedBlockFromMember(CDataBlock* member) = 0;
    // Selects and shows the first row whose cell in the column begins with the text (the list's
    // own prefix search); the row, -1 when none. Lists without rows find nothing.
    virtual int FindItemByPrefix(const QString& text, int column)
    {
        (void)text;
        (void)column;
        return -1;
    }
};

// The window that edits a field on a page (the page's rich-edit control and its page dialog).
class IBlockEditWindow
{
public:
    virtual ~IBlockEditWindow() = default;
    // The page dialog redraws the current field's text and handles the change as an edit.
    virtual void OnControlValueChosen() = 0;
};

// One field of a block.
class CSzerCtrl : public CVyxCtrlCommon
{
public:
    CSzerCtrl() = default;
    CSzerCtrl(const CSzerCtrl& other) : CVyxCtrlCommon() { *this = other; }
    // Unhooks an open pick list that reports to this field.
    ~CSzerCtrl() override;
    // Copies every field listed below except an address control's Address.
    CSzerCtrl& operator=(const CSzerCtrl& other);

    // Member-name choice: only "Név" and "Cégnév" fields with an open pick list react.
    void OnListItemSelected(int item, int subItem) override;
    // A new parentless "Control" element owned by the caller.
    virtual XMLNode* GetXML() const;
    // Reads a "Control" element; missing parts keep their defaults.
    virtual void LoadFromXML(const XMLNode* element);

    // Types 0 and 11: while not chosen; 2 and 3: always; others: while EditText equals Text.
    bool IsUnchanged() const;
    // Prefix, value and the first postfix alternative; empty while unchanged.
    QString GetDisplayText() const;
    // Takes typed or imported text (prefix and a postfix alternative stripped); an empty text
    // makes the field unfilled.
    void SetValue(const QString& text);
    // Types 2 and 3 show the n-th number or letter; false (nothing changed) for other types.
    bool SetSequenceNumber(int n);

    std::int32_t ID = 0;
    std::int32_t BlockID = 0;
    QString Name;
    std::int32_t Length = 0;
    std::int32_t Type = 0;
    QString Text;
    QString EditText;
    bool Underline = false;
    std::int32_t Collaborated = -1;
    std::int32_t NextControl = -1;
    QString Prefix;
    QString Postfix;
    std::int32_t LPARAM = 0;
    IBlockPickList* ListCtrl = nullptr;  // open pick list, not owned
    IBlockEditWindow* EditWnd = nullptr; // editing window, not owned
};

// A structured-address field: Address holds one "tc:TagoltCím" element as XML text.
class CSzerCtrlAddress : public CSzerCtrl
{
public:
    using CSzerCtrl::CSzerCtrl;
    CSzerCtrlAddress& operator=(const CSzerCtrl& other)
    {
        CSzerCtrl::operator=(other);
        return *this;
    }
    XMLNode* GetXML() const override;
    void LoadFromXML(const XMLNode* element) override;
    // Keeps the element as text and shows its one-line form (Text when that is empty). A null
    // element empties both.
    void SetAddress(const XMLNode* element);
    // A new element owned by the caller: the address (an empty "tc:TagoltCím" when there is none
    // or it does not parse) with its namespace prefixes; wrapped in "szm:Lakóhely" (country
    // empty or "HU") or "szm:KülföldiLakóhely" when asked.
    XMLNode* GetAddress(bool wrap) const;

    QString Address;

private:
    // The element last parsed from Address (with its prefixes), kept while Address stays the
    // same text: exports ask for the same address many times, and a parse costs far more than
    // a copy.
    mutable std::shared_ptr<const XMLNode> m_parsed;
    mutable QString m_parsedText;
};

// An activity-code (TEÁOR) field.
class CSzerCtrlTeaor : public CSzerCtrl
{
public:
    using CSzerCtrl::CSzerCtrl;
    CSzerCtrlTeaor& operator=(const CSzerCtrl& other)
    {
        CSzerCtrl::operator=(other);
        return *this;
    }
    // Takes "<code>'08 <name>" from the chosen row.
    void OnListItemSelected(int item, int subItem) override;
};

// A new field of the class its type asks for (4 activity code, 5 and 9 address, else plain);
// owned by the caller.
CSzerCtrl* CreateSzerCtrl(std::int32_t type);
// A copy of the field of the class its type asks for; owned by the caller.
CSzerCtrl* CloneSzerCtrl(const CSzerCtrl& source);

// Common base of both block kinds; owns its fields.
class CBlock
{
public:
    CBlock() = default;
    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;
    virtual ~CBlock();
    // A new parentless "Block" element owned by the caller.
    virtual XMLNode* GetXML() const = 0;
    // Reads a "Block" element: the number of children of "Controls", or -1 without "Controls".
    virtual int LoadFromXML(const XMLNode* element) = 0;
    virtual std::int32_t GetType() const = 0;

    // Deletes every field.
    void DeleteControls();

    std::int32_t ID = 0;
    HBLOCKITEM TreeItem = nullptr;
    QList<CSzerCtrl*> Controls;

protected:
    // Reads the "Controls" child into new fields with this block's ID; -1 without it.
    int ReadControls(const XMLNode* element);
    // Appends "Controls" with every field's element.
    void WriteControls(XMLNode* element) const;
};

class CTemplateBlock : public CBlock
{
public:
    XMLNode* GetXML() const override;
    int LoadFromXML(const XMLNode* element) override;
    std::int32_t GetType() const override { return Type; }

    QString Header;
    QString Footer;
    QString Name;
    std::int32_t Type = 0;
    QString TextOnTree;
    bool EnableCopy = false;
    std::int32_t InsertBefore = -1;
};

class CDataBlock : public CBlock
{
public:
    CDataBlock() = default;
    // A block for the template block with copies of its fields.
    CDataBlock(std::int32_t id, HBLOCKITEM treeItem, CTemplateBlock* templateBlock);
    ~CDataBlock() override;

    XMLNode* GetXML() const override;
    int LoadFromXML(const XMLNode* element) override;
    // The template block's type; 0 without a template.
    std::int32_t GetType() const override;

    // The first field of that exact name, or null.
    CSzerCtrl* FindControl(const QString& name) const;
    bool HasControl(const CSzerCtrl* control) const;
    // True when every field is unchanged (also without fields).
    bool IsEmpty() const;
    void SetSequenceNumber(int n);
    // Takes the values of another block's fields position by position; fields beyond the
    // source's count become unfilled.
    void CopyValuesFrom(const QList<CSzerCtrl*>& source);
    // Replaces the fields by unfilled copies of the template block's fields.
    void CopyControlsFrom(const CTemplateBlock* templateBlock);

    std::int32_t TemplateID = -1;
    CTemplateBlock* Template = nullptr; // not owned
    std::int32_t Top = 0;
    std::int32_t Height = 0;
    std::int32_t FirstLine = 0;
    bool AddOn = false;
    bool Expanded = false;
    QList<CDataBlock*> LinkedBlocks; // not owned
};
