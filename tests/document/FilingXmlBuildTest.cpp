// The filing-XML builder: the frame each form type gets (root namespaces, request attributes,
// the deed's filler block, empty sections and member contributions, the payment orders'
// version and evidence order), the boolean words, and the check's bytes per form type.

#include "document/KvrEditorDoc.h"

#include "config/CConfig.h"
#include "controls/VyxCtrlDate.h"
#include "core/XMLTree.h"
#include "document/DocNodeRoot.h"
#include "tests/pages/PageTestSupport.h"
#include "validation/CXmlChecker.h"
#include "validation/SAX2XMLHandler.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <gtest/gtest.h>

namespace {

class FilingXmlBuildTest : public pagetest::CDocFixture
{
protected:
    // A kind-0 node with the name below the parent; the new node.
    CKvrNode* Node(CKvrNode* parent, const QString& name)
    {
        auto* node = new CKvrNode(name);
        parent->AddChild(node);
        return node;
    }
    // An element with a value: an edit control on a page of its own below the parent.
    void Value(CKvrNode* parent, const QString& xmlName, const QString& value)
    {
        CDocPageSettings* page = NewPage(std::uint16_t(++m_nPages));
        parent->AddChild(page);
        page->AddChild(Edit(page, std::uint16_t(100 + m_nPages), xmlName, value));
    }
    QString Made(bool full) { return Text(m_doc->MakingXmlDocument(full)); }

    int m_nPages = 0;
};

// Collects the messages of a namespace-aware parse.
class CNamespaceErrors : public xercesc::HandlerBase
{
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { Add(e); }
    void fatalError(const xercesc::SAXParseException& e) override { Add(e); }
    QStringList messages;

private:
    void Add(const xercesc::SAXParseException& e)
    {
        messages << QStringLiteral("%1:%2 %3")
                        .arg(e.getLineNumber())
                        .arg(e.getColumnNumber())
                        .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(e.getMessage())));
    }
};

// The messages of Xerces-C reading the UTF-8 text with namespaces on and no validation; empty
// when the text is namespace-well-formed.
QStringList NamespaceParseErrors(const QString& xml)
{
    xercesc::XMLPlatformUtils::Initialize();
    QStringList messages;
    {
        const QByteArray bytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + xml.toUtf8();
        xercesc::XercesDOMParser parser;
        parser.setDoNamespaces(true);
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        CNamespaceErrors errors;
        parser.setErrorHandler(&errors);
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.constData()), XMLSize_t(bytes.size()),
                                          "filing");
        parser.parse(source);
        messages = errors.messages;
    }
    xercesc::XMLPlatformUtils::Terminate();
    return messages;
}

