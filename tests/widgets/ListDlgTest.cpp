// The list dialog over a tiny definitions database (lists 18, 35 and 39 made here): output
// formats, anchor placement, fitting, type-ahead, the pick in modal and modeless use, the profile
// values and bad input (no definition, garbage profile values, quotes in the filter).

#include "widgets/CListDlg.h"
#include "widgets/CMFCListCtrlX.h"

#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "tests/config/ConfigTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Exercises the list dialog on two levels: the static text formatter and the placement function
// run against tables with no window, and whole dialogs run over lists that the fixture parses into
// the configuration. A dialog test opens a list by its number, drives the list or the filter
// field, then reads m_strResult, the profile or the messages that reached the opener. Modeless
// dialogs live on the heap and go through DestroyWindow and a flush of the deferred deletes; modal
// ones live on the stack and are driven by a zero timer set before DoModal.
TEST(ListDlgFormat, OutputFormatTable)
{
    const QStringList row{QStringLiteral("Budapest"), QStringLiteral("1051"), QStringLiteral("V. ker.")};
    // An index past the row gives an empty string, so %9 vanishes from the output instead of
    // reading outside the three cells.
    auto column = [&](int c) { return c < row.size() ? row[c] : QString(); };
    // The digits after a percent sign are taken together as one column number: %10x asks for
    // column 10, which is missing, and leaves x, where a one-digit reading would give 10510x. A
    // percent sign before another character gives a percent sign and swallows that character, so
    // %a%0 becomes %Budapest. At the end of the format it stays as it is.
    const struct
    {
        const char* format;
        const char* result;
    } cases[] = {
        {"%0", "Budapest"},
        {"Irsz: %1 (%0)", "Irsz: 1051 (Budapest)"},
        {"%%", "%"},
        {"100%", "100%"},
        {"%a%0", "%Budapest"},
        {"%9", ""},
        {"%10x", "x"},
        {"%2%", "V. ker.%"},
        {"", ""},
        {"%99999999999999", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(CListDlg::FormatOutput(QString::fromUtf8(c.format), column), QString::fromUtf8(c.result));
    }
}

// Above the anchor the dialog needs its height plus a 5 pixel gap: 400 - 100 - 5 = 295 fits, while
// 50 - 105 is negative and sends it below, to 50 + 20 + 5 = 75. The right edges meet at 300 + 150
// = 450, so x = 450 - 200 = 250; an anchor ending at 110 has no room for 200 pixels and x falls
// back to its left edge, 10. A top of exactly 0 still counts as room.
TEST(ListDlgFormat, PlacementBesideTheAnchor)
{
    const QSize dlg(200, 100);
    const struct
    {
        const char* name;
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {"room above: 5 px above, right edges aligned", QRect(300, 400, 150, 20), QPoint(250, 295)},
        {"no room above: 5 px below", QRect(300, 50, 150, 20), QPoint(250, 75)},
        {"anchor's right left of the width: left-aligned", QRect(10, 50, 100, 20), QPoint(10, 75)},
        {"exactly enough room above", QRect(10, 105, 100, 20), QPoint(10, 0)},
        {"one pixel short above", QRect(10, 104, 100, 20), QPoint(10, 129)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CListDlg::PlaceBesideAnchor(c.anchor, dlg), c.expected);
    }
}

// A window that records the named messages it receives.
class ListDlgTestOpener : public QWidget
{
public:
    // The type check is what makes the static_cast valid. Named messages are consumed here, and
    // other events take the normal widget path.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::CNamedMessageEvent::EventType()) {
            const auto* m = static_cast<platform::CNamedMessageEvent*>(e);
            messages.emplace_back(platform::NamedMessageName(m->Message()), int(m->WParam()));
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<std::pair<QString, int>> messages;
};

class ListDlgTest : public configtest::ConfigFixture
{
protected:
    // The lists are parsed into *m_config, so the base setup and the load come first.
    void SetUp() override
    {
        ConfigFixture::SetUp();
        Load(configtest::Pack({}));
        // List 35 has neither #TitleBar nor #Header, which makes it the plain popup case. Its
        // format %1 returns the second column, as columns count from 0.
        CConfig::ParseListDefinition(
            *m_config,
            configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Irsz,Helység\n#OutFormat=%1\n#SortColumn=1\n"
                                             "1051|Budapest\n2100|Gödöllő\n2120|Dunakeszi\n")),
            QStringLiteral("iranyitoszamok.lst"), 35);
        QString teaor = QStringLiteral("#Columns=2\n#ColumnName=Kód,Megnevezés\n#Caption=TEÁOR'08 lista\n#Header=1\n"
                                       "#TitleBar=1\n#SortColumn=1\n#ColumnWidth=60,0\n#OutFormat=%0 %1\n");
        // The codes run from 1000 to 1413 in steps of 7. Fifteen of them begin with 13 (1301 to
        // 1399), while 9999 below is the one that begins with 99. 1399 merely ends in 99, so the
        // type-ahead test also tells a match at the start from a match anywhere.
        for (int i = 0; i < 60; ++i)
            teaor += QStringLiteral("%1|Tevékenység %2\n").arg(1000 + i * 7).arg(i);
        teaor += QStringLiteral("9999|Egyedi\n");
        CConfig::ParseListDefinition(*m_config, configtest::Utf16(teaor), QStringLiteral("teaor.lst"), 39);
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=1\n#ColumnName=Pénznem\nHUF\nEUR\nX'Y\n")),
                                     QStringLiteral("penznem.lst"), 18);
    }
    platform::CProfileStore& Profile() { return platform::AppServices()->Profile(); }
};

