// The block documents in the main frame: creating them by template and form code, probing
// nonprofit containers, their frames and views, the footnote switch, and the routing of Save and
// Save As to the active block document.

#include "app/CMainFrameBlockDocs.h"

#include "app/BlockDocFrame.h"
#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockDocumentFile.h"
#include "blockdocs/BlockTreeDoc.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/NamedMessages.h"
#include "platform/ZipArchive.h"
#include "widgets/CMFCCaptionBarX.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {

// The form code a contract-template container's first XML entry names; 13 when none does.
int BlockDocsFormCodeOf(const QString& path)
{
    try {
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        if (!archive.OpenFile(path))
            return 13;
        const std::vector<int> xml = archive.FindMatches(QStringLiteral("*.xml"));
        const int code = xml.empty() ? 0 : CMainFrame::SzerzodesmintaCodeOfEntry(archive.GetFileName(xml.front()));
        return code ? code : 13;
    } catch (const CZipException&) {
        return 13;
    }
}

// After a save the child's window and its view show the document's new title.
void BlockDocsFollowTitle(CMainFrame& frame, CChildFrame* child, const CBlockTreeDoc* doc)
{
    if (!child || !doc || doc->GetTitle().isEmpty())
        return;
    child->setWindowTitle(doc->GetTitle());
    if (CBlockDocFrame* blockFrame = CBlockDocFrame::Of(child))
        blockFrame->View()->OnActivateView(true);
    frame.UpdateFrameTitles();
}

// The footnote switch of a family changed: its frames' buttons and page windows follow.
void BlockDocsFooterChanged(CMainFrame& frame, int templateId)
{
    for (CChildFrame* child : frame.Children()) {
        CBlockDocFrame* blockFrame = CBlockDocFrame::Of(child);
        if (!blockFrame || blockFrame->TemplateId() != templateId)
            continue;
        blockFrame->UpdateFooterButton();
        // 33182 to the page window: its pages are laid out again with or without footnotes.
        if (auto* page = dynamic_cast<CBlockPageDlg*>(blockFrame->PageWindow()))
            page->OnShowFootnotes();
    }
}

} // namespace

CBlockTreeDoc* BlockDocumentOf(CChildFrame* child)
{
    if (!child || (child->TemplateId() != CMainFrame::kTplSzerzodesminta && child->TemplateId() != CMainFrame::kTplNonprofit))
        return nullptr;
    return dynamic_cast<CBlockTreeDoc*>(child->Document());
}

