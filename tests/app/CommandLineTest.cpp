/*
 * Tests the splitting and joining of command lines, the options parsed from them, the recognition
 * of download folders, and the options kept in the profile. The command-line tests climb from
 * plain string functions to CKvrEditorApp::ProcessCmdParam, which takes a whole text and returns
 * path, title and origin. The settings tests share a fixture with one profile.ini in a temporary
 * folder: a test prepares that file or leaves it missing, opens a CProfileStore on it and builds
 * the settings or the application over the store. The trace, theConfig and theXmlChecker are
 * process-wide, so a flag a test changes there is set back by hand.
 */
#include "app/CAppSettings.h"
#include "app/CCommandLine.h"
#include "app/CKvrEditorApp.h"

#include "config/CConfig.h"
#include "core/Trace.h"
#include "platform/HeadlessAppServices.h"
#include "validation/CXmlChecker.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <utility>

using namespace platform;
using testsupport::CTempFolder;

namespace {

// Splitting has to undo joining. Only the resulting list is compared, so the way JoinCommandLine
// quotes its text may change freely.
TEST(CommandLine, SplitJoinRoundTrip)
{
    // The empty list and a list that begins with an empty string must stay distinct, so an empty
    // argument needs visible quotes in the joined text. A backslash at the end or before a quote
    // is the other trap: a\\"b needs five backslashes before its quote, two doubled and one to
    // escape the quote.
    const QStringList cases[] = {
        {},
        {QStringLiteral("a.vyx")},
        {QStringLiteral("/tervek/a b.vyx"), QStringLiteral("-tCím ékezettel")},
        {QString(), QStringLiteral("x")},
        {QStringLiteral("say \"hi\""), QStringLiteral("C:\\dir\\"), QStringLiteral("a\\\\\"b")},
        {QStringLiteral("tab\there"), QStringLiteral("\\\\server\\share\\x.vyx")},
    };
    for (const QStringList& args : cases) {
        const QString joined = JoinCommandLine(args);
        EXPECT_EQ(SplitCommandLine(joined), args) << joined.toStdString();
    }
}

// Backslashes count only in front of a quote: 2n of them give n and the quote opens or closes,
// 2n+1 give n and a literal quote. So three backslashes and a quote become one backslash and a
// quote character.
TEST(CommandLine, SplitFollowsTheShellRules)
{
    struct Case { const char16_t* text; QStringList args; };
    // Two quotes in a row inside a quoted part give one quote, and a quote left open runs to the
    // end of the text. A bare pair of quotes is one empty argument, while a text of blanks alone
    // has none.
    const Case cases[] = {
        {u"a  b\tc", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {u"\"a b\" c", {QStringLiteral("a b"), QStringLiteral("c")}},
        {u"a\\\\\\\"b", {QStringLiteral("a\\\"b")}},      // 3 backslashes + quote
        {u"a\\\\\"b c\"", {QStringLiteral("a\\b c")}},    // 2 backslashes + quote opens quotes
        {u"C:\\dir\\x", {QStringLiteral("C:\\dir\\x")}},  // backslashes without quote stay
        {u"\"say \"\"hi\"\"\"", {QStringLiteral("say \"hi\"")}},
        {u"\"unbalanced rest", {QStringLiteral("unbalanced rest")}},
        {u"\"\"", {QString()}},
        {u"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(QString::fromUtf16(c.text)), c.args) << QString::fromUtf16(c.text).toStdString();
}

// The cut falls inside the run of x, before the blank, so "tail" is lost and one argument of
// exactly the maximum length remains.
TEST(CommandLine, HugeLineIsCappedNotFatal)
{
    const QString huge = QString(200000, QLatin1Char('x')) + QStringLiteral(" tail");
    const QStringList args = SplitCommandLine(huge);
    // Has to stop the test on failure, because the next line indexes the first argument.
    ASSERT_EQ(args.size(), 1);
    EXPECT_EQ(args[0].size(), kMaxCommandLineLength);
}

TEST(CommandLine, OptionsTable)
{
    struct Case
    {
        QStringList args;
        // Passed on to ParseCmdParams. It decides what "-i" does: with true the origin becomes
        // automation, with false it stays system.
        bool originWanted;
        QString path, title;
        int origin;
        bool server;
    };
    // An option's value is the rest of the same argument, so "-t  Cím  " gives the trimmed title
    // and the file comes from the next argument. The letter T works in both cases. Without a title
    // only the last suffix is dropped (b.c.vyx gives b.c), and an unknown option such as "-q" is
    // skipped without being taken for a file.
    const Case cases[] = {
        // An absolute path is a file, never an option.
        {{QStringLiteral("/tervek/a.vyx")}, true, QStringLiteral("/tervek/a.vyx"), QStringLiteral("a"), eDocOriginSystem, false},
        // A bare title option falls back to the base name.
        {{QStringLiteral("-T"), QStringLiteral("/x/b.c.vyx")}, true, QStringLiteral("/x/b.c.vyx"), QStringLiteral("b.c"), eDocOriginSystem, false},
        {{QStringLiteral("-t  Cím  "), QStringLiteral("a.vyx")}, true, QStringLiteral("a.vyx"), QStringLiteral("Cím"), eDocOriginSystem, false},
        // The last file wins.
        {{QStringLiteral("a.vyx"), QStringLiteral("b.vyx")}, true, QStringLiteral("b.vyx"), QStringLiteral("b"), eDocOriginSystem, false},
        {{QStringLiteral("-J"), QStringLiteral("a.vyx")}, true, QStringLiteral("a.vyx"), QStringLiteral("a"), eDocOriginDownload, false},
        {{QStringLiteral("-i"), QStringLiteral("-u")}, true, {}, {}, eDocOriginAutomation, false},
        {{QStringLiteral("-i")}, false, {}, {}, eDocOriginSystem, false},
        {{QStringLiteral("-dxyz")}, true, {}, {}, eDocOriginSystem, true},
        // The registration words are neither options nor files.
        {{QStringLiteral("/register"), QStringLiteral("/Unregister")}, true, {}, {}, eDocOriginSystem, false},
        {{QStringLiteral("C:\\dir\\x.vyx")}, true, QStringLiteral("C:/dir/x.vyx"), QStringLiteral("x"), eDocOriginSystem, false},
        {{QStringLiteral("-q"), QStringLiteral("x")}, true, QStringLiteral("x"), QStringLiteral("x"), eDocOriginSystem, false},
    };
    for (const Case& c : cases) {
        const CCmdParams p = ParseCmdParams(c.args, c.originWanted);
        // Names the failing case in the message, since all the cases run through the same four
        // expectations.
        const std::string what = c.args.join(u'|').toStdString();
        EXPECT_EQ(p.filePath, c.path) << what;
        EXPECT_EQ(p.title, c.title) << what;
        EXPECT_EQ(p.origin, c.origin) << what;
        EXPECT_EQ(p.documentServer, c.server) << what;
    }
    // A title made from the file name is capped too: 300 letters shrink to kMaxTitleLength.
    const CCmdParams longName = ParseCmdParams({QString(300, QLatin1Char('n')) + QStringLiteral(".vyx")}, false);
    EXPECT_EQ(longName.title.size(), kMaxTitleLength);
    // A bare "-w" connects the trace to the local machine, and "-f" takes its path from the same
    // argument, without a blank between.
    const CCmdParams trace = ParseCmdParams({QStringLiteral("-w"), QStringLiteral("-f/tmp/t.log")}, false);
    EXPECT_TRUE(trace.traceConnect);
    EXPECT_EQ(trace.traceHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(trace.traceFilePath, QStringLiteral("/tmp/t.log"));
}

// The folders are read from numbered keys starting at 0, and the first gap ends the list. Each one
// comes back with forward slashes and no closing slash.
TEST(CommandLine, DownloadFoldersByWholeComponents)
{
    CTempFolder folder;
    CProfileStore ini(folder.Path(QStringLiteral("local.ini")));
    ini.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir0"), QStringLiteral("/home/u/Down/"));
    ini.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir1"), QStringLiteral("\\srv\\Le"));
    // Key 3 after a missing key 2 is never read.
    ini.WriteProfileString(QStringLiteral("DownloadDirectories"), QStringLiteral("DownloadDir3"), QStringLiteral("/late"));
    EXPECT_EQ(DownloadFolders(ini), (QStringList{QStringLiteral("/home/u/Down"), QStringLiteral("/srv/Le")}));

    CKvrEditorApp app(ini);
    // The same file serves as profile and as local ini, so the folders written above belong to
    // both.
    app.SetLocalIniPath(ini.Path());
    struct Case { const char* path; bool inside; };
    // A folder matches only up to a separator. /home/u/Downloads begins with the text
    // /home/u/Down, yet it is another folder, so a plain prefix comparison would wrongly accept
    // it.
    const Case cases[] = {
        {"/home/u/Down/x.vyx", true},
        {"/home/u/Down/sub/x.vyx", true},
        {"/home/u/Downloads/x.vyx", false},
        {"/home/u/down/x.vyx", false}, // letter case counts here
        {"\\srv\\Le\\a.vyx", true},
        {"/late/a.vyx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.CheckFileSource(QString::fromUtf8(c.path)), c.inside) << c.path;

    // With the source check a download path gets 12012; a handed-over text is split as given.
    QString path, title;
    int origin = 0;
    // The quotes hold the path together. Without them the blank would make two arguments, and as
    // the last file wins, the path would end as b.vyx.
    const QString text = QStringLiteral("\"/home/u/Down/a b.vyx\"");
    app.ProcessCmdParam(path, title, &origin, &text, true);
    EXPECT_EQ(path, QStringLiteral("/home/u/Down/a b.vyx"));
    EXPECT_EQ(title, QStringLiteral("a b"));
    EXPECT_EQ(origin, eDocOriginDownload);
}

// A handed-over text (a second start's, the automation host's) neither redirects the trace nor
// switches the document-server mode: the running copy stays what it was started as.
TEST(CommandLine, HandedOverTextNeverRedirectsTheTraceNorSwitchesTheMode)
{
    CTempFolder folder;
    CProfileStore profile(folder.Path(QStringLiteral("p.ini")));
    CKvrEditorApp app(profile);
    // The state of the trace before the call, compared afterwards, so the test holds whatever
    // trace the process already has.
    const QString before = CTraceClass::Process().LogFilePath();
    const bool connected = CTraceClass::Process().IsConnected();
    ASSERT_FALSE(IsDocumentServerMode());
    // Keeps the configured value and starts from false, so a switch made by the text would show.
    // It is put back below, and since EXPECT does not end the test, a failed check cannot skip
    // that.
    const bool server = std::exchange(theConfig.m_bDocumentServerMode, false);
    const QString text = QStringLiteral("-d -w10.1.2.3 -f") + folder.Path(QStringLiteral("stolen.log")) + QStringLiteral(" a.vyx");
    QString path, title;
    // The caller may pass null for the origin when it does not need it. The file in the text is
    // still taken, which shows that the options were passed over and not the whole text.
    app.ProcessCmdParam(path, title, nullptr, &text, true);
    EXPECT_FALSE(IsDocumentServerMode());
    EXPECT_FALSE(theConfig.m_bDocumentServerMode);
    theConfig.m_bDocumentServerMode = server;
    EXPECT_EQ(path, QStringLiteral("a.vyx"));
    EXPECT_EQ(CTraceClass::Process().LogFilePath(), before);
    EXPECT_EQ(CTraceClass::Process().IsConnected(), connected);
    // Catches a log that was opened and closed again, which the comparison of the paths would
    // miss.
    EXPECT_FALSE(QFile::exists(folder.Path(QStringLiteral("stolen.log"))));
}

// ---- settings ----

struct SettingsFixture : ::testing::Test
{
    CTempFolder folder;
    // Initialised from folder, so it has to stay declared after it.
    QString iniPath = folder.Path(QStringLiteral("profile.ini"));

    // Replaces the whole profile. Tests that do not call it start with no file and so see the
    // defaults.
    void WriteIni(const QByteArray& text) { folder.Write(QStringLiteral("profile.ini"), text); }
};

// The old common ShowFooter value moves to the contract footer's own key and leaves the nonprofit
// one alone. Off a network path the stored RefreshCheck=0 is overruled and the option stays on.
TEST_F(SettingsFixture, OldFooterValueMigratesAndLocalRefreshCheckStaysOn)
{
    WriteIni("[LocalSettings3]\nShowFooter=1\nRefreshCheck=0\nTooltip=1\nRemark=abc\n");
    CProfileStore profile(iniPath);
    CAppSettings settings(profile, iniPath);
    settings.SetOnNetworkPath(false);
    settings.LoadSettings(true);
    EXPECT_TRUE(settings.FooterHidden(CAppSettings::footerSzerzodesminta));
    EXPECT_FALSE(settings.FooterHidden(CAppSettings::footerNonprofit));
    EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("ShowFooterSzerzodesminta"), -1), 1);
    EXPECT_TRUE(settings.Flag(CAppSettings::optRefreshCheck));
    EXPECT_TRUE(settings.Flag(CAppSettings::optTooltip));
    EXPECT_TRUE(settings.Flag(CAppSettings::optRemark)); // garbage gives the default
    // 33206 is the command of the refresh check. Away from a network path it shows as checked but
    // disabled, and running it is refused.
    const auto refresh = settings.UpdateCommand(33206);
    EXPECT_TRUE(refresh.checked);
    EXPECT_FALSE(refresh.enabled);
    EXPECT_FALSE(settings.OnOptionCommand(33206));
    EXPECT_FALSE(profile.HasValue(CAppSettings::Section() + QStringLiteral("\\CShellTreeDlg-347"), QStringLiteral("Show")));
}

// The counterpart of the test above: with the same stored 0, a network path lets the value count
// and enables the command. Loading also stores Show=1 for the shell tree, which the local case
// must leave unwritten.
TEST_F(SettingsFixture, NetworkInstallationReadsRefreshCheck)
{
    WriteIni("[LocalSettings3]\nRefreshCheck=0\n");
    CProfileStore profile(iniPath);
    CAppSettings settings(profile, iniPath);
    settings.SetOnNetworkPath(true);
    settings.LoadSettings(true);
    EXPECT_FALSE(settings.Flag(CAppSettings::optRefreshCheck));
    EXPECT_TRUE(settings.UpdateCommand(33206).enabled);
    EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section() + QStringLiteral("\\CShellTreeDlg-347"), QStringLiteral("Show"), 0), 1);
}

TEST_F(SettingsFixture, CommandsFlipWriteAndAnnounce)
{
    CProfileStore profile(iniPath);
    CAppSettings settings(profile, iniPath);
    settings.LoadSettings(true);
    std::vector<std::pair<int, bool>> seen;
    // Connected after loading, so the list can hold only what the commands announce.
    QObject::connect(&settings, &CAppSettings::optionChanged, [&](int c, bool on) { seen.emplace_back(c, on); });
    ASSERT_TRUE(settings.OnOptionCommand(33208));
    EXPECT_FALSE(settings.Flag(CAppSettings::optShowWarning));
    // The fallback is 1, so only a 0 really written to the profile passes.
    EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("ShowWarning"), 1), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(33208, false));
    EXPECT_TRUE(settings.UpdateCommand(33162).known);
    // Known and enabled are separate answers: a command may belong to the settings and still be
    // unavailable.
    EXPECT_FALSE(settings.UpdateCommand(33162).enabled); // "Meta adatok" off by default

    // Word is missing: its command is unchecked, disabled and does nothing.
    settings.SetWordAvailable([] { return false; });
    const auto word = settings.UpdateCommand(33160);
    EXPECT_FALSE(word.checked);
    EXPECT_FALSE(word.enabled);
    EXPECT_FALSE(settings.OnOptionCommand(33160));

    // Footnotes: a web view changes nothing; a contract view flips its own value only.
    EXPECT_FALSE(settings.OnViewFooter(203));
    EXPECT_FALSE(settings.UpdateCommand(33182, 203).known);
    // The button names what a click will do, not the present state: it offers to switch the
    // footnotes off while they show, and on once they are hidden.
    EXPECT_EQ(settings.FooterButtonText(119), QStringLiteral("Lábjegyzet kikapcsolása"));
    ASSERT_TRUE(settings.OnViewFooter(119));
    EXPECT_EQ(settings.FooterButtonText(119), QStringLiteral("Lábjegyzet bekapcsolása"));
    EXPECT_EQ(settings.FooterButtonBitmap(119), 381);
    EXPECT_FALSE(settings.UpdateCommand(33182, 119).checked);
    EXPECT_FALSE(settings.FooterHidden(120));
    // The stored value means hidden in spite of its key's name: after the flip the command is
    // unchecked and the profile holds 1.
    EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("ShowFooterSzerzodesminta"), -1), 1);
}

