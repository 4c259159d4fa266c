// Copies of the program on one profile and their shared temporary folder. The other copies are
// the program itself, started for real; this test program is one more copy: its start is the
// configuration's start as the program makes it (folders prepared, the archive's files written),
// its end the application's exit (Kilépés).
#include "app/CDocumentsMoveDlg.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "config/CConfig.h"
#include "config/CTempFolderLock.h"
#include "config/CTempFolderOwner.h"
#include "document/FormContext.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QDir>
#include <QFile>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ProgramRun;

// What every copy writes into the folder under the same names: the configuration's stylesheet,
// character table and spare files, and the online client's reply file.
const QStringList kSharedFiles = {QStringLiteral("Pemdor.xslt"), QStringLiteral("abc.txt"),
                                  QStringLiteral("tartalek05.txt"), QStringLiteral("tartalek36.txt"),
                                  QStringLiteral("NorvikWq.tmp")};
// What a copy keeps there for its open forms: a certificate a form was read with, a picture.
const QStringList kFormFiles = {QStringLiteral("sign/ABC_1/Sign1.cer"), QStringLiteral("images/kep.png")};

void TouchFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// A file of the user's: its content is its own path, read back by ExpectUserFile.
void WriteUserFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(path.toUtf8());
}

void ExpectUserFile(const QString& path, const char* when)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << when << ": " << path.toStdString();
    EXPECT_EQ(file.readAll(), path.toUtf8()) << when << ": " << path.toStdString();
}

// A message's text as read: the break opportunities the message puts into paths left out.
QString Unwrapped(QString text)
{
    return text.remove(QChar(0x200B));
}

class TempFolderCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("QUILLON_HOME");
        qputenv("QUILLON_HOME", m_home.path().toUtf8());
        m_previous = platform::SetAppServices(&m_services);
    }
    void TearDown() override
    {
        theConfig.StopWorker();
        platform::SetAppServices(m_previous);
        qputenv("QUILLON_HOME", m_oldHome);
    }

    QString Temp() const { return m_home.path() + QStringLiteral("/data/TempKvrEditor_v3/"); }

    // This copy's start: the configuration as the program starts it (a first start registers),
    // its files written, and the online client's reply file registered as the client does.
    void StartHere()
    {
        StartConfig();
        ASSERT_EQ(theConfig.m_strTempDir, Temp());
        TouchFile(Temp() + QStringLiteral("NorvikWq.tmp"));
        m_services.AddTempFile(Temp() + QStringLiteral("NorvikWq.tmp"));
        // A file of this copy alone, outside the shared folder (as a designer's working copy).
        TouchFile(Own());
        m_services.AddTempFile(Own());
    }
    QString Own() const { return m_home.path() + QStringLiteral("/work/designer-1.vyx"); }
    // The configuration's start, on whatever folders the settings name.
    void StartConfig()
    {
        int code = theConfig.Init(false);
        if (code == 1 && theConfig.Init(true) == 0)
            code = theConfig.Init(false);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(theConfig.WaitForWorker(60000));
    }

    // Fájl > Kitöltött dokumentumok áthelyezése in the program's frame: the dialog's field
    // (its control id) set to the folder as typed, and OK. The program's messages, each closed as
    // read ("main instruction\ncontent"), are returned.
    QStringList Relocate(const char* field, const QString& folder)
    {
        platform::CProfileStore profile(m_home.path() + QStringLiteral("/here.ini"));
        CKvrEditorApp app(profile);
        CMainFrame frame(QStringLiteral("Quillon"));
        EXPECT_TRUE(frame.OnCreate());
        app.AttachDocumentCommands(frame);
        bool answered = false;
        testsupport::AnswerNextModal<CDocumentsMoveDlg>([&](CDocumentsMoveDlg& dialog) {
            answered = true;
            dialog.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(folder);
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        // The driver closes a message left unread, and the relocation dialog too if it stays.
        CDialogDriver driver;
        QStringList messages;
        driver.OnNext([&](CXTaskDialog& box) {
            const auto text = [&](const char* name) {
                auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
                return label ? label->text() : QString();
            };
            messages << text("MainInstruction") + u'\n' + text("Content");
            box.findChild<QPushButton*>(QStringLiteral("Button%1").arg(platform::IDCLOSE))->click();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog stayed open: " << modal->windowTitle().toStdString();
                modal->close();
            }
        });
        guard.start(30000);
        frame.Action(33159)->trigger();
        EXPECT_TRUE(answered) << "the relocation dialog opened";
        EXPECT_EQ(driver.Unexpected(), 0);
        return messages;
    }

    // This copy's Kilépés: the application's exit.
    void ExitHere()
    {
        platform::CProfileStore profile(m_home.path() + QStringLiteral("/here.ini"));
        CKvrEditorApp app(profile);
        app.SetTempFileRegistry(&m_services.TempFiles());
        EXPECT_EQ(app.ExitInstance(0), 0);
    }

    // Another copy, started for real; returned once it holds the prepared folder and has ended
    // its configuration's start: the copy itself holds the folder's lock file shared (its own
    // descriptor's lock, not a count of all holders, which a copy re-taking its hold passes for a
    // moment) and its profile has the program's version (on a fresh profile the start registers
    // first and prepares the folder twice; the version alone cannot tell either, every copy
    // rewrites the profile whole).
    std::unique_ptr<ProgramRun> StartOther(const QStringList& args)
    {
        auto other = std::make_unique<ProgramRun>(m_home.path(), QStringList{QStringLiteral("-nologo")} + args);
        const QString ini = m_home.path() + QStringLiteral("/config/KvrEditor_v3.ini");
        const bool up = testsupport::ProcessEventsUntil([&] {
            QThread::msleep(20);
            const bool versioned =
                !QSettings(ini, QSettings::IniFormat).value(QStringLiteral("LocalSettings3/Version")).toString().isEmpty();
            return (versioned && HoldsShared(other->ProcessId())) || other->Ended();
        });
        EXPECT_TRUE(up && other->Running()) << "the other copy runs";
        return other;
    }

    // Whether the process holds the folder's lock file shared: one of its descriptors is that file
    // and carries a shared open-file-description lock (the kernel lists each descriptor's locks in
    // its fdinfo).
    bool HoldsShared(qint64 pid) const
    {
        struct stat lockSt {};
        if (pid <= 0
            || ::stat(QFile::encodeName(Temp() + QString::fromUtf16(CTempFolderLock::kFileName)).constData(), &lockSt) != 0)
            return false;
        const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* list = ::opendir(fds.constData());
        if (!list)
            return false;
        bool holds = false;
        while (const dirent* entry = ::readdir(list)) {
            struct stat st {};
            if (entry->d_name[0] == '.' || ::stat((fds + '/' + entry->d_name).constData(), &st) != 0
                || st.st_dev != lockSt.st_dev || st.st_ino != lockSt.st_ino)
                continue;
            QFile info(QString::fromLatin1("/proc/%1/fdinfo/%2").arg(pid).arg(QString::fromLatin1(entry->d_name)));
            if (!info.open(QIODevice::ReadOnly))
                continue;
            // "lock:\t1: OFDLCK ADVISORY  READ -1 dev:ino 0 EOF"
            for (const QByteArray& line : info.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 5 && fields.at(0) == "lock:" && fields.at(2) == "OFDLCK" && fields.at(4) == "READ")
                    holds = true;
            }
        }
        ::closedir(list);
        return holds;
    }

    // True when a start now finds the folder held by running copies.
    bool HeldByOthers() const
    {
        CTempFolderLock start;
        return start.Take(Temp(), 0) == CTempFolderLock::Hold::Shared;
    }

    void ExpectThere(const QStringList& files, const char* what) const
    {
        for (const QString& file : files)
            EXPECT_TRUE(QFileInfo::exists(Temp() + file)) << what << ": " << file.toStdString();
    }

    // A short path: the instance socket lies below it.
    QTemporaryDir m_home{QStringLiteral("/tmp/qtc-XXXXXX")};
    QByteArray m_oldHome;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

} // namespace

