// The report handler, the schema-import records and the schema-import scan.

#include "ValidationTestSupport.h"

#include "validation/SAX2XMLHandler.h"

using testsupport::DataPath;

namespace {

// The registry bases of the tests (never the real host).
const QString kHandlerTestBase = QStringLiteral("https://schema.test.invalid/schema/");

// The base URL is static state of XsdImport, shared by the whole test process, so the fixture
// swaps it around each test. A test of these URLs without the fixture would see whatever base is
// then set.
class XsdImports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the new base is set; in the other order TearDown would put the test base
        // back and leak it into later tests.
        m_oldBase = XsdImport::RegistrySchemaBase();
        XsdImport::SetRegistrySchemaBase(kHandlerTestBase);
    }
    // GoogleTest runs this after a failed ASSERT too, so an aborted test also restores the base.
    void TearDown() override { XsdImport::SetRegistrySchemaBase(m_oldBase); }
    QString m_oldBase;
};

} // namespace

TEST(SaxHandler, KeepsErrorsInOrderAndTheFirstLine)
{
    SAX2XMLHandler handler;
    EXPECT_EQ(handler.m_nFirstErrorLine, -1);
    handler.startDocument();
    handler.warning(CSaxReport{QStringLiteral("figyelmeztetés"), 2, 1, {}});
    handler.error(CSaxReport{QStringLiteral("első"), 7, 1, {}});
    handler.fatalError(CSaxReport{QStringLiteral("második"), 3, 1, {}});
    EXPECT_EQ(handler.m_Messages, (QStringList{QStringLiteral("első"), QStringLiteral("második")}));
    EXPECT_EQ(handler.m_nFirstErrorLine, 7);
    EXPECT_TRUE(handler.m_bError);

    // resetErrors keeps the line; the next document's start clears it.
    handler.m_bException = true;
    // m_bException was set by hand just above, so the false expected below must come from this
    // call.
    handler.resetErrors();
    EXPECT_TRUE(handler.m_Messages.isEmpty());
    EXPECT_FALSE(handler.m_bError);
    EXPECT_FALSE(handler.m_bException);
    EXPECT_EQ(handler.m_nFirstErrorLine, 7);
    handler.startDocument();
    EXPECT_EQ(handler.m_nFirstErrorLine, -1);
}

