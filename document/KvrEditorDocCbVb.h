#pragma once

// The company-form document: a form document of the company-registry court's company forms, with
// its structure tree and page bar in a tabbed pane, the company-data fill, the data transfer
// from other documents, merging, and the hand-offs to outside programs.

#include "document/KvrEditorDoc.h"
#include "widgets/CTabbedPaneX.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class CCbVbStructureTree;
class CCbVbTreeCtrl;
class CKvrEditorPageDlg;
class CTreeCtrlEx;
class QTreeWidgetItem;

class CKvrEditorDocCbVb : public CKvrEditorDoc
{
public:
    CKvrEditorDocCbVb();
    ~CKvrEditorDocCbVb() override;
    CKvrEditorDocCbVb(const CKvrEditorDocCbVb&) = delete;
    CKvrEditorDocCbVb& operator=(const CKvrEditorDocCbVb&) = delete;

    // ---- structure tree and navigation pane
    // The interactive open ("CKvrEditorDocCbVb::OnOpenDocument"); false when it failed.
    bool OnOpenDocument(const QString& path) override;
    // Stores the active tab, removes the tree, closes the company-data view, then the base closing.
    void OnCloseDocument() override;
    bool IsCompanyFormDocument() const override { return true; }
    // The first call checks every head (state images) and creates the pane; then the page bar
    // is rebuilt and the tree refreshed keeping the selected item.
    void ResetOutlookBar(int currentPage) override;
    // The tabbed pane with the tree and the page bar as one navigation-bar page; without a pane
    // (it or the tree could not be made) the plain page bar of the base.
    void CreateShortcutsPane(QWidget* tabbedPane) override;
    // The base's head insertion or removal, then the tree refreshed keeping the selection; the
    // base result.
    int OnHeadCheckChanged(CVyxCtrlCheck* check) override;
    // Keeps the items of a head and its sub-head in step with the base operation (modes 0, 2, 3).
    void SetHeadCaptions(int mode, CKvrNode* head, const QString& rovat, const QString& sorszam) override;
    // Closes the company-data view, then the base reset.
    void EditResetdocument() override;
    // Rebuilds the whole tree (only with a tree and tree refreshes allowed); afterwards the item
    // with the path of `item` (null: of the current selection) is selected when one exists.
    void RefreshTree(QTreeWidgetItem* item = nullptr);

    // The tree widget ("346") and the pane ("372"); null when not created (or already removed).
    CTreeCtrlEx* StructureTreeCtrl() const;
    CTabbedPaneX* Pane() const { return m_pPane.data(); }
    // The tree as the nodes reach it (IStructureTree over opaque item ids, which stay harmless
    // after a rebuild); null without a tree.
    IStructureTree* StructureTree() const;
    // The control an item shows, found again by its control id; null for an item without one,
    // a stale item or a control gone meanwhile.
    CKvrNode* NodeOfItem(QTreeWidgetItem* item) const;
    // The item a node's tree-item field names; null when it names none (any more).
    QTreeWidgetItem* ItemOfNode(const CKvrNode* node) const;
    // Selects the item of the sub-head (or, without one that has an item, of the head) of the
    // node, under the frame's tree-selection lock when a page window with a frame is given.
    // False when neither has an item.
    bool SelectHeadItem(CKvrNode* head, CKvrEditorPageDlg* window = nullptr);
    // The frame that follows the user's selections in the tree (a click or a key); the
    // notification goes only to it. Empty: no one.
    void SetTreeNotify(std::function<void(QTreeWidgetItem*)> notify) { m_treeNotify = std::move(notify); }
    // The page window's hooks of this document: the first head of a shown page selected in the
    // tree, and the page bar's button of a page marked current or not.
    void InstallPageWindowHooks(CKvrEditorPageDlg* window);
    // The address and activity copy at the first display (no page: from the applicant's head).
    using CKvrEditorDoc::CopyAddressActivity;
    void CopyAddressActivity() { CopyAddressActivity(nullptr); }
    // The company-data view (the company-data fill opens it): whether one is open, and closing
    // it (its back-pointer cleared first). Nothing here.
    virtual bool HasCompanyDataView() const { return false; }
    virtual void CloseCompanyDataView() {}
    // Frees the company-data XML kept in the document's XML tree; nothing here.
    virtual void FreeCompanyDataXml() {}
    // Command 32862 on the page: off on the first page while the company-data view is open.
    bool IsDeleteCurrentPageEnabled(int pageIndex) const;
    // The active tab under "LocalSettings3" / "ActiveTab" (one value for all documents); the
    // "Struktúra" tab (0) when none is stored or there is no profile.
    static int StoredActiveTab();
    static void StoreActiveTab(int index);
    // The tree's path key of a "/"-separated path: its non-empty segments URL-decoded, joined
    // by a separator no label holds (a label may hold "/").
    static QString TreePathKey(const QString& path);

    // ---- company-data fill, data transfer, merging, outside hosts

private:
    // ---- structure tree and navigation pane
    void RemoveTree();
    // The rebuild; the item whose path key is the target is selected afterwards.
    void RefreshTreeAt(const QString& targetKey);
    QPointer<CCbVbTreeCtrl> m_pTree;             // owned by the pane while it lives
    std::unique_ptr<CCbVbStructureTree> m_pTreeAdapter;
    QList<QPixmap> m_StateImages;                // strip 358
    QPointer<CTabbedPaneX> m_pPane;
    std::function<void(QTreeWidgetItem*)> m_treeNotify;

    // ---- company-data fill, data transfer, merging, outside hosts
};
