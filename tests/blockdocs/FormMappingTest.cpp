// The common filing-XML mappers of the company forms: officers, members, the Ec short name, the
// Vi members, the Bt managers and the Zrt's officers and share data.

#include "MappingTestSupport.h"

#include "blockdocs/SzerzodesmintaCommonXml.h"

#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;
using blocktest::XmlPtr;
using mappingtest::CMappingDoc;
using mappingtest::ParseRequest;
using mappingtest::WriteRequest;

namespace {

// Used both as import input and as part of the expected export, so the element order here is the
// order the mappers have to write. The displayed form puts the postal code first: "1011 Budapest
// Fő utca 1.".
const QString kFormAddress = u"<tc:TagoltCím><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                             u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz></tc:TagoltCím>"_s;

// The request mappers' pure operations, for a common class.
template <typename Base>
class CFormMapper : public Base
{
public:
    using Base::Base;
    std::unique_ptr<XMLNode> ExportToXml(const XMLNode*) override { return nullptr; }
    void ImportFromXml(const XMLNode*) override {}
};

// Each test gets the parsed fragments anew, and Load gives it a document and a mapper bound to
// that document. Checks read the document through m_doc, so they see what the latest Load made.
class FormMapping : public ::testing::Test
{
protected:
    void SetUp() override { m_fragments = ParseRequest(mappingtest::ReadFixture(u"blockdocs/forms/r13.xml"_s)); }

    template <typename Base>
    std::unique_ptr<CFormMapper<Base>> Load(const char* fixture, int mode = 0)
    {
        // Replacing m_doc destroys the earlier document, and with it the block and field pointers
        // taken from it. In "mapper = Load(...)" the old mapper outlives its document for a
        // moment, so its destructor must not touch the document.
        m_doc = std::make_unique<CMappingDoc>(mappingtest::ReadFixture(u"blockdocs/forms/"_s + QString::fromUtf8(fixture)));
        return std::make_unique<CFormMapper<Base>>(&m_doc->doc, mode);
    }
    // Finds the direct child whose "minta" attribute equals the key; deeper elements are not
    // searched.
    const XMLNode* Fragment(const QString& key) const
    {
        for (int i = 0; i < m_fragments->GetChildCount(); ++i) {
            QString value;
            XMLTree::Shared().GetAttribute(m_fragments->GetChild(i), u"minta", value);
            if (value == key)
                return m_fragments->GetChild(i);
        }
        // The failure is recorded but does not stop the test, so the caller goes on with a null
        // section.
        ADD_FAILURE() << "no fragment " << key.toStdString();
        return nullptr;
    }
    // Makes the empty section element an export writes its entries into; its children are then the
    // entries written.
    static XmlPtr Out(const QString& name) { return ParseRequest(u"<%1/>"_s.arg(name)); }

    XmlPtr m_fragments;
    std::unique_ptr<CMappingDoc> m_doc;
};

} // namespace

TEST_F(FormMapping, KftOfficersByTemplateFlavour)
{
    // Only "önálló" entries whose office is exactly "ügyvezető" and whose person has a name.
    auto mapper = Load<CKftCommonXml>("kft_copies.xml");
    // The fragment holds more entries than there are managers. "Kis Betű" turns up among the sole
    // signatories further down but not here, which shows that the office filter applies to the
    // manager list alone.
    mapper->ImportSignatories(Fragment(u"kft"_s));
    EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s),
              (QStringList{u"Első Ügyvezető"_s, u"Második Ügyvezető"_s, u"Harmadik Ügyvezető"_s}));
    // These pointers belong to the current document and are used up before the next Load replaces
    // it.
    const std::vector<CDataBlock*> officers = m_doc->Children(u"Ügyvezető/Ügyvezetők"_s);
    EXPECT_EQ(officers[0]->FindControl(u"Lakcím"_s)->GetDisplayText(), u"1011 Budapest Fő utca 1."_s);
    // Dates are stored in the long written form: 2029-01-31 in the section becomes "2029. január
    // 31." in the field. The given end also chooses the fixed-term option, which the next check
    // reads from Underline.
    EXPECT_EQ(officers[1]->FindControl(u"JogviszonyVége"_s)->GetDisplayText(), u"2029. január 31."_s);
    EXPECT_TRUE(officers[1]->FindControl(u"HatározottIdejű"_s)->Underline);
    // The base's import ran first.
    EXPECT_EQ(m_doc->ChildTexts(u"Cégjegyzés/ÖnállóCégjegyzők"_s, u"Név"_s),
              (QStringList{u"Első Ügyvezető"_s, u"Kis Betű"_s, u"Második Ügyvezető"_s, u"Harmadik Ügyvezető"_s}));

    // Two fixed blocks: filled in order, the third manager is dropped.
    mapper = Load<CKftCommonXml>("kft_fixed.xml");
    // The same section with three managers meets a list that cannot grow, so the expected names
    // stop after the second.
    mapper->ImportSignatories(Fragment(u"kft"_s));
    EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), (QStringList{u"Első Ügyvezető"_s, u"Második Ügyvezető"_s}));

    // A saved document whose list already holds two blocks, the second naming an earlier manager:
    // the first manager fills the first block, and since it may be copied, the others go into new
    // copies at the list's end; the earlier manager's block is left as it was.
    mapper = Load<CKftCommonXml>("kft_copies.xml");
    XmlPtr data = blocktest::ParseBlockXml(mappingtest::ReadFixture(u"blockdocs/forms/kft_two_managers.xml"_s));
    // A failed load must end the test here, as the checks below would otherwise run on the bare
    // template and fail for another reason.
    ASSERT_TRUE(data && m_doc->doc.LoadDataFromXML(data.get()));
    // Pins the starting state: one empty block, then one with the earlier manager. The result
    // below only means something if both are there before the import.
    ASSERT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), (QStringList{QString(), u"Régi Rezső"_s}));
    mapper->ImportSignatories(Fragment(u"kft"_s));
    EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s),
              (QStringList{u"Első Ügyvezető"_s, u"Régi Rezső"_s, u"Második Ügyvezető"_s, u"Harmadik Ügyvezető"_s}));
}

namespace {

// An officer entry of the representatives' section with its office in the entry, where the court's
// schema and the downloaded company data have it, or below its person, where earlier files have it.
// Bare: every element name without its namespace prefix (the Bt's and the Vi's own names).
QString OfficerEntry(bool officeInEntry, const QString& leaf, const QString& office, const QString& name, bool bare)
{
    // Built once and placed at one of two spots below. The leaf name varies because the court's
    // files and the exports use different element names for the same office.
    const QString officeElement =
        u"<tisztseg:Tisztség><tisztseg:%1>%2</tisztseg:%1></tisztseg:Tisztség>"_s.arg(leaf, office);
    // Each half has its own %1 for the office and one of the two receives an empty string, so the
    // element appears exactly once. The two-argument arg() fills both markers in one pass, so a
    // marker inside the office text would not be filled again.
    QString entry = u"<r13:Alrovat><r13:KépviseletMódja>önálló</r13:KépviseletMódja>%1<tsz:TermészetesSzemély>"
                    u"<szm:Személymutató><nev:Név>%2</nev:Név><szm:Lakóhely>"_s.arg(officeInEntry ? officeElement : QString(), name) +
                    kFormAddress +
                    u"</szm:Lakóhely></szm:Személymutató>%1</tsz:TermészetesSzemély><jv:Jogviszony><jv:Kezdete>2024-01-01"
                    u"</jv:Kezdete></jv:Jogviszony></r13:Alrovat>"_s.arg(officeInEntry ? QString() : officeElement);
    // Strips the prefix of opening and closing tags, the address included: "<tisztseg:Tisztség>"
    // becomes "<Tisztség>" and "</nev:Név>" becomes "</Név>". Text between tags stays, since the
    // pattern has to begin at a "<".
    if (bare)
        entry.replace(QRegularExpression(u"<(/?)[a-z0-9]+:"_s), u"<\\1"_s);
    return entry;
}

} // namespace

