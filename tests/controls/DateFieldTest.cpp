// The date field: definition XML, chain values, display forms, filing XML, in-place editing
// with its typing and end checks, the calendar, and drawing.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlDate.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/controls/DesignerTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/MonthCalCtrlX.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Under this form type a date is written with slashes, as 2012/03/15, both on display and in the
// filing XML.
constexpr int kPaymentOrderForm = kFormPaymentOrder;

// Supplies one page in one document, with fields that the tests create by Add and join by Link.
// Questions to the user go to a hook that records the message and gives the prepared answer, so no
// dialog stops a test.
class DateField : public testing::Test
{
protected:
    DateField()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 2540 * 4;
        doc.AddDocumentPage(page);
        // The remembered date. Opening an empty chain with automatic fill puts it into the fields,
        // which is where 2012, 03 and 15 come from in the editor tests.
        doc.m_dtCalendarDate = QDateTime(QDate(2012, 3, 15), QTime(0, 0));
        host.page = page;
        host.document = &doc;
        CVyxCtrlDate::s_currentPlaceHook = nullptr;
        // The hook is static and captures this fixture, so it must be taken out again before the
        // fixture goes.
        CVyxCtrlDate::s_askHook = [this](const QString& message) {
            asked.push_back(message);
            return answer;
        };
    }
    ~DateField() override
    {
        // Both hooks are static and would otherwise stay set for the next test, with s_askHook
        // pointing at a destroyed fixture.
        CVyxCtrlDate::s_currentPlaceHook = nullptr;
        CVyxCtrlDate::s_askHook = nullptr;
    }

    // A field at window (x, 20), 60 × 20 pixels.
    CVyxCtrlDate* Add(std::uint16_t id, int subType, int x = 20)
    {
        auto* f = new CVyxCtrlDate(&host, page, id, 0);
        page->AddControl(f);
        f->m_eSubType = subType;
        // Has to follow the sub-type, from which the length is derived: four characters for a
        // year, two for a day.
        f->m_nTextLength = f->ImpliedTextLength();
        f->SetWindowRect(CVyxRect{x, 20, x + 60, 40});
        return f;
    }
    // Sets both directions between the two fields and touches nobody else, so former partners keep
    // their old links. Tests use that to build rings and chains out of order, which the designer
    // would refuse.
    void Link(CVyxCtrlDate* a, CVyxCtrlDate* b)
    {
        a->m_idConnectedNext = CKvrNode::ControlId(b->GetId(), page->m_nPageId);
        b->m_idConnectedPrev = CKvrNode::ControlId(a->GetId(), page->m_nPageId);
    }
    // Year → Month → Day, tagged on the year.
    std::vector<CVyxCtrlDate*> Ymd()
    {
        // Ids 1, 2 and 3, with a gap of 10 pixels between the fields. Month and day get no XML
        // name and therefore belong to the year's element; a name on one of them makes it an
        // element of its own.
        std::vector<CVyxCtrlDate*> c{Add(1, kDateYear, 20), Add(2, kDateMonth, 90), Add(3, kDateDay, 160)};
        Link(c[0], c[1]);
        Link(c[1], c[2]);
        c[0]->m_strXmlName = QStringLiteral("Kelt");
        return c;
    }
    // Parses with the field's own tree and frees the element again. A failed ASSERT leaves just
    // this helper, so the calling test carries on after it.
    void Read(CVyxCtrlDate& f, const QString& text)
    {
        XMLNode* parsed = nullptr;
        ASSERT_EQ(f.Xml().Parse(text, parsed), 0) << text.toStdString();
        f.ReadDefinition(parsed);
        f.Xml().DeleteNode(parsed);
    }
    // Feeds the field an element as it would come from a filed document. An empty text gives an
    // element without any child, not one with an empty text. The element is called Kelt whatever
    // the field's XML name is, since the field does not compare the two.
    void FromXml(CVyxCtrlDate& f, const QString& text)
    {
        XMLTree& xml = f.Xml();
        XMLNode* el = xml.CreateNode(QStringLiteral("Kelt"));
        if (!text.isEmpty())
            el->AppendChild(xml.CreateNode(text, {}, false));
        f.SetFromXML(xml, el);
        xml.DeleteNode(el);
    }

    // Members are destroyed in reverse order, so the document goes while the host window that its
    // fields were created with still exists.
    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page;
    std::vector<QString> asked;
    bool answer = false;
};

} // namespace

// ---- definition XML

TEST_F(DateField, DefinitionReadingFallsBackAndFillsTextLength)
{
    // Unknown names and numbers out of range fall back: SubType "5" to the year, DrawType "7" to
    // 0. A missing or negative TextLength is replaced by the implied one, 4 for a year and 2 for a
    // day or a numeric month, while month names and whole dates get 0. A positive length such as 3
    // is kept.
    struct Case
    {
        const char* states;
        int subType, drawType, textLength;
    };
    const Case cases[] = {
        {R"(SubType="Year")", kDateYear, 0, 4},
        {R"(SubType="Month" DrawType="NormalText")", kDateMonth, kDateNormalText, 0},
        {R"(SubType="Month" DrawType="StructuredCount")", kDateMonth, kDateStructuredCount, 2},
        {R"(SubType="Day")", kDateDay, 0, 2},
        {R"(SubType="Total")", kDateTotal, 0, 0},
        {R"(SubType="4")", kDateTotalWithCity, 0, 0},
        {R"(SubType="5")", kDateYear, 0, 4},
        {R"(SubType="Évszám")", kDateYear, 0, 4},
        {R"(SubType="1" DrawType="3")", kDateMonth, kDateStructuredText, 0},
        {R"(SubType="2" DrawType="7")", kDateDay, 0, 2},
        {R"(SubType="Day" TextLength="-5")", kDateDay, 0, 2},
        {R"(SubType="Day" TextLength="3")", kDateDay, 0, 3},
    };
    for (const Case& c : cases) {
        CVyxCtrlDate f(nullptr, nullptr, 40, 0);
        // Starting from a whole date makes a fallback to the year visible; a field that was a year
        // already would look the same if the reader had not touched it.
        f.m_eSubType = kDateTotal;
        Read(f, QStringLiteral("<Control Type=\"Date\"><States %1/></Control>").arg(QLatin1String(c.states)));
        EXPECT_EQ(f.m_eSubType, c.subType) << c.states;
        EXPECT_EQ(f.m_eDrawType, c.drawType) << c.states;
        EXPECT_EQ(f.m_nTextLength, c.textLength) << c.states;
    }
}

TEST_F(DateField, DefinitionRoundTripAndCaptionNumber)
{
    CVyxCtrlDate* src = Add(1, kDateMonth);
    CVyxCtrlDate* next = Add(2, kDateDay);
    Link(src, next);
    src->m_eDrawType = kDateNormalText;
    // A length that must not reach the XML: the writer puts 0 for a month shown by name.
    src->m_nTextLength = 7;
    src->m_nLongName = 1;
    src->m_bAutomaticFill = false;
    src->m_strDefault = QStringLiteral("márc.");
    src->m_strValue = QStringLiteral("12");
    src->m_bCopyHeader = true;
    src->m_strCopyControl = QStringLiteral("Lap/Mező");
    src->m_nHAlign = 2;
    // The writer hands the element to the caller, and the deleter returns it to the document's
    // tree. The pointer goes at the end of the test body, before the fixture's document.
    std::unique_ptr<XMLNode, std::function<void(XMLNode*)>> written(src->WriteDefinition(),
                                                                     [this](XMLNode* n) { doc.Xml().DeleteNode(n); });
    QString text;
    src->Xml().ToString(written.get(), text);
    EXPECT_TRUE(text.contains(QStringLiteral("TextLength=\"0\""))) << text.toStdString(); // a month name has no length
    EXPECT_TRUE(text.contains(QStringLiteral("ConnectedPrev=\"0\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("ConnectedNext=\"2\"")));

    CVyxCtrlDate copy(nullptr, nullptr, 9, 0);
    copy.ReadDefinition(written.get());
    EXPECT_EQ(copy.m_eSubType, kDateMonth);
    EXPECT_EQ(copy.m_eDrawType, kDateNormalText);
    EXPECT_EQ(copy.m_nLongName, 1);
    EXPECT_FALSE(copy.m_bAutomaticFill);
    EXPECT_EQ(copy.m_strDefault, QStringLiteral("márc."));
    EXPECT_EQ(copy.m_nNumber, 12); // the caption's number
    EXPECT_TRUE(copy.m_bCopyHeader);
    EXPECT_EQ(copy.m_strCopyControl, QStringLiteral("Lap/Mező"));
    EXPECT_EQ(copy.m_nHAlign, 2);
    EXPECT_EQ(copy.m_idConnectedNext.ID(), 2);

    // A numeric month writes 2 whatever it had; an empty caption keeps the number.
    src->m_eDrawType = kDateNormalCount;
    src->m_nTextLength = 9;
    XMLNode* again = src->WriteDefinition();
    src->Xml().ToString(again, text);
    src->Xml().DeleteNode(again);
    EXPECT_TRUE(text.contains(QStringLiteral("TextLength=\"2\"")));
    CVyxCtrlDate* y = Add(5, kDateYear);
    y->m_nNumber = 1999;
    Read(*y, QStringLiteral("<Control Type=\"Date\"><Caption></Caption></Control>"));
    EXPECT_EQ(y->m_nNumber, 1999);
    Read(*y, QStringLiteral("<Control Type=\"Date\"><Caption>2012</Caption></Control>"));
    EXPECT_EQ(y->m_nNumber, 2012);
}

