// The main frame's bars: the caption bar and its picture, the search box on the menu bar and the
// search over a provider, toolbar resets, the options and MDI tab menus, looks, option effects
// and the properties pane's tasks and tree.

#include "app/CMainFrame.h"

#include "app/CAppSettings.h"
#include "app/CKvrEditorApp.h"
#include "config/CConfig.h"
#include "config/KvrCommonTable.h"
#include "document/KvrEditorDoc.h"
#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "pages/FormGlobals.h"
#include "platform/AppServices.h"
#include "platform/Document.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "pages/DocPageSettings.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "widgets/CMFCCaptionBarX.h"
#include "widgets/CMFCDraggedToolBar.h"
#include "widgets/CMFCMenuBarX.h"
#include "widgets/CMFCPropertyGridCtrlX.h"
#include "widgets/CPropertiesBar.h"
#include "widgets/CSplitterCtrl.h"
#include "widgets/CXEditPrompt.h"
#include "platform/NamedMessages.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::CTempFolder;

namespace {

class BarsDoc : public platform::CDocument
{
public:
    bool OnOpenDocument(const QString& path) override
    {
        SetPathName(path);
        return true;
    }
    bool OnSaveDocument(const QString&) override { return true; }
    bool SaveModified() override { return true; }
};

// A search provider whose answers the test sets; it writes the page it is asked for.
class FakeSearch : public ISearchProvider
{
public:
    bool online = false;
    bool contents = true;
    std::vector<int> answers; // taken from the front; kDone once they run out
    bool reconnects = true;
    int reconnected = 0;
    QStringList asked;
    QStringList paths;
    std::vector<std::pair<int, bool>> shown;

    bool IsOnline() const override { return online; }
    bool HasContents() const override { return contents; }
    int GetTextResults(const QString& text, int, int& hits, const QString& path) override
    {
        asked << text;
        paths << path;
        const int answer = answers.empty() ? kDone : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        if (answer == kDone) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write("<html><body>találat</body></html>");
            hits = 3;
        }
        return answer;
    }
    bool Reconnect() override
    {
        ++reconnected;
        return reconnects;
    }
    void ResultShown(QWidget*, int hits, bool refreshed) override { shown.emplace_back(hits, refreshed); }
};

struct BarsFixture : ::testing::Test
{
    CTempFolder folder;
    platform::CHeadlessAppServices services{folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* previous = nullptr;
    FakeSearch search;

    void SetUp() override
    {
        previous = platform::SetAppServices(&services);
        g_bDesignerMode = false;
    }
    void TearDown() override { platform::SetAppServices(previous); }

    std::unique_ptr<CMainFrame> MakeFrame(bool server = false)
    {
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), server);
        frame->SetSearchProvider(&search);
        EXPECT_TRUE(frame->OnCreate());
        frame->show();
        return frame;
    }
    static CHelpComboBoxButtonX* Box(CMainFrame& frame) { return frame.MenuBarX()->GetHelpCombobox(); }
    static void Type(CMainFrame& frame, const QString& text) { Box(frame)->PromptEdit()->SetWindowText(text); }
    QStringList Boxes() const
    {
        QStringList out;
        for (const auto& box : services.MessageBoxes())
            out << box.mainInstruction + u'|' + box.content;
        return out;
    }
};

TEST_F(BarsFixture, SearchBoxFollowsTheOnlineStateAndTheContentsRows)
{
    const struct
    {
        bool online, contents;
        const char* prompt; // null: no box
    } rows[] = {
        {true, true, "Keresés az iratmintákban"},
        {true, false, "Keresés az iratmintákban"},
        {false, true, "Keresés a tartalomjegyzékben"},
        {false, false, nullptr},
    };
    auto frame = MakeFrame();
    for (const auto& row : rows) {
        search.online = row.online;
        search.contents = row.contents;
        frame->UpdateCaptionAndSearchBox();
        CHelpComboBoxButtonX* box = Box(*frame);
        if (!row.prompt) {
            EXPECT_EQ(box, nullptr);
        } else {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetPrompt(), QString::fromUtf8(row.prompt));
            EXPECT_EQ(box->GetCommandId(), 33164);
            EXPECT_GT(box->GetWidth(), 0);
            EXPECT_LE(box->GetWidth(), 300);
            EXPECT_EQ(box->isEnabled(), row.contents);
        }
        EXPECT_EQ(frame->QueryCommand(CMainFrame::kCmdSearchText).enabled, row.contents);
        // The caption picture: the online one is the wider, right-aligned, magenta cleared.
        const QImage& picture = frame->CaptionBar()->GetBitmap();
        EXPECT_EQ(picture.width(), CMainFrame::CaptionPicture(row.online ? 364 : 363).width());
        EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(frame->CaptionBar()->GetBitmapAlignment(), CMFCCaptionBarX::ALIGN_RIGHT);
    }
    EXPECT_GT(CMainFrame::CaptionPicture(364).width(), CMainFrame::CaptionPicture(363).width());
}