TEST_F(FormMapping, OfficersWithTheOfficeInTheEntryOrBelowThePerson)
{
    // The long form in which the Kft, Zrt and Vi mappers store the start date 2024-01-01. The Bt
    // rows below expect the date unchanged instead.
    const QString start = u"2024. január 1."_s;
    const QString home = u"1011 Budapest Fő utca 1."_s;
    struct Case
    {
        const char* name;
        bool bare;
        QString leaf;
        QString office;
        int officers; // entries of that office in the section
        // Loads the form's template, imports the section and checks the block the officer fills.
        std::function<void(const XMLNode*)> importAndCheck;
    };
    // Eight rows, each run with the office in both places, give sixteen imports. The callbacks
    // capture by reference and load their own document, so they may only run while this test's
    // locals exist.
    const Case cases[] = {
        {"Kft manager", false, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CKftCommonXml>("kft_copies.xml")->ImportSignatories(section);
             // Comparing the whole list, not just its first name, also proves that the entry with
             // the other office was left out.
             EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), QStringList{u"Kovács Kata"_s});
             EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Lakcím"_s), QStringList{home});
             EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"JogviszonyKezdete"_s), QStringList{start});
         }},
        {"cégvezető", false, u"Tisztségviselő"_s, u"cégvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CKftCommonXml>("kft_copies.xml")->ImportSignatories(section);
             EXPECT_EQ(m_doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"Név"_s), QStringList{u"Kovács Kata"_s});
             EXPECT_EQ(m_doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"Lakcím"_s), QStringList{home});
             EXPECT_TRUE(m_doc->Field(u"Cégvezető/CégvezetőKinevezése"_s, u"Kinevezhető"_s)->Underline);
             // A cégvezető is no manager.
             EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Név"_s), QStringList{QString()});
         }},
        {"Zrt chief executive", false, u"VezetőTisztségviselő"_s, u"vezérigazgató"_s, 1,
         [&](const XMLNode* section) {
             Load<CZrtCommonXml>("zrt.xml")->ImportSignatories(section);
             EXPECT_EQ(m_doc->Text(u"IgazgatóságVezérigazgató/Vezérigazgató"_s, u"Név"_s), u"Kovács Kata"_s);
             EXPECT_EQ(m_doc->Text(u"IgazgatóságVezérigazgató/Vezérigazgató"_s, u"JogviszonyKezdete"_s), start);
         }},
        {"Bt manager as the court writes it", true, u"Tisztségviselő"_s, u"ügyvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CBtCommonXml>("bt.xml")->ImportSignatories(section);
             // With one manager, no end date and no general partner of that name, the Bt places
             // the officer in the single-member block. BtManagersByClass covers the other
             // placings.
             EXPECT_EQ(m_doc->Text(u"ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai"_s, u"Név"_s), u"Kovács Kata"_s);
             EXPECT_EQ(m_doc->Text(u"ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai"_s, u"JogviszonyKezdete"_s),
                       u"2024-01-01"_s);
         }},
        {"Bt manager as the Bt's export writes it", true, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CBtCommonXml>("bt.xml")->ImportSignatories(section);
             EXPECT_EQ(m_doc->Text(u"ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai"_s, u"Név"_s), u"Kovács Kata"_s);
         }},
        // Downloaded company data are prefixed: the Bt reads its managers by local name.
        {"Bt manager as downloaded", false, u"Tisztségviselő"_s, u"ügyvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CBtCommonXml>("bt.xml")->ImportSignatories(section);
             const QString block = u"ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai"_s;
             EXPECT_EQ(m_doc->Text(block, u"Név"_s), u"Kovács Kata"_s);
             EXPECT_EQ(m_doc->Text(block, u"JogviszonyKezdete"_s), u"2024-01-01"_s);
         }},
        {"Vi office manager as downloaded", false, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, 1,
         [&](const XMLNode* section) {
             Load<CViCommonXml>("vi.xml")->ImportSignatories(section);
             EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"Név"_s), QStringList{u"Kovács Kata"_s});
             EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"Lakcím"_s), QStringList{home});
             EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"JogviszonyKezdete"_s), QStringList{start});
         }},
        // The Vi's own export writes its officers and their persons without prefixes: each taken
        // officer fills a block of the list (a copy after the first).
        {"Vi office manager", true, u"VezetőTisztségviselő"_s, u"ügyvezető"_s, 2,
         [&](const XMLNode* section) {
             Load<CViCommonXml>("vi.xml")->ImportSignatories(section);
             // Two children for two officers: the "tag" entry that follows them must not add a
             // third, empty block.
             EXPECT_EQ(m_doc->Children(u"Irodavezető/Irodavezető"_s).size(), 2u);
             EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"Név"_s),
                       (QStringList{u"Kovács Kata"_s, u"Második Mária"_s}));
             EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"JogviszonyKezdete"_s), (QStringList{start, start}));
         }},
    };
    for (const Case& c : cases) {
        for (bool inEntry : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inEntry ? ", office in the entry" : ", office below the person"));
            QString entries;
            // The first entry is "Kovács Kata" and a second, where a row asks for it, "Második
            // Mária", so the expected order can be read from the names.
            for (int i = 0; i < c.officers; ++i)
                entries += OfficerEntry(inEntry, c.leaf, c.office, i ? u"Második Mária"_s : u"Kovács Kata"_s, c.bare);
            // An entry with another office, which no officer list takes.
            entries += OfficerEntry(inEntry, c.leaf, u"tag"_s, u"Más Márton"_s, c.bare);
            // The section element keeps its prefix even in the bare rows; only what lies inside it
            // changes form.
            XmlPtr section = ParseRequest(u"<r13:KépviseletreJogosultak>%1</r13:KépviseletreJogosultak>"_s.arg(entries));
            c.importAndCheck(section.get());
        }
    }
}