TEST_F(DateField, SavedDataRoundTripAndCopies)
{
    CVyxCtrlDate* f = Add(1, kDateTotal);
    f->m_strValue = QStringLiteral("2012. márc. 15.");
    XMLNode* data = f->WriteData();
    CVyxCtrlDate* g = Add(2, kDateTotal);
    g->ReadData(data);
    // g must have its own copy of the value by now.
    f->Xml().DeleteNode(data);
    EXPECT_EQ(g->m_strValue, QStringLiteral("2012. márc. 15."));

    // A copy has no editor and no calendar, whatever the source had.
    f->m_bReEdit = true;
    CDocPageSettings* other = new CDocPageSettings(0, &doc, nullptr);
    doc.AddDocumentPage(other);
    // This constructor registers the copy on the page it is given, so no AddControl follows. The
    // copy keeps id 1, which is no clash because ids are looked up page by page.
    auto* copy = new CVyxCtrlDate(*f, other);
    EXPECT_EQ(copy->m_pEditor, nullptr);
    EXPECT_EQ(copy->m_pCalendar, nullptr);
    EXPECT_FALSE(copy->m_bReEdit);
    EXPECT_EQ(copy->m_strValue, f->m_strValue);
    EXPECT_EQ(other->FindControlByID(1), copy);
}

// ---- chain values

TEST_F(DateField, ChainValuesStopWhereTheyShould)
{
    // Not all operations have the same reach. Resetting follows the links through the whole chain,
    // while IsDefault stops in front of a field with its own XML name.
    std::vector<CVyxCtrlDate*> c = Ymd();
    for (CVyxCtrlDate* f : c)
        f->m_strDefault = QStringLiteral("x");
    c[1]->m_strXmlName = QStringLiteral("Hónap"); // an element of its own
    c[0]->ResetToDefault();
    for (CVyxCtrlDate* f : c)
        EXPECT_EQ(f->m_strValue, QStringLiteral("x")); // reset goes past own tags
    c[1]->m_strValue = QStringLiteral("03");
    // The month differs from its default, but as long as it has its own XML name it does not count
    // for the year. With the name cleared it belongs to the year's element and the answer turns to
    // false.
    EXPECT_TRUE(c[0]->IsDefault()); // looks at the year only
    c[1]->m_strXmlName.clear();
    EXPECT_FALSE(c[0]->IsDefault());

    c[0]->DisableEdit(true);
    for (CVyxCtrlDate* f : c)
        EXPECT_FALSE(f->m_bEnEdit);
    c[0]->DisableEdit(false);
    EXPECT_TRUE(c[2]->m_bEnEdit);
}

// Links come from a file and can form a ring, so each walk has to notice a field it has already
// visited. Without that, reset, reading, writing and the search for the first field would not end.
TEST_F(DateField, RingsAndMissingLinksEndEveryWalk)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    Link(c[2], c[0]); // Day → Year closes a ring
    // Each field appears once: year, month, day, and then the walk stops at the year it started
    // from.
    EXPECT_EQ(c[0]->Chain(false).size(), 3u);
    EXPECT_NE(c[1]->FirstField(), nullptr);
    c[0]->m_strDefault = QStringLiteral("d");
    c[0]->ResetToDefault();
    c[0]->DisableEdit(true);
    FromXml(*c[0], QStringLiteral("2012-03-15"));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("15"));
    QString out;
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("2012-03-15"));
    // The question is whether the candidate's own chain leads back to this field. It does for the
    // month and for the field itself; the separate field 7 leads nowhere, and neither does a null
    // candidate.
    EXPECT_TRUE(c[0]->WouldCloseRing(c[1]));
    EXPECT_TRUE(c[0]->WouldCloseRing(c[0]));
    EXPECT_FALSE(Add(7, kDateDay)->WouldCloseRing(c[0]));
    EXPECT_FALSE(c[0]->WouldCloseRing(page->FindControlByID(7) ? static_cast<CVyxCtrlDate*>(page->FindControlByID(7)) : nullptr));

    // A link to a missing control or to another type ends the walk.
    CVyxCtrlDate* lone = Add(8, kDateYear);
    lone->m_idConnectedNext = CKvrNode::ControlId(99, page->m_nPageId);
    EXPECT_EQ(lone->Chain(false).size(), 1u);
    auto* check = new CVyxCtrlCheck(nullptr, page, 10, 0);
    page->AddControl(check);
    lone->m_idConnectedNext = CKvrNode::ControlId(10, page->m_nPageId);
    EXPECT_EQ(lone->NextField(), nullptr);
}

// ---- display forms

TEST_F(DateField, FormatDateByKindAndDrawType)
{
    // The text passed in matters for the sub-type with a city, which keeps what stands before the
    // comma; a whole date without city drops it. The short form pads the day (05), the long one
    // does not (5). An invalid date gives -1 in the numeric forms, padded to four places for a
    // year.
    struct Case
    {
        int subType, drawType, longName;
        QDate date;
        const char16_t* before;
        const char16_t* expected;
    };
    const QDate d(2012, 3, 5);
    const Case cases[] = {
        {kDateYear, kDateNormalCount, 0, d, u"", u"2012"},
        {kDateYear, kDateNormalCount, 0, QDate(), u"", u"  -1"},
        {kDateMonth, kDateNormalCount, 0, d, u"", u"03"},
        {kDateMonth, kDateStructuredCount, 0, QDate(), u"", u"-1"},
        {kDateMonth, kDateNormalText, 0, d, u"", u"márc."},
        {kDateMonth, kDateStructuredText, 1, d, u"", u"március"},
        {kDateDay, kDateNormalCount, 0, d, u"", u"5"},
        {kDateDay, kDateStructuredCount, 0, d, u"", u"05"},
        {kDateDay, kDateNormalCount, 0, QDate(), u"", u"-1"},
        {kDateTotal, kDateNormalText, 0, d, u"Pécs, 2001", u"2012. márc. 05."},
        {kDateTotal, kDateNormalText, 1, d, u"", u"2012. március 5."},
        {kDateTotalWithCity, kDateNormalText, 0, d, u"Pécs, 2001. jan. 01.", u"Pécs, 2012. márc. 05."},
        {kDateTotalWithCity, kDateNormalText, 0, QDate(), u"Pécs, 2001", u"Pécs, "},
    };
    for (const Case& c : cases) {
        CVyxCtrlDate* f = Add(1, c.subType);
        f->m_eDrawType = c.drawType;
        f->m_nLongName = c.longName;
        QString text = QString::fromUtf16(c.before);
        f->FormatDate(c.date.isValid() ? QDateTime(c.date, QTime(0, 0)) : QDateTime(), text);
        EXPECT_EQ(text, QString::fromUtf16(c.expected)) << c.subType << " " << c.drawType;
        // RemoveControl hands the field back to the test, which deletes it, so id 1 is free for
        // the next row.
        delete page->RemoveControl(1);
    }
    // 30 February parses but is no date: the numeric forms show −1.
    CVyxCtrlDate* y = Add(1, kDateYear);
    QString t;
    y->FormatDate(QDateTime(QDate(2012, 2, 30), QTime(0, 0)), t);
    EXPECT_EQ(t, QStringLiteral("  -1"));
}

