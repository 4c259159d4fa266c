// Folders, ini files and parameters of the configuration object.

#include "ConfigTestSupport.h"

#include "config/CTempFolderLock.h"
#include "config/CTempFolderOwner.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iostream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace configtest;

namespace {

class ConfigFolders : public ConfigFixture
{
protected:
    QString Home(const QString& below) const { return m_home.Path(QStringLiteral("home/")) + below; }
    QString CommonIni() const { return Home(QStringLiteral("common/Kestrin/KvrEditor_v3/KvrEditor_v3.ini")); }
    QString LocalIni() const { return Home(QStringLiteral("data/Kestrin/KvrEditor_v3_local.ini")); }
    void Touch(const QString& path) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A registration run: creates everything, fills nothing.
    void Register()
    {
        ASSERT_EQ(m_config->Init(true), 0);
        m_config = std::make_unique<CConfig>();
        m_config->SetArchives(Pack({}), {});
    }
};

} // namespace

TEST(ConfigMessages, InitCodes)
{
    EXPECT_EQ(CConfig::InitErrorMessage(2),
              QStringLiteral("A program működéséhez szükséges könyvtárakat nem sikerült létrehozni!\n"
                             "A közös adatbázis könyvtárának létrehozása nem sikerült"));
    EXPECT_EQ(CConfig::InitErrorText(4), QStringLiteral("A közös adtbázis könyvtára nem írható"));
    // A code without a text of its own still comes under the main text.
    EXPECT_EQ(CConfig::InitErrorMessage(5), QStringLiteral("A program működéséhez szükséges könyvtárakat nem sikerült "
                                                           "létrehozni!\nHibakód: 5\nEllenőrizze a program telepítését!"));
    EXPECT_EQ(QString::fromUtf16(CConfig::kBadConfigText), QStringLiteral("Hibás Konfiguráció!"));
}

TEST_F(ConfigFolders, OrdinaryStartWithoutCommonIniCreatesNothing)
{
    EXPECT_EQ(m_config->Init(false), 1);
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("common"))));
    EXPECT_FALSE(QFileInfo::exists(Home(QStringLiteral("data"))));
}