TEST_F(FormMapping, KftAndKktRepresentativesExport)
{
    // The tests that expect change dates in the output load with mode 1 and also set changeDate.
    auto mapper = Load<CKftCommonXml>("kft_copies.xml", 1);
    mapper->changeDate = {QDate(2025, 5, 6), true};
    mapper->ImportSignatories(Fragment(u"kft"_s));
    XmlPtr out = Out(u"r13:KépviseletreJogosultak"_s);
    // All four sole signatories and the joint one were imported, and three of them are managers as
    // well. The export has to match the two lists by person to arrive at five entries instead of
    // eight.
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    const QString text = WriteRequest(out.get());
    // The officers first, then the representatives not yet written, then the joint one.
    EXPECT_EQ(text.count(u"<tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő>"_s), 3);
    // This person stands in the manager list and in the signatory list, so a count of 1 shows that
    // the second occurrence was skipped.
    EXPECT_EQ(text.count(u"Első Ügyvezető"_s), 1);
    EXPECT_EQ(text.count(u"Kis Betű"_s), 1);
    // Three managers, one further sole signatory and one joint signatory make five entries, each
    // with its own change date.
    EXPECT_EQ(text.count(u"<vi:VáltozásIdőpontja>2025-05-06</vi:VáltozásIdőpontja>"_s), 5);
    // The office stands in the entry, before the person.
    EXPECT_TRUE(text.contains(u"<r13:Alrovat sorszám=\"2\"><r13:KépviseletMódja>önálló</r13:KépviseletMódja>"
                              u"<tisztseg:Tisztség><tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő>"
                              u"</tisztseg:Tisztség><tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Második Ügyvezető"
                              u"</nev:Név><szm:Lakóhely><tc:TagoltCím></tc:TagoltCím></szm:Lakóhely></szm:Személymutató>"
                              u"</tsz:TermészetesSzemély><jv:Jogviszony><jv:Kezdete>2024-02-01</jv:Kezdete>"
                              u"<jv:Vége>2029-01-31</jv:Vége></jv:Jogviszony>"_s))
        << text.toStdString();
    EXPECT_EQ(out->GetChildCount(), 5);

    // Without its officers' block the Kft writes nothing, not even the signatories.
    auto bare = Load<CKftCommonXml>("kkt.xml");
    bare->ImportSignatories(Fragment(u"kft"_s));
    out = Out(u"r13:KépviseletreJogosultak"_s);
    bare->ExportKepviseletreJogosultak(out.get(), nullptr);
    EXPECT_EQ(out->GetChildCount(), 0);

    // The Kkt writes the signatories only.
    auto kkt = Load<CKktCommonXml>("kkt.xml");
    kkt->ImportSignatories(Fragment(u"kft"_s));
    out = Out(u"r13:KépviseletreJogosultak"_s);
    kkt->ExportKepviseletreJogosultak(out.get(), nullptr);
    // The same five people as in the Kft's output, four sole and one joint, but without an office
    // element, as the next check shows.
    EXPECT_EQ(out->GetChildCount(), 5);
    EXPECT_FALSE(WriteRequest(out.get()).contains(u"VezetőTisztségviselő"_s));
}

