// The designer grids of the label (Static) and the picture: their rows, the effect of each
// committed row by its id, the commit of all rows, and the picture's file row.

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlPicture.h"
#include "controls/VyxCtrlStatic.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/controls/DesignerTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using StaticGridProp = CMFCPropertyGridPropertyX;

class StaticGridFixture : public designertest::PageGridFixture
{
protected:
    StaticGridFixture()
    {
        label = new CVyxCtrlStatic(&host, page, 1, 0);
        label->SetName(QStringLiteral("Felirat1"));
        label->m_strText = QStringLiteral("Cégnév");
        label->m_rcPos = {1000, -1000, 5000, -1500};
        page->AddControl(label);
        picture = new CVyxCtrlPicture(&host, page, 2, 1);
        picture->m_rcPos = {1000, -2000, 2000, -3000};
        page->AddControl(picture);
        grid.resize(360, 520);
    }
    ~StaticGridFixture() override { SetPropertyFileChooser({}); }

    // Routes the grid's reports to the control, as the program does for the shown control.
    void Route(CVyxCtrl* control)
    {
        QObject::connect(&grid, &CMFCPropertyGridCtrlX::propertyChanged, &grid,
                         [control](StaticGridProp* row) { control->OnTypePropertyChanged(row, true); });
    }
    StaticGridProp* Row(int id) { return grid.FindItemByData(std::uintptr_t(id)); }
    QString Shown(int id)
    {
        StaticGridProp* row = Row(id);
        return row ? row->GetValue().toString() : QStringLiteral("<none>");
    }
    // Opens the row's editor and finds it by its name, as a user's click would.
    template <typename T>
    T* Editor(int id)
    {
        grid.EditProperty(Row(id));
        return grid.findChild<T*>(QStringLiteral("prop_%1").arg(id));
    }

    CVyxCtrlStatic* label = nullptr;
    CVyxCtrlPicture* picture = nullptr;
};

} // namespace

TEST_F(StaticGridFixture, LabelRowsInTheirGroups)
{
    label->m_nVAlign = 4;
    label->m_nBackMode = CVyxCtrlStatic::kStaticTransparent;
    label->m_eDrawType = CVyxCtrlStatic::kStaticDrawStructured;
    label->m_crBackground = 0x00FF00;
    label->FillPropertyGrid(nullptr);
    EXPECT_EQ(services.shown, label);
    EXPECT_EQ(Shown(115), QStringLiteral("Cégnév"));
    EXPECT_EQ(Row(116)->GetKind(), StaticGridProp::kFont);
    EXPECT_EQ(Shown(117), QStringLiteral("Balra"));
    EXPECT_EQ(Shown(118), QStringLiteral("Középre"));
    EXPECT_EQ(Shown(119), QStringLiteral("Átlátszó"));
    EXPECT_EQ(Row(120)->GetKind(), StaticGridProp::kColor);
    EXPECT_EQ(Row(120)->GetColor(), 0x00FF00u);
    EXPECT_EQ(Shown(121), QStringLiteral("Tagolt"));
    // Groups: "Szöveg" holds 115, 116, "Igazítás" (117, 118) and, last, 121; "Háttér" 119, 120.
    StaticGridProp* text = Row(115)->GetParent();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName(), QStringLiteral("Szöveg"));
    ASSERT_EQ(text->GetSubItemsCount(), 4);
    EXPECT_EQ(text->GetSubItem(2)->GetName(), QStringLiteral("Igazítás"));
    EXPECT_TRUE(text->GetSubItem(2)->IsExpanded());
    EXPECT_EQ(Row(117)->GetParent(), text->GetSubItem(2));
    EXPECT_EQ(text->GetSubItem(3), Row(121));
    EXPECT_EQ(Row(119)->GetParent()->GetName(), QStringLiteral("Háttér"));
    EXPECT_TRUE(Row(119)->GetParent()->IsExpanded());
    // The common groups around them: the object group first, the XML groups after.
    EXPECT_NE(Row(3), nullptr);
    EXPECT_NE(Row(15), nullptr);
    EXPECT_EQ(Row(118)->Options(), (QStringList{QStringLiteral("Felülre"), QStringLiteral("Középre"), QStringLiteral("Alulra")}));
    // A value without a caption shows nothing, and committing keeps it.
    label->m_nVAlign = 3;
    label->FillPropertyGrid(nullptr);
    EXPECT_EQ(Shown(118), QString());
    label->CommitProperties(nullptr);
    EXPECT_EQ(label->m_nVAlign, 3);
}

