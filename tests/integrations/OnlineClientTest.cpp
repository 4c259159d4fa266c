// The online client: request parameters and their signature, reply checks, the settings it reads
// and migrates, the login against a scripted service over TLS.

#include "core/JsonValue.h"
#include "core/KvrJournal.h"
#include "integrations/online/CLoginStore.h"
#include "platform/NamedMessages.h"
#include "tests/integrations/OnlineTestSupport.h"
#include "tests/support/FakeOnlineService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using testsupport::FakeHttpReply;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpServer;
using testsupport::FakeOnlineService;

// Checks how the client encodes and signs a command, reads a reply, loads and migrates its
// settings, and logs in. The CCmd and ParseReply tests work on bare objects. The OnlineTest ones
// use the fixture's profile and the ini files named in theConfig, which Init reads and rewrites.
// For a login, PointAt with the local server's port comes first, then Init, then the user and
// password, then Connect, whose return value is 0 or the number of the step that failed. Message
// boxes are collected by m_services, so a test clears them before it counts.
TEST(CCmdTest, EncodingJoinAndSignature)
{
    CCmd cmd;
    cmd.Add(QStringLiteral("b"), QStringLiteral("x & y = z"));
    cmd.Add(QStringLiteral("a"), QStringLiteral("Árvíztűrő"));
    cmd.Add(QStringLiteral("a"), QStringLiteral("Árvíztűrő")); // sent twice, signed once
    cmd.AddInt(QStringLiteral("Z"), -5);
    cmd.Add(QStringLiteral("e"), QStringLiteral("a-b_c.d"));
    // Join keeps the order of the Add calls and both copies of "a". It encodes more than Qt's
    // default percent encoding, which leaves '-', '_' and '.' alone: here -5 becomes %2D5 and
    // "a-b_c.d" becomes a%2Db%5Fc%2Ed.
    EXPECT_EQ(cmd.Join(), QByteArray("b=x%20%26%20y%20%3D%20z&a=%C3%81rv%C3%ADzt%C5%B1r%C5%91"
                                     "&a=%C3%81rv%C3%ADzt%C5%B1r%C5%91&Z=%2D5&e=a%2Db%5Fc%2Ed"));

    // Signing works on the raw values, not on the encoded ones: "x & y = z" is hashed with its
    // spaces and '&', while Join sends it as x%20%26%20y%20%3D%20z. The secret entry goes last,
    // after the sorted parameters, whatever its name.
    cmd.Sign(QStringLiteral("kulcs=00ff"));
    // Code-unit order: "Z" before the lower-case letters; the accented value as '?' in US-ASCII.
    const QByteArray signedText = "Z=-5&a=?rv?zt?r?&b=x & y = z&e=a-b_c.d&kulcs=00ff";
    // The digest is worked out here apart from CCmd, as lower-case hex. Upper-case digits or a
    // different order of the parameters would give another hash parameter.
    const QByteArray digest = QCryptographicHash::hash(signedText, QCryptographicHash::Md5).toHex();
    const QByteArray joined = cmd.Join();
    EXPECT_TRUE(joined.endsWith("&hash=" + digest)) << joined.constData();
    EXPECT_FALSE(joined.contains("kulcs")); // the secret is never sent
    EXPECT_FALSE(cmd.Joined().contains("00ff"));

    // One CCmd can serve several commands, so Clear has to drop the hash along with the
    // parameters. A hash left over would show up behind "cmd=x".
    cmd.Clear();
    EXPECT_TRUE(cmd.Params().empty());
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("x"));
    EXPECT_EQ(cmd.Join(), "cmd=x");
}

// Exactly ten ASCII digits are accepted and split 2-2-6; other input gives an empty string. The
// bad list has nine and eleven digits, two texts of the right length with other characters in them
// ("01-0912345" and "../../etc/"), and ten Arabic-Indic digits, which QChar::isDigit would let
// through.
TEST(CCmdTest, RegistrationNumberFormat)
{
    EXPECT_EQ(CNorvikWq::FormatRegistrationNumber(QStringLiteral("0109123456")), QStringLiteral("01 09 123456"));
    for (const char* bad : {"", "010912345", "01091234567", "01-0912345", "../../etc/", "01 09 12345", "٠١٠٩١٢٣٤٥٦"})
        EXPECT_TRUE(CNorvikWq::FormatRegistrationNumber(QString::fromUtf8(bad)).isEmpty()) << bad;
}

