// The text field: definition reading, number normalisation, chain values, filing XML, the
// certificate file, saved data, drawing and the in-place editors over a chain.

#include "controls/VyxCtrlEdit.h"

#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/controls/EditFieldTestSupport.h"
#include "tests/support/FormsTestHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Parses a snippet of XML and deletes the tree again at the end of its scope, so a test can read a
// control from text written in place. The nodes belong to this object: a pointer into the tree is
// valid while it lives, and a copy would delete the same root twice.
struct CEditXml
{
    explicit CEditXml(const QString& text) { XMLTree::Shared().Parse(text, root); }
    ~CEditXml() { XMLTree::Shared().DeleteNode(root); }
    // Null until Parse fills it in; tests whose snippets come from a table assert on it before
    // reading, so that a bad snippet stops the test.
    XMLNode* root = nullptr;
};

// Takes over a node returned by WriteDefinition or WriteData, which the caller has to delete, and
// deletes it at the end of the scope.
struct CEditOwned
{
    explicit CEditOwned(XMLNode* n) : node(n) {}
    ~CEditOwned() { XMLTree::Shared().DeleteNode(node); }
    XMLNode* node;
};

// Gives tests a document with one page and a forms host in filling mode, and builds chains of
// fields on that page. Tests call a field directly and read its members, draw it into an image, or
// go through the host, whose end-of-edit hook leads back to the current field.
class EditField : public testing::Test
{
protected:
    EditField()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        page->m_fPaperHeight = 2540 * 4;
        doc.AddDocumentPage(page);
        host.page = page;
        host.document = &doc;
        // Answers a field's request to end the edit. The editors of a chain open together, so the
        // call goes to the chain's first field wherever the current one stands; without a current
        // text field the cast gives null and nothing happens.
        host.endEditHook = [this](bool) {
            if (auto* f = dynamic_cast<CVyxCtrlEdit*>(host.current))
                f->FirstField()->EndEdit();
        };
    }

    // A field at window (x, 20), 100 × 20 pixels.
    CVyxCtrlEdit* Add(std::uint16_t id, int x = 20)
    {
        auto* f = new CVyxCtrlEdit(&host, page, id, 0);
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, 20, x + 100, 40});
        return f;
    }

    void Link(const std::vector<CVyxCtrlEdit*>& chain) { edittest::LinkChain(chain, page->m_nPageId); }

    // Ids 1 to 3 side by side with ten pixels between them; the ring test names these ids in the
    // links it damages.
    std::vector<CVyxCtrlEdit*> Chain3()
    {
        std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130), Add(3, 240)};
        Link(c);
        return c;
    }

    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page;
};

// Feeds small definitions to a control and compares what it makes of them. A sub type written as a
// number can be read differently from its name: with a previous field linked, 0 becomes 1 while
// Standard stays 0. The number 10 becomes 50 with the XML name Jelleg and 7 with a next field
// linked.
TEST(EditDefinition, ReadingOldNumbersAndRepairs)
{
    // Values out of range are repaired, not refused: a TextLength of -5 reads as 0 and a
    // LeadingZeroes of 7 as 1, the same as when the attribute is missing. The XML name TEÁOR
    // becomes TEÁOR25, but the lower-case teáor is left alone, so the comparison minds case.
    const struct
    {
        const char* body;
        int subType;
        const char* xmlName;
        int leadingZeroes;
        int textLength;
    } cases[] = {
        {R"(<XmlProperties XmlTagName="TEÁOR"/><States SubType="TEAOR"/>)", 5, "TEÁOR25", 1, 0},
        {R"(<XmlProperties XmlTagName="teáor"/><States SubType="TEAOR"/>)", 5, "teáor", 1, 0},
        {R"(<States SubType="57"/>)", 57, "", 1, 0},
        {R"(<States SubType="56"/>)", 0, "", 1, 0},
        {R"(<States SubType="6"/>)", 0, "", 1, 0},
        {R"(<States SubType="0" ConnectedPrev="4"/>)", 1, "", 1, 0},
        {R"(<States SubType="Standard" ConnectedPrev="4"/>)", 0, "", 1, 0},
        {R"(<XmlProperties XmlTagName="Jelleg"/><States SubType="10"/>)", 50, "Jelleg", 1, 0},
        {R"(<States SubType="10" ConnectedNext="4"/>)", 7, "", 1, 0},
        {R"(<ToolTip>A mellékletek megnevezése</ToolTip><States SubType="Standard"/>)", 51, "", 1, 0},
        {R"(<ToolTip>A mellékletek megnevezése</ToolTip><States SubType="City"/>)", 3, "", 1, 0},
        {R"(<States SubType="bogus" TextLength="-5"/><TextProp LeadingZeroes="7"/>)", 0, "", 1, 0},
        {R"(<TextProp LeadingZeroes="1"/>)", 0, "", 1, 0},
        {R"(<TextProp LeadingZeroes="3"/>)", 0, "", 3, 0},
        {R"(<TextProp LeadingZeroes="FollowingSpaces"/>)", 0, "", 4, 0},
        {R"(<States TextLength="12"/><TextProp/>)", 0, "", 1, 12},
    };
    for (const auto& c : cases) {
        CEditXml xml(QStringLiteral("<Control Type=\"Edit\" ID=\"9\">%1</Control>").arg(QString::fromUtf8(c.body)));
        ASSERT_NE(xml.root, nullptr) << c.body;
        // No host and no page: reading a definition must not need either.
        CVyxCtrlEdit edit(nullptr, nullptr, 9, 0);
        edit.ReadDefinition(xml.root);
        EXPECT_EQ(edit.m_eSubType, c.subType) << c.body;
        EXPECT_EQ(edit.m_strXmlName, QString::fromUtf8(c.xmlName)) << c.body;
        EXPECT_EQ(edit.m_eLeadingZeroes, c.leadingZeroes) << c.body;
        EXPECT_EQ(edit.m_nTextLength, c.textLength) << c.body;
    }

    CEditXml summary(QStringLiteral(R"(<Control Type="Edit"><States Summary="0" SummaryPage="P2"/></Control>)"));
    CVyxCtrlEdit edit(nullptr, nullptr, 9, 0);
    // The old text shows that a Summary of 0 clears the name rather than being skipped; the page
    // name beside it is still read.
    edit.m_strSummary = QStringLiteral("old");
    edit.ReadDefinition(summary.root);
    EXPECT_TRUE(edit.m_strSummary.isEmpty());
    EXPECT_EQ(edit.m_strSummaryPage, QStringLiteral("P2"));
}

