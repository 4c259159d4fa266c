// The main frame's command routing: the extra targets, the active child, the active form's view,
// the form document's own commands, the frame and the application, and the update of each
// command's state that enables and checks its action.
#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CWindowsDlg.h"
#include "config/CConfig.h"
#include "core/Trace.h"
#include "document/KvrEditorDoc.h"
#include "integrations/online/CLoginDlg.h"
#include "integrations/online/CNorvikWq.h"
#include "pages/DesignerCommands.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "widgets/CAppPrinter.h"
#include "widgets/CPropertiesBar.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

#include <exception>

namespace {

// The form document's own commands: the document's rules enable them and its handlers run them.
struct MainFrameDocCommand
{
    int id;
    void (CKvrEditorDoc::*handler)();
};

const MainFrameDocCommand kMainFrameDocCommands[] = {
    {59691, &CKvrEditorDoc::OnFileSaveDorvan},
    {32898, &CKvrEditorDoc::OnEditInsertEmptyPage},
    {32899, &CKvrEditorDoc::OnEditAddEmptyPage},
    {32900, &CKvrEditorDoc::OnEditDeletePage},
    {32865, &CKvrEditorDoc::OnEditChangeBkgnd},
    {32879, &CKvrEditorDoc::OnEditChangeSelectedPage},
    {32859, &CKvrEditorDoc::OnEditResetdocument},
    {32874, &CKvrEditorDoc::OnFileMakingXmlDocument},
    {32880, &CKvrEditorDoc::OnFileTestDocument},
    {59685, &CKvrEditorDoc::OnFileMakingPDFDocument},
    {59690, &CKvrEditorDoc::OnFileSendPDF2Dorvan},
    {59689, &CKvrEditorDoc::OnFileSendXML2Dorvan},
    {32882, static_cast<void (CKvrEditorDoc::*)()>(&CKvrEditorDoc::OnFileReadXmlDocument)},
};

const MainFrameDocCommand* MainFrameDocCommandOf(int id)
{
    for (const MainFrameDocCommand& command : kMainFrameDocCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

} // namespace

bool CMainFrame::OnCmdMsg(int id)
{
    // No command ends the program: whatever a handler throws stops that command only.
    try {
        return RouteCommand(id);
    } catch (const std::exception& error) {
        TracePrint(u"CMainFrame::OnCmdMsg: command %d failed: %S", id, QByteArray(error.what()));
        qWarning("Command %d failed: %s", id, error.what());
    } catch (...) {
        TracePrint(u"CMainFrame::OnCmdMsg: command %d failed with an unknown error", id);
        qWarning("Command %d failed with an unknown error", id);
    }
    ShowErrorBox(QStringLiteral("A művelet nem hajtható végre."),
                 QStringLiteral("Hiba történt a parancs végrehajtása közben. A program tovább fut; "
                                "a hiba részletei a naplóba kerültek."));
    return true;
}

bool CMainFrame::RouteCommand(int id)
{
    for (const CommandTarget& target : m_extraTargets)
        if (target && target(id))
            return true;
    if (CChildFrame* child = ActiveChild(); child && child->OnChildCommand(id))
        return true;
    // A page command goes to the form in front as the page bar's own does.
    if (id >= kCmdPageFirst && id <= kCmdPageLast) {
        OnOutlookBarShortcut(id);
        return true;
    }
    // The active form's view (its page window) before the frame; zoom stays the frame's.
    if (CKvrEditorView* view = ActiveFormView(); view && id != kCmdZoomIn && id != kCmdZoomOut) {
        CCmdState state;
        if (view->UpdateCommand(id, state)) {
            if (state.enabled)
                view->OnCommand(id);
            return true;
        }
    }
    if (const MainFrameDocCommand* command = MainFrameDocCommandOf(id)) {
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        if (doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()}))
            (doc->*(command->handler))();
        return true;
    }
    if (OnFrameCommand(id))
        return true;
    return OnAppCommand(id);
}

