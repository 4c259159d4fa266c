// The document-folder pane: its parts and names, the stored "Show" and "Percent" (only a 4-byte
// share from 0 to 100 counts), the share written when it goes, and the tree's notifications.

#include "config/CConfig.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CColorStatic.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CShellTreeDlg.h"
#include "widgets/CSplitterCtrl.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives the stored form a test expects for a share: the float's 32 bits, lowest byte first on
// every host. For example 30.0f has the bits 0x41F00000 and gives the bytes 00 00 F0 41.
QByteArray ShellDlgFloatBytes(float value)
{
    quint32 bits = 0;
    // Copies the raw bits; a plain conversion to quint32 would turn 42.5 into the number 42.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(bits, bytes.data());
    return bytes;
}

// A point on the item's label (a click beside the text is no click on the item).
QPoint LabelPoint(CTreeCtrlEx* tree, QTreeWidgetItem* item)
{
    // Walks along the item's middle line in steps of 2 pixels until HitTest names this item and
    // its label together, then goes 4 pixels further in, so that the click does not land on the
    // label's very edge. If no point qualifies, the middle of the row is returned. The tree must
    // be laid out before this is called.
    const QRect rect = tree->visualItemRect(item);
    for (int x = rect.left(); x < rect.right(); x += 2) {
        unsigned flags = 0;
        if (tree->HitTest(QPoint(x, rect.center().y()), &flags) == item && (flags & TVHT_ONITEMLABEL))
            return QPoint(x + 4, rect.center().y());
    }
    return rect.center();
}

// Gives each test its own profile and its own documents folder. Both are reached through globals
// (the app services and theConfig), so SetUp swaps them in and TearDown puts the old ones back.
class ShellTreeDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_home.Path(u"profile.ini"_s));
        m_previous = platform::SetAppServices(m_services.get());
        m_own = m_home.Path(u"Saját"_s);
        QDir().mkpath(m_own + u"/Mappa"_s);
        m_home.Write(u"Saját/kérelem.vyx"_s, "x");
        m_oldOwn = std::exchange(theConfig.m_strUserDocumentsDir, m_own);
    }
    // Panes local to a test body are gone before this runs, so they still find the test's services
    // while closing. The old services go back here because m_services is destroyed later with the
    // fixture, and the global must not point at it then.
    void TearDown() override
    {
        theConfig.m_strUserDocumentsDir = m_oldOwn;
        platform::SetAppServices(m_previous);
    }
    platform::CProfileStore& Profile() { return m_services->Profile(); }

    // Declared first and so destroyed last: the folder holding profile.ini outlives the services
    // that use it.
    testsupport::CTempFolder m_home;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    platform::IAppServices* m_previous = nullptr;
    QString m_own, m_oldOwn;
};

TEST_F(ShellTreeDlg, PartsNamesAndTheOwnFolderWithItsFiles)
{
    // The two valid pane ids are 347 (common) and 348 (own); with another id Create must refuse.
    CShellTreeDlg bad(349);
    EXPECT_FALSE(bad.Create());

    QWidget host;
    auto* hosted = new CShellTreeDlg(CShellTreeDlg::kPaneOwn, &host);
    EXPECT_FALSE(hosted->isWindow()); // a pane, not a window of its own
    CShellTreeDlg pane(CShellTreeDlg::kPaneOwn);
    ASSERT_TRUE(pane.Create());
    EXPECT_EQ(pane.objectName(), u"348"_s);
    ASSERT_EQ(pane.findChild<CColorStatic*>(u"11119"_s), pane.Caption());
    EXPECT_EQ(pane.Caption()->text(), u"Saját dokumentumok"_s);
    ASSERT_EQ(pane.findChild<CMFCShellTreeCtrlX*>(u"11164"_s), pane.Tree());
    // 96 is 0x20 + 0x40, folders and files; the bit for hidden entries, 0x80, is not set.
    EXPECT_EQ(pane.Tree()->GetFlags(), 96u);
    EXPECT_EQ(pane.Tree()->m_nRootId, 348);

    HTREEITEM root = pane.Tree()->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isExpanded());
    QStringList names;
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    // Folders come before files: by letters alone "kérelem.vyx" would stand ahead of "Mappa".
    EXPECT_EQ(names, (QStringList{u"Mappa"_s, u"kérelem.vyx"_s}));

    // Selection and double click reach the owner with the pane's id.
    QSignalSpy selected(&pane, &CShellTreeDlg::treeSelChanged);
    QSignalSpy doubled(&pane, &CShellTreeDlg::treeDblClk);
    pane.resize(240, 300);
    pane.show();
    // The item rectangles that LabelPoint reads need a pane with a size and a finished layout, so
    // the clicks wait until it is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QTreeWidgetItem* file = root->child(1);
    const QPoint at = LabelPoint(pane.Tree(), file);
    QTest::mouseClick(pane.Tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pane.Tree()->viewport(), Qt::LeftButton, {}, at);
    // One click may report the selection more than once, so only the first report is checked; the
    // double click must arrive exactly once.
    ASSERT_GE(selected.count(), 1);
    EXPECT_EQ(selected.first().at(0).toInt(), 348);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.first().at(0).toInt(), 348);
    QString path;
    // Called without an item, GetItemPath answers for the selected one, here the file just
    // clicked.
    EXPECT_TRUE(pane.Tree()->GetItemPath(path));
    EXPECT_EQ(path, m_own + u"/kérelem.vyx"_s);
}

