// The text field's typing checks and summaries over a page of real fields and a tiny definitions
// database (lists 18, 35 and 39): ranges, decimals, boxes, the reflow with a fixed-width line
// model, postal codes with the popup list, TEÁOR names, countries, the signer path; totals,
// spreading, cascades, words and ClearValue, and the summary lookup per reporting operation.

#include "controls/VyxCtrlEdit.h"

#include "controls/IPageWindow.h"
#include "core/GeneralHelpers.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/controls/EditFieldTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CListDlg.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QTest>

namespace {

// Types into real fields and checks what that does to them and to their neighbours. SetUp fills a
// small definitions database and hands it to the edit class through a static setter; a test then
// adds fields, joins them with Link, opens the editors with OnClicked and types. The configuration
// pointer and g_bInEditChanged outlive a single test, so TearDown resets both. Sub type, length
// and links are set before OnClicked, because the editors are set up from them.
class EditChecks : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        // List 35 holds 2461 twice on purpose: a code with one row fills the City field directly,
        // while two rows make the popup list appear.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helyiség\n"
                                                                      "1051|Budapest\n2100|Gödöllő\n2461|Tárnok\n2461|Sóskút\n")),
                                     QStringLiteral("iranyitoszamok.lst"), 35);
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Kód,Megnevezés\n"
                                                                      "6201|Számítógépes programozás\n")),
                                     QStringLiteral("teaor.lst"), 39);
        // The third column joins two texts with the character 0x13, and the words summary shows
        // the part after it (HUF gives forint). The literals are split there because f and b are
        // hex digits and would be read as part of the escape.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=3\n#ColumnName=Code,Név,Leírás\n"
                                                                      "HUF|Forint|HUF\x13" "forint\nX'Y|Próba|a\x13" "b\n")),
                                     QStringLiteral("penznem.lst"), 18);
        // The edit class gets a bare pointer, so m_config has to stay alive until TearDown takes
        // the pointer back.
        CVyxCtrlEdit::SetChecksConfig(m_config.get());
        page = edittest::ShowFieldPage(doc, host, 600, 300, QStringLiteral("Lap1"));
    }
    void TearDown() override
    {
        CVyxCtrlEdit::SetChecksConfig(nullptr);
        // A global: a test that stopped in the middle of a check would otherwise pass a raised
        // guard on to the next test.
        g_bInEditChanged = false;
        ConfigFixture::TearDown();
    }

    // Puts an editable field on the page, 100 pixels wide and 20 high. Starting at 120 leaves
    // space above it, which the postal code test relies on when it expects the popup over the City
    // field.
    CVyxCtrlEdit* Add(std::uint16_t id, int x, const QString& name = {})
    {
        auto* f = new CVyxCtrlEdit(&host, page, id, 0);
        if (!name.isEmpty())
            f->SetName(name);
        f->m_bReadOnly = false;
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, 120, x + 100, 140});
        return f;
    }
    void Link(const std::vector<CVyxCtrlEdit*>& chain) { edittest::LinkChain(chain, page->m_nPageId); }
    static void Type(CVyxCtrlEdit* f, const QString& text) { edittest::TypeInto(f, text); }
    // Closing leaves the editor widget to deferred deletion, which waits until such events are
    // delivered. Flushing them here keeps an old editor from lying over the next field in a loop.
    void Close(CVyxCtrlEdit* f)
    {
        f->CloseEditor();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

TEST(EditCheckTable, SubTypeChoosesTheCheck)
{
    using K = CVyxCtrlEdit::EditCheck;
    // Sub types without a check of their own fall back to the plain one: 56 and 58 lie on either
    // side of the country type 57, and -1 is no sub type.
    const std::pair<int, K> cases[] = {
        {0, K::ChainText},  {8, K::ChainText},  {10, K::ChainText}, {12, K::ChainText}, {23, K::ChainText},
        {25, K::ChainText}, {55, K::ChainText}, {2, K::ZipCode},    {5, K::Teaor},      {6, K::Country},
        {24, K::Country},   {57, K::Country},   {11, K::SignPath},  {1, K::Plain},      {3, K::Plain},
        {4, K::Plain},      {7, K::Plain},      {56, K::Plain},     {58, K::Plain},     {-1, K::Plain},
    };
    for (const auto& [subType, check] : cases)
        EXPECT_EQ(CVyxCtrlEdit::CheckForSubType(subType), check) << subType;
}

// Runs one typed text per row through a fresh field. The range is looked at once the text has
// reached the field's length: with 1 to 500 and length 3, 600 loses its last character and becomes
// 60, 000 is below 1 and gives the default 7, while 60 has two characters and is left alone.
TEST_F(EditChecks, RangesAndDecimals)
{
    struct Case
    {
        const char* name;
        int subType, textLength, minValue, maxValue, decimals;
        const char* typed;
        const char* value;
    } cases[] = {
        {"above the range: last character off", 0, 3, 1, 500, 0, "600", "60"},
        {"below the range: default", 0, 3, 1, 500, 0, "000", "7"},
        {"no number (a kept text): kept as typed, not read as 0", 0, 3, 1, 500, 0, "abc", "abc"},
        {"inside the range", 0, 3, 1, 500, 0, "250", "250"},
        {"not yet full: untouched", 0, 3, 1, 500, 0, "60", "60"},
        {"plain check: decimals cut", kEditMultiline, 6, 0, 0, 2, "12,345", "12,34"},
        {"plain check, no number: no key cut", kEditMultiline, 6, 0, 0, 2, "ab,345", "ab,345"},
        {"chain text, min = max: kept as typed", 0, 6, 0, 0, 2, "12,345", "12,345"},
        {"chain text with a range: decimals cut", 0, 6, 0, 100, 2, "12,345", "12,34"},
    };
    std::uint16_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVyxCtrlEdit* f = Add(id++, 20);
        f->m_eSubType = c.subType;
        f->m_nTextLength = c.textLength;
        f->m_bNumeric = true;
        f->m_nMinValue = c.minValue;
        f->m_nMaxValue = c.maxValue;
        // Surplus decimals are cut while typing, not rounded: two decimals turn 12,345 into 12,34,
        // where NormaliseNumber gives 12,35.
        f->m_nDecimals = c.decimals;
        f->m_strDefault = QStringLiteral("7");
        ASSERT_TRUE(f->OnClicked());
        f->m_bNumeric = true; // the editor style may have set it from the SubType
        Type(f, QString::fromUtf8(c.typed));
        EXPECT_EQ(f->m_strValue, QString::fromUtf8(c.value));
        // The guard has to be lowered again when the check returns, whichever way the check went.
        EXPECT_FALSE(g_bInEditChanged);
        Close(f);
    }
}