TEST_F(ConfigFolders, RegistrationThenOrdinaryStart)
{
    // An older layout: the user's documents folder under the user's name in the common ini,
    // and download folders in both ini files.
    const QString user = qEnvironmentVariable("USER").isEmpty() ? QStringLiteral("nobody") : qEnvironmentVariable("USER");
    qputenv("USER", user.toUtf8());
    {
        QDir().mkpath(QFileInfo(CommonIni()).path());
        platform::CProfileStore common(CommonIni());
        common.WriteProfileString(QStringLiteral("Databases"), user, Home(QStringLiteral("regi/")));
        common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("TempDir"), QStringLiteral("x"));
        common.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir0"), QStringLiteral("/Data/Le"));
        platform::CProfileStore local(m_home.Path(QStringLiteral("scratch.ini")));
    }
    {
        QDir().mkpath(QFileInfo(LocalIni()).path());
        // (the local ini does not exist yet: written below only through the older files)
    }
    ASSERT_EQ(m_config->Init(true), 0);
    platform::CProfileStore common(CommonIni());
    platform::CProfileStore local(LocalIni());
    EXPECT_EQ(local.GetProfileString(QStringLiteral("Databases"), QStringLiteral("UserDocuments")), Home(QStringLiteral("regi/")));
    EXPECT_FALSE(common.HasValue(QStringLiteral("Databases"), user));
    EXPECT_FALSE(common.HasValue(QStringLiteral("Databases"), QStringLiteral("TempDir")));
    EXPECT_FALSE(common.HasValue(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir0")));
    EXPECT_EQ(m_config->m_strCommonDbDir, Home(QStringLiteral("documents/KvrEditor_v3/")));
    EXPECT_EQ(m_config->m_strCommonDbFile, Home(QStringLiteral("documents/KvrEditor_v3/KvrEditor_v3_Common.db")));
    EXPECT_EQ(m_config->m_strCommonDocumentsDir, Home(QStringLiteral("documents/KvrEditor_v3/Dokumentumok/")));
    EXPECT_EQ(common.GetProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb")), m_config->m_strCommonDbDir);
    EXPECT_TRUE(QFileInfo(m_config->m_strCacheDir + QStringLiteral("xsd")).isDir());
    EXPECT_TRUE(QFileInfo(m_config->m_strSignDir).isDir());
    EXPECT_FALSE(m_config->IsWorkerRunning()); // a registration run fills nothing

    // Download folders keep their letter case (Linux paths are case-sensitive): "/data/le/" and
    // "/DATA/LE" are two folders; each is stored once, with a closing '/'.
    local.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir0"), QStringLiteral("/data/le/"));
    common.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir0"), QStringLiteral("/DATA/LE"));
    CConfig again;
    ASSERT_EQ(again.Init(true), 0);
    platform::CProfileStore local2(LocalIni());
    QStringList downloads;
    for (int i = 0;; ++i) {
        const QString v = local2.GetProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir%1").arg(i));
        if (v.isEmpty())
            break;
        downloads << v;
    }
    EXPECT_EQ(downloads.count(QStringLiteral("/data/le/")), 1);
    EXPECT_EQ(downloads.count(QStringLiteral("/DATA/LE/")), 1);
    EXPECT_EQ(downloads.size(), 4);
    EXPECT_TRUE(std::is_sorted(downloads.begin(), downloads.end()));

    // An ordinary start now succeeds and starts the worker.
    CConfig ordinary;
    ordinary.SetArchives(Pack({{1, QStringLiteral("a.lst"), Utf16(QStringLiteral("#ColumnName=K\n1\n"))}}), {});
    ASSERT_EQ(ordinary.Init(false), 0);
    ASSERT_TRUE(ordinary.WaitForWorker(30000));
    CColumnDefinitionTbl columns;
    CListDefinitionTbl list;
    EXPECT_TRUE(ordinary.GetListDefinition(columns, list, 1));
}

TEST_F(ConfigFolders, RegistrationDropsOlderTempDirWithoutUserKey)
{
    // No key under the user's name: nothing to copy, but the older "TempDir" still goes.
    const QByteArray oldUser = qgetenv("USER");
    qputenv("USER", "senkisem");
    QDir().mkpath(QFileInfo(CommonIni()).path());
    platform::CProfileStore(CommonIni()).WriteProfileString(QStringLiteral("Databases"), QStringLiteral("TempDir"),
                                                            QStringLiteral("x"));
    ASSERT_EQ(m_config->Init(true), 0);
    platform::CProfileStore common(CommonIni());
    EXPECT_FALSE(common.HasValue(QStringLiteral("Databases"), QStringLiteral("TempDir")));
    qputenv("USER", oldUser);
}

TEST_F(ConfigFolders, StartUpCleanUpStaysInsideOwnFolders)
{
    Register();
    const QString temp = Home(QStringLiteral("data/TempKvrEditor_v3/"));
    Touch(temp + QStringLiteral("old.tmp"));
    Touch(temp + QStringLiteral("sign/a/b.sig"));
    Touch(temp + QStringLiteral("images/x.png"));
    Touch(temp + QStringLiteral("cache/xsd/keep.xsd"));
    ASSERT_EQ(m_config->Init(false), 0);
    EXPECT_EQ(m_config->m_strTempDir, temp);
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("old.tmp")));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("sign/a")));
    EXPECT_TRUE(QFileInfo(temp + QStringLiteral("sign")).isDir());
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("images/x.png")));
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("cache/xsd/keep.xsd")));

    // An ini value naming a folder of the user's that holds files: nothing in it is deleted nor
    // written; the program's files go into a private folder of its own there, which is told.
    const QString foreign = m_home.Path(QStringLiteral("mine/"));
    Touch(foreign + QStringLiteral("precious.doc"));
    Touch(foreign + QStringLiteral("sign/key.pem"));
    Touch(foreign + QStringLiteral("images/photo.jpg"));
    platform::CProfileStore(LocalIni()).WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), foreign);
    {
        CConfig next;
        next.SetArchives(Pack({}), {});
        ASSERT_EQ(next.Init(false), 0);
        const QString own = CTempFolderOwner::PrivateSubfolder(foreign);
        EXPECT_EQ(next.m_strTempDir, own);
        EXPECT_TRUE(next.TempFolderNotice().contains(foreign) && next.TempFolderNotice().contains(own))
            << next.TempFolderNotice().toStdString();
        EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("precious.doc")));
        EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("sign/key.pem")));
        EXPECT_TRUE(QFileInfo::exists(foreign + QStringLiteral("images/photo.jpg")));
        EXPECT_FALSE(QFileInfo::exists(foreign + QStringLiteral("cache")));
    }

    // A temp folder the program created itself is emptied at the next start.
    const QString made = m_home.Path(QStringLiteral("made/"));
    platform::CProfileStore(LocalIni()).WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), made);
    {
        CConfig first;
        first.SetArchives(Pack({}), {});
        ASSERT_EQ(first.Init(false), 0);
    }
    Touch(made + QStringLiteral("left.tmp"));
    CConfig second;
    second.SetArchives(Pack({}), {});
    ASSERT_EQ(second.Init(false), 0);
    EXPECT_FALSE(QFileInfo::exists(made + QStringLiteral("left.tmp")));
}

