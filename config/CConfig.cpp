#include "config/CConfig.h"

#include "config/CConfigArchive.h"
#include "config/CTempFolderLock.h"
#include "config/CTempFolderOwner.h"
#include "core/Folders.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KestrinFileSystem/CTargetFile.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <set>

CConfig theConfig;

namespace {
// The writers guard the program's common documents folder as it stands at each write.
const bool g_commonDocumentsGuarded =
    (SetCommonDocumentsFolderSource([] { return theConfig.m_strCommonDocumentsDir; }), true);
} // namespace

namespace {

const QString kFamily = QStringLiteral("Kestrin");
const QString kProduct = QStringLiteral("KvrEditor_v3");
const QString kDatabases = QStringLiteral("Databases");
const QString kDownloads = QStringLiteral("DownloadDirectories");
QString WithSlash(QString path)
{
    path = platform::ToSlashes(path);
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// MakeDir (with its message) and the writable test.
bool CreateWritable(const QString& folder)
{
    return MakeDir(folder) && IsFolderWritable(folder);
}

QString UserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        if (const passwd* pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    return name;
}

// The folders a registration run adds to the download list.
QString HomeRoot()
{
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString InternetCacheFolder()
{
    if (!qEnvironmentVariable("QUILLON_HOME").isEmpty())
        return WithSlash(HomeRoot() + QStringLiteral("/cache"));
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    return WithSlash(xdg.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : xdg);
}

void ShowMessage(const QString& text, int icon, int buttons)
{
    platform::ShowMessageBox(text, buttons, icon);
}

// The value of one key of one section of an ini file of another program, read as it stands
// (backslashes are not escapes there). Empty when missing.
QString ReadForeignIni(const QString& path, const QString& section, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.endsWith(u']') && line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toString();
    }
    return {};
}

} // namespace

QString CConfig::ReadForeignIniValue(const QString& path, const QString& section, const QString& key)
{
    return ReadForeignIni(path, section, key);
}

QString CConfig::DefaultTempFolder()
{
    return WithSlash(platform::KnownFolderPath(platform::KnownFolder::AppData)) + QStringLiteral("Temp") + kProduct
           + u'/';
}

QString CConfig::DefaultLegalDbFolder()
{
    return WithSlash(platform::KnownFolderPath(platform::KnownFolder::AppData)) + QStringLiteral("LegalDb/");
}

const QString& CConfig::ReadLegalDbFolder(const platform::CProfileStore& profile)
{
    const QString value =
        profile.GetProfileString(QString::fromUtf16(kLegalDbSection), QString::fromUtf16(kLegalDbIniFolderKey)).trimmed();
    QString folder = WithSlash(value);
    if (!folder.isEmpty() && QDir::isRelativePath(folder)) {
        // A relative folder would name a folder under wherever the program was started from.
        TracePrint(u"LegalDb IniFolder nem abszolút útvonal, az alapértelmezett mappa marad: %s", value);
        folder.clear();
    }
    m_strLegalDbFolder = folder.isEmpty() ? DefaultLegalDbFolder() : folder;
    return m_strLegalDbFolder;
}

QString CConfig::InitErrorText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("A rendszerfájl könyvtárának létrehozása nem sikerült");
    case 2: return QStringLiteral("A közös adatbázis könyvtárának létrehozása nem sikerült");
    case 3: return QStringLiteral("A saját adatok könyvtárának létrehozása nem sikerült");
    case 4: return QStringLiteral("A közös adtbázis könyvtára nem írható");
    case 6: return QStringLiteral("A közös dokumentumok könyvtárának létrehozása nem sikerült");
    case 7: return QStringLiteral("A saját dokumentumok könyvtárának létrehozása nem sikerült");
    case 9: return QStringLiteral("Az átmeneti fájlok könyvtárának létrehozása nem sikerült");
    case 12: return QStringLiteral("A konfiguráció beállítása nem sikerült");
    default: return {};
    }
}

