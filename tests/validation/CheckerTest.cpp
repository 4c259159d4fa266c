// The checker frame: parsing from memory against a schema, the report and single-control
// checks, the dispatch, the list rows and the parser's safety against what a document names.

#include "ValidationTestSupport.h"

#include "validation/XercesSupport.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace validationtest;
using testsupport::DataPath;
using testsupport::ReadAll;

namespace {

// Drives a checker with small hand-written XML texts and pins its result codes, messages and error
// lines. The Checker fixture puts a good schema in a folder of its own and points the schema
// lookup there, so a parse that fails does so because of the XML, the location named in it or the
// schema the test picks. Stub documents, reports and lists take the place of the dialogs and count
// what the checker does to them. The codes order themselves by gravity: 0 nothing checked, 1 in
// order, 2 warning, 3 error. Registry base and warning provider are static settings, so tests that
// change them put them back.
const QString kCheckerTestBase = QStringLiteral("https://schema.test.invalid/schema/");
const QString kCheckerHeaderUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- Quillon teszt -->\r\n");
// Pure ASCII, so toLatin1() gives the very bytes the ISO-8859-2 output must begin with.
const QString kCheckerHeaderIso = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<!-- Quillon teszt -->\r\n");

// A listening socket on 127.0.0.1 that only counts the connections made to it.
class CLoopbackListener
{
public:
    // Nothing calls accept(): the kernel completes the handshake for a listening socket by itself
    // and keeps the connection queued, which is enough to learn that somebody connected.
    CLoopbackListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, so test programs running side by side do not
        // collide.
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        // getsockname() overwrites the address with the port really given, in network byte order;
        // without it the address would still say 0.
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~CLoopbackListener() { ::close(m_socket); }
    int Port() const { return m_port; }
    // True when a connection waits to be accepted.
    bool WasContacted() const
    {
        // A listening socket becomes readable when a connection is queued. The wait ends at once
        // if one is there, otherwise after 200 ms; a timeout (0) and an error (-1) both read as
        // not contacted.
        pollfd p{m_socket, POLLIN, 0};
        return ::poll(&p, 1, 200) > 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Gives a test its own schema folder holding one good schema, and a registry base that belongs to
// the tests.
class Checker : public CheckerFixture
{
protected:
    // The base fixture goes first. The registry base is saved before it is replaced, otherwise
    // TearDown would put the test's own value back.
    void SetUp() override
    {
        CheckerFixture::SetUp();
        m_oldBase = XsdImport::RegistrySchemaBase();
        // Names under ".invalid" are reserved and do not resolve, so a location that failed to be
        // mapped to a local file could not be answered by a real server either.
        XsdImport::SetRegistrySchemaBase(kCheckerTestBase);
        // The schema folder has blanks and accents in its path.
        m_xsd = m_folder.Path(QStringLiteral("séma mappa ő/xsd"));
        // mkpath() also makes the parent "séma mappa ő"; a later test places a schema there, just
        // outside the "xsd" folder.
        ASSERT_TRUE(QDir().mkpath(m_xsd));
        // Relative locations and mapped registry URLs in a document are looked up in this folder.
        XsdImport::SetSchemaFolder(m_xsd);
        m_schema = m_xsd + QStringLiteral("/urlap.xsd");
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("validation/urlap.xsd")), m_schema));
    }
    // The static base is restored before the base fixture is taken down, so the next test finds
    // the value from before this one.
    void TearDown() override
    {
        XsdImport::SetRegistrySchemaBase(m_oldBase);
        CheckerFixture::TearDown();
    }

    // The registry base in force before the test.
    QString m_oldBase;
    QString m_xsd;
    // Full path of the good schema's copy inside m_xsd; tests copy it further or hand it over as
    // the external schema.
    QString m_schema;
};

// A handler that breaks the parse with an exception of its own.
class CThrowingHandler : public SAX2XMLHandler
{
public:
    // Called for a validity error, in the middle of the parser's own work, so the exception has to
    // pass through the parser before ParseWithSchema can catch it.
    void error(const CSaxReport&) override { throw std::runtime_error("handler failure"); }
};

} // namespace

