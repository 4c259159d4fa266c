// The main frame's menus as a user meets them, in a frame built as the program builds it (the
// views, the block documents with their import commands, the company-form commands, Word): a
// command with nothing to act on in the window in front (none, a PDF, a web page) is greyed in the
// opened menu, and one that acts there (a form, a contract template, Word, the designer) is not;
// every item of every menu, in both modes, has an Alt letter of its own, and that letter runs it.

#include "app/BlockDocImportCommands.h"
#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"
#include "app/CMainFrameBlockDocs.h"
#include "app/CompanyFormCommands.h"
#include "app/MainFrameWord.h"
#include "blockdocs/BlockTreeDoc.h"
#include "document/KvrEditorDoc.h"
#include "config/CConfig.h"
#include "document/ContractTemplateSource.h"
#include "integrations/views/CWebBrowserView.h"
#include "integrations/word/CMsWordDoc.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/LibreOfficeRunner.h"
#include "platform/ZipArchive.h"
#include "tests/app/TabGroupsDriver.h"
#include "tests/integrations/WordTestSupport.h"
#include "tests/integrations/views/ViewFiles.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace {

// The commands that need something to act on, by their menu: Fájl, Szerkesztés, Adatbeolvasás.
enum MenusCommand : int {
    kPrint = 57607,
    kPreview = 57609,
    kCut = 57635,
    kCopy = 57634,
    kPaste = 57637,
    kSelectAll = 57642,
    kFind = 57636,
    kCompanyData = 32881,
    kFromCompanyForm = 33132,
    kMerge = 33167,
    kActivities = 33183,
};

const std::pair<char, std::vector<int>> kMenusOfCommands[] = {
    {'F', {kPrint, kPreview}},
    {'S', {kCut, kCopy, kPaste, kSelectAll, kFind}},
    {'B', {kCompanyData, kFromCompanyForm, kMerge}},
    {'N', {kActivities}},
};

// The key a mnemonic letter is typed with.
Qt::Key MenusKeyOf(QChar letter)
{
    return Qt::Key(letter.toUpper().unicode());
}

// The Alt letter of a menu item (upper case); a null character when it has none.
QChar LetterOf(const QAction* action)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(action ? action->text() : QString());
    return mnemonic.isEmpty() ? QChar() : QChar(mnemonic[0].key());
}

class MainFrameMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        platform::CLibreOfficeRunner::SetProgramOverride(m_soffice.Program());
        m_saved = std::make_tuple(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                                  theConfig.m_bWordAvailable);
        QDir().mkpath(m_folder.Path(QStringLiteral("own")));
        QDir().mkpath(m_folder.Path(QStringLiteral("temp")));
        theConfig.m_strUserDocumentsDir = m_folder.Path(QStringLiteral("own/"));
        theConfig.m_strTempDir = m_folder.Path(QStringLiteral("temp/"));
        theConfig.m_bWordAvailable = true;
        theConfig.m_bEmbeddingWord = true;
        QGuiApplication::clipboard()->setText(QStringLiteral("vágólap"));
    }
    void TearDown() override
    {
        if (m_frame)
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemoveCompanyFormCommands();
        BlockImportHooks() = {};
        SetContractTemplateSourceFactory(nullptr);
        std::tie(theConfig.m_strUserDocumentsDir, theConfig.m_strTempDir, theConfig.m_bEmbeddingWord,
                 theConfig.m_bWordAvailable) = m_saved;
        platform::CLibreOfficeRunner::SetProgramOverride({});
        SetMsWordHost(nullptr);
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    // The frame as the program's start builds it.
    void MakeFrame(bool documentServer)
    {
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), documentServer);
        ASSERT_TRUE(m_frame->OnCreate());
        InstallBlockDocuments(*m_frame);
        InstallBlockDocImportCommands(*m_frame);
        m_frame->InstallViews();
        m_frame->SetFormDocFactory(&CKvrEditorApp::MakeFormDocument);
        InstallCompanyFormCommands(*m_frame, nullptr);
        InstallWordDocuments(*m_frame);
        m_frame->resize(1400, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    QString Copy(const QString& from, const QString& name) const { return viewstest::CopyInto(m_folder, from, name); }
    QString Pdf(const QString& name) const { return viewstest::WritePdf(m_folder, name); }
    QString WordContainer(const QString& name) const { return viewstest::WriteWordContainer(name); }
    CChildFrame* Open(const QString& path, const QString& title = {})
    {
        EXPECT_NE(m_frame->FileOpen(path, title, 12011), nullptr) << path.toStdString();
        tabgroups::Settle();
        return m_frame->ActiveChild();
    }
    // The widget a key goes to: the focused one, else the frame.
    QWidget* KeyTarget() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : m_frame.get();
    }
    // Types a letter, with the modifiers, into the widget (an accented letter as its own key).
    static void TypeLetter(QWidget* target, QChar letter, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::sendKeyEvent(QTest::Click, target, MenusKeyOf(letter), QString(letter.toLower()), modifiers);
        QCoreApplication::processEvents();
    }
    // The menu open now; null when none.
    static QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
    // Opens a menu of the bar by Alt and its letter on the focused widget; the menu opened, or
    // null.
    QMenu* OpenMenu(QChar letter)
    {
        TypeLetter(KeyTarget(), letter, Qt::AltModifier);
        return OpenPopup();
    }
    // Closes every open menu.
    static void CloseMenus()
    {
        for (int k = 0; k < 6 && QApplication::activePopupWidget(); ++k) {
            QApplication::activePopupWidget()->close();
            QCoreApplication::processEvents();
        }
    }
    // The enabled commands among those above, read in their opened menus.
    std::set<int> EnabledInMenus()
    {
        std::set<int> enabled;
        for (const auto& [letter, ids] : kMenusOfCommands) {
            QMenu* menu = OpenMenu(QLatin1Char(letter));
            if (!menu) {
                ADD_FAILURE() << "Alt+" << letter << " opens no menu";
                continue;
            }
            for (int id : ids) {
                QAction* action = m_frame->Action(id);
                if (!action || !menu->actions().contains(action)) {
                    ADD_FAILURE() << "the menu " << menu->title().toStdString() << " lacks " << id;
                    continue;
                }
                if (action->isEnabled())
                    enabled.insert(id);
            }
            CloseMenus();
        }
        return enabled;
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    wordtest::CFakeSoffice m_soffice;
    std::tuple<QString, QString, bool, bool> m_saved;
    std::unique_ptr<CMainFrame> m_frame;
};

std::string MenusIds(const std::set<int>& ids)
{
    std::string text;
    for (int id : ids)
        text += std::to_string(id) + " ";
    return text;
}

} // namespace

// Fájl > Nyomtatás and Nyomtatási kép, the Szerkesztés commands, the three company-data commands
// of Adatbeolvasás and Nézet > Tevékenységi körök, read in their opened menus with each kind of
// window in front: those with nothing to act on are greyed; those the window in front acts on stay
// enabled.
TEST_F(MainFrameMenus, ACommandWithNothingToActOnIsGreyedInItsMenu)
{
    MakeFrame(false);
    const struct
    {
        const char* front;
        std::function<CChildFrame*()> open;
        std::set<int> enabled;
    } rows[] = {
        {"no document", [] { return nullptr; }, {}},
        {"a PDF", [&] { return Open(Pdf(QStringLiteral("Irat.pdf"))); }, {kPrint, kPreview}},
        {"a web page",
         [&] {
             CChildFrame* child =
                 Open(m_folder.Write(QStringLiteral("lap.html"), "<html><body>lap</body></html>"), QStringLiteral("Lap"));
             auto* web = child ? qobject_cast<CWebBrowserView*>(child->ViewWidget()) : nullptr;
             EXPECT_TRUE(web && testsupport::ProcessEventsUntil([&] { return !web->IsLoading(); }));
             return child;
         },
         {kPrint, kPreview}},
        // A form outside the designer: nothing selected, no form controls on the clipboard.
        {"a form", [&] { return Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Urlap.vyx"))); },
         {kPrint, kPreview, kFind}},
        {"a contract template",
         [&] { return Open(Copy(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), QStringLiteral("Szerzodes.vyx2"))); },
         {kPrint, kPreview, kFind, kCompanyData, kFromCompanyForm, kActivities}},
        {"a Word document", [&] { return Open(WordContainer(QStringLiteral("Berlet.vyx"))); }, {kPrint}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.front);
        CChildFrame* child = row.open();
        if (child)
            child->ViewWidget()->setFocus();
        QCoreApplication::processEvents();
        const std::set<int> enabled = EnabledInMenus();
        EXPECT_EQ(enabled, row.enabled) << "enabled: " << MenusIds(enabled) << "; expected: " << MenusIds(row.enabled);
        if (child) {
            child->SetCloseWithoutAsking(true);
            child->close();
            tabgroups::Settle();
        }
    }
}