// A founding deed: filler block, then the deed with its member list.
TEST_F(FilingXmlBuildTest, FoundingDeedFillerEmptySectionsAndContributions)
{
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strBusinessType = QStringLiteral("1");
    m_doc->m_strXmlName = QStringLiteral("lo:LétesítőOkirat");
    CKvrNode* filler = Node(m_doc.get(), QStringLiteral("NyomtatványkitöltőAdatok"));
    for (const char* name : {"CégMegnevezése", "AlkalmazásNeve", "AlkalmazásVerziója", "XmlGenerálásIdőpontja"})
        Node(filler, QString::fromUtf8(name));
    CKvrNode* deed = Node(m_doc.get(), QStringLiteral("KftTársaságiSzerződés"));
    Node(deed, QStringLiteral("Cégvezetők"));                    // empty: dropped
    Node(Node(deed, QStringLiteral("FelügyelőBizottság")), QStringLiteral("Tag")); // kept
    CKvrNode* members = Node(deed, QStringLiteral("Tagok"));
    Node(Node(members, QStringLiteral("Tag")), QStringLiteral("TörzsBetét"));
    Node(Node(members, QStringLiteral("NemPénzbeliVagyoniHozzájárulás")), QStringLiteral("a"));
    Node(Node(members, QStringLiteral("NemPénzbeliVagyoniHozzájárulás")), QStringLiteral("b"));
    Node(Node(members, QStringLiteral("Tag")), QStringLiteral("TörzsBetét"));
    Node(Node(members, QStringLiteral("NemPénzbeliVagyoniHozzájárulás")), QStringLiteral("c"));
    CKvrNode* outsiders = Node(deed, QStringLiteral("Kültagok"));
    Node(outsiders, QStringLiteral("Tag"));                      // no deposit: the contribution stays
    Node(Node(outsiders, QStringLiteral("NemPénzbeliVagyoniHozzájárulás")), QStringLiteral("d"));
    CKvrNode* founder = Node(deed, QStringLiteral("Alapító"));
    Node(founder, QStringLiteral("TörzsBetét"));
    Node(Node(founder, QStringLiteral("NemPénzbeliVagyoniHozzájárulás")), QStringLiteral("e"));

    const QString xml = Made(false);
    const QRegularExpression stamp(QStringLiteral("<XmlGenerálásIdőpontja>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ<"));
    EXPECT_TRUE(stamp.match(xml).hasMatch()) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<CégMegnevezése>Velmora Hungary Kft</CégMegnevezése>"
                                            "<AlkalmazásNeve>KvrEditor_v3</AlkalmazásNeve>"
                                            "<AlkalmazásVerziója>4.4.0</AlkalmazásVerziója>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("Cégvezetők")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<FelügyelőBizottság><Tag/></FelügyelőBizottság>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<Tagok><Tag><TörzsBetét><NemPénzbeliVagyoniHozzájárulás><a/></NemPénzbeliVagyoniHozzájárulás>"
        "<NemPénzbeliVagyoniHozzájárulás><b/></NemPénzbeliVagyoniHozzájárulás></TörzsBetét></Tag>"
        "<Tag><TörzsBetét><NemPénzbeliVagyoniHozzájárulás><c/></NemPénzbeliVagyoniHozzájárulás></TörzsBetét></Tag>"
        "</Tagok>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<Kültagok><Tag/><NemPénzbeliVagyoniHozzájárulás><d/></NemPénzbeliVagyoniHozzájárulás></Kültagok>")));
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<Alapító><TörzsBetét><NemPénzbeliVagyoniHozzájárulás><e/></NemPénzbeliVagyoniHozzájárulás></TörzsBetét>"
        "</Alapító>")));
    EXPECT_TRUE(m_doc->FilingCommandRefusal().isEmpty());
}

// A deed root without the deed itself: the filler only, and the commands refuse it.
TEST_F(FilingXmlBuildTest, DeedWithoutItsBodyGetsTheFillerOnlyAndIsRefused)
{
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strXmlName = QStringLiteral("lo:LétesítőOkirat");
    m_doc->m_strBusinessType = QStringLiteral("1");
    Node(Node(m_doc.get(), QStringLiteral("NyomtatványkitöltőAdatok")), QStringLiteral("AlkalmazásNeve"));
    // The root declares its own prefix even without the node root's attributes.
    const QString lo = FilingNamespaceOfPrefix(*m_doc, QStringLiteral("lo"));
    EXPECT_EQ(Made(false), QStringLiteral("<lo:LétesítőOkirat xmlns:lo=\"") + lo
                               + QStringLiteral("\"><NyomtatványkitöltőAdatok><AlkalmazásNeve>KvrEditor_v3</AlkalmazásNeve>"
                                                "</NyomtatványkitöltőAdatok></lo:LétesítőOkirat>"));
    EXPECT_FALSE(m_doc->FilingCommandRefusal().isEmpty());
}