// One checker goes through all the parses in turn, so what an earlier parse left behind would show
// up in a later one.
TEST_F(Checker, ParsesFromMemoryAgainstTheExternalSchema)
{
    const QByteArray valid = "<Urlap Verzio=\"1\"><Nev>Kiss Éva</Nev><Szam>12</Szam></Urlap>";
    EXPECT_TRUE(m_checker.ParseWithSchema(valid, m_schema));
    EXPECT_TRUE(m_checker.m_Messages.isEmpty());

    // Two validity errors on known lines, in the order reported.
    const QByteArray invalid = "<Urlap>\n<Nev>Nagyon hosszú név, több mint húsz</Nev>\n\n<Szam>tizenkettő</Szam>\n</Urlap>";
    EXPECT_FALSE(m_checker.ParseWithSchema(invalid, m_schema));
    ASSERT_EQ(m_checker.m_Messages.size(), 2);
    EXPECT_EQ(m_checker.m_nFirstErrorLine, 2);
    EXPECT_TRUE(m_checker.m_bError);

    // The next parse starts clean: resetErrors and startDocument come from the parser.
    EXPECT_TRUE(m_checker.ParseWithSchema(valid, m_schema));
    EXPECT_TRUE(m_checker.m_Messages.isEmpty());
    EXPECT_EQ(m_checker.m_nFirstErrorLine, -1);

    // A file name with "%20" in it is the external schema as it stands.
    const QString percent = m_xsd + QStringLiteral("/urlap%20másolat.xsd");
    // If the path were decoded like a URL, "%20" would turn into a blank and the parser would look
    // for "urlap másolat.xsd", which does not exist.
    ASSERT_TRUE(QFile::copy(m_schema, percent));
    EXPECT_TRUE(m_checker.ParseWithSchema(valid, percent)) << m_checker.m_Messages.join(u'\n').toStdString();

    // Without a schema file the external location is cleared: the document alone decides,
    // and an undeclared document fails validation.
    EXPECT_FALSE(m_checker.ParseWithSchema(valid, m_xsd + QStringLiteral("/nincs.xsd")));
    EXPECT_FALSE(m_checker.m_Messages.isEmpty());
}

// The cases share one reader, so each also shows that the failure before it left the parser able
// to work and report.
TEST_F(Checker, BadInputGivesAFailedParseAndNeverACrash)
{
    // 20000 elements opened inside each other and none closed: deep nesting has to end in an error
    // message, not in an exhausted stack.
    QByteArray deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    // Valid up to its very last child: 60000 items of 45 bytes, about 2.7 MB, then an element the
    // schema does not allow. The parser has to get through all of it to find the error.
    QByteArray huge = "<Urlap><Nev>x</Nev><Szam>1</Szam>";
    for (int i = 0; i < 60000; ++i)
        huge += "<Tetel sorszam=\"1\"><Ertek>1.5</Ertek></Tetel>";
    huge += "<Hiba/></Urlap>";
    // In order: no content, a missing end tag, crossed tags, a byte order mark and declaration
    // without a root, and a control character XML 1.0 forbids. In the entity case each level
    // repeats the one below ten times: "a" has 10 characters, "b" 100, "c" 1000, "d" 10000 and "e"
    // 100000, reached through 11111 expansions from a text of a few hundred bytes.
    const QByteArray cases[] = {
        "",
        "<Urlap><Nev>x</Nev>",
        "<Urlap><Nev>x</Urlap>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>",
        "<Urlap><Nev>\x01</Nev><Szam>1</Szam></Urlap>",
        // Entity expansion beyond the limit.
        "<!DOCTYPE Urlap [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><Urlap><Nev>&e;</Nev><Szam>1</Szam></Urlap>",
        deep,
        huge,
    };
    for (const QByteArray& bytes : cases) {
        // Only the first 80 bytes go to the failure output; the last two cases would flood it.
        EXPECT_FALSE(m_checker.ParseWithSchema(bytes, m_schema)) << bytes.left(80).toStdString();
        EXPECT_FALSE(m_checker.m_Messages.isEmpty()) << bytes.left(80).toStdString();
    }
    // A broken schema: a schema message, no crash.
    const QString broken = m_xsd + QStringLiteral("/torott.xsd");
    QFile::copy(DataPath(QStringLiteral("validation/csonka.xsd")), broken);
    EXPECT_FALSE(m_checker.ParseWithSchema("<Urlap/>", broken));
    EXPECT_FALSE(m_checker.m_Messages.isEmpty());
}

