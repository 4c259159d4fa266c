// The browse edit (button strip, modes, mouse and keys, scripted dialogs, wildcard names), the
// toolbar edit box, the menu bar with its search combo and the property page with its sheet.

#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CMFCEditBrowseCtrlX.h"
#include "widgets/CMFCMenuBarX.h"
#include "widgets/CMFCPropertyPageX.h"
#include "widgets/CMFCToolBarEditBoxButtonX.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "widgets/ProgramFileDialog.h"
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Dialogs that answer from the test and remember what they were asked.
class ScriptedBrowseDialogs : public IBrowseDialogs
{
public:
    // Both dialogs hand this back. Empty, as it starts and as answer.reset() leaves it, stands for
    // a cancelled dialog; a value stands for the path picked, and it stays in force for later
    // calls until a test changes it.
    std::optional<QString> answer;
    int fileCalls = 0;
    int folderCalls = 0;
    // askedName serves both dialogs: the proposed file name from OpenFile, the starting folder
    // from PickFolder. A call overwrites only the fields it knows, so askedTitle survives an
    // OpenFile call and askedExt and askedFilter survive a PickFolder call.
    QString askedName, askedExt, askedFilter, askedTitle;

    // Returns at once without a window or an event loop, so a test can check the counters and the
    // edit's text right after the click or key that browsed.
    std::optional<QString> OpenFile(QWidget*, const QString& fileName, const QString& defaultExt,
                                    const QString& filter) override
    {
        ++fileCalls;
        askedName = fileName;
        askedExt = defaultExt;
        askedFilter = filter;
        return answer;
    }
    std::optional<QString> PickFolder(QWidget*, const QString& startFolder, const QString& title) override
    {
        ++folderCalls;
        askedName = startFolder;
        askedTitle = title;
        return answer;
    }
};

// Installs scripted dialogs and headless services for one test.
class FrameworkControls : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the counters start at zero and no
    // answer is set. The edit reaches the dialogs through a static setter, which is why it must be
    // pointed at this object before a test browses.
    void SetUp() override
    {
        CMFCEditBrowseCtrlX::SetBrowseDialogs(&dialogs);
        previous = platform::SetAppServices(&services);
    }
    // The dialogs and services are members and die with the fixture right after this, so both
    // global pointers have to be taken back here. Otherwise the next user of either would reach a
    // destroyed object.
    void TearDown() override
    {
        CMFCEditBrowseCtrlX::SetBrowseDialogs(nullptr);
        platform::SetAppServices(previous);
    }

    ScriptedBrowseDialogs dialogs;
    platform::CHeadlessAppServices services;
    // What SetAppServices returned in SetUp, held only so that TearDown can put it back.
    platform::IAppServices* previous = nullptr;
};

// A shown browse edit in a window with a second field.
struct BrowseWindow
{
    // Must stay the first member: members are initialised in the order of declaration, and the two
    // fields below take this widget as their parent. As their parent it also deletes them, so the
    // struct needs no destructor.
    QWidget window;
    CMFCEditBrowseCtrlX* edit = new CMFCEditBrowseCtrlX(&window);
    QLineEdit* other = new QLineEdit(&window);

    BrowseWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setMinimumWidth(240);
        window.show();
        window.activateWindow();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor. Focus, hover and key checks depend on the window being active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Asks the edit's own style for its frame width, since the number differs between styles. The
// position checks subtract it instead of assuming a fixed border. The line width is set to 1 by
// hand because initFrom fills in only the general widget state.
int FrameWidthOf(CMFCEditBrowseCtrlX& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = 1;
    return edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
}

} // namespace

