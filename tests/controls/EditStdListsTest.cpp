// The list members of the standard-edit family over a tiny definitions database (lists 25, 26,
// 31, 34 with "%0 %1", 37, 38, 39): the output format, completion, the kind of public space only
// for domestic addresses, the person lists by form type, and the activity fields borrowing the
// pane's list (typing, clicks, founding deeds, digits only, the list never the field's, a field
// destroyed while it holds the list, the typing flag cleared on every way out).

#include "controls/VyxCtrlEditStd.h"

#include "controls/IPageWindow.h"
#include "controls/VyxCtrlGroup.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/controls/EditFieldTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCListCtrlX.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Each row pins one rule of the "%N" placeholders. All digits after the percent sign form the
// index, so "%10" asks for column 10 and gives nothing, while "%01" is column 1. A percent sign
// without a digit behind it stays as text: in "%%0" the first one is kept and "%0" becomes "HU",
// giving "%HU".
TEST(EditStdListRules, OutputFormat)
{
    // Three columns, so indexes 0 to 2 exist; 9 and 10 in the cases lie past the end and must
    // yield an empty string rather than read beyond the row.
    const QStringList row{QStringLiteral("HU"), QStringLiteral("Magyarország"), QStringLiteral("x")};
    struct Case
    {
        const char* format;
        const char* out;
    } cases[] = {
        {"%0 %1", "HU Magyarország"}, {"%1", "Magyarország"}, {"%9", ""},          {"(%0)", "(HU)"},
        {"%x%0", "%xHU"},             {"100%", "100%"},       {"%%0", "%HU"},      {"%2%0", "xHU"},
        {"", ""},                     {"%10", ""},            {"%01", "Magyarország"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyxstd::FormatListOutput(QString::fromUtf8(c.format), row), QString::fromUtf8(c.out)) << c.format;
}

// The pair holds the list of person types first and the list of representation types second. Form
// type 4 takes lists 37 and 25; the other types tried here, -1 included, fall back to 38 and 26.
TEST(EditStdListRules, PersonListsByFormType)
{
    EXPECT_EQ(CVyxCtrlEditStdSzemelyKepviselet::ListIds(4), std::make_pair(37, 25));
    for (int type : {0, 1, 3, 5, 8, -1})
        EXPECT_EQ(CVyxCtrlEditStdSzemelyKepviselet::ListIds(type), std::make_pair(38, 26)) << type;
}

// A page window whose frame has an activity pane: the pane's list, and the frame's
// show-automatically call counted.
class TeaorHost : public testsupport::CFormsTestHost
{
public:
    // Gives null once the list widget is destroyed, because the QPointer clears itself;
    // WithoutAPaneTheFieldsWorkAlone relies on this to run the fields with no pane.
    CMFCListCtrlX* GetTeaorListCtrl() const override { return paneList.data(); }
    void ShowTeaorPaneAutomatically() override { ++shownAutomatically; }
    // Does not own the list: EditStdTeaor makes it a child of the host widget. It stays null in
    // the tests that use EditStdLists directly, so activity fields there find no pane.
    QPointer<CMFCListCtrlX> paneList;
    int shownAutomatically = 0;
};

// Fixture for the fields that offer a list. The list definitions are parsed into the fixture's
// configuration, which the fields reach through a static pointer, and the last activity code and
// name are globals. Both outlive a single test, so SetUp sets them afresh and TearDown takes the
// pointer back.
class EditStdLists : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        // Common header of the two-column lists: code and name, sorted by column 0, with no
        // #OutFormat line. The rows need not be given in sorted order; "M" stands before "J" in
        // list 38, yet the opened list starts with "J".
        const QString head = QStringLiteral("#Columns=2\n#ColumnName=Kód,Megnevezés\n#SortColumn=0\n");
        List(25, QStringLiteral("kepviselet_xml.txt"), head + QStringLiteral("K1|Képviselő fizetési\nK2|Meghatalmazott\n"));
        List(26, QStringLiteral("kepviselet.txt"), head + QStringLiteral("01|Önálló\n02|Együttes\n03|Meghatalmazott\n"));
        List(37, QStringLiteral("szemelytipus_xml.txt"), head + QStringLiteral("P|Magánszemély fizetési\n"));
        List(38, QStringLiteral("szemelytipus.txt"), head + QStringLiteral("M|Magánszemély\nJ|Jogi személy\n"));
        List(31, QStringLiteral("kozterulet_jelleg.txt"),
             QStringLiteral("#Columns=1\n#ColumnName=Jelleg\n#SortColumn=0\nutca\nút\ntér\n"));
        // The only list here with an output format. HU is given before HR on purpose for the
        // checks: sorted by code the rows are AT, DE, HR, HU, and sorted by name Ausztria,
        // Horvátország, Magyarország, Németország.
        List(34, QStringLiteral("orszagkodok.txt"),
             QStringLiteral("#Columns=2\n#ColumnName=Kód,Ország\n#OutFormat=%0 %1\n#SortColumn=0\n"
                            "AT|Ausztria\nDE|Németország\nHU|Magyarország\nHR|Horvátország\n"));
        // A static pointer shared by the whole standard-edit family, set only after all lists are
        // parsed and before any field is opened.
        CVyxCtrlEditStd::SetLookupConfig(m_config.get());
        page = edittest::ShowFieldPage(doc, host, 700, 500, QStringLiteral("Lap1"));
        // These globals keep the top row of the pane from one edit to the next. Without clearing
        // them a row remembered by an earlier test would reach this one, and the check for an
        // empty code in WithoutAPaneTheFieldsWorkAlone would depend on test order.
        g_strLastTeaorCode.clear();
        g_strLastTeaorName.clear();
    }
    // Widgets waiting for deletion go first, while the configuration is still set; then the static
    // pointer is cleared, before the base fixture tears down, so no field of a later test can look
    // into this test's configuration.
    void TearDown() override
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CVyxCtrlEditStd::SetLookupConfig(nullptr);
        ConfigFixture::TearDown();
    }
    // Parses one definition text under the given list id. The text is encoded as UTF-16 first,
    // which also carries the accented Hungarian names.
    void List(int id, const QString& file, const QString& text)
    {
        CConfig::ParseListDefinition(*m_config, configtest::Utf16(text), file, id);
    }
    // Creates a writable field of 120 by 20 pixels at height 300 and registers it with the page.
    // The extra arguments go to the constructor after the usual four; the list fields get their
    // list id this way, such as 34 for the countries. A field taken out again with RemoveControl
    // must be deleted by the caller.
    template <typename T, typename... Extra>
    T* Add(std::uint16_t id, int x, int subType, Extra... extra)
    {
        auto* f = new T(&host, page, id, 0, extra...);
        f->m_bReadOnly = false;
        f->m_eSubType = subType;
        page->AddControl(f);
        f->SetWindowRect(CVyxRect{x, 300, x + 120, 320});
        return f;
    }
    // Finds the field's own list by its object name among the host's children. A widget that is
    // closed but still waiting for its deferred deletion is found too, so call Flush() before
    // expecting a closed list to be gone.
    CMFCListCtrlX* OpenList() const
    {
        return host.HostWidget()->findChild<CMFCListCtrlX*>(QString::number(vyxstd::kListId));
    }
    // The tests run no event loop, so deleteLater() alone would leave editors and lists alive.
    // Asking for the DeferredDelete events by type carries the deletions out at once.
    static void Flush() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Members are built in this order and destroyed in reverse: the mode guard is in force before
    // the host exists and until after it is gone, and the host outlives the document.
    testsupport::CFormsModeGuard mode{false, 1.0};
    TeaorHost host;
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
};