// A right-aligned field keeps the end of what was typed: of 123456 a box of five keeps 23456.
// Value and editor text are both compared, as the check rewrites the two.
TEST_F(EditChecks, RightAlignedBoxesTakeTheirOwnDigits)
{
    CVyxCtrlEdit* single = Add(1, 20);
    single->m_nTextLength = 5;
    single->m_bRightAlignment = true;
    single->m_strValue = QStringLiteral("12345");
    ASSERT_TRUE(single->OnClicked());
    Type(single, QStringLiteral("123456"));
    EXPECT_EQ(single->m_strValue, QStringLiteral("23456"));
    EXPECT_EQ(single->m_pEditor->Text(), QStringLiteral("23456"));
    Close(single);

    // Two boxes of three: this field holds the last digits, the next one those before them.
    std::vector<CVyxCtrlEdit*> c{Add(2, 20), Add(3, 130)};
    Link(c);
    for (CVyxCtrlEdit* f : c) {
        f->m_nTextLength = 3;
        f->m_bRightAlignment = true;
    }
    // The two boxes together show 12345. Typing a 6 makes the first box 3456, one digit too long:
    // it keeps 456 and hands the 3 on, so 12 becomes 123.
    c[0]->m_strValue = QStringLiteral("345");
    c[1]->m_strValue = QStringLiteral("12");
    ASSERT_TRUE(c[0]->OnClicked());
    Type(c[0], QStringLiteral("3456"));
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("456"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("123")) << "not the same last digits again";
    EXPECT_EQ(c[1]->m_pEditor->Text(), QStringLiteral("123"));
}