// A start beside a copy that runs on the same temporary folder (a "-d" copy as well: every copy
// holds the folder, none needs the hand-over socket for it) leaves what that copy uses: its files,
// the signature files and the pictures. The running copy's own emptying kept the folder's lock,
// and once it has ended, the next start empties the folder again.
TEST_F(ConfigFolders, StartBesideARunningCopyEmptiesNothing)
{
    Register();
    const QString temp = Home(QStringLiteral("data/TempKvrEditor_v3/"));
    Touch(temp + QStringLiteral("left.tmp"));
    ASSERT_EQ(m_config->Init(false), 0); // the running copy's start: alone, it empties
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("left.tmp")));
    const QStringList used = {QStringLiteral("designer-a1b2c3.vyx"), QStringLiteral("sign/ABC_1/Sign1.cer"),
                              QStringLiteral("images/kep.png")};
    for (const QString& file : used)
        Touch(temp + file);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        CConfig beside;
        beside.SetArchives(Pack({}), {});
        ASSERT_EQ(beside.Init(false), 0);
        EXPECT_EQ(beside.m_strSignDir, m_config->m_strSignDir);
        for (const QString& file : used)
            EXPECT_TRUE(QFileInfo::exists(temp + file)) << file.toStdString();
    }
    m_config.reset();
    CConfig next;
    next.SetArchives(Pack({}), {});
    ASSERT_EQ(next.Init(false), 0);
    for (const QString& file : used)
        EXPECT_FALSE(QFileInfo::exists(temp + file)) << file.toStdString();
}

// Three copies started one after another on one folder. The second takes the folder shared at
// once beside the first (the first turned its exclusive hold into a shared one after emptying),
// and keeps it when the first ends: the third start leaves the second copy's files.
TEST_F(ConfigFolders, ThirdStartAfterTheFirstEndsLeavesTheSecondCopysFiles)
{
    Register();
    const QString temp = Home(QStringLiteral("data/TempKvrEditor_v3/"));
    ASSERT_EQ(m_config->Init(false), 0); // the first copy: alone, it empties
    CConfig second;
    second.SetArchives(Pack({}), {});
    second.m_nTempLockWaitMs = 100;
    ASSERT_EQ(second.Init(false), 0);
    EXPECT_TRUE(second.TempFolderLock().Holds()) << "held at once beside the first copy";
    const QStringList used = {QStringLiteral("NorvikWq.tmp"), QStringLiteral("sign/ABC_1/Sign1.cer"),
                              QStringLiteral("images/kep.png")};
    for (const QString& file : used)
        Touch(temp + file);

    m_config.reset(); // the first copy ends
    CConfig third;
    third.SetArchives(Pack({}), {});
    third.m_nTempLockWaitMs = 100;
    ASSERT_EQ(third.Init(false), 0);
    for (const QString& file : used)
        EXPECT_TRUE(QFileInfo::exists(temp + file)) << file.toStdString();
    EXPECT_TRUE(third.TempFolderLock().Holds());
}

