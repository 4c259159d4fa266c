// The splitter: shares of new rows and columns, the three layout rules, percentages, the saved
// state, dragging and its cancels, double clicks and the two drawing styles.

#include "widgets/CSplitterCtrl.h"

#include <QImage>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A splitter with the built-in metrics (bars 6, border 2), one column and n rows of plain panes.
struct SplitterFixture
{
    explicit SplitterFixture(int rows, int height = 226, CSplitterCtrlBase* made = nullptr)
        : splitter(made ? made : new CSplitterCtrlBase)
    {
        splitter->AddColumn();
        for (int r = 0; r < rows; ++r) {
            splitter->AddRow();
            panes.push_back(new QWidget);
            splitter->SetPaneWindow(r, 0, panes.back());
        }
        splitter->resize(300, height);
    }
    ~SplitterFixture() { delete splitter; }

    std::vector<int> Heights() const
    {
        std::vector<int> out;
        for (QWidget* pane : panes)
            out.push_back(pane->geometry().height());
        return out;
    }

    CSplitterCtrlBase* splitter;
    std::vector<QWidget*> panes;
};

double RowShare(CSplitterCtrlBase& s, int row)
{
    return s.GetPane(row, 0)->now.vShare;
}

} // namespace

TEST(Splitter, NewRowsAndColumnsTakeHalfOfThePreviousShare)
{
    CSplitterCtrlBase s;
    s.AddColumn();
    for (int r = 0; r < 3; ++r)
        s.AddRow();
    EXPECT_DOUBLE_EQ(RowShare(s, 0), 0.5);
    EXPECT_DOUBLE_EQ(RowShare(s, 1), 0.25);
    EXPECT_DOUBLE_EQ(RowShare(s, 2), 0.25);
    s.AddColumn();
    s.AddColumn();
    EXPECT_DOUBLE_EQ(s.GetPane(1, 0)->now.hShare, 0.5);
    EXPECT_DOUBLE_EQ(s.GetPane(1, 1)->now.hShare, 0.25);
    EXPECT_DOUBLE_EQ(s.GetPane(1, 2)->now.hShare, 0.25);
    EXPECT_DOUBLE_EQ(s.GetPane(1, 2)->now.vShare, 0.25); // a new column keeps its row's share
    EXPECT_EQ(s.GetPane(3, 0), nullptr);
    QWidget w;
    s.SetPaneWindow(2, 1, &w);
    EXPECT_EQ(s.FindPane(&w), s.GetPane(2, 1));
    EXPECT_EQ(w.parentWidget(), &s);
    w.setParent(nullptr);
}

TEST(Splitter, LayoutRules)
{
    // Client area 296 × 222 at (2, 2) behind the border; two bars of 6 leave 210 for the rows.
    struct Case
    {
        int rule;
        int height;
        std::vector<int> heights;
        std::vector<int> tops;
    };
    const Case cases[] = {
        {2, 226, {105, 53, 52}, {2, 113, 172}},   // proportional: ½, ¼, ¼; the last takes the rest
        {0, 226, {100, 100, 10}, {2, 108, 214}},  // asked sizes where they fit, the last the rest
        {0, 150, {100, 34, 0}, {2, 108, 148}},    // later panes squeezed to their minimum
        {1, 150, {100, 100, 0}, {2, 108, 214}},   // sizes kept, panes beyond the area cut off
    };
    for (const Case& c : cases) {
        SplitterFixture f(3, c.height);
        f.splitter->SetResizeMode(c.rule);
        f.splitter->Update();
        EXPECT_EQ(f.Heights(), c.heights) << "rule " << c.rule << " height " << c.height;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(f.panes[std::size_t(r)]->geometry().top(), c.tops[std::size_t(r)]) << "rule " << c.rule;
            EXPECT_EQ(f.panes[std::size_t(r)]->geometry().left(), 2);
            EXPECT_EQ(f.panes[std::size_t(r)]->geometry().width(), 296);
        }
    }
    // One row takes all the space under every rule; an unknown rule does nothing.
    for (int rule : {0, 1, 2}) {
        SplitterFixture f(1);
        f.splitter->SetResizeMode(rule);
        f.splitter->Update();
        EXPECT_EQ(f.Heights(), std::vector<int>{222}) << rule;
    }
    SplitterFixture f(2);
    f.splitter->SetResizeMode(3);
    const QRect unplaced = f.panes[0]->geometry();
    f.splitter->Update();
    EXPECT_EQ(f.panes[0]->geometry(), unplaced);
    // Without a border the client area is the whole widget.
    SplitterFixture g(1);
    g.splitter->ShowBorder(false);
    g.splitter->SetResizeMode(2);
    g.splitter->Update();
    EXPECT_EQ(g.panes[0]->geometry(), QRect(0, 0, 300, 226));
}

