// The property grid: the number reader, rows and their editors by name, one report per change,
// refills from inside a report, nested groups, the font conversion and the font dialog.

#include "widgets/CMFCPropertyGridCtrlX.h"

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Row = CMFCPropertyGridPropertyX;

TEST(PropertyGridNumbers, ReadsDecimalCommaAndStopsAtAnyOtherCharacter)
{
    struct Case
    {
        const char* text;
        double value;
    } cases[] = {
        {"12,34", 12.34}, {"12.34", 12}, {"abc", 0}, {"", 0},      {"  -3,5x", -3.5}, {"+7", 7},
        {",5", 0.5},      {",", 0},      {"1e5", 1}, {"0,001", 0.001}, {"- 4", 0},   {"99999999999", 99999999999.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(GridTextToNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(GridTextToInt(QStringLiteral("12,99")), 12);
    EXPECT_EQ(GridTextToInt(QStringLiteral("-12,99")), -12);
    EXPECT_EQ(GridTextToInt(QStringLiteral("99999999999")), INT_MAX);
}

TEST(PropertyGridRows, IntegerTextToVarKeepsTheType)
{
    Row row(QStringLiteral("Szöveghossz"), QVariant(5), {}, 82);
    ASSERT_EQ(row.GetKind(), Row::kInt);
    EXPECT_TRUE(row.TextToVar(QStringLiteral("abc")));
    EXPECT_EQ(row.GetValue().typeId(), QMetaType::Int);
    EXPECT_EQ(row.GetValue().toInt(), 0);
    row.TextToVar(QStringLiteral("17,9"));
    EXPECT_EQ(row.GetValue().toInt(), 17);
}

class PropertyGridTest : public testing::Test
{
protected:
    PropertyGridTest()
    {
        grid.resize(360, 480);
        grid.show();
    }
    // Makes the row current (its editor opens) and finds the editor by its name.
    template <class T>
    T* Editor(int id)
    {
        grid.EditProperty(grid.FindItemByData(std::uintptr_t(id)));
        return grid.findChild<T*>(QStringLiteral("prop_%1").arg(id));
    }
    // Group "Objektum" with a text row, a nested collapsed group, a boolean and an options row.
    void Fill()
    {
        auto* group = new Row(QStringLiteral("Objektum"));
        group->AddSubItem(new Row(QStringLiteral("Név"), QStringLiteral("Edit_1000"), {}, 3));
        auto* pos = new Row(QStringLiteral("Pozíció"));
        pos->AddSubItem(new Row(QStringLiteral("X"), QStringLiteral("10,00"), {}, 7));
        pos->Expand(false);
        group->AddSubItem(pos);
        group->AddSubItem(new Row(QStringLiteral("Látható"), QVariant(true), {}, 14));
        auto* opt = new Row(QStringLiteral("Vízszintes"), QStringLiteral("Balra"), {}, 76);
        for (const char* o : {"Balra", "Középre", "Jobbra"})
            opt->AddOption(QString::fromUtf8(o));
        opt->AllowEdit(false);
        group->AddSubItem(opt);
        grid.AddProperty(group);
    }

    CMFCPropertyGridCtrlX grid;
};

TEST_F(PropertyGridTest, EditorsByNameReportOnceForAChangeAndNeverForTheSameValue)
{
    Fill();
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    auto* name = Editor<QLineEdit>(3);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Edit_1000"));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Vezeteknev"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    auto* reported = spy.at(0).at(0).value<Row*>();
    EXPECT_EQ(reported->GetData(), 3u);
    EXPECT_EQ(reported->GetValue().toString(), QStringLiteral("Vezeteknev"));
    // The same text again, and moving on to another row: no report; one editor at a time.
    QTest::keyClick(name, Qt::Key_Return);
    Editor<QLineEdit>(7)->setFocus();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(grid.EditorOf(grid.FindItemByData(3)), nullptr);
    EXPECT_EQ(grid.findChild<QLineEdit*>(QStringLiteral("prop_3")), nullptr);
    EXPECT_EQ(grid.Tree()->topLevelItem(0)->child(0)->text(1), QStringLiteral("Vezeteknev"));

    // Boolean: "Hamis" chosen.
    auto* visible = Editor<QComboBox>(14);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->currentText(), QStringLiteral("Igaz"));
    visible->setCurrentIndex(1);
    emit visible->activated(1);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(grid.FindItemByData(14)->GetValue().toBool());
}

TEST_F(PropertyGridTest, HeaderCaptionsYesNoLabelsAndBoldChangedValues)
{
    Fill();
    EXPECT_EQ(grid.Tree()->headerItem()->text(0), QStringLiteral("Tulajdonság"));
    grid.EnableHeaderCtrl(true, QStringLiteral("Megnevezés"), QStringLiteral("Beállítás"));
    EXPECT_EQ(grid.Tree()->headerItem()->text(1), QStringLiteral("Beállítás"));
    EXPECT_FALSE(grid.Tree()->isHeaderHidden());
    grid.EnableHeaderCtrl(false);
    EXPECT_TRUE(grid.Tree()->isHeaderHidden());

    // The labels reach shown rows and an open editor, and an edit reads them.
    auto* visible = Editor<QComboBox>(14);
    ASSERT_NE(visible, nullptr);
    grid.SetBoolLabels(QStringLiteral("igaz"), QStringLiteral("hamis"));
    QTreeWidgetItem* item = grid.Tree()->topLevelItem(0)->child(2);
    EXPECT_EQ(item->text(1), QStringLiteral("igaz"));
    visible = grid.findChild<QComboBox*>(QStringLiteral("prop_14"));
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->itemText(1), QStringLiteral("hamis"));
    EXPECT_TRUE(grid.CommitText(grid.FindItemByData(14), QStringLiteral("hamis")));
    EXPECT_FALSE(grid.FindItemByData(14)->GetValue().toBool());
    EXPECT_FALSE(grid.CommitText(grid.FindItemByData(14), QStringLiteral("Hamis"))); // the old label is no value

    // Changed values are bold only while marking is on; committed or reset they are plain again.
    EXPECT_FALSE(item->font(1).bold());
    grid.MarkModifiedProperties(true);
    EXPECT_TRUE(item->font(1).bold());
    EXPECT_TRUE(visible->font().bold());
    EXPECT_FALSE(grid.Tree()->topLevelItem(0)->child(0)->font(1).bold());
    grid.ResetOriginalValues();
    EXPECT_TRUE(grid.FindItemByData(14)->GetValue().toBool());
    EXPECT_FALSE(item->font(1).bold());
    grid.CommitText(grid.FindItemByData(3), QStringLiteral("Új név"));
    EXPECT_TRUE(grid.Tree()->topLevelItem(0)->child(0)->font(1).bold());
    grid.CommitModifiedValues();
    EXPECT_FALSE(grid.Tree()->topLevelItem(0)->child(0)->font(1).bold());
    EXPECT_EQ(grid.FindItemByData(3)->GetOriginalValue().toString(), QStringLiteral("Új név"));
}

TEST_F(PropertyGridTest, ListOnlyRowsRefuseUnmatchedCaptions)
{
    Fill();
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    Row* row = grid.FindItemByData(76);
    EXPECT_FALSE(grid.CommitText(row, QStringLiteral("balra")));
    EXPECT_FALSE(grid.CommitText(row, QStringLiteral("Balra")));
    EXPECT_TRUE(grid.CommitText(row, QStringLiteral("Jobbra")));
    EXPECT_EQ(spy.count(), 1);
    auto* box = Editor<QComboBox>(76);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), QStringLiteral("Jobbra"));
}

