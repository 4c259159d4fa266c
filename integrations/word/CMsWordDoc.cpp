#include "integrations/word/CMsWordDoc.h"

#include "config/CConfig.h"
#include "core/Folders.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "integrations/fenrow/CDdeClient.h"
#include "integrations/fenrow/FenrowLink.h"
#include "integrations/views/CPdfPrintJob.h"
#include "integrations/word/DocFileHeader.h"
#include "integrations/word/DocxProperties.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/ContainerKey.h"
#include "platform/DocExt.h"
#include "platform/Format.h"
#include "platform/HostLink.h"
#include "platform/LibreOfficeRunner.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QFileSystemWatcher>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

namespace {

IMsWordHost* g_msWordHost = nullptr;

const QString kMsWordIdProperty = QStringLiteral("KvrDocID");
// The template's filter extension: titles lose it, a new name without a folder gets it.
const QString kMsWordTemplateExt = QStringLiteral(".cwx");
const QString kMsWordFilter = QStringLiteral(
    "Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum (*.doc)|*.doc|Minden Fájl (*.*)|*.*||");
// LibreOffice's filters for the Word formats the saves write.
const QString kMsWordFormatDoc = QStringLiteral("doc:MS Word 97");
const QString kMsWordFormatDocx = QStringLiteral("docx:MS Word 2007 XML");
const QString kMsWordFormatText = QStringLiteral("txt:Text (encoded):UTF8");

platform::TaskDialogAnswer MsWordAsk(const platform::TaskDialogParams& params)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return {platform::IDCANCEL, false};
    platform::TaskDialogParams shown = params;
    shown.title = services->DisplayName();
    return services->TaskDialog(shown);
}

QString MsWordNewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// The own documents button's text by the folder mode.
QString MsWordOwnButton(bool ownAndCommon)
{
    return ownAndCommon ? QStringLiteral("Mentés a &'Saját dokumentumok' közé")
                        : QStringLiteral("Mentés a &'Kitöltött dokumentumok' közé");
}

bool MsWordInFolder(const QString& lowerPath, QString folder)
{
    if (folder.isEmpty())
        return false;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return lowerPath.startsWith(folder.toLower());
}

// The kind of a save target: its extension's, 4 for web addresses, 0 when unknown.
int MsWordTargetKind(const QString& path)
{
    const QString lower = path.toLower();
    if (lower.startsWith(QStringLiteral("www.")) || lower.startsWith(QStringLiteral("http:")))
        return eDocExtHtm;
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(u'/'))
        return eDocExtNone;
    int kind = eDocExtNone;
    LookupDocExt(lower.mid(dot + 1), kind);
    return kind;
}

QString MsWordReplaceExtension(const QString& path, const QString& extension)
{
    const int dot = path.lastIndexOf(u'.');
    const QString stem = dot > path.lastIndexOf(u'/') ? path.left(dot) : path;
    return stem + extension;
}

bool MsWordInContainerFolders(const QString& path)
{
    const QString lower = path.toLower();
    return MsWordInFolder(lower, theConfig.m_strCommonDocumentsDir) ||
           MsWordInFolder(lower, theConfig.m_strUserDocumentsDir);
}

// The path a save-dialog choice stands for: every ".." made ".", and a name typed without an
// extension takes the dialog's default "vyx".
QString MsWordChosenPath(const QString& chosen)
{
    QString path = chosen;
    while (path.contains(QStringLiteral("..")))
        path.replace(QStringLiteral(".."), QStringLiteral("."));
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1) {
        if (path.endsWith(u'.'))
            path.chop(1);
        path += QStringLiteral(".vyx");
    }
    return path;
}

bool MsWordIsContainerKind(int kind)
{
    return kind == eDocExtVyx || kind == eDocExtCwx;
}

// The file a save of the path writes for the user: inside the documents folders the container
// (".vyx"), elsewhere the Word file itself, a container name's being the ".doc" beside it.
QString MsWordWrittenPath(const QString& path)
{
    const int kind = MsWordTargetKind(path);
    if (kind != eDocExtDoc && kind != eDocExtDocx && !MsWordIsContainerKind(kind))
        return path;
    if (MsWordInContainerFolders(path))
        return MsWordReplaceExtension(path, QStringLiteral(".vyx"));
    return MsWordIsContainerKind(kind) ? MsWordReplaceExtension(path, QStringLiteral(".doc")) : path;
}

