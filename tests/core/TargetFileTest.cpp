// The one writer of files the user chose or a documents folder holds: links at the name and on
// the way below the common documents folder, a folder swapped between the check and the write,
// a link planted just before the write, the user's own links elsewhere.

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KestrinFileSystem/CTargetFile.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

void Link(const QString& target, const QString& at)
{
    QFile::remove(at);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0)
        << at.toStdString();
}

struct TargetFileFixture : ::testing::Test
{
    CTempFolder folder;
    QString common, secret;

    void SetUp() override
    {
        for (const char* sub : {"common/Ugyfelek", "own/alma", "private"})
            QDir().mkpath(folder.Path(QString::fromLatin1(sub)));
        common = folder.Path(QStringLiteral("common"));
        secret = folder.Write(QStringLiteral("private/titok.vyx"), "titok");
        SetCommonDocumentsFolderSource([this] { return common; });
    }
    void TearDown() override
    {
        SetCommonDocumentsFolderSource({});
        SetTargetWriteHook({});
        EXPECT_EQ(ReadAll(secret), QByteArray("titok"));
    }
    // Opens and writes "új" in one go; the error ("" on success).
    QString Save(const QString& path)
    {
        QString error;
        WriteFileSafely(path, "új", error);
        return error;
    }
};

} // namespace

// Each row: what stands in the folders, the path saved, and whether the write is refused with
// the link message (else it succeeds and the written file holds the bytes).
TEST_F(TargetFileFixture, LinksOnTheWayAndAtTheNameByTheRule)
{
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
        QString path;
        bool refused;
        QString written; // where the bytes land when not refused
    };
    const QString own = folder.Path(QStringLiteral("own/"));
    const Row rows[] = {
        {"a new file in the own folder", [] {}, own + QStringLiteral("a.vyx"), false, own + QStringLiteral("a.vyx")},
        {"a link at the name in the common folder",
         [&] { Link(secret, common + QStringLiteral("/Ügyfél.vyx")); },
         common + QStringLiteral("/Ügyfél.vyx"), true, {}},
        {"a dangling link at the name in the common folder",
         [&] { Link(folder.Path(QStringLiteral("private/uj.vyx")), common + QStringLiteral("/b.vyx")); },
         common + QStringLiteral("/b.vyx"), true, {}},
        {"a folder link planted below the common folder",
         [&] {
             QDir(common + QStringLiteral("/Ugyfelek")).removeRecursively();
             Link(folder.Path(QStringLiteral("private")), common + QStringLiteral("/Ugyfelek"));
         },
         common + QStringLiteral("/Ugyfelek/titok.vyx"), true, {}},
        {"the same folder link reached through \"..\"",
         [] {},
         common + QStringLiteral("/x/../Ugyfelek/titok.vyx"), true, {}},
        {"the user's own link elsewhere is written at its target",
         [&] { Link(own + QStringLiteral("alma/cel.vyx"), own + QStringLiteral("sajat.vyx")); },
         own + QStringLiteral("sajat.vyx"), false, own + QStringLiteral("alma/cel.vyx")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        const QString error = Save(row.path);
        if (row.refused) {
            EXPECT_EQ(error, LinkRefusedMessage());
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(ReadAll(row.written), QByteArray("új"));
        }
        EXPECT_EQ(ReadAll(secret), QByteArray("titok"));
        EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("private/uj.vyx"))));
    }
    // The own link stays a link.
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("sajat.vyx")).isSymLink());
}

// Another user's link outside the common folder is not followed either.
TEST_F(TargetFileFixture, AnotherUsersLinkIsRefusedEverywhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a link of another owner needs root";
    const QString at = folder.Path(QStringLiteral("own/idegen.vyx"));
    Link(secret, at);
    ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), 4242, 4242), 0);
    EXPECT_EQ(Save(at), LinkRefusedMessage());
    EXPECT_TRUE(QFileInfo(at).isSymLink());
}