TEST_F(StaticGridFixture, LabelEditorsByNameChangeTheirMember)
{
    label->FillPropertyGrid(nullptr);
    Route(label);
    struct Case
    {
        int id;
        QString caption;
        int CVyxCtrlStatic::*member;
        int expected;
    };
    const Case cases[] = {
        {117, QStringLiteral("Jobbra"), &CVyxCtrlStatic::m_nHAlign, 2},
        {117, QStringLiteral("Középre"), &CVyxCtrlStatic::m_nHAlign, 1},
        {118, QStringLiteral("Alulra"), &CVyxCtrlStatic::m_nVAlign, 8},
        {118, QStringLiteral("Középre"), &CVyxCtrlStatic::m_nVAlign, 4},
        {119, QStringLiteral("Átlátszó"), &CVyxCtrlStatic::m_nBackMode, CVyxCtrlStatic::kStaticTransparent},
        {119, QStringLiteral("Átlátszatlan"), &CVyxCtrlStatic::m_nBackMode, CVyxCtrlStatic::kStaticOpaque},
        {121, QStringLiteral("Tagolt"), &CVyxCtrlStatic::m_eDrawType, CVyxCtrlStatic::kStaticDrawStructured},
    };
    for (const Case& c : cases) {
        host.pageModified.clear();
        auto* box = Editor<QComboBox>(c.id);
        ASSERT_NE(box, nullptr) << c.id;
        EXPECT_FALSE(box->isEditable()) << c.id;
        const int index = box->findText(c.caption);
        ASSERT_GE(index, 0) << c.id;
        box->setCurrentIndex(index);
        emit box->activated(index);
        EXPECT_EQ(label->*c.member, c.expected) << c.id << " " << c.caption.toStdString();
        EXPECT_EQ(host.pageModified, std::vector<bool>{true}) << c.id;
        EXPECT_EQ(Shown(c.id), c.caption);
    }
    // The caption row: trimmed, and the page window repainted.
    host.pageModified.clear();
    host.invalidated.clear();
    auto* line = Editor<QLineEdit>(115);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("  Székhely  "));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(label->m_strText, QStringLiteral("Székhely"));
    EXPECT_EQ(host.pageModified, std::vector<bool>{true});
    EXPECT_FALSE(host.invalidated.empty());
}