// Sends a filled control through WriteDefinition into a second, fresh control, so the values set
// here reach it by way of the node. An attribute has to be both written and read to pass; one
// added later belongs here with a value other than its default.
TEST(EditDefinition, WrittenAndReadBack)
{
    CVyxCtrlEdit edit(nullptr, nullptr, 9, 0);
    edit.m_strDefault = QStringLiteral("alap");
    edit.m_strValue = QStringLiteral("érték & <x>");
    edit.m_eSubType = 46;
    edit.m_eDrawType = kEditDrawCurrency;
    edit.m_eLeadingZeroes = kLzFollowingSpaces;
    edit.m_nTextLength = 7;
    edit.m_bNumeric = true;
    // -1 marks a field that holds the decimal part of a number split over a chain, so the negative
    // value must survive the round trip.
    edit.m_nDecimals = -1;
    edit.m_nMinValue = 2;
    edit.m_nMaxValue = 90;
    edit.m_bHScroll = true;
    edit.m_bRightAlignment = true;
    edit.m_nHAlign = 2;
    edit.m_nVAlign = 8;
    edit.m_strSummary = QStringLiteral("Összeg");
    edit.m_idConnectedNext = CKvrNode::ControlId(12, 3);
    edit.m_bCopyHeader = true;
    edit.m_strCopyControl = QStringLiteral("Másik");
    edit.m_lf.SetFaceName(QStringLiteral("Arial"));
    CEditOwned written(edit.WriteDefinition());

    CVyxCtrlEdit back(nullptr, nullptr, 9, 0);
    back.ReadDefinition(written.node);
    EXPECT_EQ(back.m_strDefault, edit.m_strDefault);
    EXPECT_EQ(back.m_strValue, edit.m_strValue);
    EXPECT_EQ(back.m_eSubType, 46);
    EXPECT_EQ(back.m_eDrawType, kEditDrawCurrency);
    EXPECT_EQ(back.m_eLeadingZeroes, kLzFollowingSpaces);
    EXPECT_EQ(back.m_nTextLength, 7);
    EXPECT_TRUE(back.m_bNumeric);
    EXPECT_EQ(back.m_nDecimals, -1);
    EXPECT_EQ(back.m_nMinValue, 2);
    EXPECT_EQ(back.m_nMaxValue, 90);
    EXPECT_TRUE(back.m_bHScroll);
    EXPECT_TRUE(back.m_bRightAlignment);
    EXPECT_EQ(back.m_nHAlign, 2);
    EXPECT_EQ(back.m_nVAlign, 8);
    EXPECT_EQ(back.m_strSummary, edit.m_strSummary);
    EXPECT_EQ(back.m_idConnectedNext.ID(), 12);
    EXPECT_TRUE(back.m_bCopyHeader);
    EXPECT_EQ(back.m_strCopyControl, edit.m_strCopyControl);
    EXPECT_EQ(back.m_lf.FaceName(), QStringLiteral("Arial"));
    EXPECT_EQ(back.m_lf.lfHeight, edit.m_lf.lfHeight);
}

TEST(EditTables, CatalogueButtonsAndListIds)
{
    // Fixes the number of entries, so adding or removing a sub type means changing this line too.
    EXPECT_EQ(EditSubTypeCatalog().size(), 65u);
    EXPECT_EQ(EditSubTypeButtonId(9), 998);
    EXPECT_EQ(EditSubTypeButtonId(11), 994);
    EXPECT_EQ(EditSubTypeButtonId(24), 997);
    // 0 is the answer for a sub type that has no button.
    EXPECT_EQ(EditSubTypeButtonId(3), 0);
    EXPECT_TRUE(EditSubTypeButtonLeft(24));
    EXPECT_FALSE(EditSubTypeButtonLeft(9));
    // Starts at -1 so that the 1 below is known to have been written by the lookup.
    int v = -1;
    EXPECT_TRUE(NameToEditDrawType(QStringLiteral("Structured"), v));
    EXPECT_EQ(v, 1);
    EXPECT_EQ(EditLeadingZeroesToName(5), QStringLiteral("Nochange"));
}

// Sets a value and its rules by hand and normalises it without an editor. The result says whether
// the number lay within the range, not whether the text changed: 12 outside 1 to 9 returns false
// and leaves the default, while an empty text also leaves the default but returns true.
TEST_F(EditField, NumberNormalisation)
{
    // Halves round upwards, towards plus infinity: 2,5 gives 3 and -2,5 gives -2. Decimals past
    // the limit are rounded, 12,345 to 12,35, but missing ones are not filled in. Padding goes up
    // to the text length, so 42 in five places becomes 42000, 00042 or three blanks and 42; a
    // postal code is not padded.
    const struct
    {
        int decimals;
        int leadingZeroes;
        int textLength;
        int minValue, maxValue;
        int subType;
        const char* value;
        const char* expected;
        bool inRange;
    } cases[] = {
        {2, kLzNone, 0, 0, 0, 0, "12,3", "12,3", true},
        {2, kLzNone, 0, 0, 0, 0, "12", "12", true},
        {2, kLzNone, 0, 0, 0, 0, "12,345", "12,35", true},
        {0, kLzNone, 0, 0, 0, 0, "2,5", "3", true},
        {0, kLzNone, 0, 0, 0, 0, "-2,5", "-2", true},
        {0, kLzFollowingZeroes, 5, 0, 0, 0, "42", "42000", true},
        {0, kLzLeadingSpaces, 5, 0, 0, 0, "42", "   42", true},
        {0, kLzLeadingZeroes, 5, 0, 0, 0, "42", "00042", true},
        {0, kLzNochange, 5, 0, 0, 0, "42", "42", true},
        {0, kLzLeadingZeroes, 4, 0, 0, kEditZipCode, "12", "12", true},
        {-1, kLzNone, 0, 0, 0, 0, "5,1", "5.1", true},
        {0, kLzNone, 0, 1, 9, 0, "12", "def", false},
        {0, kLzNone, 0, 0, 0, 0, "", "def", true},
        {0, kLzNone, 0, 0, 0, 0, "0", "0", true},
        {0, kLzNone, 0, 0, 0, 0, "abc", "0", true},
    };
    // One field serves all the rows, so the loop has to set each property a row relies on; a
    // column added to the table needs its own line here.
    CVyxCtrlEdit* f = Add(1);
    for (const auto& c : cases) {
        f->m_bNumeric = true;
        f->m_nDecimals = c.decimals;
        f->m_eLeadingZeroes = c.leadingZeroes;
        f->m_nTextLength = c.textLength;
        f->m_nMinValue = c.minValue;
        f->m_nMaxValue = c.maxValue;
        f->m_eSubType = c.subType;
        f->m_strDefault = QStringLiteral("def");
        f->m_strValue = QString::fromUtf8(c.value);
        EXPECT_EQ(f->NormaliseNumber(), c.inRange) << c.value;
        EXPECT_EQ(f->m_strValue, QString::fromUtf8(c.expected)) << c.value << " decimals " << c.decimals;
    }
}

