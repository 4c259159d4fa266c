// The main frame's documents page (the own and common folder panes, their rows, the stored layout,
// the folder watcher's refresh, opening by double click and from the File Open command), the
// navigation bar's tab synchronisation, the page buttons and the program icon.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameDocPage.h"
#include "app/DocumentsRelocation.h"
#include "app/MainFrameFolders.h"
#include "app/ProgramIcon.h"
#include "config/CConfig.h"
#include "config/CTempFolderLock.h"
#include "document/DocSaving.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBar.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/CFileChangeEvent.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "widgets/CBaseDialogEx.h"
#include "widgets/CMFCShellTreeCtrlX.h"
#include "widgets/CShellTreeDlg.h"
#include "widgets/CSplitterCtrl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;

namespace {

// The settings a relocation reads, laid out in the test's home: the own and the common documents
// given, a temporary and a database folder made. theConfig gets its values back when it goes.
class CRelocationSettings
{
public:
    CRelocationSettings(CTempFolder& home, const QString& own, const QString& common)
        : temp(home.Path(u"Átmeneti/"_s)), db(home.Path(u"Adatbázis/"_s))
    {
        QDir().mkpath(temp);
        QDir().mkpath(db);
        m_local = std::exchange(theConfig.m_strLocalIni, home.Path(u"helyi.ini"_s));
        m_common = std::exchange(theConfig.m_strCommonIni, home.Path(u"kozos.ini"_s));
        m_temp = std::exchange(theConfig.m_strTempDir, temp);
        m_db = std::exchange(theConfig.m_strCommonDbDir, db);
        platform::CProfileStore local(theConfig.m_strLocalIni);
        local.WriteProfileString(u"Databases"_s, u"UserDocuments"_s, own + u'/');
        local.WriteProfileString(u"Databases"_s, u"UserTempDir"_s, temp);
        platform::CProfileStore shared(theConfig.m_strCommonIni);
        shared.WriteProfileString(u"Databases"_s, u"CommonDocuments"_s, common + u'/');
        shared.WriteProfileString(u"Databases"_s, u"CommonDb"_s, db);
    }
    ~CRelocationSettings()
    {
        theConfig.m_strLocalIni = m_local;
        theConfig.m_strCommonIni = m_common;
        theConfig.m_strTempDir = m_temp;
        theConfig.m_strCommonDbDir = m_db;
        theConfig.HoldTempFolder();
    }
    CRelocationSettings(const CRelocationSettings&) = delete;
    CRelocationSettings& operator=(const CRelocationSettings&) = delete;

    const QString temp;
    const QString db;

private:
    QString m_local, m_common, m_temp, m_db;
};

class DocPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
        m_own = m_home.Path(u"Saját"_s);
        m_common = m_home.Path(u"Közös"_s);
        QDir().mkpath(m_own + u"/Mappa/Belső"_s);
        QDir().mkpath(m_common);
        m_oldOwn = std::exchange(theConfig.m_strUserDocumentsDir, m_own);
        m_oldCommon = std::exchange(theConfig.m_strCommonDocumentsDir, m_common);
    }
    void TearDown() override
    {
        theConfig.m_strUserDocumentsDir = m_oldOwn;
        theConfig.m_strCommonDocumentsDir = m_oldCommon;
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    std::unique_ptr<CMainFrame> MakeFrame()
    {
        auto frame = std::make_unique<CMainFrame>(u"Quillon"_s);
        EXPECT_TRUE(frame->OnCreate());
        frame->resize(1024, 760);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return frame;
    }
    platform::CProfileStore& Profile() { return m_services.Profile(); }
    static QTabWidget* Nav(CMainFrame& frame) { return frame.findChild<QTabWidget*>(u"OutlookBar"_s); }
    // The panes of the splitter's rows, top down, by id.
    static QList<int> Rows(CMainFrame& frame)
    {
        QList<int> rows;
        CSplitterCtrl* splitter = frame.DocumentsSplitter();
        for (int r = 0; splitter && r < splitter->GetRowCount(); ++r) {
            auto* pane = qobject_cast<CShellTreeDlg*>(splitter->GetPaneWindow(r, 0));
            rows << (pane ? pane->PaneId() : 0);
        }
        return rows;
    }
    // The pane's height as a percentage of both rows' heights.
    static double HeightPercent(CMainFrame& frame, int paneId)
    {
        CShellTreeDlg* pane = frame.ShellTreeDlg(paneId);
        CShellTreeDlg* other = frame.ShellTreeDlg(paneId == 347 ? 348 : 347);
        return 100.0 * pane->height() / double(pane->height() + other->height());
    }
    static bool TreeHas(CShellTreeDlg* pane, const QString& text)
    {
        HTREEITEM root = pane->Tree()->GetRootItem();
        for (int i = 0; root && i < root->childCount(); ++i)
            if (root->child(i)->text(0) == text)
                return true;
        return false;
    }

    CTempFolder m_home;
    platform::CHeadlessAppServices m_services{m_home.Path(u"profile.ini"_s)};
    platform::IAppServices* m_previous = nullptr;
    QString m_own, m_common, m_oldOwn, m_oldCommon;
};