TEST_F(FrameworkControls, BrowseButtonStripPerMode)
{
    // The tag is not the mode's number, so the table pairs them explicitly, together with the
    // button width in pixels that the mode must give.
    struct Case { int tag; int mode; int width; };
    // The dialog editor's tags and the button width each mode gives: 20 with a label, image + 8
    // with the built-in 16-pixel images.
    const Case cases[] = {
        {0, CMFCEditBrowseCtrlX::BrowseMode_None, 0},
        {3, CMFCEditBrowseCtrlX::BrowseMode_Default, 20},
        {1, CMFCEditBrowseCtrlX::BrowseMode_File, 24},
        {2, CMFCEditBrowseCtrlX::BrowseMode_Folder, 24},
    };
    for (const Case& c : cases) {
        // A new edit per row, so no mode, label or image is carried over from the row before.
        CMFCEditBrowseCtrlX edit;
        edit.resize(200, 26);
        edit.ApplyDialogInitMode(c.tag);
        EXPECT_EQ(edit.GetMode(), c.mode) << c.tag;
        // The right text margin has to equal the button's width in every row; mode none gives the
        // whole width back to the text with a margin of 0.
        EXPECT_EQ(edit.textMargins().right(), c.width) << c.tag << ": the text never runs under the button";
        if (c.width == 0) {
            EXPECT_TRUE(edit.GetButtonRect().isEmpty()) << "mode none has no button";
            continue;
        }
        const QRect button = edit.GetButtonRect();
        EXPECT_EQ(button.width(), c.width) << c.tag;
        // QRect::right() is the last column inside the rectangle, not the one after it, hence the
        // 1. In a 200 wide edit with a 2 pixel frame the button's right edge is 200 - 1 - 2 = 197.
        EXPECT_EQ(button.right(), edit.width() - 1 - FrameWidthOf(edit)) << c.tag << ": at the right end";
        edit.resize(300, 26);
        // 299 is 300 - 1, by the same counting as above. The edit is never shown in this test, so
        // the rectangle must follow the new size without a visible window.
        EXPECT_EQ(edit.GetButtonRect().right(), 299 - FrameWidthOf(edit)) << c.tag << ": follows a resize";
    }
    CMFCEditBrowseCtrlX edit;
    edit.ApplyDialogInitMode(7);
    EXPECT_EQ(edit.GetMode(), CMFCEditBrowseCtrlX::BrowseMode_None) << "an unknown tag changes nothing";
    // The order matters: the file button brings the 16-pixel images and a width of 24, and the
    // label set after it must take them away again, leaving the width of 20.
    edit.EnableFileBrowseButton();
    edit.EnableBrowseButton(true, QStringLiteral("Tallóz"));
    EXPECT_EQ(edit.GetImageSize(), QSize(0, 0)) << "a label drops the images";
    EXPECT_EQ(edit.GetBrowseButtonWidth(), 20);
}