// Company requests: root namespaces in their order, "Cégforma" on the request, and the registry
// number of a change registration from either place, only in the filing build.
TEST_F(FilingXmlBuildTest, CompanyRequestFrame)
{
    m_doc->m_eFormDocType = kFormChangeRegistration;
    m_doc->m_strBusinessType = QStringLiteral("13");
    m_doc->m_strXmlName = QStringLiteral("ny:Nyomtatvány");
    m_doc->SetAttribute(QStringLiteral("xmlns:ny"), QStringLiteral("urn:ny"));
    m_doc->SetAttribute(QStringLiteral("xmlns:cgjsz"), QStringLiteral("urn:cgjsz"));
    m_doc->SetAttribute(QStringLiteral("xmlns:vk"), QStringLiteral("urn:vk"));
    m_doc->m_RootAttributeOrder = {QStringLiteral("xmlns:ny"), QStringLiteral("xmlns:vk"), QStringLiteral("xmlns:cgjsz")};
    CKvrNode* request = Node(m_doc.get(), QStringLiteral("vk:VáltozásbejegyzésiKérelem"));
    CKvrNode* sheet = Node(request, QStringLiteral("vk:Adatlap"));
    Value(sheet, QStringLiteral("cgjsz:Cégjegyzékszám"), QStringLiteral("0109123456"));

    const QString filing = Made(false);
    EXPECT_TRUE(filing.startsWith(QStringLiteral(
        "<ny:Nyomtatvány xmlns:ny=\"urn:ny\" xmlns:vk=\"urn:vk\" xmlns:cgjsz=\"urn:cgjsz\">"
        "<vk:VáltozásbejegyzésiKérelem Cégforma=\"13\" cégjegyzékszám=\"0109123456\">")))
        << filing.toStdString();
    const QString full = Made(true);
    EXPECT_TRUE(full.contains(QStringLiteral("<vk:VáltozásbejegyzésiKérelem Cégforma=\"13\">"))) << full.toStdString();

    // The number inside the company identifier wins over the one directly on the sheet.
    CKvrNode* id = Node(sheet, QStringLiteral("ca:CégAzonosító"));
    Value(id, QStringLiteral("cgjsz:Cégjegyzékszám"), QStringLiteral("1309999999"));
    EXPECT_TRUE(Made(false).contains(QStringLiteral("cégjegyzékszám=\"1309999999\"")));
}

// Payment orders: the version element first (empty in the full build), "evidence" reordered
// for form type 4 only, and the "true"/"false" words only while building.
TEST_F(FilingXmlBuildTest, PaymentOrderVersionAndEvidence)
{
    struct Case
    {
        int type;
        bool full;
        const char* expected;
    } const cases[] = {
        {kFormPaymentOrder, false,
         "<root><version>3.1</version><evidence><item/><explanation><x1/></explanation>"
         "<explanation><x2/></explanation><extratext/></evidence></root>"},
        {kFormPaymentOrder, true,
         "<root><version/><evidence><item/><explanation><x1/></explanation>"
         "<explanation><x2/></explanation><extratext/></evidence></root>"},
        {kFormEnforcement, false,
         "<root><version>3.1</version><evidence><explanation><x1/></explanation><item/><extratext/>"
         "<explanation><x2/></explanation></evidence></root>"},
    };
    for (const Case& c : cases) {
        m_doc = std::make_unique<CKvrEditorDoc>();
        m_doc->m_eFormDocType = c.type;
        m_doc->m_strXmlVersion = QStringLiteral("3.1");
        m_doc->m_strXmlName = QStringLiteral("root");
        CKvrNode* evidence = Node(m_doc.get(), QStringLiteral("evidence"));
        Node(Node(evidence, QStringLiteral("explanation")), QStringLiteral("x1"));
        Node(evidence, QStringLiteral("item"));
        Node(evidence, QStringLiteral("extratext"));
        Node(Node(evidence, QStringLiteral("explanation")), QStringLiteral("x2"));
        EXPECT_EQ(Made(c.full), QString::fromUtf8(c.expected)) << c.type << " full " << c.full;
        EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
        EXPECT_EQ(g_strXmlFalse, QStringLiteral("nem"));
    }
}

// Form types without filing XML build nothing, and the check then leaves no bytes behind: an
// earlier check's bytes are gone.
TEST_F(FilingXmlBuildTest, NoFilingXmlMeansNoBytes)
{
    ASSERT_TRUE(theXmlChecker.Init());
    for (int type : {3, 6, 9}) {
        m_doc->m_eFormDocType = type;
        m_doc->m_strXmlName = QStringLiteral("Urlap");
        theXmlChecker.m_strLastXml = "<earlier/>";
        EXPECT_EQ(m_doc->MakingXmlDocument(false), nullptr);
        EXPECT_FALSE(m_doc->TestDocument(nullptr));
        EXPECT_TRUE(theXmlChecker.m_strLastXml.isEmpty()) << type;
        EXPECT_FALSE(m_doc->FilingCommandRefusal().isEmpty());
    }
    // Designer mode: true at once, nothing built, no bytes.
    m_doc->m_eFormDocType = kFormCompanyLegality;
    g_bDesignerMode = true;
    theXmlChecker.m_strLastXml = "<earlier/>";
    EXPECT_TRUE(m_doc->TestDocument(nullptr));
    EXPECT_TRUE(theXmlChecker.m_strLastXml.isEmpty());
    g_bDesignerMode = false;
    theXmlChecker.Terminate();
}