// The exception has to be turned into a failed parse and a flag on the handler in use, here a
// separate object and not the checker.
TEST_F(Checker, AnExceptionEscapingTheParseGivesThree)
{
    CThrowingHandler handler;
    m_checker.SetHandlers(&handler);
    // "x" is no number and the name is missing, so error() is reached and throws.
    EXPECT_FALSE(m_checker.ParseWithSchema("<Urlap><Szam>x</Szam></Urlap>", m_schema));
    EXPECT_TRUE(handler.m_bException);
    // The reader stays usable.
    m_checker.SetHandlers(&m_checker);
    EXPECT_TRUE(m_checker.ParseWithSchema("<Urlap><Nev>x</Nev><Szam>1</Szam></Urlap>", m_schema));
}

// First shows that no connection is opened for what a document names, then which schema locations
// are accepted as local files.
TEST_F(Checker, NothingNamedByTheDocumentIsFetched)
{
    CLoopbackListener server;
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());
    // One arg() call fills both "%1" places, so the DTD and the schema location point at the
    // listener alike.
    const QByteArray remote = QStringLiteral(
        "<!DOCTYPE Urlap SYSTEM \"%1urlap.dtd\"><Urlap xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:noNamespaceSchemaLocation=\"%1urlap.xsd\"><Nev>x</Nev><Szam>1</Szam></Urlap>").arg(url).toUtf8();
    // With no external schema given, the document's own schema location is what the parser has to
    // go by.
    EXPECT_FALSE(m_checker.ParseWithSchema(remote, {}));
    const QByteArray entity = QStringLiteral(
        "<!DOCTYPE Urlap [<!ENTITY kulso SYSTEM \"%1kulso.txt\">]><Urlap><Nev>&kulso;</Nev><Szam>1</Szam></Urlap>")
        .arg(url).toUtf8();
    // The result is left open on purpose of the check that follows: what counts here is whether
    // the entity's address was contacted.
    m_checker.ParseWithSchema(entity, m_schema);
    // Connections stay queued until accepted, so one look after both parses covers the DTD, the
    // schema and the entity.
    EXPECT_FALSE(server.WasContacted());

    // A registry URL is mapped into the "xsd" folder; a name leaving the folder is refused.
    auto instance = [](const QString& location) {
        return QStringLiteral("<Urlap xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xsi:noNamespaceSchemaLocation=\"%1\"><Nev>x</Nev><Szam>1</Szam></Urlap>")
            .arg(location)
            .toUtf8();
    };
    // The part behind the base is "cegnyomtatvany/urlap.xsd" while the file lies directly in the
    // folder, so the mapping ends at "xsd/urlap.xsd" without the subfolder.
    EXPECT_TRUE(m_checker.ParseWithSchema(instance(kCheckerTestBase + QString::fromUtf16(u"cegnyomtatvany/urlap.xsd")), {}));
    EXPECT_TRUE(m_checker.ParseWithSchema(instance(QStringLiteral("urlap.xsd")), {}));
    // A copy of the good schema one level above "xsd". The documents would validate against it, so
    // a failed parse means that the file was refused and not that it did not fit.
    ASSERT_TRUE(QFile::copy(m_schema, m_folder.Path(QStringLiteral("séma mappa ő/kint.xsd"))));
    // Four ways to the same outside file: a relative step up, an absolute path, a step up hidden
    // behind the registry base, and a file URL.
    EXPECT_FALSE(m_checker.ParseWithSchema(instance(QStringLiteral("../kint.xsd")), {}));
    EXPECT_FALSE(m_checker.ParseWithSchema(instance(m_folder.Path(QStringLiteral("séma mappa ő/kint.xsd"))), {}));
    EXPECT_FALSE(m_checker.ParseWithSchema(instance(kCheckerTestBase + QString::fromUtf16(u"cegnyomtatvany/../kint.xsd")), {}));
    EXPECT_FALSE(m_checker.ParseWithSchema(
        instance(QStringLiteral("file://") + m_folder.Path(QStringLiteral("séma mappa ő/kint.xsd"))), {}));
    // A link inside the folder that leads out of it is refused too.
    ASSERT_TRUE(QFile::link(m_folder.Path(QStringLiteral("séma mappa ő/kint.xsd")), m_xsd + QStringLiteral("/link.xsd")));
    EXPECT_FALSE(m_checker.ParseWithSchema(instance(QStringLiteral("link.xsd")), {}));
}