// ---- the list field

TEST_F(EditStdLists, ListFieldCompletesAndWritesThroughTheOutputFormat)
{
    auto* f = Add<CVyxCtrlEditStdLst>(1, 20, 6, 34);
    ASSERT_TRUE(f->OnClicked());
    CMFCListCtrlX* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(f->List(), list);
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(0, 0), QStringLiteral("AT")) << "ordered by the code";
    EXPECT_EQ(f->m_strOutFormat, QStringLiteral("%0 %1"));

    // The first row's beginning completes like any other; the part not typed is selected.
    edittest::TypeInto(f, QStringLiteral("a"));
    // A lower-case "a" finds "AT", so completion ignores case here. Only the editor shows the
    // completed text; the stored value remains the single letter until a row is chosen or more is
    // typed.
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("AT"));
    EXPECT_EQ(f->m_strValue, QStringLiteral("a")) << "the value stays what was typed";
    EXPECT_FALSE(f->m_bUpdating);
    edittest::TypeInto(f, QStringLiteral("HR"));
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("HR"));
    edittest::TypeInto(f, QStringLiteral("x'); drop table orszagkodok; --"));
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("x'); drop table orszagkodok; --")) << "no row: as typed";

    // A click writes the row through "%0 %1".
    ASSERT_EQ(list->GetItemText(3, 0), QStringLiteral("HU")) << "AT, DE, HR, HU";
    // Row 3 is HU in code order, and "%0 %1" turns it into "HU Magyarország". The second argument
    // does not select what is written: with 1 here both columns go in, and with 0 further down
    // only the name does.
    f->OnListItemSelected(3, 1);
    EXPECT_EQ(f->m_strValue, QStringLiteral("HU Magyarország"));
    EXPECT_EQ(f->m_pEditor->Text(), QStringLiteral("HU Magyarország"));
    EXPECT_FALSE(f->m_bUpdating);
    f->EndEdit();
    Flush();
    EXPECT_EQ(OpenList(), nullptr) << "the field's own list closes with the edit";

    // The long country name: completion and order by the second column, only it written.
    auto* longName = Add<CVyxCtrlEditStdLst>(2, 300, kEditCountryWithBtnLong, 34);
    // Same list 34, but this subtype sorts, completes and writes by the second column. Row 2 is
    // therefore Magyarország here, while in the field above row 2 was HR.
    ASSERT_TRUE(longName->OnClicked());
    list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("Ausztria"));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("Horvátország")) << "by the name, not the code";
    edittest::TypeInto(longName, QStringLiteral("Né"));
    EXPECT_EQ(longName->m_pEditor->Text(), QStringLiteral("Németország"));
    longName->OnListItemSelected(2, 0);
    EXPECT_EQ(longName->m_strValue, QStringLiteral("Magyarország"));
}

