// The copy a designer switch keeps for a form that did not open again, and the working folders of
// runs that ended without their exit.
//
// An old or damaged form opened on the document server, Tervezői eszközök, "Nem" to the
// designer's question: the copy is moved out of the working folder under the form's title, into
// the own documents, the documents or, last, the program's data folder (never the temporary
// folder), also across disks; a second copy of the same form gets the next number and leaves the
// first as it was; the message names the copy and the original, speaks of changes only when there
// were any, and its advice opens the copy editable.
//
// A start removes the working folders of this user's ended runs and nothing else: no other
// owner's folder, no folder open to others, nothing through a link, no folder a running copy
// holds.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "core/RunFolderSweep.h"
#include "controls/VyxCtrlEdit.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "platform/Paths.h"
#include "tests/app/DesignerRoadSupport.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kAnswerNo = 1002;
constexpr int kSwitchLetGo = 1002; // "Bekapcsolás mentés nélkül" / "Bekapcsolás" of the values question
// What a run keeps in its working folder for the user.
constexpr char kKeptContent[] = "a felhasználó változásai";

// A one-page payment order with a field "Név" and no head, saved as a filled form (nothing to
// change when it opens): the program reads it as old or damaged, so the designer asks before it
// reads it.
void WriteHeadlessFilledForm(const QString& path)
{
    WriteHeadlessForm(path, kFormPaymentOrder);
    const bool designer = std::exchange(g_bDesignerMode, false);
    {
        CKvrEditorDoc doc;
        ASSERT_TRUE(doc.OpenDocument(path, false)) << doc.m_strLastError.toStdString();
        ASSERT_TRUE(doc.OnSaveDocument(path)) << doc.m_strLastError.toStdString();
    }
    g_bDesignerMode = designer;
}

// The value of "Név" in the form file; a null string when it does not open.
QString NameIn(const QString& path)
{
    const bool designer = std::exchange(g_bDesignerMode, false);
    CKvrEditorDoc doc;
    QString value;
    if (doc.OpenDocument(path, false))
        for (CDocPageSettings* page : doc.m_DocumentPages)
            if (CVyxCtrl* name = page->FindControlByName(QStringLiteral("Név")))
                value = name->GetValue();
    g_bDesignerMode = designer;
    return value;
}

// A folder on another disk than the temporary folder, made for the test and removed with the
// object; not valid when the machine has none the user may write.
std::unique_ptr<QTemporaryDir> FolderOnAnotherDisk()
{
    struct stat temp {};
    if (::stat(QFile::encodeName(QDir::tempPath()).constData(), &temp) != 0)
        return nullptr;
    for (const QString& base : {QStringLiteral("/dev/shm"), QDir::currentPath(), QDir::homePath()}) {
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillon-masik-XXXXXX"));
        struct stat st {};
        if (dir->isValid() && ::stat(QFile::encodeName(dir->path()).constData(), &st) == 0 && st.st_dev != temp.st_dev)
            return dir;
    }
    return nullptr;
}

class DesignerKeptCopy : public CDesignerRoadFixture
{
protected:
    void SetUp() override
    {
        CDesignerRoadFixture::SetUp();
        m_own = m_folder.Path(QStringLiteral("Saját"));
        m_home = m_folder.Path(QStringLiteral("otthon"));
        m_oldHome = qgetenv("QUILLON_HOME");
        qputenv("QUILLON_HOME", m_home.toUtf8());
    }
    void TearDown() override
    {
        CDesignerRoadFixture::TearDown();
        if (m_oldHome.isNull())
            qunsetenv("QUILLON_HOME");
        else
            qputenv("QUILLON_HOME", m_oldHome);
    }
    // Opens the form (under the title given, else its own), types name into "Név" unless it is
    // empty, switches the designer on and answers "Nem" to its question: the form is not
    // reopened. The message that says so.
    platform::TaskDialogParams SwitchOutOfReach(const QString& path, const QString& name, QString& title,
                                                const QString& givenTitle = {})
    {
        m_services.ClearMessageBoxes();
        if (g_bDesignerMode)
            SwitchDesigner(*m_frame); // off again, with no form open
        EXPECT_FALSE(g_bDesignerMode);
        EXPECT_NE(m_frame->FileOpen(path, givenTitle, 12011), nullptr);
        QCoreApplication::processEvents();
        CKvrEditorDoc* doc = ActiveDoc();
        if (!doc) {
            ADD_FAILURE() << "the form opens";
            return {};
        }
        title = doc->m_strFullTitle;
        if (!name.isEmpty()) {
            Click(Named(doc, QStringLiteral("Név")));
            Type(name);
            Key(Qt::Key_Tab);
            EXPECT_TRUE(doc->IsModified());
        }
        m_services.ClearMessageBoxes();
        // The form holds values: the switch first asks whether to go on without saving them.
        m_services.ScriptAnswer({kSwitchLetGo, false});
        m_services.ScriptAnswer({kAnswerNo, false});
        SwitchDesigner(*m_frame);
        EXPECT_TRUE(g_bDesignerMode);
        EXPECT_TRUE(m_frame->Children().empty());
        const QString main = QStringLiteral("A(z) '%1' nyomtatványt nem sikerült újra megnyitni.").arg(title);
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction == main)
                return box;
        ADD_FAILURE() << "no message for " << main.toStdString();
        return {};
    }
    // The designer's working copies still in the working folder.
    static QStringList WorkingCopies()
    {
        return QDir(CMainFrame::WorkingFolder()).entryList({QStringLiteral("designer-*")}, QDir::Files);
    }
    QString m_own, m_home;
    QByteArray m_oldHome;
};

} // namespace

