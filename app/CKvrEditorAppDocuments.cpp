// The application's document commands: import into and export from the document folders, the
// relocation of the folders and the common database, and the wiring of these and of the
// update and log-in commands into the main frame's routing.

#include "app/CKvrEditorApp.h"

#include "app/CAppSettings.h"
#include "app/CDocumentsMoveDlg.h"
#include "app/CMainFrame.h"
#include "app/DocumentsRelocation.h"
#include "app/MainFrameFolders.h"
#include "config/CConfig.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "integrations/online/CNorvikWq.h"
#include "pages/FormGlobals.h"
#include "platform/CFileChangeEvent.h"
#include "platform/ContainerKey.h"
#include "platform/Format.h"
#include "platform/ZipArchive.h"
#include "widgets/ProgramFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCmdImport = 33157;
constexpr int kCmdExport = 33158;
constexpr int kCmdMoveDocuments = 33159;
constexpr int kCmdRefresh = 32914;
constexpr int kCmdLoginOnline = 33178;
constexpr int kCmdLogoutOnline = 33205;

// "text|pattern|text|pattern||" as the file dialog's filter list ("text (pattern);;…" where the
// text does not show the pattern already).
QString DocsQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|', Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << (parts[i].contains(u'(') ? parts[i] : parts[i] + QStringLiteral(" (") + parts[i + 1] + u')');
    return out.join(QStringLiteral(";;"));
}

// The kind of a file for import and export: 1 Word document, 2 container, 0 other.
int DocsFileKind(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QStringLiteral("doc") || ext == QStringLiteral("docx") || ext == QStringLiteral("cwx"))
        return 1;
    if (ext == QStringLiteral("vyx") || ext == QStringLiteral("vyx2") || ext == QStringLiteral("vyx3"))
        return 2;
    return 0;
}

// A plain file name taken from outside (a file chosen, an archive entry): the part after the
// last separator of either kind; empty for "", "." and "..", which name no file.
QString DocsBaseName(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString base = name.mid(cut + 1);
    if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral(".."))
        return {};
    return base;
}

} // namespace

namespace {

// The results of one copy step.
enum class DocsWrite { Written, Skipped, Failed };

} // namespace

// Writes the bytes to the target through a temporary file renamed into place; an existing
// target is replaced only after the user agreed. The target's folder is opened once, before the
// question, and everything after looks and writes through that descriptor: a folder renamed away
// and replaced by a link while the question is open is refused at the write, and below the
// common documents folder no folder on the way may be a link. A symbolic link at the target (a
// dangling one too) counts as existing and is never written through: in a shared folder it may
// have been planted to lead the write elsewhere. It is looked for again once the question is
// answered, and the write itself goes into a new file of the target folder renamed onto the
// name, which replaces a link put in place even later instead of following it. error receives
// the reason of a failure.
static DocsWrite DocsWriteFile(CKvrEditorApp& app, const QString& target, const QByteArray& bytes, QString& error)
{
    CTargetFile file;
    if (!file.Open(target, error, CTargetFile::kKeepLink))
        return DocsWrite::Failed;
    const auto refuseLink = [&] {
        TracePrint(u"Import refused: the target is a symbolic link: %s", target);
        error = LinkRefusedMessage();
        return DocsWrite::Failed;
    };
    const bool link = file.IsLink();
    if (link || file.Exists()) {
        // A read-only file is replaced too: the question says so.
        const bool readOnly = !link && IsReplaceableReadOnlyFile(file.Path());
        const int answer = app.TaskDialog(
            nullptr, app.AppTitle(),
            platform::FormatW(readOnly ? u"A(z) '%s' fájl írásvédett. Felülírja?"
                                       : u"A(z) '%s' fájl már létezik. Felülírja?",
                              target),
            platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON, platform::TD_WARNING_ICON,
            readOnly ? ReadOnlyReplaceNote() : QString(), 0, nullptr, {}, platform::IDNO);
        if (answer != platform::IDYES)
            return DocsWrite::Skipped;
        if (link || file.IsLink())
            return refuseLink();
    }
    return file.Write(bytes, error) ? DocsWrite::Written : DocsWrite::Failed;
}

static DocsWrite DocsCopyFile(CKvrEditorApp& app, const QString& source, const QString& target, QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return DocsWrite::Failed;
    }
    return DocsWriteFile(app, target, in.readAll(), error);
}