// The place comes from the text itself if it has one, else from the current record through the
// hook. Without either the date stands alone, with no comma in front.
TEST_F(DateField, TotalWithCityTakesThePlaceOfTheCurrentRecord)
{
    CVyxCtrlDate* f = Add(1, kDateTotalWithCity);
    const QDateTime d(QDate(2012, 3, 15), QTime(0, 0));
    QString text;
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("2012. márc. 15.")); // no current record
    CVyxCtrlDate::s_currentPlaceHook = [] { return QString(); };
    text.clear();
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("2012. márc. 15.")); // an empty place
    CVyxCtrlDate::s_currentPlaceHook = [] { return QStringLiteral("Győr"); };
    // The text is input as well as output. A place left over from an earlier call would win over
    // the one from the hook, so it is emptied first.
    text.clear();
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Győr, 2012. márc. 15."));
    text = QStringLiteral("Pécs, 2011. jan. 1.");
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Pécs, 2012. márc. 15.")); // a typed place stays
    // The form type changes the date part to slashes, but the place in front of it stays.
    doc.m_eFormDocType = kPaymentOrderForm;
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Pécs, 2012/03/15"));
}

// ---- filing XML

TEST_F(DateField, XmlTextOfWholeDatesAndChains)
{
    // A whole date is filed as year, month and day with hyphens, or with slashes on a payment
    // order. With a city the text is filed as it stands, except on the payment order, which takes
    // the date alone.
    struct Case
    {
        int subType;
        int formType;
        const char16_t* value;
        bool ok;
        const char16_t* expected;
    };
    const Case cases[] = {
        {kDateTotal, 0, u"2012. márc. 15.", true, u"2012-03-15"},
        {kDateTotal, kPaymentOrderForm, u"2012. márc. 15.", true, u"2012/03/15"},
        {kDateTotalWithCity, 0, u"Pécs, 2012. márc. 15.", true, u"Pécs, 2012. márc. 15."},
        {kDateTotalWithCity, kPaymentOrderForm, u"Pécs, 2012. márc. 15.", true, u"2012/03/15"},
        {kDateTotal, 0, u"", false, u""},
        {kDateTotal, 0, u"tegnap", false, u""},
        {kDateTotal, 0, u"2012. febr. 30.", false, u""}, // parses, but no such day
        {kDateTotal, 0, u"2012. xyz. 15.", false, u""},
    };
    for (const Case& c : cases) {
        CVyxCtrlDate* f = Add(1, c.subType);
        f->m_strXmlName = QStringLiteral("Kelt");
        f->m_strValue = QString::fromUtf16(c.value);
        doc.m_eFormDocType = c.formType;
        // A leftover value shows that a failing call empties the output too and does not just
        // return false.
        QString out = QStringLiteral("old");
        EXPECT_EQ(f->GetXmlText(out), c.ok) << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(out, QString::fromUtf16(c.expected));
        delete page->RemoveControl(1);
    }
    doc.m_eFormDocType = 0;

    std::vector<CVyxCtrlDate*> c = Ymd();
    c[0]->m_strValue = QStringLiteral("2012");
    c[1]->m_strValue = QStringLiteral("03");
    c[2]->m_strValue = QStringLiteral("15");
    QString out;
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("2012-03-15"));
    // The element of this name gets a hyphen in front of the date. The text is compared in full so
    // that a separator before the year would show up as a second one.
    c[0]->m_strXmlName = QStringLiteral("DátumigTagságiJog");
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("-2012-03-15")); // one "-", not two
    for (CVyxCtrlDate* f : c)
        f->m_strValue.clear();
    // The element name is still the special one, yet without any value not even its leading hyphen
    // is written, and the call still succeeds.
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QString()); // an empty chain writes nothing
    c[0]->m_strXmlName = QStringLiteral("Kelt");
    c[1]->m_strValue = QStringLiteral("03");
    c[2]->m_strValue = QStringLiteral("15");
    EXPECT_TRUE(c[0]->GetXmlText(out));
    // The missing year leaves no separator behind, so the text begins with the month.
    EXPECT_EQ(out, QStringLiteral("03-15"));

    // Out of order: Year → Day is false, but BuildXML still writes what was joined.
    Link(c[0], c[2]);
    c[0]->m_strValue = QStringLiteral("2012");
    EXPECT_FALSE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("2012"));
    // BuildXML does not go by the false result of GetXmlText but by the text joined so far. The
    // caller owns the returned element, and null means that nothing is to be written.
    XMLNode* el = c[0]->BuildXML(doc.Xml(), nullptr, false);
    ASSERT_NE(el, nullptr);
    QString written;
    doc.Xml().GetText(el, written);
    EXPECT_EQ(written, QStringLiteral("2012"));
    doc.Xml().DeleteNode(el);
    // Nothing written for an empty optional field; a required one writes an empty element,
    // except on a company request form.
    Link(c[0], c[1]);
    for (CVyxCtrlDate* f : c)
        f->m_strValue.clear();
    doc.m_eFormDocType = kFormCompanyLegality;
    EXPECT_EQ(c[0]->BuildXML(doc.Xml(), nullptr, false), nullptr);
    c[0]->m_eXmlTagRequired = kRequired;
    el = c[0]->BuildXML(doc.Xml(), nullptr, false);
    ASSERT_NE(el, nullptr);
    // Accepts both ways of being empty: GetText reports that there is no text, or it succeeds with
    // an empty one.
    EXPECT_FALSE(doc.Xml().GetText(el, written) == 0 && !written.isEmpty());
    doc.Xml().DeleteNode(el);
    doc.m_eFormDocType = kFormCompanyRegistration;
    EXPECT_EQ(c[0]->BuildXML(doc.Xml(), nullptr, false), nullptr);
}

TEST_F(DateField, ReadingFilingXml)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    c[1]->m_eDrawType = kDateNormalText;
    c[1]->m_nLongName = 1;
    // The time after the T is ignored.
    FromXml(*c[0], QStringLiteral("2012-03-03T10:20:30"));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("2012"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("március"));
    // Reading sets the length to that of the month's name, the seven letters of "március", so that
    // there is one place for each letter.
    EXPECT_EQ(c[1]->m_nTextLength, 7);
    // Reading a numeric day gives two digits, unlike FormatDate, which shows a NormalCount day
    // without the leading zero.
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("03"));
    EXPECT_EQ(c[2]->m_nNumber, 3);
    c[2]->m_eDrawType = kDateNormalText;
    FromXml(*c[0], QStringLiteral("2012-03-03"));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("3"));
    EXPECT_EQ(c[2]->m_nTextLength, 1);

    // Bad input leaves every field unchanged.
    for (const char16_t* bad : {u"", u"nincs dátum", u"2012-02-30", u"2012-13-01", u"12"}) {
        // Each bad text is read over the good date from above, so 2012 and 3 have to survive. That
        // covers an empty element, a day or month that does not exist, and a text too short for
        // the chain.
        FromXml(*c[0], QString::fromUtf16(bad));
        EXPECT_EQ(c[0]->m_strValue, QStringLiteral("2012")) << QString::fromUtf16(bad).toStdString();
        EXPECT_EQ(c[2]->m_strValue, QStringLiteral("3"));
    }

    // A chain's own text reads back part by part; a part alone reads its own form.
    FromXml(*c[0], QStringLiteral("1998-május-17"));
    EXPECT_EQ(c[0]->m_strValue + u'|' + c[1]->m_strValue + u'|' + c[2]->m_strValue, QStringLiteral("1998|május|17"));
    struct Part
    {
        // A single field accepts its part as a number or as a month name and shows it in its own
        // form: "május" becomes 05 in a numeric month, and 05 becomes "május" in a month by name.
        // Values out of range, such as month 13 or day 32, are refused.
        int kind;
        bool byName;
        const char16_t* text;
        const char16_t* value; // null: the field keeps what it holds
    };
    const Part parts[] = {
        {kDateYear, false, u"1998", u"1998"},  {kDateMonth, false, u"05", u"05"}, {kDateMonth, true, u"05", u"május"},
        {kDateMonth, false, u"május", u"05"}, {kDateDay, false, u"7", u"07"},   {kDateMonth, false, u"13", nullptr},
        {kDateDay, false, u"32", nullptr},    {kDateYear, false, u"év", nullptr},
    };
    // The fields stay on the page until the test ends, so each needs an id of its own, away from
    // those of the chain.
    std::uint16_t id = 20;
    for (const Part& part : parts) {
        SCOPED_TRACE(QString::fromUtf16(part.text).toStdString());
        CVyxCtrlDate* alone = Add(id++, part.kind);
        alone->m_strXmlName = QStringLiteral("Rész");
        if (part.byName) {
            alone->m_eDrawType = kDateNormalText;
            alone->m_nLongName = 1;
        }
        alone->m_strValue = QStringLiteral("régi");
        FromXml(*alone, QString::fromUtf16(part.text));
        EXPECT_EQ(alone->m_strValue, part.value ? QString::fromUtf16(part.value) : QStringLiteral("régi"));
    }

    CVyxCtrlDate* city = Add(9, kDateTotalWithCity);
    city->m_strXmlName = QStringLiteral("Kelt");
    FromXml(*city, QStringLiteral("Pécs, 2012-03-15"));
    EXPECT_EQ(city->m_strValue, QStringLiteral("Pécs, 2012. márc. 15."));
    CVyxCtrlDate* whole = Add(10, kDateTotal);
    whole->m_strXmlName = QStringLiteral("Kelt");
    whole->m_nLongName = 1;
    FromXml(*whole, QStringLiteral("2012-03-15"));
    EXPECT_EQ(whole->m_strValue, QStringLiteral("2012. március 15."));
    // A huge TextLength does not make a huge text.
    c[0]->m_nTextLength = 1000000000;
    FromXml(*c[0], QStringLiteral("2013-01-02"));
    // Padding may follow TextLength up to a limit, so the size is bounded here and the next line
    // trims before it compares.
    EXPECT_LE(c[0]->m_strValue.size(), 64);
    EXPECT_EQ(c[0]->m_strValue.trimmed(), QStringLiteral("2013"));
}