// Two copies on one profile, the other one "-d" (it takes no hand-over) or plain, started before
// or after this one: this copy's exit leaves the other's files in the shared folder and deletes
// its own working file elsewhere; once the other has ended, the last copy's exit deletes the
// shared files too.
TEST_F(TempFolderCopies, ExitLeavesTheFilesOfTheOtherRunningCopy)
{
    const struct
    {
        const char* what;
        QStringList args;
        bool otherFirst;
    } rows[] = {
        {"-d copy started first", {QStringLiteral("-d")}, true},
        {"plain copy started first", {}, true},
        {"-d copy started second", {QStringLiteral("-d")}, false},
        {"plain copy started second", {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(Temp()).removeRecursively();
        std::unique_ptr<ProgramRun> other;
        if (row.otherFirst) {
            other = StartOther(row.args);
            StartHere();
        } else {
            StartHere();
            for (const QString& file : kFormFiles)
                TouchFile(Temp() + file);
            other = StartOther(row.args);
            ExpectThere(kFormFiles, "this copy's form files after the other's start");
        }
        ASSERT_TRUE(other->Running());
        for (const QString& file : kFormFiles + QStringList{QStringLiteral("NorvikWq.tmp")})
            TouchFile(Temp() + file);

        ExitHere();
        ExpectThere(kSharedFiles + kFormFiles, "the other copy's files after this copy's exit");
        EXPECT_FALSE(QFileInfo::exists(Own())) << "this copy's own working file goes";
        EXPECT_TRUE(HeldByOthers());

        other.reset(); // the other copy ends
        StartHere();
        ExitHere();
        for (const QString& file : kSharedFiles)
            EXPECT_FALSE(QFileInfo::exists(Temp() + file)) << "the last copy's exit: " << file.toStdString();
    }
}

// Three copies one after another: the second keeps its hold when the first ends, so the third
// start, and its exit, leave the second copy's files.
TEST_F(TempFolderCopies, ThirdCopyAfterTheFirstEndedLeavesTheSecondsFiles)
{
    std::unique_ptr<ProgramRun> first = StartOther({QStringLiteral("-d")});
    std::unique_ptr<ProgramRun> second = StartOther({});
    ASSERT_TRUE(first->Running() && second->Running());
    EXPECT_TRUE(HeldByOthers()) << "both copies hold the folder shared";
    for (const QString& file : kFormFiles + QStringList{QStringLiteral("NorvikWq.tmp")})
        TouchFile(Temp() + file);

    first.reset();
    StartHere();
    ExpectThere(kFormFiles, "the second copy's files after the third start");
    ExitHere();
    ExpectThere(kSharedFiles + kFormFiles, "the second copy's files after the third copy's exit");
    EXPECT_TRUE(second->Running());
}

// The lock file deleted while a copy runs (a clean-up tool, an older version, the user): the
// running copy makes it again and holds it, so that a later start still leaves its files.
TEST_F(TempFolderCopies, LockFileDeletedWhileACopyRuns)
{
    std::unique_ptr<ProgramRun> other = StartOther({QStringLiteral("-d")});
    for (const QString& file : kFormFiles + QStringList{QStringLiteral("NorvikWq.tmp")})
        TouchFile(Temp() + file);
    const QString lockFile = Temp() + QString::fromUtf16(CTempFolderLock::kFileName);
    ASSERT_TRUE(QFile::remove(lockFile));

    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return HeldByOthers(); })) << "the lock file held again";
    StartHere();
    ExpectThere(kFormFiles, "the running copy's files after a start");
    ExitHere();
    ExpectThere(kSharedFiles + kFormFiles, "the running copy's files after an exit");
    EXPECT_TRUE(other->Running());
}

