#pragma once

// The frames of the block documents: CSzerzodesmintaFrame (contract templates) and
// CNonprofitNyomtatvanyFrame (nonprofit forms). Each is the window the view factory puts into the
// document's MDI child: a caption bar with the footnote switch (33182) above the view and, for
// contract templates, the docking panes "Tevékenységi körök" (369) with "Tagok nevei" (370) below
// it. The frame is the document's host (IBlockDocHost), re-applies the zoom when it becomes active
// again, follows the block tree's selection and filters the main window's menus.

#include "app/CMainFrame.h"
#include "app/BlockMembersPaneAdapter.h"
#include "app/CMembersPaneDialog.h"
#include "blockdocs/BlockTreeDoc.h"
#include "pages/TeaorPaneDialog.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class CBlockDocView;
class CMFCCaptionBarX;
class CMembersPaneDialog;
class CTeaorPaneDialog;

class CBlockDocFrame : public QMainWindow, public IChildFrameContent, public IBlockDocHost
{
    Q_OBJECT
public:
    enum : int
    {
        kCaptionBarId = 33201,
        kCmdViewFooter = 33182,
        kCmdViewActivities = 33183,
        kCmdViewMembers = 33184,
        kCmdSaveAs = 57604,
        kCmdAddBlock = 33129,
        kCmdDeleteBlock = 33130,
    };

    ~CBlockDocFrame() override;

    // The frame inside a child; null for other children.
    static CBlockDocFrame* Of(const CChildFrame* child);

    int TemplateId() const { return m_nTemplateId; }
    CBlockTreeDoc* Document() const { return m_pDocument; }
    CBlockDocView* View() const { return m_pView; }
    CMFCCaptionBarX* CaptionBar() const { return m_pCaptionBar; }
    CChildFrame* Child() const { return m_pChild.data(); }

    // The main window's file-open ends here: the frame's initial update (the view's).
    virtual void OnDocumentOpened(CBlockTreeDoc* document, bool makeVisible);
    // The activation of the child: becoming active again re-applies the zoom once.
    void OnMDIActivate(bool activate);
    bool WasActive() const { return m_bWasActive; }
    // The block tree's selection: the page follows and the body takes the focus.
    void OnTreeSelChanged();
    // The footnote button's text and image from the family's switch.
    void UpdateFooterButton();
    // The commands hidden from the main window's menus for a document origin.
    static std::vector<int> HiddenMenuCommandsFor(int origin);

    // ---- IChildFrameContent
    std::vector<int> HiddenMenuCommands() const override;
    void OnShowPopupMenu(QMenu* menu) override;
    bool OnChildCommand(int id) override;
    bool QueryChildCommand(int id, bool& enabled, int& checked) const override;

    // ---- IBlockDocHost
    bool SaveModified() override;
    void ResetCreationTime() override;
    void SaveFocus() override;
    void RestoreFocus() override;
    void RefreshControls(CDataBlock* block) override;
    void CommonAddDeleteBlock(int refreshFlag) override;
    bool RebuildPages() override;
    void RemoveAllMembers() override;
    void SetFrameCaption(const QString& caption) override;
    void ShowPageNumber(bool show) override;
    bool IsInPrintPreview() const override;
    IBlockPageWindow* PageWindow() override;
    IBlockPaneLinks* PaneLinks() override { return m_pPaneLinks.get(); }

protected:
    CBlockDocFrame(int templateId, CBlockTreeDoc* document, CChildFrame* child, CBlockDocView* view);
    bool event(QEvent* event) override;

private:
    int m_nTemplateId;
    CBlockTreeDoc* m_pDocument;
    QPointer<CChildFrame> m_pChild;
    CBlockDocView* m_pView;
    CMFCCaptionBarX* m_pCaptionBar = nullptr;
    QPointer<QWidget> m_pSavedFocus;
    bool m_bWasActive = false;
    // Made by the frame's constructor (CreateBlockPaneLinks).
    std::unique_ptr<IBlockPaneLinks> m_pPaneLinks;
};

class CSzerzodesmintaFrame final : public CBlockDocFrame
{
    Q_OBJECT
public:
    // The frame, its view and its panes (their states loaded, both hidden).
    CSzerzodesmintaFrame(CBlockTreeDoc* document, CChildFrame* child);
    // The panes save their states first.
    ~CSzerzodesmintaFrame() override;

    CTeaorPaneDialog* ActivitiesPane() const { return m_pActivitiesPane; }
    CMembersPaneDialog* MembersPaneDialog() const { return m_pMembersPane; }
    // The members pane as the document's member logic sees it.
    IBlockMembersPane* MembersPane() override;

    void OnDocumentOpened(CBlockTreeDoc* document, bool makeVisible) override;
    // 33183 and 33184: the pane hidden when shown, else shown (its auto-show flag cleared).
    void OnViewActivities();
    void OnViewMembers();
    void OnUpdateViewActivities(bool& enabled, int& checked) const;
    void OnUpdateViewMembers(bool& enabled, int& checked) const;
    // The program's own opening of a pane: only while its auto-show flag is set.
    void ShowActivitiesAutomatically();
    void ShowMembersAutomatically();
    // The page keeps its scroll position and the pointer its place over the body while the
    // docking panes are laid out again.
    void AdjustDockingLayout();

    bool m_bAutoShowActivities = true;
    bool m_bAutoShowMembers = true;

    bool OnChildCommand(int id) override;
    bool QueryChildCommand(int id, bool& enabled, int& checked) const override;
    void RemoveAllMembers() override;

    // The block under a point of the page's body (body coordinates); null when none.
    CDataBlock* BlockAtBodyPoint(const QPoint& point) const;

protected:
    bool event(QEvent* event) override;

private:
    class MembersLink;
    class ActivitiesLink;
    CTeaorPaneDialog* m_pActivitiesPane = nullptr;
    CMembersPaneDialog* m_pMembersPane = nullptr;
    std::unique_ptr<MembersLink> m_pMembersLink;
    std::unique_ptr<ActivitiesLink> m_pActivitiesLink;
    std::unique_ptr<CBlockMembersPaneAdapter> m_pMembersAdapter;
    // Set when the opening has ended: the members found while the document opens fill the pane
    // without opening it (the opening hides the panes anyway), so the auto-show stays for the user.
    bool m_bOpened = false;
    // The width a pane gets when it is first shown docked.
    static constexpr int kPaneWidth = 280;
    void FitPanes();
    // The page's place kept across a dock layout.
    void KeepPagePlace();
    void RestorePagePlace();
    bool m_bKeeping = false;
    QPoint m_keptScroll;
    QPoint m_keptPointer;
    bool m_bKeptOverBody = false;
    QPointer<QWidget> m_pKeptBody;
};

class CNonprofitNyomtatvanyFrame final : public CBlockDocFrame
{
    Q_OBJECT
public:
    CNonprofitNyomtatvanyFrame(CBlockTreeDoc* document, CChildFrame* child);
};