TEST_F(FrameworkControls, ButtonImageIsPaintedInsideTheButtonOnly)
{
    // The folder image's front colour: seen in the button, nowhere else, also under a long text.
    const QColor folderFront(0xf7, 0xd7, 0x74);
    CMFCEditBrowseCtrlX edit;
    edit.EnableFolderBrowseButton();
    // Eighty wide letters are far more than 220 pixels can hold, so the text reaches the button's
    // edge and would run under it if the margin did not stop it.
    edit.SetWindowText(QString(80, u'W'));
    edit.resize(220, 26);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // Pixels of the image are compared one to one with the widget coordinates of the button
    // rectangle, which holds at a device pixel ratio of 1.
    const QImage shot = edit.grab().toImage();
    const QRect button = edit.GetButtonRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == folderFront)
                ++(button.contains(x, y) ? inside : outside);
    // Some matching pixels must be found inside, or the zero outside would also pass when no image
    // was painted at all.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(FrameworkControls, ButtonClickBrowsesOnlyWhenReleasedOverIt)
{
    BrowseWindow w;
    w.edit->EnableFolderBrowseButton();
    w.edit->m_strBrowseTitle = QStringLiteral("Dokumentumok mappája");
    // Both points are taken once and used to the end of the test, which works because neither the
    // mode nor the size of the edit changes after this.
    const QPoint inButton = w.edit->GetButtonRect().center();
    const QPoint inText(5, w.edit->height() / 2);

    // Pressed over the button, released over the text: no browse, every state off.
    QTest::mousePress(w.edit, Qt::LeftButton, {}, inButton);
    // Pressed and captured are separate states: captured lasts from the press to the release,
    // while pressed also needs the pointer to be over the button. The move below ends the first
    // but leaves the second until the release.
    EXPECT_TRUE(w.edit->IsButtonPressed());
    EXPECT_TRUE(w.edit->IsButtonCaptured());
    EXPECT_TRUE(w.edit->hasFocus());
    QTest::mouseMove(w.edit, inText);
    EXPECT_FALSE(w.edit->IsButtonPressed()) << "pressed follows the pointer while captured";
    QTest::mouseRelease(w.edit, Qt::LeftButton, {}, inText);
    EXPECT_FALSE(w.edit->IsButtonCaptured());
    EXPECT_EQ(dialogs.folderCalls, 0);
    EXPECT_TRUE(w.edit->IsPromptShown()) << "a click on the button is not a click on the text";

    // Released over it: the folder dialog with the title; the chosen folder becomes the text.
    QSignalSpy updated(w.edit, &CMFCEditBrowseCtrlX::afterUpdate);
    dialogs.answer = QStringLiteral("/home/ugyved/Iratok");
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, inButton);
    EXPECT_EQ(dialogs.folderCalls, 1);
    EXPECT_EQ(dialogs.askedName, QString()) << "the prompt is not a starting folder";
    EXPECT_EQ(dialogs.askedTitle, QStringLiteral("Dokumentumok mappája"));
    EXPECT_EQ(w.edit->GetWindowText(), QStringLiteral("/home/ugyved/Iratok"));
    EXPECT_TRUE(w.edit->isModified());
    // The text and the modified mark change within the click itself, but afterUpdate arrives only
    // when events are processed. The two counts around processEvents, 0 and then 1, pin down that
    // order.
    EXPECT_EQ(updated.count(), 0) << "the update notice is queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 1);

    // The same folder again: neither modified nor notified.
    w.edit->setModified(false);
    // The answer still holds the same folder, so the dialog is asked a second time, now starting
    // from the text. The modified mark was cleared just before, so it would show if the edit took
    // an equal text for a change.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, inButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.folderCalls, 2);
    EXPECT_EQ(dialogs.askedName, QStringLiteral("/home/ugyved/Iratok"));
    EXPECT_FALSE(w.edit->isModified());
    EXPECT_EQ(updated.count(), 1);

    // Cancelled: nothing changes.
    dialogs.answer.reset();
    // The answer is now empty, so the dialog runs but returns no path. The spy's total stays at 1,
    // the one real change.
    QTest::mouseClick(w.edit, Qt::LeftButton, {}, inButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.edit->GetWindowText(), QStringLiteral("/home/ugyved/Iratok"));
    EXPECT_EQ(updated.count(), 1);
}

TEST_F(FrameworkControls, HoverHighlightsAndRightClickOnButtonIsIgnored)
{
    BrowseWindow w;
    w.edit->EnableBrowseButton();
    const QPoint inButton = w.edit->GetButtonRect().center();
    // No button is held here, so the edit has to see plain pointer movement to light the button up
    // and to put it out again.
    QTest::mouseMove(w.edit, inButton);
    EXPECT_TRUE(w.edit->IsButtonHighlighted());
    QTest::mouseMove(w.edit, QPoint(5, 5));
    EXPECT_FALSE(w.edit->IsButtonHighlighted());

    QTest::mouseClick(w.edit, Qt::RightButton, {}, inButton);
    EXPECT_TRUE(w.edit->IsPromptShown()) << "a right click on the button does nothing";
    // The prompt is the witness in this test: a click that reaches the text takes it away. The
    // click on the button must therefore come first, while the prompt is still there to be kept.
    QTest::mouseClick(w.edit, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.edit->IsPromptShown()) << "on the text it acts like any click";
}