// A copy relocates the temporary folder while another copy runs on it ("-d"), and ends: the
// files of the other copy in the old folder stay; the new folder, where no other copy runs, is
// this copy's alone.
TEST_F(TempFolderCopies, RelocatingCopysExitLeavesTheOtherCopysFilesInTheOldFolder)
{
    std::unique_ptr<ProgramRun> other = StartOther({QStringLiteral("-d")});
    StartHere();
    for (const QString& file : kFormFiles)
        TouchFile(Temp() + file);
    const QString moved = m_home.path() + QStringLiteral("/Új átmeneti/");
    EXPECT_TRUE(Relocate("11151", moved).isEmpty());
    ASSERT_EQ(theConfig.m_strTempDir, moved);
    TouchFile(moved + QStringLiteral("abc.txt"));
    m_services.AddTempFile(moved + QStringLiteral("abc.txt"));

    ExitHere();
    ExpectThere(kSharedFiles + kFormFiles, "the other copy's files in the old folder");
    EXPECT_FALSE(QFileInfo::exists(moved + QStringLiteral("abc.txt"))) << "the new folder was this copy's alone";
    EXPECT_TRUE(other->Running());
}

// A lone copy that logs in or out deletes its temporary files and takes its hold shared again:
// a copy started after that runs beside it, and the first copy's exit leaves its files.
TEST_F(TempFolderCopies, ALoneCopyThatLogsInOrOutSharesTheFolderAgain)
{
    for (const bool login : {true, false}) {
        SCOPED_TRACE(login ? "Bejelentkezés" : "Kijelentkezés");
        QDir(Temp()).removeRecursively();
        StartHere();
        {
            platform::CProfileStore profile(m_home.path() + QStringLiteral("/here.ini"));
            CKvrEditorApp app(profile);
            app.SetTempFileRegistry(&m_services.TempFiles());
            app.m_onlineLogin = [](QWidget*) { return 0; };
            app.m_onlineLogout = [] {};
            if (login)
                app.OnAppLogin();
            else
                app.OnAppLogout();
            ASSERT_TRUE(theConfig.WaitForWorker(60000));
        }
        EXPECT_FALSE(QFileInfo::exists(Temp() + QStringLiteral("NorvikWq.tmp"))) << "deleted by the reload";
        std::unique_ptr<ProgramRun> other = StartOther({QStringLiteral("-d")});
        for (const QString& file : kFormFiles + QStringList{QStringLiteral("NorvikWq.tmp")})
            TouchFile(Temp() + file);
        ExitHere();
        ExpectThere(kSharedFiles + kFormFiles, "the later copy's files after the first copy's exit");
        EXPECT_TRUE(other->Running());
    }
}