// A start that finds another copy emptying the folder for longer than it waits (a large
// signature folder, a slow disk) goes on without emptying, and takes its hold as soon as that
// copy has done: a start after that copy has ended leaves this copy's files.
TEST_F(ConfigFolders, StartWhoseWaitRunsOutTakesItsHoldLater)
{
    Register();
    const QString temp = Home(QStringLiteral("data/TempKvrEditor_v3/"));
    CTempFolderLock emptying; // the other copy's start, in the middle of emptying the folder
    ASSERT_EQ(emptying.Take(temp), CTempFolderLock::Hold::Alone);
    Touch(temp + QStringLiteral("left.tmp"));

    m_config->m_nTempLockWaitMs = 100;
    ASSERT_EQ(m_config->Init(false), 0);
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("left.tmp"))) << "the emptying is the other copy's";
    EXPECT_FALSE(m_config->TempFolderLock().Holds());
    const QStringList used = {QStringLiteral("NorvikWq.tmp"), QStringLiteral("sign/ABC_1/Sign1.cer")};
    for (const QString& file : used)
        Touch(temp + file);

    emptying.Share(); // emptied: that copy now runs beside this one
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return m_config->TempFolderLock().Holds(); }));
    emptying.Release(); // and ends
    CConfig next;
    next.SetArchives(Pack({}), {});
    ASSERT_EQ(next.Init(false), 0);
    for (const QString& file : used)
        EXPECT_TRUE(QFileInfo::exists(temp + file)) << file.toStdString();
}

namespace {

// Another copy of the program's lock, in a process of its own: it takes the folder as a start
// does (without waiting) or releases it when told, and answers what it found.
class COtherCopy
{
public:
    explicit COtherCopy(const QString& folder)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            Serve(folder, toChild[0], fromChild[1]);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_to = toChild[1];
        m_from = fromChild[0];
    }
    ~COtherCopy()
    {
        Ask('q');
        ::close(m_to);
        ::close(m_from);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    COtherCopy(const COtherCopy&) = delete;
    COtherCopy& operator=(const COtherCopy&) = delete;

    bool Started() const { return m_pid > 0; }
    // The hold a start in the other process takes; None when it does not answer.
    CTempFolderLock::Hold Start()
    {
        const char answer = Ask('t');
        return answer >= '0' && answer <= '3' ? CTempFolderLock::Hold(answer - '0') : CTempFolderLock::Hold::None;
    }
    // The other process gives its hold up (it ends as a copy).
    void End() { Ask('r'); }

private:
    [[noreturn]] static void Serve(const QString& folder, int in, int out)
    {
        CTempFolderLock lock;
        char command = 0;
        while (::read(in, &command, 1) == 1 && command != 'q') {
            char answer = 'r';
            if (command == 't')
                answer = char('0' + int(lock.Take(folder, 0)));
            else
                lock.Release();
            if (::write(out, &answer, 1) != 1)
                break;
        }
        lock.Release();
        ::_exit(0);
    }
    char Ask(char command)
    {
        char answer = 0;
        if (m_pid <= 0 || ::write(m_to, &command, 1) != 1 || (command != 'q' && ::read(m_from, &answer, 1) != 1))
            return 0;
        return answer;
    }

    pid_t m_pid = -1;
    int m_to = -1;
    int m_from = -1;
};

} // namespace