// Ending an edit normalises only a number the user typed or changed: under every rule of the
// normalisation (decimals, a whole number rounded, padding, a range, a decimal part of its own in
// a chain), a value the editor opened on and was left as it was stays as it stood, and the same
// field typed into is normalised.
TEST_F(EditField, EndingAnEditNormalisesOnlyANumberTheUserChanged)
{
    // Normalising would alter these kept values, as the test above shows for some: abc would
    // become 0, 2,5 would become 3, and 12 outside 1 to 9 would become def. Finding them as they
    // were proves that nothing was normalised.
    const struct
    {
        const char* name;
        int decimals;
        int leadingZeroes;
        int textLength;
        int minValue, maxValue;
        const char* kept;     // the value the field holds and the user passes through
        const char* typed;    // what the user types instead
        const char* endsAs;   // what the typed value ends as
    } rows[] = {
        {"no number, two decimals", 2, kLzNone, 0, 0, 0, "1,500.25", "007,5", "7,5"},
        {"a word, two decimals", 2, kLzNone, 0, 0, 0, "abc", "12", "12"},
        {"more decimals than the field's", 2, kLzNone, 0, 0, 0, "12,345", "012,3", "12,3"},
        {"a whole number rounded", 0, kLzNone, 0, 0, 0, "2,5", "3,5", "4"},
        {"leading zeroes", 0, kLzLeadingZeroes, 5, 0, 0, "42", "7", "00007"},
        {"leading spaces", 0, kLzLeadingSpaces, 5, 0, 0, "12", "42", "   42"},
        {"a decimal part of its own", -1, kLzNone, 0, 0, 0, "5,1", "6,2", "6.2"},
        {"outside the range", 0, kLzNone, 0, 1, 9, "12", "", "def"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same set-up runs twice, once with the editor opened and closed untouched and once
        // with new text.
        for (bool typing : {false, true}) {
            SCOPED_TRACE(typing ? "typed" : "passed through");
            CVyxCtrlEdit* f = Add(1);
            f->m_bNumeric = true;
            f->m_nDecimals = row.decimals;
            f->m_eLeadingZeroes = row.leadingZeroes;
            f->m_nTextLength = row.textLength;
            f->m_nMinValue = row.minValue;
            f->m_nMaxValue = row.maxValue;
            f->m_strDefault = u"def"_s;
            f->m_strValue = QString::fromUtf8(row.kept);
            ASSERT_TRUE(f->OnClicked());
            ASSERT_NE(f->m_pEditor, nullptr);
            EXPECT_EQ(f->m_pEditor->Text(), QString::fromUtf8(row.kept)) << "the editor shows it as it is";
            if (typing)
                edittest::TypeInto(f, QString::fromUtf8(row.typed));
            f->EndEdit();
            EXPECT_EQ(f->m_pEditor, nullptr);
            EXPECT_EQ(f->m_strValue, QString::fromUtf8(typing ? row.endsAs : row.kept));
            // RemoveControl hands the field back to the caller. It has to go, because the next
            // pass adds a field with the same id 1.
            delete page->RemoveControl(f->GetId());
        }
    }

    // A number split over a chain (its whole part, then its decimal part), passed through: both
    // parts stay; the whole part changed is normalised with the chain as before.
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130)};
    Link(c);
    for (CVyxCtrlEdit* f : c) {
        f->m_bNumeric = true;
        f->m_eLeadingZeroes = kLzNone;
    }
    // The second field holds the decimal part, so the chain reads 12,5.
    c[1]->m_nDecimals = -1;
    c[0]->m_strValue = u"12"_s;
    c[1]->m_strValue = u"5"_s;
    ASSERT_TRUE(c[1]->OnClicked());
    // The click was on the second field but the edit is ended on the first, which speaks for the
    // chain; the parts must not be merged or rewritten on the way.
    c[0]->EndEdit();
    EXPECT_EQ(c[0]->m_strValue, u"12"_s);
    EXPECT_EQ(c[1]->m_strValue, u"5"_s);
    EXPECT_EQ(c[0]->GetFullValue(), u"12,5"_s);
}

// Shows the two ways of joining a chain. GetFullValue puts one blank between two parts unless the
// first already ends in one. GetXmlText does the same but joins straight on after a hyphen, so
// Szent- and Györgyi give Szent-Györgyi. An empty part adds no blank.
TEST_F(EditField, ChainValuesAndXmlText)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    c[0]->m_strXmlName = QStringLiteral("Cím");
    const struct
    {
        const char* a;
        const char* b;
        const char* full;
        const char* xml;
    } joins[] = {
        {"Kossuth", "Lajos utca", "Kossuth Lajos utca", "Kossuth Lajos utca"},
        {"Szent-", "Györgyi", "Szent- Györgyi", "Szent-Györgyi"},
        {"Kossuth ", "Lajos", "Kossuth Lajos", "Kossuth Lajos"},
        {"", "Lajos", "Lajos", "Lajos"},
    };
    for (const auto& j : joins) {
        c[0]->m_strValue = QString::fromUtf8(j.a);
        c[1]->m_strValue = QString::fromUtf8(j.b);
        c[2]->m_strValue.clear();
        EXPECT_EQ(c[0]->GetFullValue(), QString::fromUtf8(j.full));
        QString xml;
        EXPECT_TRUE(c[0]->GetXmlText(xml));
        EXPECT_EQ(xml, QString::fromUtf8(j.xml));
    }

    // A number split into its whole and decimal parts.
    c[0]->m_strValue = QStringLiteral("12");
    c[1]->m_strValue = QStringLiteral("5");
    c[1]->m_bNumeric = true;
    // Decimals of -1 on the second field switch the joint from a blank to a decimal comma.
    c[1]->m_nDecimals = -1;
    EXPECT_EQ(c[0]->GetFullValue(), QStringLiteral("12,5"));
    QString xml;
    c[0]->GetXmlText(xml);
    EXPECT_EQ(xml, QStringLiteral("12,5"));

    // The second field starts its own element: the value and IsDefault stop before it.
    c[1]->m_strXmlName = QStringLiteral("Másik");
    EXPECT_EQ(c[0]->GetFullValue(), QStringLiteral("12"));
    // The second field still holds 5. With an XML name of its own it does not count for IsDefault
    // of the first; once the name is removed it belongs to the first field's value again.
    c[0]->m_strValue = c[0]->m_strDefault;
    EXPECT_TRUE(c[0]->IsDefault());
    c[1]->m_strXmlName.clear();
    EXPECT_FALSE(c[0]->IsDefault());
}

