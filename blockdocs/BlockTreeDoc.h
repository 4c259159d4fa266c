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

#include <QHash>
#include <QString>

#include <deque>
#include <vector>

class XMLNode;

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
};

// Enabled and checked state of a menu command.
struct CBlockCmdState
{
    bool enabled = true;
    bool checked = false;
};

class CBlockTreeDoc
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

    // ---- document state used by the tree operations
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }
    // The title kept from the last open or save.
    void SetKeptTitle(const QString& title) { m_strKeptTitle = title; }

    CBlockItemTree m_TemplateTree;
    CBlockItemTree m_BlockTree;
    std::vector<CTemplateBlock*> m_TemplateBlocks; // owned, pre-order
    QHash<int, CTemplateBlock*> m_TemplateMap;
    std::vector<CDataBlock*> m_DataBlocks; // owned, pre-order
    QHash<int, CDataBlock*> m_DataMap;
    int m_nLastBlockID = -1;
    bool m_bEmpty = true;
    int m_bPageNumbering = 1;
    std::deque<bool> m_ExpandGuard;
    QString m_strRootPath = QStringLiteral("TársaságiSzerződés/");

protected:
    QString TraceName(const char16_t* operation) const;
    IBlockDocHost* Host() const { return m_host; }

private:
    HBLOCKITEM DataRootOr(HBLOCKITEM item) const { return item ? item : m_BlockTree.GetRootItem(); }
    HBLOCKITEM TemplateRootOr(HBLOCKITEM item) const { return item ? item : m_TemplateTree.GetRootItem(); }
    CDataBlock* DataBlockOf(HBLOCKITEM item) const { return static_cast<CDataBlock*>(m_BlockTree.GetItemData(item)); }
    // Steps of CreateDataBlock for one block, without its descendants.
    CDataBlock* CreateOneDataBlock(HBLOCKITEM parentItem, HBLOCKITEM templateItem);
    // Puts the blocks of a new subtree into m_DataBlocks at their pre-order place.
    void InsertIntoDataBlocks(HBLOCKITEM item);
    // Numbers every child of the parent 1, 2, ... (onlyRepeatable: only children of type 2).
    void NumberChildren(HBLOCKITEM parentItem, bool onlyRepeatable);
    XMLNode* WriteTree(const CBlockItemTree& tree, HBLOCKITEM item) const;
    void DeleteAllDataBlocks();
    void BuildFreshDataTree();

    IBlockDocHost* m_host = nullptr;
    bool m_bModified = false;
    QString m_strTitle;
    QString m_strKeptTitle;
};

// Contract templates.
class CSzerzodesmintaDoc : public CBlockTreeDoc
{
public:
    QString GetTraceClassName() const override { return QStringLiteral("CSzerzodesmintaDoc"); }
    bool HasMembersPane() const override { return true; }
};

// Nonprofit forms.
class CNonprofitNyomtatvanyDoc : public CBlockTreeDoc
{
public:
    QString GetTraceClassName() const override { return QStringLiteral("CNonprofitNyomtatvanyDoc"); }
};