// Words that do not fit on the first field's line move to the next field with an editor and come
// back when there is room. The parts are compared with the whole text rather than spelled out,
// because the break depends on the editor's client width.
TEST_F(EditChecks, ReflowMovesWordsOnAndPullsThemBack)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130), Add(3, 240)};
    Link(c);
    c[1]->m_eSubType = kEditTextNextItem;
    c[2]->m_eSubType = kEditTextNextItem;
    c[1]->m_bReadOnly = true; // a field without an editor is passed over
    ASSERT_TRUE(c[0]->OnClicked());
    ASSERT_NE(c[0]->m_pEditor, nullptr);
    ASSERT_TRUE(c[0]->m_pEditor->IsMultiLine());
    ASSERT_EQ(c[1]->m_pEditor, nullptr);
    ASSERT_NE(c[2]->m_pEditor, nullptr);
    // Ten characters a line.
    c[0]->m_pEditor->SetLineModel(std::make_shared<CFixedWidthLineModel>(std::max(1, c[0]->m_pEditor->ClientWidth() / 10)));

    const QString typed = QStringLiteral("alma korte szilva barack");
    Type(c[0], typed);
    EXPECT_EQ(c[0]->m_pEditor->LineCount(), 1);
    EXPECT_FALSE(c[0]->m_strValue.isEmpty());
    EXPECT_TRUE(typed.startsWith(c[0]->m_strValue));
    EXPECT_EQ(c[0]->m_strValue + c[2]->m_strValue, typed) << "the overflow lands in the last field, nothing lost";
    EXPECT_EQ(QApplication::focusWidget(), c[2]->m_pEditor) << "the caret follows the typed character";
    EXPECT_EQ(c[2]->m_pEditor->SelStart(), c[2]->m_pEditor->Text().size());

    // Deleting in the first field pulls text back from the following ones.
    const QString rest = c[2]->m_pEditor->Text();
    // Two characters leave most of the line free, so words of the rest move back. Both values
    // joined must still give al followed by the old rest, with no blank gained or lost.
    Type(c[0], QStringLiteral("al"));
    EXPECT_EQ(c[0]->m_strValue + c[2]->m_strValue, QStringLiteral("al") + rest);
    EXPECT_GT(c[0]->m_strValue.size(), 2) << "words came back into the first field";
    EXPECT_EQ(c[0]->m_pEditor->LineCount(), 1);
}

// A full postal code brings the locality from list 35 into City and sets District from the code
// itself. The steps share the same three fields, so a result left over from the previous code
// would show.
TEST_F(EditChecks, PostalCodesFillLocalityAndDistrict)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130), Add(3, 240)};
    Link(c);
    c[0]->m_eSubType = kEditZipCode;
    c[0]->m_nTextLength = 4;
    c[1]->m_eSubType = kEditCity;
    c[1]->m_nTextLength = 30;
    c[2]->m_eSubType = kEditDistrict;
    ASSERT_TRUE(c[0]->OnClicked());
    ASSERT_EQ(c[0]->m_pEditor->Limit(), 4);
    ASSERT_TRUE(c[0]->m_bDomestic);

    const struct
    {
        const char* code;
        const char* city;
        const char* district;
    } cases[] = {{"1051", "Budapest", "05"}, {"2100", "Gödöllő", ""}, {"9999", "", ""}, {"X'Y%", "", ""}};
    // 1051 gives the district 05, its two middle digits. 2100 has a locality but no district, so
    // the 05 must go; 9999 and the code with a quote and a percent sign match no row and empty
    // both fields. The caret moves on to City in all four cases.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        Type(c[0], QString::fromUtf8(k.code));
        EXPECT_EQ(c[1]->m_strValue, QString::fromUtf8(k.city));
        EXPECT_EQ(c[1]->m_pEditor->Text(), QString::fromUtf8(k.city));
        EXPECT_EQ(c[2]->m_strValue, QString::fromUtf8(k.district));
        EXPECT_EQ(QApplication::focusWidget(), c[1]->m_pEditor);
    }

    // Several localities: a popup list beside the City field, the City field emptied.
    Type(c[0], QStringLiteral("2461"));
    // 2461 has two rows and neither is picked for the user: City is emptied and the choice is left
    // to the popup.
    EXPECT_TRUE(c[1]->m_strValue.isEmpty());
    auto* popup = qobject_cast<CListDlg*>(host.m_pPopupList.data());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_nOwnerTag, kEditCity);
    ASSERT_EQ(popup->List()->GetItemCount(), 2);
    ASSERT_EQ(popup->List()->GetColumnCount(), 1) << "only the locality shows";
    EXPECT_EQ(popup->List()->GetItemText(1, 0), QStringLiteral("Sóskút"));
    const CVyxRect city = c[1]->GetRect();
    // QRect's bottom and right are the last pixels inside, hence the +1 to compare them with the
    // edges of the field's rectangle.
    EXPECT_EQ(popup->geometry().bottom() + 1, city.top) << "above the field when there is room";
    EXPECT_EQ(popup->geometry().right() + 1, city.right);

    // The definitions are not changed: a plain list dialog of list 35 still shows both columns.
    auto* plain = new CListDlg(nullptr, 35, m_config.get());
    plain->Create();
    // This dialog reads the same configuration, so it would show one column as well if the popup
    // had hidden the code column in the shared definition.
    EXPECT_EQ(plain->List()->GetColumnCount(), 2);
    plain->DestroyWindow();

    // Another code: the popup goes, and the page window's pointer with it.
    Type(c[0], QStringLiteral("1051"));
    // The popup is deleted later, not at once, so the pointer turns null after the deferred
    // deletions have run.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.m_pPopupList.isNull());
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("Budapest"));

    // A foreign code at full length empties City and District and moves to City.
    c[0]->m_bDomestic = false;
    // City and District still hold Budapest and 05 from the step before, so finding them empty
    // shows that this code cleared them.
    Type(c[0], QStringLiteral("DE12"));
    EXPECT_TRUE(c[1]->m_strValue.isEmpty());
    EXPECT_TRUE(c[2]->m_strValue.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), c[1]->m_pEditor);
}