void InstallBlockDocuments(CMainFrame& frame)
{
    frame.SetDocumentFactory(CMainFrame::kTplSzerzodesminta,
                             [](int, int, const QString& path) -> std::unique_ptr<platform::CDocument> {
                                 return CreateSzerzodesmintaDoc(BlockDocsFormCodeOf(path));
                             });
    frame.SetDocumentFactory(CMainFrame::kTplNonprofit, [](int, int, const QString&) -> std::unique_ptr<platform::CDocument> {
        return std::make_unique<CNonprofitNyomtatvanyDoc>();
    });
    frame.SetNonprofitProbe([](CZipArchive& archive, int& kind, QByteArray* package, QString& version) {
        int formCode = 0;
        return GetNonprofitDocType(archive, kind, package, formCode, version);
    });
    // The frame of each family around its view; the view is made and initially updated here and
    // stays locked until the opening ends.
    for (int templateId : {CMainFrame::kTplSzerzodesminta, CMainFrame::kTplNonprofit}) {
        frame.SetViewFactory(templateId, [templateId](CChildFrame* child) -> QWidget* {
            CBlockTreeDoc* doc = BlockDocumentOf(child);
            if (!doc)
                return nullptr;
            CBlockDocFrame* blockFrame = templateId == CMainFrame::kTplSzerzodesminta
                                             ? static_cast<CBlockDocFrame*>(new CSzerzodesmintaFrame(doc, child))
                                             : new CNonprofitNyomtatvanyFrame(doc, child);
            blockFrame->View()->OnInitialUpdate();
            return blockFrame;
        });
        // After the opening: maximised, the frame's end of the opening, the view unlocked.
        frame.SetOpenedHook(templateId, [](CChildFrame* child) {
            CBlockDocFrame* blockFrame = CBlockDocFrame::Of(child);
            if (!blockFrame)
                return;
            child->showMaximized();
            blockFrame->OnDocumentOpened(blockFrame->Document(), true);
            blockFrame->View()->LockLayout(false);
        });
    }

    // The views reach the main window's caption bar and page colour.
    CBlockDocView::Hooks hooks;
    hooks.removeCaptionButton = [guard = QPointer<CMainFrame>(&frame)] {
        if (guard && guard->CaptionBar() && guard->CaptionBar()->HasButton())
            guard->CaptionBar()->RemoveButtonAndRedraw();
    };
    CBlockDocView::SetHooks(std::move(hooks));

    // The page windows: their factory, the family's footnote switch and the caption bar's text.
    InstallBlockPageWindows();
    SetBlockFootnotesHiddenGetter([](int templateId) {
        CKvrEditorApp* app = CKvrEditorApp::Instance();
        return app && app->Settings().FooterHidden(templateId);
    });
    SetBlockAutomaticDateGetter([] {
        CKvrEditorApp* app = CKvrEditorApp::Instance();
        return app && app->Settings().Flag(CAppSettings::optAutomaticDate);
    });
    SetBlockPageCaptionHook([](const QString& text) {
        if (const auto& caption = CKvrEditorView::CaptionHook())
            caption(text);
    });

    // The footnote switch of a family: every frame of it relabels its button and its page window
    // lays the footnotes out again.
    if (CKvrEditorApp* app = CKvrEditorApp::Instance())
        QObject::connect(&app->Settings(), &CAppSettings::footerChanged, &frame,
                         [guard = QPointer<CMainFrame>(&frame)](int templateId, bool) {
                             if (guard)
                                 BlockDocsFooterChanged(*guard, templateId);
                         });
    // The block documents' commands in the menus are off while another kind of document is active.
    frame.AddUpdateTarget([guard = QPointer<CMainFrame>(&frame)](int id, CMainFrame::CommandState& state) {
        if (!guard || (id != CBlockDocFrame::kCmdViewFooter && id != CBlockDocFrame::kCmdViewMembers &&
                       id != CBlockTreeDoc::kCmdUsePageNumbering && id != CBlockDocView::kCmdMembersList))
            return false;
        if (CBlockDocFrame::Of(guard->ActiveChild()))
            return false;
        state.enabled = false;
        return true;
    });

    // Save and Save As of the active block document, with their update rules.
    QPointer<CMainFrame> guard(&frame);
    frame.AddCommandTarget([guard](int id) {
        if (!guard || (id != CMainFrame::kCmdFileSave && id != CMainFrame::kCmdFileSaveAs))
            return false;
        QPointer<CChildFrame> child = guard->ActiveChild();
        CBlockTreeDoc* doc = BlockDocumentOf(child);
        if (!doc)
            return false;
        if (id == CMainFrame::kCmdFileSave) {
            if (doc->CanFileSave())
                doc->OnFileSave();
        } else if (doc->CanFileSaveAs()) {
            doc->OnFileSaveAs();
        }
        if (guard && child)
            BlockDocsFollowTitle(*guard, child, doc);
        return true;
    });
    frame.AddUpdateTarget([guard](int id, CMainFrame::CommandState& state) {
        if (!guard || (id != CMainFrame::kCmdFileSave && id != CMainFrame::kCmdFileSaveAs))
            return false;
        CBlockTreeDoc* doc = BlockDocumentOf(guard->ActiveChild());
        if (!doc)
            return false;
        state.enabled = id == CMainFrame::kCmdFileSave ? doc->CanFileSave() : doc->CanFileSaveAs();
        return true;
    });
}