// ---- in-place editing

namespace {

// Adds a real, active window to the fixture, because in-place editing depends on keyboard focus
// and Qt gives that to widgets of an active window.
class DateEditors : public DateField
{
protected:
    DateEditors()
    {
        host.HostWidget()->resize(600, 400);
        host.HostWidget()->show();
        host.HostWidget()->activateWindow();
        // EXPECT and not ASSERT, since a constructor cannot return from a fatal failure the way a
        // test body does.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.HostWidget()));
    }
    ~DateEditors() override
    {
        // Closed editors and calendars are deleted through the event loop. Running those deletions
        // here, while the host is still alive, keeps them from reaching into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An editor carries the decimal id of its field as object name, so the lookup does not rely on
    // the m_pEditor pointer that the tests check.
    CColorEdit* EditorOf(const CVyxCtrlDate* f) const
    {
        return host.HostWidget()->findChild<CColorEdit*>(QString::number(f->GetId()));
    }
    // A closed calendar can still be among the children until its deferred deletion, so a hidden
    // one is passed over.
    CMonthCalCtrlX* Calendar() const
    {
        for (auto* c : host.HostWidget()->findChildren<CMonthCalCtrlX*>(QStringLiteral("11138")))
            if (c->isVisible())
                return c;
        return nullptr;
    }
    // Replaces the editor's text as typing does (the editor reports it to its field).
    static void Type(CColorEdit* e, const QString& text)
    {
        // The whole text is selected and removed first, then the characters come one at a time,
        // because checks and month completion run after each key.
        e->SetSel(0, -1);
        e->Clear();
        Keys(e, text);
    }
    // Key presses carrying the characters (also beyond ASCII).
    static void Keys(CColorEdit* e, const QString& text)
    {
        for (QChar ch : text) {
            // The editor takes the character from the event's text, so one key code serves for the
            // letters; digits get their proper code.
            QKeyEvent press(QEvent::KeyPress, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A, Qt::NoModifier,
                            QString(ch));
            // Sent straight to the given editor and handled before the next character, even if a
            // completed part has moved the focus elsewhere in the meantime.
            QApplication::sendEvent(e, &press);
        }
    }
};

} // namespace

// A click on any part opens the whole chain. The test clicks the day, but the focus goes to the
// year as the first field and the calendar is placed at the year's editor.
TEST_F(DateEditors, ClickOpensTheChainFilledWithTheRememberedDateAndTheCalendar)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    ASSERT_TRUE(c[2]->OnClicked());
    for (CVyxCtrlDate* f : c)
        ASSERT_NE(EditorOf(f), nullptr) << f->GetId();
    EXPECT_EQ(EditorOf(c[0])->Text(), QStringLiteral("2012"));
    EXPECT_EQ(EditorOf(c[1])->Text(), QStringLiteral("03"));
    EXPECT_EQ(EditorOf(c[2])->Text(), QStringLiteral("15"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("03"));
    EXPECT_EQ(c[2]->m_nNumber, 15);
    // The first field of the chain has the focus, not the clicked one.
    EXPECT_EQ(QApplication::focusWidget(), c[0]->m_pEditor);
    ASSERT_NE(Calendar(), nullptr);
    EXPECT_EQ(Calendar()->selectedDate(), QDate(2012, 3, 15));
    EXPECT_EQ(c[0]->m_pCalendar, Calendar());
    // Below the first field, left-aligned with its editor (a Year field).
    EXPECT_EQ(Calendar()->geometry().top(), c[0]->m_pEditor->geometry().bottom() + 1 + 4);
    // Both geometries are relative to the host widget, so they can be compared directly.
    EXPECT_EQ(Calendar()->geometry().left(), c[0]->m_pEditor->geometry().left());
    // The point lies inside the month field, which spans 90 to 150. While its editor is open the
    // field does not answer a plain hit test; the extra argument makes it answer all the same.
    EXPECT_EQ(c[1]->HitTest(100, 30), nullptr);
    EXPECT_EQ(c[1]->HitTest(100, 30, true), c[1]);

    // A value is kept and read back into the number; only fields without a value are filled.
    EXPECT_TRUE(c[0]->EndEdit(true));
    EXPECT_EQ(c[0]->m_pEditor, nullptr);
    EXPECT_EQ(c[0]->m_pCalendar, nullptr); // cleared at once, deleted later
    c[1]->m_strValue = QStringLiteral("11");
    c[2]->m_strValue.clear();
    c[2]->m_bAutomaticFill = false;
    ASSERT_TRUE(c[0]->OnClicked());
    // Opening reads the number back from the text, so the 11 typed or loaded earlier is what the
    // date checks work with. The day has no value, and with automatic fill off it stays empty.
    EXPECT_EQ(c[1]->m_nNumber, 11);
    EXPECT_EQ(c[2]->m_pEditor->Text(), QString());
    EXPECT_TRUE(c[0]->EndEdit(true));
}

// Each key runs a check. A part that can still become valid stays in the editor without reaching
// the value, a complete valid one is stored, and an impossible one empties both the editor and the
// value.
TEST_F(DateEditors, TypingChecks)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    for (CVyxCtrlDate* f : c)
        f->m_bAutomaticFill = false;
    // Not a leap year, so February has 28 days and the 29 typed below is refused.
    c[0]->m_strValue = QStringLiteral("2011");
    ASSERT_TRUE(c[0]->OnClicked());
    CColorEdit* month = c[1]->m_pEditor;
    CColorEdit* day = c[2]->m_pEditor;
    struct Step
    {
        CColorEdit* editor;
        const char16_t* typed;
        const char16_t* value; // the field's value afterwards
        const char16_t* shown; // the editor's text afterwards
    };
    // Put in after opening, so that an empty value in the steps shows that the check has cleared
    // it.
    c[2]->m_strValue = QStringLiteral("old");
    // The steps build on each other: the month must already be 02 when 29 and 28 are typed as
    // days.
    const Step steps[] = {
        {month, u"13", u"", u""},     // no 13th month
        {month, u"1", u"", u"1"},     // incomplete: nothing yet
        {month, u"02", u"02", u"02"}, // complete
        {day, u"29", u"", u""},       // 2011 has no 29 February
        {day, u"0", u"", u"0"},       // a leading zero is being typed
        {day, u"28", u"28", u"28"},
    };
    for (const Step& s : steps) {
        Type(s.editor, QString::fromUtf16(s.typed));
        CVyxCtrlDate* f = s.editor == month ? c[1] : c[2];
        EXPECT_EQ(f->m_strValue, QString::fromUtf16(s.value)) << QString::fromUtf16(s.typed).toStdString();
        EXPECT_EQ(s.editor->Text(), QString::fromUtf16(s.shown)) << QString::fromUtf16(s.typed).toStdString();
    }
    // A complete month moved the focus on to the day.
    Type(month, QStringLiteral("03"));
    EXPECT_EQ(QApplication::focusWidget(), day);
    // The host is told about the move as well, so its current control and the keyboard focus
    // agree.
    EXPECT_EQ(host.current, c[2]);
    // Pasted text skips the digit filter; it is rejected all the same.
    month->RunCommand(CColorEdit::kCmdSelectAll);
    QApplication::clipboard()->setText(QStringLiteral("1x"));
    month->RunCommand(CColorEdit::kCmdPaste);
    EXPECT_EQ(month->Text(), QString());
    EXPECT_EQ(c[1]->m_strValue, QString());
    // Four characters are as long as a complete year, so the length alone must not let the text
    // pass.
    QApplication::clipboard()->setText(QStringLiteral("20a2"));
    c[0]->m_pEditor->RunCommand(CColorEdit::kCmdSelectAll);
    c[0]->m_pEditor->RunCommand(CColorEdit::kCmdPaste);
    EXPECT_EQ(c[0]->m_strValue, QString());
    EXPECT_TRUE(c[0]->EndEdit(true));
}