// A value from outside longer than the characters its box shows (a TEÁOR code past 4, a district
// past 2, a text past the field's length, the rest a structured chain's last cells cannot show)
// is kept as it came and named with its page, field and value; one the box shows whole is not.
TEST_F(EditField, AFillNamesAValueLongerThanItsBoxShows)
{
    page->m_strPageName = u"Lap"_s;
    // A text length of 0 sets no limit of its own, yet a TEÁOR code still has a box of four
    // characters and a district one of two. The dot in 10.41 counts as a character, which makes
    // five.
    const struct
    {
        const char* name;
        int subType;
        int drawType;
        int textLength;
        int fields; // in the chain
        QString given;
        QString kept; // by the last field of the chain
        bool named;
    } rows[] = {
        {"a TEÁOR code of five digits", kEditTeaor, kEditDrawNormal, 0, 1, u"08111"_s, u"08111"_s, true},
        {"a TEÁOR code with a dot", kEditTeaor, kEditDrawNormal, 0, 1, u"10.41"_s, u"10.41"_s, true},
        {"a TEÁOR code of four digits", kEditTeaor, kEditDrawNormal, 0, 1, u"0811"_s, u"0811"_s, false},
        {"a district of three digits", kEditDistrict, kEditDrawNormal, 0, 1, u"123"_s, u"123"_s, true},
        {"a text past the field's length", kEditStandard, kEditDrawNormal, 5, 1, u"ABCDEFG"_s, u"ABCDEFG"_s, true},
        {"a text the field's length holds", kEditStandard, kEditDrawNormal, 5, 1, u"ABCDE"_s, u"ABCDE"_s, false},
        {"cells past the chain's last field", kEditStandard, kEditDrawStructured, 4, 2, u"123456789"_s, u"56789"_s, true},
        {"cells the chain holds", kEditStandard, kEditDrawStructured, 4, 2, u"12345678"_s, u"5678"_s, false},
    };
    std::uint16_t id = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CVyxCtrlEdit*> chain;
        for (int i = 0; i < row.fields; ++i) {
            // Ids run on over the rows, and the step of 110 puts fields of 100 pixels side by
            // side.
            CVyxCtrlEdit* f = Add(++id, 20 + 110 * i);
            f->m_eSubType = row.subType;
            f->m_eDrawType = row.drawType;
            f->m_nTextLength = row.textLength;
            chain.push_back(f);
        }
        Link(chain);
        chain[0]->m_strXmlName = u"Kód"_s;
        QString notice;
        {
            // The report is passed to nobody: it picks up the notice because it exists during the
            // call. Its text must be read before the inner scope ends, and that scope keeps one
            // row's notice out of the next.
            CFillReport report;
            chain[0]->SetFullValue(row.given);
            notice = report.Text();
        }
        // The value is kept whole even when a notice is given. With two fields of four cells,
        // 123456789 puts 1234 into the first and 56789 into the last.
        EXPECT_EQ(chain.back()->m_strValue, row.kept);
        EXPECT_EQ(notice.contains(u"hosszabb, mint amennyit a mező doboza mutat"_s), row.named) << notice.toStdString();
        // The notice quotes the text of the last field, not the whole value given, as that is the
        // box that cannot show it.
        EXPECT_EQ(notice.contains(u": \u201E"_s + row.kept + u"\u201D"_s), row.named) << notice.toStdString();
        for (CVyxCtrlEdit* f : chain)
            delete page->RemoveControl(f->GetId());
    }
}

// Cells hold a fixed number of characters, so the value is dealt out four at a time: nine
// characters give 1234, 5678 and 9.
TEST_F(EditField, SetFullValueSpreadsOverStructuredCells)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    for (CVyxCtrlEdit* f : c) {
        f->m_eDrawType = kEditDrawStructured;
        f->m_nTextLength = 4;
    }
    c[0]->SetFullValue(QStringLiteral("123456789"));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("1234"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("5678"));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("9"));
    // The last field of the chain keeps what is left rather than dropping it.
    c[0]->SetFullValue(QStringLiteral("1234567890ABCDEF"));
    EXPECT_EQ(c[2]->m_strValue, QStringLiteral("90ABCDEF"));

    // Neither cells nor a length are set on this field, so the text stays whole.
    CVyxCtrlEdit* single = Add(10, 20);
    single->SetFullValue(QStringLiteral("123456789"));
    EXPECT_EQ(single->m_strValue, QStringLiteral("123456789"));
}

// The calls here follow the links of the chain and would go round for good on a ring unless the
// walk stops at a field it has seen. Several lines therefore check little more than that the call
// comes back.
TEST_F(EditField, ChainWalksEndOnRingsAndMissingLinks)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    // A damaged definition links the last field back to the first.
    c[2]->m_idConnectedNext = CKvrNode::ControlId(1, page->m_nPageId);
    // The last field already points forward to the first; this closes the ring backwards too.
    c[0]->m_idConnectedPrev = CKvrNode::ControlId(3, page->m_nPageId);
    EXPECT_EQ(c[0]->Chain(false).size(), 3u);
    // A ring has no true first field, so the test asks just for some field.
    EXPECT_NE(c[1]->FirstField(), nullptr);
    c[0]->m_strValue = QStringLiteral("x");
    c[0]->ResetToDefault();
    EXPECT_TRUE(c[0]->IsDefault());
    c[0]->DisableEdit(true);
    EXPECT_FALSE(c[2]->m_bEnEdit);
    // Undone before the click, which is about the ring and not about disabled fields.
    c[0]->DisableEdit(false);
    EXPECT_TRUE(c[1]->OnClicked());
    c[1]->EndEdit();
    c[1]->m_nRequiredState = 1;
    QImage image(400, 100, QImage::Format_ARGB32);
    QPainter p(&image);
    c[1]->Draw(p, false, kOutScreen); // the required-mark walk ends too
    // A link to a control that is not on the page ends the chain.
    c[1]->m_idConnectedNext = CKvrNode::ControlId(77, page->m_nPageId);
    EXPECT_EQ(c[0]->Chain(false).size(), 2u);
}

