// What the form document's filing-XML commands get from the program: the test-report dialog,
// the PDF request to the company portal, opening a file in a program window, the notice about
// skipped sections and the temporary folder.

#include "app/FilingCommandHooks.h"

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "controls/IPageWindow.h"
#include "document/DocNodeRoot.h"
#include "document/FilingCommands.h"
#include "document/KvrEditorDoc.h"
#include "document/SchemaFiles.h"
#include "document/TestReportNavigator.h"
#include "integrations/http/FilingPdfRequest.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"
#include "validation/SAX2XMLHandler.h"
#include "validation/gui/CTestReportDlg.h"
#include "validation/gui/ITestReportNavigator.h"

#include <QPointer>

namespace {

// The report dialog of one check; deleted with this object unless it was shown.
class CAppFilingReport : public IFilingReportDialog
{
public:
    explicit CAppFilingReport(CTestReportDlg* dialog) : m_dialog(dialog) {}
    ~CAppFilingReport() override { delete m_dialog.data(); }
    ITestReportDlg* Report() override { return m_dialog.data(); }
    void ShowModeless() override
    {
        if (m_dialog)
            m_dialog->show(); // the dialog deletes itself when closed
        m_dialog.clear();
    }

private:
    QPointer<CTestReportDlg> m_dialog;
};

} // namespace

CTestReportNavigator::Hooks FormNavigatorHooks()
{
    CTestReportNavigator::Hooks hooks;
    hooks.activateFrame = [](CKvrEditorDoc& doc) {
        CMainFrame* frame = CMainFrame::Instance();
        if (!frame)
            return;
        const platform::CDocument* document = &doc;
        for (CChildFrame* child : frame->Children()) {
            if (child->Document() != document)
                continue;
            // In either tab group.
            if (frame->ActiveChild() != child)
                frame->ActivateChild(child);
            return;
        }
    };
    hooks.sendPageCommand = [](CKvrEditorDoc& doc, int command) {
        CMainFrame* frame = CMainFrame::Instance();
        CChildFrame* active = frame ? frame->ActiveChild() : nullptr;
        const platform::CDocument* document = &doc;
        if (!active || active->Document() != document)
            return false;
        frame->OnOutlookBarShortcut(command);
        return true;
    };
    return hooks;
}

void InstallFilingCommandHooks()
{
    CFilingCommandHooks hooks;
    hooks.reportDialog = [](CKvrEditorDoc& doc, const QString& caption) -> std::unique_ptr<IFilingReportDialog> {
        if (!TestReportDlgFactory())
            return nullptr;
        QWidget* parent = nullptr;
        if (IPageWindow* window = doc.GetFirstPageWindow())
            parent = window->HostWidget();
        if (!parent && CKvrEditorApp::Instance())
            parent = CKvrEditorApp::Instance()->MainFrame();
        // The dialog takes the navigator over; clicks in it lead into this document.
        CTestReportDlg* dialog =
            TestReportDlgFactory()(new CTestReportNavigator(doc, FormNavigatorHooks()), parent);
        if (!dialog)
            return nullptr;
        dialog->setWindowTitle(caption);
        return std::make_unique<CAppFilingReport>(dialog);
    };
    hooks.pdfRequest = [](const QByteArray& body, const QString& replyPath, const QString& journalFolder) {
        return PostFilingPdfRequest(FilingPortalHost(), body, replyPath, journalFolder);
    };
    hooks.openInProgramWindow = [](const QString& path, const QString& title, int origin) {
        CKvrEditorApp* app = CKvrEditorApp::Instance();
        return app && app->MainFrame() && app->MainFrame()->FileOpen(path, title, origin) != nullptr;
    };
    hooks.showDeletedRovatNotice = [](bool schemaNote) {
        if (CKvrEditorApp* app = CKvrEditorApp::Instance())
            app->ShowDeletedRovatNotice(schemaNote);
    };
    hooks.tempFolder = theConfig.m_strTempDir;
    SetFilingCommandHooks(hooks);

    // A schema site set in the profile ("Schema" / "BaseAddress") is the one base of the
    // downloads, of the imports' local paths (the checker's resolver) and of the root namespaces.
    platform::IAppServices* services = platform::AppServices();
    const QString configured = services ? services->Profile().GetProfileString(QStringLiteral("Schema"),
                                                                                QStringLiteral("BaseAddress"))
                                        : QString();
    if (!configured.trimmed().isEmpty()) {
        XsdImport::SetRegistrySchemaBase(SchemaBaseAddress());
        SetFilingSchemaBases(SchemaBaseAddress(), SchemaOldBaseAddress());
    }
}

void RemoveFilingCommandHooks()
{
    SetFilingCommandHooks({});
}