TEST(Splitter, RuleTwoAfterDeleteRowLastTakesTheRest)
{
    SplitterFixture f(3);
    f.splitter->SetResizeMode(2);
    f.splitter->DeleteRow(1); // shares ½ and ¼ left
    f.panes[1]->hide();
    f.splitter->Update();
    EXPECT_EQ(f.panes[0]->geometry().height(), 108); // round(216 × ½)
    EXPECT_EQ(f.panes[2]->geometry().height(), 224 - (2 + 108 + 6));
}

TEST(Splitter, RowsPercentOnlyAtExactlyHundred)
{
    SplitterFixture f(3);
    f.splitter->SetResizeMode(2);
    f.splitter->Update();
    for (const QList<int>& wrong : {QList<int>{50, 25, 24}, QList<int>{50, 25, 26}, QList<int>{50, 50}}) {
        f.splitter->SetRowsPercent(wrong);
        EXPECT_DOUBLE_EQ(RowShare(*f.splitter, 0), 0.5);
        EXPECT_DOUBLE_EQ(RowShare(*f.splitter, 2), 0.25);
    }
    f.splitter->SetRowsPercent({20, 30, 50});
    EXPECT_DOUBLE_EQ(RowShare(*f.splitter, 0), 0.2);
    EXPECT_EQ(f.splitter->GetPane(0, 0)->now.height, 42);
    EXPECT_EQ(f.splitter->GetPane(1, 0)->now.height, 63);
    EXPECT_EQ(f.splitter->GetPane(2, 0)->now.height, 210 - 42 - 63);
    f.splitter->Update();
    EXPECT_EQ(f.Heights(), (std::vector<int>{42, 63, 105}));

    // One row's percentage; a row that fills the whole height leaves finite shares to the others.
    f.splitter->SetRowPercent(0, 50.0f);
    EXPECT_NEAR(RowShare(*f.splitter, 0), 0.5, 1e-6);
    EXPECT_NEAR(RowShare(*f.splitter, 1), 0.5 * 63 / 168, 1e-6);
    f.splitter->SetRowHeight(0, 210);
    f.splitter->SetRowPercent(0, 60.0f);
    EXPECT_NEAR(RowShare(*f.splitter, 1), 0.2, 1e-6);
}

TEST(Splitter, StateBytes)
{
    SplitterFixture f(3);
    f.splitter->SetResizeMode(2);
    f.splitter->Update();
    const QByteArray bytes = f.splitter->StateBytes();
    ASSERT_EQ(bytes.size(), 8 + 12 * (1 + 3));
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 4), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 8), 296); // column width
    double share = 0;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + 12);
    std::memcpy(&share, &bits, sizeof share);
    EXPECT_DOUBLE_EQ(share, 1.0);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 20), 105); // row 0 height
    const quint64 rowBits = qFromLittleEndian<quint64>(bytes.constData() + 24);
    std::memcpy(&share, &rowBits, sizeof share);
    EXPECT_DOUBLE_EQ(share, 0.5);

    // Round trip into another splitter of the same grid.
    SplitterFixture g(3);
    g.splitter->SetRowsPercent({10, 10, 80});
    f.splitter->SetRowsPercent({60, 20, 20});
    ASSERT_TRUE(g.splitter->ApplyStateBytes(f.splitter->StateBytes()));
    EXPECT_EQ(g.splitter->StateBytes(), f.splitter->StateBytes());

    // Another grid: false, nothing changes.
    SplitterFixture h(2);
    const QByteArray before = h.splitter->StateBytes();
    EXPECT_FALSE(h.splitter->ApplyStateBytes(bytes));
    EXPECT_EQ(h.splitter->StateBytes(), before);
    // Cut short: false; what was read before the end stays applied.
    EXPECT_FALSE(g.splitter->ApplyStateBytes(bytes.left(30)));
    EXPECT_EQ(g.splitter->GetPane(0, 0)->now.width, 296);
    EXPECT_FALSE(g.splitter->ApplyStateBytes(QByteArray()));
}