// Checks when an element is written at all, then how a serial number is read. An empty field that
// is not required gives null, and an empty required one gives an element without children; on a
// company registration the empty required one gives null too.
TEST_F(EditField, BuildXmlAndSorszam)
{
    CVyxCtrlEdit* f = Add(1);
    f->m_strXmlName = QStringLiteral("Név");
    XMLTree& tree = doc.Xml();
    f->m_eXmlTagRequired = kNonRequired;
    EXPECT_EQ(f->BuildXML(tree, nullptr, false), nullptr);
    f->m_eXmlTagRequired = kRequired;
    XMLNode* el = f->BuildXML(tree, nullptr, false);
    ASSERT_NE(el, nullptr);
    EXPECT_EQ(el->GetName(), QStringLiteral("Név"));
    EXPECT_TRUE(el->HasNoChildren());
    // Built without a parent, the element belongs to the caller and has to be deleted.
    tree.DeleteNode(el);
    doc.m_eFormDocType = kFormCompanyRegistration;
    EXPECT_EQ(f->BuildXML(tree, nullptr, false), nullptr);
    // The blanks around the value must be gone in the XML text.
    f->m_strValue = QStringLiteral(" Kft ");
    el = f->BuildXML(tree, nullptr, false);
    ASSERT_NE(el, nullptr);
    QString text;
    tree.GetText(el, text);
    EXPECT_EQ(text, QStringLiteral("Kft"));
    tree.DeleteNode(el);

    // Reading can raise the serial number but not lower it: 3 leaves the 5, 7 replaces it and
    // becomes the default as well, and a missing attribute changes nothing.
    CVyxCtrlEdit* serial = Add(2);
    serial->m_strXmlName = QStringLiteral("sorszám");
    serial->m_eXmlTagType = kTagAttributum;
    serial->m_strValue = QStringLiteral("5");
    CEditXml low(QStringLiteral(R"(<Alrovat sorszám="3"/>)"));
    serial->SetFromXML(tree, low.root);
    EXPECT_EQ(serial->m_strValue, QStringLiteral("5"));
    CEditXml high(QStringLiteral(R"(<Alrovat sorszám="7"/>)"));
    serial->SetFromXML(tree, high.root);
    EXPECT_EQ(serial->m_strValue, QStringLiteral("7"));
    EXPECT_EQ(serial->m_strDefault, QStringLiteral("7"));
    CEditXml missing(QStringLiteral(R"(<Alrovat/>)"));
    serial->SetFromXML(tree, missing.root);
    EXPECT_EQ(serial->m_strValue, QStringLiteral("7"));
}

// An amount read from a filing XML with its digit groups set apart by blanks or dots: a numeric
// field joins them on either way of taking the text (a field of its own, a summary source that
// spreads it line by line); its filing XML then carries the plain number. A single dot is the
// decimal point. Any other text, other mixes of dots and commas among them, stays as given and
// goes out as given.
TEST_F(EditField, NumbersFromTheFilingXmlLoseTheirDigitGrouping)
{
    // Beside a decimal comma, dots count as grouping when three digits follow: 12.345,5 is read as
    // 12345,5 while 1.5,2 stays as it is. The field stores a decimal comma and the XML gets a dot.
    // Text that is no number is stored as read, but blanks at its ends are trimmed on the way out,
    // as with 12 Ft.
    const struct
    {
        const char* name;
        bool numeric;
        bool summary;
        QString text;
        QString value;
        QString xml;
    } rows[] = {
        {"spaces", true, false, u"1 500 000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"no-break spaces", true, false, u"1\u00A0500\u00A0000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"narrow no-break spaces", true, false, u"1\u202F500\u202F000.25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"summary source", true, true, u"1 500 000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"summary source, no-break spaces", true, true, u"1\u00A0500\u00A0000.25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"blanks not between digits stay", true, false, u" 12 Ft"_s, u" 12 Ft"_s, u"12 Ft"_s},
        {"a text field keeps its blanks", false, false, u"1 500 000,25"_s, u"1 500 000,25"_s, u"1 500 000,25"_s},
        {"dots and a decimal comma", true, false, u"1.500.000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"dots only", true, false, u"1.500.000"_s, u"1500000"_s, u"1500000"_s},
        {"one dot is the decimal point", true, false, u"1.5"_s, u"1,5"_s, u"1.5"_s},
        {"a dot beside the comma", true, false, u"12.345,5"_s, u"12345,5"_s, u"12345.5"_s},
        {"summary source, dots and a comma", true, true, u"1.500.000,25"_s, u"1500000,25"_s, u"1500000.25"_s},
        {"no number stays as read", true, false, u"abc"_s, u"abc"_s, u"abc"_s},
        {"a sign, dots and a comma", true, false, u"-1.500.000,25"_s, u"-1500000,25"_s, u"-1500000.25"_s},
        // Any other mix of dots and commas is no number the field can tell: kept and written as read.
        {"a comma before a dot", true, false, u"1,500.25"_s, u"1,500.25"_s, u"1,500.25"_s},
        {"a dot grouping no three digits", true, false, u"1.5,2"_s, u"1.5,2"_s, u"1.5,2"_s},
        {"several commas", true, false, u"1,500,000"_s, u"1,500,000"_s, u"1,500,000"_s},
        {"several dots grouping no three digits", true, false, u"1.50.0"_s, u"1.50.0"_s, u"1.50.0"_s},
        {"summary source, a comma before a dot", true, true, u"1,500.25"_s, u"1,500.25"_s, u"1,500.25"_s},
    };
    XMLTree& tree = doc.Xml();
    // Fields of earlier rows stay on the page, so each row takes a new id.
    std::uint16_t id = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CVyxCtrlEdit* f = Add(id++);
        f->m_strXmlName = u"Tőke"_s;
        f->m_bNumeric = row.numeric;
        f->m_nDecimals = 2;
        f->m_eDrawType = row.numeric ? kEditDrawCurrency : kEditDrawNormal;
        // No field called Összesen exists on this page; the name alone makes this field a summary
        // source.
        if (row.summary)
            f->m_strSummary = u"Összesen"_s;
        CEditXml xml(u"<Tőke>"_s + row.text + u"</Tőke>"_s);
        ASSERT_NE(xml.root, nullptr);
        f->SetFromXML(tree, xml.root);
        EXPECT_EQ(f->m_strValue, row.value);
        QString out;
        EXPECT_TRUE(f->GetXmlText(out));
        EXPECT_EQ(out, row.xml);
    }
}

// A self-made certificate body (not a real certificate): 150 base64 characters.
QString EditTestCertBody()
{
    // 150 is not a multiple of 64, so the wrapped certificate has two full lines and a last one of
    // 22 characters.
    QString body;
    for (int i = 0; i < 150; ++i)
        body += QChar(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64]);
    return body;
}