// A full activity code is looked up in list 39 and its name goes into the next field, whose own
// change check then stores it as the value. The caret moves there too.
TEST_F(EditChecks, TeaorCodeBringsTheActivityName)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130)};
    Link(c);
    c[0]->m_eSubType = kEditTeaor;
    c[0]->m_nTextLength = 4;
    c[1]->m_nTextLength = 60;
    ASSERT_TRUE(c[0]->OnClicked());
    c[0]->m_pEditor->LimitText(4);
    Type(c[0], QStringLiteral("6201"));
    EXPECT_EQ(c[1]->m_pEditor->Text(), QStringLiteral("Számítógépes programozás"));
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("Számítógépes programozás"))
        << "the name's own check ran (the guard lowered for that call)";
    EXPECT_EQ(QApplication::focusWidget(), c[1]->m_pEditor);
    EXPECT_FALSE(g_bInEditChanged);

    // An unknown code keeps the text the user had.
    c[1]->m_pEditor->SetText(QStringLiteral("saját szöveg"));
    Type(c[0], QStringLiteral("0000"));
    EXPECT_EQ(c[1]->m_pEditor->Text(), QStringLiteral("saját szöveg"));
}

// Typing a country changes the editors that are already open after it. A domestic one restricts
// the postal code to four digits; a foreign one lifts that, the limit going back to the field's
// own length of ten, and empties the old postal code and district.
TEST_F(EditChecks, CountrySwitchesTheAddressFields)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130), Add(3, 240)};
    Link(c);
    c[0]->m_eSubType = kEditCountry;
    c[1]->m_eSubType = kEditZipCode;
    c[1]->m_nTextLength = 10;
    c[2]->m_eSubType = kEditDistrict;
    c[1]->m_strValue = QStringLiteral("1051");
    c[2]->m_strValue = QStringLiteral("05");
    ASSERT_TRUE(c[0]->OnClicked());
    Type(c[0], QStringLiteral("HU"));
    EXPECT_TRUE(c[1]->m_pEditor->NumericOnly());
    EXPECT_EQ(c[1]->m_pEditor->Limit(), 4);
    EXPECT_EQ(c[1]->m_strValue, QStringLiteral("1051")) << "still domestic: nothing emptied";
    Type(c[0], QStringLiteral("D"));
    EXPECT_FALSE(c[1]->m_pEditor->NumericOnly());
    EXPECT_EQ(c[1]->m_pEditor->Limit(), 10);
    EXPECT_TRUE(c[1]->m_strValue.isEmpty());
    EXPECT_TRUE(c[2]->m_strValue.isEmpty());
    EXPECT_FALSE(c[2]->m_bDomestic);
    Type(c[0], QStringLiteral("Magyarország"));
    EXPECT_TRUE(c[1]->m_bDomestic);
}

