// The standard-edit family: the pure rules (end-of-edit numbers, typing cuts, district, list
// geometry, class choice) as tables, and the fields on a page offscreen over a tiny postal-code
// list 35 (Budapest 1051–1056, a two-code settlement, "O'Brien"): chains opened and ended, the
// lookup list "11065", postal code and settlement filling each other, bound SQL, the re-entrancy
// flag, lists closed by their field's destructor.

#include "controls/VyxCtrlEditStd.h"

#include "controls/IPageWindow.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/controls/EditFieldTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// ---- pure rules

TEST(EditStdRules, EndOfEditNumbers)
{
    // Each row gives the input and the expected text and numeric flag. With decimals 2, "3,14159"
    // ends as "3,14"; with decimals 0, "12,7" rounds to "13" when no padding is set, yet stays
    // "12,7" under kLzLeadingZeroes. A number outside 1 to 12 falls back to the default and
    // reports numeric false, while empty input takes the default with numeric true. Text that is
    // no number, "abc", ends as "0".
    struct Case
    {
        const char* typed;
        int subType, minValue, maxValue, decimals, leadingZeroes, textLength;
        const char* value;
        bool numeric;
    } cases[] = {
        {"3,14159", 0, 0, 0, 2, kLzNone, 0, "3,14", true},
        {"3,1", 0, 0, 0, 2, kLzNone, 0, "3,1", true},
        {"7", 0, 0, 0, 2, kLzNone, 0, "7", true},
        {"12,7", 0, 0, 0, 0, kLzNone, 0, "13", true},
        {"12", 0, 0, 0, 0, kLzLeadingZeroes, 4, "0012", true},
        {"12,7", 0, 0, 0, 0, kLzLeadingZeroes, 4, "12,7", true},
        {"12", 0, 0, 0, 0, kLzFollowingSpaces, 4, "12  ", true},
        {"0012", kEditZipCode, 0, 0, 0, kLzNone, 4, "0012", true},
        {"0012", kEditDistrict, 0, 0, 0, kLzNone, 4, "0012", true},
        {"13", 0, 1, 12, 0, kLzNone, 2, "D", false},
        {"0", 0, 1, 12, 0, kLzNone, 2, "D", false},
        {"", 0, 0, 0, 0, kLzNone, 2, "D", true},
        {"abc", 0, 0, 0, 0, kLzNone, 4, "0", true},
    };
    for (const Case& c : cases) {
        vyxstd::NumberInput in;
        in.text = QString::fromUtf8(c.typed);
        // The default is a letter, so a result of "D" can only have come from the default and not
        // from the typed number.
        in.defaultValue = QStringLiteral("D");
        in.subType = c.subType;
        in.minValue = c.minValue;
        in.maxValue = c.maxValue;
        in.decimals = c.decimals;
        in.leadingZeroes = c.leadingZeroes;
        in.textLength = c.textLength;
        const vyxstd::NumberResult r = vyxstd::NormaliseNumber(in);
        EXPECT_EQ(r.value, QString::fromUtf8(c.value)) << c.typed;
        EXPECT_EQ(r.numeric, c.numeric) << c.typed;
    }
}