TEST_F(SettingsFixture, DefaultsWrittenOnlyForProfilesBelowThree)
{
    struct Case { const char* stored; bool written; };
    // A missing version counts as old. 3.0.0 is the boundary and already keeps its profile as it
    // is.
    const Case cases[] = {{nullptr, true}, {"2.9", true}, {"3.0.0", false}, {"3.16", false}};
    for (const Case& c : cases) {
        // Each round needs a fresh file, or the defaults written for an earlier case would still
        // be found in a later one.
        QFile::remove(iniPath);
        CProfileStore profile(iniPath);
        if (c.stored)
            profile.WriteProfileString(CAppSettings::Section(), QStringLiteral("Version"), QString::fromUtf8(c.stored));
        CAppSettings settings(profile, iniPath);
        EXPECT_EQ(settings.WriteDefaultsForOldProfile(QStringLiteral("4.0.0")), c.written) << (c.stored ? c.stored : "none");
        EXPECT_EQ(profile.GetProfileString(CAppSettings::Section(), QStringLiteral("Zoom")),
                  c.written ? QStringLiteral("100%") : QString());
        if (c.written) {
            EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("ApplicationLook"), 0), 32833);
            // The default written is 0, so the fallback of -1 tells a stored 0 from a missing
            // value.
            EXPECT_EQ(profile.GetProfileInt(CAppSettings::Section(), QStringLiteral("Tooltip"), -1), 0);
            // The new version is stored with the defaults, so the next start no longer takes the
            // profile for an old one.
            EXPECT_EQ(profile.GetProfileString(CAppSettings::Section(), QStringLiteral("Version")), QStringLiteral("4.0.0"));
        }
    }
}

// The application carries the option to the checker's static flag. The inner block ends its life
// before the last check, which proves that the link goes with it.
TEST_F(SettingsFixture, ShowWarningReachesTheChecker)
{
    CProfileStore profile(iniPath);
    {
        CKvrEditorApp app(profile);
        app.LoadSettings(true);
        // Needed before the flip below: the checker is expected to follow the option from here on.
        app.InstallShellHandlers();
        EXPECT_TRUE(CXmlChecker::ShowWarning());
        ASSERT_TRUE(app.Settings().OnOptionCommand(33208));
        EXPECT_FALSE(CXmlChecker::ShowWarning());
        // The notice about skipped sections stays away while its show flag is off.
        theXmlChecker.m_bSkippedDeleted = true;
        app.SetMessageShown(QStringLiteral("2F6283A4-5786-415F-A4B0-C82D0EAE5226"), false);
        app.ShowDeletedRovatNotice(true);
        theXmlChecker.m_bSkippedDeleted = false;
    }
    // Without the application the checker's own default holds again.
    EXPECT_TRUE(CXmlChecker::ShowWarning());
}

} // namespace
