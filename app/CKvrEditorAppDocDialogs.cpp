// The application's document commands: the older program, the older document program's copy
// dialog, the metadata sheet and the metadata search, with their update rules.

#include "app/CAppSettings.h"
#include "app/CCopyFromFenrowDlg.h"
#include "app/CKvrEditorApp.h"
#include "app/CKvrFileDialog.h"
#include "app/CMainFrame.h"
#include "app/CMetaFindDlg.h"
#include "config/SqlWrapper.h"
#include "app/CCommandLine.h"
#include "app/MainFrameFolders.h"
#include "core/Trace.h"
#include "pages/FormGlobals.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"
#include "platform/Format.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// These ids are shared by QueryDocumentCommand and OnDocumentCommand, and a new one has to go into
// both switches. An id known only to the query would be swallowed as handled with nothing done;
// one known only to the command switch would never get there, because the query turns it away
// first.
constexpr int kCmdStartOldPrg = 32915;
constexpr int kCmdMorvaneDocuments = 33181;
constexpr int kCmdMetaData = 33162;
constexpr int kCmdMetaSearch = 33163;

// The older program: beside this one first, then on the search path.
QString FindOldProgram()
{
    const QString name = QStringLiteral("Quillon_old");
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    // The search gives an empty string when nothing is found, which OnAppStartOldPrg takes as a
    // failed start.
    return QStandardPaths::findExecutable(name);
}

} // namespace

QString CKvrEditorApp::AboutLink() const
{
    return m_profile.GetProfileString(CAppSettings::Section(), QStringLiteral("AboutLink"),
                                      QStringLiteral("https://quillon.hu/"));
}

// The return value says whether the id belongs to this group, and enabled is written only when it
// does. A caller must not read enabled after false.
bool CKvrEditorApp::QueryDocumentCommand(int id, bool& enabled) const
{
    switch (id) {
    case kCmdStartOldPrg:
        // Without a main frame the command stays enabled; only an existing frame with a document
        // server turns it off.
        enabled = !(CMainFrame::Instance() && CMainFrame::Instance()->DocumentServer());
        return true;
    case kCmdMorvaneDocuments:
        enabled = !g_bDesignerMode;
        return true;
    case kCmdMetaData:
        enabled = const_cast<CKvrEditorApp*>(this)->Settings().Flag(CAppSettings::optMetaAdatok);
        return true;
    case kCmdMetaSearch:
        enabled = true;
        return true;
    default:
        return false;
    }
}

// Returns true when the id is one of this group, even if nothing was run, so true is no sign of
// success.
bool CKvrEditorApp::OnDocumentCommand(int id)
{
    bool enabled = false;
    // The update rule is asked again at the moment of the command, so a command that arrives while
    // disabled is consumed without effect. In designer mode 33181 returns true and opens nothing,
    // while an id outside the four returns false and is left to the caller.
    if (!QueryDocumentCommand(id, enabled))
        return false;
    if (!enabled)
        return true;
    switch (id) {
    case kCmdStartOldPrg:
        OnAppStartOldPrg();
        break;
    case kCmdMorvaneDocuments:
        OnAppMorvaneDocuments();
        break;
    case kCmdMetaData:
        OnFileMetaData();
        break;
    case kCmdMetaSearch:
        OnFileMetaSearch();
        break;
    default:
        break;
    }
    return true;
}

