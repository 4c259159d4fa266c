/*
 * Checks how paths are joined and converted to forward slashes, where the known folders are found,
 * and how folders are created. Known folders depend on environment variables and the desktop's
 * user-dirs file, so those tests change the environment through CEnvironmentGuard and point it at
 * temporary folders. The guard puts the old values back when it goes out of scope, also when an
 * assertion ends the test early. The environment belongs to the whole process, so these tests must
 * not run beside other threads that use it.
 */
#include "platform/Paths.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <string>

using namespace platform;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class CEnvironmentGuard
{
public:
    ~CEnvironmentGuard()
    {
        for (const auto& [name, value] : m_saved) {
            // A variable that was set but empty is restored as empty, and one that was missing is
            // removed again; the flag tells the two apart.
            if (value.first)
                qputenv(name.c_str(), value.second);
            else
                qunsetenv(name.c_str());
        }
    }
    void Set(const char* name, const QString& value)
    {
        // Must come before the change, or the new value would be saved as the old one.
        Save(name);
        qputenv(name, value.toLocal8Bit());
    }
    void Unset(const char* name)
    {
        Save(name);
        qunsetenv(name);
    }

private:
    void Save(const char* name)
    {
        // Saves on the first change alone. When QUILLON_HOME is set twice in a test, the second
        // call would otherwise replace the original value with the test's first one.
        if (!m_saved.count(name))
            m_saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    // Variable name, then whether it was set, then its value.
    std::map<std::string, std::pair<bool, QByteArray>> m_saved;
};

} // namespace

TEST(Paths, JoinPathTable)
{
    struct Case { const char16_t* folder; const char16_t* name; const char16_t* expected; };
    // Separators where the two parts meet shrink to one, so "/data//" and "//x/y.ini" give
    // "/data/x/y.ini". If one part is empty the other comes back unchanged, as "a/" does with its
    // slash, and a folder of "/" stays the root.
    const Case cases[] = {
        {u"a", u"b", u"a/b"},
        {u"a/", u"b", u"a/b"},
        {u"a", u"/b", u"a/b"},
        {u"/data//", u"//x/y.ini", u"/data/x/y.ini"},
        {u"", u"b", u"b"},
        {u"a/", u"", u"a/"},
        {u"", u"", u""},
        {u"/", u"etc", u"/etc"},
        {u"/home/Ügyvéd", u"Mappa ő/f.txt", u"/home/Ügyvéd/Mappa ő/f.txt"},
    };
    for (const Case& c : cases) {
        const QString folder = QString::fromUtf16(c.folder);
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(JoinPath(folder, name), QString::fromUtf16(c.expected)) << folder.toStdString() << " + " << name.toStdString();
    }
}

TEST(Paths, ToSlashesTable)
{
    struct Case { const char16_t* path; const char16_t* expected; };
    // Backslashes are swapped one for one, with no cleaning up: the two that start a network path
    // stay two, and a closing one is kept.
    const Case cases[] = {
        {u"C:\\Iratok\\kérelem.xml", u"C:/Iratok/kérelem.xml"},
        {u"\\\\szerver\\megosztas\\", u"//szerver/megosztas/"},
        {u"already/slashes", u"already/slashes"},
        {u"mixed\\and/both", u"mixed/and/both"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSlashes(QString::fromUtf16(c.path)), QString::fromUtf16(c.expected));
}

TEST(Paths, QuillonHomeRootsEveryFolderAndIsReadOnEachCall)
{
    testsupport::CTempFolder first;
    testsupport::CTempFolder second;
    CEnvironmentGuard env;
    // The added slash must not lead to a double slash in the results.
    env.Set("QUILLON_HOME", first.Path(QString()) + QStringLiteral("/"));
    const QString root = QDir::cleanPath(first.Path(QString()));

    // Both document kinds share one folder here; there is no separate common one.
    const std::pair<KnownFolder, const char*> folders[] = {
        {KnownFolder::AppData, "data"},          {KnownFolder::CommonData, "common"},
        {KnownFolder::Documents, "documents"},   {KnownFolder::CommonDocuments, "documents"},
        {KnownFolder::Config, "config"},         {KnownFolder::Temp, "tmp"},
    };
    for (const auto& [folder, below] : folders)
        EXPECT_EQ(KnownFolderPath(folder), root + QLatin1Char('/') + QLatin1String(below)) << below;

    // A cached root would still give the first folder.
    env.Set("QUILLON_HOME", second.Path(QString()));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Config), QDir::cleanPath(second.Path(QStringLiteral("config"))));
}