TEST_F(FrameworkControls, AltArrowKeysBrowseInEveryModeButNone)
{
    BrowseWindow w;
    // Created before the first key, so it would also catch a command sent in mode none.
    QSignalSpy command(w.edit, &CMFCEditBrowseCtrlX::browseCommand);
    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(command.count(), 0) << "mode none";

    w.edit->EnableBrowseButton();
    QTest::keyClick(w.edit, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(w.edit, Qt::Key_Right, Qt::AltModifier);
    // One for each arrow key. Mode default opens no dialog of its own; it emits browseCommand and
    // leaves the rest to whoever is connected.
    EXPECT_EQ(command.count(), 2) << "mode default tells the owner";
    EXPECT_TRUE(w.edit->IsPromptShown()) << "the browse key is not typing";
    EXPECT_TRUE(w.edit->hasFocus());

    w.edit->EnableFileBrowseButton(QStringLiteral("vyx"), QStringLiteral("Nyomtatvány (*.vyx)|*.vyx||"));
    dialogs.answer = QStringLiteral("/tmp/a.vyx");
    // The same key on the same edit now leads to OpenFile, because the browse action is chosen by
    // the current mode. The extension and filter given when the mode was set are passed on
    // unchanged.
    QTest::keyClick(w.edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(dialogs.fileCalls, 1);
    EXPECT_EQ(dialogs.askedExt, QStringLiteral("vyx"));
    EXPECT_EQ(dialogs.askedFilter, QStringLiteral("Nyomtatvány (*.vyx)|*.vyx||"));
    EXPECT_EQ(w.edit->GetWindowText(), QStringLiteral("/tmp/a.vyx"));
}

TEST_F(FrameworkControls, FileModeNamesHandedToTheDialog)
{
    // asked is the name the dialog must be offered. It is null in the rows where no dialog may
    // open, and is not read there.
    struct Case { const char* text; bool dialog; const char* asked; };
    const Case cases[] = {
        {"/home/x/level.vyx", true, "/home/x/level.vyx"},
        {"/home/x/.vyx", true, ""},            // no name part: the dialog starts empty
        {"C:\\Iratok\\   .txt", true, ""},     // blank name after a backslash folder
        {"/home/x/a*.vyx", false, nullptr},    // wildcards: warned, no dialog
        {"level?.vyx", false, nullptr},
        {"a|b", false, nullptr},
    };
    for (const Case& c : cases) {
        // All rows share one fixture, so the recorded boxes, the call count and the answer are put
        // back for each; otherwise a row would be judged by what an earlier one did.
        services.ClearMessageBoxes();
        dialogs.fileCalls = 0;
        dialogs.answer.reset();
        CMFCEditBrowseCtrlX edit;
        edit.EnableFileBrowseButton();
        edit.SetWindowText(QString::fromUtf8(c.text));
        // Called directly, so the edit needs no window, focus or mouse. The answer is empty, so
        // even where the dialog opens the text must stay as it was.
        edit.OnBrowse();
        EXPECT_EQ(dialogs.fileCalls, c.dialog ? 1 : 0) << c.text;
        EXPECT_EQ(edit.GetWindowText(), QString::fromUtf8(c.text)) << c.text << ": the text stays";
        const auto boxes = services.MessageBoxes();
        if (c.dialog) {
            EXPECT_EQ(dialogs.askedName, QString::fromUtf8(c.asked)) << c.text;
            EXPECT_TRUE(boxes.empty()) << c.text;
        } else {
            // An ASSERT, because the next lines index the first box and must not run when there is
            // none.
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0].content, QString::fromUtf8(c.text) + QStringLiteral("\r\nIncorrect filename."));
            EXPECT_EQ(boxes[0].icon, platform::TD_WARNING_ICON);
        }
    }
}

