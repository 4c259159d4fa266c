// The company-data download against the scripted service: the signed request, the files it
// leaves, and every failure with its text, the output file untouched.

#include "tests/integrations/OnlineTestSupport.h"
#include "tests/support/FakeOnlineService.h"

#include <QDate>
#include <QFile>

using testsupport::FakeHttpReply;
using testsupport::FakeOnlineService;

namespace {

// Reads a file of the companydata test folder. kft.xml is what the service is given to send,
// kft.golden.xml what the client is expected to write.
QByteArray SorbelFixture(const char* name)
{
    return testsupport::ReadAll(testsupport::DataPath(QStringLiteral("companydata/") + QString::fromLatin1(name)));
}

} // namespace

class SorbelTest : public OnlineTest
{
protected:
    // The order matters: the base class first moves theConfig to a fresh folder, because the
    // signing entry can come from the program ini there. Then the service starts, and only then is
    // its port known for PointAt. Init comes last, when the settings are in place.
    void SetUp() override
    {
        OnlineTest::SetUp();
        m_service = std::make_unique<FakeOnlineService>(QStringLiteral("anna"), QStringLiteral("titok"),
                                                        CNorvikWq::SignSecretEntry(), SorbelFixture("kft.xml"));
        PointAt(m_service->Port());
        m_client.Init(false);
    }
    // The service goes first, while the application services and the folders still exist; the base
    // class then puts theConfig back.
    void TearDown() override
    {
        m_service.reset();
        OnlineTest::TearDown();
    }

    std::unique_ptr<FakeOnlineService> m_service;
    // As a member it is constructed before SetUp and destroyed after TearDown, so at both ends the
    // test's own folders and application services are not in place.
    CNorvikWq m_client;
};

TEST_F(SorbelTest, DownloadWritesTheCompanyFile)
{
    const QString listDir = m_folder.Path(QStringLiteral("lists"));
    // With this setting the client also keeps dated copies under the folder: the request in Temp
    // and the result in Result.
    LocalIni().WriteProfileString(QStringLiteral("ListDir"), QStringLiteral("ListDir"), listDir);
    QDir().mkpath(theConfig.m_strTempDir + QStringLiteral("Sorbel"));
    // Leftovers of earlier requests: the first belongs to the company asked for below, the second
    // differs only in its leading digits, 02 for 01.
    const QString oldRequest = theConfig.m_strTempDir + QStringLiteral("Sorbel/0109123456_FormDataRequest_1.xml");
    const QString otherRequest = theConfig.m_strTempDir + QStringLiteral("Sorbel/0209123456_FormDataRequest_1.xml");
    // The temporary QFile closes at the end of the statement, which leaves an empty file behind.
    QFile(oldRequest).open(QIODevice::WriteOnly);
    QFile(otherRequest).open(QIODevice::WriteOnly);

    const QString output = m_folder.Path(QStringLiteral("ceg.xml"));
    ASSERT_TRUE(m_client.GetDataFromSorbel(QStringLiteral("0109123456"), output, true));
    EXPECT_TRUE(m_services->MessageBoxes().empty());
    EXPECT_EQ(testsupport::ReadAll(output), SorbelFixture("kft.golden.xml"));

    const auto calls = m_service->Calls();
    // A download is exactly two calls: one for a time stamp, then the signed one for the extract.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].value(QStringLiteral("cmd")), QStringLiteral("getTimestamp"));
    // The time stamp is asked for without a login token.
    EXPECT_FALSE(calls[0].contains(QStringLiteral("token")));
    // The ten digits go out in groups of two, two and six: 0109123456 becomes "01 09 123456".
    EXPECT_EQ(calls[1].value(QStringLiteral("cegjegyzekszam")), QStringLiteral("01 09 123456"));
    // Compares the raw body, so the order of the fields and the %20 for a space are fixed too. The
    // comparison stops at "hash=", so this line does not check the signature's value.
    EXPECT_TRUE(m_service->Bodies()[1].startsWith(
        "callerId=&cegjegyzekszam=01%2009%20123456&cmd=getCegkivonat&timestamp=20261214093000&hash="));
    // The object name "mobil/" from the ini is put in front of "sorbel".
    EXPECT_EQ(m_service->Server().Requests()[1].target, "/mobil/sorbel");
    EXPECT_EQ(m_services->StatusTexts(), QStringList({QStringLiteral("getTimestamp"), QStringLiteral("getCegkivonat")}));
    // The wait cursor must be released at the end, and a maximum of 1 shows that the two calls do
    // not nest it.
    EXPECT_EQ(m_services->WaitCursorDepth(), 0);
    EXPECT_EQ(m_services->MaxWaitCursorDepth(), 1);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QByteArray saved = testsupport::ReadAll(listDir + QStringLiteral("/Temp/0109123456_FormDataRequest_") + today
                                                  + QStringLiteral(".xml"));
    EXPECT_TRUE(saved.startsWith("\xFF\xFE")); // UTF-16LE with its mark
    EXPECT_EQ(testsupport::ReadAll(listDir + QStringLiteral("/Result/0109123456_sorbel_") + today + QStringLiteral(".xml")),
              SorbelFixture("kft.golden.xml"));
    // The clean-up goes by company number: the old request of 0109123456 is removed, the one of
    // 0209123456 is kept.
    EXPECT_FALSE(QFile::exists(oldRequest));
    EXPECT_TRUE(QFile::exists(otherRequest));
}

