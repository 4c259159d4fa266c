// The filing-XML mapper base: one field to and from an element path by type, registration
// numbers, dates, list walks, members, change dates and the standard section handlers.

#include "MappingTestSupport.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;
using blocktest::XmlPtr;
using mappingtest::CMappingDoc;
using mappingtest::CSectionFragments;
using mappingtest::CTestMapper;
using mappingtest::ParseRequest;
using mappingtest::WriteRequest;

namespace {

// One block with a field of every type the mapper tells apart, and a list block without children.
const QString kFieldsTemplate = uR"(<Template><Block ID="0" Type="0"><Controls/><Blocks>
<Block ID="1" Type="0"><Settings><Name>TársaságiSzerződés</Name></Settings><Controls/><Blocks>
<Block ID="2" Type="0"><Settings><Name>Mezők</Name></Settings><Controls>
<Control ID="0" Name="Szöveg" Type="1"><Text>......</Text></Control>
<Control ID="1" Name="Tevékenység" Type="4"><Text>......</Text></Control>
<Control ID="2" Name="Cím" Type="5"><Text>cím</Text></Control>
<Control ID="3" Name="HelyDátum" Type="8"><Text>hely, dátum</Text></Control>
<Control ID="4" Name="Dátum" Type="10"><Text>dátum</Text></Control>
<Control ID="5" Name="Opció" Type="11"/>
<Control ID="6" Name="Választható" Type="0"/>
<Control ID="7" Name="Cím9" Type="9"><Text>cím</Text></Control>
</Controls></Block>
<Block ID="3" Type="1"><Settings><Name>ÜresLista</Name></Settings><Controls/></Block>
</Blocks></Block></Blocks></Block></Template>)"_s;

// Shown in a field as "1011 Budapest Fő utca 1.": the postcode moves before the town, although the
// elements come the other way round, and the house number gets a dot.
const QString kAddress = u"<tc:TagoltCím><tc:Hely>Budapest</tc:Hely><tc:Irsz>1011</tc:Irsz><tc:Terület>Fő</tc:Terület>"
                         u"<tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1</tc:Hsz></tc:TagoltCím>"_s;

// Drives single handlers of the mapper directly. A test picks a template with Use or UseText,
// imports a section or sets fields, then compares field texts or the written XML. m_doc and
// m_mapper are empty until one of the two has been called.
class Mapping : public ::testing::Test
{
protected:
    // Replaces document and mapper together, since the mapper points into the document. Block and
    // field pointers taken before the call are dead afterwards, and mode and changeDate set on the
    // old mapper are gone.
    void Use(const char* fixture)
    {
        m_doc = CMappingDoc::FromFixture(fixture);
        m_mapper = std::make_unique<CTestMapper>(&m_doc->doc, 0);
    }
    // The same with a template given as text, for tests that need field types or gaps which the
    // fixtures do not have.
    void UseText(const QString& templateText)
    {
        m_doc = std::make_unique<CMappingDoc>(templateText);
        m_mapper = std::make_unique<CTestMapper>(&m_doc->doc, 0);
    }
    // Imports one fragment section and writes it back.
    QString RoundTrip(const QString& name)
    {
        // The fragment serves twice, as the source of the import and as the pattern of the export.
        // An unknown name gives a null text.
        const XMLNode* section = m_fragments.Get(name);
        if (!section)
            return {};
        m_mapper->ImportSection(section);
        return WriteRequest(m_mapper->ExportSection(section).get());
    }
    // A section element holding the entries.
    static XmlPtr Section(const QString& name, const QString& entries)
    {
        // Name and entries are filled in one pass, so a "%1" inside the entries would stay as it
        // is. The name is used for the opening and the closing tag.
        return ParseRequest(u"<%1 rovat=\"1\">%2</%1>"_s.arg(name, entries));
    }

    // Members are destroyed in reverse order, so the mapper goes before the document it points
    // into. The fragments are independent of both and stay the same across calls of Use.
    CSectionFragments m_fragments;
    std::unique_ptr<CMappingDoc> m_doc;
    std::unique_ptr<CTestMapper> m_mapper;
};

} // namespace

TEST_F(Mapping, EveryStandardSectionRoundTripsToEqualBytes)
{
    for (const QString& name : m_fragments.Names()) {
        SCOPED_TRACE(name.toStdString());
        // A fresh template for each section, so that a value left by another section's import
        // cannot hide one that was not imported.
        Use("template_copies.xml");
        EXPECT_EQ(RoundTrip(name), WriteRequest(m_fragments.Get(name)));
    }
}

TEST_F(Mapping, ValuesCrossDecodedBothWays)
{
    Use("template_copies.xml");
    // The fragment's name holds markup characters in escaped form, and the field must show them
    // decoded.
    m_mapper->ImportSection(m_fragments.Get(u"r2:Cégnév"_s));
    EXPECT_EQ(m_doc->Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s),
              u"Kovács & Társa <Minta> \"Kft\" ]]> Korlátolt Felelősségű Társaság"_s);

    // A typed value is one text node, never parsed: markup stays text and comes back equal.
    const QString typed = u"<b>A & B</b> &amp; 'C' ]]>"_s;
    // The text contains a literal "&amp;" to catch double decoding: it has to be written as
    // "&amp;amp;" and read back as "&amp;". Decoding once too often would turn it into a plain
    // "&".
    m_doc->Set(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s, typed);
    XmlPtr out = Section(u"r2:Cégnév"_s, {});
    // Null stands in for the source section, so the handler has to write from the fields alone.
    m_mapper->ExportCompanyName(out.get(), nullptr);
    // Down through the entry to the name element: r2:Alrovat, then nev:Név.
    const XMLNode* name = out->GetChild(0)->GetChild(0);
    // Had the value been parsed, the "<b>" in it would have become an element and there would be
    // more than one child.
    ASSERT_EQ(name->GetChildCount(), 1);
    EXPECT_FALSE(name->GetChild(0)->IsElement());
    // Writing and parsing again covers the escaping of the writer as well, which a look at the
    // tree alone would not.
    XmlPtr reread = ParseRequest(WriteRequest(out.get()));
    QString text;
    mappingtest::RequestTree().GetPathText(reread.get(), text, u"r2:Alrovat/nev:Név");
    EXPECT_EQ(text, typed);
}