// Typing the start of a month name fills in the first name that fits and selects the added part,
// so the next key replaces it. "m" and "má" give "márc.", and "máj" moves on to "máj.".
TEST_F(DateEditors, MonthNamesCompleteAndBackspaceEmptiesThem)
{
    CVyxCtrlDate* m = Add(1, kDateMonth);
    CVyxCtrlDate* d = Add(2, kDateDay, 90);
    Link(m, d);
    m->m_eDrawType = kDateNormalText;
    m->m_bAutomaticFill = false;
    d->m_bAutomaticFill = false;
    ASSERT_TRUE(m->OnClicked());
    CColorEdit* e = m->m_pEditor;
    Type(e, QStringLiteral("m"));
    EXPECT_EQ(e->Text(), QStringLiteral("márc."));
    // One letter was typed, so the selection runs from 1 to 5, the end of "márc.".
    EXPECT_EQ(e->SelStart(), 1);
    EXPECT_EQ(e->SelEnd(), 5);
    EXPECT_EQ(m->m_nNumber, 3);
    EXPECT_EQ(m->m_strValue, QStringLiteral("márc."));
    Keys(e, QStringLiteral("á")); // "má": March still comes first
    EXPECT_EQ(e->Text(), QStringLiteral("márc."));
    Keys(e, QStringLiteral("j"));
    EXPECT_EQ(e->Text(), QStringLiteral("máj."));
    EXPECT_EQ(m->m_nNumber, 5);
    EXPECT_EQ(m->m_strValue, QStringLiteral("máj."));
    // Backspace on a whole name empties it at once.
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->Text(), QString());
    EXPECT_EQ(m->m_strValue, QString());
    // Zero means that no month is given; a leftover 3 or 5 would go on limiting the days.
    EXPECT_EQ(m->m_nNumber, 0);

    // Without a year field 29 after February is a day (2004 was a leap year); 30 is not.
    Type(e, QStringLiteral("f"));
    EXPECT_EQ(m->m_nNumber, 2);
    Type(d->m_pEditor, QStringLiteral("29"));
    EXPECT_EQ(d->m_strValue, QStringLiteral("29"));
    Type(d->m_pEditor, QStringLiteral("30"));
    EXPECT_EQ(d->m_strValue, QString());
    EXPECT_TRUE(m->EndEdit(true));
}

// The chain opens filled with 2012, 03 and 15. A month and day without their year would be left
// over from another date, so emptying the year takes them along, in the values as well as in the
// open editors.
TEST_F(DateEditors, DeleteEmptyingAFieldClearsTheFollowers)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    ASSERT_TRUE(c[0]->OnClicked());
    CColorEdit* year = c[0]->m_pEditor;
    year->SetSel(0, -1);
    QTest::keyClick(year, Qt::Key_Delete);
    EXPECT_EQ(year->Text(), QString());
    for (CVyxCtrlDate* f : c)
        EXPECT_EQ(f->m_strValue, QString()) << f->GetId();
    EXPECT_EQ(c[1]->m_pEditor->Text(), QString());
    EXPECT_EQ(c[2]->m_pEditor->Text(), QString());
    EXPECT_TRUE(c[0]->EndEdit(true));
}