TEST(EditStdRules, TypingCutsAndDistricts)
{
    // Typing "13" exceeds 12, so the last character goes and "1" remains for the user to continue
    // from. "00" is below 1 and yields the default. A range of 0 to 0 means no range, which is why
    // "99" passes untouched.
    EXPECT_EQ(vyxstd::RangeCut(QStringLiteral("13"), QStringLiteral("D"), 1, 12), QStringLiteral("1"));
    EXPECT_EQ(vyxstd::RangeCut(QStringLiteral("00"), QStringLiteral("D"), 1, 12), QStringLiteral("D"));
    EXPECT_EQ(vyxstd::RangeCut(QStringLiteral("99"), QStringLiteral("D"), 0, 0), QStringLiteral("99"));
    // The decimals are counted from the last comma: "1,2,345" keeps two characters after the
    // second comma and gives "1,2,34". Counting from the first comma would give "1,2,". Without a
    // comma nothing is cut.
    EXPECT_EQ(vyxstd::DecimalsCut(QStringLiteral("1,2,345"), 2), QStringLiteral("1,2,34"));
    EXPECT_EQ(vyxstd::DecimalsCut(QStringLiteral("12345"), 2), QStringLiteral("12345"));

    // The district is the second and third character of a code that begins with 1, so "1051" and
    // "105" both give "05". A code shorter than minLength gives nothing; with minLength 0 the
    // partial "10" already gives "0". "2100" has no district, whatever the minimum.
    struct Case
    {
        const char* code;
        int minLength;
        const char* district;
    } cases[] = {
        {"1051", 3, "05"}, {"105", 3, "05"}, {"10", 3, ""}, {"10", 0, "0"},
        {"2100", 3, ""},   {"2100", 0, ""},  {"", 0, ""},   {"1", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyxstd::DistrictOf(QString::fromUtf8(c.code), c.minLength), QString::fromUtf8(c.district))
            << c.code << ' ' << c.minLength;

    // The prefix is what the settlement field hands to an empty postal code when a settlement has
    // several codes. An empty list must give an empty text.
    EXPECT_EQ(vyxstd::CommonPrefix({QStringLiteral("1051"), QStringLiteral("1056"), QStringLiteral("1052")}),
              QStringLiteral("105"));
    EXPECT_EQ(vyxstd::CommonPrefix({}), QString());
    // With false as the first argument even "AT" counts as domestic; with true the country text
    // decides, and an empty one still counts as domestic.
    EXPECT_TRUE(vyxstd::IsDomesticCountry(false, QStringLiteral("AT")));
    for (const char* v : {"", "HU", "Magyarország"})
        EXPECT_TRUE(vyxstd::IsDomesticCountry(true, QString::fromUtf8(v))) << v;
    EXPECT_FALSE(vyxstd::IsDomesticCountry(true, QStringLiteral("AT")));
}

TEST(EditStdRules, ListGeometry)
{
    // Few rows: exactly their height; many: the start height (scrolling).
    EXPECT_EQ(vyxstd::ListHeight(3, 18, 2, 192), 3 * 18 + 2);
    // Fifty rows would need 50 * 18 + 2 = 902 pixels, so the start height 192 wins. With no rows,
    // just the 2 extra pixels remain.
    EXPECT_EQ(vyxstd::ListHeight(50, 18, 2, 192), 192);
    EXPECT_EQ(vyxstd::ListHeight(0, 18, 2, 192), 2);
    // Width: content + 5, at most 4/5 of the page window.
    EXPECT_EQ(vyxstd::ListWidth(100, 800), 105);
    // 700 + 5 = 705 exceeds four fifths of 800, so the width is held at 640.
    EXPECT_EQ(vyxstd::ListWidth(700, 800), 640);

    // The list keeps 2 pixels from the editor. With the editor's top at 300, its bottom lands on
    // 298; with the top at 20, a 50-pixel list would start at -32, so it goes below, at 40 + 2 =
    // 42. Sideways, hAlign 0 starts at left - 2, 1 centres on the editor, and 2 or a right-aligned
    // field ends at right + 2. A list that would leave the window is moved to the margin at 80 or
    // 720, and one that is too wide is cut to span both.
    struct Case
    {
        const char* name;
        CVyxRect list, editor;
        bool right;
        int hAlign, w;
        CVyxRect placed;
    } cases[] = {
        {"near the top: below the editor", {0, 0, 100, 50}, {200, 20, 300, 40}, false, 0, 800, {198, 42, 298, 92}},
        {"elsewhere: above", {0, 0, 100, 50}, {200, 300, 300, 320}, false, 0, 800, {198, 248, 298, 298}},
        {"centred", {0, 0, 100, 50}, {200, 300, 300, 320}, false, 1, 800, {200, 248, 300, 298}},
        {"right-aligned field", {0, 0, 100, 50}, {200, 300, 300, 320}, true, 0, 800, {202, 248, 302, 298}},
        {"right alignment", {0, 0, 100, 50}, {200, 300, 300, 320}, false, 2, 800, {202, 248, 302, 298}},
        {"off the left edge: W/10", {0, 0, 100, 50}, {-50, 300, 10, 320}, false, 0, 800, {80, 248, 180, 298}},
        {"off the right edge: 9W/10", {0, 0, 100, 50}, {750, 300, 790, 320}, false, 0, 800, {620, 248, 720, 298}},
        {"too wide: 4W/5 from W/10", {0, 0, 700, 50}, {100, 300, 200, 320}, false, 0, 800, {80, 248, 720, 298}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyxstd::PlaceListRect(c.list, c.editor, c.right, c.hAlign, c.w), c.placed) << c.name;
}

TEST(EditStdRules, ClassChoice)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    CKvrEditorDoc doc;
    auto* page = new CDocPageSettings(0, &doc, nullptr);
    doc.AddDocumentPage(page);
    // Several SubTypes share a class: 6, 24 and 57 all become the list class, and 11 and 38 fall
    // through to the plain edit, which lies outside the standard family.
    struct Case
    {
        int subType;
        const char* cls;
    } cases[] = {
        {0, "Std"}, {4, "Std"}, {1, "Cont"}, {2, "ZipCode"}, {3, "City"}, {7, "Multi"},
        {5, "TeaorCode"}, {8, "TeaorName"}, {14, "Szemely"}, {6, "Lst"}, {24, "Lst"}, {57, "Lst"}, {11, "Edit"},
        {38, "Edit"},
    };
    std::uint16_t id = 1;
    for (const Case& c : cases) {
        CVyxCtrlEdit source(nullptr, nullptr, id, 0);
        source.m_eSubType = c.subType;
        source.m_strValue = QStringLiteral("v");
        // The choice is made in two steps: the SubType first yields a class and a list id, then
        // the new field is built from that choice with the source's SubType and value copied over.
        const EditClassChoice choice = ChooseEditClass(c.subType, false);
        CVyxCtrlEdit* copy = NewEditOfClass(choice, source, page);
        ++id;
        ASSERT_NE(copy, nullptr);
        // dynamic_cast also succeeds for a base class, so the order of the checks matters.
        // CVyxCtrlEditStd is asked for last, because a class derived from it would otherwise be
        // reported as "Std". A new class in the family belongs above that check.
        const char* got = dynamic_cast<CVyxCtrlEditStdTeaorName*>(copy)          ? "TeaorName"
                          : dynamic_cast<CVyxCtrlEditStdTeaorCode*>(copy)         ? "TeaorCode"
                          : dynamic_cast<CVyxCtrlEditStdSzemelyKepviselet*>(copy) ? "Szemely"
                          : dynamic_cast<CVyxCtrlEditStdLst*>(copy)               ? "Lst"
                          : dynamic_cast<CVyxCtrlEditStdMulti*>(copy)  ? "Multi"
                          : dynamic_cast<CVyxCtrlEditStdCont*>(copy) ? "Cont"
                          : dynamic_cast<CVyxCtrlEditStdZipCode*>(copy) ? "ZipCode"
                          : dynamic_cast<CVyxCtrlEditStdCity*>(copy) ? "City"
                          : dynamic_cast<CVyxCtrlEditStd*>(copy)     ? "Std"
                                                                     : "Edit";
        EXPECT_STREQ(got, c.cls) << c.subType;
        EXPECT_EQ(copy->m_eSubType, c.subType);
        EXPECT_EQ(copy->GetValue(), QStringLiteral("v")) << "the copy takes the value over";
        // The plain edit has none of these members, so rows expecting "Edit" skip the block. A new
        // field must start with the re-entrancy flag clear and no list open.
        if (auto* std = dynamic_cast<CVyxCtrlEditStd*>(copy)) {
            EXPECT_FALSE(std->m_bUpdating);
            EXPECT_EQ(std->List(), nullptr);
            EXPECT_EQ(std->m_nListId, choice.listId);
        }
    }
}

// ---- fields on a page

class EditStd : public configtest::ConfigFixture
{
protected:
    // The base fixture goes first because it provides m_config; the postal list must be parsed
    // into it before the fields look anything up. PostalListText is virtual, and calling it here,
    // on the finished object, lets a derived fixture supply another list, which a call from the
    // constructor would not.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        LoadPostalList(PostalListText());
        CVyxCtrlEditStd::SetLookupConfig(m_config.get());
        page = edittest::ShowFieldPage(doc, host, 600, 400, QStringLiteral("Lap1"));
    }
    void TearDown() override
    {
        // The lookup config is static and shared by the fields of every test, so the pointer is
        // dropped before the base fixture winds down m_config.
        CVyxCtrlEditStd::SetLookupConfig(nullptr);
        ConfigFixture::TearDown();
    }
    virtual QString PostalListText() const
    {
        // The rows are chosen for their prefixes: "1" matches six codes of one settlement, "246"
        // two codes of another, and "999" a single code. "O'Brien" puts a quote into the data
        // itself.
        return QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helyiség\n"
                              "1051|Budapest\n1052|Budapest\n1053|Budapest\n1054|Budapest\n"
                              "1055|Budapest\n1056|Budapest\n2461|Tárnok\n2463|Tárnok\n2100|Gödöllő\n"
                              "2101|Gödöllő\n9999|O'Brien\n");
    }
    void LoadPostalList(const QString& text)
    {
        CConfig::ParseListDefinition(*m_config, configtest::Utf16(text), QStringLiteral("iranyitoszamok.lst"), 35);
    }

    // Creates a writable field of 100 by 20 pixels and puts it on the page. The read-only flag is
    // cleared because a click on a read-only field is refused. Ids must differ within a test,
    // since chains and RemoveControl find fields by id. A test that takes a field off the page
    // with RemoveControl has to delete it itself.
    template <typename T = CVyxCtrlEditStd>
    T* Add(std::uint16_t id, int x, int y = 200, int subType = kEditStandard, const QString& name = {})
    {
        auto* f = new T(&host, page, id, 0);
        if (!name.isEmpty())
            f->SetName(name);
        f->m_bReadOnly = false;
        f->m_eSubType = subType;
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, y, x + 100, y + 20});
        return f;
    }
    void Link(const std::vector<CVyxCtrlEdit*>& chain) { edittest::LinkChain(chain, page->m_nPageId); }
    // The text given is what the editor is to hold afterwards, not characters to append: the tests
    // go from "1" to "105" to "1053", and an empty text clears the field.
    static void Type(CVyxCtrlEdit* f, const QString& text) { edittest::TypeInto(f, text); }
    // Widgets released with deleteLater stay children of the host until their DeferredDelete event
    // is handled, and no event loop runs between the steps of a test. Call this before checking
    // that an editor, button or list is gone.
    static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    CMFCListCtrlX* OpenList() const
    {
        // Searches the host by object name, independently of the pointer a field keeps, so a list
        // that a field has forgotten but not removed would still be found.
        return host.HostWidget()->findChild<CMFCListCtrlX*>(QString::number(vyxstd::kListId));
    }
    // The country stays null when MakeAddress is called without one.
    struct Address
    {
        CVyxCtrlEdit* country = nullptr;
        CVyxCtrlEditStdZipCode* zip = nullptr;
        CVyxCtrlEditStdCity* city = nullptr;
        CVyxCtrlEditStd* district = nullptr;
    };
    // Builds the chain in the order country, postal code, settlement, district, with ids 1 to 4 in
    // either case. Leaving the country out makes the address domestic.
    Address MakeAddress(bool withCountry, const QString& country = {})
    {
        Address a;
        std::vector<CVyxCtrlEdit*> chain;
        if (withCountry) {
            a.country = Add<CVyxCtrlEdit>(1, 20, 200, kEditCountry);
            a.country->m_strValue = country;
            chain.push_back(a.country);
        }
        a.zip = Add<CVyxCtrlEditStdZipCode>(2, 130, 200, kEditZipCode);
        // Ten characters become the editor's limit for a foreign address; a domestic one is
        // limited to 4 regardless of this value.
        a.zip->m_nTextLength = 10;
        a.city = Add<CVyxCtrlEditStdCity>(3, 240, 200, kEditCity);
        a.district = Add<CVyxCtrlEditStd>(4, 350, 200, kEditDistrict);
        chain.insert(chain.end(), {a.zip, a.city, a.district});
        // Each field of an address is an element of its own.
        a.zip->m_strXmlName = QStringLiteral("Irsz");
        a.city->m_strXmlName = QStringLiteral("Helyiseg");
        a.district->m_strXmlName = QStringLiteral("Kerulet");
        Link(chain);
        return a;
    }

    // Members are destroyed in reverse order, so the document goes before the host and the mode
    // guard is released last. Keep this order: the fields are created with a pointer to the host.
    testsupport::CFormsModeGuard mode{false, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

TEST_F(EditStd, EditorOpensOverTheFieldAndEndsWithTheNumberRules)
{
    CVyxCtrlEditStd* f = Add(1, 20);
    f->m_lf.lfHeight = -40; // taller than the 20-pixel field
    f->m_nTextLength = 4;
    f->m_bNumeric = true;
    f->m_eLeadingZeroes = kLzLeadingZeroes;
    f->m_strDefault = QStringLiteral("D");
    ASSERT_TRUE(f->OnClicked());
    ASSERT_NE(f->m_pEditor, nullptr);
    auto* editor = host.HostWidget()->findChild<CColorEdit*>(QString::number(vyxstd::kEditorId));
    EXPECT_EQ(editor, f->m_pEditor);
    EXPECT_EQ(editor->Limit(), 4);
    EXPECT_GE(editor->viewport()->height(), QFontMetrics(editor->font()).height()) << "grown to fit the font";
    // The field's top is at 200 and an ungrown editor would lie one pixel outside it, at 199. A
    // smaller y shows that the extra height was not all added at the bottom.
    EXPECT_LT(editor->y(), 199) << "grown evenly up and down";
    EXPECT_FALSE(f->OnClicked()) << "already editing";
    // While typing, the value follows the keys as they are, "12". The padding to four digits is
    // applied in EndEdit, which turns it into "0012".
    QTest::keyClicks(editor, QStringLiteral("12"));
    EXPECT_EQ(f->m_strValue, QStringLiteral("12"));
    EXPECT_FALSE(f->m_bUpdating);
    f->EndEdit();
    EXPECT_EQ(f->m_pEditor, nullptr);
    EXPECT_EQ(f->m_strValue, QStringLiteral("0012"));
    Flush();

    // Read-only ends with the default; refused to open by a click.
    f->m_bReadOnly = true;
    EXPECT_FALSE(f->OnClicked());
    EXPECT_FALSE(f->Edit(false, true)) << "read-only refuses also programmatic opening";
    f->m_bReadOnly = false;
    // Switching m_bEnEdit off blocks clicks but not programmatic opening, whereas read-only blocks
    // both. Summary targets depend on this difference: they are closed for typing but still have
    // to be written.
    f->m_bEnEdit = false;
    EXPECT_FALSE(f->OnClicked());
    EXPECT_TRUE(f->Edit(false, true)) << "EnEdit off: still opened for programmatic writes";
    // The flag is set after opening because a read-only field could not be opened at all. The
    // field held "0012" before, so "D" shows that the default replaced the value on ending.
    f->m_bReadOnly = true; // while open
    f->EndEdit();
    EXPECT_EQ(f->m_strValue, QStringLiteral("D"));
    Flush();

    // A right-aligned field has no limit.
    CVyxCtrlEditStd* r = Add(2, 300);
    r->m_nTextLength = 3;
    r->m_bRightAlignment = true;
    ASSERT_TRUE(r->OnClicked());
    // A limit of 0 stands for no limit, so the text length 3 is not passed on to the editor.
    EXPECT_EQ(r->m_pEditor->Limit(), 0);
}

// A number field of the family passed through by a click keeps what it holds (a text kept as
// read, more decimals than the field gives a typed number, a number outside its range); the same
// field typed into ends with the number rules.
TEST_F(EditStd, APassedThroughNumberKeepsItsTextATypedOneIsNormalised)
{
    // The kept values are ones the number rules would change: "12,345" has a decimal too many for
    // 2, and "12" lies outside 1 to 9 and would end as "D". Finding them unchanged proves that the
    // rules did not run. The typed values lose their leading zeroes, so "007,5" ends as "7,5".
    const struct
    {
        const char* name;
        int decimals;
        int minValue, maxValue;
        const char* kept;
        const char* typed;
        const char* endsAs;
    } rows[] = {
        {"no number", 2, 0, 0, "1,500.25", "007,5", "7,5"},
        {"more decimals", 2, 0, 0, "12,345", "012,3", "12,3"},
        {"outside the range", 0, 1, 9, "12", "7", "7"},
    };
    std::uint16_t id = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each pass uses a fresh field, so that typing in one pass cannot leave a trace that makes
        // the other look edited.
        for (bool typing : {false, true}) {
            SCOPED_TRACE(typing ? "typed" : "passed through");
            CVyxCtrlEditStd* f = Add(++id, 20);
            f->m_bNumeric = true;
            f->m_nDecimals = row.decimals;
            f->m_eLeadingZeroes = kLzNone;
            f->m_nMinValue = row.minValue;
            f->m_nMaxValue = row.maxValue;
            f->m_strDefault = QStringLiteral("D");
            f->m_strValue = QString::fromUtf8(row.kept);
            ASSERT_TRUE(f->OnClicked());
            ASSERT_NE(f->m_pEditor, nullptr);
            if (typing) {
                // Selects the whole text first, so that the keys replace the kept value instead of
                // adding to it.
                f->m_pEditor->SetSel(0, -1);
                QTest::keyClicks(f->m_pEditor, QString::fromUtf8(row.typed));
            }
            f->EndEdit();
            EXPECT_EQ(f->m_strValue, QString::fromUtf8(typing ? row.endsAs : row.kept));
            Flush();
            // RemoveControl hands the field back and the test deletes it. Otherwise fields from
            // earlier passes would pile up on the page at the same spot.
            delete page->RemoveControl(f->GetId());
        }
    }
}