// Where the copy goes, what the message says of it, and that its advice works: the copy, opened
// with the designer off on this "-d" copy, is an editable form with the typing.
TEST_F(DesignerKeptCopy, CopyIsMovedUnderTheTitleWhereItOutlivesTheProgramAndTheMessageSaysWhatItIs)
{
    const std::unique_ptr<QTemporaryDir> otherDisk = FolderOnAnotherDisk();
    enum class EFolder { Own, OtherDisk, ProgramData };
    const struct
    {
        const char* what;
        const char* typed;
        EFolder folder;
    } rows[] = {
        {"typed, own documents", "Kiss Anna", EFolder::Own},
        {"untouched, own documents", "", EFolder::Own},
        {"typed, own documents on another disk", "Kiss Anna", EFolder::OtherDisk},
        {"typed, no documents folder", "Kiss Anna", EFolder::ProgramData},
    };
    const QString path = m_folder.Path(QStringLiteral("Régi befizetés.vyx"));
    WriteHeadlessFilledForm(path);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.folder == EFolder::OtherDisk && !otherDisk) {
            std::printf("[ SKIPPED ROW ] \"%s\": no other disk to write on\n", row.what);
            continue;
        }
        QDir(m_home).removeRecursively();
        QDir(m_own).removeRecursively();
        QDir().mkpath(m_own);
        QDir().mkpath(row.folder == EFolder::ProgramData ? m_home : m_home + QStringLiteral("/documents"));
        const QString own = row.folder == EFolder::OtherDisk ? otherDisk->path() : m_own;
        theConfig.m_strUserDocumentsDir = row.folder == EFolder::ProgramData ? QString() : own + u'/';
        const QString typed = QString::fromUtf8(row.typed);

        MakeFrame(true);
        QString title;
        const platform::TaskDialogParams told = SwitchOutOfReach(path, typed, title);
        const QString folder = row.folder == EFolder::ProgramData
                                   ? platform::KnownFolderPath(platform::KnownFolder::AppData) + QStringLiteral("/Megőrzött másolatok")
                                   : own;
        const QString kept = folder + QStringLiteral("/%1 (másolat).vyx").arg(title);
        EXPECT_EQ(told.expandedText, kept);
        EXPECT_TRUE(told.content.contains(QStringLiteral("\n%1 (másolat).vyx\n").arg(title))) << told.content.toStdString();
        EXPECT_TRUE(told.content.contains(QStringLiteral("Eredeti fájlja: ") + path)) << told.content.toStdString();
        EXPECT_EQ(told.content.contains(QStringLiteral("változtatás")), !typed.isEmpty()) << told.content.toStdString();
        EXPECT_TRUE(told.content.contains(QStringLiteral("Kapcsolja ki a tervezői eszközöket"))) << told.content.toStdString();
        EXPECT_TRUE(told.content.contains(QStringLiteral("\"-d\" kapcsolóval"))) << told.content.toStdString();
        EXPECT_TRUE(WorkingCopies().isEmpty()) << "moved, not copied: " << WorkingCopies().join(u' ').toStdString();

        // The advice followed: designer off, the copy opened, editable with the typing.
        SwitchDesigner(*m_frame);
        ASSERT_FALSE(g_bDesignerMode);
        ASSERT_NE(m_frame->FileOpen(kept, {}, 12011), nullptr);
        QCoreApplication::processEvents();
        CKvrEditorDoc* copy = ActiveDoc();
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->m_bLegacy);
        EXPECT_FALSE(copy->m_bReadOnly);
        EXPECT_EQ(Named(copy, QStringLiteral("Név"))->GetValue(), typed);
        CloseAll();

        ExitDeletions();
        ASSERT_TRUE(QFileInfo::exists(kept)) << "kept after the exit";
        EXPECT_EQ(NameIn(kept), typed);
    }
}

