#pragma once

// The block trees of a block document: the template tree and the data (block) tree with their
// indexes, and every operation that builds, writes, copies, numbers and deletes blocks. Contract
// templates (CSzerzodesmintaDoc) and nonprofit forms (CNonprofitNyomtatvanyDoc) share this one
// implementation; trace scopes carry the real class's name.
//
// Invariants after every public operation: each item of the block tree carries a distinct
// data block whose TreeItem is the item and whose Template has its TemplateID; each data block
// is once in m_DataBlocks (pre-order of the tree) and in m_DataMap under its distinct ID;
// m_nLastBlockID is above every data-block ID. The same holds for the template side.

#include "blockdocs/Block.h"
#include "blockdocs/BlockItemTree.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class IBlockMembersPane;
class IBlockPageWindow;
class IBlockPaneLinks;
class QObject;
class QTreeView;
class XMLNode;
class CSzerzodesmintaXml;
class CKvrEditorDoc;

// What the tree operations need of the document's views, frame and lifecycle. Implemented by
// the document's windows; every call may be a no-op when the window is not there.
class IBlockDocHost
{
public:
    virtual ~IBlockDocHost() = default;
    // The save question before the document is emptied; false: the user keeps editing.
    virtual bool SaveModified() = 0;
    // Sets the document's creation time to now.
    virtual void ResetCreationTime() = 0;
    // Keeps and gives back the keyboard focus around a tree change.
    virtual void SaveFocus() = 0;
    virtual void RestoreFocus() = 0;
    // The page dialog of the first view redraws the fields of the block.
    virtual void RefreshControls(CDataBlock* block) = 0;
    // The page dialog's common step after adding or deleting blocks.
    virtual void CommonAddDeleteBlock(int refreshFlag) = 0;
    // The page dialog drops its current block, rebuilds its pages and shows the first; the
    // view fits its zoom. False when the first view's page dialog does not exist.
    virtual bool RebuildPages() = 0;
    // Contract templates: removes every row of the members pane.
    virtual void RemoveAllMembers() = 0;
    virtual void SetFrameCaption(const QString& caption) = 0;
    // The page dialog shows or hides its page-number control.
    virtual void ShowPageNumber(bool show) = 0;
    virtual bool IsInPrintPreview() const = 0;
    // The page window of the document's first view; null when there is none.
    virtual IBlockPageWindow* PageWindow() { return nullptr; }
    // Contract templates: the members pane of the document's frame; null when there is none.
    virtual IBlockMembersPane* MembersPane() { return nullptr; }
    // The frame's pick-list panes as the page's fields reach them; null when there are none.
    virtual IBlockPaneLinks* PaneLinks() { return nullptr; }
};

// Enabled and checked state of a menu command.
struct CBlockCmdState
{
    bool enabled = true;
    bool checked = false;
};

class CBlockTreeDoc : public platform::CDocument, public platform::CBaseDoc
{
public:
    static constexpr int kCmdDeleteWholeDocument = 32859; // "Teljes &Dokumentum törlése"
    static constexpr int kCmdUsePageNumbering = 33214;    // "&Oldalszámozás használata"

    CBlockTreeDoc();
    virtual ~CBlockTreeDoc();
    CBlockTreeDoc(const CBlockTreeDoc&) = delete;
    CBlockTreeDoc& operator=(const CBlockTreeDoc&) = delete;

    // The class name the trace scopes carry ("CSzerzodesmintaDoc").
    virtual QString GetTraceClassName() const = 0;
    // Contract templates have a members pane beside their block tree.
    virtual bool HasMembersPane() const { return false; }
    // The host of the document's windows; null: none (nothing is refreshed).
    void SetHost(IBlockDocHost* host) { m_host = host; }
    // The frame that hosts the document; null before one is set.
    IBlockDocHost* Host() const { return m_host; }

    // ---- building and writing
    // Builds the template tree from the first "Block" child of the element; false with nothing
    // changed when there is none.
    bool LoadTemplateFromXML(const XMLNode* templateElement);
    // Rebuilds the block tree from the first "Block" child; false with nothing changed when
    // there is none, a block names no template block or two blocks share an ID.
    bool LoadDataFromXML(const XMLNode* dataElement);
    // A new "Block" element with the subtree (item null: the root); null without a block.
    XMLNode* GetXMLFromTemplate(HBLOCKITEM item) const;
    XMLNode* GetXMLFromData(HBLOCKITEM item) const;
    // Instantiates every template block below the template item under the data item.
    void CopyTreeItem(HBLOCKITEM templateItem, HBLOCKITEM dataItem);
    // Item null: refills m_DataBlocks in pre-order; an item: appends its subtree.
    void ReorgDataBlocks(HBLOCKITEM item);
    CTemplateBlock* GetTemplateBlock(HBLOCKITEM templateItem) const;