// A point on the item's label (a click beside the text is no click on the item).
QPoint LabelPoint(CTreeCtrlEx* tree, QTreeWidgetItem* item)
{
    const QRect rect = tree->visualItemRect(item);
    for (int x = rect.left(); x < rect.right(); x += 2) {
        unsigned flags = 0;
        if (tree->HitTest(QPoint(x, rect.center().y()), &flags) == item && (flags & TVHT_ONITEMLABEL))
            return QPoint(x + 4, rect.center().y());
    }
    return rect.center();
}

} // namespace

// A first run: the documents page is the first tab, a splitter holding the own documents alone;
// the common pane is off, both folders are watched and the two commands show the panes' state.
TEST_F(DocPage, FirstRunShowsTheOwnDocumentsAndWatchesBothFolders)
{
    auto frame = MakeFrame();
    EXPECT_EQ(frame->findChild<QListWidget*>(u"DocumentsPage"_s), nullptr);
    QTabWidget* nav = Nav(*frame);
    ASSERT_NE(nav, nullptr);
    CSplitterCtrl* splitter = frame->DocumentsSplitter();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->objectName(), u"351"_s);
    EXPECT_EQ(nav->indexOf(splitter), 0);
    EXPECT_EQ(nav->tabText(0), u"Kitöltött dokumentumok"_s);
    EXPECT_EQ(splitter->GetColumnCount(), 1);
    EXPECT_EQ(splitter->ResizeMode(), 2);
    EXPECT_EQ(Rows(*frame), QList<int>{348});
    EXPECT_TRUE(frame->IsOwnTreeShown());
    EXPECT_FALSE(frame->IsCommonTreeShown());
    EXPECT_TRUE(frame->ShellTreeDlg(347)->isHidden());
    EXPECT_TRUE(TreeHas(frame->ShellTreeDlg(348), u"Mappa"_s));

    platform::CFileChangeEvent* watcher = frame->FolderWatcher();
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->IsWatching());
    ASSERT_EQ(watcher->Folders().size(), 2u);
    EXPECT_EQ(watcher->Folders()[0].second, 12009);
    EXPECT_EQ(watcher->Folders()[1].second, 12010);

    frame->UpdateCommandUI();
    for (const auto& [id, checked] : {std::pair{33190, true}, std::pair{33191, false}}) {
        QAction* action = frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_TRUE(action->isEnabled()) << id;
        EXPECT_TRUE(action->isCheckable()) << id;
        EXPECT_EQ(action->isChecked(), checked) << id;
    }
}

// The row rules of the two commands: both off leaves an empty page, the common pane alone takes
// the whole height, the own pane always comes first, and a common pane hidden at 30 % comes
// back at 30 %.
TEST_F(DocPage, RowsFollowTheTwoCommands)
{
    auto frame = MakeFrame();
    CSplitterCtrl* splitter = frame->DocumentsSplitter();
    frame->OnCmdMsg(CMainFrame::kCmdOwnDocuments);
    EXPECT_EQ(Rows(*frame), QList<int>{});
    EXPECT_TRUE(frame->ShellTreeDlg(348)->isHidden());

    frame->OnCmdMsg(CMainFrame::kCmdCommonDocuments);
    EXPECT_EQ(Rows(*frame), QList<int>{347});
    EXPECT_TRUE(frame->IsCommonTreeShown());
    EXPECT_GE(frame->ShellTreeDlg(347)->height(), splitter->ClientRect().height() - 1);

    frame->OnCmdMsg(CMainFrame::kCmdOwnDocuments);
    EXPECT_EQ(Rows(*frame), (QList<int>{348, 347}));
    splitter->SetRowsPercent({70, 30});
    splitter->Update();
    EXPECT_NEAR(HeightPercent(*frame, 347), 30.0, 2.0);

    frame->OnCmdMsg(CMainFrame::kCmdCommonDocuments);
    EXPECT_EQ(Rows(*frame), QList<int>{348});
    EXPECT_FLOAT_EQ(frame->ShellTreeDlg(347)->m_fPercent, 30.0f);
    EXPECT_GE(frame->ShellTreeDlg(348)->height(), splitter->ClientRect().height() - 1);
    frame->OnCmdMsg(CMainFrame::kCmdCommonDocuments);
    EXPECT_EQ(Rows(*frame), (QList<int>{348, 347}));
    EXPECT_NEAR(HeightPercent(*frame, 347), 30.0, 2.0);
}