TEST_F(Mapping, ImportControlByType)
{
    // One field, the XML it is read from and the text it should show. An empty expected text means
    // that the field was left alone: the dots it has in the template are a placeholder, which is
    // not reported as its text.
    struct Case
    {
        const char16_t* control;
        QString element;
        const char16_t* path;
        QString expected;
    };
    // The path of an activity names the element with its name, but the code is read too, from the
    // element beside it. With 6201 there the field shows "6201'25 Programozás", without it just
    // the name. Address fields of both types show the same line.
    const Case cases[] = {
        {u"Szöveg", u"<E><a:B>x &amp; y &lt;z&gt;</a:B></E>"_s, u"a:B", u"x & y <z>"_s},
        {u"Szöveg", u"<E><a:C>x</a:C></E>"_s, u"a:B", {}},
        {u"Szöveg", u"<E><a:B/></E>"_s, u"a:B", {}},
        {u"Tevékenység", u"<E><r9:A><teaor:TEÁOR25>6201</teaor:TEÁOR25><r9:N>Programozás</r9:N></r9:A></E>"_s, u"r9:A/r9:N",
         u"6201'25 Programozás"_s},
        {u"Tevékenység", u"<E><r9:A><r9:N>Programozás</r9:N></r9:A></E>"_s, u"r9:A/r9:N", u"Programozás"_s},
        // Dates are taken over as written.
        {u"Dátum", u"<E><d>2024-03-05</d></E>"_s, u"d", u"2024-03-05"_s},
        {u"HelyDátum", u"<E><d>Budapest, 2024-03-05</d></E>"_s, u"d", u"Budapest, 2024-03-05"_s},
        {u"Cím", u"<E><x>"_s + kAddress + u"</x></E>"_s, u"x/tc:TagoltCím", u"1011 Budapest Fő utca 1."_s},
        {u"Cím9", u"<E><x>"_s + kAddress + u"</x></E>"_s, u"x/tc:TagoltCím", u"1011 Budapest Fő utca 1."_s},
        {u"Cím", u"<E><x/></E>"_s, u"x/tc:TagoltCím", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.toStdString());
        // Rebuilt for each case, otherwise a case that expects no text would find the previous
        // one's value in the same field.
        UseText(kFieldsTemplate);
        XmlPtr element = ParseRequest(c.element);
        CDataBlock* block = m_doc->Block(u"Mezők"_s);
        // The path is relative to the element passed, so the outer E does not appear in it.
        m_mapper->ImportControl(element.get(), c.path, QString::fromUtf16(c.control), block);
        EXPECT_EQ(m_doc->Text(u"Mezők"_s, QString::fromUtf16(c.control)), c.expected);
    }
    // A missing block or field changes nothing.
    XmlPtr element = ParseRequest(u"<E><a:B>x</a:B></E>"_s);
    m_mapper->ImportControl(element.get(), u"a:B", u"Nincs"_s, m_doc->Block(u"Mezők"_s));
    m_mapper->ImportControl(element.get(), u"a:B", u"Szöveg"_s, nullptr);
}

