/*
 * Connects Word documents to the main frame. A host object answers what the documents ask for:
 * save names, printer setup, zoom and opening a file with the desktop. InstallWordDocuments
 * registers that host, then gives the frame a document factory, a view factory and two handlers,
 * one that runs commands and one that sets their enabled state. Both handlers look up the active
 * child on each call and decline when it holds no Word document, so other targets can take the
 * command. The frame is held through guarded pointers, because the callbacks can be called after
 * it is gone.
 */
#include "app/MainFrameWord.h"

#include "app/CGuiAppServices.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameInternal.h"
#include "config/CConfig.h"
#include "document/FormContext.h"
#include "integrations/word/CMsWordDoc.h"
#include "integrations/word/CMsWordView.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/ProgramFileDialog.h"

#include "widgets/CAppPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// What the Word documents ask of the shell, answered by the main frame and the application.
class CMainFrameWordHost final : public IMsWordHost
{
public:
    explicit CMainFrameWordHost(CMainFrame* frame) : m_frame(frame) {}

    QString GetSaveFileName(const QString& title, const QString& folder, const QString& proposedName,
                            const QString& filter, const std::function<QString(const QString&)>& written) override
    {
        QString start = folder;
        // An empty folder, or one that no longer exists as a directory, is replaced by the frame's
        // default dialog folder; without a frame the user's home directory serves.
        if (start.isEmpty() || !QFileInfo(start).isDir())
            start = m_frame ? m_frame->DefaultDialogFolder() : QDir::homePath();
        return MainFrameChooseSaveFile(m_frame, title, start, proposedName, filter, written);
    }
    bool ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent) override
    {
        return MainFrameConfirmSaveTarget(m_frame, written, saving, userPresent);
    }
    bool UserPresent() const override { return MainFrameUserPresent(m_frame); }
        bool OwnAndCommonMode() const override { return m_frame && m_frame->IsCommonTreeShown(); }
    bool DesignerMode() const override { return g_bDesignerMode; }
    void ParseCommandLine(const QString& text, QString& path, QString& title) override
    {
        // Path and title are outputs; without an application object they keep what the caller put
        // in them.
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->ProcessCmdParam(path, title, nullptr, &text);
    }
    void SetToForeground() override
    {
        if (m_frame)
            m_frame->SetToForeground();
    }
    // Without a frame the factor is 1.0, which stands for 100%.
    double ZoomFactor() const override { return m_frame ? m_frame->ZoomFactor() : 1.0; }
    bool PreparePrinter(QPrinter& printer, bool withDialog, QWidget* parent) override
    {
        // The result tells the caller whether to print: with a dialog it is the dialog's outcome,
        // without one it depends on the stored choice or the default printer.
        if (withDialog) {
            QPrintDialog dialog(&printer, parent ? parent : m_frame.data());
            dialog.setWindowTitle(QStringLiteral("Nyomtatás"));
            return AppPrinter::ExecDialog(dialog);
        }
        // Without a dialog the program's printer choice prints; before any choice, the default.
        if (AppPrinter::HasChoice()) {
            AppPrinter::ApplyTo(printer);
            // The format can be tested only after ApplyTo has copied the choice into the printer.
            // Any format but PDF needs no question about a target file.
            if (printer.outputFormat() != QPrinter::PdfFormat)
                return true;
            // A choice of a PDF file: a file there is replaced only when the user says so, as
            // every save asks (another open document's file is refused); without a name, the
            // dialog chooses one.
            const QString target = printer.outputFileName();
            // The second call takes the dialog branch at once, so this goes one level deep and
            // cannot loop.
            if (target.isEmpty())
                return PreparePrinter(printer, true, parent);
            // No document is being saved here, hence the null; a refusal returns false and nothing
            // is printed.
            return MainFrameConfirmSaveTarget(m_frame, target, nullptr, MainFrameUserPresent(m_frame));
        }
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            platform::ShowMessageBox(QStringLiteral("Nincs alapértelmezett nyomtató beállítva."),
                                     platform::TDCBF_OK_BUTTON, platform::TD_WARNING_ICON);
            return false;
        }
        printer.setPrinterName(info.printerName());
        return true;
    }
    bool TakeReadOnlySwitch() override { return CFormContext::Get().TakeOpenReadOnly(); }
    // The desktop's opener finds out later that it has no program: the other program then, and
    // the usual message only when that does not start either.
    bool OpenWithDesktop(const QString& path, const std::function<bool()>& otherProgram) override
    {
        auto* services = dynamic_cast<CGuiAppServices*>(platform::AppServices());
        if (!services)
            return IMsWordHost::OpenWithDesktop(path, otherProgram);
        // Failure can show up at two moments. If the opener fails at once, the return below tries
        // the other program; if it fails later, this callback does. The callback captures its
        // values by copy because it may run after this method has returned, and it holds the
        // services as a plain pointer, so they must still exist then.
        const bool started = services->OpenWithDesktop(path, [services, path, otherProgram] {
            if (!otherProgram || !otherProgram())
                services->ReportDesktopFailure(path, true);
        });
        return started || (otherProgram && otherProgram());
    }