TEST_F(BarsFixture, SearchOpensTheResultKeepsOneHistoryEntryAndReportsNoHit)
{
    auto frame = MakeFrame();
    CHelpComboBoxButtonX* box = Box(*frame);
    ASSERT_NE(box, nullptr);
    // Blanks do nothing.
    Type(*frame, QStringLiteral("   "));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    EXPECT_TRUE(search.asked.isEmpty());
    EXPECT_EQ(box->count(), 0);

    // Found: the result page is written and opened in a window titled with the text, which gets
    // the hit count; the box is emptied, the text is in the history.
    frame->SetDocumentFactory(CMainFrame::kTplWeb, [](int, int, const QString&) -> std::unique_ptr<platform::CDocument> {
        return std::make_unique<BarsDoc>();
    });
    Type(*frame, QStringLiteral("bérleti szerződés"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    ASSERT_EQ(search.asked, QStringList{QStringLiteral("bérleti szerződés")});
    EXPECT_EQ(QFileInfo(search.paths[0]).fileName(), QStringLiteral("search_bérleti_szerződés_0.html"));
    EXPECT_TRUE(QFileInfo::exists(search.paths[0]));
    EXPECT_TRUE(box->PromptEdit()->GetWindowText().isEmpty());
    EXPECT_EQ(box->count(), 1);
    ASSERT_EQ(frame->Children().size(), 1u);
    CChildFrame* pageWindow = frame->Children()[0];
    EXPECT_EQ(pageWindow->TemplateId(), CMainFrame::kTplWeb);
    EXPECT_EQ(pageWindow->Document()->GetPathName(), search.paths[0]);
    EXPECT_EQ(pageWindow->Document()->GetTitle(), QStringLiteral("bérleti szerződés"));
    ASSERT_EQ(search.shown.size(), 1u);
    EXPECT_EQ(search.shown.back(), std::make_pair(3, false));

    // The page open in its window: the same search again refreshes it and brings it forward.
    auto other = std::make_unique<BarsDoc>();
    other->SetPathName(folder.Path(QStringLiteral("b.pdf")));
    frame->AddDocumentWindow(CMainFrame::kTplPdf, std::move(other), QStringLiteral("B"));
    ASSERT_NE(frame->ActiveChild(), pageWindow);

    // Another text, then the first again: one entry of it, at the top.
    Type(*frame, QStringLiteral("zálog"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    Type(*frame, QStringLiteral("bérleti szerződés"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("bérleti szerződés"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("zálog"));
    // The first text's page came forward again: no second window of it ("zálog" has its own).
    EXPECT_EQ(frame->Children().size(), 3u);
    ASSERT_FALSE(search.shown.empty());
    EXPECT_EQ(search.shown.back(), std::make_pair(3, true));
    EXPECT_EQ(frame->ActiveChild(), pageWindow);

    // No hit: the error box with the text; an invalid session is connected again and asked once
    // more; a failed connection ends the command.
    search.answers = {ISearchProvider::kNoHit};
    Type(*frame, QStringLiteral("nincs ilyen"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("A keresett kifejezés nem található!|nincs ilyen")});
    search.answers = {ISearchProvider::kSessionInvalid, ISearchProvider::kNoHit};
    Type(*frame, QStringLiteral("újra"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    EXPECT_EQ(search.reconnected, 1);
    EXPECT_EQ(search.asked.count(QStringLiteral("újra")), 2);
    search.answers = {ISearchProvider::kSessionInvalid};
    search.reconnects = false;
    Type(*frame, QStringLiteral("kapcsolat"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    EXPECT_EQ(search.asked.count(QStringLiteral("kapcsolat")), 1);
    EXPECT_EQ(services.MessageBoxes().size(), 2u);

    // Without contents rows the command is disabled and does nothing.
    search.contents = false;
    Type(*frame, QStringLiteral("tiltott"));
    frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    EXPECT_FALSE(search.asked.contains(QStringLiteral("tiltott")));
}

// The program's own search: the start-up worker's contents build writes the "Documents" rows into
// the definitions database; once the worker reports, the box is there, and a word with Enter
// runs the search.
TEST_F(BarsFixture, WorkersContentsRowsBringTheSearchBoxAndEnterOpensTheResult)
{
    ASSERT_TRUE(theConfig.m_DefinitionsDb.open(QStringLiteral(":memory:")));
    CDokuTbl(theConfig.m_DefinitionsDb.getHandle()).create();
    {
        CKvrEditorApp app(services.Profile());
        auto frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(frame->OnCreate());
        frame->show();
        // The result page opens as a web page: a plain document stands for the browser.
        frame->SetDocumentFactory(CMainFrame::kTplWeb,
                                  [](int, int, const QString&) { return std::make_unique<BarsDoc>(); });
        EXPECT_EQ(Box(*frame), nullptr);
        EXPECT_FALSE(frame->QueryCommand(CMainFrame::kCmdSearchText).enabled);

        app.m_offlineIndexHtml = [] {
            CDokuTbl docs(theConfig.m_DefinitionsDb.getHandle());
            docs.ClearRow();
            docs.m_Name = QStringLiteral("berlet.doc");
            docs.m_DbId = 2;
            docs.m_Description = QStringLiteral("Bérleti szerződés minta");
            docs.m_LcDescription = docs.m_Description.toLower();
            docs.m_Type = QStringLiteral("IRAT");
            return docs.AddRow();
        };
        app.m_firstTimeProcess = [] { return true; };
        app.StartStartupWorker(12011);
        app.JoinStartupWorker();
        QCoreApplication::processEvents(); // the worker's report
        CHelpComboBoxButtonX* box = Box(*frame);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetPrompt(), QStringLiteral("Keresés a tartalomjegyzékben"));
        EXPECT_TRUE(box->isEnabled());

        box->PromptEdit()->setFocus();
        QTest::keyClicks(box->PromptEdit(), QStringLiteral("minta"));
        QTest::keyClick(box->PromptEdit(), Qt::Key_Return);
        // The search ran: the text went into the box's history and the box was emptied.
        EXPECT_EQ(box->itemText(0), QStringLiteral("minta"));
        EXPECT_TRUE(box->PromptEdit()->GetWindowText().isEmpty());
        for (CChildFrame* child : frame->Children())
            child->SetCloseWithoutAsking(true);
        app.ExitInstance(0);
    }
    theConfig.m_DefinitionsDb.close();
}

TEST_F(BarsFixture, SearchTextsNameOnePlainFileInTheWorkingFolder)
{
    const QString work = CMainFrame::WorkingFolder();
    ASSERT_FALSE(work.isEmpty());
    const struct
    {
        QString text;
        bool online;
        const char* name; // null: only the checks below
    } cases[] = {
        {QStringLiteral("a b"), true, "search_a_b_1.html"},
        {QStringLiteral("/"), false, "search__0.html"},
        {QStringLiteral(".."), false, "search_.._0.html"},
        {QStringLiteral("../../etc/passwd"), false, "search_....etcpasswd_0.html"},
        {QString(1000, u'ő'), false, nullptr},
        {QString(1000, u'x'), true, nullptr},
        {QString::fromUtf16(u"\U0001F600").repeated(300), false, nullptr},
    };
    for (const auto& c : cases) {
        const QString path = CMainFrame::SearchResultPath(c.text, c.online);
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath() + u'/', work) << c.text.left(20).toStdString();
        EXPECT_LE(info.fileName().toUtf8().size(), 255);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("search_")));
        EXPECT_TRUE(info.fileName().endsWith(c.online ? QStringLiteral("_1.html") : QStringLiteral("_0.html")));
        EXPECT_FALSE(info.fileName().at(info.fileName().size() - 8).isHighSurrogate());
        if (c.name) {
            EXPECT_EQ(info.fileName(), QString::fromUtf8(c.name));
        }
    }
}

TEST_F(BarsFixture, ToolbarResetsRemoveAndRestoreButtonsByTheRules)
{
    using V = std::vector<int>;
    EXPECT_EQ(CMainFrame::ToolbarRemovals(175, false, 0), (V{33163, 32913, 33164}));
    EXPECT_EQ(CMainFrame::ToolbarRemovals(128, true, 0), (V{32913, 33164}));
    EXPECT_EQ(CMainFrame::ToolbarRemovals(175, true, 119), (V{32913, 33140, 33141, 33129, 33130, 32880, 33164}));
    EXPECT_EQ(CMainFrame::ToolbarRemovals(175, true, 120),
              (V{32913, 33140, 33141, 33129, 33130, 32880, 32881, 33132, 33183, 33184, 33164}));
    for (int web : {129, 203, 204})
        EXPECT_EQ(CMainFrame::ToolbarRemovals(175, true, web), (V{32913, 33129, 33130, 33142, 33164})) << web;
    EXPECT_EQ(CMainFrame::ToolbarRemovals(203, false, 119), (V{33164}));
    EXPECT_TRUE(CMainFrame::ToolbarRemovals(157, false, 0).empty());

    CKvrEditorApp app(services.Profile());
    auto frame = MakeFrame();
    auto* standard = frame->findChild<QToolBar*>(QStringLiteral("Standard"));
    ASSERT_NE(standard, nullptr);
    // A metadata-search button: gone while "Meta adatok" is off, back at its place when on.
    auto* meta = new QAction(QStringLiteral("Metaadat keresés"), standard);
    meta->setData(33163);
    QAction* first = standard->actions().value(0);
    standard->insertAction(standard->actions().value(1), meta);
    frame->OnToolbarReset(175);
    EXPECT_FALSE(standard->actions().contains(meta));
    app.Settings().OnOptionCommand(33180);
    ASSERT_TRUE(app.Settings().Flag(CAppSettings::optMetaAdatok));
    EXPECT_EQ(standard->actions().value(0), first);
    EXPECT_EQ(standard->actions().value(1), meta);
    // "Megnyitás" drops its open menu; the zoom box stays.
    auto* open = qobject_cast<QToolButton*>(standard->widgetForAction(frame->Action(CMainFrame::kCmdFileOpen)));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(open->menu(), nullptr);
    EXPECT_EQ(open->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_TRUE(open->menu()->actions().contains(frame->Action(CMainFrame::kCmdFileOpen)));
    EXPECT_NE(frame->findChild<QComboBox*>(QStringLiteral("ZoomCombo")), nullptr);
    // Other bars are left untouched.
    EXPECT_EQ(frame->OnToolbarReset(157), 0);

    // Large icons switch the bars between 32 and 16 pixels.
    frame->OnOptionChanged(59409, false);
    EXPECT_EQ(standard->iconSize(), QSize(16, 16));
    frame->OnOptionChanged(59409, true);
    EXPECT_EQ(standard->iconSize(), QSize(32, 32));
}

// The view options over a restart. Every option is switched by its menu item, the frame is
// closed and the program started again over the same profile (the frame is made first and the
// start's settings read afterwards, as the start does it): each option, its check mark and, for
// the large icons, the toolbars' size are as set, also after the settings are read again as the
// online log-in does. Once away from the defaults, once back to them.
TEST_F(BarsFixture, ViewOptionsKeepTheirValuesOverARestart)
{
    struct WordGuard
    {
        bool saved = theConfig.m_bWordAvailable;
        ~WordGuard() { theConfig.m_bWordAvailable = saved; }
    } word;
    theConfig.m_bWordAvailable = true; // "MS Word beépítése" is switched only with Word
    const CAppSettings::OptionDef* table = CAppSettings::OptionTable();
    // A start on a network path: there RefreshCheck may be switched off.
    const auto start = [&](CKvrEditorApp& app, bool network) {
        app.Settings().SetOnNetworkPath(network);
        auto frame = MakeFrame();
        app.LoadStartSettings();
        frame->UpdateCommandUI();
        return frame;
    };
    const auto iconSize = [](CMainFrame& frame) {
        return frame.findChild<QToolBar*>(QStringLiteral("Standard"))->iconSize();
    };
    const auto check = [&](CKvrEditorApp& app, CMainFrame& frame, bool defaults, const char* when) {
        for (int option = 0; option < CAppSettings::optCount; ++option) {
            SCOPED_TRACE(::testing::Message() << when << ", command " << table[option].command);
            const bool wanted = table[option].defaultOn == defaults;
            EXPECT_EQ(app.Settings().Flag(option), wanted);
            EXPECT_EQ(frame.Action(table[option].command)->isChecked(), wanted);
        }
        const bool large = table[CAppSettings::optLargeIcons].defaultOn == defaults;
        EXPECT_EQ(iconSize(frame), large ? QSize(32, 32) : QSize(16, 16)) << when;
    };
    for (bool defaults : {false, true}) {
        SCOPED_TRACE(defaults ? "back to the defaults" : "away from the defaults");
        {
            CKvrEditorApp app(services.Profile());
            auto frame = start(app, true);
            for (int option = 0; option < CAppSettings::optCount; ++option) {
                QAction* item = frame->Action(table[option].command);
                ASSERT_NE(item, nullptr) << table[option].command;
                ASSERT_TRUE(item->isEnabled()) << table[option].command;
                if (item->isChecked() != (table[option].defaultOn == defaults))
                    item->trigger();
                frame->UpdateCommandUI();
            }
            check(app, *frame, defaults, "switched");
        }
        CKvrEditorApp app(services.Profile());
        auto frame = start(app, true);
        check(app, *frame, defaults, "after the restart");
        app.LoadSettings(true);
        frame->UpdateCommandUI();
        check(app, *frame, defaults, "after the log-in's reload");
    }

    // A local installation: RefreshCheck stored off is still on, checked and disabled.
    services.Profile().WriteProfileInt(CAppSettings::Section(), QStringLiteral("RefreshCheck"), 0);
    CKvrEditorApp app(services.Profile());
    auto frame = start(app, false);
    EXPECT_TRUE(app.Settings().Flag(CAppSettings::optRefreshCheck));
    QAction* refresh = frame->Action(table[CAppSettings::optRefreshCheck].command);
    EXPECT_TRUE(refresh->isChecked());
    EXPECT_FALSE(refresh->isEnabled());
}

TEST_F(BarsFixture, OptionsAndTabMenusStatusTextAndLooks)
{
    auto frame = MakeFrame();
    std::unique_ptr<QMenu> options(frame->MakeOptionsMenu(nullptr));
    QList<int> ids;
    for (QAction* a : options->actions())
        ids << a->data().toInt();
    EXPECT_TRUE(ids.contains(32897));
    EXPECT_TRUE(ids.contains(32866));
    EXPECT_FALSE(ids.contains(32911)); // the designer only in the document-server mode
    auto server = MakeFrame(true);
    std::unique_ptr<QMenu> serverOptions(server->MakeOptionsMenu(nullptr));
    EXPECT_TRUE(serverOptions->actions().contains(server->Action(32911)));

    // The MDI tab menu holds only what the groups allow; never a new horizontal group.
    EXPECT_EQ(frame->MakeMDITabContextMenu(false, false, false, false, false), nullptr);
    std::unique_ptr<QMenu> tabs(frame->MakeMDITabContextMenu(true, true, true, true, true));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->objectName(), QStringLiteral("Menu379"));
    EXPECT_EQ(tabs->actions().size(), 4);
    EXPECT_FALSE(tabs->actions().contains(frame->Action(33196)));
    for (QAction* item : tabs->actions())
        EXPECT_FALSE(item->text().isEmpty()) << item->data().toInt();

    // 33132's status text belongs to contract templates only.
    EXPECT_TRUE(frame->GetMessageString(33132).isEmpty());
    auto doc = std::make_unique<BarsDoc>();
    doc->SetPathName(folder.Path(QStringLiteral("a.vyx2")));
    frame->AddDocumentWindow(CMainFrame::kTplSzerzodesminta, std::move(doc), QStringLiteral("Alapító"));
    EXPECT_EQ(frame->GetMessageString(33132), QStringLiteral("Adatbeolvasás cégnyomtatványból"));
    EXPECT_TRUE(frame->GetMessageString(33131).isEmpty());

    // Looks: Fusion with a palette per look; an unknown id is the Office 2007 look.
    frame->OnAppLook(32826);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xD4, 0xD0, 0xC8));
    EXPECT_EQ(services.Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ApplicationLook"), 0),
              32826);
    frame->OnAppLook(32834);
    const QColor silver = QApplication::palette().color(QPalette::Window);
    EXPECT_NE(silver, QColor(0xD4, 0xD0, 0xC8));
    frame->OnAppLook(4242);
    EXPECT_EQ(frame->AppLook(), 32834);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), silver);
    services.Profile().WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("ApplicationLook"), 99999);
    auto stored = MakeFrame();
    EXPECT_EQ(stored->AppLook(), 32833);
}

TEST_F(BarsFixture, CaptionButtonTasksAndTreeReachTheFrame)
{
    auto frame = MakeFrame(true);
    std::vector<int> commands;
    frame->AddCommandTarget([&commands](int id) {
        commands.push_back(id);
        return id != CMainFrame::kCmdSearchText;
    }, true);
    // The caption bar's command button and the pane's tasks run through the routing.
    frame->CaptionBar()->SetButton(QStringLiteral("Lábjegyzet kikapcsolása"), 33182);
    frame->CaptionBar()->Button()->click();
    frame->PropertiesBar()->TasksPane()->findChild<QToolButton*>(QStringLiteral("Task32847"))->click();
    EXPECT_EQ(commands, (std::vector<int>{33182, 32847}));
    // The frame's caption text keeps its alignment rules.
    frame->SetTextAndRedraw(QStringLiteral("2. oldal - Minta"), Qt::AlignLeft);
    EXPECT_EQ(frame->CaptionText(), QStringLiteral("2. oldal - Minta"));
    EXPECT_EQ(frame->CaptionBar()->GetTextAlignment(), CMFCCaptionBarX::ALIGN_LEFT);
    EXPECT_EQ(frame->PropertiesBar()->objectName(), QStringLiteral("PropertiesBar"));
    EXPECT_EQ(frame->PropertiesBar()->windowTitle(), QStringLiteral("Tulajdonságok"));

    // A selection in the structure tree brings the navigation tab's document forward.
    auto a = std::make_unique<BarsDoc>();
    a->SetPathName(folder.Path(QStringLiteral("a.pdf")));
    CChildFrame* first = frame->AddDocumentWindow(CMainFrame::kTplPdf, std::move(a), QStringLiteral("A"));
    auto* page = new QWidget;
    first->SetNavigationTabId(frame->AddShortcutsBarPage(page, QStringLiteral("A lapjai")));
    auto b = std::make_unique<BarsDoc>();
    b->SetPathName(folder.Path(QStringLiteral("b.pdf")));
    CChildFrame* second = frame->AddDocumentWindow(CMainFrame::kTplPdf, std::move(b), QStringLiteral("B"));
    ASSERT_EQ(frame->ActiveChild(), second);
    frame->findChild<QTabWidget*>(QStringLiteral("OutlookBar"))->setCurrentWidget(page);
    auto* tree = new QTreeWidget;
    frame->PropertiesBar()->SetStructureTree(tree);
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("ck:Adatlap")}));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(frame->ActiveChild(), first);

    // The grid's name column is written with the layout.
    frame->PropertiesBar()->Grid()->SetLeftColumnWidth(133);
    frame->SaveLayout();
    EXPECT_EQ(services.Profile().GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("PropertiesColumnWidth"), 0),
              133);
}