    // ---- changing the data tree
    // A new copy (with its copyable descendants) of the template item under the data item;
    // null when the template block is not copyable.
    CDataBlock* CreateDataBlock(HBLOCKITEM parentItem, HBLOCKITEM templateItem);
    // A further copy of the block's template among its siblings; null when refused.
    CDataBlock* AddBlock(CDataBlock* block);
    // Deletes a block as the user asks (types 0 and 1 and null are ignored).
    virtual void DeleteBlock(CDataBlock* block);
    void DeleteBlockAddOn(CDataBlock* block);
    void DeleteBlockEditable(CDataBlock* block);
    // Removes the item's subtree from the tree and the indexes and deletes its blocks.
    void RemoveTreeItem(HBLOCKITEM item);
    virtual void RemoveDataBlock(CDataBlock* block, int refreshFlag);
    // Told before the blocks of a removed subtree are deleted (they are out of m_DataBlocks):
    // whoever keeps pointers to blocks drops them here.
    virtual void OnBlocksRemoved(const QSet<CDataBlock*>& removed) { (void)removed; }
    // Resets the item's block and every block below it to their template's fields.
    void CopyControlsFromTemplate(HBLOCKITEM item);
    // Gives the target subtree the values of the source subtree.
    void CopyControlsFromData(HBLOCKITEM target, HBLOCKITEM source);

    // ---- paths, lookups, expansion
    // Template names from below the root down to the block, joined by "/"; empty for the root.
    QString GetBlockPath(const CDataBlock* block) const;
    // The first match at each level; null when a step fails or the path has no part.
    CDataBlock* FindBlockByPath(const QString& path) const;
    CDataBlock* FindTopBlock(const QString& name) const;
    CDataBlock* FindChildBlock(const QString& name, const CDataBlock* parent) const;
    void RestoreExpansion(HBLOCKITEM item);
    // Records the expanded flag (action bit 2: expanded) unless the expand guard is on.
    void OnBlockItemExpanded(HBLOCKITEM item, unsigned action);

    // ---- tree texts
    // Sets the block's tree text from its template's pattern; false when the block is null or
    // the pattern is empty or holds no "%".
    virtual bool UpdateTreeText(CDataBlock* block);
    // The expansion of a tree-text pattern for the block.
    QString ExpandTreeTextPattern(const QString& pattern, const CDataBlock* block) const;
    // The text of a template block's item: "L|R" gives L up to its first "%" followed by R.
    static QString GetTemplateItemText(const QString& textOnTree);

    // ---- commands
    void OnDeleteWholeDocument();
    void OnUpdateDeleteWholeDocument(CBlockCmdState& state) const;
    void OnUsePageNumbering();
    void OnUpdateUsePageNumbering(CBlockCmdState& state) const;
    // Runs a command of the document; false when the id is not one of its commands.
    bool OnCommand(int id);
    bool OnUpdateCommand(int id, CBlockCmdState& state) const;

    // ---- the file (BlockDocFile.cpp)
    // Writes the enciphered container; the target's extension becomes "vyx". False (with the
    // error shown, the old file whole and the modified flag kept) when writing fails.
    bool SaveVyx2(const QString& path);
    // Reads a container into this fresh document; messages: errors and questions are shown.
    // False for a file that does not load (what was read stays; the caller discards it).
    bool LoadVyx(const QString& path, bool messages);
    // The document XML ("Document" with declaration and CR LF) as it is written.
    QString BuildDocumentText();

    // ---- lifecycle (BlockDocLifecycle.cpp)
    bool OnOpenDocument(const QString& path) override;
    // Writes by the extension: vyx, the family's own kind, rtf/doc/docx through their hooks.
    bool OnSaveDocument(const QString& path) override;
    // Cuts a ".vyx" extension (any case), keeps the whole text as m_strBaseTitle and shows at
    // most 20 characters followed by "...".
    void SetTitle(const QString& title) override;
    // Shows the block tree as a page of the navigation bar (once).
    void ShowBlockTree();
    // The data block of a block-tree item; null for none.
    CDataBlock* GetBlockFromItem(HBLOCKITEM item) const;
    // Sets every data block's TreeItem from the item down (null: the whole tree).
    void RelinkTreeItems(HBLOCKITEM item);
    // The number of items from the block's item up to the top (1 for a top-level block); 0
    // for a block without an item.
    int GetItemDepth(const CDataBlock* block) const;
    // The tree windows: "800" over the block tree, "244" over the template tree; null until a
    // file was loaded.
    QTreeView* BlockTreeWindow() const;
    QTreeView* TemplateTreeWindow() const;