// Follows one certificate from XML to a file in the temp folder and back, then through saved data
// and a copy. The field keeps the file's name in m_strAttachedFile, apart from m_strValue, and
// GetXmlText depends on that file, so the document's temp folder has to be set first.
TEST_F(EditField, CertificateFileRoundTripAndUnsafeNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    doc.m_strTempFolder = dir.path();
    CVyxCtrlEdit* f = Add(1);
    f->m_eSubType = kEditSignpathWithBtn;
    f->m_strXmlName = QStringLiteral("szat:AláíróTanúsítvány");
    XMLTree& tree = doc.Xml();
    const QString body = EditTestCertBody();
    const QString pem = vyxedit::CertificatePem(body);

    // The framed text and the bare body must end up as the same file, with the long line wrapped
    // anew.
    for (const QString& text : {QStringLiteral("-----BEGIN CERTIFICATE-----\n%1\n-----END CERTIFICATE-----").arg(body),
                                body}) {
        CEditXml xml(QStringLiteral("<szat:AláíróTanúsítvány>%1</szat:AláíróTanúsítvány>").arg(text));
        ASSERT_NE(xml.root, nullptr);
        f->SetFromXML(tree, xml.root);
        ASSERT_FALSE(f->m_strAttachedFile.isEmpty());
        QFile file(QDir(dir.path()).filePath(f->m_strAttachedFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("-----BEGIN CERTIFICATE-----\r\n"));
        // Lines break after 64 characters with CR LF; the closing line, checked next, has no break
        // after it.
        EXPECT_TRUE(bytes.contains(body.left(64).toLatin1() + "\r\n" + body.mid(64, 64).toLatin1() + "\r\n"));
        EXPECT_TRUE(bytes.endsWith("\r\n-----END CERTIFICATE-----"));
        QString back;
        EXPECT_TRUE(f->GetXmlText(back));
        EXPECT_EQ(back, pem);
    }

    // Saved data keeps value and file name; a name that is not a bare certificate name is ignored.
    f->m_strValue = QStringLiteral("C:/tan/alairo.cer");
    CEditOwned data(f->WriteData());
    CVyxCtrlEdit* back = Add(2);
    back->m_eSubType = kEditSignpathWithBtn;
    back->ReadData(data.node);
    EXPECT_EQ(back->m_strValue, f->m_strValue);
    EXPECT_EQ(back->m_strAttachedFile, f->m_strAttachedFile);
    for (const char* bad : {"x|../../etc/passwd", "x|/etc/passwd", "x|Sign1.cer/../../a", "x|sub/Sign1.cer"}) {
        CEditXml xml(QStringLiteral("<ControlData><Value>%1</Value></ControlData>").arg(QString::fromUtf8(bad)));
        // Before the first of these reads the field has a file name from the saved data above, so
        // an empty one shows that the new name was refused and the old one dropped.
        back->ReadData(xml.root);
        EXPECT_TRUE(back->m_strAttachedFile.isEmpty()) << bad;
        QString out;
        back->m_strXmlName = f->m_strXmlName;
        // Having no attached file is not an error: the call succeeds with an empty text. A file
        // name whose file is gone makes it fail, as tested further down.
        EXPECT_TRUE(back->GetXmlText(out));
        EXPECT_TRUE(out.isEmpty());
    }

    // A copy gets its own file: resetting it leaves the source's certificate in place.
    CVyxCtrlEdit* copy = Add(3);
    copy->m_eSubType = kEditSignpathWithBtn;
    copy->CopyData(*f);
    EXPECT_EQ(copy->m_strValue, f->m_strValue);
    ASSERT_FALSE(copy->m_strAttachedFile.isEmpty());
    EXPECT_NE(copy->m_strAttachedFile, f->m_strAttachedFile);
    copy->ResetToDefault();
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(f->m_strAttachedFile)));
    // An unreadable certificate gives no text.
    QFile::remove(QDir(dir.path()).filePath(f->m_strAttachedFile));
    QString out;
    EXPECT_FALSE(f->GetXmlText(out));

    // A certificate that cannot be written leaves the field unchanged.
    doc.m_strTempFolder = QDir(dir.path()).filePath(QStringLiteral("missing/folder"));
    // Value and file name are both noted, as a half-done change, one of them new and the other
    // old, is what must not happen.
    const QString valueBefore = f->m_strValue;
    const QString fileBefore = f->m_strAttachedFile;
    CEditXml again(QStringLiteral("<szat:AláíróTanúsítvány>%1</szat:AláíróTanúsítvány>").arg(body));
    f->SetFromXML(tree, again.root);
    EXPECT_EQ(f->m_strValue, valueBefore);
    EXPECT_EQ(f->m_strAttachedFile, fileBefore);
}