// A read-only grid shows its values and takes no change: typing into a text row is refused
// (its text can still be selected), the other editors are off, and no commit reports; an editor
// open when the grid turns read-only follows at once, and editing works again afterwards.
TEST_F(PropertyGridTest, ReadOnlyGridRefusesEveryChange)
{
    Fill();
    const CLogFont lf = CLogFont::PointFont(90, QStringLiteral("DejaVu Sans"), 96);
    auto* font = Row::NewFont(QStringLiteral("Betűkészlet"), lf, 0x000000, {}, 75);
    grid.AddProperty(font);
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    auto* open = Editor<QLineEdit>(3);
    ASSERT_NE(open, nullptr);
    grid.SetReadOnly(true);
    auto* name = grid.findChild<QLineEdit*>(QStringLiteral("prop_3"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(name->isEnabled());
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Vezeteknev"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(grid.FindItemByData(3)->GetValue().toString(), QStringLiteral("Edit_1000"));
    for (int id : {14, 76}) {
        auto* box = Editor<QComboBox>(id);
        ASSERT_NE(box, nullptr) << id;
        EXPECT_FALSE(box->isEnabled()) << id;
    }
    EXPECT_FALSE(grid.CommitText(grid.FindItemByData(3), QStringLiteral("Más")));
    EXPECT_FALSE(grid.CommitText(grid.FindItemByData(14), grid.FalseLabel()));
    EXPECT_FALSE(grid.CommitText(grid.FindItemByData(76), QStringLiteral("Jobbra")));
    auto* button = Editor<QPushButton>(75);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(grid.CommitFont(font, CLogFont::PointFont(120, QStringLiteral("DejaVu Sans"), 96), 0xFF0000));
    EXPECT_EQ(font->GetColor(), 0x000000u);
    EXPECT_EQ(spy.count(), 0);

    // A letter typed on the rows goes to the current row's editor, which takes none now.
    grid.SetCurrentProperty(grid.FindItemByData(3));
    grid.Tree()->setFocus();
    QTest::keyClicks(grid.Tree(), QStringLiteral("x"));
    EXPECT_EQ(grid.FindItemByData(3)->GetValue().toString(), QStringLiteral("Edit_1000"));
    EXPECT_EQ(spy.count(), 0);

    grid.SetReadOnly(false);
    name = Editor<QLineEdit>(3);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isReadOnly());
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Uj"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(grid.FindItemByData(3)->GetValue().toString(), QStringLiteral("Uj"));
}

// A letter typed on the rows while a row that takes no text is current (its editor a read-only
// text) is passed back by the editor and not handed to it again.
TEST_F(PropertyGridTest, LetterOnARowThatTakesNoTextLeavesItAsItIs)
{
    auto* id = new Row(QStringLiteral("ID"), QVariant(1001), {}, 2);
    id->AllowEdit(false);
    grid.AddProperty(id);
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    auto* editor = Editor<QLineEdit>(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    grid.Tree()->setFocus();
    QTest::keyClicks(grid.Tree(), QStringLiteral("ab"));
    EXPECT_EQ(id->GetValue().toInt(), 1001);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PropertyGridTest, FindsSubItemsInNestedGroupsAndKeepsCollapsedState)
{
    Fill();
    EXPECT_EQ(grid.FindItemByData(7, false), nullptr);
    Row* x = grid.FindItemByData(7);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetParent()->GetName(), QStringLiteral("Pozíció"));
    EXPECT_FALSE(x->GetParent()->IsExpanded());
    QTreeWidgetItem* top = grid.Tree()->topLevelItem(0);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_FALSE(top->child(1)->isExpanded());
    EXPECT_EQ(grid.FindItemByData(999), nullptr);
}

TEST_F(PropertyGridTest, RefillDuringTheReportKeepsTheReportedRowAlive)
{
    Fill();
    int refills = 0;
    QString seen;
    QObject::connect(&grid, &CMFCPropertyGridCtrlX::propertyChanged, &grid, [&](Row* row) {
        grid.RemoveAll();
        Fill();
        ++refills;
        seen = row->GetValue().toString(); // the row removed above is still valid here
    });
    EXPECT_TRUE(grid.CommitText(grid.FindItemByData(3), QStringLiteral("Új")));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(seen, QStringLiteral("Új"));
    EXPECT_EQ(grid.GetPropertyCount(), 1);
    // The new rows show the refilled values and have fresh editors.
    EXPECT_EQ(Editor<QLineEdit>(3)->text(), QStringLiteral("Edit_1000"));
}

TEST_F(PropertyGridTest, RefillFromTheOpenEditorsOwnCommit)
{
    Fill();
    int refills = 0;
    QObject::connect(&grid, &CMFCPropertyGridCtrlX::propertyChanged, &grid, [&](Row*) {
        grid.RemoveAll();
        Fill();
        ++refills;
    });
    auto* name = Editor<QLineEdit>(3);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Uj"));
    QTest::keyClick(name, Qt::Key_Return); // the editor's own signal empties the grid
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(grid.GetPropertyCount(), 1);
    auto* fresh = Editor<QLineEdit>(3);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(), QStringLiteral("Edit_1000"));
    EXPECT_EQ(grid.findChildren<QLineEdit*>(QStringLiteral("prop_3")).size(), 1);
}