TEST_F(EditStd, PickListFieldsKeepTheirButton)
{
    // A currency field (a SubType with a pick list) is a standard field in a working page.
    const int command = EditSubTypeButtonId(9);
    ASSERT_NE(command, 0);
    CVyxCtrlEditStd* f = Add(1, 20, 200, 9);
    ASSERT_TRUE(f->OnClicked());
    auto* button = host.HostWidget()->findChild<QToolButton*>(QString::number(command));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(f->m_pListButton, button);
    EXPECT_GT(f->m_pEditor->width(), f->GetRect().Width()) << "the editor takes the button in";
    button->click();
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands.front(), command);
    // Zooming lays the editor out again, and the room for the button must survive that.
    f->SetZoom(1.5);
    EXPECT_GT(f->m_pEditor->width(), f->GetRect().Width());
    f->EndEdit();
    Flush();
    EXPECT_EQ(host.HostWidget()->findChild<QToolButton*>(QString::number(command)), nullptr);
}

TEST_F(EditStd, TypingCutsTheRangeAndMovesToTheNextContinuationLine)
{
    CVyxCtrlEditStd* f = Add(1, 20);
    // The SubType marks this field as a continuation line; being linked as the next field is not
    // enough to receive the focus, as the second half of the test shows.
    CVyxCtrlEditStd* cont = Add(2, 130, 200, kEditTextNextItem);
    Link({f, cont});
    f->m_nTextLength = 2;
    f->m_bNumeric = true;
    f->m_nMinValue = 1;
    f->m_nMaxValue = 12;
    f->m_strDefault = QStringLiteral("5");
    ASSERT_TRUE(f->OnClicked());
    ASSERT_NE(cont->m_pEditor, nullptr) << "the chain is opened";
    f->m_bNumeric = true;
    // 13 is above the maximum 12, so both the value and the editor's text are cut to "1". The two
    // characters typed still count as filling the field of length 2, and the focus moves on.
    Type(f, QStringLiteral("13"));
    EXPECT_EQ(f->m_strValue, QStringLiteral("1"));
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("1"));
    EXPECT_EQ(QApplication::focusWidget(), cont->m_pEditor) << "full: on to the continuation line";
    // The focus has moved to the continuation line, so it is brought back before typing into the
    // first field again.
    f->m_pEditor->setFocus();
    Type(f, QStringLiteral("0"));
    f->EndEdit();
    EXPECT_EQ(f->m_strValue, QStringLiteral("5")) << "0 is below the range";
    EXPECT_EQ(cont->m_pEditor, nullptr) << "ending the first field ends the chain";
    Flush();

    // A neighbour that is no continuation line is never focused this way.
    CVyxCtrlEditStd* a = Add(3, 20, 260);
    CVyxCtrlEditStd* b = Add(4, 130, 260);
    Link({a, b});
    a->m_nTextLength = 2;
    ASSERT_TRUE(a->OnClicked());
    ASSERT_NE(b->m_pEditor, nullptr);
    a->m_pEditor->setFocus();
    // Two characters fill this field as well, but its neighbour is an ordinary standard field, so
    // the focus stays.
    Type(a, QStringLiteral("xy"));
    EXPECT_EQ(QApplication::focusWidget(), a->m_pEditor);
}