// In the designer the edit commands act on the form's controls: Az összes kijelölése is enabled,
// and once it has run (by its letter), Kivágás and Másolás are too.
TEST_F(MainFrameMenus, TheDesignersEditCommandsStayEnabledOnAForm)
{
    g_bDesignerMode = true;
    MakeFrame(true);
    CChildFrame* form = Open(Copy(QStringLiteral(QUILLON_MINTA_VYX), QStringLiteral("Terv.vyx")));
    ASSERT_NE(form, nullptr);
    ASSERT_NE(m_frame->ActiveFormView(), nullptr);
    m_frame->ActiveFormView()->PageWindow()->setFocus();
    QCoreApplication::processEvents();
    std::set<int> enabled = EnabledInMenus();
    EXPECT_TRUE(enabled.count(kSelectAll));
    EXPECT_TRUE(enabled.count(kPrint));
    EXPECT_TRUE(enabled.count(kFind));
    EXPECT_FALSE(enabled.count(kCopy));
    // Szerkesztés > Az összes kijelölése by its letter.
    QMenu* edit = OpenMenu(u'S');
    ASSERT_NE(edit, nullptr);
    TypeLetter(edit, LetterOf(m_frame->Action(kSelectAll)));
    CloseMenus();
    enabled = EnabledInMenus();
    EXPECT_TRUE(enabled.count(kCopy));
    EXPECT_TRUE(enabled.count(kCut));
}

namespace {

// One walk over a menu: every shown item's letter is its own in the menu; the letter typed into
// the open menu opens the item's submenu (walked in turn) or runs its command (recorded).
struct MenusWalk
{
    CMainFrame* frame;
    std::vector<int>* ran;
    std::set<int>* walked; // the commands each run by its letter
    std::set<int>* seen;   // the commands shown in the open menus
    std::string path;

    // The visible items of a menu (separators and the empty recent list's note left out).
    static std::vector<QAction*> Items(const QMenu* menu)
    {
        std::vector<QAction*> items;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator() && (action->menu() || action->data().isValid()))
                items.push_back(action);
        return items;
    }