// Groups of three are counted leftwards from the decimal comma, and the decimals are left alone. A
// minus sign is set apart by a blank, so -123456 gives - 123 456.
TEST(EditDrawing, CurrencyGroups)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"1234567", "1 234 567"}, {"123456,78", "123 456,78"}, {"123", "123"},
        {"-123456", "- 123 456"}, {"1234", "1 234"},           {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyxedit::GroupCurrency(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Draws the field in designer mode and then, made invisible, in filling mode, and reads the
// pixels. It covers 20 to 120 across and 20 to 40 down, so (22, 22) lies just inside its corner
// and shows the background.
TEST_F(EditField, DesignerPaintsGreyWithThePlaceholder)
{
    CVyxCtrlEdit* f = Add(1);
    f->m_strValue = QStringLiteral("kitöltött");
    mode.Set(true, 1.0);
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        f->Draw(p, false, kOutScreen);
    }
    // Drawing in designer mode has put the value back to the default; the filled-in text is gone
    // from the field itself, not just from the picture.
    EXPECT_EQ(f->m_strValue, f->m_strDefault);
    EXPECT_EQ(image.pixelColor(22, 22), QColor(215, 215, 215));
    bool ink = false;
    // The background grey of 215 is far above the limit of 100, so a darker pixel has to come from
    // what is drawn on top of it.
    for (int x = 20; x < 120 && !ink; ++x)
        for (int y = 20; y < 40 && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(ink);
    mode.Set(false, 1.0);
    // An invisible field paints nothing in filling mode.
    f->m_bVisible = false;
    image.fill(Qt::white);
    {
        QPainter p(&image);
        f->Draw(p, false, kOutScreen);
    }
    EXPECT_EQ(image.pixelColor(22, 22), QColor(Qt::white));
}

// Six cells over 100 pixels are about 16.7 wide, so three take up 50. Right-aligned, the three
// digits fill the cells from x = 70 on and the first three stay empty.
TEST_F(EditField, StructuredCellsRender)
{
    CVyxCtrlEdit* f = Add(1);
    f->m_eDrawType = kEditDrawStructured;
    f->m_nTextLength = 6;
    f->m_nHAlign = 2;
    f->m_strValue = QStringLiteral("123");
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        f->Draw(p, false, kOutScreen);
    }
    // Dark means a grey value below 128; whatever is drawn in the empty cells, borders included,
    // has to be lighter than that.
    const auto inkIn = [&](int left, int right) {
        for (int x = left; x < right; ++x)
            for (int y = 20; y < 40; ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_FALSE(inkIn(20, 70));  // three empty cells
    EXPECT_TRUE(inkIn(70, 120));  // then 1, 2, 3
}

// ---- in-place editors

class EditEditors : public EditField
{
protected:
    // Qt reports a focus widget while the application has an active window, so the tests that ask
    // for it wait here until the host's window is active.
    EditEditors()
    {
        host.HostWidget()->resize(400, 200);
        host.HostWidget()->show();
        host.HostWidget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(host.HostWidget()));
    }
    // Counts visible editors, since a closed one can remain a child of the host until its deferred
    // deletion has run.
    std::vector<CColorEdit*> Editors() const
    {
        std::vector<CColorEdit*> out;
        for (CColorEdit* e : host.HostWidget()->findChildren<CColorEdit*>())
            if (e->isVisible())
                out.push_back(e);
        return out;
    }
};

// Activating one field opens an editor for each field of its chain, puts the caret into the one
// that was meant and selects its text, here the five letters of három.
TEST_F(EditEditors, ClickOnTheThirdFieldOpensTheWholeChain)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    c[0]->m_strValue = QStringLiteral("egy");
    c[1]->m_strValue = QStringLiteral("kettő");
    c[2]->m_strValue = QStringLiteral("három");
    EXPECT_TRUE(c[2]->SetActive(true));
    ASSERT_EQ(Editors().size(), 3u);
    for (CColorEdit* e : Editors())
        EXPECT_EQ(e->objectName(), QStringLiteral("11125"));
    ASSERT_NE(c[2]->m_pEditor, nullptr);
    EXPECT_EQ(c[0]->m_pEditor->Text(), QStringLiteral("egy"));
    EXPECT_EQ(c[2]->m_pEditor->Text(), QStringLiteral("három"));
    EXPECT_EQ(QApplication::focusWidget(), c[2]->m_pEditor);
    EXPECT_EQ(c[2]->m_pEditor->SelEnd() - c[2]->m_pEditor->SelStart(), 5);
    // The point lies within the first field, yet a field with an open editor does not report a
    // hit.
    EXPECT_EQ(c[0]->HitTest(30, 30), nullptr);

    // A read-only first field keeps the whole chain closed.
    c[0]->EndEdit();
    QApplication::processEvents();
    c[0]->m_bReadOnly = true;
    EXPECT_FALSE(c[1]->OnClicked());
}

// A read-only field later in the chain is passed over, whereas a read-only first field keeps the
// chain closed as a whole.
TEST_F(EditEditors, ReadOnlyMiddleFieldGetsNoEditor)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    c[1]->m_bReadOnly = true;
    EXPECT_TRUE(c[0]->OnClicked());
    EXPECT_NE(c[0]->m_pEditor, nullptr);
    EXPECT_EQ(c[1]->m_pEditor, nullptr);
    EXPECT_NE(c[2]->m_pEditor, nullptr);
}

TEST_F(EditEditors, BackspaceHopsBackAndEscapeEnds)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    c[0]->m_strValue = QStringLiteral("abc");
    c[1]->m_strValue = QStringLiteral("de");
    ASSERT_TRUE(c[1]->OnClicked());
    // The click goes straight to the field and not through the host, so current is set by hand;
    // the end-of-edit hook needs it when Escape arrives.
    host.current = c[1];
    CColorEdit* second = c[1]->m_pEditor;
    // With the caret at the very start and nothing selected, Backspace has nothing to delete here,
    // so it moves to the previous field and removes the last letter there.
    second->SetSel(0, 0);
    QTest::keyClick(second, Qt::Key_Backspace);
    EXPECT_EQ(c[0]->m_pEditor->Text(), QStringLiteral("ab"));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("ab"));
    EXPECT_EQ(QApplication::focusWidget(), c[0]->m_pEditor);
    EXPECT_EQ(second->Text(), QStringLiteral("de"));

    // Escape goes through the host: one request is noted, and the hook ends the edit on the first
    // field, which closes the editors of the chain.
    QTest::keyClick(c[0]->m_pEditor, Qt::Key_Escape);
    EXPECT_EQ(host.endEdits.size(), 1u);
    EXPECT_EQ(c[0]->m_pEditor, nullptr);
    EXPECT_EQ(c[2]->m_pEditor, nullptr);
    QApplication::processEvents();
    // Deferred deletions need this explicit call, as processEvents outside an event loop does not
    // carry them out.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Editors().empty());
}

TEST_F(EditEditors, BackspaceInAnEmptyFieldClearsTheRestOfTheChain)
{
    std::vector<CVyxCtrlEdit*> c = Chain3();
    c[0]->m_eSubType = kEditCity; // no hop back, no multi-line editor
    c[1]->m_eSubType = kEditCity;
    c[2]->m_eSubType = kEditCity;
    c[1]->m_strValue = QStringLiteral("x");
    c[2]->m_strValue = QStringLiteral("y");
    // The first field starts out empty, so the key has no letter to delete; it empties the fields
    // after it instead.
    ASSERT_TRUE(c[0]->OnClicked());
    QTest::keyClick(c[0]->m_pEditor, Qt::Key_Backspace);
    EXPECT_TRUE(c[1]->m_strValue.isEmpty());
    EXPECT_TRUE(c[2]->m_strValue.isEmpty());
    EXPECT_TRUE(c[2]->m_pEditor->Text().isEmpty());
}