    // ---- saving and closing (BlockDocSaving.cpp)
    // Saves by the document's origin; path empty: Save As. See the .cpp for the routes.
    bool DoSave(const QString& path, bool replace);
    void OnFileSave();
    void OnFileSaveAs();
    bool CanFileSave() const;
    bool CanFileSaveAs() const;
    bool SaveModified() override;
    void OnCloseDocument() override;
    // The RTF export and the converted kinds (Word documents); the program's own by default,
    // replaceable by tools and tests.
    using ExportHook = std::function<bool(CBlockTreeDoc& doc, const QString& path)>;
    static ExportHook& RtfExportHook();
    static ExportHook& WordExportHook();

    // ---- the family
    // The file kind the family writes besides "vyx" (eDocExtSzerzodesminta or
    // eDocExtNonprofitNyomtatvany).
    virtual int OwnFileKind() const = 0;
    // The content version below which the reader asks whether to go on.
    virtual QString VersionGate() const = 0;

    CBlockItemTree m_TemplateTree;
    CBlockItemTree m_BlockTree;
    std::vector<CTemplateBlock*> m_TemplateBlocks; // owned, pre-order
    QHash<int, CTemplateBlock*> m_TemplateMap;
    std::vector<CDataBlock*> m_DataBlocks; // owned, pre-order
    QHash<int, CDataBlock*> m_DataMap;
    // The next data-block ID to give; never above kMaxBlockID (block markers carry four hex digits).
    int m_nLastBlockID = -1;
    static constexpr int kMaxBlockID = 0xFFFF;
    bool m_bEmpty = true;
    int m_bPageNumbering = 1;
    std::deque<bool> m_ExpandGuard;
    QString m_strRootPath = QStringLiteral("TársaságiSzerződés/");

    QString m_strBaseTitle; // the title without ".vyx" and not shortened
    float m_PaperHeight = 0, m_PaperWidth = 0, m_LeftMargin = 0, m_TopMargin = 0, m_RightMargin = 0,
          m_BottomMargin = 0; // 0.01 mm
    int m_nShortcutsBarPage = -1;
    QString m_strXmlEntry; // one plain file name, lower case
    QString m_strCreated, m_strDocType, m_strFilledWith, m_strVersion, m_strBusinessType;
    bool m_bLoaded = false;
    int m_nFormCode = 13;

protected:
    QString TraceName(const char16_t* operation) const;

private:
    HBLOCKITEM DataRootOr(HBLOCKITEM item) const { return item ? item : m_BlockTree.GetRootItem(); }
    HBLOCKITEM TemplateRootOr(HBLOCKITEM item) const { return item ? item : m_TemplateTree.GetRootItem(); }
    CDataBlock* DataBlockOf(HBLOCKITEM item) const { return static_cast<CDataBlock*>(m_BlockTree.GetItemData(item)); }
    // Sets the ID counter to a value, held at kMaxBlockID so that stored large IDs cannot overflow it.
    void SetLastBlockID(qint64 next);
    // Steps of CreateDataBlock for one block, without its descendants; null when the IDs are used up.
    CDataBlock* CreateOneDataBlock(HBLOCKITEM parentItem, HBLOCKITEM templateItem);
    // Puts the blocks of a new subtree into m_DataBlocks at their pre-order place.
    void InsertIntoDataBlocks(HBLOCKITEM item);
    // Numbers every child of the parent 1, 2, ... (onlyRepeatable: only children of type 2).
    void NumberChildren(HBLOCKITEM parentItem, bool onlyRepeatable);
    XMLNode* WriteTree(const CBlockItemTree& tree, HBLOCKITEM item) const;
    void DeleteAllDataBlocks();
    void BuildFreshDataTree();

    // The save dialog's route of DoSave (path empty: the dialog asks).
    bool DoSaveOrdinary(const QString& path);
    // Whether the latest DoSave wrote its file (an export of a modified document writes and still
    // answers false): the commands that set the origin first keep it only then.
    bool m_bLastSaveWrote = false;
    // Creates the hidden tree windows once.
    void CreateTreeWindows();
    void DestroyTreeWindows();
    // Opens and closes the block tree window's items as the tree records them.
    void SyncTreeWindowExpansion();
    // The automation owner while it lives (m_pOwner as seen at opening).
    QObject* LiveOwner();

    IBlockDocHost* m_host = nullptr;
    QPointer<QTreeView> m_blockTreeWindow;
    QPointer<QTreeView> m_templateTreeWindow;
    QPointer<QObject> m_ownerGuard;
    void* m_ownerSeen = nullptr;
};

