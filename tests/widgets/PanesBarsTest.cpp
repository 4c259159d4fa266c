// The main window's pane widgets: the caption bar, the three-tab properties pane with its report
// of changed properties, the grid's own rules and the toolbox bar's drag of control types.

#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCDraggedToolBar.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"
#include "widgets/CSplitterCtrl.h"

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Row = CMFCPropertyGridPropertyX;

// ---- caption bar

TEST(CaptionBar, TextButtonAndPictureComeAndGo)
{
    CMFCCaptionBarX bar;
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    const int plainHeight = bar.sizeHint().height();
    bar.SetTextAndRedraw(QStringLiteral("1. oldal - Minta"), CMFCCaptionBarX::ALIGN_LEFT);
    EXPECT_EQ(bar.GetText(), QStringLiteral("1. oldal - Minta"));
    EXPECT_EQ(bar.GetTextAlignment(), CMFCCaptionBarX::ALIGN_LEFT);
    EXPECT_FALSE(bar.TextRect().isEmpty());
    EXPECT_FALSE(bar.HasButton());
    EXPECT_TRUE(bar.Button()->isHidden());

    // The command button sends its command; removed, it sends nothing and takes no room.
    QSignalSpy commands(&bar, &CMFCCaptionBarX::buttonCommand);
    bar.SetButton(QStringLiteral("Lábjegyzet kikapcsolása"), 33182, CMFCCaptionBarX::ALIGN_LEFT);
    ASSERT_TRUE(bar.HasButton());
    EXPECT_FALSE(bar.Button()->isHidden());
    EXPECT_FALSE(bar.ButtonRect().isEmpty());
    EXPECT_LE(bar.ButtonRect().right(), bar.TextRect().left());
    QTest::mouseClick(bar.Button(), Qt::LeftButton);
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), 33182);
    bar.RemoveButtonAndRedraw();
    EXPECT_FALSE(bar.HasButton());
    EXPECT_EQ(bar.GetButtonAlignment(), CMFCCaptionBarX::ALIGN_INVALID);
    EXPECT_TRUE(bar.ButtonRect().isEmpty());
    EXPECT_TRUE(bar.Button()->isHidden());

    // A picture taller than the text makes the bar taller; magenta pixels become transparent.
    QImage picture(40, plainHeight + 10, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    picture.setPixelColor(5, 5, Qt::white);
    bar.SetBitmap(picture, QColor(255, 0, 255), CMFCCaptionBarX::ALIGN_RIGHT);
    EXPECT_EQ(bar.GetBitmap().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(bar.GetBitmap().pixelColor(5, 5), QColor(Qt::white));
    EXPECT_GT(bar.sizeHint().height(), plainHeight);
    bar.resize(600, bar.sizeHint().height());
    EXPECT_EQ(bar.ImageRect().right(), 600 - 1 - 6);
    EXPECT_LT(bar.TextRect().right(), bar.ImageRect().left());

    bar.RemoveTextAndRedraw();
    EXPECT_TRUE(bar.GetText().isEmpty());
    EXPECT_TRUE(bar.TextRect().isEmpty());
    EXPECT_EQ(bar.GetTextAlignment(), CMFCCaptionBarX::ALIGN_INVALID);
}

// ---- the properties pane

class PropertiesPaneTest : public testing::Test
{
protected:
    void SetUp() override { previous = platform::SetAppServices(&services); }
    void TearDown() override { platform::SetAppServices(previous); }

    // A window that records the named messages it receives.
    class Recorder : public QWidget
    {
    public:
        std::vector<std::tuple<int, std::uintptr_t, std::intptr_t>> messages;

    protected:
        bool event(QEvent* e) override
        {
            if (e->type() == platform::CNamedMessageEvent::EventType()) {
                auto* m = static_cast<platform::CNamedMessageEvent*>(e);
                messages.emplace_back(m->Message(), m->WParam(), m->LParam());
                return true;
            }
            return QWidget::event(e);
        }
    };

    // The grid of a form: the name group, then two groups the name enables.
    static void Fill(CMFCPropertyGridCtrlX* grid)
    {
        auto* general = new Row(QStringLiteral("Általános"));
        general->AddSubItem(new Row(QStringLiteral("Neve"), QStringLiteral("Mező1"), {}, 1));
        general->AddSubItem(new Row(QStringLiteral("Látható"), true, {}, 2));
        grid->AddProperty(general);
        for (int g = 0; g < 2; ++g) {
            auto* group = new Row(QStringLiteral("Csoport %1").arg(g));
            group->AddSubItem(new Row(QStringLiteral("XML név"), QStringLiteral("x"), {}, 10 + g));
            group->AddSubItem(new Row(QStringLiteral("Kötelező"), false, {}, 20 + g));
            grid->AddProperty(group);
        }
    }

    testsupport::CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
};

TEST_F(PropertiesPaneTest, ThreeTabsWithTheirWindowsCaptionsAndTasks)
{
    CPropertiesBar bar;
    EXPECT_EQ(bar.objectName(), QStringLiteral("pane_32836"));
    QTabWidget* tabs = bar.Tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 0);
    const struct
    {
        const char* id;
        const char* text;
    } expected[] = {{"11147", "Tulajdonságok"}, {"338", "XML struktúra"}, {"32910", "Szerkesztés"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), QString::fromUtf8(expected[i].id)) << i;
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(expected[i].text)) << i;
    }
    // The XML grid sits below the tree's row of the splitter.
    EXPECT_EQ(bar.XmlSplitter()->GetPaneWindow(1, 0), bar.XmlGrid());
    EXPECT_EQ(bar.XmlGrid()->objectName(), QStringLiteral("339"));
    auto* tree = new QTreeWidget;
    bar.SetStructureTree(tree);
    EXPECT_EQ(bar.XmlSplitter()->GetPaneWindow(0, 0), tree);
    EXPECT_EQ(tree->objectName(), QStringLiteral("11136"));
    QSignalSpy selection(&bar, &CPropertiesBar::structureSelectionChanged);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("ck:Adatlap")}));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_GE(selection.count(), 1);

    // Both grids: the pane's captions and yes/no labels.
    for (CMFCPropertyGridCtrlX* grid : {bar.Grid(), bar.XmlGrid()}) {
        EXPECT_EQ(grid->Tree()->headerItem()->text(0), QStringLiteral("Megnevezés"));
        EXPECT_EQ(grid->Tree()->headerItem()->text(1), QStringLiteral("Beállítás"));
        EXPECT_EQ(grid->TrueLabel(), QStringLiteral("igaz"));
        EXPECT_EQ(grid->FalseLabel(), QStringLiteral("hamis"));
    }

    // Four groups; every task sends its command, separators send nothing.
    int tasks = 0;
    QStringList groups;
    for (const PropertiesBarTask& task : CPropertiesBar::TaskTable()) {
        if (groups.isEmpty() || groups.last() != QString::fromUtf16(task.group))
            groups << QString::fromUtf16(task.group);
        tasks += task.command != 0;
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Eszközök"), QStringLiteral("Igazítás"), QStringLiteral("Egyéb"),
                                   QStringLiteral("Szerkesztés")}));
    EXPECT_EQ(tasks, 33);
    QSignalSpy commands(&bar, &CPropertiesBar::taskCommand);
    for (int id : {32840, 33128, 32853, 33165, 32900}) {
        auto* button = bar.TasksPane()->findChild<QToolButton*>(QStringLiteral("Task%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
        EXPECT_EQ(commands.takeLast().at(0).toInt(), id);
    }
    // The strip's cells become the tasks' icons; a task without an image stays without.
    QImage strip(16 * 22, 16, QImage::Format_ARGB32);
    strip.fill(Qt::red);
    bar.SetTaskImages(strip);
    EXPECT_FALSE(bar.TasksPane()->findChild<QToolButton*>(QStringLiteral("Task32840"))->icon().isNull());
    const QImage blank = bar.TasksPane()->findChild<QToolButton*>(QStringLiteral("Task57635"))->icon().pixmap(16).toImage();
    EXPECT_EQ(blank.pixelColor(8, 8).alpha(), 0);
}

TEST_F(PropertiesPaneTest, TheNameEnablesTheLaterGroupsAndTheChangeIsReported)
{
    Recorder frame, page;
    CPropertiesBar bar;
    bar.SetMainWindow(&frame);
    bar.SetActivePageFinder([&page]() -> QObject* { return &page; });
    CMFCPropertyGridCtrlX* grid = bar.Grid();
    Fill(grid);
    Row* name = grid->FindItemByData(1);
    const int refresh = platform::RegisterNamedMessage(QStringLiteral("RM_REFRESHPROPERTIES"));

    // Without an owner a change does nothing at all.
    grid->CommitText(name, QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->FindItemByData(10)->IsEnabled());
    EXPECT_TRUE(page.messages.empty() && frame.messages.empty());

    // Owned by the page: the later groups follow the name, the first group never does.
    bar.SetOwner(&page);
    const struct
    {
        const char* text;
        bool enabled;
    } cases[] = {{"Cégnév", true}, {"", false}, {"a'b\"c", true}, {"", false}};
    for (const auto& c : cases) {
        grid->CommitText(name, QString::fromUtf8(c.text));
        for (int data : {10, 11, 20, 21})
            EXPECT_EQ(grid->FindItemByData(data)->IsEnabled(), c.enabled) << c.text << " " << data;
        EXPECT_TRUE(grid->FindItemByData(2)->IsEnabled());
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(page.messages.size(), 4u);
    EXPECT_EQ(std::get<0>(page.messages.back()), refresh);
    EXPECT_EQ(std::get<1>(page.messages.back()), reinterpret_cast<std::uintptr_t>(&page));
    EXPECT_EQ(std::get<2>(page.messages.back()), reinterpret_cast<std::intptr_t>(name));
    EXPECT_TRUE(frame.messages.empty());

    // Another property changes no group; owned by the frame, the report goes to the frame.
    bar.SetOwner(&frame);
    grid->CommitText(grid->FindItemByData(2), QStringLiteral("hamis"));
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(page.messages.size(), 4u);
    EXPECT_EQ(bar.OnPropertyChanged(grid, nullptr), 0);
}

// The stored sizes of the XML splitter: two rows of one column, each height with its share.
QByteArray SplitterState(int treeHeight, int gridHeight)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    const int total = treeHeight + gridHeight;
    out << qint32(2) << qint32(1) << qint32(240) << 1.0;
    out << qint32(treeHeight) << (total ? double(treeHeight) / total : 0.0);
    out << qint32(gridHeight) << (total ? double(gridHeight) / total : 0.0);
    return bytes;
}

// The XML tab as a user opens it: a click on its tab.
void ShowXmlTab(CPropertiesBar& bar)
{
    bar.resize(260, 600);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTabBar* tabs = bar.Tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar.XmlSplitter()->isVisible());
}