TEST_F(EditStd, ChainWalksStopAtARing)
{
    std::vector<CVyxCtrlEdit*> c{Add(1, 20), Add(2, 130), Add(3, 240)};
    Link(c);
    // The last field points back to the first: a ring.
    c[2]->m_idConnectedNext = CKvrNode::ControlId(c[0]->GetId(), page->m_nPageId);
    c[0]->m_strValue = QStringLiteral("a");
    // The read-only field in the middle must not end the walk: the third field behind it still has
    // to open.
    c[1]->m_bReadOnly = true; // skipped on opening and ending
    ASSERT_TRUE(c[0]->OnClicked());
    EXPECT_NE(c[0]->m_pEditor, nullptr);
    EXPECT_EQ(c[1]->m_pEditor, nullptr);
    EXPECT_NE(c[2]->m_pEditor, nullptr);
    c[0]->EndEdit();
    for (CVyxCtrlEdit* f : c)
        EXPECT_EQ(f->m_pEditor, nullptr);
    Flush();
    EXPECT_EQ(c[0]->m_strValue, QStringLiteral("a"));
}

TEST_F(EditStd, SummaryTargetIsClosedForTypingUnlessInWords)
{
    // The two targets are found by name through m_strSummary. They differ in the XML name:
    // "Szövegesen" marks the summary in words, which keeps m_bEnEdit set, while the other target
    // loses it once its source is edited.
    CVyxCtrlEditStd* total = Add(1, 20, 100, kEditStandard, QStringLiteral("Ossz"));
    total->m_bNumeric = true;
    CVyxCtrlEditStd* words = Add(2, 130, 100, kEditStandard, QStringLiteral("Betuvel"));
    words->m_strXmlName = QStringLiteral("Szövegesen");
    CVyxCtrlEditStd* n = Add(3, 20);
    n->m_bNumeric = true;
    n->m_strSummary = QStringLiteral("Ossz");
    CVyxCtrlEditStd* t = Add(4, 130);
    t->m_strSummary = QStringLiteral("Betuvel");

    std::vector<std::pair<bool, double>> reported;
    CVyxCtrlEdit::s_summaryHook = [&](CVyxCtrlEdit*, bool numeric, double amount) { reported.emplace_back(numeric, amount); };
    ASSERT_TRUE(n->OnClicked());
    Type(n, QStringLiteral("42"));
    n->EndEdit();
    ASSERT_TRUE(t->OnClicked());
    Type(t, QStringLiteral("szoveg"));
    t->EndEdit();
    // The hook is static and the lambda refers to the local vector, so it must be taken off before
    // the test returns; a later edit would otherwise write into a vector that no longer exists.
    CVyxCtrlEdit::s_summaryHook = nullptr;
    // One report per edited field is expected: the number field sends its amount 42, the text
    // field 1 because it is filled.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::make_pair(true, 42.0));
    EXPECT_EQ(reported[1], std::make_pair(false, 1.0)) << "a text counts 1 when filled";
    EXPECT_FALSE(total->m_bEnEdit) << "the summary is closed for typing";
    EXPECT_TRUE(words->m_bEnEdit) << "the summary in words stays open";
}