// The layout and the panes' settings survive the frame; foreign or damaged stored values give the
// default layout (the rows split equally) instead of rows of no height.
TEST_F(DocPage, StoredLayoutRestoredAndForeignBytesGiveTheDefaults)
{
    Profile().WriteProfileInt(u"LocalSettings3\\CShellTreeDlg-347"_s, u"Show"_s, 1);
    {
        auto frame = MakeFrame();
        ASSERT_EQ(Rows(*frame), (QList<int>{348, 347}));
        EXPECT_NEAR(HeightPercent(*frame, 347), 50.0, 2.0); // nothing stored: 50 to 50
        frame->DocumentsSplitter()->SetRowsPercent({80, 20});
        frame->DocumentsSplitter()->Update();
    }
    QByteArray good;
    ASSERT_TRUE(Profile().GetProfileBinary(u"LocalSettings3"_s, u"Splitter-351"_s, good));
    EXPECT_EQ(good.size(), 8 + 12 * 3);
    EXPECT_EQ(Profile().GetProfileInt(u"LocalSettings3\\CShellTreeDlg-347"_s, u"Show"_s, 0), 1);
    {
        auto frame = MakeFrame();
        EXPECT_NEAR(HeightPercent(*frame, 347), 20.0, 2.0);
    }

    // A row share that is no number, a negative height, the grid of another splitter, bytes cut short.
    QByteArray nanShare = good;
    const double nan = std::nan("");
    std::memcpy(nanShare.data() + 8 + 12 + 4, &nan, 8);
    QByteArray negative = good;
    const qint32 minus = -400;
    std::memcpy(negative.data() + 8 + 12, &minus, 4);
    QByteArray otherGrid = good;
    otherGrid[0] = 5;
    const struct
    {
        const char* name;
        QByteArray bytes;
    } foreign[] = {{"NaN share", nanShare}, {"negative height", negative}, {"other grid", otherGrid},
                   {"cut short", good.left(30)}, {"text", "not a layout"}};
    for (const auto& c : foreign) {
        Profile().WriteProfileBinary(u"LocalSettings3"_s, u"Splitter-351"_s, c.bytes);
        auto frame = MakeFrame();
        EXPECT_NEAR(HeightPercent(*frame, 347), 50.0, 2.0) << c.name;
        EXPECT_GT(frame->ShellTreeDlg(348)->height(), 20) << c.name;
    }
}

// A file created in a subfolder of the own documents folder reaches the tree through the watcher;
// in designer mode the trees are left alone.
TEST_F(DocPage, WatcherRefreshesTheTreeOutsideDesignerMode)
{
    auto frame = MakeFrame();
    CShellTreeDlg* own = frame->ShellTreeDlg(348);
    ASSERT_TRUE(frame->FolderWatcher()->IsWatching());
    testsupport::ProcessEventsUntil([&] { return !frame->FolderWatcher()->WatchedFolders().empty(); });
    m_home.Write(u"Saját/Új kérelem.vyx"_s, "x");
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return TreeHas(own, u"Új kérelem.vyx"_s); }));

    g_bDesignerMode = true;
    m_home.Write(u"Saját/Tervezés közben.vyx"_s, "x");
    frame->RefreshShellTree(-1, true);
    // The watcher's message, sent here as the watcher sends it, reaches the frame's handler (a
    // marker posted after it arrives later) and the tree still lacks the file.
    platform::CMainThreadMessages& messages = platform::CMainThreadMessages::Instance();
    const int marker = platform::RegisterNamedMessage(u"RM_DOCPAGE_TEST_MARKER"_s);
    bool markerSeen = false;
    const int cookie = messages.Subscribe(marker, [&](std::uintptr_t, std::intptr_t) { markerSeen = true; });
    messages.Post(platform::RegisterNamedMessage(u"RM_REFRESHTREE"_s), 12010, 0);
    messages.Post(marker);
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return markerSeen; }));
    messages.Unsubscribe(cookie);
    EXPECT_FALSE(TreeHas(own, u"Tervezés közben.vyx"_s));
    g_bDesignerMode = false;
    frame->RefreshShellTree(12010, true);
    EXPECT_TRUE(TreeHas(own, u"Tervezés közben.vyx"_s));
}