// Sizes are stored only from an XML tab that was shown with both rows high: a pane shown on
// another tab, or a tree row squeezed to nothing, leaves what is stored.
TEST_F(PropertiesPaneTest, XmlSplitterSizesAreKeptUnderSplitter338)
{
    const QString section = QStringLiteral("LocalSettings3");
    const QString entry = QStringLiteral("Splitter-338");
    {
        CPropertiesBar bar; // the XML tab never shown
        bar.resize(260, 600);
        bar.show();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(services.Profile().HasValue(section, entry));
    QByteArray saved;
    int treeHeight = 0;
    {
        CPropertiesBar bar;
        ShowXmlTab(bar);
        bar.XmlSplitter()->SetRowsPercent({40, 60});
        bar.XmlSplitter()->Update();
        treeHeight = bar.XmlSplitter()->GetPane(0, 0)->now.rect.height();
        ASSERT_GT(treeHeight, 0);
    }
    ASSERT_TRUE(services.Profile().GetProfileBinary(section, entry, saved));
    ASSERT_FALSE(saved.isEmpty());
    {
        CPropertiesBar bar;
        ShowXmlTab(bar);
        EXPECT_EQ(bar.XmlSplitter()->GetPane(0, 0)->now.rect.height(), treeHeight);
    }
    ASSERT_TRUE(services.Profile().GetProfileBinary(section, entry, saved));
    {
        CPropertiesBar bar;
        ShowXmlTab(bar);
        bar.XmlSplitter()->SetRowsPercent({0, 100});
        bar.XmlSplitter()->Update();
        ASSERT_EQ(bar.XmlSplitter()->GetPane(0, 0)->now.rect.height(), 0);
    }
    QByteArray after;
    ASSERT_TRUE(services.Profile().GetProfileBinary(section, entry, after));
    EXPECT_EQ(after, saved);
    // Foreign bytes: the default third for the XML grid, nothing thrown.
    for (const QByteArray& bytes : {QByteArray("xyz"), QByteArray(40, '\xff')}) {
        services.Profile().WriteProfileBinary(section, entry, bytes);
        CPropertiesBar bar;
        EXPECT_EQ(bar.XmlSplitter()->GetRowCount(), 2);
        EXPECT_NE(bar.XmlSplitter()->StateBytes(), bytes);
    }
}

// The splitter has the standard 6-pixel bar; the tree row takes two thirds at first (also when
// the stored sizes have a row of no height, as a pane never shown left them) or its stored
// height, and keeps it when the pane is resized (squeezed only where the pane is too low for it,
// and back when there is room), the grid below takes the rest; a height dragged by the user is
// kept the same way.
TEST_F(PropertiesPaneTest, XmlSplitterBarIsStandardAndTheTreeRowKeepsItsHeight)
{
    const struct
    {
        const char* stored;
        QByteArray bytes; // empty: nothing stored
        int treeHeight;   // 0: two thirds
    } rows[] = {
        {"nothing", {}, 0},
        {"both rows at 0 px", SplitterState(0, 0), 0},
        {"the tree row at 0 px", SplitterState(0, 500), 0},
        {"good sizes", SplitterState(250, 300), 250},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        if (row.bytes.isEmpty())
            services.Profile().Remove(QStringLiteral("LocalSettings3"), QStringLiteral("Splitter-338"));
        else
            services.Profile().WriteProfileBinary(QStringLiteral("LocalSettings3"), QStringLiteral("Splitter-338"),
                                                  row.bytes);
        CPropertiesBar bar;
        auto* tree = new QTreeWidget;
        bar.SetStructureTree(tree);
        ShowXmlTab(bar);
        CSplitterCtrl* splitter = bar.XmlSplitter();
        EXPECT_EQ(splitter->HorzBarHeight(), 6);
        const auto rowRect = [&](int index) { return splitter->GetPane(index, 0)->now.rect; };
        // The tree keeps its height where it fits above the bar; where not, it takes what there is.
        const auto check = [&](int wanted) {
            const int treeHeight = std::min(wanted, splitter->ClientRect().height() - 6);
            const QRect top = rowRect(0);
            const QRect below = rowRect(1);
            EXPECT_EQ(top.height(), treeHeight);
            EXPECT_EQ(tree->geometry(), top);
            EXPECT_EQ(below.top() - top.bottom() - 1, 6) << "the bar between the rows";
            EXPECT_EQ(splitter->GetBarRect(true, 0).height(), 6);
            EXPECT_EQ(below.bottom(), splitter->ClientRect().bottom()) << "the grid takes the rest";
            EXPECT_EQ(bar.XmlGrid()->geometry(), below);
        };
        const int first = rowRect(0).height();
        if (row.treeHeight == 0)
            EXPECT_NEAR(first, splitter->TotalHeight() * 0.67, 2.0);
        else
            EXPECT_EQ(first, row.treeHeight);
        for (int height : {900, 400, 600, 300, 700}) {
            SCOPED_TRACE(height);
            bar.resize(260, height);
            QCoreApplication::processEvents();
            check(first);
        }

        // The user drags the bar 50 pixels down: the new height is kept on the next resize.
        const QPoint grip = splitter->GetBarRect(true, 0).center();
        QTest::mousePress(splitter, Qt::LeftButton, {}, grip);
        QTest::mouseMove(splitter, grip + QPoint(0, 50));
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, grip + QPoint(0, 50));
        QCoreApplication::processEvents();
        check(first + 50);
        bar.resize(260, 800);
        QCoreApplication::processEvents();
        check(first + 50);
    }
}