TEST_F(Mapping, ExportControlByType)
{
    // One field value and the entry it should be written as. All cases use the same path, so the
    // differences in the result come from the field's type and value.
    struct Case
    {
        const char16_t* control;
        QString value; // null: left unchanged; "on"/"off" for options
        QString expected;
    };
    // An activity is split at its first apostrophe: "6201'08 Programozás" gives the code 6201, the
    // two digits of the suffix are dropped, and the name follows the blank. A later apostrophe is
    // part of the name. Dates are written as year-month-day, and an impossible one such as 30
    // February gives an empty element.
    const Case cases[] = {
        {u"Szöveg", u"a < b & c"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>a &lt; b &amp; c</nev:Név></r2:Alrovat>"_s},
        // An unchanged field writes its empty text.
        {u"Szöveg", {}, u"<r2:Alrovat sorszám=\"1\"><nev:Név></nev:Név></r2:Alrovat>"_s},
        {u"Opció", u"on"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>igen</nev:Név></r2:Alrovat>"_s},
        {u"Választható", u"off"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>nem</nev:Név></r2:Alrovat>"_s},
        {u"Tevékenység", u"6201'08 Programozás"_s,
         u"<r2:Alrovat sorszám=\"1\"><teaor:TEÁOR25>6201</teaor:TEÁOR25><nev:Név>Programozás</nev:Név></r2:Alrovat>"_s},
        // An imported activity keeps its code.
        {u"Tevékenység", u"6201'25 Programozás"_s,
         u"<r2:Alrovat sorszám=\"1\"><teaor:TEÁOR25>6201</teaor:TEÁOR25><nev:Név>Programozás</nev:Név></r2:Alrovat>"_s},
        {u"Tevékenység", u"6201'25 A '08 B"_s,
         u"<r2:Alrovat sorszám=\"1\"><teaor:TEÁOR25>6201</teaor:TEÁOR25><nev:Név>A &apos;08 B</nev:Név></r2:Alrovat>"_s},
        {u"Tevékenység", u"Programozás"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>Programozás</nev:Név></r2:Alrovat>"_s},
        {u"Tevékenység", u"'08 Programozás"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>Programozás</nev:Név></r2:Alrovat>"_s},
        {u"HelyDátum", u"Budapest, 2024. március 5."_s,
         u"<r2:Alrovat sorszám=\"1\"><nev:Név>2024-03-05</nev:Név></r2:Alrovat>"_s},
        // A district before the year is passed over.
        {u"HelyDátum", u"Budapest 1. kerület, 2024. március 5."_s,
         u"<r2:Alrovat sorszám=\"1\"><nev:Név>2024-03-05</nev:Név></r2:Alrovat>"_s},
        {u"HelyDátum", u"Budapest 12. kerület, 2024. 03. 05."_s,
         u"<r2:Alrovat sorszám=\"1\"><nev:Név>2024-03-05</nev:Név></r2:Alrovat>"_s},
        {u"HelyDátum", u"Budapest"_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név></nev:Név></r2:Alrovat>"_s},
        {u"Dátum", u"2024. március 5."_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név>2024-03-05</nev:Név></r2:Alrovat>"_s},
        {u"Dátum", u"2024. február 30."_s, u"<r2:Alrovat sorszám=\"1\"><nev:Név></nev:Név></r2:Alrovat>"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.control).toStdString() + " " + c.value.toStdString());
        UseText(kFieldsTemplate);
        CSzerCtrl* field = m_doc->Field(u"Mezők"_s, QString::fromUtf16(c.control));
        // Options have no text of their own and are set through Underline. They are tested first,
        // because "on" and "off" would otherwise be typed into the field as values.
        if (c.value == u"on" || c.value == u"off")
            field->Underline = c.value == u"on";
        else if (!c.value.isNull())
            field->SetValue(c.value);
        XmlPtr out = ParseRequest(u"<r2:Cégnév/>"_s);
        XMLNode* entry = m_mapper->ExportControl(out.get(), u"r2:Alrovat/nev:Név", QString::fromUtf16(c.control),
                                                 m_doc->Block(u"Mezők"_s));
        ASSERT_TRUE(entry);
        // What comes back is the numbered entry and not the element at the end of the path, so
        // that a caller can append further data to the entry.
        EXPECT_EQ(entry, out->GetChild(0));
        EXPECT_EQ(WriteRequest(entry), c.expected);
    }

    // An address is appended as "tc:TagoltCím"; "sorszám" counts the entries before it.
    UseText(kFieldsTemplate);
    XmlPtr address = ParseRequest(kAddress);
    // The cast relies on "Cím" having the address type in kFieldsTemplate. Pointing this at
    // another field of the template would make it invalid.
    static_cast<CSzerCtrlAddress*>(m_doc->Field(u"Mezők"_s, u"Cím"_s))->SetAddress(address.get());
    // Two entries are there already, so the path must open a third one with number 3 and not write
    // into an existing one.
    XmlPtr out = ParseRequest(u"<r5:CégSzékhelye><r5:Alrovat/><r5:Alrovat/></r5:CégSzékhelye>"_s);
    // Here the path ends at the entry itself, and the address element is added below it.
    XMLNode* entry = m_mapper->ExportControl(out.get(), u"r5:Alrovat", u"Cím"_s, m_doc->Block(u"Mezők"_s));
    EXPECT_EQ(WriteRequest(entry), u"<r5:Alrovat sorszám=\"3\">"_s + kAddress + u"</r5:Alrovat>"_s);
    // "Alrovat1" numbers too; without such an ancestor the path is written and the result is null.
    out = ParseRequest(u"<r9:X/>"_s);
    EXPECT_TRUE(m_mapper->ExportControl(out.get(), u"r9:Alrovat1/r9:N", u"Szöveg"_s, m_doc->Block(u"Mezők"_s)));
    EXPECT_FALSE(m_mapper->ExportControl(out.get(), u"r9:N", u"Szöveg"_s, m_doc->Block(u"Mezők"_s)));
    EXPECT_FALSE(m_mapper->ExportControl(out.get(), u"r9:N", u"Nincs"_s, m_doc->Block(u"Mezők"_s)));
    // The element outside any entry is written beside the numbered one, not into it, and the call
    // with an unknown field has added no second r9:N.
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r9:X><r9:Alrovat1 sorszám=\"1\"><r9:N></r9:N></r9:Alrovat1><r9:N></r9:N></r9:X>"_s);
}

TEST_F(Mapping, RegistrationNumbers)
{
    // Dashes and blanks are removed first, then a dash is set after the second and after the
    // fourth character, provided that something follows. So "0-1-0-9" becomes "0109" and then
    // "01-09", while "12" stays as it is. Letters are treated like digits.
    const std::pair<QString, QString> forms[] = {
        {u"0109123456"_s, u"01-09-123456"_s}, {u"01-09-123456"_s, u"01-09-123456"_s}, {u"0-1-0-9"_s, u"01-09"_s},
        {{}, {}},  {u"12"_s, u"12"_s}, {u"123"_s, u"12-3"_s}, {u"1234"_s, u"12-34"_s}, {u"abcdefg"_s, u"ab-cd-efg"_s},
        // The company data write the number with blanks: they go with the dashes.
        {u"01 10 654321"_s, u"01-10-654321"_s}, {u" 01 - 10 - 654321 "_s, u"01-10-654321"_s}, {u"01 1"_s, u"01-1"_s},
    };
    for (const auto& [in, out] : forms)
        EXPECT_EQ(CTestMapper::FormatRegistrationNumber(in), out) << in.toStdString();

    // Member companies: the kind goes into LPARAM and chooses the element name on the way back.
    Use("template_copies.xml");
    // Four members, with three kinds of number. The domestic ones appear once without separators
    // and once with blanks, to show that both reach the same form.
    XmlPtr section = Section(u"r0109:KftTagokAdatai"_s,
                             u"<r0109:Alrovat><cm:Cégmutató><ca:CégAzonosító><cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>"
                             u"<nev:Név>A Kft.</nev:Név></ca:CégAzonosító></cm:Cégmutató></r0109:Alrovat>"
                             u"<r0109:Alrovat><cm:Cégmutató><ca:CégAzonosító><nysz:NyilvántartásiSzám>01-02-0003</nysz:NyilvántartásiSzám>"
                             u"<nev:Név>B Alapítvány</nev:Név></ca:CégAzonosító></cm:Cégmutató></r0109:Alrovat>"
                             u"<r0109:Alrovat><cm:Cégmutató><ca:CégAzonosító><kny:KülföldiNyilvántartásiSzám>HRB 1-2</kny:KülföldiNyilvántartásiSzám>"
                             u"<nev:Név>C GmbH</nev:Név></ca:CégAzonosító></cm:Cégmutató></r0109:Alrovat>"
                             u"<r0109:Alrovat><cm:Cégmutató><ca:CégAzonosító><cgjsz:Cégjegyzékszám>01 10 654321</cgjsz:Cégjegyzékszám>"
                             u"<nev:Név>D Zrt.</nev:Név></ca:CégAzonosító></cm:Cégmutató></r0109:Alrovat>"_s);
    m_mapper->ImportMembers(section.get(), m_doc->Block(u"Tagok"_s));
    const std::vector<CDataBlock*> members = m_doc->Children(u"Tagok"_s);
    // ASSERT, because the loop below indexes four members.
    ASSERT_EQ(members.size(), 4u);
    const std::pair<QString, int> numbers[] = {
        {u"01-09-123456"_s, 1}, {u"01-02-0003"_s, 2}, {u"HRB 1-2"_s, 3}, {u"01-10-654321"_s, 1}};
    // LPARAM is 1 for cgjsz, 2 for nysz and 3 for kny. Kind 1 is brought to the dashed form. The
    // other two are kept as written, since "HRB 1-2" must not be regrouped.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(members[i]->FindControl(u"Cégjegyzékszám"_s)->GetDisplayText(), numbers[i].first);
        EXPECT_EQ(members[i]->FindControl(u"Cégjegyzékszám"_s)->LPARAM, numbers[i].second);
    }
    // A number typed with blanks leaves without them, as one without dashes.
    members[3]->FindControl(u"Cégjegyzékszám"_s)->SetValue(u"01 10 654321"_s);
    QStringList written;
    // The two steps down lead through ca:CégAzonosító to its first child, which is the number and
    // not the name.
    for (CDataBlock* member : members)
        written << WriteRequest(m_mapper->ExportMember(member)->GetChild(0)->GetChild(0));
    // Only kind 1 loses its separators: "01-09-123456" is written as 0109123456. "01-02-0003" and
    // "HRB 1-2" leave exactly as they came.
    EXPECT_EQ(written, (QStringList{u"<cgjsz:Cégjegyzékszám>0109123456</cgjsz:Cégjegyzékszám>"_s,
                                    u"<nysz:NyilvántartásiSzám>01-02-0003</nysz:NyilvántartásiSzám>"_s,
                                    u"<kny:KülföldiNyilvántartásiSzám>HRB 1-2</kny:KülföldiNyilvántartásiSzám>"_s,
                                    u"<cgjsz:Cégjegyzékszám>0110654321</cgjsz:Cégjegyzékszám>"_s}));

    // The auditor company's number the same way, both ways.
    XmlPtr auditors = Section(u"r14:Könyvvizsgálók"_s,
                              u"<r14:Alrovat><cm:Cégmutató><ca:CégAzonosító><cgjsz:Cégjegyzékszám>01 09 654321"
                              u"</cgjsz:Cégjegyzékszám><nev:Név>Audit Kft.</nev:Név></ca:CégAzonosító></cm:Cégmutató>"
                              u"</r14:Alrovat>"_s);
    m_mapper->ImportAuditor(auditors.get());
    EXPECT_EQ(m_doc->Text(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"Cégjegyzékszám"_s), u"01-09-654321"_s);
    // Overwrites the dashed form with blanks, so that the export has to remove them itself and
    // cannot profit from the import's formatting.
    m_doc->Set(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"Cégjegyzékszám"_s, u"01 09 654321"_s);
    XmlPtr out = ParseRequest(u"<r14:Könyvvizsgálók/>"_s);
    m_mapper->ExportAuditor(out.get(), nullptr);
    EXPECT_TRUE(WriteRequest(out.get()).contains(u"<cgjsz:Cégjegyzékszám>0109654321</cgjsz:Cégjegyzékszám>"_s))
        << WriteRequest(out.get()).toStdString();
}

TEST_F(Mapping, DatesIntoFields)
{
    // Three ways of writing a date lead to the same long form, with the month in words and no
    // leading zero on the day. Text that is no date, and a day the month does not have, leave the
    // field empty.
    const std::pair<QString, QString> cases[] = {
        {u"2024-03-05"_s, u"2024. március 5."_s},
        {u"2024. 03. 05."_s, u"2024. március 5."_s},
        {u"2024. december 31."_s, u"2024. december 31."_s},
        {u"nem dátum"_s, {}},
        {u"2024-02-30"_s, {}},
        {{}, {}},
    };
    for (const auto& [text, shown] : cases) {
        // A new template for each text, since a bad date does not clear the field and would leave
        // the previous case's date standing.
        UseText(kFieldsTemplate);
        m_mapper->SetDateControl(text, m_doc->Block(u"Mezők"_s), u"Dátum"_s);
        EXPECT_EQ(m_doc->Text(u"Mezők"_s, u"Dátum"_s), shown) << text.toStdString();
    }
    // A bad date leaves a filled field as it was.
    m_doc->Set(u"Mezők"_s, u"Dátum"_s, u"2020. január 1."_s);
    // There is no month 13, so the date is refused as a whole and not rolled over into the next
    // year.
    m_mapper->SetDateControl(u"2024-13-01"_s, m_doc->Block(u"Mezők"_s), u"Dátum"_s);
    EXPECT_EQ(m_doc->Text(u"Mezők"_s, u"Dátum"_s), u"2020. január 1."_s);
}

TEST_F(Mapping, ForeignNames)
{
    struct Case
    {
        QString text;
        QString name;
        QString shortName;
    };
    // The text is split at commas, dots and slashes, the parts are trimmed and empty ones skipped.
    // The first part left is the name and the second the short name. "Alpha/Beta/Gamma" therefore
    // loses its third part, and the dot of "Ltd." ends a name.
    const Case cases[] = {
        {u"Kovacs Limited , Kovacs Ltd "_s, u"Kovacs Limited"_s, u"Kovacs Ltd"_s},
        {u"Kovacs Ltd. Budapest"_s, u"Kovacs Ltd"_s, u"Budapest"_s},
        {u"Alpha/Beta/Gamma"_s, u"Alpha"_s, u"Beta"_s},
        {u",,Alpha"_s, u"Alpha"_s, {}},
        {u"Alpha"_s, u"Alpha"_s, {}},
        {u"Alpha, "_s, u"Alpha"_s, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Needed for the cases without a second part, where a short name from the case before
        // would remain in its field.
        Use("template_copies.xml");
        XmlPtr section = Section(u"r4:CégIdegenNeve"_s, u"<r4:Alrovat><nev:Név>%1</nev:Név></r4:Alrovat>"_s.arg(c.text));
        m_mapper->ImportForeignName(section.get());
        EXPECT_EQ(m_doc->Text(u"Cégazonosítók/CégIdegenNeve"_s, u"CégIdegenNeve"_s), c.name);
        EXPECT_EQ(m_doc->Text(u"Cégazonosítók/CégIdegenNeve"_s, u"RövidIdegenNév"_s), c.shortName);
    }
}

TEST_F(Mapping, SubscribedCapitalInWords)
{
    // The leading number is put into words and the rest is appended unchanged: "3.000.000 forint"
    // is read as 3000000 and becomes "Hárommillió forint". No blank is added, so "12a" turns into
    // "Tizenkettőa".
    const std::pair<QString, QString> cases[] = {
        {u"3000000 Ft"_s, u"Hárommillió Ft"_s},
        {u"3000000"_s, u"Hárommillió"_s},
        {u"3.000.000 forint"_s, u"Hárommillió forint"_s},
        {u"12a"_s, u"Tizenkettőa"_s},
        // No number at the start, nothing, a negative or a 30-digit amount: the words stay.
        {u"HUF 3000000"_s, {}},
        {{}, {}},
        {u"-5"_s, {}},
        {u"123456789012345678901234567890"_s, {}},
        {u"Ft"_s, {}},
    };
    for (const auto& [amount, words] : cases) {
        SCOPED_TRACE(amount.toStdString());
        Use("template_copies.xml");
        XmlPtr section = Section(u"r11:JegyzettTőke"_s,
                                 u"<r11:Alrovat><r11:Összeg>%1</r11:Összeg></r11:Alrovat>"_s.arg(amount));
        m_mapper->ImportSubscribedCapital(section.get());
        EXPECT_EQ(m_doc->Text(u"Törzstőke/TörzstőkeAdatok"_s, u"Szövegesen"_s), words);
        // The amount itself is taken over as written in every case, also when it could not be put
        // into words.
        EXPECT_EQ(m_doc->Text(u"Törzstőke/TörzstőkeAdatok"_s, u"Összeg"_s), amount);
    }
}

TEST_F(Mapping, ListWalkByTemplateFlavour)
{
    // Kept as text because it is used three times: with a fourth entry added, and as the expected
    // result of the fixed template's export.
    const QString threeSites = WriteRequest(m_fragments.Get(u"r6:CégTelephelye"_s));
    // One copyable block: the first entry fills it, the others get copies.
    Use("template_copies.xml");
    m_mapper->ImportSites(m_fragments.Get(u"r6:CégTelephelye"_s));
    std::vector<CDataBlock*> sites = m_doc->Children(u"Cégazonosítók/Telephelyek"_s);
    // ASSERT guards the indexing of the next lines.
    ASSERT_EQ(sites.size(), 3u);
    // AddOn tells the copies from the template's own block: three entries make one original and
    // two copies.
    EXPECT_FALSE(sites[0]->AddOn);
    EXPECT_TRUE(sites[1]->AddOn && sites[2]->AddOn);
    // After copies were added, the list's item in the block tree is left collapsed.
    EXPECT_FALSE(m_doc->doc.m_BlockTree.IsExpanded(m_doc->Block(u"Cégazonosítók/Telephelyek"_s)->TreeItem));

    // A fixed run of three: filled in order, nothing added; a fourth entry is dropped.
    Use("template_fixed.xml");
    // replace works in place, so it is given a copy: threeSites is still needed unchanged for the
    // comparison below.
    XmlPtr four = ParseRequest(QString(threeSites).replace(u"</r6:CégTelephelye>"_s,
                                                           u"<r6:Alrovat sorszám=\"4\">"_s + kAddress + u"</r6:Alrovat></r6:CégTelephelye>"_s));
    m_mapper->ImportSites(four.get());
    EXPECT_EQ(m_doc->ChildTexts(u"Cégazonosítók/Telephelyek"_s, u"Telephely"_s),
              (QStringList{u"9021 Győr Baross Gábor utca 2."_s, u"7621 Pécs Király utca 3."_s,
                           u"6720 Szeged Kárász utca 4."_s}));
    // The head must carry the same rovat as the fragment, since the whole section is compared as
    // text. The first three entries have to come back although a fourth was dropped on import.
    XmlPtr out = ParseRequest(u"<r6:CégTelephelye rovat=\"15\"/>"_s);
    m_mapper->ExportSites(out.get(), nullptr);
    EXPECT_EQ(WriteRequest(out.get()), threeSites);

    // An entry without the path ends the list: the later entries are not imported.
    Use("template_copies.xml");
    XmlPtr gap = Section(u"r6:CégTelephelye"_s, u"<r6:Alrovat>"_s + kAddress + u"</r6:Alrovat><r6:Alrovat/><r6:Alrovat>"_s +
                                                   kAddress + u"</r6:Alrovat>"_s);
    m_mapper->ImportSites(gap.get());
    // The one block is the template's own, filled by the first entry. The third entry has a valid
    // address but lies behind the gap and is not reached.
    EXPECT_EQ(m_doc->Children(u"Cégazonosítók/Telephelyek"_s).size(), 1u);

    // A list block without children: the entries are dropped, nothing is invented.
    UseText(kFieldsTemplate);
    // UseText replaced the document, while the parsed section is independent of it and can be used
    // again.
    m_mapper->ImportControlList(gap.get(), 0, u"tc:TagoltCím", u"Telephely"_s, m_doc->Block(u"ÜresLista"_s));
    m_mapper->ImportMembers(gap.get(), m_doc->Block(u"ÜresLista"_s));
    EXPECT_TRUE(m_doc->Children(u"ÜresLista"_s).empty());
}

TEST_F(Mapping, TenThousandEntriesEndWithTheRun)
{
    QString entries;
    // The names run from T0 to T9999, so the texts found later tell which entry went where.
    for (int i = 0; i < 10000; ++i)
        entries += u"<r9:Alrovat><r9:TevékenységiKörMegnevezés>T%1</r9:TevékenységiKörMegnevezés></r9:Alrovat>"_s.arg(i);
    XmlPtr section = Section(u"r9:CégTevékenységiKöre"_s, entries);
    Use("template_fixed.xml");
    m_mapper->ImportActivities(section.get());
    // The list of other activities starts at T1, because the first entry is the main activity and
    // has its own block. The fixed run then ends after three.
    EXPECT_EQ(m_doc->ChildTexts(u"TevékenységiKörök/EgyébTevékenységek"_s, u"Tevékenység"_s),
              (QStringList{u"T1"_s, u"T2"_s, u"T3"_s}));
    Use("template_copies.xml");
    m_mapper->ImportActivities(section.get());
    // 10000 entries less the main activity. Here the run grows with the entries, so the count has
    // no upper limit from the template.
    EXPECT_EQ(m_doc->Children(u"TevékenységiKörök/EgyébTevékenységek"_s).size(), 9999u);
}

TEST_F(Mapping, MembersSkipEntriesWithoutName)
{
    Use("template_copies.xml");
    // Four entries: a named person, a person without name, an entry that is neither person nor
    // company, and a company. In contrast to ImportControlList, an entry without usable data does
    // not end this walk, so the company is still reached.
    XmlPtr section = Section(u"r0109:KftTagokAdatai"_s,
                             u"<r0109:Alrovat><tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Egy</nev:Név></szm:Személymutató>"
                             u"</tsz:TermészetesSzemély></r0109:Alrovat>"
                             u"<r0109:Alrovat><tsz:TermészetesSzemély><szm:Személymutató/></tsz:TermészetesSzemély></r0109:Alrovat>"
                             u"<r0109:Alrovat><egyéb/></r0109:Alrovat>"
                             u"<r0109:Alrovat><cm:Cégmutató><ca:CégAzonosító><nev:Név>Kettő Kft.</nev:Név></ca:CégAzonosító>"
                             u"</cm:Cégmutató></r0109:Alrovat>"_s);
    m_mapper->ImportMembers(section.get(), m_doc->Block(u"Tagok"_s));
    // The nameless person leaves the copy added for it empty; the entry with neither kind takes
    // a block and fills nothing.
    EXPECT_EQ(m_doc->ChildTexts(u"Tagok"_s, u"Név"_s), (QStringList{u"Egy"_s, {}, {}, {}}));
    // A member block has both name fields: persons fill "Név" and companies "Cégnév". That is why
    // both lists have four items and complement each other.
    EXPECT_EQ(m_doc->ChildTexts(u"Tagok"_s, u"Cégnév"_s), (QStringList{{}, {}, {}, u"Kettő Kft."_s}));

    // In a fixed run the members fill the three blocks and the rest are dropped.
    Use("template_fixed.xml");
    m_mapper->ImportMembers(m_fragments.Get(u"r0109:KftTagokAdatai"_s), m_doc->Block(u"Tagok"_s));
    // A second import into the same run, now with four entries, must not add a block either.
    m_mapper->ImportMembers(section.get(), m_doc->Block(u"Tagok"_s));
    EXPECT_EQ(m_doc->Children(u"Tagok"_s).size(), 3u);
}

TEST_F(Mapping, ChangeDates)
{
    // Fills one template from all the fragments, then sets or clears the deed date and exports a
    // request made of the same sections. The deed date is the source of the change date, so the
    // two arguments decide whether entries are stamped.
    auto exportAll = [&](int mode, bool withDeedDate) {
        Use("template_copies.xml");
        // Has to follow Use, which creates a new mapper with mode 0.
        m_mapper->mode = mode;
        for (const QString& name : m_fragments.Names())
            m_mapper->ImportSection(m_fragments.Get(name));
        // The fragments bring a deed date of their own, so it has to be emptied to get a document
        // without one.
        if (!withDeedDate)
            m_doc->Field(u"EgyébRendelkezések/TörvényiUtalás"_s, u"OkiratDátuma"_s)->SetValue({});
        else
            m_doc->Set(u"EgyébRendelkezések/TörvényiUtalás"_s, u"OkiratDátuma"_s, u"Budapest, 2025. június 30."_s);
        // The sections are put below a group element, because ExportToXml looks for them two
        // levels down, as in a real request.
        XmlPtr request = ParseRequest(u"<r><g/></r>"_s);
        for (const QString& name : m_fragments.Names())
            request->GetChild(0)->AppendChild(m_fragments.Get(name)->Clone());
        // The exported tree is a temporary that lives until the text has been written.
        return WriteRequest(m_mapper->ExportToXml(request.get()).get());
    };
    const QString change = exportAll(1, true);
    const QString stamp = u"<vi:VáltozásIdőpontja>2025-06-30</vi:VáltozásIdőpontja>"_s;
    // Every written entry but the deed date's carries the change date.
    EXPECT_EQ(change.count(stamp), 24) << change.toStdString();
    // The entry closes directly behind the date, which shows that the deed date's own entry has no
    // stamp.
    EXPECT_TRUE(change.contains(u"<r8:OkiratDátuma>2025-06-30</r8:OkiratDátuma></r8:Alrovat>"_s));
    EXPECT_TRUE(change.contains(u"<r9:Főtevékenység>igen</r9:Főtevékenység>"_s + stamp));
    // Mode 1 alone is not enough: without a valid deed date there is nothing to stamp with.
    EXPECT_FALSE(exportAll(1, false).contains(u"vi:VáltozásIdőpontja"_s));
    EXPECT_FALSE(exportAll(0, true).contains(u"vi:VáltozásIdőpontja"_s));

    // The content test: an entry whose first child holds nothing gets no date; the activity and
    // auditor entries get it without that test.
    Use("template_copies.xml");
    m_mapper->mode = 1;
    // Set directly, because the blank template has no deed date to read one from. The second
    // member marks the date as valid.
    m_mapper->changeDate = {QDate(2025, 1, 2), true};
    XmlPtr out = ParseRequest(u"<r2:Cégnév/>"_s);
    m_mapper->ExportCompanyName(out.get(), nullptr);
    EXPECT_EQ(WriteRequest(out.get()), u"<r2:Cégnév><r2:Alrovat sorszám=\"1\"><nev:Név></nev:Név></r2:Alrovat></r2:Cégnév>"_s);
    out = ParseRequest(u"<r9:CégTevékenységiKöre/>"_s);
    m_mapper->ExportActivities(out.get(), nullptr);
    // The template is still blank here, so this activity is stamped although it has no content.
    // The stamp is the last child of its entry.
    EXPECT_TRUE(WriteRequest(out.get()).endsWith(u"<vi:VáltozásIdőpontja>2025-01-02</vi:VáltozásIdőpontja></r9:Alrovat1></r9:CégTevékenységiKöre>"_s));
}

TEST_F(Mapping, SignatoriesManagersAndCoSignatories)
{
    Use("template_copies.xml");
    const XMLNode* r13 = m_fragments.Get(u"r13:KépviseletreJogosultak"_s);
    m_mapper->ImportSignatories(r13);
    // The "cégvezető" is also an independent representative, and an appointed manager.
    EXPECT_EQ(m_doc->ChildTexts(u"Cégjegyzés/ÖnállóCégjegyzők"_s, u"Név"_s), (QStringList{u"Vezető Viktor"_s, u"Kiss Anna"_s}));
    EXPECT_EQ(m_doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"Név"_s), (QStringList{u"Vezető Viktor"_s}));
    // The start of the relation is shown in the long form, not as the request writes it.
    EXPECT_EQ(m_doc->ChildTexts(u"Cégvezető/KinevezettCégvezetők"_s, u"JogviszonyKezdete"_s), (QStringList{u"2024. március 1."_s}));
    // Naming a manager also chooses the option that one may be appointed. The joint case below
    // checks the opposite.
    EXPECT_TRUE(m_doc->Field(u"Cégvezető/CégvezetőKinevezése"_s, u"Kinevezhető"_s)->Underline);
    EXPECT_EQ(m_doc->ChildTexts(u"Cégjegyzés/EgyüttesCégjegyzők"_s, u"Név"_s), (QStringList{u"Nagy Béla"_s}));

    // Co-signatories go into the joint representative's children and come back without prefix.
    Use("template_copies.xml");
    // The list of co-signatories has stray blanks and empty items on purpose of the check, and the
    // signatory is a company whose name needs decoding.
    XmlPtr joint = Section(u"r13:KépviseletreJogosultak"_s,
                           u"<r13:Alrovat><r13:KépviseletMódja>együttes</r13:KépviseletMódja><cm:Cégmutató><ca:CégAzonosító>"
                           u"<nev:Név>Cég &amp; Tsa</nev:Név></ca:CégAzonosító></cm:Cégmutató>"
                           u"<r13:MásikAláíróNeve> Egy Ede ,Kettő Kata,, </r13:MásikAláíróNeve></r13:Alrovat>"_s);
    m_mapper->ImportSignatories(joint.get());
    const std::vector<CDataBlock*> jointBlocks = m_doc->Children(u"Cégjegyzés/EgyüttesCégjegyzők"_s);
    ASSERT_EQ(jointBlocks.size(), 1u);
    EXPECT_EQ(jointBlocks[0]->FindControl(u"Név"_s)->GetDisplayText(), u"Cég & Tsa"_s);
    // The path goes one level deeper, to the children of the joint signatory's own block. " Egy
    // Ede ,Kettő Kata,, " is split at the commas, trimmed, and its empty parts are dropped, which
    // leaves two names.
    EXPECT_EQ(m_doc->ChildTexts(u"Cégjegyzés/EgyüttesCégjegyzők/EgyüttesCégjegyző"_s, u"Név"_s),
              (QStringList{u"Egy Ede"_s, u"Kettő Kata"_s}));
    // No manager was named: nothing is appointed.
    EXPECT_FALSE(m_doc->Field(u"Cégvezető/CégvezetőKinevezése"_s, u"Kinevezhető"_s)->Underline);
    XmlPtr out = ParseRequest(u"<r13:KépviseletreJogosultak/>"_s);
    CWrittenNames written;
    // written collects the names already exported and is empty here, so no signatory is left out.
    m_mapper->ExportSignatories(out.get(), nullptr, written);
    // The block keeps the signatory's name but not that it was a company, so it comes back as a
    // natural person. The co-signatories are joined with a comma and one blank, whatever
    // separators the request had.
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r13:KépviseletreJogosultak><r13:Alrovat sorszám=\"1\"><r13:KépviseletMódja>együttes</r13:KépviseletMódja>"
              u"<MásikAláíróNeve>Egy Ede, Kettő Kata</MásikAláíróNeve><tsz:TermészetesSzemély><szm:Személymutató>"
              u"<nev:Név>Cég &amp; Tsa</nev:Név></szm:Személymutató></tsz:TermészetesSzemély></r13:Alrovat>"
              u"</r13:KépviseletreJogosultak>"_s);
}

TEST_F(Mapping, SignatoriesFindTheirMemberData)
{
    // A representative who is a member is written with the member's data; an Ec template wraps
    // it in a natural person.
    for (int form : {18, CSzerzodesmintaXml::kFormEc}) {
        SCOPED_TRACE(form);
        Use("template_copies.xml");
        // Use creates a mapper without a form, so it is replaced by one for the form under test,
        // on the same document.
        m_mapper = std::make_unique<CTestMapper>(&m_doc->doc, 0, form);
        // The members must be in the template before the export, because the signatory's address
        // is looked up there by name.
        m_mapper->ImportMembers(m_fragments.Get(u"r0109:KftTagokAdatai"_s), m_doc->Block(u"Tagok"_s));
        m_mapper->ImportSignatories(m_fragments.Get(u"r13:KépviseletreJogosultak"_s));
        XmlPtr out = ParseRequest(u"<r13:KépviseletreJogosultak/>"_s);
        CWrittenNames written;
        // The last argument lists the blocks to search for members, separated by "|". The first
        // path does not exist and must be passed over, so that the second is still tried.
        m_mapper->ExportSignatories(out.get(), nullptr, written, u"TársaságiSzerződés/Nincs|TársaságiSzerződés/Tagok"_s);
        // The manager is recorded when he is written. He also stands among the independent
        // signatories, and the record keeps him from being written a second time there.
        EXPECT_EQ(written, (CWrittenNames{u"Vezető Viktor"_s}));
        const QString text = WriteRequest(out.get());
        const QString member = u"<tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Kiss Anna</nev:Név><szm:Lakóhely>"_s;
        // For the Ec form the expected text has the natural person element twice, one inside the
        // other. For the other form one is enough.
        EXPECT_TRUE(text.contains(form == CSzerzodesmintaXml::kFormEc ? u"<tsz:TermészetesSzemély>"_s + member : member))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u"<km:KézbesítésiMegbízott>"_s));
        EXPECT_EQ(text.count(u"Vezető Viktor"_s), 1);
    }
}

TEST_F(Mapping, SupervisoryBoardAndRelationDates)
{
    Use("template_copies.xml");
    // One entry with an end date and no start date. As the first entry it fills the chair's block.
    XmlPtr one = Section(u"r15:FelügyelőbizottságiTagok"_s,
                         u"<r15:Alrovat><tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Elnök</nev:Név></szm:Személymutató>"
                         u"</tsz:TermészetesSzemély><jv:Jogviszony><jv:Vége>2029-01-31</jv:Vége></jv:Jogviszony></r15:Alrovat>"_s);
    m_mapper->ImportSupervisoryBoard(one.get());
    const QString chair = u"Felügyelőbizottság/FelügyelőbizottságiElnökAdatai"_s;
    EXPECT_EQ(m_doc->Text(chair, u"Név"_s), u"Elnök"_s);
    EXPECT_EQ(m_doc->Text(chair, u"JogviszonyVége"_s), u"2029. január 31."_s);
    // The two options are separate fields, so both are checked: an end date has to choose one and
    // clear the other.
    EXPECT_FALSE(m_doc->Field(chair, u"HatározatlanIdejű"_s)->Underline);
    EXPECT_TRUE(m_doc->Field(chair, u"HatározottIdejű"_s)->Underline);
    EXPECT_TRUE(m_doc->Field(u"Felügyelőbizottság/FelügyelőbizottságVálasztása"_s, u"Kinevezhető"_s)->Underline);
    // A list with one empty text, not an empty list: the template's own member block is there,
    // unfilled.
    EXPECT_EQ(m_doc->ChildTexts(u"Felügyelőbizottság/FelügyelőbizottságiTagok"_s, u"Név"_s), (QStringList{QString()}));

    Use("template_copies.xml");
    m_mapper->ImportSupervisoryBoard(m_fragments.Get(u"r15:FelügyelőbizottságiTagok"_s));
    // The list begins with the second entry of the section, since the first went to the chair.
    EXPECT_EQ(m_doc->ChildTexts(u"Felügyelőbizottság/FelügyelőbizottságiTagok"_s, u"Név"_s),
              (QStringList{u"Tag Tamás"_s, u"Tag Teréz"_s}));
    EXPECT_TRUE(m_doc->Field(chair, u"HatározatlanIdejű"_s)->Underline);

    // The person with the relation: the end date wins the option pair.
    XmlPtr entry = ParseRequest(u"<r14:Alrovat><tsz:TermészetesSzemély><szm:Személymutató><nev:Név>Jogi Jenő</nev:Név>"
                                u"<szm:KülföldiLakóhely>"_s + kAddress + u"</szm:KülföldiLakóhely></szm:Személymutató>"
                                u"</tsz:TermészetesSzemély><jv:Jogviszony><jv:Kezdete>2024-01-01</jv:Kezdete>"
                                u"<jv:Vége>2026-01-01</jv:Vége></jv:Jogviszony></r14:Alrovat>"_s);
    // Imports into the chair's block, which the fragment has filled already, so the checks below
    // also show that old values are replaced. The address is given as a foreign residence and
    // lands in the same field "Lakcím".
    m_mapper->ImportPersonWithRelation(m_doc->Block(chair), entry.get());
    EXPECT_EQ(m_doc->Text(chair, u"Név"_s), u"Jogi Jenő"_s);
    EXPECT_EQ(m_doc->Text(chair, u"Lakcím"_s), u"1011 Budapest Fő utca 1."_s);
    EXPECT_EQ(m_doc->Text(chair, u"JogviszonyKezdete"_s), u"2024. január 1."_s);
    EXPECT_FALSE(m_doc->Field(chair, u"HatározatlanIdejű"_s)->Underline);
    EXPECT_TRUE(m_doc->Field(chair, u"HatározottIdejű"_s)->Underline);
}

TEST_F(Mapping, OperatingPeriodWithoutEndDate)
{
    Use("template_copies.xml");
    // The field is filled and the opposite option chosen beforehand, so that the test can tell a
    // changed value from one that was left alone.
    m_doc->Set(u"MűködésiIdőtartam"_s, u"Időtartamig"_s, u"2040. január 1."_s);
    m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozatlan"_s)->Underline = true;
    XmlPtr section = Section(u"r10:MűködésBefejezése"_s, u"<r10:Alrovat/>"_s);
    // An entry without a date still means a definite period: the option changes, but the date
    // typed earlier is kept.
    m_mapper->ImportOperatingPeriod(section.get());
    EXPECT_FALSE(m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozatlan"_s)->Underline);
    EXPECT_TRUE(m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozott"_s)->Underline);
    EXPECT_EQ(m_doc->Text(u"MűködésiIdőtartam"_s, u"Időtartamig"_s), u"2040. január 1."_s);
    // Indefinite: nothing is written.
    m_doc->Field(u"MűködésiIdőtartam"_s, u"Határozatlan"_s)->Underline = true;
    XmlPtr out = ParseRequest(u"<r10:MűködésBefejezése/>"_s);
    m_mapper->ExportOperatingPeriod(out.get(), nullptr);
    EXPECT_EQ(out->GetChildCount(), 0);
}

TEST_F(Mapping, SeatAndCentralAdministration)
{
    Use("template_copies.xml");
    // The import of a separate place chooses the option that the seat is not the central
    // administration. ImportSeat afterwards reverses this and empties the place, so the outcome
    // depends on the order of the two sections.
    m_mapper->ImportCentralAdministration(m_fragments.Get(u"r50:KözpontiÜgyintézésHelye"_s));
    const QString seat = u"Cégazonosítók/Székhely"_s;
    EXPECT_TRUE(m_doc->Field(seat, u"NemAKözpontiÜgyintézésHelye"_s)->Underline);
    m_mapper->ImportSeat(m_fragments.Get(u"r5:CégSzékhelye"_s));
    EXPECT_TRUE(m_doc->Field(seat, u"KözpontiÜgyintézésHelyeIs"_s)->Underline);
    EXPECT_FALSE(m_doc->Field(seat, u"NemAKözpontiÜgyintézésHelye"_s)->Underline);
    // The reset place of central administration is not written back.
    EXPECT_EQ(m_doc->Text(seat, u"KözpontiÜgyintézésHelye"_s), QString());
    XmlPtr out = ParseRequest(u"<r50:KözpontiÜgyintézésHelye/>"_s);
    m_mapper->ExportCentralAdministration(out.get(), nullptr);
    // The entry and its address element are still written, only without content.
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r50:KözpontiÜgyintézésHelye><r50:Alrovat sorszám=\"1\"><tc:TagoltCím></tc:TagoltCím></r50:Alrovat>"
              u"</r50:KözpontiÜgyintézésHelye>"_s);

    // Identity data fill only empty blocks.
    XmlPtr identity = ParseRequest(u"<ca:CégAzonosító><nev:Név>Új Név</nev:Név>"_s + kAddress + u"</ca:CégAzonosító>"_s);
    // The name block is still blank at this point, so the name is taken over.
    m_mapper->ImportCompanyIdentity(identity.get());
    EXPECT_EQ(m_doc->Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Új Név"_s);
    EXPECT_EQ(m_doc->Text(seat, u"CégSzékhelye"_s), u"1011 Budapest Fő utca 1."_s);
    identity = ParseRequest(u"<ca:CégAzonosító><nev:Név>Másik</nev:Név></ca:CégAzonosító>"_s);
    // Now the name is filled, and a second identity must not replace it.
    m_mapper->ImportIdentityName(identity.get());
    EXPECT_EQ(m_doc->Text(u"Cégazonosítók/Cégnév"_s, u"Cégnév"_s), u"Új Név"_s);

    // The applicant: "Név" without prefix or "nev:Név", then the seat.
    out = ParseRequest(u"<ck:KérelmezőAdatai/>"_s);
    // Both calls append to the same element, so the result holds the name twice: first the form
    // without prefix with the seat behind it, then the prefixed one from the second call.
    m_mapper->WriteApplicant(out.get());
    m_mapper->WriteApplicantName(out.get());
    EXPECT_EQ(WriteRequest(out.get()), u"<ck:KérelmezőAdatai><Név>Új Név</Név>"_s + kAddress + u"<nev:Név>Új Név</nev:Név>"
                                       u"</ck:KérelmezőAdatai>"_s);
}

TEST_F(Mapping, MissingBlocksAndFieldsSkipSteps)
{
    // A template with none of the blocks: every handler runs and writes nothing.
    UseText(kFieldsTemplate);
    for (const QString& name : m_fragments.Names()) {
        SCOPED_TRACE(name.toStdString());
        const XMLNode* section = m_fragments.Get(name);
        m_mapper->ImportSection(section);
        // The section element itself is still returned, without children. The handlers must not
        // create entries for blocks they cannot find.
        EXPECT_EQ(m_mapper->ExportSection(section)->GetChildCount(), 0);
    }
    CWrittenNames written;
    XmlPtr out = ParseRequest(u"<r/>"_s);
    // Takes a list of entries and not the section, hence the step down to the first child.
    m_mapper->ImportManagers({m_fragments.Get(u"r13:KépviseletreJogosultak"_s)->GetChild(0)});
    // Splitting "|x|" gives empty paths on both sides of an unknown one. None of them may lead to
    // a block or a failure.
    m_mapper->ExportSignatories(out.get(), nullptr, written, u"|x|"_s);
    m_mapper->WriteApplicant(out.get());
    // There is no deed date field to read, so the change date has to come out as not valid.
    m_mapper->ReadChangeDate();
    EXPECT_FALSE(m_mapper->changeDate.valid);
    EXPECT_EQ(out->GetChildCount(), 0);

    // Fields used without a presence test: the step is left out, the rest is written.
    Use("template_copies.xml");
    for (const QString& name : m_fragments.Names())
        m_mapper->ImportSection(m_fragments.Get(name));
    // Takes a field out of its block for good. It is removed from Controls before it is deleted,
    // so the block is not left with a dead pointer. The field has to exist, as it is not tested
    // for null.
    auto drop = [&](const QString& path, const QString& name) {
        CDataBlock* block = m_doc->Block(path);
        CSzerCtrl* field = block->FindControl(name);
        block->Controls.removeOne(field);
        delete field;
    };
    drop(u"TevékenységiKörök/Főtevékenység"_s, u"Főtevékenység"_s);
    drop(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"MegbízottNeve"_s);
    drop(u"Törzstőke/TörzstőkeAdatok"_s, u"Szövegesen"_s);
    out = m_mapper->ExportSection(m_fragments.Get(u"r9:CégTevékenységiKöre"_s));
    EXPECT_EQ(out->GetChildCount(), 2);
    EXPECT_EQ(out->GetChild(0)->GetName(), u"r9:Alrovat"_s);
    out = m_mapper->ExportSection(m_fragments.Get(u"r14:Könyvvizsgálók"_s));
    // The missing name leaves no empty element behind: the mother's name follows the opening tag
    // directly.
    EXPECT_TRUE(WriteRequest(out.get()).contains(u"<szm:Személymutató><anev:AnyjaNeve>Minta Mária</anev:AnyjaNeve>"_s));
    XmlPtr capital = Section(u"r11:JegyzettTőke"_s, u"<r11:Alrovat><r11:Összeg>5 Ft</r11:Összeg></r11:Alrovat>"_s);
    // The field for the words is gone, but the amount is still written.
    m_mapper->ImportSubscribedCapital(capital.get());
    EXPECT_EQ(m_doc->Text(u"Törzstőke/TörzstőkeAdatok"_s, u"Összeg"_s), u"5 Ft"_s);
    // Without its name field the foreign name's path stays, empty and unnumbered.
    drop(u"Cégazonosítók/CégIdegenNeve"_s, u"CégIdegenNeve"_s);
    out = m_mapper->ExportSection(m_fragments.Get(u"r4:CégIdegenNeve"_s));
    EXPECT_EQ(WriteRequest(out.get()),
              u"<r4:CégIdegenNeve rovat=\"13\"><r4:Alrovat><nev:Név></nev:Név></r4:Alrovat></r4:CégIdegenNeve>"_s);
}

TEST_F(Mapping, EmptySectionsChangeNothing)
{
    Use("template_copies.xml");
    for (const QString& name : m_fragments.Names())
        m_mapper->ImportSection(m_fragments.Get(name));
    // The whole document is saved as XML before and after, so a change in any block shows up, not
    // just in the blocks belonging to the section.
    XmlPtr before(m_doc->doc.GetXMLFromData(nullptr));
    for (const QString& name : m_fragments.Names()) {
        // Two kinds of empty section are tried: one without children, and one whose entry has a
        // foreign prefix. The latter differs from the empty r10:Alrovat in
        // OperatingPeriodWithoutEndDate, which is recognised and does choose an option.
        XmlPtr empty = ParseRequest(u"<%1/>"_s.arg(name));
        m_mapper->ImportSection(empty.get());
        XmlPtr emptyEntry = Section(name, u"<x:Alrovat/>"_s);
        m_mapper->ImportSection(emptyEntry.get());
    }
    XmlPtr after(m_doc->doc.GetXMLFromData(nullptr));
    EXPECT_EQ(blocktest::WriteBlockXml(after.get()), blocktest::WriteBlockXml(before.get()));
}

TEST_F(Mapping, AuditorDatesGoIntoFieldsOfAnyType)
{
    Use("template_copies.xml");
    // The pointer is kept across the import, which fills the existing block and does not rebuild
    // it.
    CSzerCtrl* start = m_doc->Field(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"JogviszonyKezdete"_s);
    // Type 1 is the plain text type in kFieldsTemplate. The date must still be put into its long
    // form, so the conversion cannot depend on the field being a date field.
    start->Type = 1;
    m_mapper->ImportAuditor(m_fragments.Get(u"r14:Könyvvizsgálók"_s));
    EXPECT_EQ(start->GetDisplayText(), u"2024. március 1."_s);
    EXPECT_EQ(m_doc->Text(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"Cégjegyzékszám"_s), u"01-09-654321"_s);
    // The auditor is a company, so the person acting for it goes into "MegbízottNeve" and the
    // field for a personal auditor's name stays empty.
    EXPECT_EQ(m_doc->Text(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"MegbízottNeve"_s), u"Dr. Számvevő Szilvia"_s);
    EXPECT_EQ(m_doc->Text(u"Könyvvizsgáló/KönyvvizsgálóAdatai"_s, u"Név"_s), QString());
}

TEST_F(Mapping, ProgressReachesTheSink)
{
    Use("template_copies.xml");
    std::vector<std::pair<int, int>> steps;
    // The sink writes into the local vector by reference, so it must not be called after the test
    // body has ended.
    m_mapper->SetProgressSink([&](int total, int position) { steps.emplace_back(total, position); });
    XmlPtr request = ParseRequest(u"<r><a/><b/></r>"_s);
    m_mapper->ImportFromXml(request.get());
    // Two groups give a total of 2 and the positions 0, 1 and 2: one call before the first group
    // and one after each. A last call with total -1 closes the run.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {-1, 0}}));
}