// Each chain is ended twice, once answering No and once Yes. No accepts the date as it is. Yes
// makes EndEdit return false and sets m_bReEdit, which marks the chain for another edit.
TEST_F(DateEditors, EndChecksAskAndActOnTheAnswer)
{
    struct Case
    {
        const char* name;
        std::vector<int> subTypes;
        std::vector<int> numbers;
        bool asks;
    };
    // A chain without a year is checked against 2001, so 29 February leads to a question here
    // although typing it was allowed. An empty chain that has a year passes, while a year with an
    // empty month does not.
    const Case cases[] = {
        {"real date", {kDateYear, kDateMonth, kDateDay}, {2012, 2, 29}, false},
        {"30 February", {kDateYear, kDateMonth, kDateDay}, {2012, 2, 30}, true},
        {"all empty with a year", {kDateYear, kDateMonth, kDateDay}, {0, 0, 0}, false},
        {"empty month and day", {kDateMonth, kDateDay}, {0, 0}, true}, // 2001-00-00, as drawn
        {"29 February 2001", {kDateMonth, kDateDay}, {2, 29}, true},
        {"31 February", {kDateYear, kDateMonth, kDateDay}, {2012, 2, 31}, true},
        // A part the chain has no field for is not checked.
        {"year alone", {kDateYear}, {2024}, false},
        {"year alone, empty", {kDateYear}, {0}, false},
        {"year and month", {kDateYear, kDateMonth}, {2012, 5}, false},
        {"year and month 13", {kDateYear, kDateMonth}, {2012, 13}, true},
        {"year and an empty month", {kDateYear, kDateMonth}, {2012, 0}, true},
    };
    for (const Case& k : cases) {
        for (bool yes : {false, true}) {
            std::vector<CVyxCtrlDate*> c;
            for (std::size_t i = 0; i < k.subTypes.size(); ++i) {
                c.push_back(Add(std::uint16_t(20 + i), k.subTypes[i], 20 + 70 * int(i)));
                c.back()->m_bAutomaticFill = false;
                if (i > 0)
                    Link(c[i - 1], c[i]);
            }
            ASSERT_TRUE(c[0]->OnClicked());
            for (std::size_t i = 0; i < c.size(); ++i)
                c[i]->m_nNumber = k.numbers[i];
            asked.clear();
            answer = yes;
            // false ends the edit normally, with the checks; true cancels it without them.
            const bool ended = c[0]->EndEdit(false);
            EXPECT_EQ(asked.size(), k.asks ? 1u : 0u) << k.name;
            EXPECT_EQ(ended, !(k.asks && yes)) << k.name;
            EXPECT_EQ(c[0]->m_bReEdit, k.asks && yes) << k.name;
            for (CVyxCtrlDate* f : c)
                EXPECT_EQ(f->m_pEditor, nullptr) << k.name; // closed before the question
            for (CVyxCtrlDate* f : c)
                delete page->RemoveControl(f->GetId());
            // The next round uses the same ids, so the closed editors are really deleted first.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // asked is emptied before each run, so it holds the question of the last case answered with
    // Yes. A case that asks has to stay at the end of the table.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), QStringLiteral("Érvénytelen dátum!\nJavítja?"));
}

TEST_F(DateEditors, WholeDateEndCheckReformatsOrAsks)
{
    CVyxCtrlDate* f = Add(1, kDateTotalWithCity);
    // Widened from the usual 60 pixels to 300 for a place and a date in one editor.
    f->SetWindowRect(CVyxRect{20, 20, 320, 40});
    f->m_strXmlName = QStringLiteral("Kelt");
    struct Case
    {
        const char16_t* typed;
        bool yes;
        bool asks;
        // Compared when the editor is closed afterwards; in the row that opens again it is not
        // looked at.
        const char16_t* value;
        bool open; // the editor open again
    };
    const Case cases[] = {
        {u"Pécs, 2012.3.5", false, false, u"Pécs, 2012. márc. 05.", false},
        {u"Pécs, tegnap", false, true, u"Pécs, tegnap", false}, // No keeps the text
        {u"Pécs, tegnap", true, true, u"", true},               // Yes empties it and opens again
        {u"2012. febr. 30.", false, true, u"2012. febr. 30.", false},
    };
    for (const Case& k : cases) {
        // Emptied so that the text refused in the previous row does not come up again in the new
        // editor.
        f->m_strValue.clear();
        ASSERT_TRUE(f->OnClicked());
        Type(f->m_pEditor, QString::fromUtf16(k.typed));
        asked.clear();
        answer = k.yes;
        EXPECT_EQ(f->EndEdit(false), !(k.asks && k.yes));
        EXPECT_EQ(asked.size(), k.asks ? 1u : 0u) << QString::fromUtf16(k.typed).toStdString();
        // Unlike a chain, whose editors are all closed after the question, a single whole-date
        // field has its editor open again by the time EndEdit returns.
        EXPECT_EQ(f->m_pEditor != nullptr, k.open);
        if (!k.open) {
            EXPECT_EQ(f->m_strValue, QString::fromUtf16(k.value)) << QString::fromUtf16(k.typed).toStdString();
        }
        // Closes the editor that a Yes has opened again, so the next row starts from a closed
        // field.
        f->EndEdit(true);
    }
    // A cancelled edit checks nothing.
    ASSERT_TRUE(f->OnClicked());
    Type(f->m_pEditor, QStringLiteral("zzz"));
    asked.clear();
    EXPECT_TRUE(f->EndEdit(true));
    EXPECT_TRUE(asked.empty());
}

// ---- the calendar

TEST_F(DateEditors, CalendarHitTestGivesTheClickedDateAndFillsTheEditors)
{
    // Two separate dates are open at the same time, a chain and a whole date. One click in the
    // chain's calendar has to reach both, each in its own form.
    std::vector<CVyxCtrlDate*> c = Ymd();
    c[1]->m_eDrawType = kDateNormalText;
    CVyxCtrlDate* whole = Add(9, kDateTotal, 300);
    whole->SetWindowRect(CVyxRect{300, 20, 500, 40});
    ASSERT_TRUE(whole->OnClicked()); // another open date editor of the page
    ASSERT_TRUE(c[0]->OnClicked());
    CMonthCalCtrlX* cal = c[0]->m_pCalendar;
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->objectName(), QStringLiteral("11138"));
    EXPECT_EQ(cal->firstDayOfWeek(), Qt::Monday);
    int checked = 0;
    for (const QDate month : {QDate(2012, 3, 1), QDate(2012, 4, 1), QDate(2013, 2, 1)}) {
        cal->setCurrentPage(month.year(), month.month());
        // Every day of the shown month: the hit test and the click agree.
        for (QDate d = month; d.month() == month.month(); d = d.addDays(1)) {
            cal->setCurrentPage(month.year(), month.month());
            // PointOfDate gives (-1, -1) for a date it cannot place on the page being shown.
            const QPoint p = cal->PointOfDate(d);
            ASSERT_NE(p, QPoint(-1, -1)) << d.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(cal->DateAt(p), d);
            ++checked;
        }
    }
    // The three months have 31 + 30 + 28 = 89 days, so this fails if the loops were skipped or cut
    // short.
    EXPECT_GT(checked, 80);
    // A click on a day rewrites every open date editor in its own field's form.
    cal->setCurrentPage(2013, 2);
    const QPoint p = cal->PointOfDate(QDate(2013, 2, 7));
    // The name Qt gives to the day grid inside a QCalendarWidget. Mouse events of such a scroll
    // area arrive at its viewport, so the point is mapped there before the click.
    QWidget* view = cal->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = qobject_cast<QAbstractScrollArea*>(view);
    ASSERT_NE(area, nullptr);
    const QPoint vp = area->viewport()->mapFrom(cal, p);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, vp);
    EXPECT_EQ(cal->selectedDate(), QDate(2013, 2, 7));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("2013"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("febr."));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("7")); // a NormalCount day has no leading zero
    EXPECT_EQ(whole->m_strValue, QStringLiteral("2013. febr. 07."));
    // The keyboard is back in the chain's first editor: Tab and Esc work there.
    EXPECT_EQ(QApplication::focusWidget(), c[0]->m_pEditor);

    // The menu: "Kiválasztott dátum" only over a date; it stores the remembered date.
    std::unique_ptr<QMenu> menu = cal->BuildContextMenu(QPoint(1, 1));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Ugrás a mai napra"));
    // The point in the corner lies over no day, so the entry for the selected date is disabled.
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu = cal->BuildContextMenu(cal->PointOfDate(QDate(2013, 2, 20)));
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    // The command has no position of its own; it uses the date over which the menu was last built,
    // 20 February. It changes the remembered date, not the editors.
    cal->RunCommand(CMonthCalCtrlX::kCmdSelected);
    EXPECT_EQ(doc.m_dtCalendarDate.date(), QDate(2013, 2, 20));
    cal->RunCommand(CMonthCalCtrlX::kCmdToday);
    EXPECT_EQ(cal->selectedDate(), QDate::currentDate());
    EXPECT_TRUE(c[0]->EndEdit(true));
    EXPECT_TRUE(whole->EndEdit(true));
}

TEST(DateCalendar, PlacementBelowOrAboveAndAligned)
{
    const QRect editor(100, 100, 60, 20); // bottom edge (exclusive) 120
    const QSize size(200, 150);
    struct Case
    {
        int clientBottom;
        CMonthCalCtrlX::Align align;
        QRect expected;
    };
    // Below the editor the calendar starts 4 pixels under the edge, at 124, and ends at 274; one
    // pixel less of room sends it above, where it ends at 104 and starts at 104 - 150 = -46.
    // Aligned right its left edge is 160 - 200 = -40, centred it is 130 - 100 = 30.
    const Case cases[] = {
        {274, CMonthCalCtrlX::Align::Left, QRect(100, 124, 200, 150)},   // exactly fits below
        {273, CMonthCalCtrlX::Align::Left, QRect(100, -46, 200, 150)},   // above, over the editor's top 4 px
        {400, CMonthCalCtrlX::Align::Right, QRect(-40, 124, 200, 150)},  // right edges aligned
        {400, CMonthCalCtrlX::Align::Centre, QRect(30, 124, 200, 150)},  // centred
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMonthCalCtrlX::Placement(editor, size, c.clientBottom, c.align), c.expected) << c.clientBottom;
}

// ---- drawing

TEST_F(DateField, DisplayTextAndCells)
{
    // A numeric year or month in the normal style is shown with a full stop, the structured style
    // without one, since its characters go into boxes. Empty and blank values get none either. A
    // TextLength above 0 cuts the text and sets the number of boxes; 0 takes the length of the
    // value, 15 for the whole date.
    struct Case
    {
        int subType, drawType, textLength;
        const char16_t* value;
        const char16_t* shown;
        int boxes;
    };
    const Case cases[] = {
        {kDateYear, kDateNormalCount, 4, u"2012", u"2012.", 4},
        {kDateYear, kDateStructuredCount, 4, u"2012", u"2012", 4},
        {kDateYear, kDateNormalCount, 4, u"", u"", 4},
        {kDateYear, kDateNormalCount, 4, u"    ", u"    ", 4},
        {kDateMonth, kDateNormalText, 0, u"március", u"március", 7},
        {kDateMonth, kDateNormalText, 3, u"március", u"már", 3},
        {kDateMonth, kDateNormalCount, 2, u"03", u"03.", 2},
        {kDateDay, kDateStructuredCount, 2, u"5", u"5", 2},
        {kDateTotal, kDateNormalText, 0, u"2012. márc. 15.", u"2012. márc. 15.", 15},
    };
    for (const Case& c : cases) {
        CVyxCtrlDate* f = Add(1, c.subType);
        f->m_eDrawType = c.drawType;
        f->m_nTextLength = c.textLength;
        f->m_strValue = QString::fromUtf16(c.value);
        // An impossible count, so a call that does not set it is noticed.
        int boxes = -1;
        EXPECT_EQ(f->DisplayText(boxes), QString::fromUtf16(c.shown)) << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(boxes, c.boxes);
        delete page->RemoveControl(1);
    }
    {
        // In the designer the field shows its default text, or the word Date when there is none.
        testsupport::CFormsModeGuard designer(true, 1.0);
        CVyxCtrlDate* f = Add(1, kDateTotal);
        int boxes = 0;
        EXPECT_EQ(f->DisplayText(boxes), QStringLiteral("Date"));
        f->m_strDefault = QStringLiteral("ma");
        EXPECT_EQ(f->DisplayText(boxes), QStringLiteral("ma"));
        delete page->RemoveControl(1);
    }
    // Cells at round(i × w), each round(w) wide.
    const auto cells = CVyxCtrlDate::CellEdges(10, 20, 3);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], std::make_pair(10, 13));
    EXPECT_EQ(cells[1], std::make_pair(13, 16));
    // A cell is 10 / 3 = 3.33 wide. The third starts at 10 + round(6.67) = 17 with the rounded
    // width 3, so pixel column 16 stays free between it and the second.
    EXPECT_EQ(cells[2], std::make_pair(17, 20));
    // No boxes means no cells, and the width is not divided by zero.
    EXPECT_TRUE(CVyxCtrlDate::CellEdges(0, 10, 0).empty());
}