// A file that exists without its read-only state (the owner's write bit: the attribute the
// save rules speak of, whoever runs the program).
bool MsWordWritableFile(const QString& path)
{
    const QFileInfo file(path);
    return !path.isEmpty() && file.isFile() && (file.permissions() & QFileDevice::WriteOwner);
}

// Copies a file into place through a temporary file beside the target.
bool MsWordCopyFile(const QString& source, const QString& target, QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    return WriteFileSafely(target, in.readAll(), error);
}

} // namespace

namespace {

bool MsWordOlderProgramAnswers()
{
    return CDdeClient(QString::fromUtf16(kFenrowService), QString::fromUtf16(kFenrowTopic)).IsAvailable();
}

} // namespace

bool IMsWordHost::OpenWithDesktop(const QString& path, const std::function<bool()>& otherProgram)
{
    platform::IAppServices* services = platform::AppServices();
    if (services && services->OpenWithDesktop(path))
        return true;
    return otherProgram && otherProgram();
}

bool IMsWordHost::OlderProgramAvailable() const
{
    return MsWordOlderProgramAnswers();
}

bool IMsWordHost::ConfirmSaveTarget(const QString& written, const platform::CDocument* saving, bool userPresent)
{
    Q_UNUSED(saving);
    Q_UNUSED(userPresent);
    const QFileInfo target(written);
    return !target.exists() && !target.isSymLink();
}

IMsWordHost* MsWordHost()
{
    return g_msWordHost;
}

IMsWordHost* SetMsWordHost(IMsWordHost* host)
{
    return std::exchange(g_msWordHost, host);
}

CMsWordDoc::CMsWordDoc()
{
    if (IMsWordHost* host = MsWordHost())
        m_bReadOnly = host->TakeReadOnlySwitch();
}

CMsWordDoc::~CMsWordDoc() = default;