// ParseReply returns 0 or a code and leaves the text for the user in m_errorMessage. Text that is
// not JSON gives 31, a status other than exactly "OK" gives 32 (so "ok" fails too), JSON without a
// status gives 33, and an explicit null result gives 34. A reply with no result at all is still a
// success.
TEST(ParseReplyTest, CodesAndTexts)
{
    struct Case { QString text; int code; QString message; QString errorCode; };
    const QString notJson = QStringLiteral("<html><body>503 Service Unavailable</body></html>");
    const Case cases[] = {
        {QStringLiteral("{\"status\":\"OK\"}"), 0, {}, {}},
        {QStringLiteral("{\"status\":\"OK\",\"result\":{\"a\":1}}"), 0, {}, {}},
        {QStringLiteral("{\"status\":\"OK\",\"result\":null}"), 34, QStringLiteral("Üres(null) válasz"), {}},
        {QStringLiteral("{\"status\":\"ok\"}"), 32, {}, {}},
        {QStringLiteral("{\"status\":\"HIBA\",\"errorcode\":\"E7\",\"message\":\"Lejárt munkamenet\"}"), 32,
         QStringLiteral("Lejárt munkamenet (E7)"), QStringLiteral("E7")},
        {QStringLiteral("{\"result\":1}"), 33, QStringLiteral("Hibás válaszstruktúra"), {}},
        {QStringLiteral("[1,2]"), 33, QStringLiteral("Hibás válaszstruktúra"), {}},
        {notJson, 31, QStringLiteral("Ismeretlen válaszstruktúra\n\n") + notJson, {}},
        {QString(), 31, QStringLiteral("Ismeretlen válaszstruktúra\n\n"), {}},
    };
    // A new client for each row, so that a message or error code left by the row before cannot
    // pass for this one's.
    for (const Case& c : cases) {
        CNorvikWq client;
        JsonValue value;
        EXPECT_EQ(client.ParseReply(c.text, value), c.code) << c.text.toStdString();
        EXPECT_EQ(client.m_errorMessage, c.message) << c.text.toStdString();
        EXPECT_EQ(client.m_errorCode, c.errorCode) << c.text.toStdString();
    }

    // Deep and truncated replies: an error code, never a crash.
    CNorvikWq client;
    JsonValue value;
    // 200000 open brackets would exhaust the stack of a parser that calls itself once per level.
    // Just a non-zero code is asked for, here and for the truncated replies, so the parser may
    // choose which one.
    const QString deep = QString(200000, u'[') + QString(200000, u']');
    EXPECT_NE(client.ParseReply(deep, value), 0);
    for (const char* truncated : {"{\"status\":\"OK\"", "{\"status\":", "{\"status\":\"O"})
        EXPECT_NE(client.ParseReply(QString::fromLatin1(truncated), value), 0) << truncated;
}

