// The folder tree on temporary folders: root captions and path, children listed on expansion
// in the Hungarian order, collapsing, the saved expanded folders (case, deleted folders, link
// loops, garbage values) and the right click.

#include "config/CConfig.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CTagoltcimPropertyDlg.h"
#include "core/XMLTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs each test on a small folder tree under a temporary root that stands in theConfig as the
// common documents folder. Make builds the widget and m_tree owns it; Texts and Child read its
// items, and Saved reads the state a destroyed tree left in the profile. Since the tree writes
// that state as it goes, the moment at which m_tree is reset matters.
class ShellTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_services = std::make_unique<platform::CHeadlessAppServices>(m_home.Path(u"profile.ini"_s));
        m_previous = platform::SetAppServices(m_services.get());
        m_root = m_home.Path(u"Közös"_s);
        // Mixed letter case and an accent test the sorting, the nested folders expansion, "empty"
        // the childless case and the leading dot the hidden one.
        for (const QString& dir : {u"Beta"_s, u"alfa"_s, u"Árpád"_s, u"Zeta/inner/deep"_s, u"empty"_s, u".rejtett"_s})
            QDir().mkpath(m_root + u'/' + dir);
        m_home.Write(u"Közös/file.txt"_s, "x");
        m_oldCommon = theConfig.m_strCommonDocumentsDir;
        theConfig.m_strCommonDocumentsDir = m_root;
    }
    void TearDown() override
    {
        // The tree goes first, because its destruction saves the expanded folders and needs the
        // test's services and root folder still in place.
        m_tree.reset();
        theConfig.m_strCommonDocumentsDir = m_oldCommon;
        platform::SetAppServices(m_previous);
    }
    // The reference is good until the next Make or m_tree.reset(). The root id is set before the
    // tree is shown or asked for its items.
    CMFCShellTreeCtrlX& Make(int rootId = CMFCShellTreeCtrlX::kRootCommon)
    {
        m_tree = std::make_unique<CMFCShellTreeCtrlX>();
        m_tree->m_nRootId = rootId;
        m_tree->resize(300, 400);
        m_tree->show();
        return *m_tree;
    }
    // Lists the direct children in the order shown; a null item gives an empty list.
    static QStringList Texts(HTREEITEM item)
    {
        QStringList texts;
        for (int i = 0; item && i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    // Compares the exact text, letter case included. A null item gives null, so calls can be
    // nested, but the result must be checked before it is dereferenced where the folder may be
    // absent.
    static HTREEITEM Child(HTREEITEM item, const QString& text)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == text)
                return item->child(i);
        return nullptr;
    }
    QByteArray Saved() const
    {
        QByteArray bytes;
        m_services->Profile().GetProfileBinary(u"LocalSettings3"_s, u"ShellTree-347"_s, bytes);
        return bytes;
    }

    testsupport::CTempFolder m_home;
    std::unique_ptr<platform::CHeadlessAppServices> m_services;
    platform::IAppServices* m_previous = nullptr;
    QString m_root;
    QString m_oldCommon;
    std::unique_ptr<CMFCShellTreeCtrlX> m_tree;
};

} // namespace

TEST_F(ShellTree, RootCaptionsPathAndSortedFolders)
{
    CMFCShellTreeCtrlX& tree = Make();
    HTREEITEM root = tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), u"Közös dokumentumok"_s);
    EXPECT_TRUE(root->isExpanded());
    // Case and accent do not split the list: by character codes it would run Beta, Zeta, alfa,
    // empty, Árpád. The file and the dot folder are left out under the default flags.
    EXPECT_EQ(Texts(root), (QStringList{u"alfa"_s, u"Árpád"_s, u"Beta"_s, u"empty"_s, u"Zeta"_s}));
    // Starts non-empty to show that a refused call clears the path; the root item itself gives
    // none.
    QString path = u"x"_s;
    EXPECT_FALSE(tree.GetItemPath(path, root));
    EXPECT_TRUE(path.isEmpty());
    ASSERT_TRUE(tree.GetItemPath(path, Child(root, u"Zeta"_s)));
    EXPECT_EQ(path, m_root + u"/Zeta"_s);

    // Files with 0x40, hidden entries only with 0x80.
    tree.SetFlags(CMFCShellTreeCtrlX::SHCONTF_FOLDERS | CMFCShellTreeCtrlX::SHCONTF_NONFOLDERS, true);
    // The root is fetched again because the refresh may have replaced the items. Last place shows
    // files following folders, as "file.txt" would otherwise sort before "Zeta".
    EXPECT_EQ(Texts(tree.GetRootItem()).last(), u"file.txt"_s);
    EXPECT_FALSE(Texts(tree.GetRootItem()).contains(u".rejtett"_s));
    // 0xE0 is 0x20 + 0x40 + 0x80: folders, files and hidden entries.
    tree.SetFlags(0xE0, true);
    EXPECT_TRUE(Texts(tree.GetRootItem()).contains(u".rejtett"_s));

    CMFCShellTreeCtrlX user;
    user.m_nRootId = CMFCShellTreeCtrlX::kRootUser;
    // The caption follows from the root id alone; this tree is not even shown.
    EXPECT_EQ(user.RootCaption(), u"Saját dokumentumok"_s);
}