QString CConfig::InitErrorMessage(int code)
{
    const QString text = InitErrorText(code);
    const QString detail =
        text.isEmpty() ? platform::FormatW(u"Hibakód: %d\nEllenőrizze a program telepítését!", code) : text;
    return QString::fromUtf16(kInitFailedText) + u'\n' + detail;
}

CConfig::CConfig() = default;

CConfig::~CConfig()
{
    m_stop.store(true);
    bool ended = true;
    {
        std::unique_lock lock(m_workerMutex);
        ended = m_workerDone.wait_for(lock, std::chrono::milliseconds(5000), [this] { return !m_workerRunning; });
    }
    if (m_worker.joinable()) {
        if (ended)
            m_worker.join();
        else
            m_worker.detach(); // the process is ending; the worker stops after its entry at hand
    }
    m_DefinitionsDb.close();
}

int CConfig::Init(bool setupAllowed)
{
    CTraceScope scope(u"CConfig::Init");
    return SetDirectoryAndFilenames(setupAllowed);
}

void CConfig::Exit()
{
    CTraceScope scope(u"CConfig::Exit");
    m_StartScreen.font.reset();
}

int CConfig::SetDirectoryAndFilenames(bool setupAllowed)
{
    CTraceScope scope(u"CConfig::SetDirectoryAndFilenames", u"Params: %s",
                      setupAllowed ? QStringLiteral("true") : QStringLiteral("false"));
    const bool S = setupAllowed;

    // 1. Program folder. Paths keep their case here: this file system tells case apart.
    const QString exePath = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                        : platform::ProgramFolder();
    const bool networkPath = false; // a network-located program is not told apart on this platform
    TracePrint(u"Exe path = %s, IsNetworkPath = %s", exePath, QStringLiteral("false"));
    m_strProgramDir = WithSlash(platform::ProgramFolder());

    // 2.-3. Common settings folder and common ini.
    const QString commonRoot = WithSlash(platform::KnownFolderPath(platform::KnownFolder::CommonData)) + kFamily
                               + u'/' + kProduct + u'/';
    if (S && !CreateWritable(commonRoot))
        return 1;
    m_strCommonIni = commonRoot + kProduct + QStringLiteral(".ini");
    if (!S && !QFileInfo::exists(m_strCommonIni))
        return 1;

    // 4.-5. User settings folder and local ini; older local ini files are moved into place.
    const QString userRoot = WithSlash(platform::KnownFolderPath(platform::KnownFolder::AppData)) + kFamily + u'/';
    m_strLocalIni = userRoot + kProduct + QStringLiteral("_local.ini");
    for (const QString& old : {userRoot + kProduct + u'/' + kProduct + QStringLiteral(".ini"),
                               userRoot + kProduct + QStringLiteral(".ini")}) {
        if (QFileInfo::exists(old))
            QFile::rename(old, m_strLocalIni); // fails, changing nothing, onto an existing file
    }

    platform::CProfileStore commonIni(m_strCommonIni);
    platform::CProfileStore localIni(m_strLocalIni);

    // 6. A new local ini takes the user's documents folder of the older layout.
    if (!QFileInfo::exists(m_strLocalIni)) {
        if (!CreateWritable(userRoot))
            return 3;
        const QString user = UserName();
        if (!user.isEmpty() && commonIni.HasValue(kDatabases, user))
            localIni.WriteProfileString(kDatabases, QStringLiteral("UserDocuments"),
                                        commonIni.GetProfileString(kDatabases, user));
        // A registration run drops the older keys, whether or not the user had one.
        if (S) {
            if (!user.isEmpty())
                commonIni.Remove(kDatabases, user);
            commonIni.Remove(kDatabases, QStringLiteral("TempDir"));
        }
    }

    // 7. Contents page and index ini.
    m_strContentsPage.clear();
    m_strIndexIni.clear();
    if (FolderExists(m_strLegalDbFolder)) {
        const QStringList inis = QDir(m_strLegalDbFolder).entryList({QStringLiteral("*.ini")},
                                                                    QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : inis)
            if (name.endsWith(QStringLiteral("index.ini"), Qt::CaseInsensitive)) {
                m_strIndexIni = WithSlash(m_strLegalDbFolder) + name;
                break;
            }
    }

    // 8. The setup dialog's initial folders.
    const bool useDefaults = !(S && networkPath);
    const QString defaultDb = WithSlash(platform::KnownFolderPath(platform::KnownFolder::CommonDocuments)) + kProduct + u'/';
    QString dialogDb = WithSlash(commonIni.GetProfileString(kDatabases, QStringLiteral("CommonDb")));
    QString dialogDocs = WithSlash(commonIni.GetProfileString(kDatabases, QStringLiteral("CommonDocuments")));
    if (dialogDb.isEmpty() && useDefaults)
        dialogDb = defaultDb;
    if (dialogDocs.isEmpty() && useDefaults)
        dialogDocs = defaultDb + QStringLiteral("Dokumentumok/");
    auto runDialog = [&]() -> bool {
        QString db = dialogDb, docs = dialogDocs;
        if (!m_setupDialog || !m_setupDialog(db, docs))
            return false;
        dialogDb = WithSlash(db);
        dialogDocs = WithSlash(docs);
        return true;
    };

    // 9.-10. Common database folder and file.
    QString dbFolder = dialogDb;
    if (dbFolder.isEmpty()) {
        if (!runDialog() || dialogDb.isEmpty())
            return 2;
        dbFolder = dialogDb;
    }
    if (!FolderExists(dbFolder) && !CreateWritable(dbFolder))
        return 2;
    m_strCommonDbDir = dbFolder;
    if (!commonIni.HasValue(kDatabases, QStringLiteral("CommonDb")))
        commonIni.WriteProfileString(kDatabases, QStringLiteral("CommonDb"), dbFolder);
    m_strCommonDbFile = dbFolder + kProduct + QStringLiteral("_Common.db");
    m_strCommonIndexDir = dbFolder + QStringLiteral("Lucene/");
    // (Hidden attributes do not exist here: nothing to clear on the database file.)

    // 11. Common documents folder.
    QString docsFolder = dialogDocs;
    if (docsFolder.isEmpty()) {
        if (!runDialog() || dialogDocs.isEmpty())
            return 6;
        docsFolder = dialogDocs;
    }
    if (!FolderExists(docsFolder)) {
        if (!CreateWritable(docsFolder))
            return 6;
        commonIni.WriteProfileString(kDatabases, QStringLiteral("CommonDocuments"), docsFolder);
    } else if (!commonIni.HasValue(kDatabases, QStringLiteral("CommonDocuments"))) {
        commonIni.WriteProfileString(kDatabases, QStringLiteral("CommonDocuments"), docsFolder);
    }
    m_strCommonDocumentsDir = docsFolder;
    {
        QString lastUsed;
        if (platform::AppServices()
            && (!GetOpenFileFolder(DOCORIGIN_COMMON, lastUsed) || !IsPathInFolder(lastUsed, docsFolder)))
            SetOpenFileFolder(DOCORIGIN_COMMON, docsFolder);
    }

    // 12. User documents folder.
    QString userDocs = WithSlash(localIni.GetProfileString(kDatabases, QStringLiteral("UserDocuments")));
    if (userDocs.isEmpty()) {
        userDocs = WithSlash(platform::KnownFolderPath(platform::KnownFolder::Documents)) + kFamily + u'/' + kProduct + u'/';
        if (!MakeDir(userDocs))
            return 7;
        localIni.WriteProfileString(kDatabases, QStringLiteral("UserDocuments"), userDocs);
        SetOpenFileFolder(DOCORIGIN_PRIVATE, userDocs);
    }
    m_strUserDocumentsDir = userDocs;
    m_strUserIndexDir = userDocs + QStringLiteral("Lucene/");

    // 13.-15. Temporary folders.
    if (!PrepareTempFolders())
        return 9;

    if (!S)
        return ProcessList();
    RebuildDownloadDirectories();
    return 0;
}