// The settings live in the local ini, their version in the profile. Each row prepares both, runs
// Init(true), and then checks the client's fields as well as what was written back.
TEST_F(OnlineTest, InitWritesDefaultsAndMigrates)
{
    struct Case
    {
        const char* name;
        QString server, objectName, version;
        QString wantServer, wantObjectName;
    };
    const QString custom = QStringLiteral("sajat.example.hu"), customObject = QStringLiteral("x/");
    const QString def = QString::fromUtf16(CNorvikWq::kDefaultServer), defObject = QStringLiteral("mobil/");
    // Only the version decides whether custom values survive: 3.12.21 keeps them, 3.10.2 throws
    // out the server and the object name together, and no version at all keeps them. In the last
    // row a server of 300 letters ends up as 259 in m_server.
    const Case cases[] = {
        {"first start", {}, {}, {}, def, defObject},
        {"current version keeps custom values", custom, customObject, QStringLiteral("3.12.21"), custom, customObject},
        {"older version without a migration row resets", custom, customObject, QStringLiteral("3.10.2"), def, defObject},
        {"empty version keeps custom values", custom, customObject, QString(), custom, customObject},
        {"too long a server is cut", QString(300, u's'), customObject, QStringLiteral("3.12.21"), QString(259, u's'),
         customObject},
    };
    for (const Case& c : cases) {
        // Init of the previous row has written a server and the version 3.12.21. Both stores are
        // emptied so that "first start" and "empty version" really begin without them.
        QFile::remove(theConfig.m_strLocalIni);
        m_services->Profile().Remove(QStringLiteral("LocalSettings3\\Wq"));
        auto ini = LocalIni();
        if (!c.server.isEmpty()) {
            ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Server"), c.server);
            ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("ObjectName"), c.objectName);
        }
        // An empty version is not written, so that row tests a value that is missing, not one that
        // is stored as empty text.
        if (!c.version.isEmpty())
            m_services->Profile().WriteProfileString(QStringLiteral("LocalSettings3\\Wq"), QStringLiteral("ParamVersion"),
                                                     c.version);
        CNorvikWq client;
        client.Init(true);
        EXPECT_EQ(client.m_server, c.wantServer) << c.name;
        EXPECT_EQ(client.m_objectName, c.wantObjectName) << c.name;
        EXPECT_EQ(client.m_port, QStringLiteral("443")) << c.name;
        // The local ini is opened again after Init, to read what Init stored and not what the test
        // wrote before it.
        auto after = LocalIni();
        EXPECT_EQ(after.GetProfileString(QStringLiteral("WqParams"), QStringLiteral("Port")), QStringLiteral("443"));
        EXPECT_EQ(after.GetProfileString(QStringLiteral("WqParams"), QStringLiteral("Log")), QStringLiteral("0"));
        EXPECT_EQ(after.GetProfileString(QStringLiteral("WqParams"), QStringLiteral("LogPath")), theConfig.m_strTempDir);
        // Each row ends with the current version stored, including the one that was reset. The
        // reset therefore happens once: values customised later are kept by the next Init.
        EXPECT_EQ(m_services->Profile().GetProfileString(QStringLiteral("LocalSettings3\\Wq"), QStringLiteral("ParamVersion")),
                  QStringLiteral("3.12.21"))
            << c.name;
        EXPECT_EQ(client.m_replyFile, theConfig.m_strTempDir + QStringLiteral("NorvikWq.tmp"));
        EXPECT_TRUE(QFileInfo(theConfig.m_strCacheDir + QStringLiteral("WqCenters")).isDir());
    }
}

// Settings come from three older places: WqParams in the program ini, and the NorvikWq and
// SorbelParam sections of the local ini. Init gathers them into WqParams of the local ini and
// removes the old values, so that a later start does not take them again.
TEST_F(OnlineTest, InitTakesOverLegacyAndProgramSettings)
{
    // The program ini hands its service settings over once.
    platform::CProfileStore programIni(theConfig.m_strCommonIni);
    programIni.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Server"), QStringLiteral("kozos.example.hu"));
    programIni.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("ObjectName"), QStringLiteral("k/"));
    programIni.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("ParamVersion"), QStringLiteral("3.12.21"));
    auto ini = LocalIni();
    ini.WriteProfileString(QStringLiteral("NorvikWq"), QStringLiteral("Port"), QStringLiteral("8443"));
    ini.WriteProfileString(QStringLiteral("NorvikWq"), QStringLiteral("Log"), QStringLiteral("7"));
    ini.WriteProfileString(QStringLiteral("SorbelParam"), QStringLiteral("Server"), QStringLiteral("regi"));
    // QFile::copy neither overwrites an existing file nor creates folders. Hence the removal and
    // the mkpath before the copy below; without them the copy could fail and the later check that
    // old.xml is gone would prove nothing.
    QFile::remove(theConfig.m_strCacheDir + QStringLiteral("WqCenters/old.xml"));
    QDir().mkpath(theConfig.m_strCacheDir + QStringLiteral("WqCenters"));
    testsupport::CTempFolder scratch;
    QFile::copy(scratch.Write(QStringLiteral("o"), "x"), theConfig.m_strCacheDir + QStringLiteral("WqCenters/old.xml"));

    CNorvikWq client;
    client.Init(true);
    EXPECT_EQ(client.m_server, QStringLiteral("kozos.example.hu"));
    EXPECT_EQ(client.m_objectName, QStringLiteral("k/"));
    // The values are merged one by one: the server and object name come from the program ini, the
    // port from the NorvikWq section.
    EXPECT_EQ(client.m_port, QStringLiteral("8443"));
    platform::CProfileStore programAfter(theConfig.m_strCommonIni);
    EXPECT_FALSE(programAfter.HasValue(QStringLiteral("WqParams"), QStringLiteral("Server")));
    auto after = LocalIni();
    EXPECT_EQ(after.GetProfileString(QStringLiteral("WqParams"), QStringLiteral("Port")), QStringLiteral("8443"));
    // The old value 7 is stored as 1, so the log setting is turned into a plain on or off while it
    // is moved.
    EXPECT_EQ(after.GetProfileString(QStringLiteral("WqParams"), QStringLiteral("Log")), QStringLiteral("1"));
    EXPECT_FALSE(after.HasValue(QStringLiteral("NorvikWq"), QStringLiteral("Port")));
    // The SorbelParam server is removed although its value "regi" was not used; the program ini's
    // server won.
    EXPECT_FALSE(after.HasValue(QStringLiteral("SorbelParam"), QStringLiteral("Server")));
    EXPECT_FALSE(QFile::exists(theConfig.m_strCacheDir + QStringLiteral("WqCenters/old.xml")));

    // Logging on: the journal starts with its line; a second Init keeps it.
    ASSERT_TRUE(client.m_journal);
    // A bare pointer that owns nothing, kept to show that the second Init leaves the same journal
    // object in place. It is good only until CloseJournal empties m_journal, so the file name is
    // read from it before that.
    KvrFileJournal* journal = client.m_journal.get();
    client.Init(false);
    EXPECT_EQ(client.m_journal.get(), journal);
    const QByteArray log = testsupport::ReadAll(journal->FileName());
    EXPECT_TRUE(log.contains("CNorvikWq - Elindult a naplozas.")) << log.constData();
    client.CloseJournal();
    EXPECT_FALSE(client.m_journal);
}