// Contract templates; the company-form classes below set their form code (14–22).
class CSzerzodesmintaDoc : public CBlockTreeDoc
{
public:
    explicit CSzerzodesmintaDoc(int formCode = 13) { m_nFormCode = formCode; }
    QString GetTraceClassName() const override { return QStringLiteral("CSzerzodesmintaDoc"); }
    bool HasMembersPane() const override { return true; }
    int OwnFileKind() const override;
    QString VersionGate() const override { return QStringLiteral("3.12.21"); }

    // ---- company forms: members, filling, import and merging (BlockMembers.cpp,
    // BlockImport.cpp, BlockMerge.cpp). The company form's rules come from its form code.

    // Brings the members pane and the blocks linked to a member block (contribution, share,
    // profit split, voting right) in line with it; nothing for a block that is no member.
    virtual void UpdateMemberBlocks(CDataBlock* block);
    // UpdateMemberBlocks for every member; nothing when the member container is missing.
    virtual void UpdateAllMemberBlocks();
    // Deletes a block with its linked blocks and its members-pane row (guarded).
    void RemoveDataBlock(CDataBlock* block, int refreshFlag) override;
    // Drops every member link to a removed block.
    void OnBlocksRemoved(const QSet<CDataBlock*>& removed) override;
    // A new mapper for a request whose first element has the name; null for the generic form
    // or another name. The caller owns it.
    virtual std::unique_ptr<CSzerzodesmintaXml> CreateXmlMapper(const QString& elementName);
    // The template's data as a new request element built from the request element (the caller
    // owns it); null (after the mismatch message) for another company form or without a mapper.
    virtual XMLNode* GetXML(const XMLNode* requestElement);
    // Merges the sections of codes first … last of the change request source into target.
    virtual void MergeChangeRequest(XMLNode* target, const XMLNode* source, int first, int last);

    // The empty block with a name field of the target's list that a member fills (force: the
    // target itself), a copy appended when every block is filled; null without a target or when
    // no block can be added.
    CDataBlock* GetNextEmptyBlock(CDataBlock* member, CDataBlock* target, bool force);
    // The same walk over blocks with an activity field (also those under a group of the list)
    // for an activity text; null, the document unchanged, when no such block can be had.
    CDataBlock* GetNextEmptyActivityBlock(CDataBlock* target, const QString& text, bool force);
    // Fills the document from a request tree (its root's first child is the request); false
    // with the document unchanged for another company form or without a mapper.
    bool FillFromFilingXml(XMLNode* requestRoot);
    // Runs the mapper's import over the request tree, re-lays out the pages and shows the note;
    // false (the document emptied, the message shown) when the mapper failed.
    bool ImportWithMapper(CSzerzodesmintaXml& mapper, XMLNode* requestRoot);
    // Reads a filing-request or company-data XML file into the document; false (after a message)
    // when it cannot be read or does not fit. clearFirst: the document is emptied once the file
    // has been read and checked, right before the import (discardChanges: without asking again).
    bool FileFromPradixXml(const QString& path, bool clearFirst = false, bool discardChanges = false);

    // The data import commands: 32882 reads an XML file, 33132 fills from a company form, 32881
    // downloads the company data of a registration number.
    static constexpr int kCmdReadXmlDocument = 32882;
    static constexpr int kCmdDataTransfer = 33132;
    static constexpr int kCmdFilePradix = 32881;
    void OnFileReadXmlDocument();
    void OnDataTransfer();
    void OnFilePradix();
    // 32881 is off while the form designer is on; the others are always on.
    bool OnImportCommand(int id);
    bool OnUpdateImportCommand(int id, CBlockCmdState& state) const;

    // The member rules of a company form (null for the generic form); see BlockMembers.cpp.
    struct CMemberRules;
    const CMemberRules* MemberRules() const;

protected:
    // The save question of the import commands; false: cancelled. discard is set when the
    // user answered No: the changes are dropped only when the import replaces the data.
    bool AskSaveBeforeImport(bool& discard);
    // Empties the document for an import; discard: the user already let the changes go. False
    // when the document was not emptied (the user kept it).
    bool ClearForImport(bool discard);
    // FillFromFilingXml with a step run once the request was checked, right before the import;
    // when that step answers false nothing is imported.
    bool FillFromFilingXml(XMLNode* requestRoot, const std::function<bool()>& beforeImport);
    // Every member's links found again by name (no block added) and its pane row brought up to date.
    void RelinkMembers();
    // The layout after blocks were added: the page window re-lays out from the changed page.
    // That page (-1 when nothing was laid out again).
    int RelayoutChangedPages();
    // A copy of the block added through the page window (which lays the pages out and shows the
    // new block's page), or by the document alone when there is none; null when none was added.
    CDataBlock* AddCopyOnPage(CDataBlock* block);
    // The member container's children (every container of the form, in order).
    std::vector<CDataBlock*> MemberBlocks() const;
};