// The common folder's rule follows its real folder, whichever name reaches it; another user's
// folder link is followed nowhere, the user's own and root's are followed outside the common
// folder. Links of another owner need root to make: those rows run only as root.
TEST_F(TargetFileFixture, FolderLinksOnTheWayByTheRealFolderAndTheirOwner)
{
    const auto linkOwnedBy = [](const QString& target, const QString& at, uid_t owner) {
        Link(target, at);
        if (owner != ::geteuid()) {
            ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
        }
    };
    const QString own = folder.Path(QStringLiteral("own"));
    const QString other = folder.Path(QStringLiteral("other"));
    QDir().mkpath(other);
    struct Row
    {
        const char* name;
        bool needsRoot;
        std::function<void()> arrange;
        QString path;
        bool refused;
        QString written;
    };
    const Row rows[] = {
        {"the common folder reached through the user's own link: a link below it is refused", false,
         [&] {
             Link(common, own + QStringLiteral("/kozos"));
             QDir(common + QStringLiteral("/Ugyfelek")).removeRecursively();
             Link(folder.Path(QStringLiteral("private")), common + QStringLiteral("/Ugyfelek"));
         },
         own + QStringLiteral("/kozos/Ugyfelek/titok.vyx"), true, {}},
        {"the common folder reached through the user's own link: a link at the name is refused", false,
         [&] { Link(secret, common + QStringLiteral("/cel.vyx")); }, own + QStringLiteral("/kozos/cel.vyx"), true, {}},
        {"the common folder reached through the user's own link: a plain file is written", false, [] {},
         own + QStringLiteral("/kozos/uj.vyx"), false, common + QStringLiteral("/uj.vyx")},
        {"the user's own folder link outside the common folder is followed", false,
         [&] { Link(own + QStringLiteral("/alma"), other + QStringLiteral("/sajat")); },
         other + QStringLiteral("/sajat/a.vyx"), false, own + QStringLiteral("/alma/a.vyx")},
        {"another user's folder link outside the common folder is refused", true,
         [&] { linkOwnedBy(folder.Path(QStringLiteral("private")), other + QStringLiteral("/idegen"), 4242); },
         other + QStringLiteral("/idegen/titok.vyx"), true, {}},
        {"another user's folder link further up the path is refused", true,
         [&] { linkOwnedBy(own, other + QStringLiteral("/fent"), 4242); },
         other + QStringLiteral("/fent/alma/uj.vyx"), true, {}},
        {"root's folder link outside the common folder is followed", true,
         [&] { linkOwnedBy(own + QStringLiteral("/alma"), other + QStringLiteral("/rendszer"), 0); },
         other + QStringLiteral("/rendszer/b.vyx"), false, own + QStringLiteral("/alma/b.vyx")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && testsupport::SkipRowWithoutRoot(row.name))
            continue;
        row.arrange();
        const QString error = Save(row.path);
        if (row.refused) {
            EXPECT_EQ(error, LinkRefusedMessage());
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(ReadAll(row.written), QByteArray("új"));
        }
        EXPECT_EQ(QDir(folder.Path(QStringLiteral("private"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("titok.vyx")});
    }
    EXPECT_FALSE(QFileInfo::exists(own + QStringLiteral("/alma/uj.vyx")));
}

// The user's own read-only file is replaced (the save asked first) and becomes writable for its
// owner; another user's file the user may not write stays as it was. Run as an ordinary user.
TEST(TargetFileOwnership, OwnReadOnlyFileIsReplacedAnotherUsersIsNot)
{
    if (testsupport::RunAsOrdinaryUser([](const QString& shared) {
            const QString path = shared + QStringLiteral("/idegen.vyx");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("idegen");
            file.close();
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }))
        return;
    CTempFolder folder;
    const QString own = folder.Write(QStringLiteral("sajat.vyx"), "régi");
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0444), 0);
    QString error;
    EXPECT_TRUE(WriteFileSafely(own, "új", error)) << error.toStdString();
    EXPECT_EQ(ReadAll(own), QByteArray("új"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    const QString shared = testsupport::OrdinaryUserFixture();
    if (shared.isEmpty())
        GTEST_SKIP() << "another user's file needs root to make";
    const QString foreign = shared + QStringLiteral("/idegen.vyx");
    EXPECT_FALSE(WriteFileSafely(foreign, "új", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(foreign), QByteArray("idegen"));
    EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("idegen.vyx")});
}

// A common folder that is itself a link (an administrator's choice) keeps working, by its
// configured path and by its real one; a link below it is refused by either.
TEST_F(TargetFileFixture, ACommonFolderThatIsALinkKeepsWorking)
{
    const QString real = common;
    common = folder.Path(QStringLiteral("kozos"));
    Link(real, common);
    EXPECT_EQ(Save(common + QStringLiteral("/Ugyfelek/a.vyx")), QString());
    EXPECT_EQ(ReadAll(real + QStringLiteral("/Ugyfelek/a.vyx")), QByteArray("új"));
    QDir(real + QStringLiteral("/Ugyfelek")).removeRecursively();
    Link(folder.Path(QStringLiteral("private")), real + QStringLiteral("/Ugyfelek"));
    EXPECT_EQ(Save(common + QStringLiteral("/Ugyfelek/titok.vyx")), LinkRefusedMessage());
    EXPECT_EQ(Save(real + QStringLiteral("/Ugyfelek/titok.vyx")), LinkRefusedMessage());
    EXPECT_TRUE(IsBelowCommonDocuments(real + QStringLiteral("/Ugyfelek/titok.vyx")));
    EXPECT_FALSE(IsBelowCommonDocuments(folder.Path(QStringLiteral("kozos2/a.vyx"))));
}

// Between the check (the question) and the write: the folder renamed away and a link put in its
// place is refused; a link planted at the name after the last check is replaced, not followed.
TEST_F(TargetFileFixture, WhatChangesAfterTheCheckLeadsNowhere)
{
    const QString alma = folder.Path(QStringLiteral("own/alma"));
    CTargetFile file;
    QString error;
    ASSERT_TRUE(file.Open(alma + QStringLiteral("/titok.vyx"), error));
    EXPECT_FALSE(file.Exists());
    ASSERT_TRUE(QDir().rename(alma, alma + QStringLiteral("2")));
    Link(folder.Path(QStringLiteral("private")), alma);
    EXPECT_FALSE(file.Write(QByteArray("új"), error));
    EXPECT_EQ(error, LinkRefusedMessage());
    EXPECT_FALSE(QFileInfo::exists(alma + QStringLiteral("2/titok.vyx")));

    // The same below the common folder: the question's folder is replaced by a link.
    CTargetFile shared;
    ASSERT_TRUE(shared.Open(common + QStringLiteral("/Ugyfelek/titok.vyx"), error));
    ASSERT_TRUE(QDir().rename(common + QStringLiteral("/Ugyfelek"), common + QStringLiteral("/regi")));
    Link(folder.Path(QStringLiteral("private")), common + QStringLiteral("/Ugyfelek"));
    EXPECT_FALSE(shared.Write(QByteArray("új"), error));
    EXPECT_EQ(error, LinkRefusedMessage());

    // After the last check: the write renames its new file onto the planted link.
    const QString name = folder.Path(QStringLiteral("own/b.vyx"));
    SetTargetWriteHook([&](const QString& path) {
        EXPECT_EQ(path, name);
        Link(secret, path);
    });
    EXPECT_EQ(Save(name), QString());
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    EXPECT_EQ(ReadAll(name), QByteArray("új"));
}

// A link planted at the name after the target was opened (while the question is open) is refused
// by the write itself, in the common folder and elsewhere, over a new name and over a file: the
// link stays a link and nothing outside changes.
TEST_F(TargetFileFixture, TheWriteRefusesALinkPutAtTheNameAfterItWasOpened)
{
    for (const char* relative : {"common/Ugyfelek/c.vyx", "own/c.vyx"}) {
        for (bool fileThere : {false, true}) {
            SCOPED_TRACE(std::string(relative) + (fileThere ? " over a file" : " new"));
            const QString name = folder.Path(QString::fromLatin1(relative));
            QFile::remove(name);
            if (fileThere)
                folder.Write(QString::fromLatin1(relative), "régi");
            CTargetFile file;
            QString error;
            ASSERT_TRUE(file.Open(name, error)) << error.toStdString();
            Link(secret, name);
            EXPECT_FALSE(file.Write(QByteArray("új"), error));
            EXPECT_EQ(error, LinkRefusedMessage());
            EXPECT_TRUE(QFileInfo(name).isSymLink());
        }
    }
}

// The mode of the file replaced is kept (writable for its owner); nothing stays behind.
TEST_F(TargetFileFixture, AReplacedFileKeepsItsModeAndLeavesNoTemporaryFile)
{
    const QString path = folder.Write(QStringLiteral("own/m.vyx"), "régi");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_EQ(Save(path), QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(folder.Path(QStringLiteral("own"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("m.vyx")});
    // A folder at the name is an error, not a write.
    EXPECT_NE(Save(folder.Path(QStringLiteral("own/alma"))), QString());
}

// A write nobody asked the user about (kRefuseReadOnly) leaves a read-only file as it is, for
// root too (no owner's write bit is the read-only state, whoever runs the program); a writable
// one is replaced and keeps its mode. The saves' default replaces the own read-only file.
TEST_F(TargetFileFixture, AnUnaskedWriteLeavesReadOnlyFilesAsTheyAre)
{
    const struct
    {
        mode_t mode;
        CTargetFile::EReadOnlyTarget rule;
        bool written;
        mode_t after;
    } rows[] = {
        {0644, CTargetFile::kRefuseReadOnly, true, 0644},
        {0600, CTargetFile::kRefuseReadOnly, true, 0600},
        {0444, CTargetFile::kRefuseReadOnly, false, 0444},
        {0400, CTargetFile::kRefuseReadOnly, false, 0400},
        {0444, CTargetFile::kReplaceOwnReadOnly, true, 0644},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::number(row.mode, 8).toStdString() + (row.rule == CTargetFile::kRefuseReadOnly ? " refuse" : " replace"));
        const QString path = folder.Write(QStringLiteral("own/r.vyx"), "régi");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), row.mode), 0);
        QString error;
        EXPECT_EQ(WriteFileSafely(path, "új", error, CTargetFile::kKeepMode, row.rule), row.written) << error.toStdString();
        EXPECT_EQ(error.isEmpty(), row.written);
        EXPECT_EQ(ReadAll(path), row.written ? QByteArray("új") : QByteArray("régi"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, row.after);
        EXPECT_EQ(QDir(folder.Path(QStringLiteral("own"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.vyx")});
        ASSERT_TRUE(QFile::remove(path));
    }
}

// The tree copy's target root below the common folder through a planted folder link: nothing
// is copied into the link's folder.
TEST_F(TargetFileFixture, TheTreeCopysTargetRootFollowsTheRule)
{
    folder.Write(QStringLiteral("own/alma/a.vyx"), "a");
    QDir(common + QStringLiteral("/Ugyfelek")).removeRecursively();
    Link(folder.Path(QStringLiteral("private")), common + QStringLiteral("/Ugyfelek"));
    EXPECT_NE(CIOFileSystem::CopyTree(folder.Path(QStringLiteral("own/alma/*")), common + QStringLiteral("/Ugyfelek/"),
                                      true, false),
              0);
    EXPECT_FALSE(QFileInfo::exists(folder.Path(QStringLiteral("private/a.vyx"))));
}