// ---- the grid

TEST(PropertyGridRules, InitChangedFlagAndTheNameColumnOnResize)
{
    CMFCPropertyGridCtrlX grid;
    grid.resize(400, 300);
    grid.show();
    grid.Init();
    EXPECT_EQ(grid.Tree()->headerItem()->text(0), QStringLiteral("Property"));
    EXPECT_EQ(grid.Tree()->headerItem()->text(1), QStringLiteral("Value"));
    EXPECT_EQ(grid.GetLeftColumnWidth(), 100);
    auto* row = new Row(QStringLiteral("Neve"), QStringLiteral("a"), {}, 7);
    grid.AddProperty(row);
    EXPECT_FALSE(grid.IsChanged());
    grid.CommitText(row, QStringLiteral("a"));
    EXPECT_FALSE(grid.IsChanged()); // the same value is no change
    grid.CommitText(row, QStringLiteral("b"));
    EXPECT_TRUE(grid.IsChanged());
    grid.Init();
    EXPECT_FALSE(grid.IsChanged());

    // Without a width of the user's the name column takes half; the user's width stays.
    grid.resize(600, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetLeftColumnWidth(), 300);
    QHeaderView* header = grid.Tree()->header();
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, 5));
    ASSERT_TRUE(grid.IsColumnResizedByUser());
    const int userWidth = grid.GetLeftColumnWidth();
    grid.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.GetLeftColumnWidth(), userWidth);
}