TEST_F(BarsFixture, ServerModeShiftCtrlRightClickShowsTheFieldsPropertiesReadOnlyWithoutAMenu)
{
    CKvrEditorApp app(services.Profile());
    CKvrEditorApp::InstallFormServices();
    const bool oldServer = theConfig.m_bDocumentServerMode;
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "document server" : "plain");
        theConfig.m_bDocumentServerMode = server;
        auto frame = MakeFrame(server);
        CKvrEditorApp::AttachDesignerGrid(frame->PropertiesHost(), [f = frame.get()]() -> CKvrEditorPageDlg* {
            CKvrEditorView* view = f->ActiveFormView();
            return view ? view->PageWindow() : nullptr;
        });
        ASSERT_NE(frame->FileOpen(QStringLiteral(QUILLON_MINTA_VYX), {}, 12011), nullptr);
        CKvrEditorView* view = frame->ActiveFormView();
        ASSERT_NE(view, nullptr);
        CKvrEditorPageDlg* page = view->PageWindow();
        ASSERT_FALSE(frame->PropertiesBar()->isVisible());
        CVyxCtrl* field = nullptr;
        for (CDocPageSettings* p : view->GetDocument()->m_DocumentPages)
            if (!field)
                field = p->FindControlByName(QStringLiteral("Cégnév1"));
        ASSERT_NE(field, nullptr);
        QString menu;
        QTimer::singleShot(0, [&menu] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menu = popup->objectName();
                popup->close();
            }
        });
        const QPoint at = field->GetRect().Normalized().ToQRect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, page->mapToGlobal(at),
                                Qt::ShiftModifier | Qt::ControlModifier);
        QApplication::sendEvent(page, &click);
        QCoreApplication::processEvents();
        if (server) {
            EXPECT_TRUE(menu.isEmpty());
        }
        EXPECT_EQ(frame->PropertiesBar()->isVisible(), server);
        // The pane shows the field under the point, read only: a name typed into its "Név" row
        // changes neither the row nor the field.
        CMFCPropertyGridCtrlX* grid = frame->PropertiesBar()->Grid();
        EXPECT_EQ(grid->GetPropertyCount() > 0, server);
        EXPECT_EQ(frame->PropertiesBar()->XmlGrid()->GetPropertyCount() > 0, server);
        if (server) {
            EXPECT_EQ(DesignerServices()->ShownControl(), field);
            CMFCPropertyGridPropertyX* name = grid->FindItemByData(3);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->GetValue().toString(), QStringLiteral("Cégnév1"));
            auto* editor = qobject_cast<QLineEdit*>(grid->EditProperty(name));
            ASSERT_NE(editor, nullptr);
            editor->setFocus();
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Masik"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(name->GetValue().toString(), QStringLiteral("Cégnév1"));
            EXPECT_EQ(field->GetName(), QStringLiteral("Cégnév1"));
            EXPECT_FALSE(view->GetDocument()->IsModified());

            // The pane left on its "XML struktúra" tab: the next inspection brings the
            // "Tulajdonságok" tab with the field's rows forward.
            QTabBar* tabs = frame->PropertiesBar()->Tabs()->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            ASSERT_EQ(frame->PropertiesBar()->Tabs()->currentIndex(), 1);
            ASSERT_FALSE(grid->isVisible());
            QContextMenuEvent again(QContextMenuEvent::Mouse, at, page->mapToGlobal(at),
                                    Qt::ShiftModifier | Qt::ControlModifier);
            QApplication::sendEvent(page, &again);
            QCoreApplication::processEvents();
            EXPECT_EQ(frame->PropertiesBar()->Tabs()->tabText(frame->PropertiesBar()->Tabs()->currentIndex()),
                      QStringLiteral("Tulajdonságok"));
            EXPECT_TRUE(grid->isVisible());
            EXPECT_EQ(DesignerServices()->ShownControl(), field);
        }
        // Closing the form (filling mode, the inspected field shown) empties both grids: no row
        // of a form that is gone stays for the designer to show.
        ASSERT_FALSE(g_bDesignerMode);
        frame->OnCmdMsg(CMainFrame::kCmdCloseWindow);
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return frame->Children().empty(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid->GetPropertyCount(), 0);
        EXPECT_EQ(frame->PropertiesBar()->XmlGrid()->GetPropertyCount(), 0);
        EXPECT_EQ(DesignerServices()->ShownControl(), nullptr);
        frame.reset();
        // The services forget the pane with its frame.
        EXPECT_EQ(DesignerServices()->PropertyGrid(), nullptr);
        DesignerServices()->ShowPropertiesPane();
    }
    theConfig.m_bDocumentServerMode = oldServer;
}