// A single digit in a field of two boxes stands in the left one with alignment 0 and in the right
// one with alignment 2.
TEST_F(DateField, StructuredDayDrawsItsDigitInTheBoxOfItsAlignment)
{
    for (int align : {0, 2}) {
        CVyxCtrlDate* f = Add(1, kDateDay);
        f->m_eDrawType = kDateStructuredCount;
        f->m_nHAlign = align;
        f->m_strValue = QStringLiteral("7");
        f->m_crText = 0; // black
        QImage img(100, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter must end before the pixels are read, hence the inner scope.
            QPainter p(&img);
            f->Draw(p, false, kOutScreen);
        }
        const CVyxRect r = f->GetRect();
        const int mid = (r.left + r.right) / 2;
        // Dark pixels are counted on either side of the middle. The limit of 128 leaves out pale
        // pixels, but a dark line round a box would be counted like the digit.
        int leftInk = 0, rightInk = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    (x < mid ? leftInk : rightInk)++;
        EXPECT_GT(align == 2 ? rightInk : leftInk, 0) << align;
        EXPECT_EQ(align == 2 ? leftInk : rightInk, 0) << align;
        delete page->RemoveControl(1);
    }
    // A huge TextLength from a definition draws at most one box per pixel, and no crash.
    CVyxCtrlDate* f = Add(1, kDateYear);
    f->m_eDrawType = kDateStructuredCount;
    f->m_nTextLength = 2000000000;
    f->m_strValue = QStringLiteral("2012");
    // The image is declared before the painter, so the painter ends first, as Qt requires of a
    // paint device.
    QImage img(100, 60, QImage::Format_RGB32);
    QPainter p(&img);
    f->Draw(p, false, kOutScreen);
}

// ---- designer properties

namespace {

// Runs the fixture in designer mode with a real property grid. FillPropertyGrid loads the rows of
// one field, after which Edit changes a row and tells the control, and Shown reads a row back.
class DateDesigner : public DateField
{
protected:
    DateDesigner()
    {
        services.grid = &grid;
        SetDesignerServices(&services);
    }
    // The designer services are held by a global pointer to a member of this fixture, so it is
    // cleared before the member goes.
    ~DateDesigner() override { SetDesignerServices(nullptr); }
    bool Edit(CVyxCtrl* control, int id, const QString& text)
    {
        return designertest::EditRow(grid, control, id, text);
    }
    QString Shown(int id) { return designertest::ShownRow(grid, id); }
    CVyxCtrlDate* Named(std::uint16_t id, int subType, const QString& name)
    {
        auto* f = new CVyxCtrlDate(&host, page, id, 0);
        f->SetName(name); // before the page indexes it by name
        page->AddControl(f);
        f->m_eSubType = subType;
        f->SetWindowRect(CVyxRect{20, 20, 80, 40});
        return f;
    }

    // Constructed after the mode guard of the base class and therefore overriding it: from here on
    // the designer mode is on.
    testsupport::CFormsModeGuard designer{true, 1.0};
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
};

} // namespace

TEST_F(DateDesigner, RowsFollowTheSubType)
{
    CVyxCtrlDate* f = Named(1, kDateMonth, QStringLiteral("hó"));
    Named(2, kDateDay, QStringLiteral("nap"));
    Named(3, kDateYear, QStringLiteral("Év"));
    f->m_eDrawType = kDateNormalText;
    f->FillPropertyGrid(nullptr);
    EXPECT_EQ(services.shown, f);
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropSubType), QStringLiteral("Hónap"));
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropDrawType), QStringLiteral("Normál szöveg"));
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropLongName), QStringLiteral("Rövid név"));
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropNext), QStringLiteral("Nincs"));
    // The choices are the other date fields by name, after the entry for none. They are sorted by
    // name and not by id, and the field itself, "hó", is not offered.
    EXPECT_EQ(grid.FindItemByData(CVyxCtrlDate::kPropNext)->Options(),
              (QStringList{QStringLiteral("Nincs"), QStringLiteral("Év"), QStringLiteral("nap")}));

    // "Teljes dátum": a month-name style, no DrawType, no continuation, the next field unlinked.
    ASSERT_TRUE(Edit(f, CVyxCtrlDate::kPropNext, QStringLiteral("nap")));
    ASSERT_TRUE(Edit(f, CVyxCtrlDate::kPropSubType, QStringLiteral("Teljes dátum")));
    EXPECT_EQ(f->m_eSubType, kDateTotal);
    EXPECT_EQ(f->m_eDrawType, kDateNormalText);
    EXPECT_EQ(f->m_idConnectedNext.Value, 0u);
    // Unlinking clears the other end too; a leftover back link would let "nap" take a field for
    // its predecessor that no longer continues into it.
    EXPECT_EQ(static_cast<CVyxCtrlDate*>(page->FindControlByID(2))->m_idConnectedPrev.Value, 0u);
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropDrawType), QStringLiteral("<none>"));
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropNext), QStringLiteral("<none>"));
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropLongName), QStringLiteral("Rövid név"));
    // An unknown caption changes nothing and marks nothing.
    host.pageModified.clear();
    // Edit returning true does not mean that the field accepted the text, as the unchanged
    // sub-type shows.
    ASSERT_TRUE(Edit(f, CVyxCtrlDate::kPropSubType, QStringLiteral("Hét")));
    EXPECT_EQ(f->m_eSubType, kDateTotal);
    EXPECT_TRUE(host.pageModified.empty());
}

// The grid has two rows for the default text with the same data id, so FindItemByData is not
// enough to tell them apart and the test collects them by hand.
TEST_F(DateDesigner, BothDefaultRowsSetDefaultAndValue)
{
    CVyxCtrlDate* f = Named(1, kDateTotal, QStringLiteral("kelt"));
    f->FillPropertyGrid(nullptr);
    std::vector<CMFCPropertyGridPropertyX*> rows;
    CMFCPropertyGridPropertyX* object = grid.GetProperty(0);
    for (int i = 0; i < object->GetSubItemsCount(); ++i)
        if (object->GetSubItem(i)->GetData() == CVyxCtrlDate::kPropDefault)
            rows.push_back(object->GetSubItem(i));
    ASSERT_EQ(rows.size(), 2u);
    for (int which : {0, 1}) {
        const QString text = which ? QStringLiteral("Pécs,") : QStringLiteral("ma");
        // Sets the row's value without reporting it; the next line makes the report that the grid
        // would make.
        rows[std::size_t(which)]->TextToVar(text);
        f->OnTypePropertyChanged(rows[std::size_t(which)], false);
        EXPECT_EQ(f->m_strDefault, text);
        EXPECT_EQ(f->m_strValue, text);
        EXPECT_EQ(rows[std::size_t(1 - which)]->GetValue().toString(), text); // the other follows
    }
    // Committing both rows keeps that text.
    f->CommitProperties(nullptr);
    EXPECT_EQ(f->m_strDefault, QStringLiteral("Pécs,"));
}