// Typing anything but an empty text puts the stored value back, so the extra x disappears;
// clearing the field is let through.
TEST_F(EditChecks, SignerPathCanOnlyBeEmptied)
{
    CVyxCtrlEdit* f = Add(1, 20);
    f->m_eSubType = kEditSignpathWithBtn;
    f->m_strValue = QStringLiteral("alairo.cer");
    ASSERT_TRUE(f->OnClicked());
    Type(f, QStringLiteral("alairo.cerx"));
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("alairo.cer"));
    Type(f, QString());
    EXPECT_TRUE(f->m_pEditor->Text().isEmpty());
}

// ---- summaries

TEST_F(EditChecks, NumericSummaryTotalsAndSpreads)
{
    CVyxCtrlEdit* sum = Add(9, 400, QStringLiteral("Osszesen"));
    sum->m_bNumeric = true;
    sum->m_strDefault = QStringLiteral("0");
    std::vector<CVyxCtrlEdit*> parts{Add(1, 20), Add(2, 130), Add(3, 240)};
    for (CVyxCtrlEdit* p : parts) {
        p->m_bNumeric = true;
        p->m_strSummary = QStringLiteral("Osszesen");
    }
    const double amounts[] = {10, 20, 5};
    for (int i = 0; i < 3; ++i) {
        parts[i]->m_strValue = QString::number(amounts[i]);
        EXPECT_TRUE(parts[i]->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, amounts[i]));
    }
    EXPECT_EQ(sum->m_strValue, QStringLiteral("35"));
    EXPECT_FALSE(sum->m_bEnEdit) << "the summary is closed for typing";
    // A new report replaces the contributor's earlier amount instead of adding to it: 10 + 0 + 5
    // makes 15.
    parts[1]->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 0);
    EXPECT_EQ(sum->m_strValue, QStringLiteral("15"));
    parts[0]->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 0);
    parts[2]->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 0);
    EXPECT_EQ(sum->m_strValue, QStringLiteral("0"));

    // ClearValue: the summary keeps its total; an ordinary field goes back to its default and reports 0.
    parts[0]->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 12);
    sum->m_bEnEdit = true;
    sum->ClearValue();
    EXPECT_EQ(sum->m_strValue, QStringLiteral("12"));
    parts[0]->m_strDefault = QStringLiteral("");
    // The ordinary field reports 0 while it clears, which takes its 12 out of the total.
    parts[0]->ClearValue();
    EXPECT_TRUE(parts[0]->m_strValue.isEmpty());
    EXPECT_EQ(sum->m_strValue, QStringLiteral("0"));

    // Spread over three right-aligned boxes of three: 1234567 → "567", "234", "  1".
    std::vector<CVyxCtrlEdit*> boxes{Add(20, 20, QStringLiteral("Doboz")), Add(21, 130), Add(22, 240)};
    Link(boxes);
    for (CVyxCtrlEdit* b : boxes) {
        b->m_nTextLength = 3;
        b->m_bRightAlignment = true;
        b->m_bNumeric = true;
    }
    boxes[0]->ModifySummary(parts[1], 1234567);
    EXPECT_EQ(boxes[0]->m_strValue, QStringLiteral("567"));
    EXPECT_EQ(boxes[1]->m_strValue, QStringLiteral("234"));
    EXPECT_EQ(boxes[2]->m_strValue, QStringLiteral("  1"));
    // Left-aligned: the last box keeps text longer than the chain.
    for (CVyxCtrlEdit* b : boxes)
        b->m_bRightAlignment = false;
    // The same contributor reports again, so its 1234567 is replaced. Were the two added, the sum
    // 1235802457 would leave 2457 in the last box instead of 7890.
    boxes[0]->ModifySummary(parts[1], 1234567890);
    EXPECT_EQ(boxes[0]->m_strValue, QStringLiteral("123"));
    EXPECT_EQ(boxes[2]->m_strValue, QStringLiteral("7890"));
}