private:
    // Becomes null by itself when the frame is destroyed; the host is not tied to the frame's
    // lifetime.
    QPointer<CMainFrame> m_frame;
};

CMsWordDoc* MainFrameWordDocOf(CChildFrame* child)
{
    // Null for no child, for a child without a document and for a document of another kind, so
    // callers need just one test.
    return child ? dynamic_cast<CMsWordDoc*>(child->Document()) : nullptr;
}

// The caption bar shows the document's whole name while its frame is the active one.
void MainFrameWordCaption(CMainFrame* frame, CMsWordDoc* doc)
{
    frame->SetTextAndRedraw(doc->FullName(), Qt::AlignHCenter);
    // The bar may be missing; a button still in it is taken away so that only the name remains.
    if (CMFCCaptionBarX* bar = frame->CaptionBar(); bar && bar->HasButton())
        bar->RemoveButtonAndRedraw();
}

} // namespace

void InstallWordDocuments(CMainFrame& frame)
{
    static CMainFrameWordHost* host = nullptr;
    // A repeated call replaces the host, so the new one has to be registered again right after it
    // is made.
    delete host;
    host = new CMainFrameWordHost(&frame);
    SetMsWordHost(host);

    // Word documents are shown while LibreOffice answers.
    theConfig.SetWordProbe([] { return platform::CLibreOfficeRunner().Probe(); });

    frame.SetDocumentFactory(CMainFrame::kTplWord, [](int, int, const QString&) {
        return std::unique_ptr<platform::CDocument>(new CMsWordDoc());
    });
    QPointer<CMainFrame> owner(&frame);
    frame.SetViewFactory(CMainFrame::kTplWord, [owner](CChildFrame* child) -> QWidget* {
        CMsWordDoc* doc = MainFrameWordDocOf(child);
        // A null view tells the frame that none could be made, either because the child holds
        // another kind of document or because the main frame is gone.
        if (!doc || !owner)
            return nullptr;
        auto* view = new CMsWordView(doc);
        // A view opened later starts at the zoom already in force, not at 100%.
        view->SetZoom(owner->ZoomFactor());
        // The frame's icon is the ".doc" file type's.
        QIcon icon;
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            icon = app->FileTypeIcon(QStringLiteral("doc"));
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("x-office-document"));
        child->setWindowIcon(icon);
        QPointer<CChildFrame> frameOfDoc(child);
        // The view is the context object of both connections, so Qt drops them when the view is
        // destroyed. The document is captured as a plain pointer and must live as long as the view
        // does.
        QObject::connect(child, &CBaseFrame::frameActivated, view, [owner, doc](bool active) {
            if (active && owner)
                MainFrameWordCaption(owner, doc);
        });
        QObject::connect(doc, &CMsWordDoc::titleChanged, view, [owner, frameOfDoc, doc] {
            if (!owner || !frameOfDoc)
                return;
            frameOfDoc->setWindowTitle(doc->GetTitle());
            // A title can change in a background window; the caption bar belongs to the active
            // child, so it is left alone then.
            if (owner->ActiveChild() == frameOfDoc)
                MainFrameWordCaption(owner, doc);
            owner->UpdateFrameTitles();
        });
        return view;
    });

    frame.AddCommandTarget([owner](int id) {
        CMsWordDoc* doc = owner ? MainFrameWordDocOf(owner->ActiveChild()) : nullptr;
        if (!doc)
            return false;
        switch (id) {
        case CMainFrame::kCmdFileSave:
            // Save is asked for its enabled state again, since a command can arrive without the
            // update handler having run. The command counts as handled even when nothing is saved,
            // so no other target acts on it.
            if (doc->OnUpdateFileSave())
                doc->OnFileSave();
            return true;
        case CMainFrame::kCmdFileSaveAs:
            doc->OnFileSaveAs();
            return true;
        case 57607:
            doc->OnFilePrint(owner);
            return true;
        default:
            return false;
        }
    });
    frame.AddUpdateTarget([owner](int id, CMainFrame::CommandState& state) {
        CMsWordDoc* doc = owner ? MainFrameWordDocOf(owner->ActiveChild()) : nullptr;
        if (!doc || (id != CMainFrame::kCmdFileSave && id != CMainFrame::kCmdFileSaveAs && id != 57607))
            return false;
        // Save As and 57607 are enabled whenever a Word document is active; Save also needs the
        // document's consent.
        state.enabled = id != CMainFrame::kCmdFileSave || doc->OnUpdateFileSave();
        return true;
    });
}