TEST_F(PropertyGridTest, IntegerRowReadsNonNumbersAsZero)
{
    auto* row = new Row(QStringLiteral("Tizedesjegyek"), QVariant(2), {}, 84);
    grid.AddProperty(row);
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    EXPECT_TRUE(grid.CommitText(row, QStringLiteral("x")));
    EXPECT_EQ(row->GetValue().toInt(), 0);
    EXPECT_EQ(Editor<QLineEdit>(84)->text(), QStringLiteral("0"));
    EXPECT_FALSE(grid.CommitText(row, QStringLiteral("0,7")));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PropertyGridTest, PaintLockNests)
{
    grid.LockPaint();
    grid.LockPaint();
    grid.UnlockPaint();
    EXPECT_TRUE(grid.IsPaintLocked());
    grid.UnlockPaint();
    EXPECT_FALSE(grid.IsPaintLocked());
    grid.UnlockPaint(); // an extra unlock changes nothing
    EXPECT_FALSE(grid.IsPaintLocked());
}

TEST(PropertyGridFont, ChosenFontBecomesLogFontKeepingOtherNumbers)
{
    CLogFont base;
    base.lfHeight = -12;
    base.lfCharSet = 238;
    base.lfQuality = 5;
    base.lfPitchAndFamily = 18;
    base.lfWidth = 3;
    struct Case
    {
        double points;
        bool bold;
        int height;
        int weight;
    } cases[] = {{9, true, -12, 700}, {10, false, -13, 400}, {8, false, -11, 400}, {12, true, -16, 700}};
    for (const Case& c : cases) {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(c.points);
        font.setBold(c.bold);
        font.setItalic(true);
        const CLogFont lf = QFontToLogFont(font, base);
        EXPECT_EQ(lf.lfHeight, c.height) << c.points;
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, 1);
        EXPECT_EQ(lf.lfCharSet, 238);
        EXPECT_EQ(lf.lfQuality, 5);
        EXPECT_EQ(lf.lfPitchAndFamily, 18);
        EXPECT_EQ(lf.lfWidth, 3);
        EXPECT_EQ(lf.FaceName(), QStringLiteral("DejaVu Serif"));
    }
    EXPECT_EQ(FontDialogPresetColors().size(), 16u);
}