// A start raced against the moments another copy leaves the folder unguarded by its lock file,
// the start in a process of its own, a few hundred times: the lock file deleted from under a
// running copy (a clean-up tool, an older version, the user), and a copy emptying the folder that
// ends while a start still waits for its hold. The other copy is on the folder in both: the start
// never takes the folder as its own, whatever the watcher's period.
TEST(TempFolderLock, AStartNeverTakesTheFolderWhileACopyIsOnIt)
{
    testsupport::CTempFolder folder;
    const QString dir = folder.Path(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + u'/' + QString::fromUtf16(CTempFolderLock::kFileName);
    COtherCopy other(dir); // made before any watcher thread runs here
    ASSERT_TRUE(other.Started());
    constexpr int kTries = 200;

    {
        SCOPED_TRACE("the lock file deleted under a running copy");
        CTempFolderLock running;
        ASSERT_EQ(running.Take(dir), CTempFolderLock::Hold::Alone);
        running.Share();
        int alone = 0;
        for (int i = 0; i < kTries; ++i) {
            ASSERT_TRUE(QFile::remove(file) || !QFileInfo::exists(file));
            alone += other.Start() == CTempFolderLock::Hold::Alone ? 1 : 0;
            other.End();
        }
        EXPECT_EQ(alone, 0) << "of " << kTries << " starts";
        EXPECT_TRUE(running.Holds());
    }
    {
        SCOPED_TRACE("a copy emptying the folder ends while the other copy's start waits");
        int alone = 0;
        for (int i = 0; i < kTries; ++i) {
            CTempFolderLock emptying;
            ASSERT_EQ(emptying.Take(dir), CTempFolderLock::Hold::Alone);
            ASSERT_EQ(other.Start(), CTempFolderLock::Hold::Later);
            emptying.Release(); // it ends (or fails) without sharing
            CTempFolderLock next;
            alone += next.Take(dir, 0) == CTempFolderLock::Hold::Alone ? 1 : 0;
            next.Release();
            other.End();
        }
        EXPECT_EQ(alone, 0) << "of " << kTries << " starts";
    }
    // With every copy gone, a start has the folder to itself again.
    CTempFolderLock last;
    EXPECT_EQ(last.Take(dir, 0), CTempFolderLock::Hold::Alone);
}

// A lock file deleted while copies run: the running copies make the file again and hold it, so
// that a start afterwards still finds them in the file too.
TEST(TempFolderLock, ADeletedLockFileIsMadeAgainAndHeld)
{
    testsupport::CTempFolder folder;
    const QString dir = folder.Path(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString file = dir + u'/' + QString::fromUtf16(CTempFolderLock::kFileName);

    CTempFolderLock first;
    ASSERT_EQ(first.Take(dir), CTempFolderLock::Hold::Alone);
    first.Share();
    ASSERT_TRUE(QFile::remove(file));
    CTempFolderLock second;
    ASSERT_EQ(second.Take(dir), CTempFolderLock::Hold::Shared) << "the first copy is on the folder";
    // The first hold judged again: its lock is on the deleted file, the folder's is the second's.
    EXPECT_EQ(first.Take(dir, 0), CTempFolderLock::Hold::Shared);

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return QFileInfo::exists(file); })) << "made again";
    EXPECT_TRUE(first.Holds());
    EXPECT_TRUE(second.Holds());
}

// Where the folder cannot be locked (a file system that refuses the locks; here the lock file's
// name is taken by a folder), nothing tells of other copies: the start empties nothing, and the
// exit deletes only this copy's files outside the folder, never the ones every copy writes there
// under the same names.
TEST_F(ConfigFolders, WithoutAHoldTheExitLeavesTheFoldersFiles)
{
    Register();
    const QString temp = Home(QStringLiteral("data/TempKvrEditor_v3/"));
    const QString lockName = temp + QString::fromUtf16(CTempFolderLock::kFileName);
    QFile::remove(lockName);
    ASSERT_TRUE(QDir().mkpath(lockName));
    Touch(temp + QStringLiteral("left.tmp"));
    ASSERT_EQ(m_config->Init(false), 0);
    ASSERT_TRUE(m_config->WaitForWorker(60000));
    EXPECT_TRUE(m_config->TempFolderLock().Folder().isEmpty()) << "no hold";
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("left.tmp"))) << "not emptied";

    platform::CTempFileRegistry files;
    const QString shared = temp + QStringLiteral("Pemdor.xslt");
    const QString own = m_home.Path(QStringLiteral("work/designer-1.vyx"));
    for (const QString& file : {shared, own}) {
        Touch(file);
        files.Add(file);
    }
    m_config->DeleteTempFiles(files, true);
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_FALSE(QFileInfo::exists(own));
}