// The rebuild's timing over timelines of the watcher's messages (ms after the first), the frame's
// timer played by hand: a message moves the waiting rebuild to a quiet spell after itself, but
// never past a second after the first message of its burst.
TEST(DocPageRefresh, BurstsGiveOneRebuildEachAndAtLeastOneASecond)
{
    const auto rebuildsAt = [](const std::vector<qint64>& messages) {
        std::vector<qint64> at;
        qint64 first = -1;
        qint64 due = -1;
        for (const qint64 t : messages) {
            if (first >= 0 && t > due) { // the timer ran before this message
                at.push_back(due);
                first = -1;
            }
            if (first < 0)
                first = t;
            due = t + CMainFrameDocPage::RefreshDelayMs(t - first);
        }
        if (first >= 0)
            at.push_back(due);
        return at;
    };
    const auto every = [](qint64 step, qint64 until) {
        std::vector<qint64> times;
        for (qint64 t = 0; t < until; t += step)
            times.push_back(t);
        return times;
    };
    const struct
    {
        const char* name;
        std::vector<qint64> messages;
        std::vector<qint64> rebuilds;
    } rows[] = {
        {"one message", {0}, {100}},
        {"500 messages within half a second", every(1, 500), {599}},
        {"messages further apart than the quiet spell", {0, 150, 400}, {100, 250, 500}},
        {"a message just inside the quiet spell", {0, 99, 198}, {298}},
        {"a copy of 3.5 s, a message each 30 ms", every(30, 3500), {1000, 2020, 3040, 3580}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(rebuildsAt(row.messages), row.rebuilds) << row.name;
}

// 2,000 files created in the own documents folder while the program runs: the watcher wakes many
// times, and its messages give far fewer rebuilds of that tree than files (each rebuild closes a
// burst at least a quiet spell long, however the threads were scheduled), none of the other tree,
// and the tree ends up listing every file.
TEST_F(DocPage, BurstOfCreationsGivesFewRebuilds)
{
    auto frame = MakeFrame();
    CMFCShellTreeCtrlX* own = frame->ShellTreeDlg(348)->Tree();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !frame->FolderWatcher()->WatchedFolders().empty(); }));
    QSignalSpy ownRebuilds(own, &CMFCShellTreeCtrlX::rebuilt);
    QSignalSpy commonRebuilds(frame->ShellTreeDlg(347)->Tree(), &CMFCShellTreeCtrlX::rebuilt);
    constexpr int kFiles = 2000;
    std::atomic<bool> copied{false};
    QElapsedTimer clock;
    clock.start();
    std::thread copier([&] {
        for (int i = 0; i < kFiles; ++i) {
            QFile file(m_own + u"/kérelem %1.vyx"_s.arg(i, 4, 10, QChar(u'0')));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        copied = true;
    });
    const auto listed = [&] {
        HTREEITEM root = own->GetRootItem();
        return root ? root->childCount() : 0;
    };
    // The folder "Mappa" and every file.
    const bool settled = testsupport::ProcessEventsUntil(
        [&] { return copied && !frame->IsShellTreeRefreshPending() && listed() == kFiles + 1; });
    const qint64 ms = clock.elapsed();
    copier.join();
    ASSERT_TRUE(settled) << listed() << " listed, " << ownRebuilds.count() << " rebuilds";
    EXPECT_GE(ownRebuilds.count(), 1);
    EXPECT_LE(ownRebuilds.count(), ms / (CMainFrameDocPage::kRefreshQuietMs * 9 / 10) + 2) << ms << " ms";
    EXPECT_EQ(commonRebuilds.count(), 0);
}