// The check's bytes: a court-supervision form in ISO-8859-2 behind its declaration, a payment order in
// UTF-8 behind its declaration and notice.
TEST_F(FilingXmlBuildTest, CheckedBytesPerFormType)
{
    ASSERT_TRUE(theXmlChecker.Init());
    m_doc->m_eFormDocType = kFormCompanyLegality;
    m_doc->m_strXmlName = QStringLiteral("cgt:Nyomtatvány");
    m_doc->SetAttribute(QStringLiteral("xmlns:cgt"), QStringLiteral("urn:cgt"));
    m_doc->m_RootAttributeOrder = {QStringLiteral("xmlns:cgt")};
    Value(m_doc.get(), QStringLiteral("cgt:Megjegyzés"), QStringLiteral("kőszál"));
    m_doc->TestDocument(nullptr);
    const QByteArray iso = theXmlChecker.m_strLastXml;
    EXPECT_TRUE(iso.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\r\n<cgt:Nyomtatv\xE1ny xmlns:cgt=\"urn:cgt\">"))
        << iso.toStdString();
    EXPECT_TRUE(iso.contains("k\xF5sz\xE1l")) << iso.toStdString();

    m_doc = std::make_unique<CKvrEditorDoc>();
    m_doc->m_eFormDocType = kFormPaymentOrder;
    m_doc->m_strXmlName = QStringLiteral("root");
    m_doc->m_strModified = QStringLiteral("2026-01-02");
    m_doc->m_strVersion = QStringLiteral("4.3.0");
    Value(m_doc.get(), QStringLiteral("megjegyzes"), QStringLiteral("kőszál"));
    m_doc->TestDocument(nullptr);
    const QByteArray utf8 = theXmlChecker.m_strLastXml;
    EXPECT_TRUE(utf8.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!--")) << utf8.toStdString();
    EXPECT_TRUE(utf8.contains(" Modified=2026-01-02 Version=4.3.0 -->\r\n<root>"));
    EXPECT_TRUE(utf8.contains(QStringLiteral("kőszál").toUtf8()));
    theXmlChecker.Terminate();
}

// The filing commands' enable rules in designer mode and for a form without filing XML.
TEST_F(FilingXmlBuildTest, EnableRulesOfTheFilingCommands)
{
    using D = CKvrEditorDoc;
    struct Case
    {
        int command;
        bool designer;
        int type;
        bool enabled;
    } const cases[] = {
        {D::kCmdFileMakingXmlDocument, true, 3, true},   {D::kCmdFileMakingXmlDocument, false, 3, true},
        {D::kCmdFileMakingPdfDocument, true, 0, true},   {D::kCmdFileMakingPdfDocument, false, 0, false},
        {D::kCmdFileSendPdf2Dorvan, true, 1, true},      {D::kCmdFileSendPdf2Dorvan, false, 8, true},
        {D::kCmdFileSendXml2Dorvan, true, 8, true},      {D::kCmdFileSendXml2Dorvan, false, 8, false},
        {D::kCmdFileSendXml2Dorvan, false, 1, true},     {D::kCmdFileTestDocument, false, 8, false},
        {D::kCmdFileTestDocument, false, 7, true},       {D::kCmdFileReadXmlDocument, true, 7, false},
    };
    D::CommandEnv env;
    env.formView = true;
    m_doc->m_strVersion = QStringLiteral("4.5.0");
    for (const Case& c : cases) {
        g_bDesignerMode = c.designer;
        m_doc->m_eFormDocType = c.type;
        EXPECT_EQ(m_doc->IsCommandEnabled(c.command, env), c.enabled) << c.command << " " << c.designer << " " << c.type;
    }
    g_bDesignerMode = false;
}

} // namespace