TEST(Paths, XdgFoldersWithoutQuillonHome)
{
    testsupport::CTempFolder home;
    const QString h = QDir::cleanPath(home.Path(QString()));
    CEnvironmentGuard env;
    // Has to be missing, since it would otherwise decide all the folders and the XDG variables
    // would not be looked at.
    env.Unset("QUILLON_HOME");
    env.Set("HOME", h);
    env.Unset("XDG_DATA_HOME");
    // The XDG rules tell programs to ignore relative paths, so the expected folder is the default,
    // .config under HOME.
    env.Set("XDG_CONFIG_HOME", QStringLiteral("relative/ignored"));
    env.Unset("XDG_DOCUMENTS_DIR");
    env.Set("TMPDIR", h + QStringLiteral("/tmp/"));

    EXPECT_EQ(KnownFolderPath(KnownFolder::AppData), h + QStringLiteral("/.local/share/quillon"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::CommonData), h + QStringLiteral("/.local/share/quillon/common"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Config), h + QStringLiteral("/.config/quillon"));
    // With neither the variable nor a user-dirs file, the English default name is used.
    EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), h + QStringLiteral("/Documents"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Temp), h + QStringLiteral("/tmp"));

    // The desktop's user-dirs file names the (localised) documents folder.
    ASSERT_TRUE(EnsureFolder(h + QStringLiteral("/.config")));
    // The reader has to skip the comment and the desktop entry, take off the quotes and replace
    // $HOME. The file is written after the first lookups, so finding the new name also shows that
    // it is read again on later calls.
    home.Write(QStringLiteral(".config/user-dirs.dirs"),
               QByteArray("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Asztal\"\n"
                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumentumok\"\n"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), h + QStringLiteral("/Dokumentumok"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::CommonDocuments), h + QStringLiteral("/Dokumentumok"));

    env.Set("XDG_DATA_HOME", h + QStringLiteral("/xdgdata"));
    env.Set("XDG_CONFIG_HOME", h + QStringLiteral("/xdgconfig"));
    env.Set("XDG_DOCUMENTS_DIR", h + QStringLiteral("/Iratok"));
    // Without TMPDIR the temporary folder falls back to /tmp.
    env.Unset("TMPDIR");
    EXPECT_EQ(KnownFolderPath(KnownFolder::AppData), h + QStringLiteral("/xdgdata/quillon"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Config), h + QStringLiteral("/xdgconfig/quillon"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Documents), h + QStringLiteral("/Iratok"));
    EXPECT_EQ(KnownFolderPath(KnownFolder::Temp), QStringLiteral("/tmp"));
}

TEST(Paths, EnsureFolder)
{
    testsupport::CTempFolder tmp;
    // Three missing levels, with a space and an accent in the last.
    const QString nested = tmp.Path(QStringLiteral("a/b/Mappa ő"));
    EXPECT_TRUE(EnsureFolder(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(EnsureFolder(nested)); // already there

    const QString file = tmp.Write(QStringLiteral("file"), "x");
    // A path that exists but is a plain file counts as failure, and so does a folder asked for
    // below that file.
    EXPECT_FALSE(EnsureFolder(file));
    EXPECT_FALSE(EnsureFolder(file + QStringLiteral("/below")));
    EXPECT_FALSE(EnsureFolder(QString()));
}

TEST(Paths, ProgramFolderHoldsTheRunningProgram)
{
    const QString folder = ProgramFolder();
    EXPECT_TRUE(QFileInfo(folder).isAbsolute());
    // Looks for the running executable inside the returned folder, so an absolute but wrong folder
    // fails too.
    EXPECT_TRUE(QFileInfo::exists(JoinPath(folder, QFileInfo(QCoreApplication::applicationFilePath()).fileName())));
}
