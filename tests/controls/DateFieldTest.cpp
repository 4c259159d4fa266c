// The date field: definition XML, chain values, display forms, filing XML, in-place editing
// with its typing and end checks, the calendar, and drawing.

#include "controls/VyxCtrlDate.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/MonthCalCtrlX.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPaymentOrderForm = kFormPaymentOrder;

class DateField : public testing::Test
{
protected:
    DateField()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 2540 * 4;
        doc.AddDocumentPage(page);
        doc.m_dtCalendarDate = QDateTime(QDate(2012, 3, 15), QTime(0, 0));
        host.page = page;
        host.document = &doc;
        CVyxCtrlDate::s_currentPlaceHook = nullptr;
        CVyxCtrlDate::s_askHook = [this](const QString& message) {
            asked.push_back(message);
            return answer;
        };
    }
    ~DateField() override
    {
        CVyxCtrlDate::s_currentPlaceHook = nullptr;
        CVyxCtrlDate::s_askHook = nullptr;
    }

    // A field at window (x, 20), 60 × 20 pixels.
    CVyxCtrlDate* Add(std::uint16_t id, int subType, int x = 20)
    {
        auto* f = new CVyxCtrlDate(&host, page, id, 0);
        page->AddControl(f);
        f->m_eSubType = subType;
        f->m_nTextLength = f->ImpliedTextLength();
        f->SetWindowRect(CVyxRect{x, 20, x + 60, 40});
        return f;
    }
    void Link(CVyxCtrlDate* a, CVyxCtrlDate* b)
    {
        a->m_idConnectedNext = CKvrNode::ControlId(b->GetId(), page->m_nPageId);
        b->m_idConnectedPrev = CKvrNode::ControlId(a->GetId(), page->m_nPageId);
    }
    // Year → Month → Day, tagged on the year.
    std::vector<CVyxCtrlDate*> Ymd()
    {
        std::vector<CVyxCtrlDate*> c{Add(1, kDateYear, 20), Add(2, kDateMonth, 90), Add(3, kDateDay, 160)};
        Link(c[0], c[1]);
        Link(c[1], c[2]);
        c[0]->m_strXmlName = QStringLiteral("Kelt");
        return c;
    }
    void Read(CVyxCtrlDate& f, const QString& text)
    {
        XMLNode* parsed = nullptr;
        ASSERT_EQ(f.Xml().Parse(text, parsed), 0) << text.toStdString();
        f.ReadDefinition(parsed);
        f.Xml().DeleteNode(parsed);
    }
    void FromXml(CVyxCtrlDate& f, const QString& text)
    {
        XMLTree& xml = f.Xml();
        XMLNode* el = xml.CreateNode(QStringLiteral("Kelt"));
        if (!text.isEmpty())
            el->AppendChild(xml.CreateNode(text, {}, false));
        f.SetFromXML(xml, el);
        xml.DeleteNode(el);
    }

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
    src->m_nTextLength = 7;
    src->m_nLongName = 1;
    src->m_bAutomaticFill = false;
    src->m_strDefault = QStringLiteral("márc.");
    src->m_strValue = QStringLiteral("12");
    src->m_bCopyHeader = true;
    src->m_strCopyControl = QStringLiteral("Lap/Mező");
    src->m_nHAlign = 2;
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
    f->Xml().DeleteNode(data);
    EXPECT_EQ(g->m_strValue, QStringLiteral("2012. márc. 15."));

    // A copy has no editor and no calendar, whatever the source had.
    f->m_bReEdit = true;
    CDocPageSettings* other = new CDocPageSettings(0, &doc, nullptr);
    doc.AddDocumentPage(other);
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
    std::vector<CVyxCtrlDate*> c = Ymd();
    for (CVyxCtrlDate* f : c)
        f->m_strDefault = QStringLiteral("x");
    c[1]->m_strXmlName = QStringLiteral("Hónap"); // an element of its own
    c[0]->ResetToDefault();
    for (CVyxCtrlDate* f : c)
        EXPECT_EQ(f->m_strValue, QStringLiteral("x")); // reset goes past own tags
    c[1]->m_strValue = QStringLiteral("03");
    EXPECT_TRUE(c[0]->IsDefault()); // looks at the year only
    c[1]->m_strXmlName.clear();
    EXPECT_FALSE(c[0]->IsDefault());

    c[0]->DisableEdit(true);
    for (CVyxCtrlDate* f : c)
        EXPECT_FALSE(f->m_bEnEdit);
    c[0]->DisableEdit(false);
    EXPECT_TRUE(c[2]->m_bEnEdit);
}

TEST_F(DateField, RingsAndMissingLinksEndEveryWalk)
{
    std::vector<CVyxCtrlDate*> c = Ymd();
    Link(c[2], c[0]); // Day → Year closes a ring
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
        delete page->RemoveControl(1);
    }
    // 30 February parses but is no date: the numeric forms show −1.
    CVyxCtrlDate* y = Add(1, kDateYear);
    QString t;
    y->FormatDate(QDateTime(QDate(2012, 2, 30), QTime(0, 0)), t);
    EXPECT_EQ(t, QStringLiteral("  -1"));
}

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
    text.clear();
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Győr, 2012. márc. 15."));
    text = QStringLiteral("Pécs, 2011. jan. 1.");
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Pécs, 2012. márc. 15.")); // a typed place stays
    doc.m_eFormDocType = kPaymentOrderForm;
    f->FormatDate(d, text);
    EXPECT_EQ(text, QStringLiteral("Pécs, 2012/03/15"));
}

// ---- filing XML

TEST_F(DateField, XmlTextOfWholeDatesAndChains)
{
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
    c[0]->m_strXmlName = QStringLiteral("DátumigTagságiJog");
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("-2012-03-15")); // one "-", not two
    for (CVyxCtrlDate* f : c)
        f->m_strValue.clear();
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QString()); // an empty chain writes nothing
    c[0]->m_strXmlName = QStringLiteral("Kelt");
    c[1]->m_strValue = QStringLiteral("03");
    c[2]->m_strValue = QStringLiteral("15");
    EXPECT_TRUE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("03-15"));

    // Out of order: Year → Day is false, but BuildXML still writes what was joined.
    Link(c[0], c[2]);
    c[0]->m_strValue = QStringLiteral("2012");
    EXPECT_FALSE(c[0]->GetXmlText(out));
    EXPECT_EQ(out, QStringLiteral("2012"));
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
    FromXml(*c[0], QStringLiteral("2012-03-03T10:20:30"));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("2012"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("március"));
    EXPECT_EQ(c[1]->m_nTextLength, 7);
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("03"));
    EXPECT_EQ(c[2]->m_nNumber, 3);
    c[2]->m_eDrawType = kDateNormalText;
    FromXml(*c[0], QStringLiteral("2012-03-03"));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("3"));
    EXPECT_EQ(c[2]->m_nTextLength, 1);

    // Bad input leaves every field unchanged.
    for (const char16_t* bad : {u"", u"nincs dátum", u"2012-02-30", u"2012-13-01", u"12"}) {
        FromXml(*c[0], QString::fromUtf16(bad));
        EXPECT_EQ(c[0]->m_strValue, QStringLiteral("2012")) << QString::fromUtf16(bad).toStdString();
        EXPECT_EQ(c[2]->m_strValue, QStringLiteral("3"));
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
    EXPECT_LE(c[0]->m_strValue.size(), 64);
    EXPECT_EQ(c[0]->m_strValue.trimmed(), QStringLiteral("2013"));
}
