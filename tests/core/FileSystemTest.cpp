/*
 * Checks the file system helpers on real files in temporary folders: splitting paths, copying,
 * moving and deleting files and trees, walking a folder by mask, probing whether it can be
 * written, and remembering the last used folders. Results are checked twice where possible, by the
 * returned code and by what is then on disk. Some tests swap process-wide settings, such as the
 * application services, the root provider or the probe's hooks, and must put them back, or later
 * tests would run with them. The bind mount test needs root, while the one on folder permissions
 * needs an ordinary user.
 */
#include "core/Folders.h"
#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KvrException.h"

#include "platform/HeadlessAppServices.h"
#include "platform/Paths.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// Follows links, so a link whose target is gone counts as missing.
bool Exists(const QString& p)
{
    return QFileInfo::exists(p);
}

// Makes the parent folders as well, so a list of relative names is enough to build a tree. An
// existing file is overwritten.
QString Make(const CTempFolder& dir, const QString& rel, const QByteArray& content = "x")
{
    const QString path = dir.Path(rel);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Installs headless application services with a profile in the test's folder.
struct ServicesFixture
{
    // The order of these members matters: the services take their profile path from dir, and
    // previous can only be filled once services exists, because it installs them.
    CTempFolder dir;
    platform::CHeadlessAppServices services{dir.Path("profile.ini")};
    platform::IAppServices* previous = platform::SetAppServices(&services);
    // Runs before the members are destroyed, so the global pointer is back on the old services
    // while these are still alive.
    ~ServicesFixture() { platform::SetAppServices(previous); }
};

} // namespace

TEST(CIOFileSystem, SplittingAndTrailingSeparator)
{
    struct Case { QString path; QString drive, folder, name, ext; int bits; };
    // The result has one bit for each part found: 1 drive, 2 folder, 4 name, 8 extension. The
    // first row has all four, 15; the last has no drive, 14, because a colon further inside a path
    // is an ordinary character. The extension starts at the last dot, so .profile is all extension
    // and no name. Backslashes come back as slashes.
    const Case cases[] = {
        {"C:\\dir\\file.txt", "C:", "/dir/", "file", ".txt", 15},
        {"file", "", "", "file", "", 4},
        {"dir\\", "", "dir/", "", "", 2},
        {".profile", "", "", "", ".profile", 8},
        {"/home/a:b/re:port.tar.gz", "", "/home/a:b/", "re:port.tar", ".gz", 14},
    };
    for (const Case& c : cases) {
        QString drive, folder, name, ext;
        EXPECT_EQ(CIOFileSystem::SplitPathPartsW(c.path, &drive, &folder, &name, &ext), c.bits) << c.path.toStdString();
        EXPECT_EQ(drive, c.drive);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(ext, c.ext);
    }
    QString folder, name;
    // 6 is folder 2 plus name 4; here the name keeps its extension. A null pointer, as in the call
    // below, leaves out a part the caller does not want.
    EXPECT_EQ(CIOFileSystem::SplitPathW(QStringLiteral("a\\b/c.txt"), &folder, &name), 6);
    EXPECT_EQ(folder, QStringLiteral("a/b/"));
    EXPECT_EQ(name, QStringLiteral("c.txt"));
    EXPECT_EQ(CIOFileSystem::SplitPathW(QStringLiteral("a/"), &folder, nullptr), 2);

    struct Slash { QString in, out; };
    // Trailing blanks go before the slash is added. A bare drive and an empty path stay as they
    // are, since a slash would turn them into a root.
    for (const Slash& s : {Slash{"/x/dir  ", "/x/dir/"}, Slash{"C:", "C:"}, Slash{"", ""}, Slash{"a\\b\\", "a/b/"}}) {
        // A copy, because the call changes its argument in place.
        QString p = s.in;
        EXPECT_EQ(CIOFileSystem::AddBackslashW(p), s.out);
    }
}