// A summary that has a summary itself passes its new total on. The names can form a loop, so the
// reporting must stop when it comes back to a field it has been through.
TEST_F(EditChecks, CascadesStopAtCycles)
{
    CVyxCtrlEdit* first = Add(1, 20, QStringLiteral("Elso"));
    CVyxCtrlEdit* second = Add(2, 130, QStringLiteral("Masodik"));
    CVyxCtrlEdit* source = Add(3, 240);
    for (CVyxCtrlEdit* f : {first, second}) {
        f->m_bNumeric = true;
        f->m_strDefault = QStringLiteral("0");
    }
    first->m_strSummary = QStringLiteral("Masodik");
    source->m_strSummary = QStringLiteral("Elso");
    source->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 42);
    EXPECT_EQ(first->m_strValue, QStringLiteral("42"));
    EXPECT_EQ(second->m_strValue, QStringLiteral("42")) << "the cascade reports the total on";

    // A ring and a summary that names itself end (each contributor's last amount counts).
    second->m_strSummary = QStringLiteral("Elso");
    // The reports run from source to first, to second and back to first. First must not count its
    // own 7 again when it returns, or it would show 14.
    source->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 7);
    EXPECT_EQ(first->m_strValue, QStringLiteral("7"));
    EXPECT_EQ(second->m_strValue, QStringLiteral("7"));
    first->m_strSummary = QStringLiteral("Elso");
    // First now names itself; adding its own 8 to the total would give 16.
    source->ReportToSummary(CVyxCtrlEdit::SummaryReport::EndEdit, 8);
    EXPECT_EQ(first->m_strValue, QStringLiteral("8"));
}

TEST_F(EditChecks, WordsSummaries)
{
    CVyxCtrlEdit* words = Add(9, 400, QStringLiteral("Szovegesen"));
    words->m_strXmlName = QStringLiteral("szovegesen:Szövegesen");
    CVyxCtrlEdit* amount = Add(1, 20);
    amount->m_strXmlName = QStringLiteral("r11:Összeg");
    amount->m_strValue = QStringLiteral("1000");
    CVyxCtrlEdit* other = Add(2, 130);
    other->m_strXmlName = QStringLiteral("mas:Mezo");
    other->m_strValue = QStringLiteral("5");

    doc.m_eFormDocType = 1; // a company-registry request
    // On this type of form the field named r11:Összeg is written out in words, while the report of
    // the other field leaves the text as it was.
    words->ModifySummary(amount, 1000);
    EXPECT_EQ(words->m_strValue.toLower(), QStringLiteral("egyezer"));
    words->m_strValue = QStringLiteral("marad");
    words->ModifySummary(other, 5);
    EXPECT_EQ(words->m_strValue, QStringLiteral("marad")) << "any other field leaves it unchanged";

    doc.m_eFormDocType = 3; // other forms: any contributor
    other->m_strValue = QStringLiteral("12 kutya");
    // The amount passed is 0, yet the result is twelve: the words come from the number at the
    // start of the contributor's text.
    words->ModifySummary(other, 0);
    EXPECT_EQ(words->m_strValue.toLower(), QStringLiteral("tizenkettő"));
    other->m_strValue = QStringLiteral("betűk");
    words->m_strDefault = QStringLiteral("-");
    words->ModifySummary(other, 0);
    EXPECT_EQ(words->m_strValue, QStringLiteral("-")) << "not a number: no words, the default";
}