TEST_F(EditStd, PostalCodeListsCompletesAndFillsTheNeighbours)
{
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.zip->OnClicked());
    EXPECT_TRUE(a.zip->m_bDomesticAddress);
    // The field's own text length is 10; the limit of 4 comes from the address being domestic.
    EXPECT_EQ(a.zip->m_pEditor->Limit(), 4);
    EXPECT_TRUE(a.zip->m_pEditor->NumericOnly());
    EXPECT_EQ(a.city->m_pEditor, nullptr) << "the postal code opens only itself";

    // Six codes begin with "1" and all belong to Budapest, so the settlement is already certain
    // although the code is not. The district has to wait for the third character.
    Type(a.zip, QStringLiteral("1"));
    CMFCListCtrlX* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, a.zip->List());
    EXPECT_EQ(list->GetItemCount(), 6);
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Budapest")) << "all codes of one settlement";
    EXPECT_EQ(a.district->m_strValue, QString()) << "fewer than three characters: no district";
    // Few rows: exactly their height, without a scroll bar.
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_LE(list->height(), 6 * list->sizeHintForRow(0) + 2 * list->frameWidth());
    EXPECT_LE(list->width(), host.HostWidget()->width() * 4 / 5);
    const QRect e = a.zip->m_pEditor->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The 2 is the same gap
    // as in PlaceListRect.
    EXPECT_EQ(list->geometry().bottom() + 1, e.top() - 2) << "above the editor";
    EXPECT_EQ(list->x(), e.x() - 2);

    Type(a.zip, QStringLiteral("105"));
    EXPECT_EQ(a.district->m_strValue, QStringLiteral("05"));
    Type(a.zip, QStringLiteral("1053"));
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("1053"));
    EXPECT_EQ(a.zip->List(), nullptr) << "one row: the list closes";
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Budapest"));
    // Deleting never completes.
    Type(a.zip, QStringLiteral("246"));
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("246"));
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Tárnok"));
    EXPECT_EQ(a.district->m_strValue, QString()) << "not Budapest: empty district";
    Type(a.zip, QStringLiteral("24"));
    // The text has grown from "24" to "246", so completion would be permitted here; it does not
    // happen because 2461 and 2463 both still match.
    Type(a.zip, QStringLiteral("246"));
    // Two Tárnok codes: still a list, nothing completed.
    EXPECT_EQ(a.zip->m_pEditor->Text(), QStringLiteral("246"));
    Type(a.zip, QStringLiteral("2461"));
    Type(a.zip, QStringLiteral("210"));
    Type(a.zip, QStringLiteral("2101"));
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Gödöllő"));
    // Typed on to a single code: completed with the rest selected.
    Type(a.zip, QStringLiteral("9"));
    Type(a.zip, QStringLiteral("999"));
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("9999"));
    EXPECT_EQ(a.zip->m_pEditor->Text(), QStringLiteral("9999"));
    // The selection starts behind the three typed characters, so the next key overwrites the
    // completed "9" instead of following it.
    EXPECT_EQ(a.zip->m_pEditor->SelStart(), 3);
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("O'Brien"));
    // Emptied: settlement and district emptied.
    Type(a.zip, QString());
    EXPECT_EQ(a.city->m_strValue, QString());
    EXPECT_EQ(a.district->m_strValue, QString());
    EXPECT_FALSE(a.zip->m_bUpdating);

    // A click on a row fills the field, the settlement and the district.
    Type(a.zip, QStringLiteral("10"));
    list = a.zip->List();
    ASSERT_NE(list, nullptr);
    // Optional picture for checking by eye, written when the environment variable names a
    // directory; no assertion depends on it. The fields are drawn first and the visible child
    // widgets over them. Direct children suffice, since render() paints their own children too.
    if (!qEnvironmentVariableIsEmpty("QUILLON_SHOT_DIR")) {
        QWidget* w = host.HostWidget();
        QImage image(w->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        for (CVyxCtrlEdit* f : {static_cast<CVyxCtrlEdit*>(a.zip), static_cast<CVyxCtrlEdit*>(a.city),
                                static_cast<CVyxCtrlEdit*>(a.district)})
            f->Draw(p, false, kOutScreen);
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                child->render(&p, child->pos());
        // The painter has to let go of the image before it is saved.
        p.end();
        image.save(QDir(qEnvironmentVariable("QUILLON_SHOT_DIR")).filePath(QStringLiteral("editstd-postal-list.png")));
    }
    // Rows count from 0, so row 2 is the third Budapest code, 1053. The value, the editor's text
    // and the district must all follow the choice.
    a.zip->OnListItemSelected(2, 0);
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("1053"));
    EXPECT_EQ(a.zip->m_pEditor->Text(), QStringLiteral("1053"));
    EXPECT_EQ(a.district->m_strValue, QStringLiteral("05"));
    a.zip->EndEdit();
    Flush();
    EXPECT_EQ(OpenList(), nullptr) << "ending the edit closes the list";
}