TEST(CIOFileSystem, ModesCopyMoveAndDelete)
{
    CTempFolder dir;
    const QString file = Make(dir, "a/file.txt", "hello");
    const QString folderWithSlash = dir.Path("a") + u'/';
    // 0x4000 and 0x8000 are the folder and regular file bits of a POSIX mode. A closing separator
    // of either kind must not hide the folder.
    EXPECT_TRUE(CIOFileSystem::GetFileModeW(folderWithSlash) & 0x4000);
    EXPECT_TRUE(CIOFileSystem::GetFileModeW(QString(folderWithSlash).replace(u'/', u'\\')) & 0x4000);
    EXPECT_TRUE(CIOFileSystem::GetFileModeW(file) & 0x8000);
    EXPECT_EQ(CIOFileSystem::GetFileModeW(dir.Path("missing")), -1);

    // Copy over an existing target; a failed copy (missing source) leaves the target intact.
    const QString target = Make(dir, "b.txt", "old");
    EXPECT_EQ(CIOFileSystem::CopyFileTo(file, target), 0);
    EXPECT_EQ(ReadAll(target), QByteArray("hello"));
    EXPECT_EQ(CIOFileSystem::CopyFileTo(dir.Path("missing"), target), -1);
    EXPECT_EQ(ReadAll(target), QByteArray("hello"));

    // Move replaces the target; a missing source is success and leaves the target.
    const QString src = Make(dir, "src.txt", "moved");
    EXPECT_EQ(CIOFileSystem::MoveFileTo(src, target), 0);
    EXPECT_EQ(ReadAll(target), QByteArray("moved"));
    EXPECT_FALSE(Exists(src));
    EXPECT_EQ(CIOFileSystem::MoveFileTo(src, target), 0);
    EXPECT_EQ(ReadAll(target), QByteArray("moved"));

    // A mode without the write bit makes the file read-only. The 0x80 below and the octal 0200 in
    // the checks are the same bit, the owner's write permission.
    EXPECT_EQ(CIOFileSystem::ChmodW(target, 0), 0);
    EXPECT_FALSE(CIOFileSystem::GetFileModeW(target) & 0200);
    EXPECT_EQ(CIOFileSystem::ChmodW(target, 0x80), 0);
    EXPECT_TRUE(CIOFileSystem::GetFileModeW(target) & 0200);

    EXPECT_EQ(CIOFileSystem::RemoveDir(file), 0); // not a folder: nothing done
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(CIOFileSystem::RemoveFile(file), 0);
    // Removing a missing file is an error, unlike moving one or calling RemoveDir on something
    // that is not a folder, which both return 0.
    EXPECT_EQ(CIOFileSystem::RemoveFile(file), -1);
    // The folder is empty by now, as its only file was removed just above.
    EXPECT_EQ(CIOFileSystem::RemoveDir(dir.Path("a")), 0);
    EXPECT_FALSE(Exists(dir.Path("a")));
}

TEST(CIOFileSystem, CreateDirTree)
{
    CTempFolder dir;
    // Backslashes separate folders here too, and the missing parents x and x/y are made on the
    // way.
    EXPECT_EQ(CIOFileSystem::CreateDirTree(dir.Path("x\\y\\z")), 0);
    EXPECT_TRUE(QFileInfo(dir.Path("x/y/z")).isDir());
    EXPECT_EQ(CIOFileSystem::CreateDirTree(dir.Path("x/y/z")), 0); // already there
    Make(dir, "blocker");
    // A regular file stands where a parent folder is needed, so nothing can be made below it.
    EXPECT_EQ(CIOFileSystem::CreateDirTree(dir.Path("blocker/sub")), -1);
    EXPECT_EQ(CIOFileSystem::CreateDirTree(QString()), -1); // nothing to split

    // A network path: server and share are never created. "//s/h" below the temp folder
    // cannot be tested without root, so check that nothing is created at the top.
    EXPECT_NE(CIOFileSystem::CreateDirTree(QStringLiteral("\\\\quillon-srv\\share\\a\\b")), 0);
    EXPECT_FALSE(Exists(QStringLiteral("/quillon-srv")));
}