// A copy that goes on and on, a file every 20 ms (faster than the quiet spell that ends a burst):
// the own tree is still rebuilt while it runs, and lists the files copied by then. The copy goes on
// until two rebuilds came during it (a minute at most: without the latest time of a burst, an
// unloaded machine never rebuilds during the copy).
TEST_F(DocPage, LongBurstStillRebuildsDuringTheCopy)
{
    auto frame = MakeFrame();
    CMFCShellTreeCtrlX* own = frame->ShellTreeDlg(348)->Tree();
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return !frame->FolderWatcher()->WatchedFolders().empty(); }));
    QSignalSpy ownRebuilds(own, &CMFCShellTreeCtrlX::rebuilt);
    std::atomic<int> rebuildsSeen{0};
    std::atomic<int> listedAtARebuild{0};
    QObject listening; // goes before the frame does
    QObject::connect(own, &CMFCShellTreeCtrlX::rebuilt, &listening, [&] {
        HTREEITEM root = own->GetRootItem();
        listedAtARebuild = std::max(listedAtARebuild.load(), root ? root->childCount() : 0);
        ++rebuildsSeen;
    });
    std::atomic<bool> copied{false};
    std::atomic<int> files{0};
    std::thread copier([&] {
        QElapsedTimer limit;
        limit.start();
        for (int i = 0; (i < 175 || rebuildsSeen < 2) && limit.elapsed() < 60000; ++i) {
            QFile file(m_own + u"/lassú %1.vyx"_s.arg(i, 4, 10, QChar(u'0')));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
            file.close();
            files = i + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        copied = true;
    });
    QElapsedTimer clock;
    clock.start();
    testsupport::ProcessEventsUntil([&] { return copied.load(); });
    const qint64 copyMs = clock.elapsed();
    const int duringCopy = int(ownRebuilds.count());
    copier.join();
    ASSERT_TRUE(copied);
    EXPECT_GE(duringCopy, 2) << copyMs << " ms of copying, " << files << " files";
    // Files copied earlier were listed by a rebuild during the copy (besides the folder "Mappa").
    EXPECT_GT(listedAtARebuild, 1);
    // No rebuild per file: each closes a burst at least a quiet spell long.
    EXPECT_LE(duringCopy, copyMs / (CMainFrameDocPage::kRefreshQuietMs * 9 / 10) + 2) << copyMs << " ms of copying";
    EXPECT_TRUE(testsupport::ProcessEventsUntil([&] {
        HTREEITEM root = own->GetRootItem();
        return !frame->IsShellTreeRefreshPending() && root && root->childCount() == files + 1;
    }));
}

// Expanded folders saved before a move come back after a refresh that forgot them.
TEST_F(DocPage, ShellTreeStateSavedAndLoadedByKind)
{
    auto frame = MakeFrame();
    CMFCShellTreeCtrlX* tree = frame->ShellTreeDlg(348)->Tree();
    HTREEITEM root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    HTREEITEM folder = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == u"Mappa"_s)
            folder = root->child(i);
    ASSERT_NE(folder, nullptr);
    folder->setExpanded(true);
    ASSERT_TRUE(frame->SaveShellTreeState(12010));
    EXPECT_TRUE(Profile().HasValue(u"LocalSettings3"_s, u"ShellTree-348"_s));
    frame->RefreshShellTree(12010, false);
    EXPECT_EQ(tree->CollectExpanded(), QSet<QString>{});
    ASSERT_TRUE(frame->LoadShellTreeState(12010));
    EXPECT_EQ(tree->CollectExpanded(), QSet<QString>{u"mappa"_s});
    EXPECT_FALSE(frame->SaveShellTreeState(12011));

    // Foreign bytes (an odd length, paths leaving the root, no text at all) expand nothing.
    for (const QByteArray& bytes : {QByteArray("\x01\x02\x03", 3), QByteArray::fromRawData("\0.\0.\0/\0.\0.\0", 12),
                                    QByteArray(4096, '\xff')}) {
        Profile().WriteProfileBinary(u"LocalSettings3"_s, u"ShellTree-348"_s, bytes);
        frame->RefreshShellTree(12010, false);
        frame->LoadShellTreeState(12010);
        EXPECT_EQ(tree->CollectExpanded(), QSet<QString>{});
        EXPECT_EQ(tree->GetRootItem()->childCount(), 1);
    }
}

// A double click on a file of a pane opens it with the folder's origin; on a folder nothing opens.
TEST_F(DocPage, DoubleClickOpensTheFileWithItsFoldersOrigin)
{
    QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), m_own + u"/Minta kérelem.vyx"_s);
    auto frame = MakeFrame();
    CMFCShellTreeCtrlX* tree = frame->ShellTreeDlg(348)->Tree();
    frame->RefreshShellTree(12010, true);
    HTREEITEM root = tree->GetRootItem();
    HTREEITEM file = nullptr;
    HTREEITEM folder = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) == u"Minta kérelem.vyx"_s)
            file = root->child(i);
        if (root->child(i)->text(0) == u"Mappa"_s)
            folder = root->child(i);
    }
    ASSERT_TRUE(file && folder);
    tree->setCurrentItem(folder);
    frame->OnShellTreeDblClk(348);
    EXPECT_TRUE(frame->Children().empty());

    const QPoint at = LabelPoint(tree, file);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(frame->ActiveChild()->DocOrigin(), 12010);
    EXPECT_EQ(frame->ActiveChild()->windowTitle(), u"Minta kérelem"_s);
}