TEST(Splitter, DragMovesPanesOnReleaseAndCancels)
{
    SplitterFixture f(2, 226, new CSplitterCtrl);
    f.splitter->SetResizeMode(2);
    f.splitter->SetMinRowHeight(20);
    f.splitter->show();
    f.splitter->Update();
    // CSplitterCtrl: bars of 8; 222 − 8 = 214 shared ½ ½.
    ASSERT_EQ(f.Heights(), (std::vector<int>{107, 107}));
    const QPoint bar(150, 2 + 107 + 4);
    EXPECT_EQ(f.splitter->HitTestCode(bar), 0xFFF0);
    EXPECT_EQ(f.splitter->HitTestCode(QPoint(150, 50)), 0);

    // A drag moves nothing until the button is released.
    QTest::mousePress(f.splitter, Qt::LeftButton, {}, bar);
    ASSERT_TRUE(f.splitter->IsDragging());
    QTest::mouseMove(f.splitter, bar + QPoint(0, 30));
    EXPECT_EQ(f.Heights(), (std::vector<int>{107, 107}));
    QTest::mouseRelease(f.splitter, Qt::LeftButton, {}, bar + QPoint(0, 30));
    EXPECT_FALSE(f.splitter->IsDragging());
    EXPECT_EQ(f.Heights(), (std::vector<int>{137, 77}));
    // The shares follow, so a resize keeps the proportion.
    EXPECT_NEAR(RowShare(*f.splitter, 0), 137.0 / 214, 1e-9);

    // Esc, a right click and a hidden splitter cancel; a release without a move leaves all in place.
    const QPoint bar2(150, 2 + 137 + 4);
    for (int way = 0; way < 4; ++way) {
        QTest::mousePress(f.splitter, Qt::LeftButton, {}, bar2);
        QTest::mouseMove(f.splitter, bar2 + QPoint(0, -50));
        if (way == 0)
            QTest::keyClick(f.splitter, Qt::Key_Escape);
        else if (way == 1)
            QTest::mousePress(f.splitter, Qt::RightButton, {}, bar2);
        else if (way == 2)
            f.splitter->EndTracking(true);
        else
            QTest::mouseMove(f.splitter, bar2);
        if (way == 3)
            QTest::mouseRelease(f.splitter, Qt::LeftButton, {}, bar2);
        else
            QTest::mouseRelease(f.splitter, Qt::LeftButton, {}, bar2 + QPoint(0, -50));
        EXPECT_FALSE(f.splitter->IsDragging()) << way;
        EXPECT_EQ(f.Heights(), (std::vector<int>{137, 77})) << way;
    }

    // Past the neighbour's minimum: the neighbour stops at the minimum.
    QTest::mousePress(f.splitter, Qt::LeftButton, {}, bar2);
    QTest::mouseMove(f.splitter, bar2 + QPoint(0, 500));
    QTest::mouseRelease(f.splitter, Qt::LeftButton, {}, bar2 + QPoint(0, 500));
    EXPECT_EQ(f.Heights(), (std::vector<int>{194, 20}));

    // A double click on the bar makes both halves equal.
    const QPoint bar3(150, 2 + 194 + 4);
    QTest::mouseDClick(f.splitter, Qt::LeftButton, {}, bar3);
    EXPECT_EQ(f.Heights(), (std::vector<int>{107, 107}));
}

TEST(Splitter, DrawingStyles)
{
    // The dialog's way: a CSplitterCtrl painted by a CSplitterCtrlCustom1.
    CSplitterCtrlCustom1 look;
    SplitterFixture f(2, 226, new CSplitterCtrl);
    f.splitter->SetDrawManager(&look);
    f.splitter->SetResizeMode(2);
    f.splitter->Update();
    for (QWidget* pane : f.panes)
        pane->hide();
    QImage image(f.splitter->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    f.splitter->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRect bar = f.splitter->GetBarRect(true, 0);
    ASSERT_EQ(bar.height(), 8);
    const QColor top = image.pixelColor(150, bar.top());
    const QColor bottom = image.pixelColor(150, bar.top() + bar.height() - 1);
    EXPECT_GT(top.red(), bottom.red()); // light to dark from top to bottom
    EXPECT_GE(top.red(), 230);
    EXPECT_LE(bottom.blue(), 180);
    EXPECT_GT(bottom.blue(), bottom.red()); // RGB(160, 165, 170) end
    EXPECT_EQ(image.pixel(0, 100), qRgb(77, 115, 61)); // green border
    EXPECT_EQ(image.pixel(150, 50), QColor(Qt::magenta).rgb()); // no pane lines, panes paint themselves

    // A CSplitterCtrl on its own draws lines along the bar; one pane draws no lines and no bars.
    SplitterFixture g(2, 226, new CSplitterCtrl);
    g.splitter->SetResizeMode(2);
    g.splitter->Update();
    for (QWidget* pane : g.panes)
        pane->hide();
    QImage own(g.splitter->size(), QImage::Format_RGB32);
    own.fill(Qt::magenta);
    g.splitter->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRect ownBar = g.splitter->GetBarRect(true, 0);
    EXPECT_EQ(own.pixel(150, ownBar.top()), g.splitter->palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(own.pixel(150, ownBar.top() + 3), g.splitter->palette().color(QPalette::Base).rgb());

    SplitterFixture one(1, 226, new CSplitterCtrl);
    one.splitter->ShowBorder(false);
    one.splitter->SetResizeMode(2);
    one.splitter->Update();
    one.panes[0]->hide();
    QImage single(one.splitter->size(), QImage::Format_RGB32);
    single.fill(Qt::magenta);
    one.splitter->render(&single, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < single.height(); y += 7)
        for (int x = 0; x < single.width(); x += 7)
            ASSERT_EQ(single.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;
}