// Two copies of the same form: the second gets "(másolat 2)" and the first keeps its bytes.
TEST_F(DesignerKeptCopy, SecondCopyOfTheSameFormGetsTheNextNumber)
{
    QDir().mkpath(m_own);
    theConfig.m_strUserDocumentsDir = m_own + u'/';
    const QString path = m_folder.Path(QStringLiteral("Régi befizetés.vyx"));
    WriteHeadlessFilledForm(path);
    MakeFrame(true);
    QString title;
    const platform::TaskDialogParams first = SwitchOutOfReach(path, QStringLiteral("Kiss Anna"), title);
    const QString firstPath = m_own + QStringLiteral("/%1 (másolat).vyx").arg(title);
    ASSERT_EQ(first.expandedText, firstPath);
    const QByteArray firstBytes = testsupport::ReadAll(firstPath);
    ASSERT_FALSE(firstBytes.isEmpty());

    const platform::TaskDialogParams second = SwitchOutOfReach(path, QStringLiteral("Nagy Béla"), title);
    const QString secondPath = m_own + QStringLiteral("/%1 (másolat 2).vyx").arg(title);
    EXPECT_EQ(second.expandedText, secondPath);
    EXPECT_TRUE(second.content.contains(QStringLiteral("%1 (másolat 2).vyx").arg(title))) << second.content.toStdString();
    EXPECT_EQ(testsupport::ReadAll(firstPath), firstBytes);
    EXPECT_EQ(NameIn(firstPath), QStringLiteral("Kiss Anna"));
    EXPECT_EQ(NameIn(secondPath), QStringLiteral("Nagy Béla"));
    CloseAll();
    ExitDeletions();
}