TEST_F(PropertyGridTest, FontRowOpensTheDialogAndReportsFontAndColour)
{
    CLogFont lf = CLogFont::PointFont(90, QStringLiteral("DejaVu Sans"), 96);
    auto* row = Row::NewFont(QStringLiteral("Betűkészlet"), lf, 0x000000, {}, 75);
    grid.AddProperty(row);
    QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    auto* button = Editor<QPushButton>(75);
    ASSERT_NE(button, nullptr);
    // The button covers the whole value cell: the row's own swatch never shows beside it.
    QTreeWidget* tree = grid.Tree();
    QCoreApplication::processEvents();
    const QModelIndex cell = tree->model()->index(tree->topLevelItemCount() - 1, 1);
    EXPECT_EQ(button->geometry(), tree->visualRect(cell));
    bool driven = false;
    QTimer::singleShot(50, &grid, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* color = dialog->findChild<QComboBox*>(QStringLiteral("fontColor"));
        auto* chooser = dialog->findChild<QFontDialog*>(QStringLiteral("fontChooser"));
        QFont f = chooser->currentFont();
        f.setPointSize(12);
        chooser->setCurrentFont(f);
        color->setCurrentIndex(12); // "Kék"
        driven = true;
        dialog->accept();
    });
    button->click();
    ASSERT_TRUE(driven);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(row->GetColor(), 0xFF0000u);
    EXPECT_EQ(row->GetLogFont().lfHeight, -16);
    EXPECT_EQ(row->GetLogFont().lfCharSet, lf.lfCharSet);
}