bool CConfig::PrepareTempFolders()
{
    platform::CProfileStore localIni(m_strLocalIni);
    const QString defaultTemp = DefaultTempFolder();
    QString temp = WithSlash(localIni.GetProfileString(kDatabases, QStringLiteral("UserTempDir")));
    if (temp.isEmpty()) {
        temp = defaultTemp;
        localIni.WriteProfileString(kDatabases, QStringLiteral("UserTempDir"), temp);
    }

    // The folder the program writes into: the setting's, when it is safe, else a private
    // subfolder of the program's there, else the default folder (the setting stays as written;
    // the application shows the notice). Only a folder the program made as its temporary folder
    // (its record names it) or the default folder is emptied, and only by a start that finds no
    // other copy holding the folder's lock ("-d" copies included): a copy emptying the folder is
    // waited for a while; a start still kept out then empties nothing and takes its hold as soon
    // as that copy has done.
    const CTempFolderOwner::Choice choice = CTempFolderOwner::Choose(
        temp, defaultTemp, {m_strUserDocumentsDir, m_strCommonDocumentsDir, m_strCommonDbDir});
    m_strTempNotice = choice.notice;
    if (choice.folder.isEmpty()) {
        TracePrint(u"Temp Dir=%s cannot be created", temp);
        return false;
    }
    temp = choice.folder;
    SetTempFolder(temp);
    const CTempFolderLock::Hold hold = m_tempLock.Take(temp, m_nTempLockWaitMs);
    if (choice.mayEmpty && hold == CTempFolderLock::Hold::Alone) {
        CTempFolderOwner::Empty(temp);
    } else if (choice.mayEmpty) {
        TracePrint(u"Temp Dir=%s may be used by another running copy: not emptied", temp);
    } else {
        TracePrint(u"Temp Dir=%s was not created by the program as its temporary folder: not emptied", temp);
    }
    if (!IsFolderWritable(temp))
        return false;

    const QString images = temp + QStringLiteral("images/");
    const std::pair<QString, const char16_t*> subfolders[] = {{m_strSignDir, u"Create empty Sign Dir=%s"},
                                                              {images, u"Create empty Images Dir=%s"}};
    for (const auto& [folder, traceText] : subfolders) {
        const QFileInfo info(folder);
        if (!info.isDir()) {
            TracePrint(traceText, folder);
            if (!CreateWritable(folder))
                return false;
        }
    }

    // Emptied: this copy now uses the folder beside any copy started after it.
    m_tempLock.Share();

    if (!FolderExists(m_strCacheDir + QStringLiteral("xsd/"))) {
        TracePrint(u"Create empty Cache Dir=%s", m_strCacheDir);
        if (!CreateWritable(m_strCacheDir + QStringLiteral("xsd/")))
            return false;
    }
    return true;
}

