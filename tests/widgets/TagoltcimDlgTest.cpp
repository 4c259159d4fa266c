// The structured-address dialog: its rows, loading and storing with their ownership, the
// clipboard, the postal-code and settlement lookups over a tiny definitions database, and its
// placement near the edges of the main window.

#include "config/CConfig.h"
#include "core/XMLTree.h"
#include "tests/config/ConfigTestSupport.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"
#include "widgets/MainWorkRect.h"
#include "widgets/ScreenDesignerClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class TagoltcimDlg : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        List(31, u"#Columns=1\n#ColumnName=Jelleg\nutca\nút\ntér\n"_s);
        List(34, u"#Columns=2\n#ColumnName=Kód,Ország\nHU|Magyarország\nAT|Ausztria\n"_s);
        List(35, u"#Columns=2\n#ColumnName=Irsz,Helyiség\n1055|Budapest\n2100|Gödöllő\n2463|Tárnok\n"
                 "2463|Sóskút\n9999|O'Brien\n"_s);
        QApplication::clipboard()->clear();
    }
    void List(int id, const QString& text)
    {
        CConfig::ParseListDefinition(*m_config, configtest::Utf16(text), u"lista%1.lst"_s.arg(id), id);
    }
    std::unique_ptr<CTagoltcimPropertyDlg> Open(const QString& addressXml = {}, bool country = true)
    {
        auto dialog = std::make_unique<CTagoltcimPropertyDlg>(800, 100, nullptr, m_config.get());
        if (!country)
            dialog->AllowCountryEdit(false);
        if (!addressXml.isEmpty()) {
            EXPECT_TRUE(dialog->LoadAddress(Parse(addressXml)));
        }
        dialog->show();
        return dialog;
    }
    static XMLNode* Parse(const QString& text)
    {
        XMLNode* root = nullptr;
        EXPECT_EQ(XMLTree::Shared().Parse(text, root), 0) << text.toStdString();
        return root;
    }
    // The user types into a row: the value changes and the grid reports it.
    static void Type(CTagoltcimPropertyDlg& dialog, int row, const QString& text)
    {
        ASSERT_NE(dialog.Row(row), nullptr) << row;
        dialog.Grid()->CommitText(dialog.Row(row), text);
    }
    static QString Value(CTagoltcimPropertyDlg& dialog, int row)
    {
        return dialog.Row(row) ? dialog.Row(row)->GetValue().toString() : u"<none>"_s;
    }
    int Current(CTagoltcimPropertyDlg& dialog) const
    {
        CMFCPropertyGridPropertyX* p = dialog.Grid()->GetCurrentProperty();
        return p ? int(p->GetData()) : -1;
    }
    std::vector<QString> Messages() const
    {
        std::vector<QString> texts;
        for (const auto& box : m_services->MessageBoxes())
            texts.push_back(box.content.isEmpty() ? box.mainInstruction : box.content);
        return texts;
    }
};

const QString kAddress = u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország><tc:Irsz>1055</tc:Irsz>"
                         u"<tc:Hely>Budapest</tc:Hely><tc:Hsz>2</tc:Hsz></tc:TagoltCím>"_s;

} // namespace

TEST(TagoltcimNames, ElementMapAndPrefixing)
{
    EXPECT_EQ(TagoltcimElementMap().size(), 11u);
    EXPECT_EQ(TagoltcimElementName(0), u"orszag:Ország"_s);
    EXPECT_EQ(TagoltcimElementName(10), u"tc:Ajtó"_s);
    EXPECT_EQ(TagoltcimElementName(11), QString());
    EXPECT_EQ(TagoltcimRowCaption(1), u"Irányítószám"_s);

    XMLTree& xml = XMLTree::Shared();
    XMLNode* root = nullptr;
    ASSERT_EQ(xml.Parse(u"<Value><TagoltCím><Ország>HU</Ország><Irsz>1</Irsz><Más/></TagoltCím></Value>"_s, root), 0);
    AddTagoltcimPrefixes(root);
    const XMLNode* address = FindTagoltcimElement(root);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->GetChild(0)->GetName(), u"orszag:Ország"_s);
    EXPECT_EQ(address->GetChild(1)->GetName(), u"tc:Irsz"_s);
    EXPECT_EQ(address->GetChild(2)->GetName(), u"Más"_s);
    xml.DeleteNode(root);
}