// With the common pane on, File Open offers three sources and its folder question names the
// chosen folder's caption.
TEST_F(DocPage, FileOpenOffersTheCommonDocumentsWhileTheirPaneIsOn)
{
    auto frame = MakeFrame();
    int chooserCalls = 0;
    const QString outside = m_home.Write(u"máshol.vyx"_s, "x");
    frame->SetFileChooser([&](const QString&, const QString&) {
        ++chooserCalls;
        return chooserCalls == 1 ? outside : QString();
    });
    frame->OnCmdMsg(CMainFrame::kCmdCommonDocuments);
    m_services.ScriptAnswer({12009, false});
    m_services.ScriptAnswer({platform::IDNO, false});
    frame->OnFileOpen();
    const auto boxes = m_services.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    const auto& sources = boxes[0].buttons;
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].id, 12010);
    EXPECT_EQ(sources[0].text, u"Beolvasás a &'Saját dokumentumok' közül"_s);
    EXPECT_EQ(sources[1].id, 12009);
    EXPECT_EQ(sources[1].text, u"Beolvasás a &'Közös dokumentumok' közül"_s);
    EXPECT_EQ(sources[2].id, 12011);
    EXPECT_EQ(boxes[1].mainInstruction, u"A kiválasztott fájl nem tartozik a 'Közös dokumentumok' közé! "_s);
    EXPECT_EQ(chooserCalls, 2);
    EXPECT_TRUE(frame->Children().empty());
}

// The save and open routes start in the configuration's two roots, the ones the trees show: a
// save "into the common documents" is accepted there and not in the own folder, and the roots
// follow a relocation. The common tree is switched on from the Eszközök menu.
TEST_F(DocPage, SaveAndOpenRootsAreTheConfigurationsFoldersTheTreesShow)
{
    auto frame = MakeFrame();
    QMenu* tools = frame->menuBar()->findChild<QMenu*>(u"MenuEszközök"_s);
    ASSERT_NE(tools, nullptr);
    QAction* common = frame->Action(CMainFrame::kCmdCommonDocuments);
    ASSERT_TRUE(tools->actions().contains(common));
    common->trigger();
    ASSERT_TRUE(frame->IsCommonTreeShown());
    EXPECT_EQ(QDir(frame->ShellTreeDlg(347)->Tree()->RootPath()), QDir(m_common));
    EXPECT_EQ(QDir(frame->ShellTreeDlg(348)->Tree()->RootPath()), QDir(m_own));

    const QString inCommon = m_common + u"/Társasági.vyx"_s;
    const QString inOwn = m_own + u"/Társasági.vyx"_s;
    const struct
    {
        int origin;
        QString path;
        bool accepted;
    } cases[] = {
        {12009, inCommon, true}, {12009, inOwn, false}, {12010, inOwn, true}, {12010, inCommon, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveFolderAccepts(c.origin, c.path), c.accepted) << c.origin << ' ' << c.path.toStdString();
    QString start;
    ASSERT_TRUE(MainFrameGetOpenFileFolder(12009, start));
    EXPECT_EQ(QDir(start), QDir(m_common));
    ASSERT_TRUE(MainFrameGetOpenFileFolder(12010, start));
    EXPECT_EQ(QDir(start), QDir(m_own));

    // After a relocation the new common root holds, the old one no more.
    const QString moved = m_home.Path(u"Áthelyezett"_s);
    QDir().mkpath(moved);
    theConfig.m_strCommonDocumentsDir = moved;
    EXPECT_TRUE(SaveFolderAccepts(12009, moved + u"/a.vyx"_s));
    EXPECT_FALSE(SaveFolderAccepts(12009, inCommon));
}

// Choosing a form's page bar brings its window forward and activating a window shows its bar;
// each change happens once (no ping-pong), the documents page and other tab controls activate
// nothing, and the child frame knows its tab.
TEST_F(DocPage, NavigationTabsAndWindowsFollowEachOther)
{
    auto frame = MakeFrame();
    const QString minta = QStringLiteral(QUILLON_MINTA_VYX);
    auto* first = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(minta, u"Első"_s, 12011));
    ASSERT_NE(first, nullptr);
    CChildFrame* firstChild = frame->ActiveChild();
    const QString copy = m_home.Path(u"Minta2.vyx"_s);
    ASSERT_TRUE(QFile::copy(minta, copy));
    auto* second = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(copy, u"Második"_s, 12011));
    ASSERT_NE(second, nullptr);
    CChildFrame* secondChild = frame->ActiveChild();
    QTabWidget* nav = Nav(*frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->currentWidget(), second->PageBar()->Widget());
    EXPECT_EQ(secondChild->NavigationTabId(), second->m_nShortcutsPage);
    EXPECT_EQ(firstChild->NavigationTabId(), first->m_nShortcutsPage);

    QSignalSpy activated(frame->MdiArea(), &QMdiArea::subWindowActivated);
    QSignalSpy tabs(nav, &QTabWidget::currentChanged);
    nav->setCurrentWidget(first->PageBar()->Widget());
    EXPECT_EQ(frame->ActiveChild(), firstChild);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(tabs.count(), 1);

    activated.clear();
    tabs.clear();
    frame->MdiArea()->setActiveSubWindow(secondChild);
    EXPECT_EQ(nav->currentWidget(), second->PageBar()->Widget());
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(activated.count(), 1);

    // The documents page and a tab control of another pane leave the windows as they are.
    activated.clear();
    nav->setCurrentIndex(0);
    QTabWidget other(frame.get());
    other.addTab(new QWidget, u"Tulajdonságok"_s);
    other.addTab(new QWidget, u"XML struktúra"_s);
    other.setCurrentIndex(1);
    EXPECT_EQ(frame->ActiveChild(), secondChild);
    EXPECT_EQ(activated.count(), 0);

    // Closing a form activates the other one and shows its bar.
    secondChild->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_EQ(frame->ActiveChild(), firstChild);
    EXPECT_EQ(nav->currentWidget(), first->PageBar()->Widget());
}