    // The open menu is walked; each item is reached again by opening the menu anew (open).
    void Walk(const std::function<QMenu*()>& open)
    {
        QMenu* menu = open();
        ASSERT_NE(menu, nullptr) << path;
        const std::vector<QAction*> items = Items(menu);
        std::map<int, QString> letters;
        std::vector<std::pair<QAction*, QChar>> toRun;
        for (QAction* item : items) {
            if (!item->menu())
                seen->insert(item->data().toInt());
            const QString text = item->text();
            const QKeySequence mnemonic = QKeySequence::mnemonic(text);
            if (mnemonic.isEmpty()) {
                ADD_FAILURE() << path << " > " << text.toStdString() << ": no Alt letter";
                continue;
            }
            const int key = mnemonic[0].key();
            const auto [it, fresh] = letters.emplace(key, text);
            if (!fresh) {
                ADD_FAILURE() << path << ": " << text.toStdString() << " and " << it->second.toStdString()
                              << " share the letter " << QString(QChar(key)).toStdString();
                continue;
            }
            toRun.emplace_back(item, QChar(key));
        }
        MainFrameMenusCloseAll();
        for (const auto& [item, letter] : toRun) {
            const std::string where = path + " > " + item->text().toStdString();
            QMenu* again = open();
            ASSERT_NE(again, nullptr) << where;
            ran->clear();
            QTest::sendKeyEvent(QTest::Click, again, MenusKeyOf(letter), QString(letter.toLower()), Qt::NoModifier);
            QCoreApplication::processEvents();
            if (QMenu* sub = item->menu()) {
                EXPECT_EQ(QApplication::activePopupWidget(), sub) << where << ": the letter opens no submenu";
                MainFrameMenusCloseAll();
                MenusWalk inner{frame, ran, walked, seen, where};
                inner.Walk([this, open, item, letter]() -> QMenu* {
                    QMenu* parent = open();
                    if (!parent)
                        return nullptr;
                    QTest::sendKeyEvent(QTest::Click, parent, MenusKeyOf(letter), QString(letter.toLower()),
                                        Qt::NoModifier);
                    QCoreApplication::processEvents();
                    return QApplication::activePopupWidget() == item->menu() ? item->menu() : nullptr;
                });
            } else {
                EXPECT_EQ(*ran, std::vector<int>{item->data().toInt()}) << where << ": the letter runs another command";
                if (*ran == std::vector<int>{item->data().toInt()})
                    walked->insert(item->data().toInt());
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << where << ": the menu stays open";
            }
            MainFrameMenusCloseAll();
        }
    }

    static void MainFrameMenusCloseAll()
    {
        for (int k = 0; k < 6 && QApplication::activePopupWidget(); ++k) {
            QApplication::activePopupWidget()->close();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

// Every menu of the bar and every item of each, in the ordinary and the document-server mode with
// the designer on: Alt and the menu's letter opens it, each item has a letter no other item of its
// menu has, and the letter runs the item (a submenu opens and is walked in turn). The commands are
// taken before they act and every item is enabled for the walk, so each item's letter is tried.
TEST_F(MainFrameMenus, EveryItemHasItsOwnAltLetterAndTheLetterRunsIt)
{
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "document-server mode, designer on" : "ordinary mode");
        g_bDesignerMode = server;
        MakeFrame(server);
        std::vector<int> ran;
        m_frame->AddCommandTarget(
            [&ran](int id) {
                ran.push_back(id);
                return true;
            },
            true);
        m_frame->AddUpdateTarget(
            [](int, CMainFrame::CommandState& state) {
                state.enabled = true;
                return true;
            },
            true);
        QMenuBar* bar = m_frame->menuBar();
        ASSERT_NE(bar, nullptr);
        std::map<int, QString> letters;
        std::set<int> walked;
        std::set<int> seen;
        for (QAction* top : bar->actions()) {
            if (!top->isVisible() || !top->menu())
                continue;
            const QString title = top->text();
            const QKeySequence mnemonic = QKeySequence::mnemonic(title);
            if (mnemonic.isEmpty()) {
                ADD_FAILURE() << title.toStdString() << ": no Alt letter";
                continue;
            }
            const int key = mnemonic[0].key();
            const auto [it, fresh] = letters.emplace(key, title);
            if (!fresh) {
                ADD_FAILURE() << title.toStdString() << " and " << it->second.toStdString() << " share a letter";
                continue;
            }
            QMenu* expected = top->menu();
            const QChar letter(key);
            MenusWalk walk{m_frame.get(), &ran, &walked, &seen, title.toStdString()};
            walk.Walk([this, letter, expected]() -> QMenu* {
                QMenu* menu = OpenMenu(letter);
                return menu == expected ? menu : nullptr;
            });
        }
        // Every command shown was run by its letter, the submenus' too (the browser's commands,
        // the looks, the designer's alignments).
        EXPECT_EQ(walked, seen) << "run: " << MenusIds(walked) << "; shown: " << MenusIds(seen);
        for (int id : {int(CWebBrowserView::kCmdBack), int(CWebBrowserView::kCmdRebuildContents), 32835})
            EXPECT_TRUE(walked.count(id)) << id;
        if (server) {
            EXPECT_TRUE(walked.count(32847)) << "Tervezés > Igazítás > Balra";
        }
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