TEST_F(TagoltcimDlg, RowsOptionsAndLoadedValues)
{
    auto dialog = Open(kAddress);
    EXPECT_EQ(dialog->objectName(), u"314"_s);
    EXPECT_EQ(dialog->windowTitle(), u"Tagolt cím"_s);
    ASSERT_EQ(dialog->Grid()->GetPropertyCount(), 11);
    EXPECT_EQ(dialog->Row(0)->GetName(), u"Országkód"_s);
    EXPECT_EQ(Value(*dialog, 0), u"HU"_s);
    EXPECT_EQ(Value(*dialog, 2), u"Budapest"_s);
    EXPECT_EQ(Value(*dialog, 6), u"2"_s);
    EXPECT_EQ(Value(*dialog, 9), QString());
    EXPECT_EQ(dialog->Row(0)->Options(), (QStringList{u"Ausztria"_s, u"Magyarország"_s}));
    EXPECT_EQ(dialog->Row(5)->Options(), (QStringList{u"tér"_s, u"út"_s, u"utca"_s}));
    // The grid's captions; loaded values are shown as changed.
    EXPECT_EQ(dialog->Grid()->Tree()->headerItem()->text(0), u"Megnevezés"_s);
    EXPECT_EQ(dialog->Grid()->Tree()->headerItem()->text(1), u"Beállítás"_s);
    EXPECT_TRUE(dialog->Grid()->IsMarkModifiedProperties());
    EXPECT_TRUE(dialog->Row(1)->IsModified());
    EXPECT_FALSE(dialog->Row(9)->IsModified());
    // Without the country row there are ten rows.
    auto plain = Open(kAddress, false);
    EXPECT_EQ(plain->Grid()->GetPropertyCount(), 10);
    EXPECT_EQ(plain->Row(0), nullptr);
}

TEST_F(TagoltcimDlg, LoadAndStoreKeepOwnershipAndRefuseForeignXml)
{
    auto dialog = Open(kAddress, false);
    // Not an address: refused, the rows and the kept address stay.
    EXPECT_FALSE(dialog->LoadAddress(Parse(u"<Valami><tc:Irsz>9</tc:Irsz></Valami>"_s)));
    EXPECT_EQ(Value(*dialog, 1), u"1055"_s);
    Type(*dialog, 9, u"fsz"_s);
    XMLNode*& kept = dialog->StoreAddress();
    ASSERT_NE(kept, nullptr);
    QString text;
    XMLTree::Shared().ToString(kept, text, {}, {}, -1);
    text.remove(u'\r');
    text.remove(u'\n');
    // The hidden country stays; each non-empty part once, in row order.
    EXPECT_EQ(text, u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely>"
                    u"<tc:Hsz>2</tc:Hsz><tc:Szint>fsz</tc:Szint></tc:TagoltCím>"_s);
    // The caller may take the node.
    XMLNode* taken = kept;
    kept = nullptr;
    XMLTree::Shared().DeleteNode(taken);
    EXPECT_EQ(dialog->StoreAddress(), nullptr);
}

TEST_F(TagoltcimDlg, CopyPasteAndSaveStoreEachPartOnce)
{
    auto dialog = Open(kAddress);
    dialog->OnCommand(CTagoltcimPropertyDlg::kCmdCopy);
    ASSERT_TRUE(DesignerClipboardHasText());
    const QString copied = DesignerClipboardText();
    EXPECT_FALSE(copied.contains(u'\n'));
    EXPECT_TRUE(copied.startsWith(u"<tc:TagoltCím><orszag:Ország>HU</orszag:Ország>"_s)) << copied.toStdString();

    auto other = Open();
    EXPECT_TRUE(other->IsCommandEnabled(CTagoltcimPropertyDlg::kCmdPaste));
    other->OnCommand(CTagoltcimPropertyDlg::kCmdPaste);
    EXPECT_EQ(Value(*other, 1), u"1055"_s);
    other->OnCommand(CTagoltcimPropertyDlg::kCmdSave);
    EXPECT_EQ(other->result(), int(platform::IDOK));
    QString stored;
    XMLTree::Shared().ToString(other->StoreAddress(), stored, {}, {}, -1);
    stored.remove(u'\r');
    stored.remove(u'\n');
    EXPECT_EQ(stored, copied);

    // Garbage on the clipboard changes nothing.
    for (const QString& bad : {u"nem xml"_s, u"<a><b></a>"_s, u"<Más/>"_s}) {
        PutDesignerClipboardText(bad);
        other->OnCommand(CTagoltcimPropertyDlg::kCmdPaste);
        EXPECT_EQ(Value(*other, 1), u"1055"_s) << bad.toStdString();
    }
    // Exit frees the kept address and cancels.
    other->OnCommand(CTagoltcimPropertyDlg::kCmdExit);
    EXPECT_EQ(other->result(), int(platform::IDCANCEL));
    EXPECT_EQ(other->StoreAddress(), nullptr);
}