void CConfig::SetTempFolder(const QString& folder)
{
    m_strTempDir = folder;
    m_strSignDir = folder.isEmpty() ? QString() : folder + QStringLiteral("sign/");
    m_strCacheDir = folder.isEmpty() ? QString() : folder + QStringLiteral("cache/");
}

void CConfig::DeleteTempFiles(platform::CTempFileRegistry& files, bool atExit)
{
    // Every copy on the folder writes the archive's files, the reply file, the contents pages and
    // the downloaded data under the same names, and reads them until it ends: while another copy
    // holds a folder this copy wrote into, this copy's end leaves what lies in it. That is judged
    // for each folder this copy held, the ones a relocation left too. The exclusive hold taken to
    // learn that no other copy is there keeps a start out until the files are gone (that start
    // would write them anew).
    std::vector<CTempFolderLock*> locks{&m_tempLock};
    for (const auto& former : m_formerTempLocks)
        locks.push_back(former.get());
    const QString temp = m_strTempDir.isEmpty() ? QString() : QDir::cleanPath(m_strTempDir);
    bool tempAlone = temp.isEmpty();
    std::vector<CTempFolderLock*> alone;
    QStringList shared;
    for (CTempFolderLock* lock : locks) {
        const QString held = lock->Folder();
        if (held.isEmpty())
            continue;
        if (lock->TryAlone()) {
            alone.push_back(lock);
            tempAlone = tempAlone || held == temp;
        } else {
            shared << held + u'/';
        }
    }
    // Without a hold on the present folder (no locks on its file system, or a hold never taken)
    // nothing tells of the other copies: its files stay, only this copy's files elsewhere go.
    if (!tempAlone)
        shared << temp + u'/';
    if (shared.isEmpty()) {
        files.DeleteAll();
    } else {
        int kept = 0;
        files.DeleteAll([&](const QString& file) {
            const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
            const bool keep = std::any_of(shared.cbegin(), shared.cend(),
                                          [&](const QString& folder) { return path.startsWith(folder); });
            kept += keep ? 1 : 0;
            return keep;
        });
        TracePrint(u"Temp Dir=%s is used by another running copy: %s of its files left", shared.join(u", "),
                   QString::number(kept));
    }
    if (atExit) {
        m_tempLock.Release();
        m_formerTempLocks.clear();
    } else {
        for (CTempFolderLock* lock : alone)
            lock->Share();
    }
}