TEST_F(EditStd, TypedWildcardsAndQuotesAreCharacters)
{
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.zip->OnClicked());
    // A domestic postal code editor takes digits only, so this is switched off to let the special
    // characters reach the lookup.
    a.zip->m_pEditor->SetNumericOnly(false);
    // Used as LIKE patterns, "%" and "_" would match the codes in the list, and the quote in "1'"
    // would end an SQL string. Getting no list shows that each is compared as a plain character.
    for (const char* typed : {"%", "_", "\\", "1'", "%5"}) {
        Type(a.zip, QString::fromUtf8(typed));
        EXPECT_EQ(a.zip->List(), nullptr) << typed << ": matches nothing, no list";
        EXPECT_FALSE(a.zip->m_bUpdating);
    }
    a.zip->EndEdit();
    Flush();

    // A quote in a settlement name is found as it is.
    ASSERT_TRUE(a.city->OnClicked());
    Type(a.city, QStringLiteral("O'"));
    ASSERT_NE(a.city->List(), nullptr);
    EXPECT_EQ(a.city->List()->GetItemText(0, 0), QStringLiteral("O'Brien"));
    // As a wildcard, "%B" would find both Budapest and O'Brien.
    Type(a.city, QStringLiteral("%B"));
    EXPECT_EQ(a.city->List(), nullptr) << "a typed '%' is no wildcard";
    // Thousands of characters and line breaks: no list, nothing else changes, no crash.
    const QString zipBefore = a.zip->m_strValue;
    Type(a.city, QString(5000, u'B') + QStringLiteral("\r\n'\"_"));
    EXPECT_EQ(a.city->List(), nullptr);
    EXPECT_EQ(a.zip->m_strValue, zipBefore);
    EXPECT_FALSE(a.city->m_bUpdating);
}