TEST_F(TagoltcimDlg, PostalCodeAndSettlementFillEachOther)
{
    auto dialog = Open();
    // A code with one settlement fills it and jumps to the district.
    Type(*dialog, 1, u" 2100 "_s);
    EXPECT_EQ(Value(*dialog, 2), u"Gödöllő"_s);
    EXPECT_TRUE(dialog->Row(2)->IsModified());
    EXPECT_EQ(Current(*dialog), 3);
    EXPECT_EQ(CTagoltcimPropertyDlg::s_nFilledByLookup, 2);
    // The settlement's own report after the fill only clears the mark.
    Type(*dialog, 2, u"Gödöllő "_s);
    EXPECT_EQ(CTagoltcimPropertyDlg::s_nFilledByLookup, -1);
    EXPECT_EQ(Value(*dialog, 1), u" 2100 "_s);
    // A code with two settlements offers both and preselects the first.
    Type(*dialog, 1, u"2463"_s);
    EXPECT_EQ(dialog->Row(2)->Options(), (QStringList{u"Tárnok"_s, u"Sóskút"_s}));
    EXPECT_EQ(Value(*dialog, 2), u"Tárnok"_s);
    EXPECT_EQ(Current(*dialog), 2);
    CTagoltcimPropertyDlg::s_nFilledByLookup = -1;
    // A settlement fills its code; a quote is matched like any character.
    Type(*dialog, 2, u"O'Brien"_s);
    EXPECT_EQ(Value(*dialog, 1), u"9999"_s);
    EXPECT_EQ(CTagoltcimPropertyDlg::s_nFilledByLookup, 1);
    EXPECT_TRUE(Messages().empty());
    CTagoltcimPropertyDlg::s_nFilledByLookup = -1;
    // Unknown ones: the messages, the row as typed.
    Type(*dialog, 1, u"0000"_s);
    Type(*dialog, 2, u"Sehol"_s);
    EXPECT_EQ(Messages(), (std::vector<QString>{u"Hibás irányítószám!"_s, u"Hibás helyiségnév!"_s}));
    EXPECT_EQ(Value(*dialog, 2), u"Sehol"_s);
    // A country name becomes its code; a foreign address looks nothing up.
    Type(*dialog, 0, u"Ausztria"_s);
    EXPECT_EQ(Value(*dialog, 0), u"AT"_s);
    EXPECT_EQ(Current(*dialog), 1);
    m_services->ClearMessageBoxes();
    Type(*dialog, 1, u"1010"_s);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Current(*dialog), 2);
}