TEST_F(ConfigFolders, SetupDialogAndItsFailures)
{
    // Stored folders that are empty force the dialog; cancelling it gives 2.
    QDir().mkpath(QFileInfo(CommonIni()).path());
    ASSERT_EQ(m_config->Init(true), 0);
    platform::CProfileStore common(CommonIni());
    common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb"), QStringLiteral(" "));
    // A value that cannot be created: a folder below a file.
    Touch(m_home.Path(QStringLiteral("file")));
    common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb"), m_home.Path(QStringLiteral("file/db")));
    CConfig blocked;
    EXPECT_EQ(blocked.Init(true), 2);
    common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDb"), m_home.Path(QStringLiteral("db")));
    common.WriteProfileString(QStringLiteral("Databases"), QStringLiteral("CommonDocuments"), m_home.Path(QStringLiteral("file/docs")));
    CConfig docsBlocked;
    EXPECT_EQ(docsBlocked.Init(true), 6);
}

TEST_F(ConfigFolders, IndexParams)
{
    const QString legal = m_home.Path(QStringLiteral("legal/"));
    const QString contents = m_home.Path(QStringLiteral("contents/"));
    QDir().mkpath(legal);
    QDir().mkpath(contents);
    m_config->SetLegalDbFolder(legal);
    Register();
    m_config->SetLegalDbFolder(legal);
    {
        QFile ini(legal + QStringLiteral("LexIndex.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Index]\r\nIndexPath=" + contents.toUtf8() + "\r\n"));
    }
    ASSERT_EQ(m_config->Init(false), 0);
    EXPECT_EQ(m_config->m_strIndexIni, legal + QStringLiteral("LexIndex.INI"));
    EXPECT_FALSE(m_config->SetIndexParams()); // no index.html yet
    EXPECT_TRUE(m_config->m_strContentsPage.isEmpty());
    Touch(contents + QStringLiteral("index.html"));
    EXPECT_TRUE(m_config->SetIndexParams());
    EXPECT_TRUE(m_config->m_bIndexAvailable);
    EXPECT_EQ(m_config->m_strContentsPage, contents + QStringLiteral("contents.html"));
    EXPECT_EQ(testsupport::ReadAll(m_config->m_strContentsPage), QByteArray("x"));
    EXPECT_TRUE(m_config->SetIndexParams()); // over the existing copy

    EXPECT_EQ(m_config->GetSablonPath(QStringLiteral("nincs")), QString());
    m_config->m_SablonMap[QStringLiteral("kulcs")] = QStringLiteral("index.html");
    EXPECT_EQ(m_config->GetSablonPath(QStringLiteral("kulcs")), contents + QStringLiteral("index.html"));
}