// A form's page bar shown: the page window takes the focus and the current page's button is
// scrolled into view; keys pressed on the bar act on the page; a right click on a button does
// nothing.
TEST_F(DocPage, PageButtonsHandOverFocusAndKeys)
{
    auto frame = MakeFrame();
    auto* form = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(QStringLiteral(QUILLON_MINTA_VYX), u"Első"_s, 12011));
    ASSERT_NE(form, nullptr);
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    QTabWidget* nav = Nav(*frame);
    QWidget* bar = form->PageBar()->Widget();
    view->OnCommand(33188); // last page
    ASSERT_EQ(view->PageWindow()->GetCurrentPageIndex(), 2);

    nav->setCurrentIndex(0);
    bar->setFocus();
    nav->setCurrentWidget(bar);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->PageWindow()->hasFocus() || view->PageWindow()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(form->PageBar()->VisibleIndex(), 2);

    auto* button = bar->findChild<QToolButton*>(u"pageButton_%1"_s.arg(form->PageBar()->GetButton(0)->command));
    ASSERT_NE(button, nullptr);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &home);
    EXPECT_EQ(view->PageWindow()->GetCurrentPageIndex(), 0);

    // The right button neither clicks nor opens a menu.
    view->OnCommand(33188);
    QTest::mouseClick(button, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)), Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(button, &menu));
    EXPECT_EQ(view->PageWindow()->GetCurrentPageIndex(), 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(view->PageWindow()->GetCurrentPageIndex(), 0);
}

// The program icon is drawn at every size and becomes the window icon of every window.
TEST(ProgramIconTest, DrawnAtEverySizeAndInstalled)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 128}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.width(), size);
        // Not blank: some pixel is opaque.
        bool opaque = false;
        for (int y = 0; y < size && !opaque; ++y)
            for (int x = 0; x < size && !opaque; ++x)
                opaque = qAlpha(image.pixel(x, y)) == 255;
        EXPECT_TRUE(opaque) << size;
    }
    ASSERT_TRUE(InstallProgramIcon());
    CBaseDialogEx dialog(129);
    EXPECT_EQ(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

// A relocation of the own documents with a modified document open from them: Mégse at its save
// question leaves everything as it was; a save answer saves it, closes it, and the new place gets
// the saved file.
TEST_F(DocPage, RelocationAsksToSaveAndClosesTheOpenDocumentsOfAMovedFolder)
{
    CKvrEditorApp app(Profile());
    auto frame = MakeFrame();
    const QString moved = m_home.Path(u"Új saját"_s);
    const CRelocationSettings settings(m_home, m_own, m_common);
    const QString& temp = settings.temp;
    const QString& db = settings.db;
    const QString file = m_own + u"/sajat1.vyx"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), file));
    QFile(file).setPermissions(QFile(file).permissions() | QFileDevice::WriteOwner);
    auto* form = dynamic_cast<CKvrEditorDoc*>(frame->FileOpen(file, u"sajat1"_s, 12010));
    ASSERT_NE(form, nullptr);
    form->SetModifiedFlag(true);
    const QByteArray before = testsupport::ReadAll(file);
    app.m_moveDocumentsDialog = [&](CDocumentsMoveValues& values) {
        values = {moved, temp, m_common + u'/', db, true, false};
        return true;
    };

    // Mégse: nothing moved, nothing closed, nothing saved.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({platform::IDCANCEL, false});
    app.OnAppMoveDocuments();
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_TRUE(m_services.MessageBoxes()[0].mainInstruction.startsWith(u"Menti a(z)"_s))
        << m_services.MessageBoxes()[0].mainInstruction.toStdString();
    EXPECT_EQ(theConfig.m_strUserDocumentsDir, m_own);
    EXPECT_EQ(platform::CProfileStore(theConfig.m_strLocalIni).GetProfileString(u"Databases"_s, u"UserDocuments"_s),
              m_own + u'/');
    EXPECT_FALSE(QFileInfo::exists(moved));
    ASSERT_EQ(frame->Children().size(), 1u);
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(testsupport::ReadAll(file), before);

    // Save: the document is saved where it was, closed, and copied with the folder.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({1003, false});
    app.OnAppMoveDocuments();
    EXPECT_TRUE(frame->Children().empty());
    EXPECT_NE(testsupport::ReadAll(file), before);
    EXPECT_EQ(theConfig.m_strUserDocumentsDir, moved + u'/');
    EXPECT_EQ(testsupport::ReadAll(moved + u"/sajat1.vyx"_s), testsupport::ReadAll(file));

}