TEST_F(FormMapping, EcShortNameAndMembers)
{
    // The two flags are the expected states of the "ec" and "e.c." options after the import, and
    // exported is the name written back from the value and those options.
    struct Case
    {
        QString imported;
        bool ec;
        bool ecDots;
        QString exported;
    };
    // In the first row "ec" is cut from the value, its option is chosen and the export appends it
    // again. In the third the ending is cut but neither option is chosen, so the name comes back
    // with the text used when none is. The last name is shorter than either ending.
    const Case cases[] = {
        {u"Minta ec"_s, true, false, u"Minta ec"_s},
        // The postfix leaves "Minta EC." whole as the value; the option is chosen by its ending.
        {u"Minta EC."_s, true, false, u"Minta EC. ec"_s},
        {u"Minta e.c."_s, false, false, u"Minta kfc"_s},
        {u"Minta Bt"_s, false, false, u"Minta Bt kfc"_s},
        {u"c"_s, false, false, u"c kfc"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imported.toStdString());
        // A fresh document for each name, so an option chosen by one case cannot influence the
        // next.
        auto mapper = Load<CEcCommonXml>("ec.xml");
        XmlPtr section =
            ParseRequest(u"<r3:CégRövidNeve><r3:Alrovat><nev:Név>%1</nev:Név></r3:Alrovat></r3:CégRövidNeve>"_s.arg(c.imported));
        mapper->ImportShortName(section.get());
        EXPECT_EQ(m_doc->Field(u"Cégazonosítók/Cégnév"_s, u"ec"_s)->Underline, c.ec);
        EXPECT_EQ(m_doc->Field(u"Cégazonosítók/Cégnév"_s, u"e.c."_s)->Underline, c.ecDots);
        XmlPtr out = Out(u"r3:CégRövidNeve"_s);
        mapper->ExportShortName(out.get(), nullptr);
        // The whole section is compared, which also pins the sequence number the export adds to
        // the entry.
        EXPECT_EQ(WriteRequest(out.get()),
                  u"<r3:CégRövidNeve><r3:Alrovat sorszám=\"1\"><nev:Név>%1</nev:Név></r3:Alrovat></r3:CégRövidNeve>"_s.arg(
                      c.exported));
    }

    // Members are bare "szm:Személymutató" elements; a nameless one leaves its copy empty.
    auto mapper = Load<CEcCommonXml>("ec.xml");
    // Three entries: a full person, an empty person element, and an entry with no person at all.
    // They show what the import does with each.
    XmlPtr members = ParseRequest(u"<r0:Tagok><r0:Alrovat><szm:Személymutató><nev:Név>Egyéni Erika</nev:Név>"
                                  u"<anev:AnyjaNeve>Anya Anna</anev:AnyjaNeve><szm:Lakóhely>"_s +
                                  kFormAddress +
                                  u"</szm:Lakóhely></szm:Személymutató></r0:Alrovat><r0:Alrovat><szm:Személymutató/>"
                                  u"</r0:Alrovat><r0:Alrovat><egyéb/></r0:Alrovat></r0:Tagok>"_s);
    mapper->ImportTagok(members.get());
    // Each entry takes a block, even the two without a name, so the list has three children and
    // the last two stay empty.
    EXPECT_EQ(m_doc->ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Egyéni Erika"_s, {}, {}}));
    XmlPtr out = Out(u"r0:Tagok"_s);
    mapper->ExportTagok(out.get(), nullptr);
    // Of the three blocks only the named one is written, and the numbering counts written entries.
    EXPECT_EQ(WriteRequest(out.get()), u"<r0:Tagok><r0:Alrovat sorszám=\"1\"><szm:Személymutató><nev:Név>Egyéni Erika"
                                       u"</nev:Név><anev:AnyjaNeve>Anya Anna</anev:AnyjaNeve><szm:Lakóhely>"_s +
                                           kFormAddress + u"</szm:Lakóhely></szm:Személymutató></r0:Alrovat></r0:Tagok>"_s);

    // The officer: imported into the children, exported from the block itself.
    mapper->ImportSignatories(Fragment(u"kft"_s));
    // value(0) gives an empty string if the list has no child, so a failed import shows up as a
    // failed comparison and not as an access out of range.
    EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/AzEgyéniCégÜgyvezetője"_s, u"Név"_s).value(0), u"Első Ügyvezető"_s);
    out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    // The import filled the child block, but the export reads the name from its parent. That one
    // is still empty, so no office may be written.
    EXPECT_FALSE(WriteRequest(out.get()).contains(u"VezetőTisztségviselő"_s));
    // Fills the block the export reads. From here on the officer is expected as the first entry.
    m_doc->Set(u"Ügyvezető/AzEgyéniCégÜgyvezetője"_s, u"Név"_s, u"Egyéni Erika"_s);
    out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    // Only the start is compared, because the signatories imported above may follow this entry.
    EXPECT_TRUE(WriteRequest(out.get()).startsWith(
        u"<r13:KépviseletreJogosultak><r13:Alrovat sorszám=\"1\"><r13:KépviseletMódja>önálló</r13:KépviseletMódja>"
        u"<tisztseg:Tisztség><tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő></tisztseg:Tisztség>"
        u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Egyéni Erika</nev:Név>"_s));
}

TEST_F(FormMapping, ViMembersAndOfficersWithoutPrefixes)
{
    auto mapper = Load<CViCommonXml>("vi.xml", 1);
    mapper->changeDate = {QDate(2025, 5, 6), true};
    // The elements are bare except for the section and the address, the mixed form in which the
    // Vi's own files hold members. Home and office use the same address, so both fields have to
    // show the same text.
    XmlPtr members = ParseRequest(u"<r0:Tagok><Alrovat><Személymutató><Név>Végrehajtó Vilmos</Név><Lakóhely>"_s + kFormAddress +
                                  u"</Lakóhely></Személymutató><SzolgálatiHely><BíróságNeve>Pesti Bíróság</BíróságNeve>"_s +
                                  kFormAddress +
                                  u"<IlletékességKiterjesztése>igen</IlletékességKiterjesztése></SzolgálatiHely></Alrovat>"
                                  u"</r0:Tagok>"_s);
    mapper->ImportTagok(members.get());
    EXPECT_EQ(m_doc->Text(u"Tagok/TagAdatai"_s, u"SzolgálatiHelye"_s), u"Pesti Bíróság"_s);
    // The addresses by local name: the prefixed address element below the bare ones is read too.
    EXPECT_EQ(m_doc->Text(u"Tagok/TagAdatai"_s, u"Lakcím"_s), u"1011 Budapest Fő utca 1."_s);
    EXPECT_EQ(m_doc->Text(u"Tagok/TagAdatai"_s, u"HivataliCím"_s), u"1011 Budapest Fő utca 1."_s);
    EXPECT_EQ(m_doc->Text(u"Tagok/TagAdatai"_s, u"TagIlletékessége"_s), u"igen"_s);
    XmlPtr out = Out(u"r0:Tagok"_s);
    mapper->ExportTagok(out.get(), nullptr);
    // The output is not a mirror of the input: names are written bare, but both addresses are now
    // wrapped in a prefixed "szm:Lakóhely", the office one included, which had no wrapper when it
    // was read.
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r0:Tagok><Alrovat sorszám=\"1\"><Személymutató><Név>Végrehajtó Vilmos</Név><szm:Lakóhely>"_s + kFormAddress +
                  u"</szm:Lakóhely></Személymutató><SzolgálatiHely><BíróságNeve>Pesti Bíróság</BíróságNeve><szm:Lakóhely>"_s +
                  kFormAddress + u"</szm:Lakóhely><IlletékességKiterjesztése>igen</IlletékességKiterjesztése></SzolgálatiHely>"
                  u"<vi:VáltozásIdőpontja>2025-05-06</vi:VáltozásIdőpontja></Alrovat></r0:Tagok>"_s);

    // A member as downloaded, every element prefixed: the same fields.
    mapper = Load<CViCommonXml>("vi.xml", 1);
    // The change date belongs to the mapper, so it has to be set again after each Load.
    mapper->changeDate = {QDate(2025, 5, 6), true};
    XmlPtr downloaded = ParseRequest(
        u"<r0:Tagok><r0:Alrovat><szm:Személymutató><nev:Név>Végrehajtó Vilmos</nev:Név><szm:Lakóhely>"_s + kFormAddress +
        u"</szm:Lakóhely></szm:Személymutató><szh:SzolgálatiHely><szh:BíróságNeve>Pesti Bíróság</szh:BíróságNeve>"_s +
        kFormAddress +
        u"<szh:IlletékességKiterjesztése>igen</szh:IlletékességKiterjesztése></szh:SzolgálatiHely></r0:Alrovat>"
        u"</r0:Tagok>"_s);
    mapper->ImportTagok(downloaded.get());
    // The same values as checked after the bare import, so either form of the section must lead to
    // an identical member.
    const std::pair<QString, QString> memberRows[] = {
        {u"Név"_s, u"Végrehajtó Vilmos"_s},
        {u"Lakcím"_s, u"1011 Budapest Fő utca 1."_s},
        {u"SzolgálatiHelye"_s, u"Pesti Bíróság"_s},
        {u"HivataliCím"_s, u"1011 Budapest Fő utca 1."_s},
        {u"TagIlletékessége"_s, u"igen"_s},
    };
    for (const auto& [field, value] : memberRows)
        EXPECT_EQ(m_doc->Text(u"Tagok/TagAdatai"_s, field), value) << field.toStdString();

    // Officers: prefix-less paths both ways, the person's too.
    mapper->ImportSignatories(Fragment(u"vi"_s));
    EXPECT_EQ(m_doc->ChildTexts(u"Irodavezető/Irodavezető"_s, u"Név"_s), (QStringList{u"Iroda Ilona"_s}));
    m_doc->Set(u"Irodavezető/Irodavezető/IrodavezetőAdatai"_s, u"Név"_s, u"Iroda Ilona"_s);
    out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    // No address was imported for this officer, yet the export still writes the home with an empty
    // address element inside.
    EXPECT_TRUE(WriteRequest(out.get()).startsWith(
        u"<r13:KépviseletreJogosultak><Alrovat sorszám=\"1\"><KépviseletMódja>önálló</KépviseletMódja>"
        u"<Tisztség><VezetőTisztségviselő>ügyvezető</VezetőTisztségviselő></Tisztség><TermészetesSzemély>"
        u"<Személymutató><Név>Iroda Ilona</Név><szm:Lakóhely><tc:TagoltCím></tc:TagoltCím></szm:Lakóhely></Személymutató>"
        u"</TermészetesSzemély>"_s))
        << WriteRequest(out.get()).toStdString();

    // No operating period either way.
    m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozatlan"_s)->Underline = false;
    // A section that other forms would take an end date from, as the Zrt test does at its end.
    // Here the import must leave the fixed-term option alone and the export must add no entry.
    XmlPtr period = ParseRequest(u"<r10:MűködésBefejezése><r10:Alrovat><r10:BefejezésIdeje>2030-01-01</r10:BefejezésIdeje>"
                                 u"</r10:Alrovat></r10:MűködésBefejezése>"_s);
    mapper->ImportOperatingPeriod(period.get());
    EXPECT_FALSE(m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozott"_s)->Underline);
    out = Out(u"r10:MűködésBefejezése"_s);
    mapper->ExportOperatingPeriod(out.get(), nullptr);
    EXPECT_EQ(out->GetChildCount(), 0);
}

TEST_F(FormMapping, ZrtOfficers)
{
    // A chief executive ends the scan and is the only officer imported.
    auto mapper = Load<CZrtCommonXml>("zrt.xml");
    // The chair's block has to stay empty afterwards, which shows that the board was not filled as
    // well.
    mapper->ImportSignatories(Fragment(u"zrt-vezérigazgató"_s));
    EXPECT_EQ(m_doc->Text(u"IgazgatóságVezérigazgató/Vezérigazgató"_s, u"Név"_s), u"Vezér Vilma"_s);
    EXPECT_EQ(m_doc->Text(u"IgazgatóságVezérigazgató/IgazgatóságiElnökAdatai"_s, u"Név"_s), QString());

    // A board: the first member chairs, the others fill the member list; others do not lengthen it.
    mapper = Load<CZrtCommonXml>("zrt.xml", 1);
    mapper->changeDate = {QDate(2025, 5, 6), true};
    // The first board member goes into the chair's own block and the two after it into the list.
    // The section also holds a person with another office, who must not leave an empty block
    // behind.
    mapper->ImportSignatories(Fragment(u"zrt-igazgatóság"_s));
    EXPECT_EQ(m_doc->Text(u"IgazgatóságVezérigazgató/IgazgatóságiElnökAdatai"_s, u"Név"_s), u"Elnök Elek"_s);
    EXPECT_EQ(m_doc->ChildTexts(u"IgazgatóságVezérigazgató/IgazgatóságiTagok"_s, u"Név"_s),
              (QStringList{u"Tag Antal"_s, u"Tag Béla"_s}));
    XmlPtr out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    const QString board = WriteRequest(out.get());
    // The chair counts as a board member in the output, so one chair and two list members give
    // three.
    EXPECT_EQ(board.count(u"<tisztseg:VezetőTisztségviselő>igazgatósági tag</tisztseg:VezetőTisztségviselő>"_s), 3);
    // The other representative follows as a signatory; the board members are not written twice.
    EXPECT_EQ(board.count(u"Tag Antal"_s), 1);
    // Three board members and the one other representative, who is written because no earlier
    // entry covers that person.
    EXPECT_EQ(out->GetChildCount(), 4);

    // The chief executive option writes the chief alone.
    m_doc->Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Vezérigazgató"_s)->Underline = true;
    m_doc->Set(u"IgazgatóságVezérigazgató/Vezérigazgató"_s, u"Név"_s, u"Vezér Vilma"_s);
    out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    // The search text leaves out the opening tag and begins at the office itself, which is enough
    // to count the entry once.
    EXPECT_EQ(WriteRequest(out.get()).count(u"vezérigazgató</tisztseg:VezetőTisztségviselő>"_s), 1);
    EXPECT_EQ(WriteRequest(out.get()).count(u"igazgatósági tag</tisztseg"_s), 0);
}

TEST_F(FormMapping, ZrtCompanySections)
{
    // The words spell out count times nominal value. Null words mean that the product could not be
    // formed, so nothing is spelled out.
    struct Case
    {
        QString count;
        QString nominal; // null: the field is removed
        QString words;
    };
    // 10000 x 500000 is five thousand million, "Ötmilliárd". A leading blank, a plus sign and
    // trailing text are tolerated: " +3 db" x "1000 Ft" counts as 3 x 1000, and "12a" x 10 as 120.
    // A negative count gives no words. 4000000000 squared is 1.6e19, more than a signed 64-bit
    // number holds, so it gives none either.
    const Case cases[] = {
        {u"10000"_s, u"500000"_s, u"Ötmilliárd"_s},
        {u" +3 db"_s, u"1000 Ft"_s, u"Háromezer"_s},
        {{}, u"1000"_s, u"Nulla"_s},
        {u"-5"_s, u"1000"_s, {}},
        {u"12a"_s, u"10"_s, u"Egyszázhúsz"_s},
        {u"9999999999999999999999999"_s, u"2"_s, {}},
        {u"4000000000"_s, u"4000000000"_s, {}},
        // Without the nominal value's field: an empty value and no words, never the count again.
        {u"10"_s, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toStdString() + " x " + c.nominal.toStdString());
        auto mapper = Load<CZrtCommonXml>("zrt.xml", 1);
        mapper->changeDate = {QDate(2025, 5, 6), true};
        CDataBlock* shares = m_doc->Block(u"Törzstőke/TörzsRészvények"_s);
        // The empty count is entered as a single blank, which is read as 0 and therefore spelled
        // "Nulla" and not left out.
        m_doc->Set(u"Törzstőke/TörzsRészvények"_s, u"Darab"_s, c.count.isEmpty() ? u" "_s : c.count);
        if (c.nominal.isNull()) {
            CSzerCtrl* field = shares->FindControl(u"Névérték"_s);
            // The field is taken off the block's list before it is deleted; otherwise the block
            // would keep a pointer to freed memory and the export would follow it.
            shares->Controls.removeOne(field);
            delete field;
        } else {
            m_doc->Set(u"Törzstőke/TörzsRészvények"_s, u"Névérték"_s, c.nominal);
        }
        XmlPtr out = Out(u"r1010:RészvényekSzámaNévértéke"_s);
        mapper->ExportReszvenyekSzama(out.get(), nullptr);
        // Both strings start empty and stay so if the path is not found, which is what the cases
        // without words or nominal value compare with.
        QString words;
        XMLTree::Shared().GetPathText(out.get(), words, u"r1010:Alrovat/reszveny:RészvényAdatok/szovegesen:Szövegesen");
        EXPECT_EQ(words, c.words);
        QString nominal;
        XMLTree::Shared().GetPathText(out.get(), nominal, u"r1010:Alrovat/reszveny:RészvényAdatok/nevertek:Névérték");
        // The nominal value is written as it was entered, unit included: "1000 Ft" stays "1000
        // Ft", although the product was formed from the number alone.
        EXPECT_EQ(nominal, c.nominal.isNull() ? QString() : c.nominal);
        // Mode 1 and a change date are set above, yet this section must not carry one.
        EXPECT_FALSE(WriteRequest(out.get()).contains(u"vi:VáltozásIdőpontja"_s));
    }

    // Share transfer and management type, both ways; an Ezrt leaves the general meeting alone.
    for (int form : {CZrtCommonXml::kFormZrt, 17}) {
        SCOPED_TRACE(form);
        // Made by hand because Load passes the mapper only a document and a mode, while this check
        // needs the form code as a third argument.
        m_doc = std::make_unique<CMappingDoc>(mappingtest::ReadFixture(u"blockdocs/forms/zrt.xml"_s));
        CFormMapper<CZrtCommonXml> mapper(&m_doc->doc, 0, form);
        XmlPtr transfer = ParseRequest(u"<r0310:Részvényátruházás><r0310:Alrovat><korlatozas:Korlátozás>igen"
                                       u"</korlatozas:Korlátozás></r0310:Alrovat></r0310:Részvényátruházás>"_s);
        mapper.ImportReszvenyatruhazas(transfer.get());
        XmlPtr out = Out(u"r0310:Részvényátruházás"_s);
        mapper.ExportReszvenyatruhazas(out.get(), nullptr);
        // Import and export agree except for the sequence number, which the export adds.
        EXPECT_EQ(WriteRequest(out.get()), u"<r0310:Részvényátruházás><r0310:Alrovat sorszám=\"1\"><korlatozas:Korlátozás>igen"
                                           u"</korlatozas:Korlátozás></r0310:Alrovat></r0310:Részvényátruházás>"_s);
        // The type element has no prefix although its entry has one, and the export has to keep to
        // this mixture.
        XmlPtr type = ParseRequest(u"<r0910:ÜgyvezetésTípusa><r0910:Alrovat><Típus>igazgatóság</Típus></r0910:Alrovat>"
                                   u"</r0910:ÜgyvezetésTípusa>"_s);
        mapper.ImportUgyvezetesTipusa(type.get());
        EXPECT_TRUE(m_doc->Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Igazgatóság"_s)->Underline);
        // The same import also chooses the board in the general meeting's block, but only for the
        // Zrt's own form code. For 17 that option has to stay unchosen.
        EXPECT_EQ(m_doc->Field(u"TársaságTaggyűlése/TaggyűlésÖsszehívása"_s, u"Igazgatóság"_s)->Underline,
                  form == CZrtCommonXml::kFormZrt);
        out = Out(u"r0910:ÜgyvezetésTípusa"_s);
        mapper.ExportUgyvezetesTipusa(out.get(), nullptr);
        // The expected text is the input itself with the number added to the entry's opening tag,
        // so a change in any other place fails the comparison.
        EXPECT_EQ(WriteRequest(out.get()), WriteRequest(type.get()).replace(u"<r0910:Alrovat>"_s, u"<r0910:Alrovat sorszám=\"1\">"_s));
        // With the board option off, the export does not fall silent but names the one-person
        // form.
        m_doc->Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Igazgatóság"_s)->Underline = false;
        out = Out(u"r0910:ÜgyvezetésTípusa"_s);
        mapper.ExportUgyvezetesTipusa(out.get(), nullptr);
        EXPECT_TRUE(WriteRequest(out.get()).contains(u"<Típus>egyszemélyes igazgatóság</Típus>"_s));
    }

    // The operating period lives one block deeper.
    auto mapper = Load<CZrtCommonXml>("zrt.xml");
    XmlPtr period = ParseRequest(u"<r10:MűködésBefejezése><r10:Alrovat><r10:BefejezésIdeje>2030-01-01</r10:BefejezésIdeje>"
                                 u"</r10:Alrovat></r10:MűködésBefejezése>"_s);
    mapper->ImportOperatingPeriod(period.get());
    // The date is stored in the long form and converted back on export: 2030-01-01, "2030. január
    // 1.", then 2030-01-01 again.
    EXPECT_EQ(m_doc->Text(u"MűködésiIdőtartamForma/MűködésiIdőtartam"_s, u"Időtartamig"_s), u"2030. január 1."_s);
    XmlPtr out = Out(u"r10:MűködésBefejezése"_s);
    mapper->ExportOperatingPeriod(out.get(), nullptr);
    EXPECT_EQ(WriteRequest(out.get()), WriteRequest(period.get()).replace(u"<r10:Alrovat>"_s, u"<r10:Alrovat sorszám=\"1\">"_s));
}

namespace {

// A Bt manager entry as downloaded company data hold it: every element with its namespace prefix.
QString AsDownloaded(QString entry)
{
    // Names not listed here keep the form they have in the entry, such as the address elements,
    // which already carry their prefix.
    static const std::pair<const char16_t*, const char16_t*> prefixes[] = {
        {u"Alrovat", u"r13"},      {u"KépviseletMódja", u"r13"}, {u"TermészetesSzemély", u"tsz"},
        {u"Személymutató", u"szm"}, {u"Név", u"nev"},            {u"AnyjaNeve", u"szm"},
        {u"Lakóhely", u"szm"},     {u"Tisztség", u"tisztseg"},   {u"Tisztségviselő", u"tisztseg"},
        {u"Jogviszony", u"jv"},    {u"Kezdete", u"jv"},          {u"Vége", u"jv"},
        {u"Cégmutató", u"cm"},     {u"CégAzonosító", u"ca"}};
    // The name must stand directly after "<" or "</" and be followed by a blank or ">". So
    // "Tisztség" does not match inside "Tisztségviselő", and an element already prefixed is not
    // prefixed twice: "</Név>" becomes "</nev:Név>" and is then left alone.
    for (const auto& [name, prefix] : prefixes)
        entry.replace(QRegularExpression(u"<(/?)%1([ >])"_s.arg(QString::fromUtf16(name))),
                      u"<\\1%1:%2\\2"_s.arg(QString::fromUtf16(prefix), QString::fromUtf16(name)));
    return entry;
}

} // namespace

TEST_F(FormMapping, BtManagersByClass)
{
    // A manager entry without prefixes, as the Bt's own export writes it; the key is its name.
    auto manager = [](const QString& name, const QString& end = {}) {
        return u"<Alrovat><KépviseletMódja>önálló</KépviseletMódja><TermészetesSzemély><Személymutató><Név>%1</Név>"
               u"</Személymutató><Tisztség><Tisztségviselő>ügyvezető</Tisztségviselő></Tisztség></TermészetesSzemély>"
               u"<Jogviszony><Kezdete>2024-01-01</Kezdete>%2</Jogviszony></Alrovat>"_s.arg(
                   name, end.isEmpty() ? QString() : u"<Vége>%1</Vége>"_s.arg(end));
    };
    // The three blocks one manager can land in: the single one, the one used when a general
    // partner has the same name, and the one for a relation with an end date.
    const QString single = u"ÜzletvezetésKépviselet/EgyetlenTag/KépviselőAdatai"_s;
    const QString both = u"ÜzletvezetésKépviselet/BeltagokKültagok/KépviselőAdatai"_s;
    const QString fixed = u"ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig/KépviselőAdatai"_s;
    struct Case
    {
        QString entries;
        QString generalPartner; // empty: none
        QString filled;         // the block that gets "Név"
    };
    // An end date outranks the partner's name, as rows three and four show. In the last row the
    // second entry has no end date and fills the block, but the first one had, so the block is
    // still the fixed-term one.
    const Case cases[] = {
        {manager(u"Kovács Kata"_s), {}, single},
        {manager(u"Kovács Kata"_s), u"Kovács Kata"_s, both},
        {manager(u"Kovács Kata"_s, u"2030-01-01"_s), {}, fixed},
        {manager(u"Kovács Kata"_s, u"2030-01-01"_s), u"Kovács Kata"_s, fixed},
        // The same name twice is one manager (the later entry fills), but both entries' classes
        // count towards the placing.
        {manager(u"Kovács Kata"_s, u"2030-01-01"_s) + manager(u"Kovács Kata"_s), {}, fixed},
    };
    // The Bt's own export (bare names) and a download (prefixed) place the same managers.
    for (bool downloaded : {false, true}) {
        // Changes only the spelling of the elements, so both rounds must give the same placing for
        // every case.
        const auto shaped = [&](const QString& entries) { return downloaded ? AsDownloaded(entries) : entries; };
        for (const Case& c : cases) {
            SCOPED_TRACE(shaped(c.entries).toStdString());
            // The partner is entered after loading and before the import, because the import
            // compares the manager's name with the partners already in the document.
            auto mapper = Load<CBtCommonXml>("bt.xml");
            if (!c.generalPartner.isEmpty())
                m_doc->Set(u"Beltagok/Beltag"_s, u"Név"_s, c.generalPartner);
            XmlPtr section =
                ParseRequest(u"<r13:KépviseletreJogosultak>%1</r13:KépviseletreJogosultak>"_s.arg(shaped(c.entries)));
            mapper->ImportSignatories(section.get());
            // All three blocks are checked each time: the expected one holds the name and the
            // other two must have stayed empty.
            for (const QString& path : {single, both, fixed})
                EXPECT_EQ(m_doc->Text(path, u"Név"_s), path == c.filled ? u"Kovács Kata"_s : QString()) << path.toStdString();
            EXPECT_EQ(m_doc->Text(c.filled, u"JogviszonyKezdete"_s), u"2024-01-01"_s);
            // The end date of the entry that fills (the last of its name).
            const bool ends = c.entries.endsWith(u"</Vége></Jogviszony></Alrovat>"_s);
            EXPECT_EQ(m_doc->Text(c.filled, u"JogviszonyVége"_s), ends ? u"2030-01-01"_s : QString());
        }

        // Two managers: the one without an end date to the indefinite list, the other to the fixed one.
        SCOPED_TRACE(downloaded ? "downloaded" : "bare");
        auto mapper = Load<CBtCommonXml>("bt.xml");
        // No general partner is entered here, yet the manager without an end date goes to the
        // partners' list and not to the single block, because there are two managers.
        XmlPtr two = ParseRequest(u"<r13:KépviseletreJogosultak>%1</r13:KépviseletreJogosultak>"_s.arg(
            shaped(manager(u"Első Elemér"_s) + manager(u"Második Margit"_s, u"2030-01-01"_s))));
        mapper->ImportSignatories(two.get());
        EXPECT_EQ(m_doc->ChildTexts(u"ÜzletvezetésKépviselet/BeltagokKültagok"_s, u"Név"_s), (QStringList{u"Első Elemér"_s}));
        EXPECT_EQ(m_doc->ChildTexts(u"ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig"_s, u"Név"_s),
                  (QStringList{u"Második Margit"_s}));
        EXPECT_EQ(m_doc->ChildTexts(u"ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig"_s, u"JogviszonyVége"_s),
                  (QStringList{u"2030-01-01"_s}));
    }

    // A downloaded company manager fills every row of its block: the company, its representative
    // with mother's name and home, and the relation's dates.
    {
        auto mapper = Load<CBtCommonXml>("bt.xml");
        // The end date sends this one manager to the fixed-term block. The company's name, not the
        // person's, has to land in "Név", and the person goes to the representative's fields.
        XmlPtr company = ParseRequest(
            u"<r13:KépviseletreJogosultak>"_s +
            AsDownloaded(u"<Alrovat><KépviseletMódja>önálló</KépviseletMódja><Tisztség><Tisztségviselő>ügyvezető"
                         u"</Tisztségviselő></Tisztség><TermészetesSzemély><Személymutató><Név>Képviselő Kálmán</Név>"
                         u"<AnyjaNeve>Anya Anna</AnyjaNeve><Lakóhely>"_s +
                         kFormAddress +
                         u"</Lakóhely></Személymutató></TermészetesSzemély><Cégmutató><CégAzonosító><Név>Tag Kft.</Név>"
                         u"</CégAzonosító></Cégmutató><Jogviszony><Kezdete>2024-01-01</Kezdete><Vége>2030-01-01</Vége>"
                         u"</Jogviszony></Alrovat>"_s) +
            u"</r13:KépviseletreJogosultak>"_s);
        mapper->ImportSignatories(company.get());
        // Seven fields in one pass: the dates come last in the entry and arrive only if none of
        // the rows before them stopped the filling.
        const std::pair<QString, QString> rows[] = {
            {u"Név"_s, u"Tag Kft."_s},
            {u"KépviseletreJogosult"_s, u"Képviselő Kálmán"_s},
            {u"KépviselőAnyjaNeve"_s, u"Anya Anna"_s},
            {u"KépviselőLakcíme"_s, u"1011 Budapest Fő utca 1."_s},
            {u"JogviszonyKezdete"_s, u"2024-01-01"_s},
            {u"JogviszonyVége"_s, u"2030-01-01"_s},
        };
        for (const auto& [field, value] : rows)
            EXPECT_EQ(m_doc->Text(fixed, field), value) << field.toStdString();
    }

    auto mapper = Load<CBtCommonXml>("bt.xml");
    XmlPtr two = ParseRequest(u"<r13:KépviseletreJogosultak>%1%2</r13:KépviseletreJogosultak>"_s.arg(
        manager(u"Első Elemér"_s), manager(u"Második Margit"_s, u"2030-01-01"_s)));

    // When the first list has no block, neither list is filled.
    mapper = Load<CBtCommonXml>("bt.xml");
    // Children returns a separate vector, so removing tree items inside the loop does not disturb
    // it.
    for (CDataBlock* child : m_doc->Children(u"ÜzletvezetésKépviselet/BeltagokKültagok"_s))
        m_doc->doc.RemoveTreeItem(child->TreeItem);
    mapper->ImportSignatories(two.get());
    // The fixed-term list still has its one empty block. Its manager was not entered even though
    // this list could have taken him.
    EXPECT_EQ(m_doc->ChildTexts(u"ÜzletvezetésKépviselet/BeltagokKültagokHatározottIdeig"_s, u"Név"_s), (QStringList{QString()}));

    // A company manager without its representative's mother's name stops after that row.
    mapper = Load<CBtCommonXml>("bt.xml");
    // The person has a name and a home but no mother's name. Without an end date or a matching
    // partner, the manager belongs in the single block.
    XmlPtr company = ParseRequest(
        u"<r13:KépviseletreJogosultak><Alrovat><KépviseletMódja>önálló</KépviseletMódja><TermészetesSzemély><Személymutató>"
        u"<Név>Képviselő Kálmán</Név><Lakóhely>"_s + kFormAddress +
        u"</Lakóhely></Személymutató><Tisztség><Tisztségviselő>ügyvezető</Tisztségviselő></Tisztség></TermészetesSzemély>"
        u"<Cégmutató><CégAzonosító><Név>Tag Kft.</Név></CégAzonosító></Cégmutató><Jogviszony><Kezdete>2024-01-01</Kezdete>"
        u"</Jogviszony></Alrovat></r13:KépviseletreJogosultak>"_s);
    mapper->ImportSignatories(company.get());
    EXPECT_EQ(m_doc->Text(single, u"Név"_s), u"Tag Kft."_s);
    EXPECT_EQ(m_doc->Text(single, u"KépviseletreJogosult"_s), u"Képviselő Kálmán"_s);
    // The home and the start date are both present in the entry, so empty fields here mean that
    // filling ended at the missing mother's name.
    EXPECT_EQ(m_doc->Text(single, u"KépviselőLakcíme"_s), QString());
    EXPECT_EQ(m_doc->Text(single, u"JogviszonyKezdete"_s), QString());
}

TEST_F(FormMapping, BtRepresentativesExportByOption)
{
    auto mapper = Load<CBtCommonXml>("bt.xml");
    // One person as general partner and one company as limited partner. The company is entered
    // with its register number, which the second half expects to find again in the output.
    m_doc->Set(u"Beltagok/Beltag"_s, u"Név"_s, u"Bel Béla"_s);
    m_doc->Set(u"Kültagok/Kültag"_s, u"Cégnév"_s, u"Kül Kft."_s);
    m_doc->Set(u"Kültagok/Kültag"_s, u"Cégjegyzékszám"_s, u"0109123456"_s);
    // Option 0 chosen: every general partner manages.
    m_doc->Field(u"ÜgyvezetésKépviselet/MindenBeltag"_s, u"Kijelölés"_s)->Underline = true;
    // Entered in the long form and expected as 2024-01-01 in the output.
    m_doc->Set(u"ÜgyvezetésKépviselet/MindenBeltag"_s, u"JogviszonyKezdete"_s, u"2024. január 1."_s);
    // The partner is also a sole signatory. The comparison below covers the whole section, so it
    // fails if he is written a second time in that role.
    m_doc->Set(u"Cégjegyzés/ÖnállóCégjegyzők/ÖnállóCégjegyző"_s, u"Név"_s, u"Bel Béla"_s);
    XmlPtr out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r13:KépviseletreJogosultak><Alrovat sorszám=\"1\"><KépviseletMódja>önálló</KépviseletMódja>"
              u"<Tisztség><VezetőTisztségviselő>ügyvezető</VezetőTisztségviselő></Tisztség><TermészetesSzemély>"
              u"<Személymutató><Név>Bel Béla</Név></Személymutató></TermészetesSzemély><Jogviszony><Kezdete>2024-01-01"
              u"</Kezdete></Jogviszony></Alrovat></r13:KépviseletreJogosultak>"_s);

    // Option 1 (its first child filled): the named company partner through its representative.
    m_doc->Field(u"ÜgyvezetésKépviselet/MindenBeltag"_s, u"Kijelölés"_s)->Underline = false;
    // The first option has to be emptied as well as unchosen, so that nothing left in its block
    // can make it count as chosen.
    m_doc->Field(u"ÜgyvezetésKépviselet/MindenBeltag"_s, u"JogviszonyKezdete"_s)->SetValue({});
    // The name matches the limited partner entered above. This is how the export gets at the
    // register number, which the chosen member's own block is never given here.
    m_doc->Set(u"ÜgyvezetésKépviselet/KijelöltTagok/KijelöltTag"_s, u"Név"_s, u"Kül Kft."_s);
    m_doc->Set(u"ÜgyvezetésKépviselet/KijelöltTagok/KijelöltTag"_s, u"KépviseletreJogosult"_s, u"Kép Viselő"_s);
    out = Out(u"r13:KépviseletreJogosultak"_s);
    mapper->ExportKepviseletreJogosultak(out.get(), nullptr);
    const QString text = WriteRequest(out.get());
    // No start date was entered for this member, so the entry ends without a relation element,
    // while the address is written empty.
    EXPECT_TRUE(text.startsWith(u"<r13:KépviseletreJogosultak><Alrovat sorszám=\"1\"><KépviseletMódja>önálló</KépviseletMódja>"
                                u"<Tisztség><VezetőTisztségviselő>ügyvezető</VezetőTisztségviselő></Tisztség>"
                                u"<TermészetesSzemély><Személymutató><Név>Kép Viselő</Név></Személymutató></TermészetesSzemély>"
                                u"<Cégmutató><CégAzonosító><Cégjegyzékszám>0109123456</Cégjegyzékszám><Név>Kül Kft.</Név>"
                                u"<tc:TagoltCím></tc:TagoltCím></CégAzonosító></Cégmutató></Alrovat>"_s))
        << text.toStdString();
    // The general partner is not an officer now: it follows as a signatory.
    EXPECT_TRUE(text.contains(u"<r13:Alrovat sorszám=\"2\"><r13:KépviseletMódja>önálló</r13:KépviseletMódja>"_s));
}

TEST_F(FormMapping, ZrtManagementTypeByFieldType)
{
    // Only an option field (Type 0 or 11) says which type it is; a text or date field of that name
    // still gives the numbered entry, its type left empty whatever the field holds.
    struct Case
    {
        int type;
        bool chosen;
        QString written;
    };
    // Types 11 and 0 are read as options, chosen or not. Types 1 and 10 are marked as chosen too,
    // so the empty result shows that Underline is ignored for them.
    const Case cases[] = {
        {11, true, u"igazgatóság"_s},
        {11, false, u"egyszemélyes igazgatóság"_s},
        {0, true, u"igazgatóság"_s},
        {1, true, {}},
        {10, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto mapper = Load<CZrtCommonXml>("zrt.xml", 1);
        mapper->changeDate = {QDate(2025, 5, 6), true};
        CSzerCtrl* board = m_doc->Field(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s, u"Igazgatóság"_s);
        // The field from the fixture is changed in place, which needs no separate template for
        // each type.
        board->Type = c.type;
        board->Underline = c.chosen;
        // The text field even receives the very word the option would write, to show that its
        // content is not used.
        if (c.type == 1)
            board->SetValue(u"igazgatóság"_s);
        XmlPtr out = Out(u"r0910:ÜgyvezetésTípusa"_s);
        mapper->ExportUgyvezetesTipusa(out.get(), nullptr);
        // An entry whose type is empty gets no change date either.
        const QString entry = c.written.isEmpty()
            ? u"<Típus></Típus>"_s
            : u"<Típus>%1</Típus><vi:VáltozásIdőpontja>2025-05-06</vi:VáltozásIdőpontja>"_s.arg(c.written);
        // A change date is set in every case, so its absence from the untyped entries follows from
        // the empty type.
        EXPECT_EQ(WriteRequest(out.get()), u"<r0910:ÜgyvezetésTípusa><r0910:Alrovat sorszám=\"1\">"_s + entry +
                                               u"</r0910:Alrovat></r0910:ÜgyvezetésTípusa>"_s);
    }

    // Without the field nothing is written.
    auto mapper = Load<CZrtCommonXml>("zrt.xml");
    CDataBlock* mode = m_doc->Block(u"IgazgatóságVezérigazgató/ÜgyvezetésMódja"_s);
    CSzerCtrl* board = mode->FindControl(u"Igazgatóság"_s);
    // Taken off the block's list first, then deleted, as the block would otherwise still refer to
    // it during the export.
    mode->Controls.removeOne(board);
    delete board;
    XmlPtr out = Out(u"r0910:ÜgyvezetésTípusa"_s);
    mapper->ExportUgyvezetesTipusa(out.get(), nullptr);
    EXPECT_EQ(out->GetChildCount(), 0);
}

// A floor word takes no " em." in a contract's address, with a door and without: an abbreviation
// its dot (once), a word written out nothing; other floors keep the template's ". em.".
TEST_F(FormMapping, AFloorThatNamesItsLevelTakesNoSecondFloorWord)
{
    // The left side is what the section holds, the right side what the address shows. "2 EM" is
    // recognised in capitals and gets its missing dot, "3. emelet" is a full word and gets none,
    // and "3" and "3." both become "3. em." without a doubled dot.
    const std::pair<QString, QString> floors[] = {
        {u"1. em."_s, u"1. em."_s},       {u"em."_s, u"em."_s},
        {u"3. emelet"_s, u"3. emelet"_s}, {u"mfsz."_s, u"mfsz."_s},
        {u"2 EM"_s, u"2 EM."_s},          {u"Magasföldszint"_s, u"Magasföldszint"_s},
        {u"3"_s, u"3. em."_s},            {u"3."_s, u"3. em."_s},
        {u"mfszt."_s, u"mfszt."_s},       {u"fszt."_s, u"fszt."_s},
        {u"földszint"_s, u"földszint"_s}, {u"alagsor"_s, u"alagsor"_s},
    };
    // A null door leaves the element out; the other round appends " 4." after the floor, so the
    // floor's own ending is checked both last and in the middle.
    for (const QString& door : {QString(), u"4"_s}) {
        QString entries;
        QStringList expected;
        for (const auto& [floor, shown] : floors) {
            const QString address = u"<tc:TagoltCím><tc:Irsz>1011</tc:Irsz><tc:Hely>Budapest</tc:Hely><tc:Terület>Fő</tc:Terület>"
                                    u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz><tc:Szint>%1</tc:Szint>%2</tc:TagoltCím>"_s.arg(
                                        floor, door.isEmpty() ? QString() : u"<tc:Ajtó>%1</tc:Ajtó>"_s.arg(door));
            // Each floor gets a manager of its own, named after it, so that every entry has a name
            // and qualifies for the manager list.
            entries += u"<r13:Alrovat><r13:KépviseletMódja>önálló</r13:KépviseletMódja><tisztseg:Tisztség>"
                       u"<tisztseg:VezetőTisztségviselő>ügyvezető</tisztseg:VezetőTisztségviselő></tisztseg:Tisztség>"
                       u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Lakó %1</nev:Név><szm:Lakóhely>%2</szm:Lakóhely>"
                       u"</szm:Személymutató></tsz:TermészetesSzemély></r13:Alrovat>"_s.arg(floor, address);
            // Expected texts are collected in the order of the entries, because the list
            // comparison below goes by position.
            expected << u"1011 Budapest Fő utca 1. "_s + shown + (door.isEmpty() ? QString() : u" 4."_s);
        }
        SCOPED_TRACE(door.isEmpty() ? "without a door" : "with a door");
        // The mapper and the section are temporaries that live until the end of this statement.
        // The filled document stays in m_doc for the check.
        Load<CKftCommonXml>("kft_copies.xml")
            ->ImportSignatories(ParseRequest(u"<r13:KépviseletreJogosultak>%1</r13:KépviseletreJogosultak>"_s.arg(entries)).get());
        // One import covers all twelve floors: the first manager fills the template's block and
        // the others go into copies behind it.
        EXPECT_EQ(m_doc->ChildTexts(u"Ügyvezető/Ügyvezetők"_s, u"Lakcím"_s), expected);
    }
}