TEST_F(FrameworkControls, IllegalNameHookMayLetTheDialogOpen)
{
    class Lenient : public CMFCEditBrowseCtrlX
    {
    public:
        // True means go on despite the wildcard, so the dialog opens and its answer replaces the
        // text. The override also takes the place of the base class's warning, which is why no
        // message box may be recorded.
        bool OnIllegalFileName(QString&) override { return true; }
    };
    Lenient edit;
    edit.EnableFileBrowseButton();
    edit.SetWindowText(QStringLiteral("*.vyx"));
    dialogs.answer = QStringLiteral("/tmp/b.vyx");
    edit.OnBrowse();
    EXPECT_EQ(dialogs.fileCalls, 1);
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("/tmp/b.vyx"));
    EXPECT_TRUE(services.MessageBoxes().empty());
}

// The converter is a plain function from string to string, so this test needs neither the scripted
// dialogs nor the services.
TEST(FrameworkControlsFilter, BrowseFilterToQt)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"", ""},
        {"Nyomtatvány|*.vyx||", "Nyomtatvány (*.vyx)"},
        {"Képek|*.png;*.jpg|Minden fájl (*.*)|*.*||", "Képek (*.png *.jpg);;Minden fájl (*.*)"},
        {"Csonka|", ""},
    };
    // The input is a run of label|pattern pairs. In the third row "*.png;*.jpg" turns into "(*.png
    // *.jpg)", the pairs are joined with ";;", and "Minden fájl (*.*)" gets no second pair of
    // brackets as it already has its pattern. "Csonka|" has a label but no pattern and yields
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(BrowseFilterToQt(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(FrameworkControls, ToolBarEditBoxHotStateAndKeys)
{
    QMainWindow frame;
    auto* bar = frame.addToolBar(QStringLiteral("Keresés"));
    auto* button = new CMFCToolBarEditBoxButtonX(33210, 160, &frame);
    // Adding the action is what makes the toolbar create the edit, so the edit can be looked up
    // only after this.
    bar->addAction(button);
    // Gives Tab somewhere to go inside the toolbar; the push button in the centre is the focus
    // target outside it.
    auto* after = new QLineEdit(&frame);
    bar->addWidget(after);
    frame.setCentralWidget(new QPushButton(QStringLiteral("Közép"), &frame));
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    auto* edit = frame.findChild<CMFCToolBarEditCtrlX*>(QStringLiteral("33210"));
    ASSERT_NE(edit, nullptr) << "the toolbar made the edit, named after the command";
    EXPECT_EQ(edit->GetOwnerButton(), button);
    EXPECT_EQ(edit->width(), 160);

    QSignalSpy hot(button, &CMFCToolBarEditBoxButtonX::hotEditChanged);
    edit->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(button->IsHotEdit());
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "Tab moves on within the toolbar";
    EXPECT_FALSE(button->IsHotEdit());

    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(edit, QStringLiteral("cegjegyzek"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(edit->hasFocus()) << "Esc hands the focus back to the frame";
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("cegjegyzek"));
    // Getting the focus, losing it to Tab and getting it again are three changes already; Esc may
    // add another, so only a lower bound is checked.
    EXPECT_GE(hot.count(), 3);

    // Mouse over turns it hot; leaving without the focus turns it off.
    QTest::mouseMove(edit, QPoint(5, 5));
    EXPECT_TRUE(button->IsHotEdit());
    EXPECT_TRUE(edit->IsTracking());
    // Sent by hand, so the test does not depend on the real pointer leaving. The edit has no focus
    // since Esc, so nothing else keeps it hot.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(edit, &leave);
    EXPECT_FALSE(edit->IsTracking());
    EXPECT_FALSE(button->IsHotEdit());

    // Ctrl+Z undoes, Ctrl+Delete clears forward.
    edit->setFocus(Qt::MouseFocusReason);
    // setText drops QLineEdit's undo history and puts the cursor at the end. The deletion is thus
    // the only step Ctrl+Z can take back, and the cursor has to be moved to 0 for a forward delete
    // to find anything.
    edit->setText(QStringLiteral("ab"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    // One character goes, not the rest of the word: "ab" becomes "b", not an empty text.
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
}

namespace {

// A frame that records the named messages it is sent.
class ResetRecordingFrame : public QMainWindow
{
public:
    // Message number and first parameter of each named message, in order of arrival.
    std::vector<std::pair<int, std::uintptr_t>> received;

protected:
    bool event(QEvent* e) override
    {
        // The type must be compared before the cast, since static_cast checks nothing. Named
        // messages end here and count as handled; other events go on to QMainWindow, which needs
        // them to work as a window.
        if (e->type() == platform::CNamedMessageEvent::EventType()) {
            auto* m = static_cast<platform::CNamedMessageEvent*>(e);
            received.emplace_back(m->Message(), m->WParam());
            return true;
        }
        return QMainWindow::event(e);
    }
};

// Builds one submenu per title, each with a single action so that it is not empty. The menu has no
// parent, so its life is tied to the owner by the destroyed signal instead, and the caller does
// not delete it.
QMenu* MakeTopMenu(QObject* owner, const QStringList& titles)
{
    auto* menu = new QMenu();
    owner->connect(owner, &QObject::destroyed, menu, &QObject::deleteLater);
    for (const QString& t : titles)
        menu->addMenu(t)->addAction(t + QStringLiteral(" …"));
    return menu;
}

} // namespace

TEST_F(FrameworkControls, MenuBarKeepsExactlyOneHelpCombo)
{
    ResetRecordingFrame frame;
    auto* bar = new CMFCMenuBarX(&frame);
    frame.setMenuBar(bar);
    bar->EnableHelpCombobox(33200, QStringLiteral("Keresés a jogszabályokban"), 180);
    CHelpComboBoxButtonX* combo = bar->GetHelpCombobox();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->objectName(), QStringLiteral("33200"));
    EXPECT_EQ(combo->GetPrompt(), QStringLiteral("Keresés a jogszabályokban"));
    EXPECT_EQ(combo->width(), 180);
    EXPECT_EQ(combo->currentText(), QString()) << "the prompt is not the combo's text";

    QMenu* first = MakeTopMenu(&frame, {QStringLiteral("&Fájl"), QStringLiteral("&Szerkesztés")});
    QMenu* second = MakeTopMenu(&frame, {QStringLiteral("&Fájl"), QStringLiteral("&Nézet"), QStringLiteral("&Súgó")});
    bar->CreateFromMenu(first);
    bar->CreateFromMenu(second);
    EXPECT_EQ(frame.findChildren<CHelpComboBoxButtonX*>().size(), 1) << "rebuilding keeps exactly one combo";
    EXPECT_EQ(bar->GetHelpCombobox(), combo);
    // Three entries, from the second menu alone: a rebuild replaces the two entries of the first
    // menu and does not append to them.
    EXPECT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->cornerWidget(Qt::TopRightCorner), combo);

    // Registering the same name again gives the same number, which lets the test compare with what
    // the bar sent.
    const int reset = platform::RegisterNamedMessage(QStringLiteral("TOOLBAR_RESETTOOLBAR"));
    // One message for each of the two rebuilds, and none from setting up the combo. No events are
    // processed in between, so the bar has to send them directly. The ASSERT makes sure the loop
    // below has something to check.
    ASSERT_EQ(frame.received.size(), 2u);
    for (const auto& [message, wParam] : frame.received) {
        EXPECT_EQ(message, reset);
        EXPECT_EQ(wParam, std::uintptr_t(CMFCMenuBarX::kMenuBarId));
    }

    // New settings go into the same combo; its items go.
    combo->addItem(QStringLiteral("régi keresés"));
    bar->EnableHelpCombobox(33201, QStringLiteral("Keresés"), 120);
    EXPECT_EQ(bar->GetHelpCombobox(), combo);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->GetCommandId(), 33201);
    EXPECT_EQ(combo->width(), 120);

    // Id 0 removes it; a rebuild then adds none.
    bar->EnableHelpCombobox(0, QString(), 100);
    // Qt carries out deleteLater only from an event loop, and none is running here. Flushing the
    // deferred deletions makes sure that the search for combos below cannot find one that is
    // merely waiting to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->GetHelpCombobox(), nullptr);
    // The first menu can be used again because the frame, which decides its lifetime, is still
    // alive.
    bar->CreateFromMenu(first);
    EXPECT_TRUE(frame.findChildren<CHelpComboBoxButtonX*>().isEmpty());
}

TEST_F(FrameworkControls, HelpComboSendsTypedTextNeverThePrompt)
{
    QWidget window;
    auto* combo = new CHelpComboBoxButtonX(33200, 160, QStringLiteral("Keresés"), &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy spy(combo, &CHelpComboBoxButtonX::commandTriggered);
    combo->setFocus();
    // Enter while only the prompt shows, so the edit's real text is empty and no command may be
    // sent.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 0) << "the prompt alone is no search";
    QTest::keyClicks(combo, QStringLiteral("Ptk. 3:1"));
    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the command id first and the text second.
    EXPECT_EQ(spy[0][0].toInt(), 33200);
    EXPECT_EQ(spy[0][1].toString(), QStringLiteral("Ptk. 3:1"));

    // A text that is already an item is reported once, not by both the edit and the list.
    combo->addItem(QStringLiteral("Ctv."));
    // The earlier search is still in the box, and typing would be added to it: without this the
    // command would carry "Ptk. 3:1Ctv.", which is no item of the list.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, QStringLiteral("Ctv."));
    QTest::keyClick(combo, Qt::Key_Return);
    // One more than before. If both the edit and the list reported this Enter, the total would be
    // 3.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][1].toString(), QStringLiteral("Ctv."));
}

TEST_F(FrameworkControls, PropertyPageStateReachesTheSheet)
{
    CMFCPropertySheetX sheet(QStringLiteral("Metaadatok"));
    auto* general = new CMFCPropertyPageX(QStringLiteral("Általános"));
    auto* extra = new CMFCPropertyPageX(QStringLiteral("Egyéb"));
    // Marked before the sheet has created the page.
    general->SetModified(true);
    EXPECT_TRUE(general->IsModified());
    EXPECT_TRUE(general->WasModified());
    sheet.AddPage(general);
    sheet.AddPage(extra);
    // The first page added becomes the active one and is created at once, while the second waits
    // for its tab.
    EXPECT_TRUE(general->IsCreated());
    EXPECT_FALSE(extra->IsCreated()) << "a page is created when its tab is first chosen";
    EXPECT_FALSE(sheet.IsApplyEnabled()) << "the notice is posted";
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.IsApplyEnabled()) << "a state set before creation reaches the sheet";

    // Applying clears every page's state but not the ever-modified mark.
    ASSERT_TRUE(sheet.Apply());
    // Two marks with different lives: IsModified follows the current state and is cleared by a
    // successful Apply, WasModified stays set once any change was marked.
    EXPECT_FALSE(general->IsModified());
    EXPECT_TRUE(general->WasModified());
    EXPECT_FALSE(sheet.IsApplyEnabled());

    // The second page: its state waits for its creation.
    extra->SetModified(true);
    // Events are processed first, so that the check below proves the page has posted nothing, not
    // just that a notice is still on its way.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.IsApplyEnabled());
    // Page indexes start at 0, so this is the second page. Choosing it creates it, and only then
    // does its waiting state reach the sheet.
    sheet.SetActivePage(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.IsApplyEnabled());
    extra->SetModified(false);
    QCoreApplication::processEvents();
    // The button goes out again because no page is modified any more; the first one was cleared by
    // Apply.
    EXPECT_FALSE(sheet.IsApplyEnabled());
    EXPECT_TRUE(extra->WasModified()) << "never goes back";
    EXPECT_FALSE(general->IsModified());
    EXPECT_EQ(sheet.findChild<QPushButton*>(QStringLiteral("12321"))->text(), QStringLiteral("Alkalmaz"));
}

TEST_F(FrameworkControls, PageRefusingApplyKeepsTheSheetOpen)
{
    class Refusing : public CMFCPropertyPageX
    {
    public:
        using CMFCPropertyPageX::CMFCPropertyPageX;
        // Lets one page object first refuse and then agree, so both closings run on the same
        // sheet.
        bool refuse = true;
        bool OnApply() override { return refuse ? false : CMFCPropertyPageX::OnApply(); }
    };
    CMFCPropertySheetX sheet(QStringLiteral("Metaadatok"));
    auto* page = new Refusing(QStringLiteral("Általános"));
    sheet.AddPage(page);
    // Shown without exec(), so accept() can be called straight from the test and isVisible() tells
    // whether the sheet closed.
    sheet.show();
    page->SetModified(true);
    QCoreApplication::processEvents();
    sheet.accept();
    // A page's refusal stops accept() before anything is given up: the sheet stays visible, Apply
    // stays enabled and the page keeps its modified state, so the user can correct it and try
    // again.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.IsApplyEnabled());
    EXPECT_TRUE(page->IsModified());
    page->refuse = false;
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(page->IsModified());
}

// The program's file dialog: Hungarian texts and type names, the start folder and proposed
// name, and a date column wide enough for a whole date with its time.
TEST(ProgramFileDialog, HungarianTextsStartFolderAndWideColumns)
{
    QTemporaryDir dir;
    // The folder has to exist on disk to be recognised as one when its type is asked for below.
    // "Kérelem.vyx" is never created, so its type can come only from the suffix.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Alapító okiratok")));
    QFileDialog dialog;
    dialog.setNameFilters({QStringLiteral("Quillon Fájlok (*.vyx)")});
    // Takes one full path and splits it: the folder part becomes the dialog's directory and the
    // last part the text of the name box, as the checks below show.
    PrepareProgramFileDialog(dialog, EProgramFileDialog::Save, dir.filePath(QStringLiteral("Kérelem.vyx")));
    // Compared in canonical form, because a temporary folder may be reached through a symbolic
    // link and the two paths would then differ as text.
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("&Mentés"));
    EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("Mégse"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileName), QStringLiteral("Fájl&név:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QStringLiteral("Fájltípus:"));
    EXPECT_EQ(dialog.labelText(QFileDialog::LookIn), QStringLiteral("Hely:"));
    ASSERT_NE(dialog.iconProvider(), nullptr);
    EXPECT_EQ(dialog.iconProvider()->type(QFileInfo(dir.filePath(QStringLiteral("Alapító okiratok")))),
              QStringLiteral("Mappa"));
    EXPECT_EQ(dialog.iconProvider()->type(QFileInfo(dir.filePath(QStringLiteral("Kérelem.vyx")))),
              QStringLiteral("VYX fájl"));
    // The name box and the tree view are looked up by the object names Qt gives them in its own
    // file dialog, so this works only where Qt draws the dialog itself.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Kérelem.vyx"));
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QFontMetrics metrics(view->font());
    // Column 3 of Qt's file list is the modification date and column 0 the name. The sample is
    // measured in the view's own font, so the check holds at any font size.
    EXPECT_GT(view->header()->sectionSize(3), metrics.horizontalAdvance(QStringLiteral("2026. 12. 31. 23:59")));
    EXPECT_EQ(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Módosítva"));
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Név"));
    // An optional picture for looking at by eye: the variable names an existing folder, and
    // without it the dialog is never shown in this test.
    if (qEnvironmentVariableIsSet("QUILLON_SHOTS")) {
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(qEnvironmentVariable("QUILLON_SHOTS") + QStringLiteral("/file-dialog.png"));
    }
}