// The members pane of a contract template's frame, as the member logic uses it.
class IBlockMembersPane
{
public:
    virtual ~IBlockMembersPane() = default;
    // Adds, renames or removes the member's row; true only when a row was added.
    virtual bool UpdateMember(CDataBlock* member, int group) = 0;
    // Removes the block's row (nothing when it has none).
    virtual void RemoveMember(CDataBlock* block) = 0;
    virtual void RemoveAllMembers() = 0;
    // After a row was added: shows the pane by the frame's "Ta&gok nevei" command (33184) while
    // its auto-show flag is set and the pane is hidden.
    virtual void AutoShow() = 0;
};

// What the data import commands need of the program's windows and services. Every hook may be
// empty: the command then behaves as if the user cancelled or the service failed.
struct CBlockImportHooks
{
    // An open-file dialog: title, filter ("…|*.xml||"), default extension; empty: cancelled.
    std::function<QString(const QString& title, const QString& filter, const QString& defExt)> chooseFile;
    // The kind of a file (8 form document, 9 contract template, other) and its form sub-kind;
    // false when the file is of no known kind.
    std::function<bool(const QString& path, int& kind, int& subKind)> getDocType;
    // Opens a form document without a frame (sub-kind 0/1: the company-form class) with the
    // origin; null when it does not open.
    std::function<std::unique_ptr<CKvrEditorDoc>(const QString& path, int subKind, int origin)> openFormDocument;
    // The registration-number dialog; false: cancelled.
    std::function<bool(QString& number)> askRegistrationNumber;
    // Downloads the company data of the number into the path; false after its own message.
    std::function<bool(const QString& number, const QString& path)> downloadCompanyData;
    // Brings the main window to the front.
    std::function<void()> toForeground;
};
// The program's hooks (installed at start-up; tests set their own).
CBlockImportHooks& BlockImportHooks();
// Installs the contract templates as the source a company-registration form takes data from.
void InstallContractTemplateSource();

// Nonprofit forms.
class CNonprofitNyomtatvanyDoc : public CBlockTreeDoc
{
public:
    CNonprofitNyomtatvanyDoc() { m_nFormCode = 23; }
    QString GetTraceClassName() const override { return QStringLiteral("CNonprofitNyomtatvanyDoc"); }
    int OwnFileKind() const override;
    QString VersionGate() const override { return QStringLiteral("3.17"); }
};

// One contract-template class per company form; Evi and Vi documents are founding deeds.
#define QUILLON_SZERZODESMINTA_CLASS(Name, code, root)                                                 \
    class Name : public CSzerzodesmintaDoc                                                             \
    {                                                                                                  \
    public:                                                                                            \
        Name() : CSzerzodesmintaDoc(code)                                                              \
        {                                                                                              \
            if (root)                                                                                  \
                m_strRootPath = QStringLiteral("AlapítóOkirat/");                                      \
        }                                                                                              \
        QString GetTraceClassName() const override { return QStringLiteral(#Name); }                   \
    };
QUILLON_SZERZODESMINTA_CLASS(CBtSzerzodesmintaDoc, 14, false)
QUILLON_SZERZODESMINTA_CLASS(CEcSzerzodesmintaDoc, 15, false)
QUILLON_SZERZODESMINTA_CLASS(CEkftSzerzodesmintaDoc, 16, false)
QUILLON_SZERZODESMINTA_CLASS(CEzrtSzerzodesmintaDoc, 17, false)
QUILLON_SZERZODESMINTA_CLASS(CKftSzerzodesmintaDoc, 18, false)
QUILLON_SZERZODESMINTA_CLASS(CKktSzerzodesmintaDoc, 19, false)
QUILLON_SZERZODESMINTA_CLASS(CZrtSzerzodesmintaDoc, 20, false)
QUILLON_SZERZODESMINTA_CLASS(CEviSzerzodesmintaDoc, 21, true)
QUILLON_SZERZODESMINTA_CLASS(CViSzerzodesmintaDoc, 22, true)
#undef QUILLON_SZERZODESMINTA_CLASS

// The contract-template document of a form code (13–22; any other code: the generic class).
std::unique_ptr<CSzerzodesmintaDoc> CreateSzerzodesmintaDoc(int formCode);