// A run without the designer never shows the properties pane's XML tab; the designer's next run
// over the same profile still finds the structure tree at two thirds of that tab.
TEST_F(BarsFixture, DesignerFindsTheStructureTreeAfterARunWithoutTheDesigner)
{
    CKvrEditorApp app(services.Profile());
    {
        auto frame = MakeFrame(false);
        frame->resize(1000, 700);
        QCoreApplication::processEvents();
    }
    g_bDesignerMode = true;
    auto frame = MakeFrame(true);
    frame->resize(1000, 700);
    QCoreApplication::processEvents();
    // The designer's frame shows the pane by itself; the menu item where it does not.
    CPropertiesBar* pane = frame->PropertiesBar();
    if (!pane->isVisible())
        frame->OnCmdMsg(CMainFrame::kCmdViewProperties);
    ASSERT_TRUE(pane->isVisible());
    QTabBar* tabs = pane->Tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
    CSplitterCtrl* splitter = pane->XmlSplitter();
    g_bDesignerMode = false;
    ASSERT_TRUE(splitter->isVisible());
    ASSERT_GT(splitter->TotalHeight(), 100);
    EXPECT_NEAR(splitter->GetPane(0, 0)->now.rect.height(), splitter->TotalHeight() * 0.67, 2.0);
}