CMainFrame::CommandState CMainFrame::QueryCommand(int id) const
{
    CommandState s;
    for (const UpdateTarget& target : m_updateTargets)
        if (target && target(id, s))
            return s;
    if (CChildFrame* child = ActiveChild()) {
        int checked = -1;
        if (child->QueryChildCommand(id, s.enabled, checked)) {
            s.checkable = checked >= 0;
            s.checked = checked == 1;
            return s;
        }
    }
    if (CKvrEditorView* view = ActiveFormView(); view && id != kCmdZoomIn && id != kCmdZoomOut) {
        CCmdState state;
        if (view->UpdateCommand(id, state)) {
            s.enabled = state.enabled;
            s.checkable = state.checked >= 0;
            s.checked = state.checked == 1;
            return s;
        }
    }
    if (MainFrameDocCommandOf(id)) {
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        s.enabled = doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()});
        return s;
    }
    const bool designer = g_bDesignerMode;
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (app && app->QueryDocumentCommand(id, s.enabled))
        return s;
    switch (id) {
    case kCmdFileNew:
        s.enabled = m_documentServer && designer;
        break;
    case kCmdFileSave:
    case kCmdFileSaveAs: {
        // The form's own rules: nothing to save while unmodified, no plain save of a downloaded
        // form, no save under a new name for the automation host's form.
        CKvrEditorView* view = ActiveFormView();
        CKvrEditorDoc* doc = view ? view->GetDocument() : nullptr;
        s.enabled = doc && doc->IsCommandEnabled(id, {true, view->IsPrintPreview()});
        break;
    }
    case kCmdFileOpen: {
        const int origin = GetActiveDocOrigin();
        s.enabled = origin != eDocOriginDde && origin != eDocOriginAutomation;
        break;
    }
    case kCmdFileOpenSarnet:
        s.enabled = bool(m_managerCommand);
        break;
    case kCmdViewStatusBar:
        s.checkable = true;
        s.checked = statusBar()->isVisible();
        break;
    case kCmdViewToolbar:
        s.checkable = true;
        s.checked = m_toolbarWanted;
        break;
    case kCmdViewNavigation:
        s.checkable = true;
        s.checked = m_navDock && m_navDock->isVisible();
        break;
    case kCmdViewCaption:
        s.checkable = true;
        s.checked = m_captionDock && m_captionDock->isVisible();
        break;
    case kCmdViewProperties:
        s.checkable = true;
        s.checked = m_propertiesDock && m_propertiesDock->isVisible();
        s.enabled = m_documentServer && designer;
        break;
    case kCmdDesignerMode:
        s.checkable = true;
        s.checked = m_documentServer && designer;
        s.enabled = m_documentServer;
        break;
    case kCmdZoomIn:
        s.enabled = ZoomFactor() < 5.0;
        break;
    case kCmdZoomOut:
        s.enabled = ZoomFactor() > 0.75;
        break;
    case kCmdSearchText:
        s.enabled = IsSearchEnabled();
        break;
    case kCmdContents:
        s.enabled = m_contentsKnown && !designer;
        break;
    case kCmdLogin:
        s.enabled = !theNorvikWq.m_loggedIn;
        break;
    case kCmdLogout:
        s.enabled = theNorvikWq.m_loggedIn;
        break;
    case kCmdCloseWindow:
    case kCmdCloseAll:
        s.enabled = !Children().empty();
        break;
    case kCmdLoadMemberNames:
        s.enabled = false; // shown in block documents' frames, with nothing to run
        break;
    case kCmdFilePrint:
    case kCmdFilePrintPreview:
    case kCmdEditCut:
    case kCmdEditCopy:
    case kCmdEditPaste:
    case kCmdEditSelectAll:
    case kCmdEditFind:
    case kCmdCompanyDataDownload:
    case kCmdDataTransfer:
    case kCmdMergeDocuments:
        // The window in front acts on these through its own rules, asked above (a form's page
        // window, a block document's view, the PDF, web and Word views, the company forms and
        // contract templates). None took it: with no document, or one that has nothing of the
        // kind, the command would do nothing, so it is greyed.
        s.enabled = false;
        break;
    case kCmdViewActivities:
        // The activities pane of a form or a contract template, which answer above.
        s.enabled = false;
        s.checkable = true;
        break;
    case kCmdNextWindow:
    case kCmdPrevWindow:
    case kCmdNextPane:
    case kCmdPrevPane:
        // Switching needs somewhere to go: two documents of any kind.
        s.enabled = Children().size() >= 2;
        break;
    default:
        if (id >= kCmdLookFirst && id <= kCmdLookLast) {
            s.checkable = true;
            s.checked = id == m_appLook;
        } else if (id >= kCmdPageNavFirst && id <= kCmdPageNavLast) {
            // A form's view and a contract template's answer above by their current page; the
            // other windows (PDF, web page, Word) and an empty frame have no page to turn.
            s.enabled = false;
        } else if (id >= kCmdTabFirst && id <= kCmdTabLast) {
            // Tabs never become docking panes and groups are side by side only; the moves as
            // the tab's place allows.
            s.enabled = CanMoveTab(id);
            s.checkable = id == kCmdTabFirst;
            s.checked = id == kCmdTabFirst;
        } else if (id == kCmdOwnDocuments || id == kCmdCommonDocuments) {
            s.checkable = true;
            s.checked = id == kCmdOwnDocuments ? IsOwnTreeShown() : IsCommonTreeShown();
        } else if (IsDesignerCommand(id) || (id >= kCmdTextSmallest && id <= kCmdTextShrink)) {
            s.enabled = false; // the page window's commands: no form view is active
            s.checkable = id >= kCmdTextSmallest && id <= kCmdTextLargest;
        } else if (app && CAppSettings::OptionOfCommand(id) >= 0) {
            const auto state = app->Settings().UpdateCommand(id);
            s.enabled = state.enabled;
            s.checkable = true;
            s.checked = state.checked;
        }
        break;
    }
    return s;
}

