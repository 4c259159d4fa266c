// The list and text panes: a caption band over one view, the click that names the pane, the
// layout on resizing and the band's palette colours.

#include "widgets/CColorStatic.h"
#include "widgets/CListControlDlg.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

// Checks the two kinds of pane, one over a table and one over a read-only text view, each built as
// a child of a plain parent widget. The title is set before Create, which fails without a parent.
// The tests then click in the table's viewport and watch the ListClicked signal, resize the panes
// and compare the geometry of band and view, and change the palette to see the band's colours
// follow.
TEST(PaneDialogs, ClickNamesThePaneAndItsRow)
{
    QWidget parent;
    parent.resize(400, 400);
    // The number becomes the object name and the first argument of ListClicked, which lets a
    // receiver tell the panes apart.
    CListControlDlg first(11175, &parent);
    CListControlDlg second(11176, &parent);
    first.m_strTitle = QStringLiteral("Xml hibák");
    second.m_strTitle = QStringLiteral("Tartalmi ellenörzés");
    ASSERT_TRUE(first.Create(&parent));
    ASSERT_TRUE(second.Create(&parent));
    EXPECT_FALSE(CListControlDlg(1).Create(nullptr));
    EXPECT_FALSE(first.isWindow());
    EXPECT_EQ(first.objectName(), QStringLiteral("11175"));
    EXPECT_EQ(second.findChild<QLabel*>(QStringLiteral("11119"))->text(), QStringLiteral("Tartalmi ellenörzés"));
    second.setGeometry(0, 200, 400, 200);
    QTableWidget* list = second.findChild<QTableWidget*>(QStringLiteral("11065"));
    ASSERT_EQ(list, second.m_wndList);
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    list->setColumnCount(2);
    list->setRowCount(3);
    for (int r = 0; r < 3; ++r)
        list->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
    parent.show();
    QSignalSpy firstSpy(&first, &CListControlDlg::ListClicked);
    QSignalSpy secondSpy(&second, &CListControlDlg::ListClicked);
    // The click lands on row 2, column 1, a cell without an item, so an empty cell reports its row
    // too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());
    ASSERT_EQ(secondSpy.size(), 1);
    EXPECT_EQ(secondSpy[0][0].toInt(), 11176);
    EXPECT_EQ(secondSpy[0][1].toInt(), 2);
    EXPECT_EQ(firstSpy.size(), 0);
}

TEST(PaneDialogs, BandKeepsItsHeightAndTheViewFills)
{
    QWidget parent;
    CListControlDlg pane(11175, &parent);
    pane.m_strTitle = QStringLiteral("Xml hibák");
    ASSERT_TRUE(pane.Create(&parent));
    pane.m_wndList->setColumnCount(3);
    // Qt holds back the resize event of a hidden widget, so the parent is shown before geometry is
    // read straight after each resize.
    parent.show();
    for (const QSize size : {QSize(300, 200), QSize(500, 120), QSize(200, 400)}) {
        pane.resize(size);
        const QRect band = pane.m_wndTitle->geometry();
        const QRect list = pane.m_wndList->geometry();
        // The band is one and a half font heights, rounded down: a font height of 17 gives 17 * 12
        // / 8 = 25. The list takes the rest, with no gap or overlap.
        EXPECT_EQ(band, QRect(0, 0, size.width(), pane.fontMetrics().height() * 12 / 8)) << size.width();
        EXPECT_EQ(list, QRect(0, band.height(), size.width(), size.height() - band.height())) << size.width();
    }
    EXPECT_TRUE(pane.m_wndList->horizontalHeader()->stretchLastSection());

    CRtfControlDlg text(&parent);
    text.m_strTitle = QStringLiteral("Vizsgált xml");
    ASSERT_TRUE(text.Create(&parent));
    // A child added to a parent already on screen stays hidden until it is shown itself.
    text.show();
    text.resize(320, 240);
    ASSERT_EQ(text.findChild<QPlainTextEdit*>(QStringLiteral("11172")), text.m_wndText);
    EXPECT_TRUE(text.m_wndText->isReadOnly());
    EXPECT_EQ(text.m_wndText->lineWrapMode(), QPlainTextEdit::NoWrap);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 here and 239 for a
    // height of 240.
    EXPECT_EQ(text.m_wndText->geometry().top(), text.m_wndTitle->geometry().bottom() + 1);
    EXPECT_EQ(text.m_wndText->geometry().bottom(), 239);
    EXPECT_EQ(text.m_wndTitle->text(), QStringLiteral("Vizsgált xml"));

    // The band follows the palette: light on top, mid grey below, the window's (dark) text, so
    // the title reads over the whole band.
    EXPECT_EQ(text.m_wndTitle->TopColor(), text.palette().color(QPalette::Light));
    EXPECT_EQ(text.m_wndTitle->BottomColor(), text.palette().color(QPalette::Mid));
    EXPECT_EQ(text.m_wndTitle->TextColor(), text.palette().color(QPalette::WindowText));
    EXPECT_LT(text.m_wndTitle->TextColor().lightness(), text.m_wndTitle->BottomColor().lightness() - 60);
    QPalette changed = text.palette();
    changed.setColor(QPalette::Light, QColor(1, 2, 3));
    changed.setColor(QPalette::WindowText, QColor(4, 5, 6));
    // The band has no palette set here, so the new colours must reach it through the pane.
    text.setPalette(changed);
    EXPECT_EQ(text.m_wndTitle->TopColor(), QColor(1, 2, 3));
    EXPECT_EQ(text.m_wndTitle->TextColor(), QColor(4, 5, 6));
}