void CConfig::RebuildDownloadDirectories()
{
    platform::CProfileStore commonIni(m_strCommonIni);
    platform::CProfileStore localIni(m_strLocalIni);
    std::set<QString> folders;
    auto readList = [&](platform::CProfileStore& ini) -> int {
        int count = 0;
        for (int i = 0;; ++i) {
            const QString value = ini.GetProfileString(kDownloads, QStringLiteral("DownloadDir%1").arg(i));
            if (value.isEmpty())
                break;
            folders.insert(WithSlash(value));
            ++count;
        }
        return count;
    };
    if (readList(commonIni) > 0)
        commonIni.Remove(kDownloads);
    readList(localIni);
    folders.insert(InternetCacheFolder());
    folders.insert(WithSlash(HomeRoot() + QStringLiteral("/Downloads")));
    localIni.Remove(kDownloads);
    int i = 0;
    for (const QString& folder : folders)
        localIni.WriteProfileString(kDownloads, QStringLiteral("DownloadDir%1").arg(i++), folder);
}

bool CConfig::SetIndexParams()
{
    CTraceScope scope(u"CConfig::SetIndexParams");
    m_bIndexAvailable = false;
    const QString indexPath = m_strIndexIni.isEmpty()
                                  ? QString()
                                  : ReadForeignIni(m_strIndexIni, QStringLiteral("Index"), QStringLiteral("IndexPath")).left(260);
    if (indexPath.isEmpty()) {
        m_strContentsPage.clear();
        return false;
    }
    const QString folder = WithSlash(indexPath);
    const QString source = folder + QStringLiteral("index.html");
    if (!QFileInfo(source).isFile()) {
        m_strContentsPage.clear();
        return false;
    }
    const QString destination = folder + QStringLiteral("contents.html");
    if (QFileInfo::exists(destination)) {
        QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
        QFile::remove(destination);
    }
    if (!QFile::copy(source, destination))
        return false;
    QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
    m_strContentsPage = destination;
    m_bIndexAvailable = true;
    return true;
}