void CMainFrame::UpdateCommandUI()
{
    for (auto& [id, action] : m_actions) {
        const CommandState s = QueryCommand(id);
        action->setEnabled(s.enabled);
        if (s.checkable != action->isCheckable())
            action->setCheckable(s.checkable);
        if (s.checkable && action->isChecked() != s.checked)
            action->setChecked(s.checked);
    }
}

bool CMainFrame::OnFrameCommand(int id)
{
    if (!QueryCommand(id).enabled)
        return true; // a disabled command is swallowed, as the framework does
    switch (id) {
    case kCmdFileOpen:
        OnFileOpen();
        return true;
    case kCmdFileNew:
        OnFileNew();
        return true;
    case kCmdFileSave:
    case kCmdFileSaveAs:
        if (CKvrEditorView* view = ActiveFormView(); view && view->GetDocument()) {
            if (id == kCmdFileSave)
                view->GetDocument()->OnFileSave();
            else
                view->GetDocument()->OnFileSaveAs();
        }
        return true;
    case kCmdFileOpenSarnet:
        OnFileOpenSarnet();
        return true;
    case kCmdTabVertical:
    case kCmdTabNext:
    case kCmdTabPrevious:
        OnTabCommand(id);
        return true;
    case kCmdAppExit:
        close();
        return true;
    case kCmdViewStatusBar:
        m_statusWanted = !statusBar()->isVisible();
        statusBar()->setVisible(m_statusWanted);
        return true;
    case kCmdViewToolbar:
        m_toolbarWanted = !m_toolbarWanted;
        if (!m_toolbarWanted) {
            m_standardBar->hide();
            m_ieBar->hide();
            if (m_designerBar)
                m_designerBar->hide();
        } else {
            UpdatePanesForActiveChild(ActiveChild(), true);
        }
        return true;
    case kCmdViewNavigation:
        m_navigationWanted = !m_navDock->isVisible();
        m_navDock->setVisible(m_navigationWanted);
        return true;
    case kCmdViewCaption:
        m_captionDock->setVisible(!m_captionDock->isVisible());
        return true;
    case kCmdViewProperties:
        if (m_propertiesDock->isVisible())
            m_propertiesDock->hide();
        else if (m_documentServer)
            m_propertiesDock->show();
        return true;
    case kCmdDesignerMode:
        OnViewChangeDesignerMode();
        return true;
    case kCmdOwnDocuments:
        OnOwnDocumentsTree();
        return true;
    case kCmdCommonDocuments:
        OnCommonDocumentsTree();
        return true;
    case kCmdZoomIn:
        OnZoomIn();
        return true;
    case kCmdZoomOut:
        OnZoomOut();
        return true;
    case kCmdPrevWindow:
    case kCmdPrevPane:
        ActivateNeighbourChild(-1);
        return true;
    case kCmdNextWindow:
    case kCmdNextPane:
        ActivateNeighbourChild(1);
        return true;
    case kCmdCloseWindow:
        if (CChildFrame* child = ActiveChild())
            child->close();
        return true;
    case kCmdCloseAll:
        CloseAllDocuments();
        return true;
    case kCmdPrintSetup:
        // The program's one printer choice, where every print dialog starts.
        AppPrinter::RunPrintSetup(this);
        return true;
    case kCmdHelp: {
        platform::CWaitCursorScope wait;
        OpenWithShell(theConfig.m_strProgramDir + QStringLiteral("KvrEditorSugo.chm"));
        return true;
    }
    case kCmdWindowManager: {
        CWindowsDlg dialog(this);
        dialog.exec();
        return true;
    }
    default:
        break;
    }
    if (id >= kCmdLookFirst && id <= kCmdLookLast) {
        OnAppLook(id);
        return true;
    }
    if (id >= kCmdPageFirst && id <= kCmdPageLast) {
        OnOutlookBarShortcut(id);
        return true;
    }
    return false;
}

bool CMainFrame::OnAppCommand(int id)
{
    CKvrEditorApp* app = CKvrEditorApp::Instance();
    if (id >= kCmdMruFirst && id <= kCmdMruLast) {
        if (app)
            app->OnFileMruFile(id);
        return true;
    }
    if (app && app->OnDocumentCommand(id))
        return true;
    switch (id) {
    case kCmdContents:
        OnOpenContents();
        return true;
    case kCmdAbout:
        if (app)
            app->OnAppAbout();
        return true;
    case kCmdLogin: {
        // The log-in dialog and the client's connection; on success the caption and the search
        // box follow the new state and the contents page is opened again.
        const int result = RunOnlineLoginCommand(this);
        if (result == 0) {
            UpdateCaptionAndSearchBox();
            OnOpenContents();
        }
        return true;
    }
    case kCmdLogout:
        RunOnlineLogOutCommand();
        UpdateCaptionAndSearchBox();
        return true;
    default:
        break;
    }
    if (app && CAppSettings::OptionOfCommand(id) >= 0)
        return app->Settings().OnOptionCommand(id);
    return false;
}