TEST(PropertyGridRules, ClipboardKeysWithAltHeldAreLeftToTheMenus)
{
    CMFCPropertyGridCtrlX grid;
    auto* row = new Row(QStringLiteral("Neve"), QStringLiteral("abc"), {}, 7);
    grid.AddProperty(row);
    grid.show();
    auto* edit = qobject_cast<QLineEdit*>(grid.EditProperty(row));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("XYZ"));
    for (Qt::KeyboardModifiers mods : {Qt::ControlModifier | Qt::AltModifier, Qt::ShiftModifier | Qt::AltModifier}) {
        const Qt::Key key = mods & Qt::ShiftModifier ? Qt::Key_Insert : Qt::Key_V;
        QKeyEvent override(QEvent::ShortcutOverride, key, mods);
        QApplication::sendEvent(edit, &override);
        EXPECT_FALSE(override.isAccepted());
        QTest::keyClick(edit, key, mods);
        EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    }
    // Without Alt the editor pastes as usual.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("XYZ"));
}

TEST(PropertyGridRules, VariantToStringReadsBackEveryTextAndThrowsOnTheRest)
{
    const struct
    {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(), ""},
        {QVariant(QStringLiteral("Kft. \"Alfa\" 'Béta'")), "Kft. \"Alfa\" 'Béta'"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(-42), "-42"},
        {QVariant(2.5), "2.5"},
        {QVariant(QByteArray("bájt")), "bájt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToString(c.value), QString::fromUtf8(c.text)) << c.text;
    EXPECT_THROW(VariantToString(QVariant(QStringList{QStringLiteral("a")})), CVariantConversionError);
    EXPECT_THROW(VariantToString(QVariant(QSize(1, 2))), CVariantConversionError);

    // A "Neve" whose value has no text form: the pane catches it, leaves the later groups as
    // they were, and the report to the page still goes.
    CPropertiesBar bar;
    QWidget owner;
    QObject page;
    bar.SetOwner(&owner);
    bar.SetActivePageFinder([&page] { return &page; });
    std::vector<std::pair<QObject*, CMFCPropertyGridPropertyX*>> reports;
    bar.SetRefreshPoster([&](QObject* target, CMFCPropertyGridCtrlX*, CMFCPropertyGridPropertyX* property) {
        reports.push_back({target, property});
    });
    auto* group = new Row(QStringLiteral("Általános"));
    auto* name = new Row(QStringLiteral("Neve"), QStringLiteral("x"), {}, 1);
    group->AddSubItem(name);
    bar.Grid()->AddProperty(group);
    auto* later = new Row(QStringLiteral("Méret"));
    auto* width = new Row(QStringLiteral("Szélesség"), QStringLiteral("10"), {}, 2);
    later->AddSubItem(width);
    bar.Grid()->AddProperty(later);
    name->SetValue(QVariant(QStringList{QStringLiteral("a")}));
    EXPECT_NO_THROW(bar.OnPropertyChanged(bar.Grid(), name));
    EXPECT_TRUE(width->IsEnabled());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, &page);
    EXPECT_EQ(reports[0].second, name);
}