// Only a 4-byte finite share from 0 to 100 replaces the default; "Show" defaults by the pane.
TEST_F(ShellTreeDlg, StoredSettingsAndTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A correct number in the wrong width: its 8 bytes must be refused by their size, not by their
    // value.
    const double thirty = 30.0;
    const struct
    {
        const char* name;
        bool store;
        QByteArray bytes;
        float expected;
    } cases[] = {
        {"none", false, {}, 50.0f},
        {"thirty", true, ShellDlgFloatBytes(30.0f), 30.0f},
        {"zero (not known)", true, ShellDlgFloatBytes(0.0f), 0.0f},
        {"three bytes", true, ShellDlgFloatBytes(30.0f).left(3), 50.0f},
        {"a double", true, QByteArray(reinterpret_cast<const char*>(&thirty), 8), 50.0f},
        {"empty", true, QByteArray(), 50.0f},
        {"NaN", true, ShellDlgFloatBytes(nan), 50.0f},
        {"infinite", true, ShellDlgFloatBytes(inf), 50.0f},
        {"negative", true, ShellDlgFloatBytes(-5.0f), 50.0f},
        {"above 100", true, ShellDlgFloatBytes(250.0f), 50.0f},
    };
    const QString section = CShellTreeDlg::SettingsSection(CShellTreeDlg::kPaneCommon);
    EXPECT_EQ(section, u"LocalSettings3\\CShellTreeDlg-347"_s);
    for (const auto& c : cases) {
        // Clears what an earlier round left, so the "none" case really finds no value, while
        // "empty" finds one of zero length.
        Profile().Remove(section);
        if (c.store)
            Profile().WriteProfileBinary(section, u"Percent"_s, c.bytes);
        // A new pane for each case, so that the 50.0f expected after a refused value is the
        // default and not a share loaded earlier.
        CShellTreeDlg pane(CShellTreeDlg::kPaneCommon);
        pane.LoadSettings();
        EXPECT_EQ(pane.m_fPercent, c.expected) << c.name;
        EXPECT_FALSE(pane.m_bShow) << c.name; // the common pane starts switched off
    }
    CShellTreeDlg own(CShellTreeDlg::kPaneOwn);
    own.LoadSettings();
    EXPECT_TRUE(own.m_bShow);
    Profile().WriteProfileInt(CShellTreeDlg::SettingsSection(348), u"Show"_s, 0);
    // Loading again into the same pane shows that a stored 0 overrides the "on" it had by default.
    own.LoadSettings();
    EXPECT_FALSE(own.m_bShow);
}

// Going, the pane stores its row's share × 100 as 4 little-endian bytes; a pane without a row
// keeps the share it had.
TEST_F(ShellTreeDlg, DestroyWindowStoresTheRowShare)
{
    CSplitterCtrl splitter;
    splitter.AddColumn();
    splitter.AddRow();
    splitter.AddRow();
    splitter.SetResizeMode(2);
    splitter.resize(200, 400);
    auto* top = new CShellTreeDlg(CShellTreeDlg::kPaneOwn, &splitter);
    ASSERT_TRUE(top->Create());
    // A child of the splitter too, but not given to SetPaneWindow, so it has no row whose share
    // could be read.
    auto* loose = new CShellTreeDlg(CShellTreeDlg::kPaneCommon, &splitter);
    ASSERT_TRUE(loose->Create());
    splitter.SetPaneWindow(0, 0, top);
    splitter.Update();
    splitter.SetRowsPercent({70, 30});
    // Both values differ from the common pane's defaults (50 and off), so finding them in the
    // profile proves they were written from the members.
    loose->m_fPercent = 42.5f;
    loose->m_bShow = true;

    top->DestroyWindow();
    loose->DestroyWindow();
    QByteArray bytes;
    // From here on only the profile is read; the two pane pointers are not used after
    // DestroyWindow.
    ASSERT_TRUE(Profile().GetProfileBinary(CShellTreeDlg::SettingsSection(348), u"Percent"_s, bytes));
    EXPECT_EQ(bytes, ShellDlgFloatBytes(70.0f));
    // The fallback of -1 tells a missing "Show" from a stored 0.
    EXPECT_EQ(Profile().GetProfileInt(CShellTreeDlg::SettingsSection(348), u"Show"_s, -1), 1);
    ASSERT_TRUE(Profile().GetProfileBinary(CShellTreeDlg::SettingsSection(347), u"Percent"_s, bytes));
    EXPECT_EQ(bytes, ShellDlgFloatBytes(42.5f));
    EXPECT_EQ(Profile().GetProfileInt(CShellTreeDlg::SettingsSection(347), u"Show"_s, -1), 1);

    // And read back by a new pane.
    CShellTreeDlg again(CShellTreeDlg::kPaneOwn);
    again.LoadSettings();
    EXPECT_EQ(again.m_fPercent, 70.0f);
}

} // namespace