// Links are kept in pairs: a field has at most one predecessor and one successor, and each end
// names the other. A new link therefore first releases the former partners on both sides.
TEST_F(DateDesigner, ContinuationRefusesRingsAndLeavesNoYShapes)
{
    CVyxCtrlDate* a = Named(1, kDateYear, QStringLiteral("a"));
    CVyxCtrlDate* b = Named(2, kDateMonth, QStringLiteral("b"));
    CVyxCtrlDate* c = Named(3, kDateDay, QStringLiteral("c"));
    CVyxCtrlDate* d = Named(4, kDateYear, QStringLiteral("d"));
    // The grid holds the rows of one field at a time, so the field to be edited has to be loaded
    // before each Edit.
    a->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(a, CVyxCtrlDate::kPropNext, QStringLiteral("b")));
    b->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(b, CVyxCtrlDate::kPropNext, QStringLiteral("c")));
    EXPECT_EQ(a->NextField(), b);
    EXPECT_EQ(c->PrevField(), b);

    // c → a would close a ring: refused, the row shows the old link.
    c->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(c, CVyxCtrlDate::kPropNext, QStringLiteral("a")));
    EXPECT_EQ(c->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(Shown(CVyxCtrlDate::kPropNext), QStringLiteral("Nincs"));
    // A field cannot continue into itself, which would be a ring of one.
    ASSERT_TRUE(Edit(c, CVyxCtrlDate::kPropNext, QStringLiteral("c")));
    EXPECT_EQ(c->m_idConnectedNext.Value, 0u);

    // a → c: b loses its back link to a; c's former previous field (b) loses its next link.
    a->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(a, CVyxCtrlDate::kPropNext, QStringLiteral("c")));
    EXPECT_EQ(a->NextField(), c);
    EXPECT_EQ(c->PrevField(), a);
    EXPECT_EQ(b->m_idConnectedPrev.Value, 0u);
    // The chain was a, b, c. Now that a leads directly to c, b stands alone and could not pull c
    // back.
    EXPECT_EQ(b->m_idConnectedNext.Value, 0u);

    // d → c takes c from a.
    d->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(d, CVyxCtrlDate::kPropNext, QStringLiteral("c")));
    EXPECT_EQ(c->PrevField(), d);
    EXPECT_EQ(a->m_idConnectedNext.Value, 0u);

    // "Nincs" unlinks both ways and marks the page, even without a next field.
    ASSERT_TRUE(Edit(d, CVyxCtrlDate::kPropNext, QStringLiteral("Nincs")));
    EXPECT_EQ(d->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(c->m_idConnectedPrev.Value, 0u);
    host.pageModified.clear();
    ASSERT_TRUE(Edit(d, CVyxCtrlDate::kPropNext, QStringLiteral("Nincs")));
    EXPECT_FALSE(host.pageModified.empty());
}

// Not a check: with QUILLON_SHOT_DIR set, saves the open chain with its calendar and the drawn
// fields for a look by eye.
TEST_F(DateEditors, PictureOfAnOpenChain)
{
    // qgetenv gives an empty array for an unset variable. The test then saves nothing but still
    // opens, draws and closes the chain.
    const QByteArray dir = qgetenv("QUILLON_SHOT_DIR");
    std::vector<CVyxCtrlDate*> c = Ymd();
    c[1]->m_eDrawType = kDateNormalText;
    CVyxCtrlDate* boxes = Add(9, kDateYear, 20);
    boxes->SetWindowRect(CVyxRect{300, 20, 380, 40});
    boxes->m_eDrawType = kDateStructuredCount;
    boxes->m_strValue = QStringLiteral("2012");
    ASSERT_TRUE(c[0]->OnClicked());
    QApplication::processEvents();
    QImage img(host.HostWidget()->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        boxes->Draw(p, false, kOutScreen);
        // Renders the child widgets without the window's own background, which would cover the
        // boxes drawn just before.
        host.HostWidget()->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    if (!dir.isEmpty())
        img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/date-chain.png"));
    EXPECT_TRUE(c[0]->EndEdit(true));
}

// Not a check: with QUILLON_SHOT_DIR set, saves the designer grid of a Month field.
TEST_F(DateDesigner, PictureOfTheGrid)
{
    const QByteArray dir = qgetenv("QUILLON_SHOT_DIR");
    CVyxCtrlDate* f = Named(1, kDateMonth, QStringLiteral("hó"));
    Named(2, kDateDay, QStringLiteral("nap"));
    f->m_eDrawType = kDateNormalText;
    f->FillPropertyGrid(nullptr);
    grid.resize(360, 700);
    grid.show();
    QApplication::processEvents();
    if (!dir.isEmpty())
        grid.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/date-grid.png"));
    EXPECT_NE(grid.FindItemByData(CVyxCtrlDate::kPropAutoFill), nullptr);
}

namespace {

// A host that asks for a scroll and records what it was asked to show and scroll.
class CScrollingHost : public testsupport::CFormsTestHost
{
public:
    bool CalcScrollToShow(const QRect& screenRect, QSize& distance) const override
    {
        // The method is const in the interface, hence the mutable list.
        shown.push_back(screenRect);
        distance = QSize(0, 37);
        return true;
    }
    // Records the distance and moves nothing, so the positions of editor and calendar can still be
    // compared afterwards.
    void ScrollByDistance(const QSize& distance) override { scrolled.push_back(distance); }
    mutable std::vector<QRect> shown;
    std::vector<QSize> scrolled;
};

} // namespace

TEST_F(DateField, OpeningTheCalendarScrollsEditorAndCalendarIntoView)
{
    CScrollingHost scrolling;
    scrolling.document = &doc;
    scrolling.page = page;
    scrolling.HostWidget()->resize(600, 400);
    scrolling.HostWidget()->show();
    auto* f = new CVyxCtrlDate(&scrolling, page, 1, 0);
    page->AddControl(f);
    f->m_eSubType = kDateDay;
    f->SetWindowRect(CVyxRect{200, 20, 260, 40});
    ASSERT_TRUE(f->OnClicked());
    ASSERT_NE(f->m_pCalendar, nullptr);
    // One request covers editor and calendar together; two separate ones could scroll the first
    // out of view again.
    ASSERT_EQ(scrolling.shown.size(), 1u);
    ASSERT_EQ(scrolling.scrolled.size(), 1u);
    EXPECT_EQ(scrolling.scrolled[0], QSize(0, 37));
    // 20 px + twice 3 mm (11 px at 96 dpi) round editor and calendar, in screen coordinates.
    const QRect both = f->m_pEditor->geometry().united(f->m_pCalendar->geometry());
    // Widget positions are relative to the host, while CalcScrollToShow takes screen coordinates.
    // The margin is 20 + 2 * 11 = 42 pixels on each side.
    const QRect expected = both.adjusted(-42, -42, 42, 42).translated(scrolling.HostWidget()->mapToGlobal(QPoint()));
    EXPECT_EQ(scrolling.shown[0], expected);
    // A Day field's calendar is right-aligned with its editor.
    EXPECT_EQ(f->m_pCalendar->geometry().right(), f->m_pEditor->geometry().right());

    // Zoom moves the editor to the field and rescales its font; the calendar stays.
    const QRect calendarBefore = f->m_pCalendar->geometry();
    const int sizeBefore = QFontInfo(f->m_pEditor->font()).pixelSize();
    f->SetZoom(2.0);
    EXPECT_EQ(f->m_pCalendar->geometry(), calendarBefore);
    EXPECT_GT(QFontInfo(f->m_pEditor->font()).pixelSize(), sizeBefore);
    EXPECT_TRUE(f->EndEdit(true));
    // This fixture does not flush deferred deletions by itself, and the local host goes at the end
    // of the test, so the closed widgets are deleted here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DateField, StructuredEditorsWidenRoundTheirCentreForABiggerFont)
{
    host.HostWidget()->resize(600, 400);
    CVyxCtrlDate* f = Add(1, kDateYear, 100);
    f->m_eDrawType = kDateStructuredCount;
    f->SetWindowRect(CVyxRect{100, 20, 130, 40}); // narrow: four digits do not fit
    f->m_bAutomaticFill = false;
    ASSERT_TRUE(f->OnClicked());
    // The field gives each of the four digits 30 / 4 = 7.5 pixels, too little for the font set
    // next.
    const QRect before = f->m_pEditor->geometry();
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setPixelSize(30);
    f->SetEditFont(big);
    const QRect after = f->m_pEditor->geometry();
    EXPECT_GT(after.width(), before.width());
    // One pixel of tolerance, because the centre of a rectangle is rounded to whole pixels and an
    // uneven growth cannot be split equally.
    EXPECT_LE(std::abs(after.center().x() - before.center().x()), 1);
    // As in a Windows LOGFONT, a negative height is the height of the characters in pixels.
    EXPECT_EQ(f->m_lf.lfHeight, -30);
    EXPECT_TRUE(f->EndEdit(true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DateField, AFieldOutlivingItsWindowClosesSafely)
{
    // On the heap, so that the test can destroy the window while the field lives on in its page.
    auto scratch = std::make_unique<testsupport::CFormsTestHost>(96);
    scratch->document = &doc;
    scratch->page = page;
    scratch->HostWidget()->resize(400, 300);
    auto* f = new CVyxCtrlDate(scratch.get(), page, 1, 0);
    page->AddControl(f);
    f->SetWindowRect(CVyxRect{20, 20, 80, 40});
    ASSERT_TRUE(f->OnClicked());
    ASSERT_NE(f->m_pCalendar, nullptr);
    scratch.reset(); // the window goes first, with the editor and the calendar
    // The host no longer exists, so the field must not try to reach it while it is being
    // destroyed.
    f->m_pParentWnd = nullptr;
    delete page->RemoveControl(1); // must not touch them again
}