// ---- the toolbox bar

class DraggedToolBarTest : public testing::Test
{
protected:
    class Owner : public QWidget
    {
    public:
        std::vector<std::pair<std::uintptr_t, std::intptr_t>> drops;

    protected:
        bool event(QEvent* e) override
        {
            static const int addControl = platform::RegisterNamedMessage(QStringLiteral("RM_ADDCONTROL"));
            if (e->type() == platform::CNamedMessageEvent::EventType()
                && static_cast<platform::CNamedMessageEvent*>(e)->Message() == addControl) {
                auto* m = static_cast<platform::CNamedMessageEvent*>(e);
                drops.emplace_back(m->WParam(), m->LParam());
                return true;
            }
            return QWidget::event(e);
        }
    };

    void SetUp() override
    {
        window.resize(700, 400);
        bar = new CMFCDraggedToolBar(QStringLiteral("Tervezés"), &window);
        bar->setGeometry(0, 0, 700, 40);
        owner = new Owner;
        owner->setParent(&window);
        owner->setGeometry(0, 100, 700, 300);
        for (int id : {32838, 32847}) {
            auto* action = new QAction(QString::number(id), bar);
            action->setData(id);
            bar->addAction(action);
            actions[id] = action;
        }
        bar->SetOwnerFinder([this]() -> QWidget* { return owner; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QToolButton* Button(int id) { return qobject_cast<QToolButton*>(bar->widgetForAction(actions[id])); }
    static void Send(QWidget* target, QEvent::Type type, const QPoint& screen, Qt::MouseButtons buttons)
    {
        const QPoint local = target->mapFromGlobal(screen);
        QMouseEvent event(type, local, local, screen,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QWidget window;
    CMFCDraggedToolBar* bar = nullptr;
    Owner* owner = nullptr;
    std::map<int, QAction*> actions;
};

TEST_F(DraggedToolBarTest, DropOnTheOwnerAddsTheControlElsewhereNothing)
{
    QToolButton* edit = Button(32838);
    ASSERT_NE(edit, nullptr);
    const QPoint start = edit->mapToGlobal(edit->rect().center());
    const QPoint inside = owner->mapToGlobal(QPoint(120, 140));
    // Over the owner: the arrow, the picture with its hot spot at (0, −4); the drop is reported.
    Send(edit, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Send(edit, QEvent::MouseMove, start + QPoint(20, 20), Qt::LeftButton);
    ASSERT_TRUE(bar->IsDragging());
    ASSERT_NE(bar->DragImage(), nullptr);
    Send(edit, QEvent::MouseMove, inside, Qt::LeftButton);
    EXPECT_EQ(bar->DragImage()->pos(), inside + QPoint(0, 4));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    Send(edit, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(bar->DragImage(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(owner->drops.size(), 1u);
    EXPECT_EQ(owner->drops[0].first, 32838u);
    EXPECT_EQ(owner->drops[0].second, CMFCDraggedToolBar::PackScreenPoint(inside));
    EXPECT_EQ(CMFCDraggedToolBar::PackScreenPoint(QPoint(-2, 3)), std::intptr_t(0x0003FFFE));

    // Released outside the owner: the "no" cursor on the way, nothing sent.
    const QPoint outside = bar->mapToGlobal(QPoint(650, 20));
    Send(edit, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Send(edit, QEvent::MouseMove, inside, Qt::LeftButton);
    Send(edit, QEvent::MouseMove, outside, Qt::LeftButton);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    Send(edit, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_EQ(owner->drops.size(), 1u);

    // A press on an alignment button never starts a drag; a move without the button forgets it.
    QToolButton* align = Button(32847);
    const QPoint alignAt = align->mapToGlobal(align->rect().center());
    Send(align, QEvent::MouseButtonPress, alignAt, Qt::LeftButton);
    Send(align, QEvent::MouseMove, inside, Qt::LeftButton);
    EXPECT_FALSE(bar->IsDragging());
    Send(align, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    // A click that does not move stays a click of the button.
    QSignalSpy clicked(actions[32838], &QAction::triggered);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(owner->drops.size(), 1u);
    EXPECT_EQ(CMFCDraggedToolBar::DragIconResource(33128), CMFCDraggedToolBar::DragIconResource(32846));
    EXPECT_EQ(CMFCDraggedToolBar::DragIconResource(32847), 0);
}

} // namespace