TEST_F(EditStd, ForeignAddressLooksNothingUp)
{
    // The same postal code field as in the domestic tests, but the country in front of it now
    // switches off the list, the digits-only input and the limit of 4.
    Address a = MakeAddress(true, QStringLiteral("AT"));
    ASSERT_TRUE(a.zip->OnClicked());
    EXPECT_FALSE(a.zip->m_bDomesticAddress);
    EXPECT_FALSE(a.zip->m_pEditor->NumericOnly());
    EXPECT_EQ(a.zip->m_pEditor->Limit(), 10);
    Type(a.zip, QStringLiteral("1"));
    EXPECT_EQ(a.zip->List(), nullptr);
    EXPECT_EQ(a.city->m_strValue, QString());
    a.zip->EndEdit();
    Flush();

    // The country is read again each time the postal code opens, so the field that was foreign a
    // moment ago becomes domestic without being recreated.
    for (const char* country : {"", "HU", "Magyarország"}) {
        a.country->m_strValue = QString::fromUtf8(country);
        ASSERT_TRUE(a.zip->OnClicked());
        EXPECT_TRUE(a.zip->m_bDomesticAddress) << country;
        EXPECT_EQ(a.zip->m_pEditor->Limit(), 4);
        a.zip->EndEdit();
        Flush();
    }
}

TEST_F(EditStd, CountryHeadKeepsItsValueWhenThePostalCodeOpensOnlyItself)
{
    // A country field with a list is a standard field; the postal code after it opens only itself.
    auto* country = Add<CVyxCtrlEditStd>(1, 20, 200, kEditCountryWithBtnLong);
    auto* zip = Add<CVyxCtrlEditStdZipCode>(2, 130, 200, kEditZipCode);
    auto* city = Add<CVyxCtrlEditStdCity>(3, 240, 200, kEditCity);
    Link({country, zip, city});
    country->m_strValue = QStringLiteral("HU");
    zip->m_strValue = QStringLiteral("1051");
    // Opening the head opens the chain behind it, but the postal code does not pass this on, so
    // the settlement stays closed. Ending the head must close the postal code's editor too and
    // leave both values as they were.
    ASSERT_TRUE(country->OnClicked());
    ASSERT_NE(country->m_pEditor, nullptr);
    ASSERT_NE(zip->m_pEditor, nullptr);
    EXPECT_EQ(city->m_pEditor, nullptr);
    EXPECT_EQ(country->m_pEditor->Text(), QStringLiteral("HU"));
    EXPECT_EQ(zip->m_pEditor->Text(), QStringLiteral("1051"));
    country->EndEdit();
    Flush();
    EXPECT_EQ(country->m_strValue, QStringLiteral("HU"));
    EXPECT_EQ(zip->m_strValue, QStringLiteral("1051"));
    EXPECT_EQ(zip->m_pEditor, nullptr);
}