// Opens one field per sub type and compares its button with the table. The button's object name is
// its command number, and a click sends that number to the host. A null name in the table means
// that no button is expected.
TEST_F(EditEditors, ButtonsNamedByTheirCommand)
{
    const struct
    {
        int subType;
        const char* name;
        bool left;
        int width;
    } cases[] = {
        {9, "998", false, 18},
        {11, "994", false, 3 * 22 / 2},
        {24, "997", true, 18},
        {3, nullptr, false, 0},
    };
    std::uint16_t id = 1;
    for (const auto& k : cases) {
        CVyxCtrlEdit* f = Add(id++);
        f->m_eSubType = k.subType;
        ASSERT_TRUE(f->OnClicked());
        if (!k.name) {
            EXPECT_EQ(f->m_pListButton, nullptr);
        } else {
            ASSERT_NE(f->m_pListButton, nullptr) << k.subType;
            EXPECT_EQ(f->m_pListButton->objectName(), QString::fromUtf8(k.name));
            EXPECT_EQ(f->m_pListButton->width(), k.width) << k.subType;
            const QRect e = f->m_pEditor->geometry();
            const QRect b = f->m_pListButton->geometry();
            if (k.left)
                EXPECT_LT(b.center().x(), e.center().x());
            else
                EXPECT_GT(b.center().x(), e.center().x());
            // The button lies within the editor's rectangle, towards its left or right end, rather
            // than beside it.
            EXPECT_TRUE(e.contains(b)) << k.subType;
            f->m_pListButton->click();
            EXPECT_EQ(host.commands.back(), QString::fromUtf8(k.name).toInt());
        }
        f->EndEdit();
        // The fields share one place on the page, so the old editor and button are cleared away
        // before the next ones open.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Here the rule is settled as the editors open, from the country already stored, not from typing.
// An empty country counts as domestic.
TEST_F(EditEditors, ZipCodeFollowsTheCountry)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130)};
    Link(c);
    c[0]->m_eSubType = kEditCountry;
    c[1]->m_eSubType = kEditZipCode;
    c[1]->m_nTextLength = 10;
    for (const auto& [country, domestic] :
         {std::pair{"DE", false}, std::pair{"HU", true}, std::pair{"", true}, std::pair{"Magyarország", true}}) {
        // The country is changed while the chain is closed, so each pass has to open the editors
        // anew for the postal code to follow it.
        c[0]->m_strValue = QString::fromUtf8(country);
        ASSERT_TRUE(c[0]->OnClicked());
        EXPECT_EQ(c[1]->m_pEditor->NumericOnly(), domestic) << country;
        EXPECT_EQ(c[1]->m_pEditor->Limit(), domestic ? 4 : 10) << country;
        c[0]->EndEdit();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Zeroes fill the cells when the number opens: 42 in six cells shows 000042. A value of zero is
// the exception and stays a single 0.
TEST_F(EditEditors, StructuredNumberOpensPadded)
{
    CVyxCtrlEdit* f = Add(1);
    f->m_bNumeric = true;
    f->m_eDrawType = kEditDrawStructured;
    f->m_nTextLength = 6;
    f->m_strValue = QStringLiteral("42");
    ASSERT_TRUE(f->OnClicked());
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("000042"));
    f->EndEdit();
    f->m_strValue = QStringLiteral("0");
    ASSERT_TRUE(f->OnClicked());
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("0"));
}

} // namespace

namespace {

// Renders an open chain with a list button and a "..." button; the picture goes to
// QUILLON_SHOT_DIR when set (for looking at it), and the editor must show its yellow background.
TEST_F(EditEditors, OpenEditorsRender)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130)};
    Link(c);
    c[0]->m_eSubType = 9;
    c[1]->m_eSubType = kEditSignpathWithBtn;
    c[0]->m_strValue = QStringLiteral("HUF");
    c[1]->m_strValue = QStringLiteral("C:/alairo.cer");
    // This field, the amount and the cells are not in the chain, so they stay closed and draw
    // themselves beside the open editors.
    CVyxCtrlEdit* plain = Add(3, 20);
    plain->SetWindowRect(CVyxRect{20, 60, 220, 80});
    plain->m_strValue = QStringLiteral("Kovács & Társa Kft.");
    CVyxCtrlEdit* amount = Add(5, 240);
    amount->SetWindowRect(CVyxRect{240, 60, 380, 80});
    amount->m_eDrawType = kEditDrawCurrency;
    amount->m_nHAlign = 2;
    amount->m_strValue = QStringLiteral("1234567,50");
    CVyxCtrlEdit* cells = Add(4, 20);
    cells->SetWindowRect(CVyxRect{20, 100, 140, 120});
    cells->m_eDrawType = kEditDrawStructured;
    cells->m_nTextLength = 6;
    cells->m_strValue = QStringLiteral("1234");
    ASSERT_TRUE(c[0]->OnClicked());
    QWidget* w = host.HostWidget();
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // Closed fields are painted first; the editors are child widgets and are rendered over
        // them by the second painter.
        QPainter p(&image);
        for (CVyxCtrlEdit* f : {plain, cells, amount})
            f->Draw(p, false, kOutScreen);
    }
    {
        QPainter p(&image);
        // Direct children are enough, since render includes a widget's own children; nested ones
        // would be painted a second time and, with a position relative to their parent, in the
        // wrong place.
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                child->render(&p, child->pos());
    }
    // Saving is optional; the check below works on the image in memory.
    if (!qEnvironmentVariableIsEmpty("QUILLON_SHOT_DIR"))
        image.save(QDir(qEnvironmentVariable("QUILLON_SHOT_DIR")).filePath(QStringLiteral("edit-editors.png")));
    const QRect e = c[0]->m_pEditor->geometry();
    // Forty pixels from the left edge at half height lies to the right of the short text HUF, so
    // the pixel shows the background and not a letter.
    EXPECT_EQ(image.pixelColor(e.left() + 40, e.center().y()).rgb(), QColor(255, 255, 192).rgb());
}

} // namespace