TEST(CIOFileSystem, CopyTreeSkipsNumberedTopFolders)
{
    CTempFolder dir;
    // At the top 1 and 4 are left out, while 5 and 1x are copied; the 1 inside 5 is copied too, so
    // only whole names directly below the source are judged.
    for (const char* rel : {"src/f.txt", "src/5/a.txt", "src/1x/b.txt", "src/1/c.txt", "src/5/1/d.txt", "src/4/e.txt"})
        Make(dir, QString::fromLatin1(rel));
    ::chmod(QFile::encodeName(dir.Path("src/f.txt")).constData(), 0444);
    // CopyTree does not make its target folder; without this it would return -1, as the flat copy
    // further down shows.
    QDir().mkpath(dir.Path("dst"));
    EXPECT_EQ(CIOFileSystem::CopyTree(dir.Path("src/*.*"), dir.Path("dst"), true, true), 0);
    EXPECT_TRUE(Exists(dir.Path("dst/f.txt")));
    EXPECT_TRUE(Exists(dir.Path("dst/5/a.txt")));
    EXPECT_TRUE(Exists(dir.Path("dst/1x/b.txt")));
    EXPECT_TRUE(Exists(dir.Path("dst/5/1/d.txt")));
    EXPECT_FALSE(Exists(dir.Path("dst/1")));
    EXPECT_FALSE(Exists(dir.Path("dst/4")));
    // The source was set to 0444, so the owner's write bit can only come from the copy.
    EXPECT_TRUE(CIOFileSystem::GetFileModeW(dir.Path("dst/f.txt")) & 0200); // made writable

    // Without recurse only the files; a missing source is success.
    EXPECT_EQ(CIOFileSystem::CopyTree(dir.Path("src/*.txt"), dir.Path("flat"), false, false), -1)
        << "the target folder does not exist";
    QDir().mkpath(dir.Path("flat"));
    EXPECT_EQ(CIOFileSystem::CopyTree(dir.Path("src/*.txt"), dir.Path("flat"), false, false), 0);
    // Of the whole source only f.txt lies at the top and matches; no folder is made either.
    EXPECT_EQ(QDir(dir.Path("flat")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"f.txt"});
    EXPECT_EQ(CIOFileSystem::CopyTree(dir.Path("nothing/*.*"), dir.Path("flat"), true, false), 0);
}

TEST(CIOFileSystem, DeleteTreeAndDeepTrees)
{
    CTempFolder dir;
    for (const char* rel : {"t/a.txt", "t/b.log", "t/s/c.txt", "t/s/u/d.txt"})
        Make(dir, QString::fromLatin1(rel));
    // A link to a folder outside is removed as a link; the outside stays.
    const QString outside = Make(dir, "outside/keep.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(dir.Path("outside")).constData(),
                        QFile::encodeName(dir.Path("t/s/link")).constData()), 0);

    // c.txt matches the mask as well but lies in a subfolder, so without recursion it stays.
    EXPECT_EQ(CIOFileSystem::DeleteTree(dir.Path("t/*.txt"), false), 0);
    EXPECT_FALSE(Exists(dir.Path("t/a.txt")));
    EXPECT_TRUE(Exists(dir.Path("t/b.log")));
    EXPECT_TRUE(Exists(dir.Path("t/s/c.txt")));

    EXPECT_EQ(CIOFileSystem::DeleteTree(dir.Path("t/*.*"), true), 0);
    // Hidden and System are in the filter so that dot files and broken links would count as
    // leftovers. The folder named before the mask is emptied but not removed.
    EXPECT_TRUE(QDir(dir.Path("t")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden));
    EXPECT_TRUE(Exists(dir.Path("t")));
    EXPECT_TRUE(Exists(outside));

    // Deep nesting walks without recursion.
    QString rel = QStringLiteral("deep");
    for (int i = 0; i < 200; ++i)
        rel += QStringLiteral("/d");
    Make(dir, rel + QStringLiteral("/f.txt"));
    QDir().mkpath(dir.Path("deepcopy"));
    EXPECT_EQ(CIOFileSystem::CopyTree(dir.Path("deep/*.*"), dir.Path("deepcopy"), true, false), 0);
    // mid(4) drops the leading "deep" and leaves the nested part, which must appear unchanged
    // below the copy.
    EXPECT_TRUE(Exists(dir.Path("deepcopy") + rel.mid(4) + QStringLiteral("/f.txt")));
    EXPECT_EQ(CIOFileSystem::DeleteTree(dir.Path("deep/*.*"), true), 0);
    EXPECT_EQ(DeleteFolderContents(dir.Path("deepcopy/*.*"), true), 0);
    EXPECT_TRUE(QDir(dir.Path("deep")).isEmpty());
    EXPECT_TRUE(QDir(dir.Path("deepcopy")).isEmpty());
}

