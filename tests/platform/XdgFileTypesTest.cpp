/*
 * Registers the file types under a temporary share folder, then reads, edits or deletes the files
 * written there to pin down what Check says about them. Check gives -1 for a missing or altered
 * registration, 0 for a sound one and 1 for one of a newer version. gtest builds a new fixture for
 * each TEST_F, so no registration carries over from one test to the next. The last test needs no
 * disk: it only compares quoted command lines.
 */
#include "platform/CXdgFileTypes.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using platform::CXdgFileTypes;
using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// `home` must stay declared before `types`, whose initializer already asks it for the share path.
struct XdgFixture : ::testing::Test
{
    CTempFolder home;
    CXdgFileTypes types{home.Path(QStringLiteral("share"))};
    // A program path with a blank, quotes and a '$': it must stay one quoted argument.
    QString program = QStringLiteral("/opt/Quillon 4/bin/quillon\"$x");

    QString Entry() { return types.DesktopEntryPath(QStringLiteral("KvrEditor.Document")); }
    void Replace(const QString& path, const QByteArray& from, const QByteArray& to)
    {
        // The file must still hold `from`, or a case could pass without having changed anything. A
        // failed ASSERT leaves only this helper; the calling test runs on.
        QByteArray text = ReadAll(path);
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

TEST_F(XdgFixture, RegisteredTypeChecksSound)
{
    QString registered, reason;
    EXPECT_EQ(types.Check(QStringLiteral("4.0.0.0"), registered, &reason), -1); // nothing yet
    ASSERT_TRUE(types.Register(program, QStringLiteral("4.0.0.0")));
    EXPECT_EQ(types.Check(QStringLiteral("4.0.0.0"), registered, &reason), 0) << reason.toStdString();
    // An older registration elsewhere still counts as sound.
    EXPECT_EQ(types.Check(QStringLiteral("5.1"), registered), 0);
    // One Register call writes the entries of both document types.
    EXPECT_TRUE(QFile::exists(types.DesktopEntryPath(QStringLiteral("Quillon.Document"))));
    const QByteArray service = ReadAll(types.DBusServicePath());
    EXPECT_TRUE(service.contains("{CD629532-F4AE-4188-84E3-B638BA716011}"));
    EXPECT_TRUE(types.DBusServicePath().endsWith(QStringLiteral("/dbus-1/services/Quillon.Application.service")));
    // The line feeds on both sides make this a whole-line match, and the name must equal the base
    // name of the service file.
    EXPECT_TRUE(service.contains("\nName=Quillon.Application\n"));
    EXPECT_TRUE(service.contains("\nExec='/opt/Quillon 4/bin/quillon\"$x' -Automation\n"));

    // Only ".vyx" is registered: no other pattern anywhere.
    const QByteArray mime = ReadAll(types.MimePackagePath());
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.vyx\"/>"));
    EXPECT_EQ(mime.count("<glob"), 1);
    for (const char* other : {"pdf", "cwx", "htm", "mht"}) {
        EXPECT_FALSE(mime.contains(other));
        EXPECT_FALSE(ReadAll(Entry()).contains(other));
    }
    // The program path reads back as one argument, followed by the file.
    const QStringList args = CXdgFileTypes::ParseExecLine(CXdgFileTypes::ExecLine(program));
    // ParseExecLine has to undo the quoting of ExecLine, so the comparison is with the raw path;
    // `%f` comes back unexpanded.
    EXPECT_EQ(args, (QStringList{program, QStringLiteral("%f")}));
}

TEST_F(XdgFixture, TamperedOrNewerRegistrations)
{
    struct Case { const char* file; QByteArray from, to; int result; const char* reason; };
    const Case cases[] = {
        {"entry", "Name=KvrEditor Dokumentum", "Name=Other", -1, "Invalid filetype"},
        {"entry", "Icon=quillon", "Icon=evil", -1, "Different iconindex"},
        {"entry", "\" %f", "\" %u --evil", -1, "Different or missing arg for open"},
        {"entry", "MimeType=application/vyx;", "MimeType=text/plain;", -1, ".vyx"},
        {"mime", "*.vyx", "*.pdf", -1, ".vyx"},
        {"entry", "X-Quillon-Version=4.0.0.0", "X-Quillon-Version=4.1", 1, ""},
        {"entry", "Name=KvrEditor Dokumentum", "Name=kvreditor dokumentum", 0, ""},
    };
    for (const Case& c : cases) {
        // Registering again undoes the edit of the previous round; otherwise its reason would be
        // reported for the next case too.
        ASSERT_TRUE(types.Register(program, QStringLiteral("4.0.0.0")));
        Replace(QString::fromUtf8(c.file) == u"mime" ? types.MimePackagePath() : Entry(), c.from, c.to);
        QString registered, reason;
        EXPECT_EQ(types.Check(QStringLiteral("4.0.0.0"), registered, &reason), c.result) << c.to.toStdString();
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
        if (c.result == 1) {
            EXPECT_EQ(registered, program);
        }
    }
    QFile::remove(types.MimePackagePath());
    QString registered;
    // Register also has to succeed when the MIME package is gone. With the entries fresh again,
    // the second removal alone accounts for the -1.
    ASSERT_TRUE(types.Register(program, QStringLiteral("4.0.0.0")));
    QFile::remove(types.MimePackagePath());
    EXPECT_EQ(types.Check(QStringLiteral("4.0.0.0"), registered), -1);
}

TEST_F(XdgFixture, UnregisteringRemovesTheServiceFileAndAnOlderOne)
{
    // A file of an older registration under another name started a window that never took the
    // bus name: registering replaces it.
    const QString legacy = home.Path(QStringLiteral("share/dbus-1/services/org.quillon.KvrEditor.service"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(legacy).absolutePath()));
    home.Write(QStringLiteral("share/dbus-1/services/org.quillon.KvrEditor.service"), "[D-BUS Service]\n");
    ASSERT_TRUE(types.Register(program, QStringLiteral("4.0.0.0")));
    EXPECT_FALSE(QFile::exists(legacy));
    ASSERT_TRUE(QFile::exists(types.DBusServicePath()));
    EXPECT_TRUE(types.UnregisterAutomation());
    EXPECT_FALSE(QFile::exists(types.DBusServicePath()));
    // The file types stay.
    QString registered;
    // Check does not judge the service file, so it still gives 0 after that was removed.
    EXPECT_EQ(types.Check(QStringLiteral("4.0.0.0"), registered), 0);
    EXPECT_TRUE(types.UnregisterAutomation()) << "nothing to remove is no failure";
}

// Inside single quotes a blank, `$`, `"` and backslash stand for themselves. A single quote has to
// close the quoting, follow as `\'` and open it again: o'k becomes 'o'\''k'.
TEST(XdgServiceExecLine, QuotedAsTheBusSplitsIt)
{
    const struct
    {
        const char* program;
        const char* exec;
    } rows[] = {
        {"/usr/bin/quillon", "'/usr/bin/quillon' -Automation"},
        {"/opt/My Apps/quillon", "'/opt/My Apps/quillon' -Automation"},
        {"/opt/o'k/$x\\\"q", "'/opt/o'\\''k/$x\\\"q' -Automation"},
        {"/opt/a\nb/quillon", ""},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CXdgFileTypes::ServiceExecLine(QString::fromUtf8(row.program)), QString::fromUtf8(row.exec)) << row.program;
}

} // namespace
