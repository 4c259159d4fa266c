#pragma once

// The child frame of form documents: a QMainWindow inside the MDI child holds the form view as
// its centre, the activity pane "Tevékenységi körök" docked beside it (hidden at first) and the
// error pane "Talált hibák" floating above it (hidden, never docked). The frame filters the
// menus shown while it is active by the document's origin and form type, passes keys to the page
// window, follows the document's shortcuts tree (346) to a control, and keeps the tree-selection
// lock the page window raises around its own jumps.

#include "app/CMainFrame.h"
#include "pages/FramePanes.h"

#include <QDockWidget>
#include <QPointer>

#include <functional>

class CErrorListPane;
class CKvrEditorPageDlg;
class CKvrNode;
class CTeaorPaneDialog;
class IActivityBlockView;
class QTreeWidget;
class QTreeWidgetItem;

class CKvrEditorFrame : public CChildFrame, public IFramePanes
{
    Q_OBJECT
public:
    static constexpr int kCmdViewTevekenysegiKorok = 33183;
    static constexpr int kShortcutsTreeId = 346;

    // Creates the inner window and both panes (their state loaded from the profile).
    explicit CKvrEditorFrame(std::unique_ptr<platform::CDocument> document, QWidget* parent = nullptr);
    // The panes save their state, then the view and the panes go before the document.
    ~CKvrEditorFrame() override;

    // The view becomes the inner window's centre; a form view's page window gets the panes.
    void SetView(QWidget* view) override;
    QWidget* ViewWidget() const override;
    QMainWindow* Inner() const { return m_pInner; }
    CTeaorPaneDialog* TeaorPane() const { return m_pTeaorPane; }
    CErrorListPane* ErrorPane() const { return m_pErrorPane; }

    // ---- commands and menus
    bool OnChildCommand(int id) override;
    bool QueryChildCommand(int id, bool& enabled, int& checked) const override;
    // Command 33183: the activity pane shown or hidden; showing it clears the show-automatically flag.
    void OnViewTevekenysegiKorok();
    bool ShowTeaorAutomatically() const { return m_bShowTeaorAutomatically; }
    std::vector<int> HiddenMenuCommands() const override;
    // The menu filter's rule: the commands hidden for a document origin and form type.
    static std::vector<int> HiddenMenuCommandsFor(int origin, int formDocType);

    // ---- IFramePanes
    CMFCListCtrlX* TeaorList() const override;
    void ShowTeaorPaneAutomatically() override;
    void LockTreeSelect() override { ++m_nTreeSelectLock; }
    void UnlockTreeSelect() override
    {
        if (m_nTreeSelectLock > 0)
            --m_nTreeSelectLock;
    }
    int TreeSelectLock() const { return m_nTreeSelectLock; }
    // A selection change of the shortcuts tree is the user's only while the lock is 0.
    bool IsUserTreeSelection() const { return m_nTreeSelectLock == 0; }

    // ---- activation
    bool IsActiveFrame() const { return m_bActive; }
    // The activation as the MDI area reports it: on becoming active the block view's zoom is
    // applied again and the error pane hidden (the main frame refills the structure tree).
    void OnMDIActivate(bool activate);

    // ---- the document's shortcuts tree (346) and the block view of contract templates
    // Puts the tree into a pane of the frame; nodeOf gives an item's node (null: none).
    void SetShortcutsTree(QTreeWidget* tree, std::function<CKvrNode*(QTreeWidgetItem*)> nodeOf);
    // A click on an item: down through first children to the first control, whose page the page
    // window brings up ("RM_CHANGEPAGETHROWCONTROL"). False when no control was found or the
    // tree-selection lock is raised.
    bool OnShortcutsTreeClick(QTreeWidgetItem* item);
    void SetBlockView(IActivityBlockView* view);
    // A company-form document's structure tree (in the navigation bar) reports the user's
    // choices to this frame; nothing for other documents or before the tree exists.
    void FollowDocumentTree();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreatePanes();
    CKvrEditorPageDlg* PageWindow() const;

    QMainWindow* m_pInner = nullptr;
    QPointer<QWidget> m_pView;
    CTeaorPaneDialog* m_pTeaorPane = nullptr;
    CErrorListPane* m_pErrorPane = nullptr;
    QTreeWidget* m_pShortcutsTree = nullptr;
    std::function<CKvrNode*(QTreeWidgetItem*)> m_nodeOfItem;
    IActivityBlockView* m_pBlockView = nullptr;
    bool m_bActive = false;
    bool m_bShowTeaorAutomatically = true;
    int m_nTreeSelectLock = 0;
};