// Only for looking at: QUILLON_SHOTS names a folder for the pictures (run under a real display).
TEST_F(BarsFixture, ShotsOfTheBars)
{
    const QString shots = qEnvironmentVariable("QUILLON_SHOTS");
    if (shots.isEmpty() || !QFileInfo::exists(QStringLiteral(QUILLON_MINTA_VYX)))
        GTEST_SKIP() << "QUILLON_SHOTS not given";
    CKvrEditorApp app(services.Profile());
    CKvrEditorApp::InstallFormServices();
    search.online = true;
    auto frame = MakeFrame(true);
    frame->move(0, 0);
    frame->resize(1500, 950);
    CKvrEditorApp::AttachDesignerGrid(frame->PropertiesHost(), [f = frame.get()]() -> CKvrEditorPageDlg* {
        CKvrEditorView* view = f->ActiveFormView();
        return view ? view->PageWindow() : nullptr;
    });
    frame->UpdateCaptionAndSearchBox();
    const auto save = [&](const char* name) {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots + u'/' + QString::fromUtf8(name) + ".png");
    };
    ASSERT_NE(frame->FileOpen(QStringLiteral(QUILLON_MINTA_VYX), {}, 12011), nullptr);
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
    ASSERT_TRUE(g_bDesignerMode);
    frame->CaptionBar()->SetButton(QStringLiteral("Lábjegyzet kikapcsolása"), 33182);
    for (const char* text : {"zálogjog", "bérleti szerződés"}) {
        Type(*frame, QString::fromUtf8(text));
        frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    }
    // Select the page's first control so that the grid shows its properties.
    CKvrEditorView* view = frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    CKvrEditorPageDlg* page = view->PageWindow();
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(200, 200));
    auto* tabs = frame->PropertiesBar()->Tabs();
    save("bars-1-properties");
    tabs->setCurrentIndex(1);
    save("bars-2-xml");
    tabs->setCurrentIndex(2);
    save("bars-3-tasks");
    tabs->setCurrentIndex(0);

    // The toolbox: an edit control dragged over the page.
    auto* toolbox = frame->findChild<CMFCDraggedToolBar*>();
    ASSERT_NE(toolbox, nullptr);
    auto* button = qobject_cast<QToolButton*>(toolbox->widgetForAction(frame->Action(32838)));
    ASSERT_NE(button, nullptr);
    const QPoint start = button->mapToGlobal(button->rect().center());
    const QPoint over = page->mapToGlobal(QPoint(300, 260));
    const auto send = [button](QEvent::Type type, const QPoint& screen, Qt::MouseButtons buttons) {
        const QPoint local = button->mapFromGlobal(screen);
        QMouseEvent event(type, local, local, screen, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPoint(30, 30), Qt::LeftButton);
    send(QEvent::MouseMove, over, Qt::LeftButton);
    QCursor::setPos(over);
    save("bars-4-drag");
    send(QEvent::MouseButtonRelease, over, Qt::NoButton);
    save("bars-5-dropped");

    frame->OnAppLook(32826);
    save("bars-6-look-2000");
    frame->OnAppLook(32832);
    save("bars-7-look-blue");
    // A new box offline shows its prompt; the history drops down after two searches.
    search.online = false;
    search.contents = false;
    frame->UpdateCaptionAndSearchBox();
    search.contents = true;
    frame->UpdateCaptionAndSearchBox();
    save("bars-8-search-offline");
    for (const char* text : {"zálogjog", "bérleti szerződés"}) {
        Type(*frame, QString::fromUtf8(text));
        frame->OnCmdMsg(CMainFrame::kCmdSearchText);
    }
    Box(*frame)->showPopup();
    save("bars-9-search-history");
    Box(*frame)->hidePopup();
    frame->OnCmdMsg(CMainFrame::kCmdDesignerMode);
}

} // namespace