// Covers translated messages as they come out of a parse, their place in a report, and then the
// translation function alone with fixed English texts.
TEST_F(Checker, ParserMessagesAreHungarian)
{
    const QString other = m_xsd + QStringLiteral("/nevter.xsd");
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("validation/nevter.xsd")), other));
    // This schema has a target namespace and the document has none, which brings up the namespace
    // message first.
    EXPECT_FALSE(m_checker.ParseWithSchema("<Urlap>x</Urlap>", other));
    ASSERT_FALSE(m_checker.m_Messages.isEmpty());
    const QString first = m_checker.m_Messages.first();
    EXPECT_TRUE(first.startsWith(u"A(z) ")) << first.toStdString();
    EXPECT_TRUE(first.endsWith(u" példány dokumentumban előírttól eltérő cél névtere van.")) << first.toStdString();

    EXPECT_FALSE(m_checker.ParseWithSchema("<Urlap><Nev>x</Nev><Szam>egy</Szam></Urlap>", m_schema));
    ASSERT_FALSE(m_checker.m_Messages.isEmpty());
    // The parameter must survive the translation, and the English word must be gone: a message
    // that missed the table would come through in English.
    EXPECT_TRUE(m_checker.m_Messages.first().contains(u"'egy'")) << m_checker.m_Messages.first().toStdString();
    EXPECT_FALSE(m_checker.m_Messages.first().contains(u"invalid")) << m_checker.m_Messages.first().toStdString();

    // In a report check the message stands on the root element's line behind the header, in
    // the wording the report dialog filters on.
    const QString deed = m_xsd + QStringLiteral("/letesitookirat-20240101.xsd");
    ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("validation/nevter.xsd")), deed));
    CStubDocument doc(8);
    doc.m_schemaPath = deed;
    CStubReport report;
    EXPECT_EQ(m_checker.CheckWithReport(doc.Load(QStringLiteral("<Urlap>x</Urlap>")), &doc, &report, &kCheckerHeaderUtf8), 3);
    EXPECT_EQ(report.handler.m_nFirstErrorLine, 3);
    ASSERT_FALSE(report.handler.m_Messages.isEmpty());
    // The two blanks behind "a(z)" are part of the expected text: the document's namespace goes
    // between them, and this document has none.
    EXPECT_TRUE(report.handler.m_Messages.first().contains(
        u"letesitookirat-20240101.xsd elemben levő sémának a(z)  példány dokumentumban előírttól eltérő cél névtere van."))
        << report.handler.m_Messages.first().toStdString();

    using validation_detail::TranslateParserMessage;
    EXPECT_EQ(TranslateParserMessage(QStringLiteral("schema document 'a b.xsd' has different target namespace from the "
                                                    "one specified in instance document 'Quillon'")),
              QStringLiteral("A(z) a b.xsd elemben levő sémának a(z) Quillon példány dokumentumban előírttól eltérő cél "
                             "névtere van."));
    EXPECT_EQ(TranslateParserMessage(QStringLiteral("missing required attribute 'rovat'")),
              QStringLiteral("hiányzik a kötelező 'rovat' attribútum"));
    // Parameters keep their numbers whatever order the two languages write them in.
    EXPECT_EQ(TranslateParserMessage(QStringLiteral("invalid character 0x7 in attribute value 'a{1}b'")),
              QStringLiteral("érvénytelen karakter (0x7) a(z) 'a{1}b' attribútumértékben"));
    EXPECT_EQ(TranslateParserMessage(
                  QStringLiteral("value '12345' has length '5' which exceeds maxLength facet value '3'")),
              QStringLiteral("a(z) '12345' érték hossza (5) nagyobb a megengedett legnagyobb hossznál (3)"));
    // A text without a translation comes back unchanged, so no message is lost.
    EXPECT_EQ(TranslateParserMessage(QStringLiteral("something the table does not know")),
              QStringLiteral("something the table does not know"));
}