QString CMsWordDoc::TempFolder() const
{
    QString folder = theConfig.m_strTempDir.isEmpty() ? QDir::tempPath() : theConfig.m_strTempDir;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool CMsWordDoc::ShowSaveMessage(const QString& main, const QString& content, int icon)
{
    platform::TaskDialogParams params;
    params.mainInstruction = main;
    params.content = content;
    params.commonButtons = platform::TDCBF_OK_BUTTON;
    params.icon = icon;
    MsWordAsk(params);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Opening

bool CMsWordDoc::OnOpenDocument(const QString& path)
{
    platform::CWaitCursorScope wait;
    auto fail = [&](const QString& reason) {
        platform::TaskDialogParams params;
        params.mainInstruction = QStringLiteral("Can not open the doc:\n") + path;
        params.content = reason;
        params.commonButtons = platform::TDCBF_OK_BUTTON;
        params.icon = platform::TD_ERROR_ICON;
        MsWordAsk(params);
        m_workDir.reset();
        m_strWorkFile.clear();
        m_strPreviewFile.clear();
        return false;
    };
    const QFileInfo source(path);
    if (!source.isFile() || !source.isReadable())
        return fail(QStringLiteral("A fájl nem található vagy nem olvasható."));
    m_workDir = std::make_unique<QTemporaryDir>(TempFolder() + QStringLiteral("quillon-word-XXXXXX"));
    if (!m_workDir->isValid())
        return fail(m_workDir->errorString());
    // The working copy is a ".docx" under a fixed name: the desktop's program edits it, the
    // identifier is kept in it, and every save converts it.
    const QString base = source.completeBaseName().isEmpty() ? QStringLiteral("dokumentum") : source.completeBaseName();
    m_strWorkFile = m_workDir->filePath(base + QStringLiteral(".docx"));
    QString error;
    if (source.suffix().compare(u"docx", Qt::CaseInsensitive) == 0) {
        if (!MsWordCopyFile(path, m_strWorkFile, error))
            return fail(error);
    } else {
        const auto made = platform::CLibreOfficeRunner().Convert(path, kMsWordFormatDocx, m_workDir->path(),
                                                                 QFileInfo(m_strWorkFile).fileName());
        if (!made.Ok())
            return fail(made.error);
    }
    // Opened read-only: the copy recommends read-only to the desktop's program (it still opens
    // editable there), and so does every package saved from it.
    if (m_bReadOnly && !WriteDocxReadOnlyRecommended(m_strWorkFile, error))
        TracePrint(u"Read-only recommendation not written: %s", error);
    QString id;
    if (!ReadDocxCustomProperty(m_strWorkFile, kMsWordIdProperty, id, error)) {
        // A file that is no Word package does not open; a broken property part only loses the
        // identifier (the save names the fault again and leaves the file alone).
        if (!QFileInfo(m_strWorkFile).isFile() || error.startsWith(QStringLiteral("A fájl nem olvasható")))
            return fail(error);
        ShowSaveMessage(QStringLiteral("A dokumentum azonosítója nem olvasható."), error, platform::TD_WARNING_ICON);
        id.clear();
    }
    m_strDocId = id.trimmed();
    if (!RefreshPreview())
        return fail(m_strPreviewError);
    const QFileInfo work(m_strWorkFile);
    m_workStamp = work.lastModified().toMSecsSinceEpoch();
    m_workSize = work.size();
    SetPathName(path);
    SetModifiedFlag(false);

    // Edits arrive as changes of the working copy; editors often write a new file and rename it,
    // so the folder is watched, and a burst of changes is looked at once it settles.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(400);
    connect(m_settle, &QTimer::timeout, this, &CMsWordDoc::CheckWorkingFile);
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(m_workDir->path());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    return true;
}

bool CMsWordDoc::RefreshPreview()
{
    if (m_strWorkFile.isEmpty() || !m_workDir) {
        m_strPreviewError = QStringLiteral("A dokumentum nincs megnyitva.");
        emit previewChanged();
        return false;
    }
    // The preview lives in a folder of its own: its changes are not edits of the document.
    const QString folder = m_workDir->filePath(QStringLiteral("preview"));
    const auto made = platform::CLibreOfficeRunner().Convert(m_strWorkFile, QStringLiteral("pdf"), folder,
                                                             QStringLiteral("preview.pdf"));
    if (!made.Ok()) {
        m_strPreviewError = made.error;
        emit previewChanged();
        return false;
    }
    m_strPreviewFile = made.path;
    m_strPreviewError.clear();
    emit previewChanged();
    return true;
}

void CMsWordDoc::CheckWorkingFile()
{
    const QFileInfo work(m_strWorkFile);
    if (m_strWorkFile.isEmpty() || !work.isFile())
        return;
    const qint64 stamp = work.lastModified().toMSecsSinceEpoch();
    if (stamp == m_workStamp && work.size() == m_workSize)
        return;
    m_workStamp = stamp;
    m_workSize = work.size();
    SetModifiedFlag(true);
    RefreshPreview();
    emit titleChanged(m_strFullName);
}

bool CMsWordDoc::OpenForEditing()
{
    if (m_strWorkFile.isEmpty())
        return false;
    // Without a program of the desktop for Word files, LibreOffice edits the copy when it is
    // there (an argument vector: the path is never read by a shell).
    const QString work = m_strWorkFile;
    const auto libreOffice = [work] {
        const QString program = platform::CLibreOfficeRunner::FindProgram();
        if (program.isEmpty())
            return false;
        TracePrint(u"Editing with LibreOffice: %s", work);
        return QProcess::startDetached(program, {QStringLiteral("--nologo"), QStringLiteral("--norestore"), work});
    };
    IMsWordHost* host = MsWordHost();
    if (host)
        return host->OpenWithDesktop(work, libreOffice);
    platform::IAppServices* services = platform::AppServices();
    return (services && services->OpenWithDesktop(work)) || libreOffice();
}

// ---------------------------------------------------------------------------------------------
// Title

void CMsWordDoc::SetTitle(const QString& title)
{
    QString name = title;
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0 && name.mid(dot).compare(kMsWordTemplateExt, Qt::CaseInsensitive) == 0)
        name.truncate(dot);
    m_strFullName = name;
    CDocument::SetTitle(name.size() > 20 ? name.left(20) + QStringLiteral("...") : name);
    emit titleChanged(m_strFullName);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CMsWordDoc::OnUpdateFileSave() const
{
    return !m_strDocId.isEmpty() && GetOrigin() != platform::eDocOriginDownload && MsWordWritableFile(GetPathName()) &&
           IsModified();
}

void CMsWordDoc::OnFileSave()
{
    if (m_strDocId.isEmpty())
        m_strDocId = MsWordNewId();
    DoFileSave();
}

void CMsWordDoc::OnFileSaveAs()
{
    IMsWordHost* host = MsWordHost();
    const int previousOrigin = m_eDocOrigin;
    if (!host || host->AskSavePlace()) {
        const bool both = !host || host->OwnAndCommonMode();
        platform::TaskDialogParams params;
        params.mainInstruction = QStringLiteral("Hová mentse a fájlt?");
        params.icon = platform::TD_QUESTION_ICON;
        params.commonButtons = platform::TDCBF_CANCEL_BUTTON;
        params.buttons.push_back({platform::eDocOriginPrivate, MsWordOwnButton(both)});
        if (both)
            params.buttons.push_back(
                {platform::eDocOriginCommon, QStringLiteral("Mentés a &'Közös dokumentumok' közé")});
        params.buttons.push_back({platform::eDocOriginSystem, QStringLiteral("Mentés &tetszőleges helyre")});
        const int answer = MsWordAsk(params).button;
        if (answer != platform::eDocOriginPrivate && answer != platform::eDocOriginSystem &&
            !(both && answer == platform::eDocOriginCommon))
            return;
        m_eDocOrigin = answer;
    }
    m_strDocId = MsWordNewId();
    // Nothing written: the document keeps its place.
    if (!DoSave({}, true))
        m_eDocOrigin = previousOrigin;
}

bool CMsWordDoc::WorkingCopyHeld() const
{
    if (m_strWorkFile.isEmpty() || !m_workDir)
        return false;
    // LibreOffice's ".~lock.<name>#", Word's "~$<name>": present while the file is open there.
    const QString name = QFileInfo(m_strWorkFile).fileName();
    const QDir folder(m_workDir->path());
    return folder.exists(QStringLiteral(".~lock.%1#").arg(name)) || folder.exists(QStringLiteral("~$") + name.mid(2));
}

bool CMsWordDoc::SaveModified()
{
    // The working folder goes with the document: edits still open in the desktop's program
    // would be lost without a word.
    if (WorkingCopyHeld()) {
        platform::TaskDialogParams params;
        QString name = !m_strFullName.isEmpty() ? m_strFullName : GetTitle();
        if (name.isEmpty())
            name = QFileInfo(GetPathName()).completeBaseName();
        params.mainInstruction = QStringLiteral("A(z) '%1' még nyitva lehet a szerkesztő programban.").arg(name);
        params.content = QStringLiteral("Ha most bezárja, az ott még nem mentett változtatások elvesznek. "
                                        "Előbb mentse és zárja be a dokumentumot a szerkesztő programban.");
        params.icon = platform::TD_WARNING_ICON;
        params.commonButtons = 0;
        params.buttons.push_back({platform::IDYES, QStringLiteral("&Bezárás")});
        params.buttons.push_back({platform::IDCANCEL, QStringLiteral("A &szerkesztés folytatása")});
        params.defaultButton = platform::IDCANCEL;
        if (MsWordAsk(params).button != platform::IDYES)
            return false;
        // Edits the program saved meanwhile are seen before the question below.
        CheckWorkingFile();
    }
    if (!IsModified())
        return true;
    IMsWordHost* host = MsWordHost();
    const bool both = !host || host->OwnAndCommonMode();
    QString name = !GetPathName().isEmpty() ? m_strFullName : GetTitle();
    if (name.isEmpty())
        name = !GetTitle().isEmpty() ? GetTitle() : QFileInfo(GetPathName()).completeBaseName();
    QString question = QStringLiteral("Menti a(z) %1 változtatásait?");
    question.replace(QStringLiteral("%1"), QStringLiteral("'%1'"));
    question.replace(QStringLiteral("%1"), name);
    platform::TaskDialogParams params;
    params.mainInstruction = question;
    params.icon = platform::TD_QUESTION_ICON;
    params.commonButtons = 0;
    params.buttons.push_back({platform::eDocOriginPrivate, MsWordOwnButton(both)});
    if (both)
        params.buttons.push_back({platform::eDocOriginCommon, QStringLiteral("Mentés a &'Közös dokumentumok' közé")});
    params.buttons.push_back({platform::eDocOriginSystem, QStringLiteral("Mentés &tetszőleges helyre")});
    params.buttons.push_back({platform::IDNO, QStringLiteral("&Nem kell menteni")});
    params.buttons.push_back({platform::IDCANCEL, QStringLiteral("A &szerkesztés folytatása")});
    params.defaultButton = platform::IDCANCEL;
    const int answer = MsWordAsk(params).button;
    if (answer == platform::IDNO)
        return true;
    if (answer == platform::eDocOriginPrivate || answer == platform::eDocOriginSystem ||
        (both && answer == platform::eDocOriginCommon)) {
        const int previousOrigin = m_eDocOrigin;
        m_eDocOrigin = answer;
        if (m_strDocId.isEmpty())
            m_strDocId = MsWordNewId();
        if (DoFileSave())
            return true;
        m_eDocOrigin = previousOrigin;
        return false;
    }
    return false;
}

bool CMsWordDoc::DoFileSave()
{
    if (!MsWordWritableFile(GetPathName()))
        return DoSave({}, true);
    EditMetaData();
    return DoSave(GetPathName(), false);
}

bool CMsWordDoc::DoSave(const QString& pathIn, bool replace)
{
    IMsWordHost* host = MsWordHost();
    QString path = pathIn;
    QString newTitle;
    // The origin the dialog's folder gives is the document's only once the file is written.
    int newOrigin = m_eDocOrigin;
    bool chosenInDialog = false;
    if (m_eDocOrigin == platform::eDocOriginDde && !(host && host->DesignerMode())) {
        // The older document program saves its own documents: it answers with the place. When
        // it is not there, the save goes on at the given path.
        platform::IHostLink* link = platform::HostLink();
        if (link && (host ? host->OlderProgramAvailable() : MsWordOlderProgramAnswers())) {
            const QString command =
                platform::FormatW(path.isEmpty() ? u"SaveAsDoc %s" : u"SaveDoc %s", GetPathName());
            QString reply;
            const bool sent = link->Request(command, &reply);
            if (host)
                host->SetToForeground();
            if (!sent)
                return false;
            reply = reply.trimmed();
            if (!reply.isEmpty() && host) {
                host->ParseCommandLine(reply, path, newTitle);
                replace = true;
            }
        }
    } else if (path.isEmpty()) {
        QString proposed = GetTitle();
        const int cut = proposed.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
        if (cut >= 0)
            proposed.truncate(cut);
        if (replace)
            proposed += kMsWordTemplateExt;
        QString folder;
        GetOpenFileFolder(m_eDocOrigin, folder);
        // The dialog's questions look at the file the save writes.
        const auto written = [](const QString& chosen) { return MsWordWrittenPath(MsWordChosenPath(chosen)); };
        for (;;) {
            const QString chosen = host ? host->GetSaveFileName(QStringLiteral("Mentés másként"), folder, proposed,
                                                                kMsWordFilter, written)
                                        : QString();
            if (chosen.isEmpty())
                return false;
            path = MsWordChosenPath(chosen);
            newTitle = QFileInfo(path).completeBaseName();
            const QString root = m_eDocOrigin == platform::eDocOriginCommon    ? theConfig.m_strCommonDocumentsDir
                                 : m_eDocOrigin == platform::eDocOriginPrivate ? theConfig.m_strUserDocumentsDir
                                                                               : QString();
            if (root.isEmpty() || IsPathInFolder(path, root))
                break;
            platform::TaskDialogParams ask;
            ask.mainInstruction = platform::FormatW(u"A kiválasztott könyvtár nem tartozik a\n'%s' közé! ",
                                                    m_eDocOrigin == platform::eDocOriginCommon
                                                        ? QStringLiteral("Közös dokumentumok")
                                                        : QStringLiteral("Saját dokumentumok"));
            ask.content = QStringLiteral("Folytatja a mentést?");
            ask.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
            ask.icon = platform::TD_WARNING_ICON;
            if (MsWordAsk(ask).button == platform::IDYES)
                break;
            folder = QFileInfo(path).absolutePath();
        }
        if (!theConfig.m_strCommonDocumentsDir.isEmpty() && IsPathInFolder(path, theConfig.m_strCommonDocumentsDir))
            newOrigin = platform::eDocOriginCommon;
        else if (!theConfig.m_strUserDocumentsDir.isEmpty() && IsPathInFolder(path, theConfig.m_strUserDocumentsDir))
            newOrigin = platform::eDocOriginPrivate;
        else
            newOrigin = platform::eDocOriginSystem;
        chosenInDialog = true;
    }
    if (path.isEmpty())
        return false;
    // A path not chosen in the dialog (Mentés, the close question, the older program's answer)
    // whose written file is not the document's own: asked as the save dialog asks.
    if (!chosenInDialog && !IsSameFile(MsWordWrittenPath(path), GetPathName())
        && !IsSameFile(MsWordWrittenPath(path), m_strLastWritten)) {
        const bool allowed = host ? host->ConfirmSaveTarget(MsWordWrittenPath(path), this, host->UserPresent())
                                  : !QFileInfo::exists(MsWordWrittenPath(path));
        if (!allowed)
            return false;
    }

    EditMetaData();
    // A failed save-as removes only a file it made itself: a file the user chose to replace
    // stays as it was (every write goes through a temporary file).
    const QFileInfo before(path);
    const bool existed = before.exists() || before.isSymLink();
    bool saved = false;
    {
        platform::CWaitCursorScope wait;
        saved = OnSaveDocument(path);
    }
    if (!saved) {
        if (pathIn.isEmpty() && !existed && !path.isEmpty())
            QFile::remove(path);
        return false;
    }
    m_eDocOrigin = newOrigin;
    m_strLastWritten = MsWordWrittenPath(path);
    // Outside the documents folders a container name leaves the Word file beside it: that file
    // is the document's from now on.
    if (replace)
        SetPathName(MsWordIsContainerKind(MsWordTargetKind(path)) ? MsWordWrittenPath(path) : path);
    if (!newTitle.isEmpty())
        SetTitle(newTitle);
    else
        emit titleChanged(m_strFullName);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool CMsWordDoc::OnSaveDocument(const QString& path)
{
    if (m_strWorkFile.isEmpty())
        return false;
    QString wordPath = path;
    QString format;
    switch (MsWordTargetKind(path)) {
    case eDocExtDoc:
        format = kMsWordFormatDoc;
        break;
    case eDocExtDocx:
        format = kMsWordFormatDocx;
        break;
    case eDocExtVyx:
    case eDocExtCwx:
        wordPath = MsWordReplaceExtension(path, QStringLiteral(".doc"));
        format = kMsWordFormatDoc;
        break;
    default:
        // No kind is written under that extension (a dotted name such as "jelentés v1.2" ends in
        // "2"): the user is told which kinds can be.
        return ReportUnwritableDocKind(path, {QStringLiteral("docx"), QStringLiteral("doc"), QStringLiteral("vyx")});
    }
    const bool inContainerFolders = MsWordInContainerFolders(path);
    const QString temp = TempFolder();
    if (inContainerFolders)
        wordPath = temp + QFileInfo(wordPath).fileName();

    auto failed = [this](const QString& text) {
        return ShowSaveMessage(QStringLiteral("A dokumentum mentése nem sikerült!"), text, platform::TD_ERROR_ICON);
    };
    QString error;
    if (!WriteDocxCustomProperty(m_strWorkFile, kMsWordIdProperty, m_strDocId, error))
        return failed(error);
    // The desktop's program may have saved the copy without the recommendation.
    if (m_bReadOnly && !WriteDocxReadOnlyRecommended(m_strWorkFile, error))
        return failed(error);
    // Our own rewrite of the copy is no edit.
    const QFileInfo work(m_strWorkFile);
    m_workStamp = work.lastModified().toMSecsSinceEpoch();
    m_workSize = work.size();

    if (format == kMsWordFormatDocx) {
        if (!MsWordCopyFile(m_strWorkFile, wordPath, error))
            return failed(error == LinkRefusedMessage() ? error : QStringLiteral("%1: %2").arg(wordPath, error));
    } else {
        // The converter writes only into a private folder; the one writer puts the result in
        // place. The converter drops the package's read-only recommendation: a read-only
        // document's ".doc" header takes it there first.
        const QString name = QFileInfo(wordPath).fileName();
        QTemporaryDir aside(QDir::tempPath() + QStringLiteral("/quillon-doc-XXXXXX"));
        if (!aside.isValid())
            return failed(aside.errorString());
        const auto made = platform::CLibreOfficeRunner().Convert(m_strWorkFile, format, aside.path(), name);
        if (!made.Ok())
            return failed(made.error);
        if (m_bReadOnly && format == kMsWordFormatDoc && !WriteDocReadOnlyRecommended(made.path, error))
            return failed(QStringLiteral("%1: %2").arg(wordPath, error));
        if (!MsWordCopyFile(made.path, wordPath, error))
            return failed(error == LinkRefusedMessage() ? error : QStringLiteral("%1: %2").arg(wordPath, error));
    }
    platform::IAppServices* services = platform::AppServices();
    if (inContainerFolders && services)
        services->AddTempFile(wordPath);
    // The plain text beside it (its failure does not fail the save).
    platform::CLibreOfficeRunner().Convert(m_strWorkFile, kMsWordFormatText, temp, QStringLiteral("TempTxt.txt"));

    if (inContainerFolders) {
        const QString container = MsWordReplaceExtension(path, QStringLiteral(".vyx"));
        try {
            CZipWriter writer(platform::ContainerObfuscation());
            writer.SetLevel(CZipWriter::kLevelDefault);
            writer.SetTime(QDateTime::currentDateTime());
            QFile word(wordPath);
            if (!word.open(QIODevice::ReadOnly))
                throw CZipException(word.errorString());
            writer.Add(QFileInfo(wordPath).fileName().toLower(), word.readAll());
            if (!m_MetaData.isEmpty())
                writer.Add(QStringLiteral("Meta.data"), m_MetaData);
            writer.Add(QStringLiteral("KvrDocID.txt"), platform::WideToCp1250(m_strDocId));
            const QByteArray bytes = writer.Finish();
            QString error;
            if (!WriteFileSafely(container, bytes, error)) {
                platform::TaskDialogParams params;
                params.mainInstruction = error.left(256);
                if (error != LinkRefusedMessage())
                    params.content = platform::FormatW(u"'%s' Error detected", QStringLiteral("CFileException"));
                params.icon = platform::TD_ERROR_ICON;
                MsWordAsk(params);
                return false;
            }
        } catch (const CZipException& e) {
            platform::TaskDialogParams params;
            params.mainInstruction = e.Message().left(256);
            params.content = platform::FormatW(u"'%s' Error detected", QStringLiteral("CZipException"));
            params.icon = platform::TD_ERROR_ICON;
            MsWordAsk(params);
            return false;
        }
    }
    // A plain Word file outside the documents folders is a finished save as well.
    SetModifiedFlag(false);
    emit titleChanged(m_strFullName);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Printing

bool CMsWordDoc::PrintTo(QPrinter& printer, QWidget* parent)
{
    if (m_strPreviewFile.isEmpty())
        return false;
    QPdfDocument pdf;
    if (pdf.load(m_strPreviewFile) != QPdfDocument::Error::None || pdf.pageCount() <= 0)
        return false;
    // The preview's pages the printer's choice names, as the PDF view prints them: to a PDF file
    // the pages themselves, to a printer their pictures, on a worker thread with a progress.
    CPdfPrintJob job(m_strPreviewFile, QString(), pdf.pageCount(), 0);
    QString error;
    if (job.Run(printer, parent, error))
        return true;
    if (!job.Cancelled()) {
        platform::TaskDialogParams params;
        params.mainInstruction = QString::fromUtf16(CPdfPrintJob::kFailed);
        params.content = error;
        params.icon = platform::TD_ERROR_ICON;
        MsWordAsk(params);
    }
    return false;
}

bool CMsWordDoc::OnFilePrint(QWidget* parent)
{
    IMsWordHost* host = MsWordHost();
    QPrinter printer(QPrinter::HighResolution);
    if (!host || !host->PreparePrinter(printer, true, parent))
        return false;
    return PrintTo(printer, parent);
}

bool CMsWordDoc::PrintWordDocument(QWidget* parent)
{
    IMsWordHost* host = MsWordHost();
    QPrinter printer(QPrinter::HighResolution);
    if (!host || !host->PreparePrinter(printer, false, parent))
        return false;
    return PrintTo(printer, parent);
}

// ---------------------------------------------------------------------------------------------
// Closing

void CMsWordDoc::OnCloseDocument()
{
    if (m_watcher)
        m_watcher->disconnect(this);
    delete m_watcher;
    m_watcher = nullptr;
    if (m_settle)
        m_settle->stop();
    m_workDir.reset();
    m_strWorkFile.clear();
    m_strPreviewFile.clear();
    CDocument::OnCloseDocument();
}