// ReloadParams takes the name of an ini section and changes the client only when both the server
// and the object name are there. The first call finds just a server and must leave "kept"
// untouched. The section has no port, so the successful call falls back to 443.
TEST_F(OnlineTest, ReloadParams)
{
    auto ini = LocalIni();
    ini.WriteProfileString(QStringLiteral("SorbelParam"), QStringLiteral("Server"), QStringLiteral("c.example.hu"));
    CNorvikWq client;
    client.m_server = QStringLiteral("kept");
    EXPECT_FALSE(client.ReloadParams(QStringLiteral("SorbelParam"))); // no object name
    EXPECT_EQ(client.m_server, QStringLiteral("kept"));
    ini.WriteProfileString(QStringLiteral("SorbelParam"), QStringLiteral("ObjectName"), QStringLiteral("c/"));
    EXPECT_TRUE(client.ReloadParams(QStringLiteral("SorbelParam")));
    EXPECT_EQ(client.m_server, QStringLiteral("c.example.hu"));
    EXPECT_EQ(client.m_port, QStringLiteral("443"));
}

// Runs one client through the outcomes of Connect in turn: 16 without login data, 0 on success, 17
// for a refused login, 18 for a reply without a token, 29 for a failed send. The argument matters
// too: the same HTTP error gives 29 with false and 17 with true.
TEST_F(OnlineTest, ConnectResults)
{
    // The password holds an accented letter, a space and '&'. Sent unencoded, the '&' would end
    // the pass parameter after "1" and the login would fail.
    FakeOnlineService service(QStringLiteral("anna"), QStringLiteral("Jelszó 1&2"), CNorvikWq::SignSecretEntry(), {});
    PointAt(service.Port());
    CNorvikWq client;
    client.Init(false);

    // No login data: nothing is sent.
    EXPECT_EQ(client.Connect(true), 16);
    EXPECT_TRUE(service.Calls().empty());

    client.m_user = QStringLiteral("anna");
    client.m_password = QStringLiteral("Jelszó 1&2");
    EXPECT_EQ(client.Connect(true), 0);
    EXPECT_EQ(client.m_token, QStringLiteral("tok-7f3a"));
    ASSERT_EQ(service.Calls().size(), 1u);
    // The exact body fixes the order of the parameters. An empty reg is still sent, and this
    // command carries no hash.
    EXPECT_EQ(service.Bodies()[0], "cmd=Connect&user=anna&pass=Jelsz%C3%B3%201%262&reg=&siteid=quillon");
    struct stat info {};
    ASSERT_EQ(::stat(client.m_replyFile.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u); // the reply holds the token
    EXPECT_TRUE(m_services->StatusTexts().contains(QStringLiteral("Connect")));

    // Refused login: the service's message reaches the box.
    client.m_password = QStringLiteral("rossz");
    m_services->ClearMessageBoxes();
    // The box text is put together from the command's name, the service's message and its error
    // code in brackets.
    EXPECT_EQ(client.Connect(true), 17);
    ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services->MessageBoxes()[0].mainInstruction, QStringLiteral("Nem sikerült bejelentkezni!"));
    EXPECT_EQ(m_services->MessageBoxes()[0].content, QStringLiteral("Connect: Hibás belépés (LOGIN)"));

    // A reply without a token.
    service.Override(QStringLiteral("Connect"), [] { return FakeHttpReply::Make(200, "{\"status\":\"OK\"}"); });
    EXPECT_EQ(client.Connect(false), 18);
    // An HTTP error page: the send fails.
    service.Override(QStringLiteral("Connect"), [] { return FakeHttpReply::Make(403, "tiltva"); });
    EXPECT_EQ(client.Connect(false), 29);
    m_services->ClearMessageBoxes();
    // With true the box speaks of a wrong user name or password; the page's own text, "tiltva", is
    // not shown.
    EXPECT_EQ(client.Connect(true), 17);
    EXPECT_EQ(m_services->MessageBoxes().at(0).content, QStringLiteral("Hibás felhasználónév vagy jelszó"));
}