// The local ini is new for each test, so there is no ListDir entry here and no dated copies are
// expected.
TEST_F(SorbelTest, WithoutListFolderOnlyTheOutputIsWritten)
{
    const QString output = m_folder.Path(QStringLiteral("ceg.xml"));
    ASSERT_TRUE(m_client.GetDataFromSorbel(QStringLiteral("0109123456"), output, false));
    EXPECT_EQ(testsupport::ReadAll(output), SorbelFixture("kft.golden.xml"));
    EXPECT_FALSE(QDir(m_folder.Path(QStringLiteral("lists"))).exists());
}

TEST_F(SorbelTest, FailuresKeepTheOutputAndSayWhy)
{
    // Both helpers return a reply function for a table row: json sends the body as it is, result
    // wraps it in an OK answer. The inner lambdas capture by value, because they run long after
    // the helper's argument is gone.
    auto json = [](const QByteArray& body) { return [body] { return FakeHttpReply::Make(200, body); }; };
    auto result = [](const QByteArray& resultJson) { return [resultJson] { return FakeOnlineService::Ok(resultJson); }; };
    // FormData is there but holds only the general section. That has to give the message about an
    // unregistered or deleted company, not the one for a bad structure.
    const QByteArray noSections = "<SOAP-ENV:Envelope><SOAP-ENV:Body><ns1:FormDataResponse><ns1:FormData>"
                                  "<ns1:R1_Altalanos/></ns1:FormData></ns1:FormDataResponse></SOAP-ENV:Body>"
                                  "</SOAP-ENV:Envelope>";
    // A row replaces the answer to one command and names the text expected in the box. Rows about
    // the number itself leave command and reply empty and set their own number; the others use the
    // default.
    struct Case
    {
        const char* name;
        QString command;
        std::function<FakeHttpReply()> reply;
        QString message;
        QString number = QStringLiteral("0109123456");
    };
    const Case cases[] = {
        {"time stamp refused", QStringLiteral("getTimestamp"), [] { return FakeHttpReply::Make(500, "hiba"); },
         QStringLiteral("getTimestamp: Az időbélyeg beolvasása nem sikerült")},
        {"time stamp not JSON", QStringLiteral("getTimestamp"), json("<html>"),
         QStringLiteral("Időbélyeg: Ismeretlen válaszstruktúra")},
        {"time stamp without result", QStringLiteral("getTimestamp"), json("{\"status\":\"OK\"}"),
         QStringLiteral("Időbélyeg: Hibás válaszstruktúra")},
        {"empty time stamp", QStringLiteral("getTimestamp"), result("{\"timestamp\":\"\"}"),
         QStringLiteral("Hibás/hiányos időbélyeg érkezett")},
        {"extract refused", QStringLiteral("getCegkivonat"), [] { return FakeHttpReply::Make(404, "nincs"); },
         QStringLiteral("getCegkivonat: A cégkivonat beolvasása nem sikerült")},
        {"extract status not OK", QStringLiteral("getCegkivonat"),
         json("{\"status\":\"ERROR\",\"errorcode\":\"SIGN\",\"message\":\"Hibás aláírás\"}"),
         QStringLiteral("Cégkivonat: Ismeretlen válaszstruktúra")},
        {"extract without result", QStringLiteral("getCegkivonat"), json("{\"status\":\"OK\"}"),
         QStringLiteral("Cégkivonat: Hibás válaszstruktúra")},
        {"result not XML", QStringLiteral("getCegkivonat"), result("\"nem xml <<\""),
         QStringLiteral("Cégkivonat: Hibás válaszstruktúra")},
        {"XML without FormData", QStringLiteral("getCegkivonat"), result("\"<a><b>x</b></a>\""),
         QStringLiteral("Cégkivonat: Hibás válaszstruktúra")},
        {"FormData without sections", QStringLiteral("getCegkivonat"),
         result(FakeOnlineService::JsonString(QString::fromLatin1(noSections))),
         QStringLiteral("Valószínűleg a cég még nem került bejegyzésre, vagy törölték")},
        {"short body", QStringLiteral("getCegkivonat"),
         [] {
             // Promises 500 bytes, sends 15 and closes. The cut must be reported as a failed read,
             // with the same text as the 404, and not as a bad structure.
             FakeHttpReply r;
             r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"status\":\"OK\",";
             r.close = true;
             return r;
         },
         QStringLiteral("getCegkivonat: A cégkivonat beolvasása nem sikerült")},
        {"number with separators", {}, {}, QStringLiteral("Hibás cégjegyzékszám!"), QStringLiteral("01-09-123456")},
        {"number that names a path", {}, {}, QStringLiteral("Hibás cégjegyzékszám!"), QStringLiteral("../../x/*")},
    };
    // The file exists beforehand, so a client that emptied or replaced it before the answer was
    // checked would be caught.
    const QString output = m_folder.Write(QStringLiteral("ceg.xml"), "earlier");
    for (const Case& c : cases) {
        // Clears both overrides before each row. Otherwise a broken time stamp from an earlier row
        // would remain and the extract rows would fail before reaching the call they are about.
        m_service->Override(QStringLiteral("getTimestamp"), {});
        m_service->Override(QStringLiteral("getCegkivonat"), {});
        // Without a reply the service works normally, so in those rows the failure can only come
        // from the number.
        if (c.reply)
            m_service->Override(c.command, c.reply);
        m_services->ClearMessageBoxes();
        EXPECT_FALSE(m_client.GetDataFromSorbel(c.number, output, true)) << c.name;
        // Exactly one box for each failure, not one for each step that gives up. It stops the test
        // because the next line takes the first box.
        ASSERT_EQ(m_services->MessageBoxes().size(), 1u) << c.name;
        const platform::TaskDialogParams box = m_services->MessageBoxes()[0];
        // The main instruction is the same for every failure; the reason is in the content.
        EXPECT_EQ(box.mainInstruction, QString::fromUtf16(CNorvikWq::kSorbelFailed)) << c.name;
        EXPECT_EQ(box.content, c.message) << c.name;
        EXPECT_EQ(box.icon, platform::TD_ERROR_ICON);
        EXPECT_EQ(testsupport::ReadAll(output), "earlier") << c.name;
        // Silent without showMessages.
        m_services->ClearMessageBoxes();
        // The override is still active, so the same failure happens again and only the last
        // argument differs.
        EXPECT_FALSE(m_client.GetDataFromSorbel(c.number, output, false)) << c.name;
        EXPECT_TRUE(m_services->MessageBoxes().empty()) << c.name;
    }
}