TEST_F(ConfigFolders, LegalDbIniFolderComesFromTheProfileNeverTheWorkingFolder)
{
    // The default is a fixed folder of the program's own data.
    EXPECT_EQ(CConfig::DefaultLegalDbFolder(), Home(QStringLiteral("data/LegalDb/")));
    const QString legal = m_home.Path(QStringLiteral("legal"));
    const struct
    {
        const char* label;
        QString setting; // null: no value
        QString folder;
    } cases[] = {
        {"no setting", QString(), CConfig::DefaultLegalDbFolder()},
        {"blank", QStringLiteral("  "), CConfig::DefaultLegalDbFolder()},
        {"absolute", legal, legal + u'/'},
        {"backslashes, closing one", legal + QStringLiteral("\\ini\\"), legal + QStringLiteral("/ini/")},
        {"relative", QStringLiteral("norvik"), CConfig::DefaultLegalDbFolder()},
        {"dot", QStringLiteral("."), CConfig::DefaultLegalDbFolder()},
        {"a drive", QStringLiteral("C:\\Norvik"), CConfig::DefaultLegalDbFolder()},
    };
    platform::CProfileStore profile(m_home.Path(QStringLiteral("app-profile.ini")));
    for (const auto& c : cases) {
        profile.Remove(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"));
        if (!c.setting.isNull())
            profile.WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"), c.setting);
        m_config->SetLegalDbFolder(QStringLiteral("untouched"));
        EXPECT_EQ(m_config->ReadLegalDbFolder(profile), c.folder) << c.label;
        EXPECT_EQ(m_config->LegalDbFolder(), c.folder) << c.label;
    }

    // The index ini of the set folder is found by the start; one in the working folder is not.
    Register();
    QDir().mkpath(legal);
    Touch(legal + QStringLiteral("/LexIndex.ini"));
    const QString work = m_home.Path(QStringLiteral("work"));
    Touch(work + QStringLiteral("/DecoyIndex.ini"));
    struct WorkingFolder
    {
        QString saved = QDir::currentPath();
        explicit WorkingFolder(const QString& folder) { QDir::setCurrent(folder); }
        ~WorkingFolder() { QDir::setCurrent(saved); }
    } inWork(work);
    profile.WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"), legal);
    m_config->ReadLegalDbFolder(profile);
    ASSERT_EQ(m_config->Init(false), 0);
    EXPECT_EQ(m_config->m_strIndexIni, legal + QStringLiteral("/LexIndex.ini"));
    profile.WriteProfileString(QStringLiteral("LegalDb"), QStringLiteral("IniFolder"), QStringLiteral("."));
    m_config->ReadLegalDbFolder(profile);
    ASSERT_EQ(m_config->Init(false), 0);
    EXPECT_TRUE(m_config->m_strIndexIni.isEmpty());
}

TEST_F(ConfigFolders, InitFeaturesWithoutWord)
{
    // Outside document-server mode: no box, the option is cleared.
    m_config->m_bEmbeddingWord = true;
    EXPECT_EQ(m_config->InitFeatures(), 0);
    EXPECT_FALSE(m_config->m_bEmbeddingWord);
    EXPECT_TRUE(m_services->MessageBoxes().empty());

    // Document-server mode: the warning with its do-not-show-again box.
    m_config->m_bDocumentServerMode = true;
    m_config->m_bEmbeddingWord = true;
    m_services->ScriptAnswer({platform::IDOK, false});
    m_config->InitFeatures();
    ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
    const platform::TaskDialogParams box = m_services->MessageBoxes()[0];
    EXPECT_EQ(box.content, QStringLiteral("A gépen nincs Microsoft Word program telepítve, ezért a Word dokumentumokat "
                                          "a program nem tudja mejeleníteni!"));
    EXPECT_FALSE(box.verificationText.isEmpty());
    EXPECT_EQ(box.commonButtons, platform::TDCBF_CLOSE_BUTTON);
    EXPECT_EQ(box.icon, platform::TD_ERROR_ICON);
    EXPECT_FALSE(m_config->m_bWordAvailable);
    EXPECT_FALSE(m_config->m_bEmbeddingWord);
    m_services->ScriptAnswer({platform::IDOK, true});
    m_config->InitFeatures();
    EXPECT_EQ(m_services->Profile().GetProfileInt(QStringLiteral("LocalSettings3\\MessageBox"),
                                                  QStringLiteral("1E5971F5-C0FA-44D5-979C-A70D827CB3E3"), 1), 0);
    m_config->InitFeatures();
    EXPECT_EQ(m_services->MessageBoxes().size(), 2u); // switched off

    // A probe that finds the program keeps the option.
    m_config->SetWordProbe([] { return true; });
    m_config->m_bEmbeddingWord = true;
    m_config->InitFeatures();
    EXPECT_TRUE(m_config->m_bWordAvailable);
    EXPECT_TRUE(m_config->m_bEmbeddingWord);
}

// Two folders overlap when one is the other or lies inside it, whatever way each is named: links,
// "..", "//", a missing tail, a bind-mounted alias; a folder beside another whose name starts with
// the other's does not.
TEST(TempFolderOwner, FoldersOverlapComparesTheFoldersThemselves)
{
    testsupport::CTempFolder base;
    const QString dok = base.Path(QStringLiteral("Dok/"));
    QDir().mkpath(dok + QStringLiteral("sub"));
    QDir().mkpath(base.Path(QStringLiteral("Dok2")));
    QDir().mkpath(base.Path(QStringLiteral("alias")));
    QFile::link(QDir::cleanPath(dok), base.Path(QStringLiteral("link")));
    const struct
    {
        const char* what;
        QString a;
        bool overlaps;
        bool needsBind = false;
    } rows[] = {
        {"the same folder", dok, true},
        {"a folder inside it", dok + QStringLiteral("sub/"), true},
        {"a missing folder inside it", dok + QStringLiteral("nincs/még/"), true},
        {"the folder holding it", QFileInfo(QDir::cleanPath(dok)).path(), true},
        {"a link to it", base.Path(QStringLiteral("link")), true},
        {"a missing folder inside a link to it", base.Path(QStringLiteral("link/nincs")), true},
        {"named with '..' and '//'", base.Path(QStringLiteral("Dok2/..//Dok/sub/..")), true},
        {"a folder beside it whose name starts with its name", base.Path(QStringLiteral("Dok2")), false},
        {"a missing folder beside it whose name starts with its name", base.Path(QStringLiteral("Dokk/x")), false},
        {"a missing folder beside it", base.Path(QStringLiteral("Masik/Dok")), false},
        {"a bind-mounted alias of it", base.Path(QStringLiteral("alias")), true, true},
        {"a missing folder inside a bind-mounted alias of it", base.Path(QStringLiteral("alias/nincs")), true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.needsBind) {
            EXPECT_EQ(CTempFolderOwner::FoldersOverlap(row.a, dok), row.overlaps);
            EXPECT_EQ(CTempFolderOwner::FoldersOverlap(dok, row.a), row.overlaps);
            continue;
        }
        if (testsupport::SkipRowWithoutRoot(row.what))
            continue;
        // The mount is made in a child's own mount namespace: nothing outside it sees the alias.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(QFile::encodeName(dok).constData(), QFile::encodeName(base.Path(QStringLiteral("alias"))).constData(),
                           nullptr, MS_BIND, nullptr) != 0)
                ::_exit(3);
            const bool both = CTempFolderOwner::FoldersOverlap(row.a, dok) && CTempFolderOwner::FoldersOverlap(dok, row.a);
            ::_exit(both == row.overlaps ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
            std::cout << "[ SKIPPED ROW ] " << row.what << ": no mount namespace here\n";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

// The program makes and uses its temporary folder only where no other user can rename it or a
// folder above it and put a link in its place: every folder up the path is the user's or root's,
// and one others may write is root's and sticky (as /tmp).
TEST(TempFolderOwner, APathAnotherUserMayChangeIsNotSafe)
{
    testsupport::CTempFolder base;
    const auto folder = [&](const char* name, mode_t mode, uid_t owner = ::geteuid()) {
        const QString path = base.Path(QString::fromUtf8(name));
        QDir().mkpath(path);
        if (owner != ::geteuid()) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0) << name;
        }
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << name;
        return path;
    };
    const struct
    {
        const char* what;
        std::function<QString()> path;
        bool safe;
        bool needsRoot = false;
    } rows[] = {
        {"the user's own folder", [&] { return folder("sajat", 0700); }, true},
        {"a missing folder in the user's own folder", [&] { return folder("sajat", 0700) + QStringLiteral("/nincs/x"); },
         true},
        {"a folder everybody may write, without the sticky bit", [&] { return folder("nyitott", 0777); }, false},
        {"the user's folder inside one everybody may write",
         [&] {
             folder("nyitott", 0777);
             return folder("nyitott/belul", 0700);
         },
         false},
        {"a link to the user's folder inside one everybody may write",
         [&] {
             folder("nyitott", 0777);
             const QString target = folder("nyitott/belul2", 0700);
             QFile::link(target, base.Path(QStringLiteral("link")));
             return base.Path(QStringLiteral("link"));
         },
         false},
        {"a folder of the user's in root's sticky folder everybody may write",
         [&] {
             folder("kozos", 01777, 0);
             return folder("kozos/enyem", 0700);
         },
         true, true},
        {"another user's folder", [&] { return folder("mase", 0755, 65534); }, false, true},
        {"a folder of the user's inside another user's folder",
         [&] {
             folder("mase2", 0755, 65534);
             return folder("mase2/enyem", 0700);
         },
         false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && testsupport::SkipRowWithoutRoot(row.what))
            continue;
        EXPECT_EQ(CTempFolderOwner::PathSafe(row.path()), row.safe);
    }
}