TEST_F(StaticGridFixture, UnmatchedCaptionsChangeNothing)
{
    label->m_nHAlign = 2;
    label->FillPropertyGrid(nullptr);
    for (int id : {117, 118, 119, 121}) {
        // The drop-down refuses it, and the handler ignores it when it comes anyway.
        EXPECT_FALSE(grid.CommitText(Row(id), QStringLiteral("Balra fent"))) << id;
        Row(id)->TextToVar(QStringLiteral("balra"));
        Row(id)->SetValue(QStringLiteral("balra"));
        label->OnTypePropertyChanged(Row(id), true);
    }
    EXPECT_EQ(label->m_nHAlign, 2);
    EXPECT_EQ(label->m_nVAlign, 0);
    EXPECT_EQ(label->m_nBackMode, CVyxCtrlStatic::kStaticOpaque);
    EXPECT_EQ(label->m_eDrawType, CVyxCtrlStatic::kStaticDrawNormal);
    EXPECT_TRUE(host.pageModified.empty());
    EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(StaticGridFixture, FontAndColourRows)
{
    label->FillPropertyGrid(nullptr);
    Route(label);
    CLogFont lf = label->m_lf;
    lf.SetFaceName(QStringLiteral("DejaVu Serif"));
    lf.lfHeight = -16;
    lf.lfWeight = 700;
    EXPECT_TRUE(grid.CommitFont(Row(116), lf, 0x0000FF));
    EXPECT_TRUE(label->m_lf == lf);
    EXPECT_EQ(label->m_crText, 0x0000FFu);
    EXPECT_TRUE(grid.CommitColor(Row(120), 0x123456));
    EXPECT_EQ(label->m_crBackground, 0x123456u);
    EXPECT_EQ(host.pageModified.size(), 2u);
    // The same font again reports nothing and marks nothing.
    EXPECT_FALSE(grid.CommitFont(Row(116), lf, 0x0000FF));
    EXPECT_EQ(host.pageModified.size(), 2u);
}

// The colour rows ("Háttérszín" of the label, "Transparent color" of the picture) open a colour
// chooser when their button is clicked; the colour picked there, any RGB, is the control's. An
// opaque label is still drawn white, on the screen and in print.
TEST_F(StaticGridFixture, ColourRowsOpenAColourChooser)
{
    const QColor picked(0x12, 0x34, 0x56); // no preset colour of the font dialog
    for (CVyxCtrl* control : {static_cast<CVyxCtrl*>(label), static_cast<CVyxCtrl*>(picture)}) {
        const int id = control == label ? 120 : 100;
        SCOPED_TRACE(id);
        control->FillPropertyGrid(nullptr);
        Route(control);
        auto* button = Editor<QPushButton>(id);
        ASSERT_NE(button, nullptr);
        QString shownKind;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            shownKind = modal ? QString::fromLatin1(modal->metaObject()->className()) : QString();
            if (auto* chooser = qobject_cast<QColorDialog*>(modal)) {
                chooser->setCurrentColor(picked);
                chooser->accept();
            } else if (modal) {
                static_cast<QDialog*>(modal)->reject();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(shownKind, QStringLiteral("QColorDialog"));
        EXPECT_EQ(Row(id)->GetColor(), 0x563412u);
        grid.disconnect(&grid, &CMFCPropertyGridCtrlX::propertyChanged, nullptr, nullptr);
    }
    EXPECT_EQ(label->m_crBackground, 0x563412u);
    EXPECT_EQ(picture->m_crTransparent, 0x563412u);

    // Drawn in filling mode: the opaque label's rectangle white, the colour still its own.
    testsupport::CFormsModeGuard filling(false, 1.0);
    label->m_nBackMode = CVyxCtrlStatic::kStaticOpaque;
    label->m_strText.clear();
    page->m_fPaperHeight = 29700;
    label->m_rcPos = CVyxRect{0, 29700, 2540, 29700 - 1270}; // 96 × 48 pixels at the top left
    for (int output : {kOutScreen, kOutPrinter}) {
        SCOPED_TRACE(output == kOutScreen ? "screen" : "printer");
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.setBackground(Qt::white);
            label->Draw(painter, false, output);
        }
        EXPECT_EQ(QColor(image.pixel(48, 24)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(150, 80)), QColor(Qt::black));
    }
    EXPECT_EQ(label->m_crBackground, 0x563412u);
}

TEST_F(StaticGridFixture, StyleRefillsTheGrid)
{
    label->FillPropertyGrid(nullptr);
    Route(label);
    // A value shown but never committed is replaced by the control's own when the grid refills.
    Row(115)->SetValue(QStringLiteral("nem mentett"));
    StaticGridProp* style = Row(121);
    EXPECT_TRUE(grid.CommitText(style, QStringLiteral("Tagolt")));
    EXPECT_EQ(label->m_eDrawType, CVyxCtrlStatic::kStaticDrawStructured);
    EXPECT_EQ(Shown(115), QStringLiteral("Cégnév"));
    EXPECT_EQ(Shown(121), QStringLiteral("Tagolt"));
    // Other rows do not refill.
    Row(115)->SetValue(QStringLiteral("nem mentett"));
    EXPECT_TRUE(grid.CommitText(Row(117), QStringLiteral("Jobbra")));
    EXPECT_EQ(Shown(115), QStringLiteral("nem mentett"));
}

TEST_F(StaticGridFixture, CommitAppliesTheRowsTheGridHolds)
{
    label->FillPropertyGrid(nullptr);
    Row(115)->SetValue(QStringLiteral("Új felirat"));
    Row(117)->SetValue(QStringLiteral("Jobbra"));
    Row(119)->SetValue(QStringLiteral("Átlátszó"));
    Row(120)->SetColor(0x010203);
    Row(121)->SetValue(QStringLiteral("Tagolt"));
    Row(3)->SetValue(QStringLiteral("Átnevezett"));
    // Another control shown: the grid's values are not this label's.
    services.shown = picture;
    label->CommitProperties(nullptr);
    EXPECT_EQ(label->m_strText, QStringLiteral("Cégnév"));
    services.shown = label;
    label->CommitProperties(nullptr);
    EXPECT_EQ(label->m_strText, QStringLiteral("Új felirat"));
    EXPECT_EQ(label->m_nHAlign, 2);
    EXPECT_EQ(label->m_nBackMode, CVyxCtrlStatic::kStaticTransparent);
    EXPECT_EQ(label->m_crBackground, 0x010203u);
    EXPECT_EQ(label->m_eDrawType, CVyxCtrlStatic::kStaticDrawStructured);
    EXPECT_EQ(label->GetName(), QStringLiteral("Átnevezett"));
    EXPECT_NE(Row(115), nullptr); // committing never refills

    // A grid holding only the common rows leaves the label's own members alone.
    label->FillCommonPropertyGrid(nullptr);
    ASSERT_EQ(Row(115), nullptr);
    label->m_strText = QStringLiteral("Marad");
    label->CommitProperties(nullptr);
    EXPECT_EQ(label->m_strText, QStringLiteral("Marad"));
    EXPECT_EQ(label->m_nHAlign, 2);
}

TEST_F(StaticGridFixture, PictureRowsAndCommit)
{
    picture->FillPropertyGrid(nullptr);
    EXPECT_EQ(services.shown, picture);
    ASSERT_NE(Row(100), nullptr);
    ASSERT_NE(Row(101), nullptr);
    EXPECT_EQ(Row(100)->GetKind(), StaticGridProp::kColor);
    EXPECT_EQ(Row(100)->GetColor(), 0xFF00FFu);
    EXPECT_EQ(Row(101)->GetKind(), StaticGridProp::kFile);
    EXPECT_EQ(Row(100)->GetParent(), Row(3)->GetParent()); // the object group
    EXPECT_EQ(Row(15), nullptr);                             // no XML group
    Route(picture);
    EXPECT_TRUE(grid.CommitColor(Row(100), 0x00FFFF));
    EXPECT_EQ(picture->m_crTransparent, 0x00FFFFu);
    EXPECT_EQ(host.pageModified, std::vector<bool>{true});

    Row(100)->SetColor(0x000001);
    services.shown = label;
    picture->CommitProperties(nullptr);
    EXPECT_EQ(picture->m_crTransparent, 0x00FFFFu);
    services.shown = picture;
    picture->CommitProperties(nullptr);
    EXPECT_EQ(picture->m_crTransparent, 0x000001u);
}

TEST_F(StaticGridFixture, PictureFileRowLoadsAndSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(image.save(path));

    picture->FillPropertyGrid(nullptr);
    Route(picture);
    // The "…" button of the editor asks the open-file dialog (a scripted chooser here).
    QString offered = QStringLiteral("<not asked>");
    SetPropertyFileChooser([&](QWidget*, const QString& current) {
        offered = current;
        return path;
    });
    ASSERT_NE(Editor<QLineEdit>(101), nullptr);
    auto* browse = grid.findChild<QToolButton*>(QStringLiteral("prop_101_browse"));
    ASSERT_NE(browse, nullptr);
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(offered, QString());
    EXPECT_EQ(picture->m_strImageFile, path);
    EXPECT_EQ(picture->ImageData().isEmpty(), false);
    // 200 × 100 pixels at 96 dpi; left and top kept.
    EXPECT_EQ(picture->m_rcPos.left, 1000);
    EXPECT_EQ(picture->m_rcPos.right - picture->m_rcPos.left, 5292);
    EXPECT_EQ(picture->m_rcPos.top - picture->m_rcPos.bottom, 2646);
    EXPECT_EQ(Shown(9), QStringLiteral("52,92"));
    EXPECT_EQ(Shown(10), QStringLiteral("26,46"));
    EXPECT_EQ(host.changedRects, std::vector<CVyxCtrl*>{picture});
    EXPECT_FALSE(host.pageModified.empty());

    // The same path again (typed with blanks) neither reloads nor marks the page.
    host.pageModified.clear();
    host.changedRects.clear();
    auto* line = Editor<QLineEdit>(101);
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral(" ") + path + QStringLiteral(" "));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(host.pageModified.empty());
    EXPECT_TRUE(host.changedRects.empty());

    // A cancelled dialog changes nothing.
    SetPropertyFileChooser([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(grid.findChild<QToolButton*>(QStringLiteral("prop_101_browse")), Qt::LeftButton);
    EXPECT_EQ(picture->m_strImageFile, path);

    // A file that is not there: no image, the page marked modified.
    Row(101)->SetValue(dir.filePath(QStringLiteral("nincs.png")));
    picture->CommitProperties(nullptr);
    EXPECT_TRUE(picture->ImageData().isEmpty());
    EXPECT_EQ(host.pageModified, std::vector<bool>{true});
}

// Not a check: with QUILLON_SHOT_DIR set, saves the grid of a selected label for looking at.
TEST_F(StaticGridFixture, LabelGridShot)
{
    const QString dir = qEnvironmentVariable("QUILLON_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLON_SHOT_DIR not set";
    grid.resize(360, 760);
    label->m_crBackground = 0xC0E0FF;
    label->FillPropertyGrid(nullptr);
    grid.Tree()->expandAll();
    grid.EditProperty(Row(117));
    grid.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.grab().save(dir + QStringLiteral("/staticgrid-label.png")));
    picture->FillPropertyGrid(nullptr);
    grid.Tree()->expandAll();
    grid.EditProperty(Row(101));
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid.grab().save(dir + QStringLiteral("/staticgrid-picture.png")));
}