QString CConfig::GetSablonPath(const QString& key)
{
    CTraceScope scope(u"CConfig::GetSablonPath");
    const auto it = m_SablonMap.find(key);
    if (it == m_SablonMap.end())
        return {};
    m_strSablonPath = m_strContentsPage.left(m_strContentsPage.lastIndexOf(u'/') + 1) + it->second;
    return QFileInfo::exists(m_strSablonPath) ? m_strSablonPath : QString();
}

void CConfig::HoldTempFolder()
{
    // A start after a relocation uses the new folder: this copy's hold moves with it, so that
    // such a start sees the folder in use and leaves its files (the open forms' certificates in
    // "sign", the pictures, the checker's and the lists' files). The designer switch's copies are
    // not among them: they lie in the run's own working folder (CMainFrame::WorkingFolder).
    // The old folder stays held, without a gap, by a hold of its own: this copy's files there are
    // judged at its exit like the new folder's. One hold per folder: a hold left on the new folder
    // by an earlier relocation goes once the present hold is taken.
    SetTempFolder(m_strTempDir.isEmpty() ? QString() : WithSlash(m_strTempDir));
    const QString folder = QDir::cleanPath(m_strTempDir);
    const QString old = m_tempLock.Folder();
    if (m_strTempDir.isEmpty() || folder == old)
        return;
    // The move copies the old folder's tree; what it did not hold is made here.
    for (const QString& sub : {m_strSignDir, m_strTempDir + QStringLiteral("images/"), m_strCacheDir + QStringLiteral("xsd/")})
        if (!QFileInfo(sub).isDir())
            CreateWritable(sub);
    if (!old.isEmpty()) {
        auto former = std::make_unique<CTempFolderLock>();
        if (former->Take(old, 0) == CTempFolderLock::Hold::Alone)
            former->Share();
        m_formerTempLocks.push_back(std::move(former));
    }
    if (m_tempLock.Take(m_strTempDir) == CTempFolderLock::Hold::Alone)
        m_tempLock.Share();
    std::erase_if(m_formerTempLocks, [&](const auto& lock) { return lock->Folder() == folder; });
}

int CConfig::InitFeatures()
{
    if (m_bDocumentServerMode) {
        m_bWordAvailable = m_wordProbe ? m_wordProbe() : false;
        platform::IAppServices* services = platform::AppServices();
        if (!m_bWordAvailable && services) {
            const QString section = QString::fromUtf16(kMessageBoxSection);
            const QString value = QString::fromUtf16(kNoWordValue);
            if (services->Profile().GetProfileInt(section, value, 1) != 0) {
                platform::TaskDialogParams params;
                params.title = services->DisplayName();
                params.content = QString::fromUtf16(kNoWordText);
                params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
                params.icon = platform::TD_ERROR_ICON;
                params.verificationText = QStringLiteral("Ne jelenjen meg többször");
                if (services->TaskDialog(params).verificationChecked)
                    services->Profile().WriteProfileInt(section, value, 0);
            }
        }
    }
    if (!m_bWordAvailable)
        m_bEmbeddingWord = false;
    return 0;
}

QString CConfig::ConfigErrorText() const
{
    std::lock_guard lock(m_errorMutex);
    return m_strConfigError;
}

void CConfig::SetConfigError(const QString& text)
{
    std::lock_guard lock(m_errorMutex);
    m_strConfigError = text.left(256);
}

void CConfig::ShowError(const QString& text) const
{
    ShowMessage(text, platform::TD_ERROR_ICON, platform::TDCBF_CLOSE_BUTTON);
}

void CConfig::SetArchives(const QByteArray& configArchive, const QByteArray& contentsArchive)
{
    m_hasArchives = true;
    m_configArchive = configArchive;
    m_contentsArchive = contentsArchive;
}

QByteArray CConfig::ConfigArchive() const
{
    return m_hasArchives ? m_configArchive : configarchive::EmbeddedConfigArchive();
}

QByteArray CConfig::ContentsArchive() const
{
    return m_hasArchives ? m_contentsArchive : configarchive::EmbeddedContentsArchive();
}