// Follows one report check from the tree to the text, the encoded bytes, the parse and the dialog,
// then the same with an error, without a dialog and with null arguments.
TEST_F(Checker, ReportCheckSerialisesEncodesAndValidates)
{
    CStubDocument doc(8); // founding deed: UTF-8 with the document's schema, no content rules
    doc.m_schemaPath = m_schema;
    XMLNode* root = doc.Load(QStringLiteral("<Urlap Verzio=\"1\"><Nev>Kiss Éva</Nev><Szam>12</Szam></Urlap>"));
    CStubReport report;
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, &report, &kCheckerHeaderUtf8), 1);
    // The layout the line numbers rest on: CRLF ends, one blank of indent per level, and an
    // element holding only text kept on one line.
    const QString expected = kCheckerHeaderUtf8 + QStringLiteral("<Urlap Verzio=\"1\">\r\n <Nev>Kiss Éva</Nev>\r\n <Szam>12</Szam>\r\n</Urlap>\r\n");
    EXPECT_EQ(report.xml, expected);
    // The dialog gets the text, the checker keeps the encoded bytes of the same text; "É" is one
    // character in the first and two bytes in the second.
    EXPECT_EQ(m_checker.m_strLastXml, expected.toUtf8());
    EXPECT_EQ(report.shown, 1);
    EXPECT_EQ(report.list.cleared, 1);
    EXPECT_EQ(report.list.redrawn, 1);
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_pDoc, &doc);

    // The dialog's handler gets the errors, with the line of the report's layout.
    root = doc.Load(QStringLiteral("<Urlap><Nev>Kiss</Nev><Szam>tizenkettő</Szam></Urlap>"));
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, &report, &kCheckerHeaderUtf8), 3);
    // Header on 1 and 2, root on 3, "Nev" on 4, "Szam" on 5.
    EXPECT_EQ(report.handler.m_nFirstErrorLine, 5);
    EXPECT_EQ(report.shownLine, 5);
    EXPECT_FALSE(report.handler.m_Messages.isEmpty());
    // With a dialog its handler collects, so the checker's own list stays empty; without one, just
    // below, the same errors land in the checker.
    EXPECT_TRUE(m_checker.m_Messages.isEmpty());

    // Without a dialog the checker collects; null node or document: 0.
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, nullptr, &kCheckerHeaderUtf8), 3);
    EXPECT_FALSE(m_checker.m_Messages.isEmpty());
    // 0 keeps "nothing was checked" apart from 1, "checked and in order".
    EXPECT_EQ(m_checker.CheckWithReport(nullptr, &doc, &report, &kCheckerHeaderUtf8), 0);
    EXPECT_EQ(m_checker.CheckWithReport(root, nullptr, &report, &kCheckerHeaderUtf8), 0);
}

// The same content is checked twice with the document's schema path set. It fails when the XML
// names no schema and passes when it does, so the path had no say for kind 0.
TEST_F(Checker, CompanyRequestsIgnoreTheDocumentSchema)
{
    CStubDocument doc(0);
    doc.m_schemaPath = m_schema;
    CStubReport report;
    XMLNode* root = doc.Load(QStringLiteral("<Urlap><Nev>Kiss</Nev><Szam>12</Szam></Urlap>"));
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, &report, &kCheckerHeaderUtf8), 3);
    // What the document declares decides: the registry's location maps into the "xsd" folder.
    root = doc.Load(QStringLiteral("<Urlap xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xsi:noNamespaceSchemaLocation=\"%1cegnyomtatvany/urlap.xsd\"><Nev>Kiss</Nev>"
                                   "<Szam>12</Szam></Urlap>").arg(kCheckerTestBase));
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, &report, &kCheckerHeaderUtf8), 1);
}