// A folder of the same disk bind-mounted inside the tree has the tree's device number: the
// removal still does not enter it, whether it empties a folder or removes a tree, and the
// mounted folder's files stay. Mounting needs root.
TEST(CIOFileSystem, TreeRemovalNeverEntersABindMountOfTheSameDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    CTempFolder dir;
    const QString kept = Make(dir, "outside/keep.txt");
    const QString keptDeep = Make(dir, "outside/sub/deep.txt");
    // The mount is undone whatever the test's end.
    struct BindMount
    {
        // Destroyed at the end of each row, also when an assertion or a skip leaves the test
        // early. MNT_DETACH takes the mount out of the tree at once, even if something still uses
        // it.
        QByteArray target;
        // Set only after the mount has succeeded, so a failed one is not undone.
        bool mounted = false;
        ~BindMount()
        {
            if (mounted)
                ::umount2(target.constData(), MNT_DETACH);
        }
    };
    const struct
    {
        const char* what;
        // Gets both descriptors because the two functions differ: one empties the folder it is
        // given, the other removes a name below its parent.
        std::function<int(int parent, int tree)> remove;
    } rows[] = {
        {"EmptyFolderAt", [](int, int tree) { return EmptyFolderAt(tree); }},
        {"RemoveTreeAt", [](int parent, int) { return RemoveTreeAt(parent, QByteArrayLiteral("tree")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Rebuilt for each row, as the removal before it may already have taken parts of the tree.
        Make(dir, "tree/a.txt");
        ASSERT_TRUE(QDir().mkpath(dir.Path("tree/in/m")));
        BindMount mount{QFile::encodeName(dir.Path("tree/in/m"))};
        if (::mount(QFile::encodeName(dir.Path("outside")).constData(), mount.target.constData(), nullptr, MS_BIND,
                    nullptr) != 0)
            GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        mount.mounted = true;
        // Without this check a mount that shows nothing would let the test pass, since the files
        // outside would survive anyway.
        ASSERT_TRUE(Exists(dir.Path("tree/in/m/keep.txt")));
        const int parent = ::open(QFile::encodeName(dir.Path("")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int tree = ::open(QFile::encodeName(dir.Path("tree")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(parent, 0);
        ASSERT_GE(tree, 0);
        // The refusal comes back as the errno value itself, not as -1.
        EXPECT_EQ(row.remove(parent, tree), EXDEV);
        ::close(tree);
        ::close(parent);
        EXPECT_TRUE(Exists(kept));
        EXPECT_TRUE(Exists(keptDeep));
    }
}

TEST(CIOFindFile, WalksMatchingEntriesAndThrowsUninitialised)
{
    CTempFolder dir;
    Make(dir, "w/A.TXT");
    Make(dir, "w/b.log");
    QDir().mkpath(dir.Path("w/sub"));

    CIOFindFile finder;
    // The mask follows the last separator, here a backslash, and ignores case, so *.txt finds
    // A.TXT.
    finder.InitPathW(dir.Path("w") + QStringLiteral("\\*.txt"));
    QString full, name;
    // Starts as true so that the false checked below must have been written by the call.
    bool isFolder = true;
    ASSERT_EQ(finder.NextString(full, name, isFolder), 0);
    EXPECT_EQ(name, QStringLiteral("A.TXT"));
    EXPECT_EQ(full, dir.Path("w/A.TXT"));
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(finder.NextString(full, name, isFolder), -1);

    // Init on a used finder starts a new walk, although the one before had reached its end.
    finder.InitW(dir.Path("w"), QStringLiteral("*.*"));
    QStringList names;
    int folder = 0;
    while (finder.NextW(nullptr, &name, &folder) == 0)
        names.append(folder ? name + u'/' : name);
    names.sort();
    // The mask *.* also takes names without a dot, such as sub, and the entries for the folder
    // itself and its parent. In the sorted list "../" comes before "./", because a dot sorts
    // before a slash.
    EXPECT_EQ(names, (QStringList{"../", "./", "A.TXT", "b.log", "sub/"}));

    CIOFindFile fresh;
    // A walk that was never given a folder is a programming error and throws, while a folder that
    // does not exist, as below, simply ends at once with -1.
    try {
        fresh.NextW(nullptr, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const KvrException& e) {
        EXPECT_STREQ(e.what(), "CIOFindFile::NextW: CIOFile was initialized by InitA");
    }
    CIOFindFile missing;
    missing.InitW(dir.Path("nope"), QStringLiteral("*"));
    EXPECT_EQ(missing.NextW(nullptr, nullptr, nullptr), -1);
}

TEST(CIOFileSystem, MaskMatchingAndSafeFormat)
{
    EXPECT_TRUE(MatchFileMask(u"Readme", u"*.*"));
    EXPECT_TRUE(MatchFileMask(u"a.TXT", u"*.txt"));
    EXPECT_TRUE(MatchFileMask(u"abc.txt", u"a?c*"));
    EXPECT_FALSE(MatchFileMask(u"abc.txt", u"*.log"));
    // The question mark needs exactly one character: it takes the b, and nothing is left for the
    // c.
    EXPECT_FALSE(MatchFileMask(u"ab", u"a?c"));
    // Several stars over a long run of equal letters: a matcher that tried every way to divide
    // them would take very long before it answered.
    EXPECT_TRUE(MatchFileMask(u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*b"));

    QString out = QStringLiteral("keep");
    EXPECT_EQ(SafeFormatW(out, 10, u"%s-%d", QStringLiteral("ab"), 12), 5);
    EXPECT_EQ(out, QStringLiteral("ab-12"));
    // The limit includes the terminator: "ab-12" has 5 characters and needs 6, so 10 is enough and
    // 5 fails. A limit of 0 fails for any text.
    EXPECT_EQ(SafeFormatW(out, 5, u"%s-%d", QStringLiteral("ab"), 12), -1);
    EXPECT_EQ(SafeFormatW(out, 0, u"x"), -1);
    out = QStringLiteral("keep");
    // An empty format returns 0 and leaves the target as it was; it does not clear it.
    EXPECT_EQ(SafeFormatW(out, 10, u""), 0);
    EXPECT_EQ(out, QStringLiteral("keep"));
}

// ---------------------------------------------------------------------------------------------
// Folders

TEST(Folders, MakeDirAndItsMessage)
{
    ServicesFixture f;
    EXPECT_TRUE(MakeDir(f.dir.Path("n1/n2/n3")));
    EXPECT_TRUE(QFileInfo(f.dir.Path("n1/n2/n3")).isDir());
    EXPECT_TRUE(MakeDir(f.dir.Path("n1"))); // existing: true, no message
    EXPECT_TRUE(f.services.MessageBoxes().empty());

    // The parent is a regular file, so making the folder has to fail, for root as well.
    const QString blocked = Make(f.dir, "file") + QStringLiteral("/sub");
    // With false as second argument the failure is only returned; the default, used two lines
    // below, also shows a message box.
    EXPECT_FALSE(MakeDir(blocked, false));
    EXPECT_TRUE(f.services.MessageBoxes().empty());
    EXPECT_FALSE(MakeDir(blocked));
    ASSERT_EQ(f.services.MessageBoxes().size(), 1u);
    const auto box = f.services.MessageBoxes().front();
    // The path appears in the message as the caller gave it.
    EXPECT_TRUE(box.content.startsWith(QStringLiteral("A(z) \"") + blocked + QStringLiteral("\" könyvtár létrehozása nem sikerült!\n")))
        << box.content.toStdString();
    EXPECT_GT(box.content.size(), box.content.indexOf(u'\n') + 1); // the system's reason follows
    EXPECT_EQ(box.title, QStringLiteral("Quillon"));
    EXPECT_EQ(box.commonButtons, platform::TDCBF_CLOSE_BUTTON);
    EXPECT_EQ(box.icon, platform::TD_ERROR_ICON);

    // A file where the folder should be is not "already exists".
    EXPECT_FALSE(MakeDir(f.dir.Path("file"), false));
}

// Run as an ordinary user: root writes into a read-only folder.
TEST(Folders, WritableProbeAndLastWriteTime)
{
    if (testsupport::RunAsOrdinaryUser())
        return;
    CTempFolder dir;
    EXPECT_TRUE(IsFolderWritable(dir.Path("")));
    // The probe writes a file of this name and must have removed it again.
    EXPECT_FALSE(Exists(dir.Path("test.prb")));
    // A "test.prb" already there is somebody's file: the probe takes another name and leaves it.
    Make(dir, "test.prb", "valakie");
    EXPECT_TRUE(IsFolderWritable(dir.Path("")));
    EXPECT_EQ(ReadAll(dir.Path("test.prb")), QByteArray("valakie"));
    // The full listing shows that the probe's file under its other name is gone too.
    EXPECT_EQ(QDir(dir.Path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"test.prb"});
    QFile::remove(dir.Path("test.prb"));
    EXPECT_FALSE(IsFolderWritable(dir.Path("missing")));
    QDir().mkpath(dir.Path("ro"));
    ::chmod(QFile::encodeName(dir.Path("ro")).constData(), 0555);
    EXPECT_FALSE(IsFolderWritable(dir.Path("ro")));
    ::chmod(QFile::encodeName(dir.Path("ro")).constData(), 0755);

    const QString file = Make(dir, "t.txt");
    QDateTime time;
    EXPECT_EQ(GetFileLastWriteTime(file, time), 0);
    EXPECT_LT(qAbs(time.secsTo(QDateTime::currentDateTime())), 120);
    QDateTime untouched(QDate(2000, 1, 1), QTime(0, 0));
    // The error number sits in the low 16 bits of an HRESULT: ENOENT is 2 on Linux, so this is
    // 0x80070002, negative as an int. The caller's time is not touched on failure.
    EXPECT_EQ(GetFileLastWriteTime(dir.Path("none"), untouched), static_cast<int>(0x80070000u | ENOENT));
    EXPECT_EQ(untouched, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// Every way out of the probe after it made its file leaves nothing behind but what another put
// at its name; a full disk is told apart from a missing permission.
TEST(Folders, WritableProbeRemovesItsFileOnEveryPath)
{
    // One way for the probe to go wrong, the errno value it must return and the file names that
    // may remain in the folder.
    struct Row
    {
        const char* name;
        std::function<void(const QString& probe)> between; // between the write and the append
        int writeError;                                      // every write fails with it
        int expected;
        QStringList left;
    };
    // The third row sets the write error from inside the hook, so the first write succeeds and
    // only the append fails. In the last two the probe's name no longer leads to its own file:
    // gone gives ENOENT, and another file in its place gives EEXIST and must not be deleted.
    const Row rows[] = {
        {"a full disk at the first write", {}, ENOSPC, ENOSPC, {}},
        {"the user's quota full at the first write", {}, EDQUOT, EDQUOT, {}},
        {"a full disk at the append", [](const QString&) { SetFolderProbeWriteError(ENOSPC); }, 0, ENOSPC, {}},
        {"the probe taken away before the append", [](const QString& probe) { QFile::remove(probe); }, 0, ENOENT, {}},
        {"the probe replaced before the append: what stands there stays",
         [](const QString& probe) {
             // The rename puts the other file at the probe's name in one step, so only test.prb
             // remains and masik is gone.
             const QString other = QFileInfo(probe).absolutePath() + QStringLiteral("/masik");
             QFile file(other);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.close();
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(probe).constData()), 0);
         },
         0, EEXIST, {QStringLiteral("test.prb")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CTempFolder dir;
        // The write error and the hook are global. They are set before the probe and cleared right
        // after it, so the next row and the later tests start without them.
        SetFolderProbeWriteError(row.writeError);
        SetFolderProbeHook(row.between);
        // An O_PATH descriptor only marks the place of the folder and cannot be read from.
        const int fd = ::open(QFile::encodeName(dir.Path("")).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const int result = ProbeFolderAt(fd, dir.Path(""));
        ::close(fd);
        SetFolderProbeHook({});
        SetFolderProbeWriteError(0);
        EXPECT_EQ(result, row.expected);
        // A used-up quota counts as a full disk; ENOENT and EEXIST do not.
        EXPECT_EQ(IsDiskFullError(result), row.expected == ENOSPC || row.expected == EDQUOT);
        EXPECT_EQ(QDir(dir.Path("")).entryList(QDir::Files | QDir::Hidden), row.left);
    }
    // IsFolderWritable says no, and leaves nothing either.
    CTempFolder dir;
    SetFolderProbeWriteError(ENOSPC);
    EXPECT_FALSE(IsFolderWritable(dir.Path("")));
    SetFolderProbeWriteError(0);
    EXPECT_TRUE(QDir(dir.Path("")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Folders, DeleteFolderContents)
{
    CTempFolder dir;
    for (const char* rel : {"c/a.txt", "c/b.log", "c/s/c.txt", "c/s/d.log", "c/s/u/e.txt"})
        Make(dir, QString::fromLatin1(rel));
    EXPECT_EQ(DeleteFolderContents(dir.Path("c/*.txt"), false), 0);
    EXPECT_FALSE(Exists(dir.Path("c/a.txt")));
    EXPECT_TRUE(Exists(dir.Path("c/b.log")));
    EXPECT_TRUE(Exists(dir.Path("c/s/c.txt"))); // subfolders left alone without R

    // With R, every subfolder is emptied by the same file pattern, then removal fails where
    // non-matching files remain.
    EXPECT_EQ(DeleteFolderContents(dir.Path("c/*.txt"), true), -1);
    EXPECT_FALSE(Exists(dir.Path("c/s/c.txt")));
    EXPECT_FALSE(Exists(dir.Path("c/s/u")));
    EXPECT_TRUE(Exists(dir.Path("c/s/d.log")));
    EXPECT_EQ(DeleteFolderContents(dir.Path("c/*.*"), true), 0);
    EXPECT_TRUE(QDir(dir.Path("c")).isEmpty());
}

TEST(Folders, IsPathInFolder)
{
    CTempFolder dir;
    const QString root = dir.Path("Root");
    Make(dir, "Root/file.txt");
    // Its name begins with "Root", so a comparison of bare string starts would wrongly take it for
    // a folder inside.
    QDir().mkpath(dir.Path("RootSibling"));
    QDir().mkpath(dir.Path("Root/sub"));
    struct Case { QString path; bool inside; };
    // Paths are resolved before they are compared: ".." may lead out again, parts that do not
    // exist yet are allowed, and backslashes count as separators. The root itself is inside, with
    // or without a closing slash; an empty path is not.
    const Case cases[] = {
        {root + "/file.txt", true},
        {root, true},
        {root + "/", true},
        {dir.Path("RootSibling"), false},
        {dir.Path("root/sub"), false},                // compared exactly: another folder
        {root + "/../RootSibling/x.txt", false},      // ".." resolved
        {root + "/sub/../../outside.txt", false},
        {root + "/sub/./new/deeper/file.txt", true},  // not yet existing parts
        {root + "\\sub\\x.txt", true},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInFolder(c.path, root), c.inside) << c.path.toStdString();

    // A link inside the folder that points outside is outside.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.Path("RootSibling")).constData(),
                        QFile::encodeName(dir.Path("Root/escape")).constData()), 0);
    // x.txt does not exist, but the link before it does and is resolved, which leads to
    // RootSibling.
    EXPECT_FALSE(IsPathInFolder(root + "/escape/x.txt", root));
}

TEST(Folders, CleanPathComponents)
{
    struct Case { QString in, out; };
    // Forbidden characters are removed, not replaced, and a colon survives only after a drive
    // letter. Doubled slashes shrink to one, except the two that open a network path. The parts
    // "." and ".." are dropped without taking back the folder before them: rel/../x/./y gives
    // rel/x/y.
    const Case cases[] = {
        {"C:\\dir?\\fi*le.txt", "C:/dir/file.txt"},
        {"/home//u<s>er/a|b", "/home/user/ab"},
        {"\\\\server\\share\\a:b\\c", "//server/share/ab/c"},
        {"rel/../x/./y", "rel/x/y"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        QString p = c.in;
        CleanPathComponents(p);
        EXPECT_EQ(p, c.out) << c.in.toStdString();
    }
}

TEST(Folders, LastUsedFolders)
{
    ServicesFixture f;
    const QString docs = f.dir.Path("docs");
    const QString common = f.dir.Path("common");
    QDir().mkpath(docs + "/cases");
    QDir().mkpath(common);
    // The provider holds references to docs and common, so it must be cleared before they go out
    // of scope.
    SetOpenFileRootProvider([&](int kind) { return kind == DOCORIGIN_COMMON ? common : docs; });

    QString folder;
    // Nothing is stored yet, so the root for this kind is returned.
    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_PRIVATE, folder));
    EXPECT_EQ(folder, docs);
    EXPECT_TRUE(SetOpenFileFolder(DOCORIGIN_PRIVATE, docs + "/cases"));
    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_PRIVATE, folder));
    EXPECT_EQ(folder, docs + "/cases");
    EXPECT_EQ(f.services.Profile().GetProfileString("OpenFile", "Private"), docs + "/cases");

    // Accepted without complaint, but the folder lies outside the root, so reading gives the root
    // again.
    EXPECT_TRUE(SetOpenFileFolder(DOCORIGIN_PRIVATE, f.dir.Path("elsewhere")));
    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_PRIVATE, folder));
    EXPECT_EQ(folder, docs);

    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_SYSTEM, folder));
    EXPECT_TRUE(folder.isEmpty());
    // This kind is not tied to a root: it starts empty and gives back a folder outside docs.
    EXPECT_TRUE(SetOpenFileFolder(DOCORIGIN_SYSTEM, "/any/where"));
    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_SYSTEM, folder));
    EXPECT_EQ(folder, QStringLiteral("/any/where"));

    // An unknown kind is refused both for reading and for writing.
    EXPECT_FALSE(GetOpenFileFolder(4711, folder));
    EXPECT_FALSE(SetOpenFileFolder(4711, "/x"));
    SetOpenFileRootProvider({});
}

TEST(Folders, HimetricConversions)
{
    // 2540 units are one inch, so at 96 dots per inch 2540 gives 96 and 1270 gives 48.
    EXPECT_EQ(HimetricToDP(96, 96, QPoint(2540, 1270)), QPoint(96, 48));
    EXPECT_EQ(DPToHimetric(96, 96, QPoint(96, 48)), QPoint(2540, 1270));
    // The sign is kept, and 13 * 96 / 2540 is about 0.49, which gives 0.
    EXPECT_EQ(HimetricToDP(96, 96, QSize(-2540, 13)), QSize(-96, 0));
    // Each axis has its own resolution: the same 2540 units are 96 dots across and 192 down.
    EXPECT_EQ(HimetricToDPRect(96, 192, QRect(0, 0, 2540, 2540)), QRect(0, 0, 96, 192));
    EXPECT_EQ(DPToHimetricRect(96, 96, QRect(96, 96, 96, 96)), QRect(2540, 2540, 2540, 2540));
    // A resolution of 0 gives an empty point instead of a division by zero.
    EXPECT_EQ(DPToHimetric(0, 96, QPoint(5, 5)), QPoint());
}

TEST(Folders, LastUsedFolderKeptWhenTheRootIsUnknown)
{
    ServicesFixture f;
    // An empty root stands for one that is not known at the moment.
    SetOpenFileRootProvider([](int) { return QString(); });
    QString folder;
    EXPECT_FALSE(GetOpenFileFolder(DOCORIGIN_COMMON, folder)); // nothing stored, no root
    EXPECT_TRUE(folder.isEmpty());
    const QString stored = f.dir.Path("cases");
    EXPECT_TRUE(SetOpenFileFolder(DOCORIGIN_COMMON, stored));
    // With no root to compare against, the stored folder is returned as it is, although it was
    // never made on disk.
    EXPECT_TRUE(GetOpenFileFolder(DOCORIGIN_COMMON, folder));
    EXPECT_EQ(folder, stored);
    SetOpenFileRootProvider({});
}