// Fájl > Kitöltött dokumentumok áthelyezése pointed at a folder of the user's, or a documents
// folder at the temporary folder: the next start (this copy ended, started again) finds every
// file of the user, in the folder and in its "images", "sign" and "cache". A folder with files,
// a folder the program used before and the documents folders are refused, naming the whole
// folders; an empty folder of the user's is used through a private folder of the program's there,
// never emptied.
TEST_F(TempFolderCopies, RelocationNeverLetsAStartEmptyTheUsersFolder)
{
    const QString iratok = m_home.path() + QStringLiteral("/Iratok/");
    const QString ures = m_home.path() + QStringLiteral("/Üres/");
    const QString munka = m_home.path() + QStringLiteral("/Munka/");
    const QString masik = m_home.path() + QStringLiteral("/Masik/");
    const QString homeFolder = m_home.path() + QStringLiteral("/Átmeneti a saját mappában/");
    // "~" is the home folder.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", m_home.path().toUtf8());
    const auto ownDocsSibling = [] { return QDir::cleanPath(theConfig.m_strUserDocumentsDir) + QStringLiteral("2/"); };
    const struct
    {
        const char* what;
        const char* field;                // the dialog's field
        std::function<QString()> to;      // the folder typed in
        std::function<QString()> user;    // the folder holding the user's files
        const char* message;              // the refusal's start; nullptr: accepted
        std::function<void()> before = {}; // what happened before the move
        std::function<QStringList()> named = {}; // the paths the refusal names; default: to and user
    } rows[] = {
        {"the temporary folder to a folder holding the user's files", "11151", [&] { return iratok; },
         [&] { return iratok; }, "Az átmeneti fájlok új helye csak üres"},
        {"the temporary folder to the own documents folder", "11151", [] { return theConfig.m_strUserDocumentsDir; },
         [] { return theConfig.m_strUserDocumentsDir; }, "Az átmeneti fájlok könyvtára és a 'Saját dokumentumok'"},
        {"the temporary folder to the common documents folder", "11151",
         [] { return theConfig.m_strCommonDocumentsDir; }, [] { return theConfig.m_strCommonDocumentsDir; },
         "Az átmeneti fájlok könyvtára és a 'Közös dokumentumok'"},
        {"the own documents folder to the temporary folder", "11149", [&] { return Temp(); },
         [] { return theConfig.m_strUserDocumentsDir; }, "Az átmeneti fájlok könyvtára és a 'Saját dokumentumok'", {},
         [&] { return QStringList{Temp()}; }},
        {"the temporary folder to an empty folder of the user's", "11151", [&] { return ures; }, [&] { return ures; },
         nullptr},
        {"the temporary folder to an empty folder beside the own documents folder, its name longer by a letter",
         "11151", ownDocsSibling, ownDocsSibling, nullptr, [&] { QDir().mkpath(ownDocsSibling()); }},
        {"the temporary folder typed as '~/' and an empty folder of the user's", "11151",
         [] { return QStringLiteral("~/Átmeneti a saját mappában"); }, [&] { return homeFolder; }, nullptr,
         [&] { QDir().mkpath(homeFolder); }},
        {"the temporary folder typed as a relative path", "11151", [] { return QStringLiteral("Iratok"); },
         [&] { return iratok; }, "A(z) 'Átmeneti fájlok' új helyét teljes útvonallal kell megadni", {},
         [] { return QStringList{QStringLiteral("Iratok")}; }},
        {"the temporary folder typed as a folder of the user's with a missing folder and '..'", "11151",
         [&] { return iratok + QStringLiteral("nincs/.."); }, [&] { return iratok; },
         "Az átmeneti fájlok új helye csak üres", {}, [&] { return QStringList{iratok}; }},
        {"the common database folder to the temporary folder", "11152", [&] { return Temp(); },
         [] { return theConfig.m_strCommonDbDir; }, "Az átmeneti fájlok könyvtára és a 'Közös adatbázis'", {},
         [&] { return QStringList{Temp()}; }},
        // (The common documents folder lies in it: the text speaks of the folder typed.)
        {"the temporary folder to the common database folder", "11151", [] { return theConfig.m_strCommonDbDir; },
         [] { return theConfig.m_strCommonDbDir; }, "Az átmeneti fájlok könyvtára és a 'Közös adatbázis'"},
        {"the temporary folder to the folder holding it", "11151",
         [&] { return QFileInfo(QDir::cleanPath(Temp())).path() + u'/'; },
         [&] { return QFileInfo(QDir::cleanPath(Temp())).path() + u'/'; },
         "Az új hely nem tartalmazhatja a régi könyvtárat", {},
         [&] { return QStringList{QFileInfo(QDir::cleanPath(Temp())).path() + u'/', Temp()}; }},
        {"a folder the move made, left, filled by the user, chosen again", "11151", [&] { return munka; },
         [&] { return munka; }, "Az átmeneti fájlok új helye csak üres",
         [&] {
             EXPECT_TRUE(Relocate("11151", munka).isEmpty());
             EXPECT_TRUE(Relocate("11151", masik).isEmpty());
             EXPECT_EQ(theConfig.m_strTempDir, masik);
             // The copy writes its forms' certificates and the checker's files into the new folder
             // from now on, none into the folder it left (the user's ordinary folder now).
             EXPECT_EQ(theConfig.m_strSignDir, masik + QStringLiteral("sign/"));
             EXPECT_EQ(theConfig.m_strCacheDir, masik + QStringLiteral("cache/"));
             EXPECT_EQ(CFormContext::Get().m_strSignRoot, masik + QStringLiteral("sign/"));
             EXPECT_EQ(CFormContext::Get().m_strSchemaFolder, masik + QStringLiteral("xsd/"));
         },
         [&] { return QStringList{munka}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const QString& folder : {Temp(), iratok, ures, munka, masik, homeFolder})
            QDir(folder).removeRecursively();
        WriteUserFile(iratok + QStringLiteral("szerződés.vyx"));
        WriteUserFile(iratok + QStringLiteral(".beállítások"));
        QDir().mkpath(ures);
        StartHere();
        QDir(ownDocsSibling()).removeRecursively();
        if (row.before)
            row.before();
        const QString user = row.user();
        // abc.txt: a file of the user's under a name the program writes its own file by.
        const QStringList userFiles = {QStringLiteral("kérelem.vyx"), QStringLiteral("Mappa/melléklet.pdf"),
                                       QStringLiteral("images/kép.png"), QStringLiteral("sign/tanúsítvány.cer"),
                                       QStringLiteral("cache/mentés.xml"), QStringLiteral("abc.txt")};
        const auto writeUserFiles = [&] {
            for (const QString& file : userFiles)
                WriteUserFile(user + file);
        };
        if (row.message)
            writeUserFiles();
        const QString to = row.to();
        const QString own = theConfig.m_strUserDocumentsDir;

        const QStringList messages = Relocate(row.field, to);
        if (row.message) {
            EXPECT_EQ(messages.size(), 1);
            const QString box = Unwrapped(messages.value(0));
            EXPECT_TRUE(box.startsWith(QString::fromUtf8(row.message))) << box.toStdString();
            // The folders named whole.
            const QStringList named = row.named ? row.named() : QStringList{to, user};
            for (const QString& folder : named)
                EXPECT_TRUE(box.contains(folder)) << folder.toStdString() << " in " << box.toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
            // An empty folder of the user's is worked in through the program's private folder there.
            EXPECT_EQ(theConfig.m_strTempDir, CTempFolderOwner::PrivateSubfolder(user));
            writeUserFiles(); // the user's, written there after the move
        }
        ExitHere();

        StartConfig(); // the next start
        EXPECT_EQ(theConfig.m_strUserDocumentsDir, own);
        for (const QString& file : userFiles)
            ExpectUserFile(user + file, "after the next start");
        if (row.user() == iratok) {
            ExpectUserFile(iratok + QStringLiteral(".beállítások"), "after the next start");
            EXPECT_FALSE(QFileInfo::exists(iratok + QString::fromUtf16(CTempFolderOwner::kRecordName)));
        }
        ExitHere();
        for (const QString& file : userFiles)
            ExpectUserFile(user + file, "after the exit");
        EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath(QStringLiteral("~"))))
            << "no folder named '~' in the working folder";
        // The next row starts from the default temporary folder.
        platform::CProfileStore(theConfig.m_strLocalIni)
            .WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), Temp());
    }
    QDir(ownDocsSibling()).removeRecursively();
    qputenv("HOME", oldHome);
}