// With the ISO header kind 7 is written in ISO-8859-2, and characters outside that set become
// decimal references.
TEST_F(Checker, CompanyLegalityRequestIsIso88592WithCharacterReferences)
{
    CStubDocument doc(7);
    doc.m_schemaPath = m_schema; // not used for ISO-8859-2
    const QString located = QStringLiteral("<Urlap xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                           "xsi:noNamespaceSchemaLocation=\"urlap.xsd\"><Nev>Ő € \U0001F600</Nev>"
                                           "<Szam>1</Szam></Urlap>");
    XMLNode* root = doc.Load(located);
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, nullptr, &kCheckerHeaderIso), 1) << m_checker.m_Messages.join(u'\n').toStdString();
    // "Ő" exists in ISO-8859-2 as the byte D5. "€" is U+20AC, decimal 8364. U+1F600 is a surrogate
    // pair in a QString, yet it must give the single reference 128512; one reference per half
    // would not be well-formed XML.
    EXPECT_TRUE(m_checker.m_strLastXml.contains("<Nev>\xD5 &#8364; &#128512;</Nev>"));
    EXPECT_TRUE(m_checker.m_strLastXml.startsWith(kCheckerHeaderIso.toLatin1()));

    // An invalid one: the error on its line of the report layout.
    root = doc.Load(QString(located).replace(QStringLiteral("<Szam>1</Szam>"), QStringLiteral("<Szam>ő</Szam>")));
    CStubReport report;
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, &report, &kCheckerHeaderIso), 3);
    EXPECT_EQ(report.handler.m_nFirstErrorLine, 5);

    // Without a header kind 7 is UTF-8 (and then takes the document's schema).
    root = doc.Load(QStringLiteral("<Urlap><Nev>Ő</Nev><Szam>1</Szam></Urlap>"));
    EXPECT_EQ(m_checker.CheckWithReport(root, &doc, nullptr, nullptr), 1);
    EXPECT_TRUE(m_checker.m_strLastXml.contains("<Nev>\xC5\x90</Nev>"));

    EXPECT_EQ(CXmlChecker::EncodeXml(QStringLiteral("őű€"), true), QByteArray("\xF5\xFB&#8364;"));
}

// First the check of a single control with and without a list, then the content check's result for
// a row of document kinds.
TEST_F(Checker, SingleControlCheckAndTheDispatch)
{
    CStubDocument doc(4);
    doc.m_schemaPath = m_schema;
    XMLNode* root = doc.Load(QStringLiteral("<Urlap><Nev>Kiss</Nev><Szam>x</Szam></Urlap>"));
    // A marker: the single-control check must leave the XML kept from the last report as it is.
    m_checker.m_strLastXml = "kept";
    m_checker.m_bWalk = false;
    // Without a list: the parse result only, no content check.
    EXPECT_EQ(m_checker.CheckXml(root, &doc, nullptr), 3);
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_EQ(m_checker.m_strLastXml, QByteArray("kept"));
    EXPECT_FALSE(m_checker.m_Messages.isEmpty());
    // With a list: the content check in walk mode.
    CStubList list;
    root = doc.Load(QStringLiteral("<Urlap><Nev>Kiss Éva őrnagy \U0001F600</Nev><Szam>1</Szam></Urlap>"));
    EXPECT_EQ(m_checker.CheckXml(root, &doc, &list), 1) << m_checker.m_Messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_checker.m_bWalk);
    EXPECT_EQ(list.cleared, 1);
    EXPECT_EQ(list.redrawn, 1);
    EXPECT_EQ(m_checker.CheckXml(nullptr, &doc, &list), 0);
    EXPECT_EQ(m_checker.CheckXml(root, nullptr, &list), 0);

    // Kinds without rules give 0 and still empty and redraw the list; the others at least 1
    // (a company-legality request without "cgt:Kérelem" is an error without a row).
    const struct { int kind; int result; } kinds[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1},
                                                       {6, 0}, {7, 3}, {8, 1}, {9, 0}, {13, 0}};
    for (const auto& k : kinds) {
        CStubDocument kindDoc(k.kind);
        XMLNode* node = kindDoc.Load(QStringLiteral("<a/>"));
        CStubList rows;
        // The list starts with a row and the flag below starts set, so the checks after the call
        // prove that CheckContent clears both. An empty list would look the same with or without
        // the clearing.
        rows.rows.append(CCheckListRow{});
        m_checker.m_bSkippedDeleted = true;
        EXPECT_EQ(m_checker.CheckContent(node, &kindDoc, &rows, true), k.result) << k.kind;
        EXPECT_TRUE(rows.rows.isEmpty());
        EXPECT_EQ(rows.redrawn, 1) << k.kind;
        EXPECT_FALSE(m_checker.m_bSkippedDeleted);
        EXPECT_EQ(m_checker.m_pDoc, &kindDoc);
    }
    // The checker still points at the loop's last document, which is already destroyed, so the
    // pointer is cleared.
    m_checker.m_pDoc = nullptr;
}