// Without a downloaded schema there are no imports to declare the section prefixes: every
// prefix the built names use is declared all the same, after the root's own declarations, and
// a namespace-aware reader takes every form kind's filing XML.
TEST_F(FilingXmlBuildTest, FilingXmlWithoutSchemaIsNamespaceWellFormed)
{
    struct Case
    {
        int type;
        const char* version;
        const char* businessType;
        const char* rootStart;                 // the root's start as the node root gives it
        std::vector<std::pair<const char*, const char*>> pages; // group, control XML name
    };
    const Case cases[] = {
        {kFormCompanyRegistration, "4.5.0", "13", "<ny:Nyomtatvány xmlns:ny=\"",
         {{"ck:Adatlap", "cgjsz:Cégjegyzékszám"}, {"ck:ÁltalánosAdatok", "tc:Hely"},
          {"ck:CégformátólFüggőAdatok", "xsi:nil"}}},
        {kFormChangeRegistration, "4.5.0", "13", "<ny:Nyomtatvány xmlns:ny=\"",
         {{"vk:Adatlap", "ca:Adószám"}, {"vk:ÁltalánosAdatok", "r9:TevékenységiKörMegnevezés"}}},
        {kFormChangeRegistration, "2.3.5", "13", "<Nyomtatvány xmlns=\"", {{"vk:Adatlap", "cgjsz:Cégjegyzékszám"}}},
        {kFormNameReservation, "2.3.4", "13", "<Nyomtatvány xmlns=\"", {{"nk:Névfoglalások", "nev:Név"}}},
        {kFormCompanyLegality, "4.5.0", "13", "<cgt:Nyomtatvány xmlns:cgt=\"", {{"", "cg:Cégnév"}, {"", "tc:Irsz"}}},
        {kFormFoundingDeed, "4.4.0", "1", "<lo:LétesítőOkirat xmlns:xsi=\"", {{"", "nev:Név"}}},
        {kFormFoundingDeed, "4.3.0", "9", "<lo:LétesítőOkirat xmlns:xsi=\"", {{"", "tc:Hely"}}},
        {kFormPaymentOrder, "4.5.0", "13", "<root>", {{"", "principal"}}},
    };
    // The reader does tell an undeclared prefix.
    ASSERT_FALSE(NamespaceParseErrors(QStringLiteral("<ck:Kérelem/>")).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.version);
        m_doc = std::make_unique<CKvrEditorDoc>();
        m_nPages = 0;
        m_doc->m_eFormDocType = c.type;
        m_doc->m_strVersion = QString::fromLatin1(c.version);
        m_doc->m_strXmlVersion = QStringLiteral("20250301");
        m_doc->m_strBusinessType = QString::fromLatin1(c.businessType);
        for (const auto& [group, name] : c.pages) {
            CDocPageSettings* page = NewPage(std::uint16_t(++m_nPages));
            page->m_strGroupType = QString::fromUtf8(group);
            Edit(page, std::uint16_t(100 + m_nPages), QString::fromUtf8(name), QStringLiteral("érték"));
        }
        m_doc->LoadNodeStruct();
        const QString xml = Made(false);
        EXPECT_TRUE(xml.startsWith(QString::fromUtf8(c.rootStart))) << xml.toStdString();
        for (const auto& [group, name] : c.pages)
            EXPECT_TRUE(xml.contains(QString::fromUtf8(name))) << name << " missing in " << xml.toStdString();
        EXPECT_EQ(NamespaceParseErrors(xml).join(u'\n'), QString()) << xml.toStdString();
    }
}

// The root's own declarations keep their order and an import already declares its prefix: only
// the prefixes still undeclared are added, each once, behind them.
TEST_F(FilingXmlBuildTest, UndeclaredPrefixesFollowTheRootDeclarations)
{
    m_doc->m_eFormDocType = kFormCompanyRegistration;
    m_doc->m_strVersion = QStringLiteral("4.5.0");
    m_doc->m_strXmlVersion = QStringLiteral("20250301");
    m_doc->m_strBusinessType = QStringLiteral("13");
    m_doc->m_SchemaImports = {{QStringLiteral("urn:tc"), QStringLiteral("tc")}};
    CDocPageSettings* page = NewPage(1);
    page->m_strGroupType = QStringLiteral("ck:Adatlap");
    Edit(page, 101, QStringLiteral("tc:Hely"), QStringLiteral("Győr"));
    Edit(page, 102, QStringLiteral("nev:Név"), QStringLiteral("Kft"));
    Edit(page, 103, QStringLiteral("nev:Név2"), QStringLiteral("Bt"));
    m_doc->LoadNodeStruct();
    const QString xml = Made(false);
    const QRegularExpression names(QStringLiteral("^<ny:Nyomtatvány( [^ =]+)=\"[^\"]*\"( [^ =]+)=\"[^\"]*\"( [^ =]+)=\"[^\"]*\""
                                                  "( [^ =]+)=\"[^\"]*\"( [^ =]+)=\"[^\"]*\"( [^ =]+)=\"[^\"]*\">"));
    const QRegularExpressionMatch match = names.match(xml);
    ASSERT_TRUE(match.hasMatch()) << xml.toStdString();
    EXPECT_EQ(match.capturedTexts().mid(1).join(QString()),
              QStringLiteral(" xmlns:ny xmlns:xsi xsi:schemaLocation xmlns:tc xmlns:ck xmlns:nev"));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:tc=\"urn:tc\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:ck=\"https://schema.e-cegjegyzek.hu/schema/cegnyomtatvany/ck-20250301#\"")))
        << xml.toStdString();
}