// The plain server would answer with OK and a token. If the client ever fell back to unencrypted
// HTTP, Connect would return 0 and a request would be recorded, so both checks would fail.
TEST_F(OnlineTest, UnreachableOrPlainServerMeansNoConnection)
{
    // A plain HTTP server: the client insists on TLS and never hands it the password.
    FakeHttpServer plain([](const FakeHttpRequest&) { return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"token\":\"t\"}"); });
    PointAt(plain.Port());
    CNorvikWq client;
    client.Init(false);
    client.m_user = QStringLiteral("anna");
    client.m_password = QStringLiteral("titok");
    EXPECT_EQ(client.Connect(false), 28);
    EXPECT_TRUE(plain.Requests().empty());

    // Nothing listening at all.
    plain.Stop();
    // The client still points at the port that has just been closed. The result is 28 as before,
    // now with a box because the argument is true.
    m_services->ClearMessageBoxes();
    EXPECT_EQ(client.Connect(true), 28);
    ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services->MessageBoxes()[0].content, QStringLiteral("Nincs kapcsolat a szerverrel"));
}

// The login is saved before Init, which loads it into the client. LogOut then reads it back over
// the user typed in meanwhile, and clears the token and the logged-in flag.
TEST_F(OnlineTest, LogOutRestoresTheRememberedLogin)
{
    ASSERT_TRUE(CLoginStore::Save(true, QStringLiteral("mentett"), QStringLiteral("jelszo")));
    CNorvikWq client;
    client.Init(false);
    EXPECT_EQ(client.m_user, QStringLiteral("mentett"));
    client.m_user = QStringLiteral("mas");
    client.m_token = QStringLiteral("t");
    client.m_loggedIn = true;
    client.LogOut();
    EXPECT_EQ(client.m_user, QStringLiteral("mentett"));
    EXPECT_EQ(client.m_password, QStringLiteral("jelszo"));
    EXPECT_TRUE(client.m_token.isEmpty());
    EXPECT_FALSE(client.m_loggedIn);
}

// The status text is posted as a message, not shown directly, with the text reached through
// wParam. Registering the same name again has to give the id the sender used, otherwise the
// receiver would not recognise the message.
TEST_F(OnlineTest, WorkerStatusTextsArePosted)
{
    CNorvikWq::PostStatusText(QStringLiteral("Adatbázisok letöltése"));
    const auto posted = m_services->Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT")));
    EXPECT_EQ(platform::TakePostedTexts(posted[0].wParam), QStringList{QStringLiteral("Adatbázisok letöltése")});
    EXPECT_EQ(posted[0].lParam, 0);
}