// A relocation of the temporary folder: this copy now uses the new folder, and a copy started
// after it (which reads the new folder from the settings) finds it in use and empties nothing there.
TEST_F(DocPage, RelocatedTempFolderIsHeldAsInUse)
{
    CKvrEditorApp app(Profile());
    auto frame = MakeFrame();
    const CRelocationSettings settings(m_home, m_own, m_common);
    const QString& temp = settings.temp;
    const QString& db = settings.db;
    const QString moved = m_home.Path(u"Új átmeneti/"_s);
    // One of the files the configuration keeps in the folder while the program runs.
    m_home.Write(u"Átmeneti/Pemdor.xslt"_s, "<xsl:stylesheet/>");
    app.m_moveDocumentsDialog = [&](CDocumentsMoveValues& values) {
        values = {m_own + u'/', moved, m_common + u'/', db, false, false};
        return true;
    };
    app.OnAppMoveDocuments();
    ASSERT_EQ(QDir::cleanPath(theConfig.m_strTempDir), QDir::cleanPath(moved));
    ASSERT_TRUE(QFileInfo::exists(moved + u"Pemdor.xslt"_s));

    // Another copy's lock on the new folder: taken only beside this one.
    CTempFolderLock other;
    EXPECT_EQ(other.Take(moved, 0), CTempFolderLock::Hold::Shared);
    other.Release();
    // The old folder is no longer this copy's.
    EXPECT_EQ(other.Take(temp, 0), CTempFolderLock::Hold::Alone);
}

// After a relocation of the own documents the documents page shows the new folder, with the
// folders the user had opened open again.
TEST_F(DocPage, RelocatedOwnDocumentsShowTheNewFolderWithItsOpenedFolders)
{
    CKvrEditorApp app(Profile());
    auto frame = MakeFrame();
    const QString moved = m_home.Path(u"Új hely"_s);
    QDir().mkpath(moved);
    m_home.Write(u"Új hely/Csak itt.vyx"_s, "x");
    const CRelocationSettings settings(m_home, m_own, m_common);
    const QString& temp = settings.temp;
    const QString& db = settings.db;

    CShellTreeDlg* own = frame->ShellTreeDlg(348);
    ASSERT_NE(own, nullptr);
    own->Tree()->Refresh(false);
    HTREEITEM root = own->Tree()->GetRootItem();
    ASSERT_NE(root, nullptr);
    QTreeWidgetItem* folder = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == u"Mappa"_s)
            folder = root->child(i);
    ASSERT_NE(folder, nullptr);
    folder->setExpanded(true);

    app.m_moveDocumentsDialog = [&](CDocumentsMoveValues& values) {
        values = {moved, temp, m_common + u'/', db, true, false};
        return true;
    };
    app.OnAppMoveDocuments();
    EXPECT_EQ(theConfig.m_strUserDocumentsDir, moved + u'/');
    EXPECT_TRUE(CMainFrame::SameDocumentPath(own->Tree()->RootPath(), moved)) << own->Tree()->RootPath().toStdString();
    EXPECT_TRUE(TreeHas(own, u"Csak itt.vyx"_s)) << "the new folder's own file";
    root = own->Tree()->GetRootItem();
    bool reopened = false;
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == u"Mappa"_s)
            reopened = root->child(i)->isExpanded();
    EXPECT_TRUE(reopened) << "the folder the user had opened is open again";

}