// Return moves the current row on; a click on that row's value then takes every key typed, in
// a plain row and in one with a list, and so does the row when the keys follow Return at once.
TEST_F(TagoltcimDlg, AClickOnTheCurrentRowsValueTakesEveryKey)
{
    auto dialog = Open();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTreeWidget* tree = dialog->Grid()->Tree();
    // A click where the user sees the row's value: whatever widget lies there takes it.
    const auto clickValue = [&](int row) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !item; ++it)
            if (dialog->Grid()->GetCurrentProperty() && (*it)->text(0) == dialog->Row(row)->GetName())
                item = *it;
        ASSERT_NE(item, nullptr);
        QApplication::processEvents();
        const QPoint place = tree->visualItemRect(item).center() + QPoint(tree->columnWidth(0) / 2 + 4, 0);
        QWidget* target = tree->viewport();
        if (QWidget* child = target->childAt(place))
            target = child;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(tree->viewport(), place));
    };
    const auto typeAndReturn = [](const QString& keys) {
        for (const QChar c : keys)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    struct Case
    {
        int from;
        const char* typed;
        int current;
        const char* keys;
        bool click;
    } cases[] = {
        {1, "2100", 3, "XI", true}, // the code fills the settlement and moves on to the district
        {4, "Kis", 5, "utca", true},
        {6, "7", 7, "AB", true},
        {8, "C", 9, "3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        clickValue(c.from);
        typeAndReturn(QString::fromLatin1(c.typed));
        ASSERT_EQ(Current(*dialog), c.current);
        if (c.click)
            clickValue(c.current);
        typeAndReturn(QString::fromLatin1(c.keys));
        EXPECT_EQ(Value(*dialog, c.current), QString::fromLatin1(c.keys));
    }
}

// By keys alone, as in a grid: on a row reached by Return or an arrow key the first key edits the
// row's value (a character replaces it, Backspace and Delete clear it, F2 keeps it with the caret
// at its end) and every later key reaches the editor. A settlement the postal code filled in,
// typed over, stays one settlement.
TEST_F(TagoltcimDlg, ByKeysAloneTheFirstKeyOnAReachedRowEditsItsValue)
{
    auto dialog = Open();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTreeWidget* tree = dialog->Grid()->Tree();
    // The postal code's row made current by a click on its caption: the list has the focus.
    QTreeWidgetItem* postal = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it && !postal; ++it)
        if ((*it)->text(0) == dialog->Row(1)->GetName())
            postal = *it;
    ASSERT_NE(postal, nullptr);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(postal).topLeft() + QPoint(20, 5));
    ASSERT_EQ(Current(*dialog), 1);
    // Keys: a character as typed; '|' Return, '^' Up, 'v' Down, '<' Backspace, '#' Delete, '@' F2.
    const auto keys = [](const char* typed) {
        for (const char* c = typed; *c; ++c) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            switch (*c) {
            case '|': QTest::keyClick(target, Qt::Key_Return); break;
            case '^': QTest::keyClick(target, Qt::Key_Up); break;
            case 'v': QTest::keyClick(target, Qt::Key_Down); break;
            case '<': QTest::keyClick(target, Qt::Key_Backspace); break;
            case '#': QTest::keyClick(target, Qt::Key_Delete); break;
            case '@': QTest::keyClick(target, Qt::Key_F2); break;
            default: QTest::keyClick(target, *c); break;
            }
            QApplication::processEvents();
        }
    };
    struct Step
    {
        const char* keys;
        int row;          // the row whose value is checked
        const char* value;
        int current;      // the current row afterwards
    } steps[] = {
        {"1055|", 2, "Budapest", 3},   // the code fills the settlement and moves on to the district
        {"^Budapest|", 2, "Budapest", 2}, // typed over, not appended (unchanged: no move)
        {"vvvv7|", 6, "7", 7},
        {"^<9|", 6, "9", 7},            // Backspace clears the whole value, then "9"
        {"AB|", 7, "AB", 8},
        {"^<<D|", 7, "D", 8},
        {"^#|", 7, "", 8},              // Delete clears it
        {"^^@0|", 6, "90", 7},          // F2 keeps the value, the caret at its end
        {"^@<1|", 6, "91", 7},          // F2, then Backspace takes the last character only
        {"^^xy|", 5, "xy", 6},          // the row with a list of kinds
        {"^zz|", 5, "zz", 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        keys(step.keys);
        EXPECT_EQ(Value(*dialog, step.row), QString::fromLatin1(step.value));
        EXPECT_EQ(Current(*dialog), step.current);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TagoltcimDlg, AStaleLookupMarkDoesNotSkipTheNextDialogsLookup)
{
    CTagoltcimPropertyDlg::s_nFilledByLookup = 1;
    auto dialog = Open(u"<tc:TagoltCím/>"_s, false);
    Type(*dialog, 1, u"1055"_s);
    EXPECT_EQ(Value(*dialog, 2), u"Budapest"_s);
}

TEST_F(TagoltcimDlg, MissingListsSwitchOptionsAndLookupsOff)
{
    // A configuration without lists: no options, no lookups, no messages.
    CConfig empty;
    CTagoltcimPropertyDlg dialog(800, 100, nullptr, &empty);
    dialog.show();
    EXPECT_TRUE(dialog.Row(5)->Options().isEmpty());
    dialog.Grid()->CommitText(dialog.Row(1), u"1055"_s);
    EXPECT_EQ(Value(dialog, 2), QString());
    EXPECT_TRUE(Messages().empty());
    // A postal-code list of one column (or a second definition of it): off as well.
    List(35, u"#Columns=1\n#ColumnName=Irsz\n1055\n"_s);
    auto shortList = Open({}, false);
    Type(*shortList, 1, u"1055"_s);
    EXPECT_EQ(Value(*shortList, 2), QString());
    EXPECT_TRUE(Messages().empty());
}

TEST(TagoltcimPlacement, OpensLeftOfThePointAndAwayFromTheEdges)
{
    const QRect work(0, 0, 1000, 800);
    const QSize size(300, 200);
    struct Case
    {
        int x, y;
        QPoint expected;
    };
    const Case cases[] = {
        {500, 100, {200, 100}},  // left of the point, below it
        {500, 600, {200, 400}},  // y + height reaches the bottom: above
        {500, 599, {200, 599}},  // just fits
        {1000, 100, {650, 100}}, // right edge reached: 50 px steps left
        {1100, 700, {650, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTagoltcimPropertyDlg::PlaceDialog(c.x, c.y, size, work), c.expected) << c.x << ',' << c.y;
}