// A temporary folder setting the program must not write into, as an earlier version, a hand edit
// or a shared folder leaves it: a documents folder or the common database's folder (also named
// through a link), a folder of the user's holding an earlier version's mark and lock file, a
// folder everybody may write with another user's files. The start and the exit leave every file
// there as it was, the program's files under the same names included: the program uses a private
// folder of its own there, or the default folder, leaves the setting as written and says so,
// naming both folders.
TEST_F(TempFolderCopies, AStartNeverEmptiesADocumentsFolderSetAsTheTemporaryFolder)
{
    const QString link = m_home.path() + QStringLiteral("/Dokumentumaim/");
    const QString munka = m_home.path() + QStringLiteral("/Munka/");
    const QString kozos = m_home.path() + QStringLiteral("/közös/");
    const struct
    {
        const char* what;
        std::function<QString()> folder;
        bool needsRoot = false;
    } rows[] = {
        {"the own documents folder", [] { return theConfig.m_strUserDocumentsDir; }},
        {"the common documents folder", [] { return theConfig.m_strCommonDocumentsDir; }},
        {"the common database folder", [] { return theConfig.m_strCommonDbDir; }},
        {"the folder holding the own documents folder",
         [] { return QFileInfo(QDir::cleanPath(theConfig.m_strUserDocumentsDir)).path() + u'/'; }},
        {"a link to the own documents folder",
         [&] {
             QFile::link(QDir::cleanPath(theConfig.m_strUserDocumentsDir), QDir::cleanPath(link));
             return link;
         }},
        {"a plain user folder with the earlier marker and lock",
         [&] {
             WriteUserFile(munka + QString::fromUtf16(CTempFolderLock::kFileName));
             return munka;
         }},
        {"a shared folder everybody may write, holding another user's files",
         [&] {
             QDir().mkpath(kozos);
             ::chmod(QFile::encodeName(kozos).constData(), 01777);
             return kozos;
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && testsupport::SkipRowWithoutRoot(row.what))
            continue;
        StartConfig();
        const QString folder = row.folder();
        ExitHere();
        const QStringList userFiles = {QStringLiteral("kérelem.vyx"),  QStringLiteral("Mappa/melléklet.pdf"),
                                       QStringLiteral("abc.txt"),      QStringLiteral("Pemdor.xslt"),
                                       QStringLiteral("NorvikWq.tmp"), QStringLiteral("sign/tanúsítvány.cer"),
                                       QStringLiteral("images/kép.png"), QStringLiteral("cache/xsd/séma.xsd")};
        for (const QString& file : userFiles)
            WriteUserFile(folder + file);
        // An earlier version's mark (or one copied from another folder).
        WriteUserFile(folder + QString::fromUtf16(CTempFolderOwner::kRecordName));
        if (row.needsRoot) {
            for (const QString& file : userFiles)
                EXPECT_EQ(::chown(QFile::encodeName(folder + file).constData(), 65534, 65534), 0);
        }
        platform::CProfileStore(theConfig.m_strLocalIni)
            .WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), folder);

        StartConfig();
        EXPECT_NE(QDir::cleanPath(theConfig.m_strTempDir), QDir::cleanPath(folder)) << "not written into";
        const QString notice = theConfig.TempFolderNotice();
        for (const QString& named : {folder, theConfig.m_strTempDir})
            EXPECT_TRUE(notice.contains(named)) << named.toStdString() << " in " << notice.toStdString();
        for (const QString& file : userFiles)
            ExpectUserFile(folder + file, "after the start");
        ExitHere();
        for (const QString& file : userFiles)
            ExpectUserFile(folder + file, "after the exit");
        EXPECT_EQ(platform::CProfileStore(theConfig.m_strLocalIni)
                      .GetProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir")),
                  folder)
            << "the setting stays as written";
        platform::CProfileStore(theConfig.m_strLocalIni)
            .WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), Temp());
    }
}