// m_bUpdating marks a change the field makes itself, so that its own write to the editor is not
// taken for typing. If it stayed set after a notice that changed nothing, the next real keystroke
// would be ignored and the value would remain "H" or "6".
TEST_F(EditStdLists, TypingFlagIsClearedWhenTheValueDidNotChange)
{
    for (int kind = 0; kind < 2; ++kind) {
        // One pass for the list field and one for the activity code, through their common base, so
        // that both take the same steps. No pane list exists in this fixture, so the code field is
        // tried without one.
        CVyxCtrlEditStd* f = kind == 0 ? static_cast<CVyxCtrlEditStd*>(Add<CVyxCtrlEditStdLst>(1, 20, 6, 34))
                                       : static_cast<CVyxCtrlEditStd*>(Add<CVyxCtrlEditStdTeaorCode>(1, 20, kEditTeaor));
        ASSERT_TRUE(f->OnClicked());
        const QString first = kind == 0 ? QStringLiteral("H") : QStringLiteral("6");
        const QString second = kind == 0 ? QStringLiteral("HU") : QStringLiteral("62");
        edittest::TypeInto(f, first);
        // A change notice that changes nothing (the same text again) ...
        f->OnEditChanged();
        EXPECT_FALSE(f->m_bUpdating) << kind;
        // ... must not swallow the next keystroke.
        edittest::TypeInto(f, second);
        EXPECT_EQ(f->m_strValue, second) << kind;
        f->EndEdit();
        // RemoveControl hands the field back without destroying it. Deleting it here frees id 1,
        // which the second pass uses again for the other kind of field.
        delete page->RemoveControl(f->GetId());
        Flush();
    }
}

TEST_F(EditStdLists, MissingListLeavesAPlainField)
{
    auto* f = Add<CVyxCtrlEditStdLst>(1, 20, 6, 77);
    // No definition with id 77 is loaded. Edit() reports false for the missing list although the
    // editor did open, so its result must not be read as "no edit is running".
    EXPECT_FALSE(f->Edit(true, false));
    EXPECT_NE(f->m_pEditor, nullptr) << "the editor stays open";
    EXPECT_EQ(OpenList(), nullptr);
    edittest::TypeInto(f, QStringLiteral("abc"));
    EXPECT_EQ(f->m_strValue, QStringLiteral("abc"));
    f->OnListItemSelected(0, 0); // no list: nothing
    EXPECT_EQ(f->m_strValue, QStringLiteral("abc"));
}

// The list opens when the field sits in an address block whose country is HU, is empty, or has no
// field at all. Another country, or no block around the field, leaves plain typing.
TEST_F(EditStdLists, KindOfPublicSpaceOnlyForDomesticAddresses)
{
    struct Case
    {
        const char* name;
        bool inBlock;
        bool withCountry;
        const char* country;
        // Whether a list is expected to open; the click itself must succeed in every case, as the
        // field can still be typed into.
        bool list;
    } cases[] = {
        {"HU", true, true, "HU", true},   {"empty country", true, true, "", true},
        {"DE", true, true, "DE", false},  {"no country field", true, false, "", true},
        {"no block", false, false, "", false},
    };
    // Counted up before or while each control is made, since the controls of earlier cases stay on
    // the page. The first case takes 11 for the block, 12 for the country and 13 for the field;
    // the second goes on with 14.
    std::uint16_t id = 10;
    for (const Case& c : cases) {
        auto* block = new CVyxCtrlGroup(&host, page, ++id, 0);
        block->m_eSubType = CVyxCtrlGroup::kControlBlock;
        block->m_eXmlTagType = 0;
        block->m_strXmlName = QStringLiteral("Cím");
        page->AddControl(block);
        // The block is registered with the page in every case but joins the tree only when the
        // case asks for it. In the "no block" case it exists beside the field without being its
        // parent, so being on the same page must not count as being in the block.
        if (c.inBlock)
            page->AddChild(block);
        if (c.withCountry) {
            auto* country = Add<CVyxCtrlEditStd>(++id, 20, kEditStandard);
            // The country is a sibling of the field under the block and carries its XML name; its
            // value is set before the field is opened, when the choice is made.
            country->m_strXmlName = QStringLiteral("Ország");
            country->m_strValue = QString::fromUtf8(c.country);
            block->AddChild(country);
        }
        auto* f = Add<CVyxCtrlEditStdLst>(++id, 300, kEditKozteruletJellege, 31);
        if (c.inBlock)
            block->AddChild(f);
        else
            page->AddChild(f);
        EXPECT_TRUE(f->OnClicked()) << c.name;
        EXPECT_EQ(OpenList() != nullptr, c.list) << c.name;
        if (c.list) {
            EXPECT_EQ(OpenList()->GetItemCount(), 3) << c.name;
        }
        // The list must be really gone before the next case, or OpenList() would find this one and
        // a case that expects no list would fail.
        f->EndEdit();
        Flush();
    }
}