// Count, nominal value and currency below one head are joined into a single phrase. Whichever of
// the three reports, the text is built from the current values of them all, which is why some
// calls below can pass an amount of 0.
TEST_F(EditChecks, ShareWordsOnACompanyRequest)
{
    doc.m_eFormDocType = 0;
    CVyxCtrlEdit* words = Add(9, 400, QStringLiteral("Szovegesen"));
    words->m_strXmlName = QStringLiteral("szovegesen:Szövegesen");
    words->m_nTextLength = 200;
    CVyxCtrlEdit* head = Add(50, 20);
    head->m_eXmlTagType = 0; // a head
    head->m_strXmlName = QStringLiteral("reszveny:RészvényAdatok");
    struct Part
    {
        std::uint16_t id;
        const char* tag;
        const char* value;
    } parts[] = {{51, "db:Darab", "10"}, {52, "nevertek:Névérték", "1000"}, {53, "pn:Pénznem", "HUF"}};
    std::vector<CVyxCtrlEdit*> fields;
    for (const Part& p : parts) {
        CVyxCtrlEdit* f = Add(p.id, 130);
        f->m_eXmlTagType = 3; // a normal element below the head
        f->m_strXmlName = QString::fromUtf8(p.tag);
        f->m_strValue = QString::fromUtf8(p.value);
        // The fields are tied together by this parent, and the head's XML name decides whether the
        // phrase is built at all.
        head->AddChild(f);
        fields.push_back(f);
    }
    words->ModifySummary(fields[0], 10);
    QString ten, thousand;
    NumberToWords(10, 0, ten);
    NumberToWords(1000, 0, thousand);
    EXPECT_EQ(words->GetFullValue(), ten + QStringLiteral(" darab ") + thousand + QStringLiteral(" forint névértékű"));

    // An unknown currency code: the code itself; an empty count: the field emptied.
    fields[2]->m_strValue = QStringLiteral("EUR");
    words->ModifySummary(fields[1], 0);
    EXPECT_TRUE(words->GetFullValue().endsWith(QStringLiteral(" EUR névértékű")));
    // The report comes from the currency field, yet the missing count is what empties the text.
    fields[0]->m_strValue.clear();
    words->ModifySummary(fields[2], 0);
    EXPECT_TRUE(words->GetFullValue().isEmpty());

    // Not below a share or bond head: unchanged.
    head->m_strXmlName = QStringLiteral("tag:Tagok");
    words->m_strValue = QStringLiteral("marad");
    fields[0]->m_strValue = QStringLiteral("3");
    words->ModifySummary(fields[0], 3);
    EXPECT_EQ(words->m_strValue, QStringLiteral("marad"));
    head->m_Children.clear(); // the page owns them
}

TEST_F(EditChecks, SummaryLookupPerOperation)
{
    auto* second = new CDocPageSettings(1, &doc, nullptr);
    second->m_strPageName = QStringLiteral("Osszesito");
    second->m_nPageId = 1;
    doc.AddDocumentPage(second);
    auto* target = new CVyxCtrlEdit(&host, second, 5, 0);
    target->SetName(QStringLiteral("Vegosszeg"));
    second->AddControl(target);

    CVyxCtrlEdit* f = Add(1, 20);
    f->m_strSummary = QStringLiteral("Vegosszeg");
    // The page is called Osszesito; the leading $ is not part of its name and must be accepted.
    f->m_strSummaryPage = QStringLiteral("$Osszesito");
    using R = CVyxCtrlEdit::SummaryReport;
    // Whether a summary is found depends on the form type together with the operation: type 4
    // finds it at the end of an edit but not for ClearValue, and type 1 finds it in none of the
    // three operations tried.
    const struct
    {
        int formDocType;
        R operation;
        bool found;
    } cases[] = {
        {0, R::EndEdit, true},   {4, R::EndEdit, true},    {5, R::SetFullValue, true}, {1, R::EndEdit, false},
        {1, R::SetValue, false}, {3, R::SetValue, true},   {2, R::ClearValue, true},   {4, R::ClearValue, false},
        {0, R::Cascade, true},   {1, R::Cascade, false},
    };
    for (const auto& c : cases) {
        doc.m_eFormDocType = c.formDocType;
        EXPECT_EQ(f->FindSummaryControl(c.operation) == target, c.found)
            << "FormDocType " << c.formDocType << " operation " << int(c.operation);
    }
    // By decimal id only where the operation allows it.
    f->m_strSummaryPage.clear();
    // 1 is the id of f itself, so f is what the search finds; with the page name empty it stays on
    // the field's own page.
    f->m_strSummary = QStringLiteral("1");
    doc.m_eFormDocType = 0;
    EXPECT_EQ(f->FindSummaryControl(R::EndEdit), f);
    EXPECT_EQ(f->FindSummaryControl(R::SetValue), nullptr);
    // An unknown page name ends the search. It does not fall back to the field's own page, where
    // id 1 exists.
    f->m_strSummaryPage = QStringLiteral("Nincs ilyen lap");
    EXPECT_EQ(f->FindSummaryControl(R::EndEdit), nullptr);
}

} // namespace