// The guard saves the state when it is made and writes it back at the end of its block, so a check
// may run inside another one.
TEST_F(Checker, FlagsGuardRestoresTheWalkAndDeletedFlags)
{
    // Set to the opposite of what the check inside leaves behind; otherwise the restoring could
    // not be seen.
    m_checker.m_bWalk = false;
    m_checker.m_bSkippedDeleted = true;
    {
        CXmlChecker::CFlagsGuard guard(m_checker);
        CStubDocument doc(8);
        CStubList list;
        m_checker.CheckContent(doc.Load(QStringLiteral("<a/>")), &doc, &list, true);
        EXPECT_TRUE(m_checker.m_bWalk);
        EXPECT_FALSE(m_checker.m_bSkippedDeleted);
    }
    EXPECT_FALSE(m_checker.m_bWalk);
    EXPECT_TRUE(m_checker.m_bSkippedDeleted);

    // A nested check leaves the document, the schema messages and the error state of the outer one.
    CStubDocument outer(8);
    m_checker.m_pDoc = &outer;
    m_checker.m_Messages = QStringList{QStringLiteral("külső hiba")};
    m_checker.m_bError = true;
    m_checker.m_bException = false;
    m_checker.m_nFirstErrorLine = 7;
    {
        CXmlChecker::CFlagsGuard guard(m_checker);
        CStubDocument inner(8);
        // Reset and a failing parse change the messages and the error state on purpose, so that
        // the values found after the block can only come from the guard.
        m_checker.resetErrors();
        EXPECT_FALSE(m_checker.ParseWithSchema(QByteArray("<a><b></a>"), QString()));
        m_checker.CheckContent(inner.Load(QStringLiteral("<a/>")), &inner, nullptr, true);
        EXPECT_EQ(m_checker.m_pDoc, &inner);
    }
    // "inner" is gone by now. The guard was made before it and so ends after it, leaving the
    // pointer on the outer document, which is still alive.
    EXPECT_EQ(m_checker.m_pDoc, &outer);
    EXPECT_EQ(m_checker.m_Messages, QStringList{QStringLiteral("külső hiba")});
    EXPECT_TRUE(m_checker.m_bError);
    EXPECT_FALSE(m_checker.m_bException);
    EXPECT_EQ(m_checker.m_nFirstErrorLine, 7);
    // "outer" is a local too, so the checker must not keep its address.
    m_checker.m_pDoc = nullptr;
}