// The exit and a log-in's or log-out's reload judge "alone" as the start does: a start that holds
// the folder itself (it waits for the lock file while a copy empties the folder) counts, so the
// files every copy uses under the same names stay for it.
TEST_F(TempFolderCopies, ExitAndReloadLeaveTheFilesOfAStartHoldingTheFolder)
{
    for (const char* road : {"Kilépés", "Bejelentkezés", "Kijelentkezés"}) {
        SCOPED_TRACE(road);
        QDir(Temp()).removeRecursively();
        StartHere();
        const int waiting = ::open(QFile::encodeName(Temp()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(waiting, 0);
        struct flock hold {};
        hold.l_type = F_RDLCK;
        hold.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(waiting, F_OFD_SETLK, &hold), 0);
        if (QByteArray(road) == "Kilépés") {
            ExitHere();
        } else {
            platform::CProfileStore profile(m_home.path() + QStringLiteral("/here.ini"));
            CKvrEditorApp app(profile);
            app.SetTempFileRegistry(&m_services.TempFiles());
            app.m_onlineLogin = [](QWidget*) { return 0; };
            app.m_onlineLogout = [] {};
            if (QByteArray(road) == "Bejelentkezés")
                app.OnAppLogin();
            else
                app.OnAppLogout();
            ASSERT_TRUE(theConfig.WaitForWorker(60000));
        }
        ExpectThere(kSharedFiles, "the files after this copy's end or reload");
        ::close(waiting);
        ExitHere();
    }
}

// A shared folder another user owns (everybody may write, sticky) or one without the sticky bit:
// its owner, or anybody, may rename what lies in it, the program's folder there too, and put a
// link in its place while the program runs. The program's exit then never deletes a file of the
// user's where the link leads (the own documents folder) nor leaves a file of its own there:
// neither through its private folder in the shared folder nor through a new folder the setting
// names there.
TEST_F(TempFolderCopies, TheOwnerOfASharedFolderCannotLeadTheExitIntoTheUsersFolder)
{
    const QString kozos = m_home.path() + QStringLiteral("/közös/");
    const struct
    {
        const char* what;
        QString setting;
        uid_t owner;        // the shared folder's
        mode_t mode;
    } rows[] = {
        {"another user's shared folder", kozos, 65534, 01777},
        {"a new folder in another user's shared folder", kozos + QStringLiteral("Átmeneti/"), 65534, 01777},
        {"a folder of the user's everybody may write, without the sticky bit", kozos, 0, 0777},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (testsupport::SkipRowWithoutRoot(row.what))
            continue;
        StartConfig();
        ExitHere();
        const QString docs = theConfig.m_strUserDocumentsDir;
        const QStringList userFiles = {QStringLiteral("abc.txt"), QStringLiteral("Pemdor.xslt"),
                                       QStringLiteral("tartalek05.txt"), QStringLiteral("images/kép.png")};
        for (const QString& file : userFiles)
            WriteUserFile(docs + file);
        QDir(kozos).removeRecursively();
        QDir().mkpath(kozos);
        WriteUserFile(kozos + QStringLiteral("másé.txt"));
        // The other user reaches the shared folder and owns it.
        ::chmod(QFile::encodeName(m_home.path()).constData(), 0711);
        ASSERT_EQ(::chown(QFile::encodeName(kozos + QStringLiteral("másé.txt")).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(kozos).constData(), row.owner, row.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(kozos).constData(), row.mode), 0);
        platform::CProfileStore(theConfig.m_strLocalIni)
            .WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), row.setting);

        StartConfig();
        const QString used = QDir::cleanPath(theConfig.m_strTempDir);
        if (used.startsWith(QDir::cleanPath(kozos) + u'/')) {
            // The shared folder's owner renames the program's folder and links its name to the
            // own documents folder.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const bool done = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0
                                  && ::rename(QFile::encodeName(used).constData(),
                                              QFile::encodeName(kozos + QStringLiteral("elvitt")).constData()) == 0
                                  && ::symlink(QFile::encodeName(QDir::cleanPath(docs)).constData(),
                                               QFile::encodeName(used).constData()) == 0;
                ::_exit(done ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's rename and link";
            // The copy runs on a while (it notices a lock file gone, as when one is deleted).
            testsupport::ProcessEventsUntil([&] {
                QThread::msleep(20);
                return QFileInfo::exists(docs + QString::fromUtf16(CTempFolderLock::kFileName));
            });
        }
        ExitHere();
        for (const QString& file : userFiles)
            ExpectUserFile(docs + file, "after the exit");
        for (const QString& mark : {QString::fromUtf16(CTempFolderLock::kFileName), QString::fromUtf16(CTempFolderOwner::kRecordName)})
            EXPECT_FALSE(QFileInfo::exists(docs + mark)) << "the program's file in the own documents folder: " << mark.toStdString();
        ::chmod(QFile::encodeName(m_home.path()).constData(), 0700);
        QFile::remove(QDir::cleanPath(theConfig.m_strTempDir));
        QDir(kozos).removeRecursively();
        for (const QString& file : userFiles)
            QFile::remove(docs + file);
        QFile::remove(docs + QString::fromUtf16(CTempFolderLock::kFileName));
        platform::CProfileStore(theConfig.m_strLocalIni)
            .WriteProfileString(QStringLiteral("Databases"), QStringLiteral("UserTempDir"), Temp());
    }
}