// The folder-kind question (only while the common tree is shown): 12010, 12009, or 0 (cancel).
static int DocsAskFolderKind(CKvrEditorApp& app, bool import)
{
    CMainFrame* frame = app.MainFrame();
    if (!frame || !frame->IsCommonTreeShown())
        return 12010;
    std::vector<TaskDialogButtonDef> buttons = {
        {12010, import ? QStringLiteral("Importálás a &'Saját dokumentumok' közé")
                       : QStringLiteral("Exportálás a &'Saját dokumentumok' közül")},
        {12009, import ? QStringLiteral("Importálás a &'Közös dokumentumok' közé")
                       : QStringLiteral("Exportálás a &'Közös dokumentumok' közül")}};
    const int answer = app.TaskDialog(nullptr, app.AppTitle(),
                                      import ? QStringLiteral("Fájl importálása") : QStringLiteral("Fájl exportálása"),
                                      platform::TDCBF_CANCEL_BUTTON, platform::TD_QUESTION_ICON, {}, 0, nullptr,
                                      buttons, 12010);
    return answer == 12010 || answer == 12009 ? answer : 0;
}

void CKvrEditorApp::OnFileImport()
{
    CTraceScope scope(u"CKvrEditorApp::OnFileImport");
    QString filter = platform::FormatW(u"%s Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||", m_appTitle);
    const bool word = theConfig.m_bWordAvailable;
    if (!g_bDesignerMode && Settings().Flag(CAppSettings::optEmbeddingWord) && word)
        filter.replace(QStringLiteral("Minden Fájl (*.*)|*.*||"),
                       QStringLiteral("Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum (*.doc)|*.doc|"
                                      "Minden Fájl (*.*)|*.*||"));
    QString start;
    MainFrameGetOpenFileFolder(12011, start);
    const QStringList files = m_chooseFiles ? m_chooseFiles(QStringLiteral("Importálás"), start, DocsQtFilter(filter))
                                            : ProgramOpenFilesDialog(m_mainWindow, QStringLiteral("Importálás"), start,
                                                                     DocsQtFilter(filter));
    if (files.isEmpty())
        return;
    MainFrameSetOpenFileFolder(12011, QFileInfo(files.front()).absolutePath() + u'/');
    const int kind = DocsAskFolderKind(*this, true);
    if (kind == 0)
        return;
    const QString root = kind == 12009 ? theConfig.m_strCommonDocumentsDir : theConfig.m_strUserDocumentsDir;
    const QString title = kind == 12009 ? QStringLiteral("Közös dokumentumok könyvtára")
                                        : QStringLiteral("Saját dokumentumok könyvtára");
    QString folder = m_chooseFolder ? m_chooseFolder(title, root)
                                    : ProgramFileDialog(m_mainWindow, EProgramFileDialog::Folder, title, root);
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    for (const QString& file : files) {
        const QString base = DocsBaseName(file);
        if (base.isEmpty())
            continue;
        const int fileKind = DocsFileKind(file);
        QString error;
        DocsWrite result = DocsWrite::Written;
        if (fileKind == 1 && word) {
            // The Word document goes into a new container under its own name.
            QByteArray archive;
            try {
                CZipWriter zip(platform::ContainerObfuscation());
                zip.SetLevel(CZipWriter::kLevelDefault);
                zip.SetTime(QDateTime::currentDateTime());
                zip.AddFile(base, file);
                archive = zip.Finish();
            } catch (const CZipException& e) {
                TaskDialog(nullptr, m_appTitle, e.Message(), platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
                return;
            }
            result = DocsWriteFile(*this, folder + QFileInfo(base).completeBaseName() + QStringLiteral(".vyx"), archive,
                                   error);
        } else if (fileKind == 2) {
            result = DocsCopyFile(*this, file, folder + QFileInfo(base).completeBaseName() + QStringLiteral(".vyx"), error);
        } else {
            result = DocsCopyFile(*this, file, folder + base, error);
        }
        if (result == DocsWrite::Failed) {
            TaskDialog(nullptr, m_appTitle, error, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
            return;
        }
    }
}

void CKvrEditorApp::OnFileExport()
{
    CTraceScope scope(u"CKvrEditorApp::OnFileExport");
    const int kind = DocsAskFolderKind(*this, false);
    if (kind == 0)
        return;
    const QString filter = platform::FormatW(u"%s Fájlok (*.vyx)|*.vyx|Minden Fájl (*.*)|*.*||", m_appTitle);
    QString start;
    MainFrameGetOpenFileFolder(kind, start);
    const QStringList files = m_chooseFiles ? m_chooseFiles(QStringLiteral("Exportálás"), start, DocsQtFilter(filter))
                                            : ProgramOpenFilesDialog(m_mainWindow, QStringLiteral("Exportálás"), start,
                                                                     DocsQtFilter(filter));
    if (files.isEmpty())
        return;
    QString outside;
    MainFrameGetOpenFileFolder(12011, outside);
    QString folder = m_chooseFolder ? m_chooseFolder(QString(), outside)
                                    : ProgramFileDialog(m_mainWindow, EProgramFileDialog::Folder, QString(), outside);
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    MainFrameSetOpenFileFolder(kind, QFileInfo(files.front()).absolutePath() + u'/');
    for (const QString& file : files) {
        const QString base = DocsBaseName(file);
        if (base.isEmpty())
            continue;
        QString error;
        DocsWrite result = DocsWrite::Written;
        if (QFileInfo(file).suffix().toLower() == QStringLiteral("vyx")) {
            QByteArray entry;
            QString entryName;
            try {
                CZipArchive zip;
                if (!zip.OpenFile(file))
                    throw CZipException(QStringLiteral("Fájl megnyitási hiba"));
                zip.SetPassword(platform::ContainerObfuscation());
                std::vector<int> found = zip.FindMatches(QStringLiteral("*.doc"));
                if (found.empty())
                    found = zip.FindMatches(QStringLiteral("*.docx"));
                if (!found.empty()) {
                    entryName = zip.GetFileName(found.front());
                    zip.ExtractToMemory(found.front(), entry);
                }
            } catch (const CZipException&) {
                TaskDialog(nullptr, m_appTitle, QStringLiteral("Fájl megnyitási hiba"), platform::TDCBF_CLOSE_BUTTON,
                           platform::TD_ERROR_ICON);
                return;
            }
            // The entry's own name, without any folder it names: it never leaves the target.
            const QString entryBase = DocsBaseName(entryName);
            if (!entryName.isEmpty() && entryBase.isEmpty()) {
                TaskDialog(nullptr, m_appTitle, QStringLiteral("Fájl megnyitási hiba"), platform::TDCBF_CLOSE_BUTTON,
                           platform::TD_ERROR_ICON);
                return;
            }
            result = entryName.isEmpty() ? DocsCopyFile(*this, file, folder + base, error)
                                         : DocsWriteFile(*this, folder + entryBase, entry, error);
        } else {
            result = DocsCopyFile(*this, file, folder + base, error);
        }
        if (result == DocsWrite::Failed) {
            TaskDialog(nullptr, m_appTitle, error, platform::TDCBF_CLOSE_BUTTON, platform::TD_ERROR_ICON);
            return;
        }
    }
}

namespace {

// The relocation's view of the main frame: its watcher, its trees, the program's message box.
class CFrameRelocationHost : public IDocumentsRelocationHost
{
public:
    CFrameRelocationHost(CKvrEditorApp& app, CMainFrame* frame) : m_app(app), m_frame(frame) {}
    void StopWatching() override
    {
        if (platform::CFileChangeEvent* watcher = m_frame ? m_frame->FolderWatcher() : nullptr)
            watcher->ClearFolders();
    }
    void StartWatching(const QString& commonRoot, const QString& ownRoot) override
    {
        platform::CFileChangeEvent* watcher = m_frame ? m_frame->FolderWatcher() : nullptr;
        if (!watcher)
            return;
        watcher->AddFolder(commonRoot, 12009);
        watcher->AddFolder(ownRoot, 12010);
        watcher->StartWatching();
    }
    void SaveTreeState(int kind) override
    {
        if (m_frame)
            m_frame->SaveShellTreeState(kind);
    }
    // The trees show the configuration's roots, which change only once the move is done: a
    // moved tree is refreshed then (RefreshMovedTrees).
    void RefreshTree(int kind) override
    {
        if (std::find(m_moved.begin(), m_moved.end(), kind) == m_moved.end())
            m_moved.push_back(kind);
    }
    // Each moved tree built again from its new root, without the old expanded folders, then its
    // saved state restored.
    void RefreshMovedTrees()
    {
        if (!m_frame)
            return;
        for (int kind : m_moved) {
            m_frame->RefreshShellTree(kind, false);
            m_frame->LoadShellTreeState(kind);
        }
        m_moved.clear();
    }
    void ShowMessage(const QString& mainInstruction, const QString& content, bool error) override
    {
        m_app.TaskDialog(nullptr, m_app.AppTitle(), mainInstruction, platform::TDCBF_CLOSE_BUTTON,
                         error ? platform::TD_ERROR_ICON : platform::TD_INFORMATION_ICON, content);
    }

private:
    CKvrEditorApp& m_app;
    CMainFrame* m_frame;
    std::vector<int> m_moved;
};

} // namespace

void CKvrEditorApp::OnAppMoveDocuments()
{
    CDocumentsMoveValues values;
    if (!m_moveDocumentsDialog || !m_moveDocumentsDialog(values))
        return;
    CRelocationPaths paths;
    paths.localIni = theConfig.m_strLocalIni;
    paths.commonIni = theConfig.m_strCommonIni;
    paths.ownRoot = theConfig.m_strUserDocumentsDir;
    paths.indexDir = theConfig.m_strUserIndexDir;
    paths.tempDir = theConfig.m_strTempDir;
    paths.commonRoot = theConfig.m_strCommonDocumentsDir;
    paths.dbFolder = theConfig.m_strCommonDbDir;
    paths.dbFile = m_commonDbFile.isEmpty() ? theConfig.m_strCommonDbFile : m_commonDbFile;
    paths.computerName = m_computerName;
    paths.userName = m_userName;
    // The program's frame (the one the command came from when the program did not make one).
    CFrameRelocationHost host(*this, m_frame ? m_frame.get() : CMainFrame::Instance());
    CDocumentsRelocation(host, paths).Run(values);
    theConfig.m_strUserDocumentsDir = paths.ownRoot;
    theConfig.m_strUserIndexDir = paths.indexDir;
    const bool tempMoved = paths.tempDir != theConfig.m_strTempDir;
    theConfig.m_strTempDir = paths.tempDir;
    theConfig.HoldTempFolder();
    if (tempMoved)
        InstallTempFolderServices();
    theConfig.m_strCommonDocumentsDir = paths.commonRoot;
    theConfig.m_strCommonDbDir = paths.dbFolder;
    theConfig.m_strCommonDbFile = paths.dbFile;
    if (!m_commonDbFile.isEmpty())
        SetCommonDb(paths.dbFolder, paths.dbFile);
    host.RefreshMovedTrees();
}

void CKvrEditorApp::AttachDocumentCommands(CMainFrame& frame)
{
    // The move dialog asks for the new folders; tests install their own answer before this.
    if (!m_moveDocumentsDialog)
        m_moveDocumentsDialog = [&frame](CDocumentsMoveValues& values) {
            CDocumentsMoveDlg dlg(&frame);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            values.ownDocuments = dlg.m_folders.own;
            values.tempDocuments = dlg.m_folders.temp;
            values.commonDocuments = dlg.m_folders.common;
            values.commonDb = dlg.m_folders.database;
            values.copyOwn = dlg.m_bCopyOwn;
            values.copyCommon = dlg.m_bCopyCommon;
            return true;
        };
    frame.AddCommandTarget([this](int id) {
        switch (id) {
        case kCmdImport:
            OnFileImport();
            return true;
        case kCmdExport:
            OnFileExport();
            return true;
        case kCmdMoveDocuments:
            if (m_moveDocumentsDialog)
                OnAppMoveDocuments();
            return true;
        case kCmdRefresh:
            if (CanRefresh())
                OnAppRefresh();
            return true;
        case kCmdLoginOnline:
            if (!theNorvikWq.m_loggedIn)
                OnAppLogin();
            return true;
        case kCmdLogoutOnline:
            if (CanLogout())
                OnAppLogout();
            return true;
        default:
            return false;
        }
    });
    frame.AddUpdateTarget([this](int id, CMainFrame::CommandState& state) {
        switch (id) {
        case kCmdImport:
        case kCmdExport:
            state.enabled = true;
            return true;
        case kCmdMoveDocuments:
            state.enabled = bool(m_moveDocumentsDialog);
            return true;
        case kCmdRefresh:
            state.enabled = CanRefresh();
            return true;
        case kCmdLoginOnline:
            state.enabled = !theNorvikWq.m_loggedIn;
            return true;
        case kCmdLogoutOnline:
            state.enabled = CanLogout();
            return true;
        default:
            return false;
        }
    });
}