TEST_F(ListDlgTest, ListThatFitsHasNoEditFieldAndExactHeight)
{
    ListDlgTestOpener opener;
    opener.resize(800, 600);
    // Made with new because DestroyWindow ends in a deferred delete of the object, which must not
    // happen to one on the stack.
    auto* dlg = new CListDlg(&opener, 35, m_config.get());
    dlg->Create();
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));
    QCoreApplication::processEvents();
    auto* list = dlg->findChild<CMFCListCtrlX*>(QStringLiteral("11065"));
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("11125"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("Budapest"));
    EXPECT_EQ(list->GetItemData(0), 1u) << "the row's _ID";
    EXPECT_TRUE(list->header()->isHidden());
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "every row shows";
    EXPECT_EQ(dlg->height(), list->height()) << "no margin without a title bar";
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "as wide as the columns need";
    EXPECT_LE(list->header()->length(), list->viewport()->width() + 1);
    // One pixel less and the rows no longer fit.
    list->resize(list->width(), list->height() - 1);
    QCoreApplication::processEvents();
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
    // The key ends in the list number; for a list with a title bar a T follows, as with 39 below.
    EXPECT_EQ(dlg->m_strProfileKey, QStringLiteral("LocalSettings3\\ListDlg35"));

    // A pick posts the message with the owner tag; the format is the list's.
    dlg->m_nOwnerTag = 77;
    // Row 1 is 2100, Gödöllő in ascending code order. The result is set at once, but the message
    // is posted, so the opener sees it after events are processed.
    list->SelectItem(1);
    EXPECT_EQ(dlg->m_strResult, QStringLiteral("Gödöllő"));
    QCoreApplication::processEvents();
    ASSERT_EQ(opener.messages.size(), 1u);
    EXPECT_EQ(opener.messages[0], std::make_pair(QStringLiteral("RM_LISTDIALOGMESSAGE"), 77));

    // The opener ends it; the object goes after its window, and a popup writes no placement.
    QPointer<CListDlg> alive(dlg);
    dlg->DestroyWindow();
    // DestroyWindow leaves the deletion pending and no event loop is running here to carry it out,
    // so the pending deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    QByteArray placement;
    EXPECT_FALSE(Profile().GetProfileBinary(QStringLiteral("LocalSettings3\\ListDlg35"), QStringLiteral("Placement"), placement));
    // -5 is no column, so a value that was not written would show as -5 and not pass for column 0.
    EXPECT_EQ(Profile().GetProfileInt(QStringLiteral("LocalSettings3\\ListDlg35"), QStringLiteral("SortColumn"), -5), 0);
}