namespace {

// A report that keeps its content rows.
class CRowsReport : public ITestReportDlg, public ICheckListControl
{
public:
    SAX2XMLHandler& Handler() override { return m_handler; }
    void SetXml(const QString&) override {}
    void ShowFirstError() override {}
    ICheckListControl* ContentList() override { return this; }
    void DeleteAllItems() override { rows.clear(); }
    void AppendRow(const CCheckListRow& row) override { rows.push_back(row); }
    void Redraw() override {}
    int GetItemCount() const override { return int(rows.size()); }
    bool DeleteItem(int) override { return false; }
    std::vector<CCheckListRow> rows;

private:
    SAX2XMLHandler m_handler;
};

} // namespace

// A field the form marks as required and that is left empty fails the check with a content row
// (no schema is there to notice it); filled, it passes. A field that is not required never does.
TEST_F(FilingXmlBuildTest, EmptyRequiredFieldHasItsReportRow)
{
    ASSERT_TRUE(theXmlChecker.Init());
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strBusinessType = QStringLiteral("1");
    m_doc->m_strVersion = QStringLiteral("4.5.0");
    m_doc->m_strXmlVersion = QStringLiteral("20250301");
    m_doc->m_bReadOnly = false;
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* required = Edit(page, 101, QStringLiteral("Megjegyzés"));
    required->m_eRequiredInCheck = kRequired;
    required->m_bReadOnly = false;
    CVyxCtrlEdit* optional = Edit(page, 102, QStringLiteral("Egyéb"));
    optional->m_bReadOnly = false;
    m_doc->LoadNodeStruct();
    const auto requiredRows = [](const CRowsReport& report) {
        QStringList rows;
        for (const CCheckListRow& row : report.rows)
            if (row.message.contains(QStringLiteral("kötelező")))
                rows << row.message;
        return rows;
    };

    CRowsReport report;
    EXPECT_FALSE(m_doc->TestDocument(&report));
    EXPECT_EQ(requiredRows(report), QStringList{QStringLiteral("Megjegyzés: A kötelező mező nincs kitöltve")});
    ASSERT_FALSE(report.rows.empty());
    EXPECT_EQ(report.rows.back().image, 3);

    required->SetValue(QStringLiteral("kitöltve"));
    CRowsReport filled;
    m_doc->TestDocument(&filled);
    EXPECT_TRUE(requiredRows(filled).isEmpty());
    theXmlChecker.Terminate();
}