void CKvrEditorApp::OnAppStartOldPrg()
{
    CTraceScope scope(u"CKvrEditorApp::OnAppStartOldPrg");
    const QString program = FindOldProgram();
    const QString folder = WorkingFolder();
    // Started by its path and an empty argument vector: nothing reaches a shell.
    const bool started = !program.isEmpty()
        && (m_startProgram ? m_startProgram(program, {}, folder) : QProcess::startDetached(program, {}, folder));
    // An empty path and a refused start end in the same message. A successful start is detached,
    // so how the older program ends later is not seen here.
    if (!started)
        TaskDialog(nullptr, m_appTitle, QStringLiteral("A régi program (Quillon_old) nem található vagy nem indítható!"),
                   platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
}

void CKvrEditorApp::OnAppMorvaneDocuments()
{
    // A callback that is set replaces the dialog entirely and gets the same refresh flag.
    if (m_copyFromFenrowDlg) {
        m_copyFromFenrowDlg(Settings().Flag(CAppSettings::optRefreshCheck));
        return;
    }
    CCopyFromFenrowDlg dialog(Settings().Flag(CAppSettings::optRefreshCheck), CMainFrame::Instance());
    dialog.DoModal();
}

// Returns the chosen kind, or 0 when the question was cancelled. The button ids are the kinds
// themselves, so the answer needs no translation, but neither kind may ever become 0.
int CKvrEditorApp::AskDocumentFolderKind(const QString& mainInstruction)
{
    const std::vector<TaskDialogButtonDef> buttons = {
        {eDocOriginPrivate, QStringLiteral("&Saját dokumentumok metaadatai")},
        {eDocOriginCommon, QStringLiteral("&Közös dokumentumok metaadatai")},
    };
    // Cancel ends the question: Esc and the close box answer it.
    const int answer = TaskDialog(nullptr, m_appTitle, mainInstruction, platform::TDCBF_CANCEL_BUTTON,
                                  platform::TD_QUESTION_ICON, {}, 0, nullptr, buttons, eDocOriginPrivate);
    return answer == eDocOriginPrivate || answer == eDocOriginCommon ? answer : 0;
}

void CKvrEditorApp::OnFileMetaData()
{
    CMainFrame* frame = CMainFrame::Instance();
    CChildFrame* child = frame ? frame->ActiveChild() : nullptr;
    // An open form or contract template is edited in memory; any other state, such as no active
    // child, leads to the folder question below.
    if (child && child->Document()
        && (child->TemplateId() == CMainFrame::kTplForm || child->TemplateId() == CMainFrame::kTplSzerzodesminta)) {
        if (m_editMetaData) {
            if (m_editMetaData(child->Document()))
                child->Document()->SetModifiedFlag(true);
        } else if (platform::CBaseDoc* base = child->BaseDoc()) {
            // The sheet reports no change itself: a changed buffer marks the document modified,
            // so that closing it asks to save what the user applied.
            const QByteArray before = base->m_MetaData;
            base->EditMetaData();
            // The contents are compared, so a sheet closed with the same bytes as before leaves
            // the document unmodified.
            if (base->m_MetaData != before)
                child->Document()->SetModifiedFlag(true);
        }
        // Leaves even when the child has no base document: with such a document active, the folder
        // question never appears.
        return;
    }
    const int kind = AskDocumentFolderKind(QStringLiteral("Metaadatok megtekintése/módosítása"));
    if (kind == 0)
        return;
    if (m_metaFileDialog) {
        m_metaFileDialog(kind);
        return;
    }
    // The frame can be null here, since this path is also taken when there is no main frame.
    CKvrFileDialog::RunMetaDataDialog(kind, frame);
}

void CKvrEditorApp::OnFileMetaSearch()
{
    const int kind = AskDocumentFolderKind(QStringLiteral("Metaadatok keresése"));
    if (kind == 0)
        return;
    if (m_metaFindDialog) {
        m_metaFindDialog(kind);
        return;
    }
    // Both the construction and the run of the dialog are inside the try, so a database error from
    // either ends in a message. The callback above runs outside it, and its exceptions go on to
    // the caller.
    try {
        CMetaFindDlg dialog(kind, CMainFrame::Instance());
        dialog.exec();
    } catch (const sql::Exception& e) {
        // The common database with the metadata names could not be opened.
        TaskDialog(nullptr, m_appTitle, QStringLiteral("Metaadatok keresése"), platform::TDCBF_CLOSE_BUTTON,
                   platform::TD_ERROR_ICON, e.message());
    }
}