TEST_F(XsdImports, UrlAndLocalPathFollowTheRegistryBases)
{
    struct Case
    {
        QString uri;
        QString url;
        QString local;
    } cases[] = {
        // The form-schema base first, then the schema base with its sub-folders ('/' kept).
        {kHandlerTestBase + QString::fromUtf16(u"cegnyomtatvany/abc-20240101#"), kHandlerTestBase + QString::fromUtf16(u"cegnyomtatvany/abc-20240101.xsd"),
         QStringLiteral("abc-20240101.xsd")},
        {kHandlerTestBase + QString::fromUtf16(u"kozos/tagoltcim-20230101#"), kHandlerTestBase + QString::fromUtf16(u"kozos/tagoltcim-20230101.xsd"),
         QStringLiteral("kozos/tagoltcim-20230101.xsd")},
        {kHandlerTestBase + QString::fromUtf16(u"kozos/cim.xsd#"), kHandlerTestBase + QString::fromUtf16(u"kozos/cim.xsd"), QStringLiteral("kozos/cim.xsd")},
        // Other hosts: URL only.
        {QStringLiteral("urn:mas:nevter#"), QStringLiteral("urn:mas:nevter.xsd"), QString()},
        {QStringLiteral("https://masik.test.invalid/schema/a#"), QStringLiteral("https://masik.test.invalid/schema/a.xsd"),
         QString()},
        // Paths that could leave the "xsd" folder get no local path.
        {kHandlerTestBase + QString::fromUtf16(u"kozos/../../titok#"), kHandlerTestBase + QString::fromUtf16(u"kozos/../../titok.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"../titok#"), kHandlerTestBase + QString::fromUtf16(u"../titok.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"/etc/passwd#"), kHandlerTestBase + QString::fromUtf16(u"/etc/passwd.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"c:/windows/x#"), kHandlerTestBase + QString::fromUtf16(u"c:/windows/x.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"kozos\\..\\x#"), kHandlerTestBase + QString::fromUtf16(u"kozos\\..\\x.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"a//b#"), kHandlerTestBase + QString::fromUtf16(u"a//b.xsd"), QString()},
        {kHandlerTestBase + QString::fromUtf16(u"./a#"), kHandlerTestBase + QString::fromUtf16(u"./a.xsd"), QString()},
    };
    for (const Case& c : cases) {
        // The constructor derives both values from the URI. For the base plus
        // "kozos/tagoltcim-20230101#" the URL has ".xsd" in place of "#", and the local path is
        // the same without the base. Under "cegnyomtatvany/" that folder goes too, which leaves
        // "abc-20240101.xsd". A URI that ends in ".xsd#" gets no second ending.
        const XsdImport import(c.uri, QStringLiteral("p"));
        EXPECT_EQ(import.m_strNamespaceUri, c.uri);
        EXPECT_EQ(import.m_strSchemaUrl, c.url) << c.uri.toStdString();
        EXPECT_EQ(import.m_strLocalPath, c.local) << c.uri.toStdString();
        EXPECT_EQ(import.m_strPrefix, QStringLiteral("p"));
    }
    // Schema URLs as the resolver meets them keep their ".xsd" ending.
    EXPECT_EQ(XsdImport::LocalPathFor(kHandlerTestBase + QString::fromUtf16(u"cegnyomtatvany/urlap.xsd"), true), QStringLiteral("urlap.xsd"));
    // Without the second argument the last character is cut as if it were the "#" of a namespace
    // URI, so "urlap.xsd" comes back as "urlap.xs". A caller with a real schema URL has to pass
    // true.
    EXPECT_EQ(XsdImport::LocalPathFor(kHandlerTestBase + QString::fromUtf16(u"cegnyomtatvany/urlap.xsd")), QStringLiteral("urlap.xs"));
}

TEST_F(XsdImports, ScanCollectsForeignDeclarationsOfAnUnprefixedSchema)
{
    auto prefixesOf = [](const SAX2XSDParser& scan) {
        QStringList prefixes;
        for (const XsdImport& import : scan.m_Imports)
            prefixes << import.m_strPrefix;
        return prefixes;
    };
    SAX2XSDParser scan;
    // Set before ParseFile, because the scan compares the declarations with it to leave out the
    // schema's own namespace.
    scan.m_strOwnNamespace = kHandlerTestBase + QString::fromUtf16(u"cegnyomtatvany/sajat-20240101#");
    ASSERT_TRUE(scan.ParseFile(DataPath(QStringLiteral("validation/importok.xsd"))));
    // Own namespace and the unprefixed "xmlns" left out; duplicates kept in document order.
    EXPECT_EQ(prefixesOf(scan), (QStringList{QStringLiteral("ny"), QStringLiteral("tc"), QStringLiteral("ny2"),
                                              QStringLiteral("kulso"), QStringLiteral("rossz")}));
    // ASSERT rather than EXPECT, since the indexes 0 to 4 below need all five entries.
    ASSERT_EQ(scan.m_Imports.size(), 5);
    EXPECT_EQ(scan.m_Imports[0].m_strLocalPath, QStringLiteral("nyomtatvany-20240101.xsd"));
    EXPECT_EQ(scan.m_Imports[1].m_strLocalPath, QStringLiteral("kozos/tagoltcim-20230101.xsd"));
    // Two prefixes for one schema stay two entries with the same path, so code that loads the
    // files must expect repeats.
    EXPECT_EQ(scan.m_Imports[2].m_strLocalPath, scan.m_Imports[0].m_strLocalPath);
    EXPECT_TRUE(scan.m_Imports[3].m_strLocalPath.isEmpty());
    EXPECT_TRUE(scan.m_Imports[4].m_strLocalPath.isEmpty()); // traversal refused

    // A prefixed root element gives nothing; a broken file gives what was found before the break.
    SAX2XSDParser prefixed;
    // True although nothing is found: the result does not tell whether there were imports.
    EXPECT_TRUE(prefixed.ParseFile(DataPath(QStringLiteral("validation/prefixes.xsd"))));
    EXPECT_TRUE(prefixed.m_Imports.isEmpty());
    SAX2XSDParser broken;
    // Also true for a file that breaks off, so the result is no test for well-formed XML. The
    // false below comes from a file that does not exist.
    EXPECT_TRUE(broken.ParseFile(DataPath(QStringLiteral("validation/csonka.xsd"))));
    EXPECT_EQ(prefixesOf(broken), QStringList{QStringLiteral("a")});
    SAX2XSDParser missing;
    EXPECT_FALSE(missing.ParseFile(DataPath(QStringLiteral("validation/nincs-ilyen.xsd"))));
    EXPECT_TRUE(missing.m_Imports.isEmpty());

    // Only "schema" exactly.
    SAX2XSDParser direct;
    direct.startElement(QStringLiteral("Schema"), {{QStringLiteral("xmlns:a"), QStringLiteral("urn:a#")}});
    // "xmlns" has no prefix and "xmlnsx:c" merely begins with the same letters, so "d" alone is
    // kept. The "Schema" element before it adds no "a" and does not stop this one from being
    // scanned.
    direct.startElement(QStringLiteral("schema"), {{QStringLiteral("xmlns"), QStringLiteral("urn:b#")},
                                                   {QStringLiteral("xmlnsx:c"), QStringLiteral("urn:c#")},
                                                   {QStringLiteral("xmlns:d"), QStringLiteral("urn:d#")}});
    EXPECT_EQ(prefixesOf(direct), QStringList{QStringLiteral("d")});
}