TEST_F(SorbelTest, TheSigningEntryIsASetting)
{
    // Another entry in the program ini: the service (which knows the built-in one) refuses.
    platform::CProfileStore programIni(theConfig.m_strCommonIni);
    // The service got its entry in SetUp, before this write, so the new value changes only the
    // client's side and the two signatures no longer agree.
    programIni.WriteProfileString(QString::fromUtf16(CNorvikWq::kSignSection), QString::fromUtf16(CNorvikWq::kSignKey),
                                  QStringLiteral("masik=0123456789abcdef0123456789abcdef"));
    // SetUp has already called this function once, so the new value shows that the entry is not
    // fixed by the first call.
    EXPECT_EQ(CNorvikWq::SignSecretEntry(), QStringLiteral("masik=0123456789abcdef0123456789abcdef"));
    const QString output = m_folder.Path(QStringLiteral("ceg.xml"));
    EXPECT_FALSE(m_client.GetDataFromSorbel(QStringLiteral("0109123456"), output, true));
    // A refused signature arrives as an answer whose status is not OK, hence the same text as in
    // the "extract status not OK" row above.
    EXPECT_EQ(m_services->MessageBoxes().at(0).content, QStringLiteral("Cégkivonat: Ismeretlen válaszstruktúra"));
    EXPECT_FALSE(QFile::exists(output));
}

TEST_F(SorbelTest, SorbelSectionWinsWhenComplete)
{
    // A complete [SorbelParam] names the service's object name; [WqParams] another one.
    auto ini = LocalIni();
    // Server and object name make this section complete even without a port.
    ini.WriteProfileString(QStringLiteral("SorbelParam"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    ini.WriteProfileString(QStringLiteral("SorbelParam"), QStringLiteral("ObjectName"), QStringLiteral("mobil/"));
    const QString port = QString::number(m_service->Port());
    ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    // Replaces the "mobil/" that PointAt wrote, so that the object name tells which section was
    // used.
    ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("ObjectName"), QStringLiteral("mashol/"));
    ini.WriteProfileString(QStringLiteral("WqParams"), QStringLiteral("Port"), port); // the port comes from here
    const QString output = m_folder.Path(QStringLiteral("ceg.xml"));
    EXPECT_TRUE(m_client.GetDataFromSorbel(QStringLiteral("0109123456"), output, false));
    // Init is not called again after the ini changed: the client picks its section at each
    // download and keeps the chosen name here.
    EXPECT_EQ(m_client.m_objectName, QStringLiteral("mobil/"));

    // Half a section does not count: [WqParams] is used, whose object name the service does not know.
    ini.Remove(QStringLiteral("SorbelParam"), QStringLiteral("ObjectName"));
    EXPECT_FALSE(m_client.GetDataFromSorbel(QStringLiteral("0109123456"), output, false));
    EXPECT_EQ(m_client.m_objectName, QStringLiteral("mashol/"));
}