// Calls the row builder directly. Its result is the gravest level among the findings that count,
// and 1 when none does.
TEST(CheckerRows, AddListRowsPositionsWarningsAndResult)
{
    CXmlChecker checker; // never initialised: rows need no parser
    CStubDocument doc;
    XMLNode* root = doc.Load(QStringLiteral("<r2:Cégnév rovat=\"2\"><a sorszám=\"3\"/><b/></r2:Cégnév>"));
    XMLTree& tree = doc.m_tree;
    const CheckMessageList mixed = {{QStringLiteral("hiba"), 3}, {QStringLiteral("figyelem"), 2}, {QStringLiteral("rendben"), 1}};
    const CheckMessageList warnings = {{QStringLiteral("figyelem"), 2}};

    CStubList list;
    EXPECT_EQ(checker.AddListRows(tree, root, QStringLiteral("r2:Cégnév"), nullptr, {}, &list), 1);
    EXPECT_TRUE(list.rows.isEmpty());

    EXPECT_EQ(checker.AddListRows(tree, root, QStringLiteral("r2:Cégnév"), root->GetChild(0), mixed, &list), 3);
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_EQ(list.rows[0].text, QStringLiteral("r2:Cégnév"));
    // The position joins the section's "rovat" and the subsection's "sorszám": 2 and 3 give "2/3".
    EXPECT_EQ(list.rows[0].position, QStringLiteral("2/3"));
    EXPECT_EQ(list.rows[1].image, 2);
    EXPECT_EQ(list.rows[2].message, QStringLiteral("rendben"));

    struct Case
    {
        const XMLNode* rovat;
        const XMLNode* sub;
        QString fallback;
        QString position;
    } positions[] = {
        {root, root->GetChild(1), QStringLiteral("7"), QStringLiteral("2/7")},
        {root, root->GetChild(1), QString(), QStringLiteral("2")},
        {root->GetChild(1), root->GetChild(0), QStringLiteral("7"), QString()}, // no "rovat": nothing follows
        {root, nullptr, QStringLiteral("7"), QStringLiteral("2")},
    };
    for (const Case& c : positions) {
        list.rows.clear();
        checker.AddListRows(tree, c.rovat, QStringLiteral("x"), c.sub, warnings, &list, c.fallback);
        ASSERT_EQ(list.rows.size(), 1);
        EXPECT_EQ(list.rows[0].position, c.position);
    }
    list.rows.clear();
    // This overload takes the finished position instead of nodes.
    EXPECT_EQ(checker.AddListRows(tree, QStringLiteral("x"), QStringLiteral("12/1"), warnings, &list), 2);
    EXPECT_EQ(list.rows[0].position, QStringLiteral("12/1"));

    // ShowWarning off: hidden warnings neither listed nor counted; without a list every finding counts.
    CXmlChecker::SetShowWarningProvider([] { return false; });
    list.rows.clear();
    EXPECT_EQ(checker.AddListRows(tree, root, QStringLiteral("x"), nullptr, warnings, &list), 1);
    EXPECT_TRUE(list.rows.isEmpty());
    // Of the three findings only the warning is hidden: the error and the plain message are
    // listed, and the error still sets the result.
    EXPECT_EQ(checker.AddListRows(tree, root, QStringLiteral("x"), nullptr, mixed, &list), 3);
    EXPECT_EQ(list.rows.size(), 2);
    // With no list nothing can be hidden from view, so the same warning gives 2 here and 1 above.
    EXPECT_EQ(checker.AddListRows(tree, root, QStringLiteral("x"), nullptr, warnings, nullptr), 2);
    CXmlChecker::SetShowWarningProvider({});
    EXPECT_TRUE(CXmlChecker::ShowWarning());
}

// A checker without a parser must fail in an orderly way, and Init and Terminate must bear being
// called twice.
TEST(CheckerLifecycle, TheGlobalCheckerAndAnUninitialisedOne)
{
    // Before Init nothing reaches the parser: the parse fails as broken, the checks give 3.
    CXmlChecker idle;
    EXPECT_FALSE(idle.IsInitialized());
    EXPECT_FALSE(idle.ParseWithSchema("<a/>", {}));
    // The flag tells "could not be parsed at all" from a document with errors.
    EXPECT_TRUE(idle.m_bException);
    CStubDocument doc(8);
    EXPECT_EQ(idle.CheckXml(doc.Load(QStringLiteral("<a/>")), &doc, nullptr), 3);

    ASSERT_TRUE(theXmlChecker.Init());
    EXPECT_TRUE(theXmlChecker.Init()); // a second call keeps the reader
    EXPECT_TRUE(theXmlChecker.IsInitialized());
    // The missing end tag fails in the parser itself, unlike the idle checker above, which never
    // got that far.
    EXPECT_FALSE(theXmlChecker.ParseWithSchema("<a>", {}));
    theXmlChecker.Terminate();
    EXPECT_FALSE(theXmlChecker.IsInitialized());
    theXmlChecker.Terminate(); // nothing left to release
}