// A whole date that cannot be read (kept after the user declined to correct it) gives the filing
// XML no date, so the check reports it, required or not, one row per field; readable and empty
// dates give none.
TEST_F(FilingXmlBuildTest, UnreadableDateIsAFindingRequiredOrNot)
{
    ASSERT_TRUE(theXmlChecker.Init());
    m_doc->m_eFormDocType = kFormFoundingDeed;
    m_doc->m_strBusinessType = QStringLiteral("1");
    m_doc->m_strVersion = QStringLiteral("4.5.0");
    m_doc->m_strXmlVersion = QStringLiteral("20250301");
    m_doc->m_bReadOnly = false;
    CDocPageSettings* page = NewPage(1);
    const struct
    {
        const char* xmlName;
        int subType;
        bool required;
        const char* value;
        bool finding;
    } fields[] = {
        {"Kelte", kDateTotal, true, "2026.02.30", true},
        {"Hatály", kDateTotal, false, "2026.13.01", true},
        {"KeltHelye", kDateTotalWithCity, false, "Budapest, 2026. február 30.", true},
        {"Szöveg", kDateTotal, false, "tegnap", true},
        {"Rendben", kDateTotal, true, "2026.02.28", false},
        {"HelyRendben", kDateTotalWithCity, false, "Budapest, 2026. február 28.", false},
        {"Üres", kDateTotal, false, "", false},
    };
    std::vector<CVyxCtrlDate*> dates;
    std::uint16_t id = 101;
    for (const auto& f : fields) {
        auto* date = Make<CVyxCtrlDate>(page, id++, QString::fromUtf8(f.xmlName));
        date->m_eSubType = f.subType;
        date->m_eRequiredInCheck = f.required ? kRequired : kNonRequired;
        date->m_bReadOnly = false;
        date->m_strValue = QString::fromUtf8(f.value);
        dates.push_back(date);
    }
    m_doc->LoadNodeStruct();
    const auto dateRows = [](const CRowsReport& report) {
        QStringList rows;
        for (const CCheckListRow& row : report.rows)
            if (row.message.endsWith(QStringLiteral("érvénytelen dátum"))) {
                EXPECT_EQ(row.image, 3) << row.message.toStdString();
                rows << row.text + u'|' + row.message;
            }
        return rows;
    };

    CRowsReport report;
    EXPECT_FALSE(m_doc->TestDocument(&report));
    QStringList expected;
    for (const auto& f : fields)
        if (f.finding)
            expected << QString::fromUtf8(f.xmlName) + u'|' + QString::fromUtf8(f.xmlName) + QStringLiteral(": érvénytelen dátum");
    EXPECT_EQ(dateRows(report), expected);

    // Corrected, the dates give no row.
    for (CVyxCtrlDate* date : dates)
        if (date->HasUnreadableDate())
            date->m_strValue = date->m_eSubType == kDateTotal ? QStringLiteral("2026.03.02")
                                                                              : QStringLiteral("Budapest, 2026. március 2.");
    CRowsReport corrected;
    m_doc->TestDocument(&corrected);
    EXPECT_TRUE(dateRows(corrected).isEmpty());
    theXmlChecker.Terminate();
}

// The document server settles no schema when it opens a form: its check then has nothing to
// validate against and is never reported clean, whatever the form type.
TEST_F(FilingXmlBuildTest, DocumentServerCheckWithoutSchemaIsNeverClean)
{
    ASSERT_TRUE(theXmlChecker.Init());
    const bool oldServer = theConfig.m_bDocumentServerMode;
    theConfig.m_bDocumentServerMode = true;
    QTemporaryDir folder;
    XsdImport::SetSchemaFolder(folder.path());
    struct Case { int type; const char* version; const char* xmlVersion; const char* businessType; };
    const Case cases[] = {
        {0, "4.5.0", "20240101", "09"}, {1, "3.9.0", "v3", "09"}, {2, "4.5.0", "20240101", "09"},
        {4, "4.3.0", "v6", ""},         {5, "2.3.1", "v1", ""},   {7, "2.9.0", "5", ""},
        {8, "4.5.0", "20250301", "1"},  {8, "4.3.0", "7", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.version);
        m_doc = std::make_unique<CKvrEditorDoc>();
        m_doc->m_eFormDocType = c.type;
        m_doc->m_strVersion = QString::fromLatin1(c.version);
        m_doc->m_strXmlVersion = QString::fromLatin1(c.xmlVersion);
        m_doc->m_strBusinessType = QString::fromLatin1(c.businessType);
        m_doc->m_strSchemaFolder = folder.path();
        m_doc->m_strSchemaPath = QStringLiteral("left over");
        m_doc->SettleSchemaFiles(true);
        EXPECT_TRUE(m_doc->m_strSchemaPath.isEmpty());
        CDocPageSettings* page = NewPage(1);
        CVyxCtrlEdit* edit = Edit(page, 101, QStringLiteral("Megjegyzés"), QStringLiteral("kitöltve"));
        edit->m_bReadOnly = false;
        m_doc->LoadNodeStruct();
        // Not clean, and for want of a schema: the validating parse itself reports it.
        CRowsReport report;
        EXPECT_FALSE(m_doc->TestDocument(&report)) << theXmlChecker.m_strLastXml.toStdString();
        EXPECT_TRUE(report.Handler().m_bError) << theXmlChecker.m_strLastXml.toStdString();
        EXPECT_FALSE(report.Handler().m_Messages.isEmpty());
    }
    XsdImport::SetSchemaFolder({});
    theConfig.m_bDocumentServerMode = oldServer;
    theXmlChecker.Terminate();
}