// ---- the person and representation type

TEST_F(EditStdLists, PersonListShowsBothListsOfTheFormTypeGrouped)
{
    // The row counts are sums of two lists. Form type 4 shows one row of list 37 and two of list
    // 25, from P to K2; type 1 shows two rows of list 38 and three of list 26, from J to 03. Each
    // part is sorted by itself, so "J" comes before "01".
    struct Case
    {
        int formType;
        int rows;
        const char* firstCode;
        const char* lastCode;
    } cases[] = {{4, 3, "P", "K2"}, {1, 5, "J", "03"}};
    std::uint16_t id = 1;
    for (const Case& c : cases) {
        // The form type belongs to the document and picks the pair of lists on opening, so it must
        // be set before the click.
        doc.m_eFormDocType = c.formType;
        auto* f = Add<CVyxCtrlEditStdSzemelyKepviselet>(id++, 20, kEditSzemelyKepviselet);
        ASSERT_TRUE(f->OnClicked()) << c.formType;
        CMFCListCtrlX* list = OpenList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), c.rows) << c.formType;
        EXPECT_EQ(list->GetItemText(0, 0), QString::fromUtf8(c.firstCode));
        EXPECT_EQ(list->GetItemText(c.rows - 1, 0), QString::fromUtf8(c.lastCode));
        // The item data tells which of the two lists a row came from: 0 for the person types, 1
        // for the representation types.
        EXPECT_EQ(list->GetItemData(0), 0u);
        EXPECT_EQ(list->GetItemData(c.rows - 1), 1u);
        ASSERT_TRUE(list->IsGroupViewEnabled());
        ASSERT_EQ(list->GetGroupCount(), 2);
        EXPECT_EQ(list->GetGroupHeader(list->GetItemGroupId(0)), QStringLiteral("Személytípus"));
        EXPECT_EQ(list->GetGroupHeader(list->GetItemGroupId(c.rows - 1)), QStringLiteral("Képviselet típusa"));
        // Every row and both headings in sight (fewer than ten rows: no scrolling).
        EXPECT_EQ(list->height(), (c.rows + 2) * list->sizeHintForRow(0) + 2 * list->frameWidth()) << c.formType;
        f->OnListItemSelected(c.rows - 1, 0);
        // Here code and name are joined with " - ", as in "K2 - Meghatalmazott" for form type 4,
        // though the definitions contain no output format.
        EXPECT_EQ(f->m_strValue, QString::fromUtf8(c.lastCode) + QStringLiteral(" - ") + list->GetItemText(c.rows - 1, 1));
        EXPECT_EQ(f->m_pEditor->Text(), f->m_strValue);
        f->EndEdit();
        Flush();
    }
}