TEST_F(ShellTree, ExpansionListsAndCollapseDropsChildren)
{
    CMFCShellTreeCtrlX& tree = Make();
    HTREEITEM root = tree.GetRootItem();
    // An empty folder stops claiming children after its first expansion.
    HTREEITEM empty = Child(root, u"empty"_s);
    // Before its first listing a folder shows the expand mark without anyone knowing whether it
    // has children.
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    empty->setExpanded(true);
    EXPECT_EQ(empty->childCount(), 0);
    // With nothing found the expansion is taken back, so the item does not stay open and empty.
    EXPECT_FALSE(empty->isExpanded());
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    HTREEITEM zeta = Child(root, u"Zeta"_s);
    zeta->setExpanded(true);
    HTREEITEM inner = Child(zeta, u"inner"_s);
    ASSERT_NE(inner, nullptr);
    tree.SelectItem(inner);
    // Collapsing the folder that holds the selection selects the folder; the children go.
    zeta->setExpanded(false);
    EXPECT_EQ(tree.GetSelectedItem(), zeta);
    // The pointer inner no longer names an item of the tree from here on and must not be used.
    EXPECT_EQ(zeta->childCount(), 0);
    // Listed afresh on the next expansion.
    QDir().mkpath(m_root + u"/Zeta/új"_s);
    // "új" was made while the folder was closed, so it can appear only if expansion reads the disk
    // again.
    zeta->setExpanded(true);
    EXPECT_EQ(Texts(zeta), (QStringList{u"inner"_s, u"új"_s}));
}

TEST_F(ShellTree, ExpandedFoldersAreSavedAndRestoredByLowerCasePath)
{
    {
        CMFCShellTreeCtrlX& tree = Make();
        HTREEITEM zeta = Child(tree.GetRootItem(), u"Zeta"_s);
        zeta->setExpanded(true);
        Child(zeta, u"inner"_s)->setExpanded(true);
        m_tree.reset(); // saved when the tree goes
    }
    // Paths are relative to the root, in lower case and with the parent ahead of its child, so a
    // restore can open "zeta" before it looks for "zeta/inner".
    EXPECT_EQ(CMFCShellTreeCtrlX::DecodeState(Saved()), (QStringList{u"zeta"_s, u"zeta/inner"_s}));
    // The text is stored in two-byte units, so a whole value has an even length.
    EXPECT_EQ(Saved().size() % 2, 0);

    // Renamed in letter case only: still restored.
    ASSERT_TRUE(QDir(m_root).rename(u"Zeta"_s, u"ZETA"_s));
    CMFCShellTreeCtrlX& tree = Make();
    // The saved "zeta" has to match the folder now called "ZETA", which works only if the name on
    // disk is lowered before comparing.
    ASSERT_TRUE(tree.LoadState(u"LocalSettings3"_s, u"ShellTree-347"_s));
    HTREEITEM zeta = Child(tree.GetRootItem(), u"ZETA"_s);
    ASSERT_NE(zeta, nullptr);
    EXPECT_TRUE(zeta->isExpanded());
    EXPECT_TRUE(Child(zeta, u"inner"_s)->isExpanded());
    // "deep" is listed because its parent was opened, but it was not in the saved list and so
    // stays closed.
    EXPECT_FALSE(Child(Child(zeta, u"inner"_s), u"deep"_s)->isExpanded());

    // A deleted folder is simply not found.
    m_tree.reset();
    // The tree destroyed just before saved its open folders again, so the profile still names
    // "zeta" and "zeta/inner" when the folder disappears.
    ASSERT_TRUE(QDir(m_root + u"/ZETA"_s).removeRecursively());
    CMFCShellTreeCtrlX& again = Make();
    // Success means that a stored state was read, not that its folders were found.
    EXPECT_TRUE(again.LoadState(u"LocalSettings3"_s, u"ShellTree-347"_s));
    EXPECT_EQ(Child(again.GetRootItem(), u"ZETA"_s), nullptr);
}