TEST_F(EditStd, SettlementListsAndHandsOverToThePostalCode)
{
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.city->OnClicked());
    EXPECT_TRUE(a.city->m_bDomesticAddress);
    // Driven by real keys: every keystroke is followed (the flag is cleared on every exit).
    QTest::keyClicks(a.city->m_pEditor, QStringLiteral("G"));
    EXPECT_EQ(a.city->List(), nullptr) << "one character: no list";
    EXPECT_FALSE(a.city->m_bUpdating);
    // The text is set in one step and the change reported by hand, so the lookup sees "Bu"
    // directly.
    a.city->m_pEditor->SetText(QStringLiteral("Bu"));
    a.city->OnEditChanged();
    EXPECT_EQ(a.city->List(), nullptr) << "only Budapest begins with Bu: completed";
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Budapest"));
    // Budapest has several codes: the postal code gets the common prefix and takes over.
    EXPECT_EQ(a.city->m_pEditor, nullptr);
    // The codes 1051 to 1056 share "105", which goes into the empty postal code; its second and
    // third characters give the district "05". The settlement's editor closes and the postal
    // code's opens in its place.
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("105"));
    EXPECT_EQ(a.district->m_strValue, QStringLiteral("05"));
    ASSERT_NE(a.zip->m_pEditor, nullptr);
    EXPECT_EQ(host.current, a.zip);
    // The filter restricts the postal code list to the settlement just chosen. It must be cleared
    // when the edit ends, or the next lookup would still be limited to Budapest.
    EXPECT_EQ(a.zip->m_strSettlementFilter, QStringLiteral("Budapest"));
    ASSERT_NE(a.zip->List(), nullptr);
    EXPECT_EQ(a.zip->List()->GetItemCount(), 6);
    a.zip->EndEdit();
    EXPECT_TRUE(a.zip->m_strSettlementFilter.isEmpty());
    Flush();

    // A postal code that already holds a value is left alone.
    a.zip->m_strValue = QStringLiteral("2461");
    a.city->m_strValue.clear();
    ASSERT_TRUE(a.city->OnClicked());
    EXPECT_EQ(a.city->m_pEditor->Text(), QStringLiteral("Tárnok")) << "one settlement for the code";
    Type(a.city, QStringLiteral("Gö"));
    ASSERT_NE(a.city->List(), nullptr);
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Gödöllő")) << "one settlement: completed";
    EXPECT_EQ(a.city->m_pEditor->SelStart(), 2) << "the part not typed is selected";
    // The same two letters now follow the completed "Gödöllő", so they count as deleting its end
    // and stay as typed, whereas after "Tárnok" they were completed.
    Type(a.city, QStringLiteral("Gö"));
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Gö")) << "deleting never completes";
    EXPECT_EQ(a.zip->m_strValue, QStringLiteral("2461"));
    EXPECT_NE(a.city->m_pEditor, nullptr);
    EXPECT_FALSE(a.city->m_bUpdating);
}

// The second column is called "Város", so the list exists and parses but lacks the column the
// settlement lookup needs. The base fixture's SetUp picks this text up through the virtual call.
class EditStdWithoutSettlementColumn : public EditStd
{
protected:
    QString PostalListText() const override
    {
        return QStringLiteral("#Columns=2\n#ColumnName=Irsz,Város\n1051|Budapest\n1052|Budapest\n");
    }
};

TEST_F(EditStdWithoutSettlementColumn, MissingListLeavesPlainFields)
{
    // List 35 without "Helyiség", then without list 35 at all.
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.city->OnClicked());
    Type(a.city, QStringLiteral("Bu"));
    EXPECT_EQ(a.city->List(), nullptr);
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Bu"));
    a.city->EndEdit();
    Flush();

    CConfig empty;
    CVyxCtrlEditStd::SetLookupConfig(&empty);
    ASSERT_TRUE(a.zip->OnClicked());
    // A value is set beforehand because a failed lookup that emptied the neighbour would go
    // unnoticed on an empty field.
    a.city->m_strValue = QStringLiteral("Bu");
    Type(a.zip, QStringLiteral("10"));
    EXPECT_EQ(a.zip->List(), nullptr);
    EXPECT_EQ(a.city->m_strValue, QStringLiteral("Bu")) << "no neighbour changed";
    EXPECT_FALSE(a.zip->m_bUpdating);
    a.zip->EndEdit();
    // An empty settlement beside a filled postal code is the state in which opening looks the
    // settlement up. That lookup fails here, so Edit returns false although the editor is open;
    // callers cannot take false to mean that nothing was opened.
    a.city->m_strValue.clear();
    a.zip->m_strValue = QStringLiteral("1051");
    EXPECT_FALSE(a.city->Edit(true, false)) << "no list: reported, the editor stays open";
    EXPECT_NE(a.city->m_pEditor, nullptr);
    a.city->EndEdit();
    // The replacement config is a local object, so the static pointer must leave it before the
    // test returns.
    CVyxCtrlEditStd::SetLookupConfig(m_config.get());
}

TEST_F(EditStd, DestructorClosesTheOpenList)
{
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.zip->OnClicked());
    Type(a.zip, QStringLiteral("10"));
    // QPointer turns null once the list is destroyed, so it can still be asked after the field
    // that owned the list is gone.
    QPointer<CMFCListCtrlX> list = a.zip->List();
    ASSERT_FALSE(list.isNull());
    // The field is taken off the page before it is deleted, so that the page keeps no pointer to
    // it.
    page->RemoveControl(a.zip->GetId());
    delete a.zip;
    // Right after the destructor the list may still exist, waiting for its deferred deletion, but
    // it must no longer be visible. After Flush it has to be gone.
    EXPECT_TRUE(list.isNull() || list->isHidden());
    Flush();
    EXPECT_TRUE(list.isNull()) << "the list goes with its field";
}

TEST_F(EditStd, ZoomMovesTheEditorAndTheList)
{
    Address a = MakeAddress(false);
    ASSERT_TRUE(a.zip->OnClicked());
    Type(a.zip, QStringLiteral("10"));
    ASSERT_NE(a.zip->List(), nullptr);
    const QFont before = a.zip->m_pEditor->font();
    // Zooming with the list open must move three things together: the field's rectangle, the
    // editor laid one pixel outside it with a larger font, and the list beside the editor.
    a.zip->SetZoom(1.5);
    const CVyxRect r = a.zip->GetRect();
    EXPECT_EQ(a.zip->m_pEditor->x(), r.left - 1);
    EXPECT_GT(a.zip->m_pEditor->font().pixelSize(), before.pixelSize());
    const QRect e = a.zip->m_pEditor->geometry();
    const QRect l = a.zip->List()->geometry();
    // Both sides are accepted, since the side depends on the room above the moved editor; the gap
    // of 2 pixels has to hold either way.
    EXPECT_TRUE(l.bottom() + 1 == e.top() - 2 || l.top() == e.bottom() + 1 + 2) << "beside the moved editor";
}

} // namespace