TEST_F(ListDlgTest, TypeAheadSelectsOnlyAUniqueRow)
{
    auto* owned = new CListDlg(nullptr, 39, m_config.get());
    CListDlg& dlg = *owned;
    dlg.m_nOwnerTag = 38; // column 0
    dlg.Create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* list = dlg.List();
    auto* edit = dlg.FilterEdit();
    EXPECT_TRUE(edit->isVisible()) << "61 rows do not fit";
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("TEÁOR'08 lista"));
    EXPECT_FALSE(list->header()->isHidden());
    EXPECT_EQ(list->header()->sectionResizeMode(0), QHeaderView::Fixed) << "no width change by dragging";
    EXPECT_EQ(list->GetColumnWidth(0), 60);

    QTest::keyClicks(edit, QStringLiteral("13"));
    // 1302, 1309, ... : several rows start with "13".
    EXPECT_EQ(list->GetSelectedItem(), -1);
    // Without the clear the field would read 1399, which is itself a code in the list (1000 + 57 *
    // 7).
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("99"));
    EXPECT_EQ(list->GetItemText(list->GetSelectedItem(), 0), QStringLiteral("9999"));
    EXPECT_TRUE(dlg.m_strResult.isEmpty()) << "the type-ahead's selection is no pick";
    QCoreApplication::processEvents();
    EXPECT_EQ(list->GetTopIndex(), list->GetSelectedItem() - (list->GetItemCount() - 1 - list->GetTopIndex()))
        << "scrolled as far as the last page allows";

    // Typing while the list has the focus goes to the field; Enter does not close.
    list->setFocus();
    edit->clear();
    QTest::keyClick(list, Qt::Key_1);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_TRUE(edit->hasFocus() || list->hasFocus());
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    // The dialog works on the fixture's configuration, so it is closed and deleted before the test
    // ends.
    dlg.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ListDlgTest, ModalPickAndProfileUnderTheTitleBarKey)
{
    const QString key = QStringLiteral("LocalSettings3\\ListDlg39T");
    // Written before the dialog opens, as it takes its starting sort from here. Column 1 differs
    // from the default column 0, so an ignored profile would show.
    Profile().WriteProfileInt(key, QStringLiteral("SortColumn"), 1);
    Profile().WriteProfileInt(key, QStringLiteral("SortAscending"), 0);
    CListDlg dlg(nullptr, 39, m_config.get());
    // DoModal blocks, so the steps are queued first and run inside its event loop. The captured
    // locals outlive the call.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.List()->SortColumnIndex(), 1);
        EXPECT_FALSE(dlg.List()->SortAscending());
        EXPECT_EQ(dlg.List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Descending by name with the STRINGCOMP collation: "Tevékenység 9" before "Egyedi".
        EXPECT_EQ(dlg.List()->GetItemText(dlg.List()->GetItemCount() - 1, 1), QStringLiteral("Egyedi"));
        // The new column drops the stored descending order and brings code 1000 to the top;
        // SelectItem(0) then picks that row and ends DoModal with Accepted.
        dlg.List()->OnColumnClick(0); // another column: ascending
        dlg.List()->SelectItem(0);
    });
    EXPECT_EQ(dlg.DoModal(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.m_strResult, QStringLiteral("1000 Tevékenység 0"));
    EXPECT_EQ(dlg.m_strProfileKey, key);
    // Closing writes back the sort in use at that moment: the stored 1 and 0 have become 0 and 1.
    EXPECT_EQ(Profile().GetProfileInt(key, QStringLiteral("SortColumn"), -5), 0);
    EXPECT_EQ(Profile().GetProfileInt(key, QStringLiteral("SortAscending"), -5), 1);
    QByteArray placement;
    EXPECT_TRUE(Profile().GetProfileBinary(key, QStringLiteral("Placement"), placement));
    EXPECT_FALSE(placement.isEmpty());
}

TEST_F(ListDlgTest, BadInputGivesDefaults)
{
    // Garbage and out-of-range profile values.
    const QString key = QStringLiteral("LocalSettings3\\ListDlg39T");
    Profile().WriteProfileString(key, QStringLiteral("SortColumn"), QStringLiteral("abc"));
    Profile().WriteProfileInt(key, QStringLiteral("SortAscending"), 1);
    Profile().WriteProfileBinary(key, QStringLiteral("Placement"), QByteArray("garbage"));
    {
        CListDlg dlg(nullptr, 39, m_config.get());
        // Ends the modal loop without a pick. The dialog object is still alive afterwards, so its
        // list can be read.
        QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
        dlg.DoModal();
        EXPECT_EQ(dlg.List()->SortColumnIndex(), 0);
        EXPECT_EQ(dlg.List()->GetItemText(0, 0), QStringLiteral("1000"));
    }
    // Written after the first dialog has gone, because a closing dialog stores its own sort column
    // and could overwrite the 9. The list has columns 0 and 1.
    Profile().WriteProfileInt(key, QStringLiteral("SortColumn"), 9);
    {
        CListDlg dlg(nullptr, 39, m_config.get());
        QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
        dlg.DoModal();
        EXPECT_EQ(dlg.List()->SortColumnIndex(), 0) << "a stored column outside the list falls back";
    }
    // No definition: an empty dialog that still opens.
    {
        auto* dlg = new CListDlg(nullptr, 4242, m_config.get());
        dlg->Create();
        EXPECT_EQ(dlg->List()->GetItemCount(), 0);
        EXPECT_EQ(dlg->List()->GetColumnCount(), 0);
        dlg->List()->SelectItem(0); // nothing to pick
        EXPECT_TRUE(dlg->m_strResult.isEmpty());
        dlg->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A filter value with a quote is a value, not SQL.
    {
        auto* dlg = new CListDlg(nullptr, 18, m_config.get());
        // Set before Create, which fills the list. Pasted in as text, the quote would close the
        // SQL string early; as a value it matches one of the three rows.
        dlg->m_filter = sql::Filter::Equals(CConfig::DataColumnName(QStringLiteral("Pénznem")), QStringLiteral("X'Y"));
        dlg->Create();
        EXPECT_EQ(dlg->List()->GetItemCount(), 1);
        EXPECT_EQ(dlg->List()->GetItemText(0, 0), QStringLiteral("X'Y"));
        dlg->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