TEST_F(ShellTree, GarbageStateAndLinkLoopsEnd)
{
    // A folder linking back to its parent, saved as expanded many levels deep.
    ASSERT_TRUE(QFile::link(m_root + u"/Zeta"_s, m_root + u"/Zeta/loop"_s));
    // Gives 41 paths, each one "/loop" longer than the last: zeta, zeta/loop, zeta/loop/loop and
    // so on. Through the link they all lead back to the same folder.
    QStringList deep{u"zeta"_s};
    for (int i = 0; i < 40; ++i)
        deep << deep.last() + u"/loop"_s;
    // The lengths are given by hand because a zero byte inside a literal would otherwise end it:
    // the cut line has 5 bytes, its last character missing the second half.
    const struct
    {
        QByteArray bytes;
    } values[] = {
        {CMFCShellTreeCtrlX::EncodeState(deep)},
        {QByteArray("\x01\x02\x03", 3)},              // odd length
        {QByteArray("z\0e\0\n", 5)},                  // a cut line
        {QByteArray(64, '\xFF')},                     // not text at all
        {CMFCShellTreeCtrlX::EncodeState({u"../.."_s, u"/"_s})},
    };
    for (const auto& v : values) {
        m_services->Profile().WriteProfileBinary(u"LocalSettings3"_s, u"ShellTree-347"_s, v.bytes);
        CMFCShellTreeCtrlX& tree = Make();
        EXPECT_TRUE(tree.LoadState(u"LocalSettings3"_s, u"ShellTree-347"_s));
        EXPECT_NE(tree.GetRootItem(), nullptr);
    }
    // m_tree still owns the tree made in the last round, although the loop's reference is gone.
    HTREEITEM zeta = Child(m_tree->GetRootItem(), u"Zeta"_s);
    ASSERT_NE(zeta, nullptr);
}

TEST_F(ShellTree, RightClickOnlySelectsWithoutTheMenu)
{
    CMFCShellTreeCtrlX& tree = Make();
    tree.EnableShellContextMenu(false);
    HTREEITEM beta = Child(tree.GetRootItem(), u"Beta"_s);
    // The point is in the viewport's coordinates, which is why both mouse events go to the
    // viewport and not to the tree.
    const QPoint at = tree.GetItemRect(beta, true).center();
    QTest::mousePress(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(tree.GetSelectedItem(), beta);
    // Checked after press and release, since a context menu can open on either.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Only for looking at (QUILLON_SHOT_HOLD_MS keeps the windows up for a screenshot): the folder
// tree with a folder open and the address dialog asked to open at the bottom-right corner.
TEST_F(ShellTree, LookOfTheTreeAndTheAddressDialogAtTheEdge)
{
    // An unset or non-numeric variable reads as 0, so ordinary runs skip this test; 5000 would
    // hold the windows for five seconds.
    const int hold = qEnvironmentVariableIntValue("QUILLON_SHOT_HOLD_MS");
    if (hold <= 0)
        GTEST_SKIP() << "QUILLON_SHOT_HOLD_MS not given";
    CMFCShellTreeCtrlX& tree = Make();
    tree.move(20, 20);
    // "inner" exists as an item only once "Zeta" is open, so this must come before the selection.
    Child(tree.GetRootItem(), u"Zeta"_s)->setExpanded(true);
    tree.SelectItem(Child(Child(tree.GetRootItem(), u"Zeta"_s), u"inner"_s));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Five pixels from the right edge and 40 from the bottom: on a free area of 1920 × 1080 that
    // is (1914, 1039), where the dialog cannot fit unless it moves itself.
    CTagoltcimPropertyDlg dialog(screen.right() - 5, screen.bottom() - 40, nullptr, nullptr);
    XMLNode* address = nullptr;
    XMLTree::Shared().Parse(u"<tc:TagoltCím><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely>"
                            u"<tc:Terület>Kossuth Lajos</tc:Terület><tc:Jelleg>tér</tc:Jelleg><tc:Hsz>1-3</tc:Hsz>"
                            u"</tc:TagoltCím>"_s,
                            address);
    dialog.LoadAddress(address);
    dialog.show();
    QElapsedTimer held;
    held.start();
    // Events are handled in slices of at most 50 ms instead of sleeping, so the windows keep
    // painting and the clock is looked at between slices.
    while (held.elapsed() < hold)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}