// The font dialog as the program shows it (Qt's Hungarian texts loaded): it opens on the stored
// style (bold as bold, italic as italic, whatever the family calls its styles; the plain style
// rather than its condensed twin), the style the user picks is stored (bold taken off too, on
// the same face, another face and a face this machine lacks), the face picked is stored also
// when it is the substitute the dialog opened on, and what the user leaves alone stays as
// stored, whichever way the dialog is accepted. A face picked alone (clicked or typed) shows and
// keeps the weight and slant stored or picked, whatever style the new family lists first. A
// family of one style that lacks the stored one (bold, a regular-only face) stores the style
// shown, drawn as shown, also when the dialog is opened again on it; a click on that style,
// already current, counts as picked: on a face this machine lacks that opens on such a family,
// the click alone stores that style.
TEST_F(PropertyGridTest, FontDialogOpensOnTheStoredStyleAndStoresTheChosenOne)
{
    QTranslator qtHungarian;
    ASSERT_TRUE(qtHungarian.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qtHungarian);
    QCoreApplication::processEvents(); // the language change reaches the widgets now, as at start-up
    const auto font = [](const char* face, int weight, int italic) {
        CLogFont lf = CLogFont::PointFont(90, QString::fromLatin1(face), 96);
        lf.lfWeight = weight;
        lf.lfItalic = std::uint8_t(italic);
        lf.lfCharSet = 238;
        lf.lfQuality = 5;
        lf.lfPitchAndFamily = 18;
        return lf;
    };
    const CLogFont missingBold = font("Times New Roman", 700, 0); // the sample's labels
    const CLogFont serifBold = font("Liberation Serif", 700, 0);
    const CLogFont serifItalic = font("Liberation Serif", 400, 1);
    const CLogFont serifRegular = font("Liberation Serif", 400, 0);
    ASSERT_FALSE(QFontDatabase::hasFamily(missingBold.FaceName()));
    ASSERT_TRUE(QFontDatabase::hasFamily(serifBold.FaceName()));
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")));
    // An installed family of one upright regular style (a machine's math or symbol face).
    QString noBoldFamily;
    for (const QString& family : QFontDatabase::families()) {
        const QStringList styles = QFontDatabase::styles(family);
        if (QFontDatabase::isPrivateFamily(family) || styles.size() != 1)
            continue;
        const QFont only = QFontDatabase::font(family, styles.front(), 12);
        if (only.weight() < QFont::DemiBold && only.style() == QFont::StyleNormal) {
            noBoldFamily = family;
            break;
        }
    }
    ASSERT_FALSE(noBoldFamily.isEmpty()) << "no installed family of one regular style";
    // A face this machine lacks that opens on a family of one regular style (the machine's font
    // aliases send math faces there); empty when no such face is found.
    QString missingOneStyle;
    for (const char* face : {"Cambria Math", "STIX Two Math", "Latin Modern Math", "XITS Math"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(face)))
            continue;
        const QString substitute = QFontInfo(LogFontToQFont(font(face, 700, 0))).family();
        const QStringList styles = QFontDatabase::styles(substitute);
        if (styles.size() == 1 && QFontDatabase::font(substitute, styles.front(), 12).weight() < QFont::DemiBold) {
            missingOneStyle = QString::fromLatin1(face);
            break;
        }
    }
    const CLogFont noBoldBold = font(noBoldFamily.toUtf8().constData(), 700, 0);
    const CLogFont sansBook = font("DejaVu Sans", 400, 0);
    auto* row = Row::NewFont(QStringLiteral("Betűkészlet"), missingBold, 0x000000, {}, 75);
    grid.AddProperty(row);
    // The chooser's parts as the user reaches them: a list or field by the caption of its label.
    const auto part = [](QFontDialog* chooser, const QString& caption) -> QAbstractItemView* {
        for (QLabel* label : chooser->findChildren<QLabel*>())
            if (label->text() == caption)
                return qobject_cast<QAbstractItemView*>(label->buddy());
        return nullptr;
    };
    const auto field = [](QFontDialog* chooser, QWidget* list) -> QLineEdit* {
        for (QLineEdit* edit : chooser->findChildren<QLineEdit*>())
            if (edit->focusProxy() == list || edit == list)
                return edit;
        return nullptr;
    };
    const auto styleFont = [](QFontDialog* chooser, const QString& style) {
        return QFontDatabase::font(chooser->currentFont().family(), style, 12);
    };
    // A click on the family's style of that weight and slant (normal width).
    const auto pickStyle = [&](QFontDialog* chooser, bool bold, bool italic) {
        QAbstractItemView* styles = part(chooser, QStringLiteral("Betű&stílus"));
        ASSERT_NE(styles, nullptr);
        for (int i = 0; i < styles->model()->rowCount(); ++i) {
            const QModelIndex index = styles->model()->index(i, 0);
            const QFont f = styleFont(chooser, index.data().toString());
            if (f.bold() == bold && (f.style() != QFont::StyleNormal) == italic
                && !index.data().toString().contains(u"Condensed")) {
                QTest::mouseClick(styles->viewport(), Qt::LeftButton, {}, styles->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << "no such style";
    };
    const auto pickFamily = [&](QFontDialog* chooser, const QString& family) {
        QAbstractItemView* families = part(chooser, QStringLiteral("&Betűtípus"));
        ASSERT_NE(families, nullptr);
        const QModelIndexList found =
            families->model()->match(families->model()->index(0, 0), Qt::DisplayRole, family, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        families->scrollTo(found.first());
        QTest::mouseClick(families->viewport(), Qt::LeftButton, {}, families->visualRect(found.first()).center());
    };
    // A face typed into the focused face list, as the keyboard reaches it.
    const auto typeFamily = [&](QFontDialog* chooser, const QString& family) {
        QAbstractItemView* families = part(chooser, QStringLiteral("&Betűtípus"));
        ASSERT_NE(families, nullptr);
        families->setFocus();
        QTest::keyClicks(families, family);
        EXPECT_EQ(families->currentIndex().data().toString(), family);
    };
    // The style list shows a style of that weight and slant.
    const auto showsStyle = [&](QFontDialog* chooser, bool bold, bool italic) {
        QAbstractItemView* styles = part(chooser, QStringLiteral("Betű&stílus"));
        ASSERT_NE(styles, nullptr);
        const QString name = styles->currentIndex().data().toString();
        const QFont f = styleFont(chooser, name);
        EXPECT_EQ(f.bold(), bold) << name.toStdString();
        EXPECT_EQ(f.style() != QFont::StyleNormal, italic) << name.toStdString();
        EXPECT_FALSE(name.contains(u"Condensed")) << name.toStdString();
    };
    const auto withFace = [](CLogFont lf, const char* face) {
        lf.SetFaceName(QString::fromLatin1(face));
        return lf;
    };
    enum Accept { kOk, kEnterInStyles, kEnterInSize, kEscape };
    const auto with = [](CLogFont lf, const std::function<void(CLogFont&)>& change) {
        change(lf);
        return lf;
    };
    struct Case
    {
        const char* what;
        CLogFont stored;
        std::function<void(QFontDialog*)> choose;
        Accept accept;
        CLogFont expected;
        const char* shownStyleName = nullptr; // the style list's entry when the dialog opens
    };
    std::vector<Case> cases = {
        {"not installed, untouched, OK", missingBold, [](QFontDialog*) {}, kOk, missingBold},
        {"not installed, italic alone, Enter in the style list", missingBold,
         [&](QFontDialog* c) { pickStyle(c, true, true); }, kEnterInStyles,
         with(missingBold, [](CLogFont& lf) { lf.lfItalic = 1; })},
        {"not installed, bold taken off, OK", missingBold, [&](QFontDialog* c) { pickStyle(c, false, false); }, kOk,
         with(missingBold, [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"not installed, underline alone, OK", missingBold,
         [&](QFontDialog* c) {
             for (QAbstractButton* box : c->findChildren<QAbstractButton*>())
                 if (box->text() == QStringLiteral("&Aláhúzott")) // on its box, left of the caption
                     QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
         },
         kOk, with(missingBold, [](CLogFont& lf) { lf.lfUnderline = 1; })},
        {"not installed, size typed, Enter in the size field", missingBold,
         [&](QFontDialog* c) {
             QLineEdit* size = field(c, part(c, QStringLiteral("&Méret")));
             ASSERT_NE(size, nullptr);
             size->selectAll();
             QTest::keyClicks(size, QStringLiteral("12"));
         },
         kEnterInSize, with(missingBold, [](CLogFont& lf) { lf.lfHeight = -16; })},
        {"not installed, another face and then the substitute picked, OK", missingBold,
         [&](QFontDialog* c) {
             pickFamily(c, QStringLiteral("DejaVu Sans"));
             pickFamily(c, QStringLiteral("Liberation Serif"));
         },
         kOk, with(missingBold, [](CLogFont& lf) { lf.SetFaceName(QStringLiteral("Liberation Serif")); })},
        {"not installed, the substitute clicked, OK", missingBold,
         [&](QFontDialog* c) { pickFamily(c, QStringLiteral("Liberation Serif")); }, kOk,
         with(missingBold, [](CLogFont& lf) { lf.SetFaceName(QStringLiteral("Liberation Serif")); })},
        {"one regular style, bold stored, untouched, OK", noBoldBold, [](QFontDialog*) {}, kOk,
         with(noBoldBold, [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"one regular style, bold stored, its style clicked, OK", noBoldBold,
         [&](QFontDialog* c) { pickStyle(c, false, false); }, kOk,
         with(noBoldBold, [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"one regular style, italic stored, untouched, Enter in the style list",
         with(noBoldBold, [](CLogFont& lf) {
             lf.lfWeight = 400;
             lf.lfItalic = 1;
         }),
         [](QFontDialog*) {}, kEnterInStyles, with(noBoldBold, [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"a face whose plain style has a condensed twin, untouched, OK", sansBook, [](QFontDialog*) {}, kOk, sansBook,
         "Book"},
        {"not installed, regular chosen, Escape", missingBold, [&](QFontDialog* c) { pickStyle(c, false, false); },
         kEscape, missingBold},
        {"installed, untouched, OK", serifBold, [](QFontDialog*) {}, kOk, serifBold},
        {"installed, bold taken off, Enter in the style list", serifBold,
         [&](QFontDialog* c) { pickStyle(c, false, false); }, kEnterInStyles,
         with(serifBold, [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"another face with its regular style, OK", serifBold,
         [&](QFontDialog* c) {
             pickFamily(c, QStringLiteral("DejaVu Serif"));
             pickStyle(c, false, false);
         },
         kOk, with(serifBold, [](CLogFont& lf) {
             lf.lfWeight = 400;
             lf.SetFaceName(QStringLiteral("DejaVu Serif"));
         })},
        {"italic, untouched, OK", serifItalic, [](QFontDialog*) {}, kOk, serifItalic},
        // A face picked alone keeps the weight and slant, whatever the new family's first style.
        {"Book, another face clicked alone, OK", sansBook,
         [&](QFontDialog* c) {
             pickFamily(c, QStringLiteral("Liberation Mono"));
             showsStyle(c, false, false);
         },
         kOk, withFace(sansBook, "Liberation Mono")},
        {"regular, another face typed alone, Enter in the style list", serifRegular,
         [&](QFontDialog* c) {
             typeFamily(c, QStringLiteral("DejaVu Sans"));
             showsStyle(c, false, false);
         },
         kEnterInStyles, withFace(serifRegular, "DejaVu Sans")},
        {"bold italic picked, then another face alone, OK", serifRegular,
         [&](QFontDialog* c) {
             pickStyle(c, true, true);
             pickFamily(c, QStringLiteral("DejaVu Sans"));
             showsStyle(c, true, true);
         },
         kOk, with(serifRegular, [](CLogFont& lf) {
             lf.lfWeight = 700;
             lf.lfItalic = 1;
             lf.SetFaceName(QStringLiteral("DejaVu Sans"));
         })},
        {"bold, a face without bold, then one with it, OK", serifBold,
         [&](QFontDialog* c) {
             pickFamily(c, noBoldFamily);
             pickFamily(c, QStringLiteral("Liberation Mono"));
             showsStyle(c, true, false);
         },
         kOk, withFace(serifBold, "Liberation Mono")},
        {"bold, a face of one regular style picked alone, OK", serifBold,
         [&](QFontDialog* c) { pickFamily(c, noBoldFamily); }, kOk,
         with(withFace(serifBold, noBoldFamily.toLatin1().constData()), [](CLogFont& lf) { lf.lfWeight = 400; })},
        {"italic taken off, bold put on, OK", serifItalic, [&](QFontDialog* c) { pickStyle(c, true, false); }, kOk,
         with(serifItalic, [](CLogFont& lf) {
             lf.lfWeight = 700;
             lf.lfItalic = 0;
         })},
    };
    // A face not installed, opened on a substitute without its bold: OK alone keeps the bold
    // stored, a click on the substitute's one style (already current) stores that style.
    if (!missingOneStyle.isEmpty()) {
        const CLogFont missingOneBold = font(missingOneStyle.toLatin1().constData(), 700, 0);
        cases.push_back({"not installed, its substitute of one regular style, that style clicked, OK", missingOneBold,
                         [&](QFontDialog* c) { pickStyle(c, false, false); }, kOk,
                         with(missingOneBold, [](CLogFont& lf) { lf.lfWeight = 400; })});
    } else {
        std::printf("[ SKIPPED ROW ] PropertyGridTest.FontDialogOpensOnTheStoredStyleAndStoresTheChosenOne: \"not "
                    "installed, its substitute of one regular style\" (no face here opens on such a family)\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        row->SetLogFont(c.stored);
        QSignalSpy spy(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
        auto* button = Editor<QPushButton>(75);
        ASSERT_NE(button, nullptr);
        bool driven = false, closed = false;
        QString shownFace, shownStyleName, acceptedFace;
        QFont shownStyle;
        bool styleExists = false; // the shown family has a style of the stored weight and slant
        QTimer::singleShot(50, &grid, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* chooser = dialog->findChild<QFontDialog*>(QStringLiteral("fontChooser"));
            QLineEdit* face = field(chooser, part(chooser, QStringLiteral("&Betűtípus")));
            if (face)
                shownFace = face->text();
            if (QAbstractItemView* styles = part(chooser, QStringLiteral("Betű&stílus"))) {
                shownStyleName = styles->currentIndex().data().toString();
                shownStyle = styleFont(chooser, shownStyleName);
                for (int i = 0; i < styles->model()->rowCount(); ++i) {
                    const QFont f = styleFont(chooser, styles->model()->index(i, 0).data().toString());
                    styleExists = styleExists
                                  || (f.bold() == (c.stored.lfWeight >= 600)
                                      && (f.style() != QFont::StyleNormal) == (c.stored.lfItalic != 0));
                }
            }
            c.choose(chooser);
            if (face)
                acceptedFace = face->text();
            switch (c.accept) {
            case kOk:
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
                break;
            case kEnterInStyles:
                QTest::keyClick(part(chooser, QStringLiteral("Betű&stílus")), Qt::Key_Return);
                break;
            case kEnterInSize:
                QTest::keyClick(field(chooser, part(chooser, QStringLiteral("&Méret"))), Qt::Key_Return);
                break;
            case kEscape:
                QTest::keyClick(part(chooser, QStringLiteral("Betű&stílus")), Qt::Key_Escape);
                break;
            }
            // The key ends the whole dialog, not the chooser inside it.
            closed = !dialog->isVisible();
            driven = true;
            if (!closed)
                dialog->reject();
        });
        button->click();
        ASSERT_TRUE(driven);
        EXPECT_TRUE(closed);
        // It opens on the stored face's name and on the stored style.
        EXPECT_EQ(shownFace, c.stored.FaceName());
        if (styleExists) {
            EXPECT_EQ(shownStyle.bold(), c.stored.lfWeight >= 600);
            EXPECT_EQ(shownStyle.style() != QFont::StyleNormal, c.stored.lfItalic != 0);
        }
        if (c.shownStyleName) {
            EXPECT_EQ(shownStyleName, QString::fromLatin1(c.shownStyleName));
        }
        // The face field names the face that OK stores.
        if (c.accept == kOk) {
            EXPECT_EQ(acceptedFace, c.expected.FaceName());
        }
        const bool changed = !(c.expected == c.stored);
        EXPECT_EQ(spy.count(), changed ? 1 : 0);
        const CLogFont& lf = row->GetLogFont();
        EXPECT_EQ(lf.FaceName(), c.expected.FaceName());
        EXPECT_EQ(lf.lfWeight, c.expected.lfWeight);
        EXPECT_EQ(lf.lfItalic, c.expected.lfItalic);
        EXPECT_EQ(lf.lfUnderline, c.expected.lfUnderline);
        EXPECT_EQ(lf.lfHeight, c.expected.lfHeight);
        EXPECT_TRUE(lf == c.expected);
        // Drawn as stored: bold only where bold is stored.
        if (QFontDatabase::hasFamily(lf.FaceName())) {
            EXPECT_EQ(QFontInfo(LogFontToQFont(lf)).bold(), lf.lfWeight >= 600);
        }
    }
    QCoreApplication::removeTranslator(&qtHungarian);
}

} // namespace

namespace {

// The grid with a profile of its own.
class PropertyGridStateTest : public PropertyGridTest
{
protected:
    void SetUp() override { previous = platform::SetAppServices(&services); }
    void TearDown() override { platform::SetAppServices(previous); }
    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    const QString section = QStringLiteral("LocalSettings3\\GridTest");
};

} // namespace

TEST_F(PropertyGridStateTest, ColumnWidthIsStoredOnlyAfterTheUserDraggedIt)
{
    grid.AddProperty(new Row(QStringLiteral("Név"), QVariant(QStringLiteral("x")), {}, 1));
    QHeaderView* header = grid.Tree()->header();
    // Set from the program: not the user's, nothing written.
    grid.SetLeftColumnWidth(120);
    EXPECT_FALSE(grid.IsColumnResizedByUser());
    EXPECT_TRUE(grid.SaveState(section));
    EXPECT_FALSE(services.Profile().HasValue(section, QStringLiteral("LeftColumnWidth")));
    // A drag of the header's edge.
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(40, 0));
    header->resizeSection(0, 160); // what the drag does, whatever the style's handle width
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(40, 0));
    EXPECT_TRUE(grid.IsColumnResizedByUser());
    EXPECT_TRUE(grid.SaveState(section));
    EXPECT_EQ(services.Profile().GetProfileInt(section, QStringLiteral("LeftColumnWidth"), 0), 160);

    // Read back by a new grid; a stored width counts as the user's.
    struct Case
    {
        const char* stored;
        bool used;
    } cases[] = {{"160", true}, {"0", false}, {"-20", false}, {"abc", false}, {"100000", false}};
    for (const Case& c : cases) {
        services.Profile().WriteProfileString(section, QStringLiteral("LeftColumnWidth"), QString::fromLatin1(c.stored));
        CMFCPropertyGridCtrlX other;
        other.SetLeftColumnWidth(90);
        EXPECT_TRUE(other.LoadState(section));
        EXPECT_EQ(other.IsColumnResizedByUser(), c.used) << c.stored;
        EXPECT_EQ(other.GetLeftColumnWidth(), c.used ? 160 : 90) << c.stored;
    }
}

TEST_F(PropertyGridTest, DescriptionAreaSwitchesAndEndEditCommitsTheOpenEditor)
{
    EXPECT_TRUE(grid.DescriptionStrip()->isVisible());
    grid.EnableDescriptionArea(false);
    EXPECT_FALSE(grid.DescriptionStrip()->isVisible());
    EXPECT_FALSE(grid.IsDescriptionAreaEnabled());
    auto* row = new Row(QStringLiteral("Telefon"), QVariant(QString()), {}, 5);
    grid.AddProperty(row);
    QSignalSpy changed(&grid, &CMFCPropertyGridCtrlX::propertyChanged);
    auto* line = qobject_cast<QLineEdit*>(grid.EditProperty(row));
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("123"));
    grid.EndEditItem();
    EXPECT_EQ(row->GetValue().toString(), QStringLiteral("123"));
    EXPECT_EQ(changed.count(), 1);
    // The rows' height without scrolling grows with a row.
    const int before = grid.RowsHeight();
    grid.AddProperty(new Row(QStringLiteral("E-mail"), QVariant(QString()), {}, 6));
    EXPECT_GT(grid.RowsHeight(), before);
}