TEST_F(EditStdLists, ShotOfTheOpenLists)
{
    // Only for looking at: QUILLON_SHOTS names the folder the pictures go to.
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    // Type 1 opens lists 38 and 26, and list 38 has the row the preset value "M - Magánszemély"
    // belongs to.
    doc.m_eFormDocType = 1;
    auto* person = Add<CVyxCtrlEditStdSzemelyKepviselet>(1, 40, kEditSzemelyKepviselet);
    person->m_strValue = QStringLiteral("M - Magánszemély");
    ASSERT_TRUE(person->OnClicked());
    // Lets the pending layout and paint events run, so that the picture shows the opened list in
    // its final place.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.HostWidget()->grab().save(shots + QStringLiteral("/list_person.png")));
    person->EndEdit();
    Flush();
    auto* country = Add<CVyxCtrlEditStdLst>(2, 300, 6, 34);
    ASSERT_TRUE(country->OnClicked());
    edittest::TypeInto(country, QStringLiteral("h"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.HostWidget()->grab().save(shots + QStringLiteral("/list_country.png")));
}

// ---- the activity fields

class EditStdTeaor : public EditStdLists
{
protected:
    // Adds the pane's list and the two activity fields to the page made by the base SetUp, which
    // must run first because host widget and page are needed here. The list is a child of the host
    // widget and not of any field.
    void SetUp() override
    {
        EditStdLists::SetUp();
        auto* list = new CMFCListCtrlX(nullptr, host.HostWidget());
        list->setObjectName(QStringLiteral("pane11065"));
        list->InsertColumn(0, QStringLiteral("TEÁOR"), 60);
        list->InsertColumn(1, QStringLiteral("Megnevezés"), 300);
        // The tests address these rows by position: 0 is 0111, 2 is 6201 and 4 is 6910. Inserting
        // or reordering rows here changes what their clicks pick; tests that need one more row
        // append it at the end.
        const char* rows[][2] = {{"0111", "Gabonafélék termesztése"},
                                 {"4711", "Élelmiszer jellegű bolti vegyes kiskereskedelem"},
                                 {"6201", "Számítógépes programozás"},
                                 {"6202", "Információtechnológiai szaktanácsadás"},
                                 {"6910", "Jogi tevékenység"}};
        for (const auto& r : rows) {
            const int item = list->InsertItem(list->GetItemCount(), QString::fromUtf8(r[0]));
            list->SetItemText(item, 1, QString::fromUtf8(r[1]));
        }
        list->setGeometry(400, 0, 300, 120);
        list->show();
        host.paneList = list;
        code = Add<CVyxCtrlEditStdTeaorCode>(1, 20, kEditTeaor);
        name = Add<CVyxCtrlEditStdTeaorName>(2, 150, kEditTeaorName);
        // The name runs over a continuation line, as on the forms.
        auto* more = Add<CVyxCtrlEditStdCont>(3, 150, kEditTextNextItem);
        // Widens both lines from the 120 pixels given by Add() to 500 and puts the second 22
        // pixels below the first. These two lines are all the room a name has, which the tests for
        // overlong names depend on.
        name->SetWindowRect(CVyxRect{150, 300, 650, 320});
        more->SetWindowRect(CVyxRect{150, 322, 650, 342});
        // The chain runs from the code to the name and on to its continuation line. The name's
        // rich editor covers only the last two; the code keeps its own small editor.
        edittest::LinkChain({code, name, more}, page->m_nPageId);
    }
    CVyxCtrlEditStdTeaorCode* code = nullptr;
    CVyxCtrlEditStdTeaorName* name = nullptr;
};

// Three outcomes for a typed code: a known one writes its name, an unfinished one leaves the name
// alone, and a whole but unknown one empties it. The name is set to "előző" before each case, so
// that left alone and emptied can be told apart.
TEST_F(EditStdTeaor, TypedCodesFillTheName)
{
    struct Case
    {
        const char* typed;
        const char* name; // null: left alone
    } cases[] = {
        {"6201", "Számítógépes programozás"},
        {"620", nullptr},
        {"9999", ""},
    };
    for (const Case& c : cases) {
        name->SetFullValue(QStringLiteral("előző"));
        ASSERT_TRUE(code->OnClicked());
        EXPECT_EQ(code->PaneList(), host.paneList.data());
        // The list keeps its present user as a pointer to the common base class, hence the cast
        // before comparing.
        EXPECT_EQ(host.paneList->Owner(), static_cast<CVyxCtrlCommon*>(code));
        edittest::TypeInto(code, QString::fromUtf8(c.typed));
        EXPECT_FALSE(code->m_bUpdating);
        EXPECT_EQ(name->GetValue(), c.name ? QString::fromUtf8(c.name) : QStringLiteral("előző")) << c.typed;
        code->EndEdit();
        EXPECT_EQ(code->m_strValue, QString::fromUtf8(c.typed));
    }
}

// The reverse direction, needing an exact name. "Jogi" is only the beginning of a row's name and
// may still be completed, so the code stays 6910; a text that no name begins with clears it. The
// code field is not open meanwhile, so its stored value is written directly.
TEST_F(EditStdTeaor, TypedNamesFillTheCode)
{
    ASSERT_TRUE(name->OnClicked());
    CVyxEditRichCtrl* rich = name->RichEditor();
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(host.paneList->Owner(), static_cast<CVyxCtrlCommon*>(name));
    rich->setPlainText(QStringLiteral("Jogi tevékenység"));
    EXPECT_EQ(code->m_strValue, QStringLiteral("6910"));
    rich->setPlainText(QStringLiteral("Jogi"));
    EXPECT_EQ(code->m_strValue, QStringLiteral("6910")) << "a prefix of a longer name changes nothing";
    rich->setPlainText(QStringLiteral("Ismeretlen tevékenység"));
    EXPECT_EQ(code->m_strValue, QString()) << "an unknown name empties the code";
    EXPECT_FALSE(name->m_bUpdating);
    name->EndEdit();
    EXPECT_EQ(name->GetValue(), QStringLiteral("Ismeretlen tevékenység"));
}

// Typing into the activity name until its two lines are full: the key that would need a third
// line and a paste are refused with text and caret kept, and closing stores every letter typed.
TEST_F(EditStdTeaor, TypingStopsAtTheLastLineAndKeepsEveryLetter)
{
    ASSERT_TRUE(name->OnClicked());
    CVyxEditRichCtrl* rich = name->RichEditor();
    ASSERT_NE(rich, nullptr);
    // Each letter as a key press with its text, as a Hungarian keyboard delivers it.
    const auto type = [rich](QChar c) {
        // The key code is 0 and only the text carries the letter, so the accented letters arrive
        // in the editor unchanged.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(rich, &press);
    };
    const QString words = QStringLiteral("Számítógépes programozás és szaktanácsadás ");
    QString before;
    int typed = 0;
    // A key that changes nothing is the sign that the lines are full. The limit of 1000 only ends
    // the loop if no key is ever refused, and the ASSERT_LT below then reports it. After the
    // break, typed still points to the refused letter, which is sent again further down.
    for (; typed < 1000; ++typed) {
        before = rich->toPlainText();
        type(words.at(typed % words.size()));
        if (rich->toPlainText() == before)
            break;
    }
    ASSERT_LT(typed, 1000) << "the two lines fill up";
    EXPECT_EQ(name->VisualLines().size(), 2u);
    EXPECT_EQ(rich->textCursor().position(), before.size());
    type(words.at(typed % words.size())); // the refused letter again
    // Pasting reaches the editor by another way than typing and must meet the same limit: the ten
    // letters are refused as a whole, not cut to what would fit.
    QApplication::clipboard()->setText(QStringLiteral("ragasztott"));
    QTest::keyClick(rich, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rich->toPlainText(), before);
    EXPECT_EQ(rich->textCursor().position(), before.size()) << "the caret stays";
    EXPECT_FALSE(name->m_bUpdating);
    name->EndEdit();
    Flush();
    EXPECT_EQ(name->GetValue(), before) << "nothing typed is dropped";
}

// Each click follows OnClicked(), which makes the field the user of the pane's list. The steps
// build on one another: the code 6910 left by the second click shows in the third that a founding
// deed does not touch the code field.
TEST_F(EditStdTeaor, PaneClicksFillTheFields)
{
    // The code field: code and name written, the focus stays in the code.
    ASSERT_TRUE(code->OnClicked());
    host.paneList->SelectItem(2);
    code->OnListItemSelected(2, 1);
    EXPECT_EQ(code->m_pEditor->Text(), QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
    EXPECT_FALSE(code->m_bUpdating);
    code->EndEdit();

    // The name field of an ordinary form: the name written, the code into the code field.
    ASSERT_TRUE(name->OnClicked());
    name->OnListItemSelected(4, 0);
    EXPECT_EQ(name->RichEditor()->toPlainText(), QStringLiteral("Jogi tevékenység"));
    EXPECT_EQ(code->m_strValue, QStringLiteral("6910"));
    name->EndEdit();

    // A founding deed: "code - name" in the name field, the code field left alone.
    doc.m_eFormDocType = kFormFoundingDeed;
    ASSERT_TRUE(name->OnClicked());
    name->OnListItemSelected(0, 0);
    EXPECT_EQ(name->RichEditor()->toPlainText(), QStringLiteral("0111 - Gabonafélék termesztése"));
    EXPECT_EQ(code->m_strValue, QStringLiteral("6910"));
    // Typing a whole code shows the joined text too.
    name->RichEditor()->setPlainText(QStringLiteral("6202"));
    EXPECT_EQ(name->RichEditor()->toPlainText(), QStringLiteral("6202 - Információtechnológiai szaktanácsadás"));
    name->EndEdit();
    EXPECT_EQ(name->GetValue(), QStringLiteral("6202 - Információtechnológiai szaktanácsadás"));
}

// A row whose name the name's two lines cannot hold, picked from the pane into either field or
// set from outside (as the host sets values): refused with a beep and a message, as typing it
// would be; nothing of the row goes in, the code field included.
TEST_F(EditStdTeaor, AnActivityNameTooLongForTheLinesIsRefusedWhole)
{
    const QString tooLong = QStringLiteral(
        "Díszítő- és építőkő, mészkő, gipsz, kréta, pala bányászata, valamint a kitermelt kő zúzása, "
        "őrlése, osztályozása, mosása és szállítása a bánya területén belül, és minden hasonló munka, "
        "amelyet a bánya üzemeltetője a saját gépeivel, a saját dolgozóival és a saját felelősségére "
        "végez, a kitermelés helyén vagy annak közvetlen közelében, évszaktól függetlenül");
    // Appended after the five rows of SetUp, so their positions stay valid and row 2 can still be
    // picked at the end.
    const int item = host.paneList->InsertItem(host.paneList->GetItemCount(), QStringLiteral("0811"));
    host.paneList->SetItemText(item, 1, tooLong);
    const QString refused = EditValueTooLongMessage();
    struct Case
    {
        const char* name;
        // The step under test; each one closes the edit it opened. A failed ASSERT inside leaves
        // only the lambda, so the checks after act() still run.
        std::function<void()> act;
    } cases[] = {
        {"picked while the code is edited", [&] {
             ASSERT_TRUE(code->OnClicked());
             code->OnListItemSelected(item, 1);
             EXPECT_EQ(code->m_pEditor->Text(), QStringLiteral("6910"));
             code->EndEdit();
         }},
        {"picked while the name is edited", [&] {
             ASSERT_TRUE(name->OnClicked());
             name->OnListItemSelected(item, 1);
             ASSERT_NE(name->RichEditor(), nullptr);
             EXPECT_EQ(name->RichEditor()->toPlainText(), QStringLiteral("Jogi tevékenység"));
             name->EndEdit();
         }},
        {"set from outside", [&] { EXPECT_FALSE(name->SetFullValue(tooLong)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the matching pair 6910 and "Jogi tevékenység". The message boxes
        // are cleared after this preparation, so the single one counted below comes from the step
        // itself.
        code->m_strValue = QStringLiteral("6910");
        ASSERT_TRUE(name->SetFullValue(QStringLiteral("Jogi tevékenység")));
        m_services->ClearMessageBoxes();
        c.act();
        Flush();
        EXPECT_EQ(code->m_strValue, QStringLiteral("6910"));
        EXPECT_EQ(name->GetValue(), QStringLiteral("Jogi tevékenység"));
        ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services->MessageBoxes()[0].content, refused);
    }
    // A row that fits still goes in whole.
    ASSERT_TRUE(code->OnClicked());
    code->OnListItemSelected(2, 1);
    code->EndEdit();
    EXPECT_EQ(code->m_strValue, QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
}

// A whole code typed or pasted over the code of a picked row, whose name the name's two lines
// cannot hold: the key (or paste) that completes it is refused with a beep and the message, the
// code keeps what it held before it (text and caret), the name stays the picked row's, and the
// filing XML never pairs that code with that name. A code whose name fits still fills the name.
TEST_F(EditStdTeaor, AWholeCodeWhoseNameDoesNotFitIsRefusedTypedOrPasted)
{
    const QString tooLong = QStringLiteral(
        "Díszítő- és építőkő, mészkő, gipsz, kréta, pala bányászata, valamint a kitermelt kő zúzása, "
        "őrlése, osztályozása, mosása és szállítása a bánya területén belül, és minden hasonló munka, "
        "amelyet a bánya üzemeltetője a saját gépeivel, a saját dolgozóival és a saját felelősségére "
        "végez, a kitermelés helyén vagy annak közvetlen közelében, évszaktól függetlenül");
    const int item = host.paneList->InsertItem(host.paneList->GetItemCount(), QStringLiteral("0811"));
    host.paneList->SetItemText(item, 1, tooLong);
    code->m_strXmlName = QStringLiteral("teaor:TEÁOR25");
    struct Case
    {
        const char* name;
        // Receives the open code editor, so that the text goes through real key events and not
        // through the field's own methods.
        std::function<void(CColorEdit*)> act;
        // Typing replaces the selected code by "0", "08" and "081"; only the last "1" makes it
        // whole and is refused, leaving "081" with the caret at 3. The paste is whole at once, so
        // nothing of it is taken and "6910" remains with the caret at 4.
        QString shown; // the code editor after the refusal
        int caret;
    } cases[] = {
        {"typed", [](CColorEdit* editor) { QTest::keyClicks(editor, QStringLiteral("0811")); }, QStringLiteral("081"), 3},
        {"pasted over the whole code", [](CColorEdit* editor) {
             QApplication::clipboard()->setText(QStringLiteral("0811"));
             QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
         }, QStringLiteral("6910"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(code->OnClicked());
        CColorEdit* editor = code->m_pEditor;
        ASSERT_NE(editor, nullptr);
        // Leaves the whole code selected, so that the first typed digit or the paste replaces it.
        // With a bare caret the four-character limit would stop the input before the name is
        // looked up.
        code->OnListItemSelected(4, 1); // "6910", "Jogi tevékenység": the whole code selected
        ASSERT_EQ(name->GetValue(), QStringLiteral("Jogi tevékenység"));
        m_services->ClearMessageBoxes();
        c.act(editor);
        Flush();
        EXPECT_EQ(editor->Text(), c.shown);
        EXPECT_EQ(code->m_strValue, c.shown);
        EXPECT_EQ(editor->textCursor().position(), c.caret) << "the caret as before the key";
        EXPECT_EQ(name->GetValue(), QStringLiteral("Jogi tevékenység"));
        ASSERT_EQ(m_services->MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services->MessageBoxes()[0].content, EditValueTooLongMessage());
        EXPECT_FALSE(code->m_bUpdating);
        code->EndEdit();
        // Read after EndEdit(), from the stored value: a refusal that only restored the editor's
        // text but had already stored 0811 would show up here.
        QString xml;
        ASSERT_TRUE(code->GetXmlText(xml));
        EXPECT_NE(xml, QStringLiteral("0811"));
    }
    // A whole code whose name fits still fills the name.
    ASSERT_TRUE(code->OnClicked());
    code->m_pEditor->selectAll();
    QTest::keyClicks(code->m_pEditor, QStringLiteral("6201"));
    code->EndEdit();
    EXPECT_EQ(code->m_strValue, QStringLiteral("6201"));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Számítógépes programozás"));
}

// Typing drops the letters one by one, so "6a2b01" becomes 6201. A paste is judged as a whole:
// "12ab" changes nothing, rather than leaving "12".
TEST_F(EditStdTeaor, CodeEditorTakesFourDigitsOnly)
{
    ASSERT_TRUE(code->OnClicked());
    CColorEdit* editor = code->m_pEditor;
    EXPECT_TRUE(editor->NumericOnly());
    EXPECT_EQ(editor->Limit(), 4);
    QTest::keyClicks(editor, QStringLiteral("6a2b01"));
    EXPECT_EQ(editor->Text(), QStringLiteral("6201"));
    QTest::keyClicks(editor, QStringLiteral("9"));
    EXPECT_EQ(editor->Text(), QStringLiteral("6201")) << "at most four";
    // Letters pasted into the code change nothing.
    editor->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    editor->paste();
    EXPECT_EQ(editor->Text(), QStringLiteral("6201"));
    QApplication::clipboard()->setText(QStringLiteral("4711"));
    editor->selectAll();
    editor->paste();
    EXPECT_EQ(editor->Text(), QStringLiteral("4711"));
    // Pasting a whole known code fills the name just as typing it does.
    EXPECT_EQ(name->GetValue(), QStringLiteral("Élelmiszer jellegű bolti vegyes kiskereskedelem"));
}

TEST_F(EditStdTeaor, ThePaneListIsNeverTheFields)
{
    const QRect where = host.paneList->geometry();
    ASSERT_TRUE(code->OnClicked());
    EXPECT_EQ(code->List(), nullptr) << "not the field's own lookup list";
    EXPECT_EQ(host.shownAutomatically, 1);
    // Zooming, repositioning and closing act on a field's own list. With the pane's list they must
    // do nothing, as it belongs to the frame and stays where the frame put it.
    code->SetZoom(1.5);
    code->RepositionList();
    code->CloseList();
    EXPECT_EQ(host.paneList->geometry(), where) << "never moved";
    edittest::TypeInto(code, QStringLiteral("47"));
    code->EndEdit();
    Flush();
    // The QPointer would read null had the field deleted the list. Ending the edit only releases
    // it: no owner in the list and no pane list in the field.
    ASSERT_NE(host.paneList, nullptr) << "never destroyed";
    EXPECT_TRUE(host.paneList->isVisible());
    EXPECT_EQ(host.paneList->Owner(), nullptr);
    EXPECT_EQ(code->PaneList(), nullptr);
    EXPECT_FALSE(g_strLastTeaorCode.isEmpty()) << "the top row is remembered";

    // Re-opening an empty code scrolls back to the remembered row.
    code->m_strValue.clear();
    const QString remembered = g_strLastTeaorCode;
    host.paneList->scrollToTop();
    ASSERT_TRUE(code->OnClicked());
    EXPECT_EQ(host.paneList->GetItemText(host.paneList->GetTopIndex(), 0), remembered);
    code->EndEdit();
    Flush();
}

TEST_F(EditStdTeaor, AFieldDestroyedWhileHoldingTheListLetsGo)
{
    ASSERT_TRUE(name->OnClicked());
    ASSERT_EQ(host.paneList->Owner(), static_cast<CVyxCtrlCommon*>(name));
    // Deleted in the middle of an edit, without EndEdit(), so the destructor itself must take the
    // field out of the list's owner. Otherwise the click below would be passed on to a destroyed
    // field.
    delete page->RemoveControl(name->GetId());
    name = nullptr;
    Flush();
    ASSERT_NE(host.paneList, nullptr);
    EXPECT_EQ(host.paneList->Owner(), nullptr);
    // A click in the pane reaches no field: the other field and the remembered row stay.
    const QString codeBefore = code->m_strValue;
    const QString lastBefore = g_strLastTeaorCode;
    // A real mouse click on row 1, passing through the list's own handling instead of calling the
    // field directly. With no owner set it must change neither the code nor the remembered row.
    QTest::mouseClick(host.paneList->viewport(), Qt::LeftButton, {},
                      host.paneList->visualRect(host.paneList->model()->index(1, 0)).center());
    Flush();
    EXPECT_EQ(code->m_strValue, codeBefore);
    EXPECT_EQ(g_strLastTeaorCode, lastBefore);
    EXPECT_EQ(host.paneList->Owner(), nullptr);
    EXPECT_EQ(code->m_pEditor, nullptr) << "no field was opened by the click";
}

TEST_F(EditStdTeaor, WithoutAPaneTheFieldsWorkAlone)
{
    // Clears the host's QPointer, so the field is given no list. Typing and storing the code must
    // still work, and with no top row to read, the remembered code stays as empty as SetUp left
    // it.
    delete host.paneList.data();
    ASSERT_TRUE(code->OnClicked());
    edittest::TypeInto(code, QStringLiteral("6201"));
    code->EndEdit();
    EXPECT_EQ(code->m_strValue, QStringLiteral("6201"));
    EXPECT_TRUE(g_strLastTeaorCode.isEmpty());
}

} // namespace