// A title too long for a file name of its own with " (másolat).vyx" after it: the copy still
// goes to the own documents, its name cut at a whole letter to at most 200 bytes of the title,
// and a second copy of the same form gets the next number beside it.
TEST_F(DesignerKeptCopy, ALongTitleIsCutSoTheCopysNameFits)
{
    const struct
    {
        const char* what;
        QString title;
        bool fileNamed; // the title is the file's name, else given by the opener
    } rows[] = {
        {"121 letters \"ő\" (242 bytes), the file's name", QString(121, QChar(u'ő')), true},
        {"300 ASCII letters given as the title", QString(300, QChar(u'a')), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(m_own).removeRecursively();
        QDir().mkpath(m_own);
        QDir().mkpath(m_home + QStringLiteral("/documents"));
        theConfig.m_strUserDocumentsDir = m_own + u'/';
        const QString path = m_folder.Path((row.fileNamed ? row.title : QStringLiteral("Hosszú")) + QStringLiteral(".vyx"));
        WriteHeadlessFilledForm(path);
        const QString given = row.fileNamed ? QString() : row.title;
        MakeFrame(true);
        QString title;
        const platform::TaskDialogParams first = SwitchOutOfReach(path, QStringLiteral("Kiss Anna"), title, given);
        EXPECT_EQ(title, row.title);
        const QFileInfo firstFile(first.expandedText);
        EXPECT_EQ(firstFile.absolutePath(), m_own) << first.expandedText.toStdString();
        const QString suffix = QStringLiteral(" (másolat).vyx");
        ASSERT_TRUE(firstFile.fileName().endsWith(suffix)) << first.expandedText.toStdString();
        const QString base = firstFile.fileName().chopped(suffix.size());
        EXPECT_TRUE(row.title.startsWith(base));
        EXPECT_LE(base.toUtf8().size(), 200);
        EXPECT_GE(base.toUtf8().size(), 199);
        EXPECT_EQ(NameIn(first.expandedText), QStringLiteral("Kiss Anna"));

        const platform::TaskDialogParams second = SwitchOutOfReach(path, QStringLiteral("Nagy Béla"), title, given);
        EXPECT_EQ(second.expandedText, m_own + u'/' + base + QStringLiteral(" (másolat 2).vyx"));
        EXPECT_EQ(NameIn(second.expandedText), QStringLiteral("Nagy Béla"));
        EXPECT_EQ(NameIn(first.expandedText), QStringLiteral("Kiss Anna"));
        CloseAll();
        ExitDeletions();
        EXPECT_TRUE(QFileInfo::exists(first.expandedText) && QFileInfo::exists(second.expandedText)) << "kept after the exit";
    }
}

namespace {

// Folders in a temporary folder of the test's own, each named as a run's working folder, and
// whether a start may remove it.
class StaleWorkingFolders : public ::testing::Test
{
protected:
    struct Row
    {
        QString what;
        QString path;
        bool goes;
        QString kept = {}; // a file kept for the user there, which stays with its content
    };

    void SetUp() override
    {
        CMainFrame::RemoveWorkingFolder(); // the next one is made in the test's temporary folder
        m_temp = m_folder.Path(QStringLiteral("tmp"));
        m_outside = m_folder.Path(QStringLiteral("kint"));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        ASSERT_TRUE(QDir().mkpath(m_outside));
        ASSERT_FALSE(m_folder.Write(QStringLiteral("kint/marad.txt"), "kint").isEmpty());
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.toUtf8());
    }
    void TearDown() override
    {
        CMainFrame::RemoveWorkingFolder();
        if (m_lock >= 0)
            ::close(m_lock);
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
    }

    // A working folder as a run leaves it: mode 0700, its lock file, files, a subfolder deep
    // inside, and a link out of it to a folder whose file must stay.
    QString MakeRunFolder(const QString& path, int mode = 0700)
    {
        EXPECT_TRUE(QDir().mkpath(path + QStringLiteral("/al")));
        QString deep = path + QStringLiteral("/al");
        for (int i = 0; i < 40; ++i)
            deep += QStringLiteral("/m");
        EXPECT_TRUE(QDir().mkpath(deep));
        for (const QString& file : {QStringLiteral("/.quillon-work.lock"), QStringLiteral("/designer-ab12.vyx"),
                                    QStringLiteral("/al/ertekek.xml"), QStringLiteral("/al/m/m/x.txt")}) {
            QFile f(path + file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(::symlink(QFile::encodeName(m_outside).constData(), QFile::encodeName(path + QStringLiteral("/kifele")).constData()), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        return path;
    }

    // The working folder of a run of the program (this test program again, with TMPDIR on the
    // test's temporary folder) made as the program makes it; the run keeps a file there first
    // when kept is set (the switch's last resort), and ends without its exit (killed) or with it.
    // The folder, and the kept file's path in kept.
    QString RunThatEnds(bool withExit, QString* kept)
    {
        const QString out = m_folder.Path(QStringLiteral("futas-%1.txt").arg(++m_runs));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_temp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("QUILLON_TEST_WORK_OUT"), out);
        env.insert(QStringLiteral("QUILLON_TEST_WORK_KEEP"), kept ? QStringLiteral("1") : QString());
        env.insert(QStringLiteral("QUILLON_TEST_WORK_END"), withExit ? QStringLiteral("exit") : QStringLiteral("kill"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=WorkingFolderRun.DISABLED_MakesItsFolderAndEnds"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
        EXPECT_TRUE(run.waitForFinished(60000)) << "the run ended";
        const QStringList lines = QString::fromUtf8(testsupport::ReadAll(out)).split(u'\n');
        EXPECT_TRUE(lines.value(0).startsWith(m_temp + QStringLiteral("/quillon-work-"))) << lines.value(0).toStdString();
        if (kept)
            *kept = lines.value(1);
        return QDir::cleanPath(lines.value(0));
    }

    // Every row of the table, made in the test's temporary folder.
    std::vector<Row> MakeRows()
    {
        std::vector<Row> rows;
        const auto at = [this](const char* name) { return m_temp + u'/' + QString::fromUtf8(name); };
        rows.push_back({QStringLiteral("an ended run's"), MakeRunFolder(at("quillon-work-Veg1ab")), true});
        rows.push_back({QStringLiteral("open to others (0777)"), MakeRunFolder(at("quillon-work-Nyit77"), 0777), false});
        rows.push_back({QStringLiteral("without its lock file (a kept file)"), MakeRunFolder(at("quillon-work-Tart01")), false});
        QFile::remove(rows.back().path + QStringLiteral("/.quillon-work.lock"));
        {
            const QString path = MakeRunFolder(at("quillon-work-Zar0Li"));
            QFile::remove(path + QStringLiteral("/.quillon-work.lock"));
            QFile::link(m_outside + QStringLiteral("/marad.txt"), path + QStringLiteral("/.quillon-work.lock"));
            rows.push_back({QStringLiteral("its lock file a link"), path, false});
        }
        {
            // The name in the temporary folder is a link to an ended run's folder elsewhere.
            const QString target = MakeRunFolder(m_folder.Path(QStringLiteral("mashol")));
            const QString link = at("quillon-work-Link01");
            EXPECT_TRUE(QFile::link(target, link));
            rows.push_back({QStringLiteral("a link to a run's folder"), link, false});
            rows.push_back({QStringLiteral("the link's target"), target, false});
        }
        {
            // A running copy's: its lock held (a descriptor of its own, as another process's).
            const QString path = MakeRunFolder(at("quillon-work-Fut001"));
            m_lock = ::open(QFile::encodeName(path + QStringLiteral("/.quillon-work.lock")).constData(), O_RDWR | O_CLOEXEC);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            EXPECT_EQ(::fcntl(m_lock, F_OFD_SETLK, &lock), 0);
            rows.push_back({QStringLiteral("a running copy's"), path, false});
        }
        // Runs of the program that made and locked their folder as it does, and ended.
        rows.push_back({QStringLiteral("a run killed"), RunThatEnds(false, nullptr), true});
        for (const bool withExit : {false, true}) {
            QString kept;
            const QString path = RunThatEnds(withExit, &kept);
            rows.push_back({withExit ? QStringLiteral("a run that kept a file and exited")
                                     : QStringLiteral("a run that kept a file and was killed"),
                            path, false, kept});
        }
        // This run's own, as the program makes it.
        const QString own = CMainFrame::WorkingFolder();
        EXPECT_TRUE(own.startsWith(m_temp + QStringLiteral("/quillon-work-"))) << own.toStdString();
        rows.push_back({QStringLiteral("this run's"), own, false});
        if (!testsupport::SkipRowWithoutRoot("another owner's")) {
            const QString path = MakeRunFolder(at("quillon-work-Masik1"));
            EXPECT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
            rows.push_back({QStringLiteral("another owner's"), path, false});
        }
        return rows;
    }

    void Check(const std::vector<Row>& rows) const
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what.toStdString());
            EXPECT_EQ(!QFileInfo(row.path).exists() && !QFileInfo(row.path).isSymLink(), row.goes);
            if (!row.kept.isEmpty()) {
                EXPECT_EQ(testsupport::ReadAll(row.kept), kKeptContent) << row.kept.toStdString();
            }
        }
        EXPECT_TRUE(QFileInfo::exists(m_outside + QStringLiteral("/marad.txt"))) << "nothing removed through a link";
    }

    testsupport::CTempFolder m_folder;
    QString m_temp, m_outside;
    QByteArray m_oldTemp;
    int m_lock = -1;
    int m_runs = 0;
};

} // namespace

TEST_F(StaleWorkingFolders, OnlyTheUsersOwnPrivateFoldersOfEndedRunsGo)
{
    const std::vector<Row> rows = MakeRows();
    runfolders::SSweepOptions whole;
    whole.budgetMs = 0;
    EXPECT_EQ(runfolders::SweepEndedRuns(m_temp, runfolders::ProgramKinds(), whole).removed, 2);
    Check(rows);
}

TEST_F(StaleWorkingFolders, AStartOfTheProgramRemovesThem)
{
    const std::vector<Row> rows = MakeRows();
    const QString home = m_folder.Path(QStringLiteral("otthon"));
    testsupport::ProgramRun start(home, {QStringLiteral("-nologo")});
    // The start sweeps on a thread of its own: the folders that go are gone once it has swept.
    const auto swept = [&] {
        for (const Row& row : rows)
            if (row.goes && QFileInfo::exists(row.path))
                return false;
        return true;
    };
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
        QThread::msleep(20);
        return swept() || start.Ended();
    }));
    ASSERT_TRUE(start.Running());
    Check(rows);
}

// Run only by StaleWorkingFolders in a process of its own: a run's working folder made as the
// program makes it, a file kept there when QUILLON_TEST_WORK_KEEP is set, the folder and the file
// written to QUILLON_TEST_WORK_OUT; then the run ends as QUILLON_TEST_WORK_END says: "exit" (the
// application's exit removes the folder) or killed.
TEST(WorkingFolderRun, DISABLED_MakesItsFolderAndEnds)
{
    const QString folder = CMainFrame::WorkingFolder();
    ASSERT_FALSE(folder.isEmpty());
    QString kept;
    if (!qEnvironmentVariableIsEmpty("QUILLON_TEST_WORK_KEEP")) {
        kept = folder + QStringLiteral("Munka (másolat).vyx");
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kKeptContent);
        file.close();
        CMainFrame::KeepInWorkingFolder(kept);
    }
    QFile out(qEnvironmentVariable("QUILLON_TEST_WORK_OUT"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((folder + u'\n' + kept).toUtf8());
    out.close();
    if (qEnvironmentVariable("QUILLON_TEST_WORK_END") == QStringLiteral("exit"))
        CMainFrame::RemoveWorkingFolder();
    else
        ::raise(SIGKILL);
}
