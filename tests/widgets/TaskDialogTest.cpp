/*
 * Opens task dialogs modally and checks them from inside while they are on screen. RunDialog gives
 * a driver an action, then calls DoModal; the action looks up child widgets by object name,
 * examines them and usually ends the dialog itself with a click or a key. The results come back in
 * an Outcome, and callbacks store the notifications in local vectors that are compared once the
 * dialog is gone. The client tests set up their own driver and read the results from the client
 * object instead. Anything changed application-wide, such as the message font, has to be put back
 * before the test ends.
 */
#include "widgets/CXTaskDialog.h"
#include "widgets/CXTaskDialogControls.h"
#include "widgets/CXTaskDialogMFCClient.h"

#include "platform/AppServices.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/TaskDialogDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <map>

using namespace platform;
using testsupport::ProcessEventsUntil;

namespace {

// The numeric fields start at values that no test expects, so an output that DoModal never writes
// shows up in the comparison: a dialog without radio buttons reports -1, not -7.
struct Outcome
{
    HRESULT hr = -1;
    int button = -7;
    int radio = -7;
    bool verification = false;
};

// Runs one dialog; the driver's action runs once it is on screen.
Outcome RunDialog(TaskDialogConfig config, std::function<void(CXTaskDialog&)> action, bool animation = true)
{
    // The driver must exist and hold its action before DoModal, because that call blocks until the
    // dialog has ended and leaves no later chance to hand the action over.
    CDialogDriver driver;
    driver.OnNext(std::move(action));
    Outcome out;
    CXTaskDialog dialog;
    dialog.SetAnimation(animation);
    out.hr = dialog.DoModal(config, &out.button, &out.radio, &out.verification);
    EXPECT_EQ(driver.Unexpected(), 0);
    return out;
}

// The search covers nested children and matches both type and name. A missing widget gives null,
// which the navigation test uses as proof that the old page's button is gone.
template <typename T = QPushButton>
T* Find(CXTaskDialog& d, const QString& name)
{
    return d.findChild<T*>(name);
}

// Sets three texts and nothing else: no buttons, flags, callback or parent. A test that adds no
// buttons therefore gets the dialog's own OK, found as "Button1".
TaskDialogConfig Basic()
{
    TaskDialogConfig c;
    c.windowTitle = QStringLiteral("Quillon");
    c.mainInstruction = QStringLiteral("Főüzenet");
    c.content = QStringLiteral("Tartalom szövege");
    return c;
}

} // namespace

// A button is named "Button" plus its id, so the OK that the dialog adds by itself (IDOK is 1) is
// "Button1". With no radio buttons and no check box the other two results are -1 and false.
TEST(XTaskDialog, NoButtonsShowsOneDefaultOkThatEndsOnEnter)
{
    const Outcome out = RunDialog(Basic(), [](CXTaskDialog& d) {
        // The list holds push buttons at any depth, and the expand button is one too, so a size of
        // 1 also shows that no expand button was created.
        const auto buttons = d.findChildren<QPushButton*>();
        // A failed ASSERT leaves just the lambda, not the test: the checks after RunDialog still
        // run once the dialog has ended.
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("Button1"));
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
        EXPECT_TRUE(buttons[0]->isDefault());
        CDialogDriver::Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.button, IDOK);
    EXPECT_EQ(out.radio, -1);
    EXPECT_FALSE(out.verification);
}

// Escape and closing the window work when either the cancellation flag or a Cancel button is
// present, and both then count as a click on IDCANCEL. With neither, they leave the dialog open
// and send no notification.
TEST(XTaskDialog, EscapeAndCloseFollowTheCancellationRule)
{
    struct Case { int flags; int common; bool ends; };
    const Case cases[] = {
        {TDF_ALLOW_DIALOG_CANCELLATION, TDCBF_OK_BUTTON, true},   // no Cancel button, still ends with 2
        {0, TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, true},
        {0, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, false},           // Esc and close do nothing
    };
    for (const Case& c : cases) {
        // A key press and a window close reach a Qt dialog as different events, so each case is
        // run once for each way.
        for (bool viaClose : {false, true}) {
            TaskDialogConfig config = Basic();
            config.flags = c.flags;
            config.commonButtons = c.common;
            std::vector<int> clicked;
            // The callback holds a reference to clicked, which is declared outside RunDialog and
            // so is still valid when the last notification arrives during DoModal.
            config.callback = [&](CXTaskDialog&, int code, std::uintptr_t w, const QString&) {
                if (code == TDN_BUTTON_CLICKED)
                    clicked.push_back(int(w));
                return 0;
            };
            const Outcome out = RunDialog(config, [&](CXTaskDialog& d) {
                // The title bar offers a close button exactly in the cases where closing would be
                // obeyed.
                EXPECT_EQ(bool(d.windowFlags() & Qt::WindowCloseButtonHint), c.ends);
                if (viaClose)
                    d.close();
                else
                    CDialogDriver::Key(d, Qt::Key_Escape);
                // Lets queued events run first, so that a dialog that closes with a delay cannot
                // still pass the visibility check.
                QCoreApplication::processEvents();
                if (!c.ends) {
                    EXPECT_TRUE(d.isVisible());
                    // Button7 is IDNO. In the case that refuses Escape there are just Yes and No,
                    // so a real click is what ends the dialog.
                    Find(d, QStringLiteral("Button7"))->click();
                }
            });
            EXPECT_EQ(out.button, c.ends ? IDCANCEL : IDNO) << c.flags << ' ' << c.common << ' ' << viaClose;
            // The whole list is compared: in the refusing case it holds the 7 of the No click
            // alone, which proves that the ignored Escape or close was not reported as a click.
            EXPECT_EQ(clicked, std::vector<int>{c.ends ? IDCANCEL : IDNO});
        }
    }
}

// The callback's answer to TDN_BUTTON_CLICKED decides the fate of the dialog: 1 keeps it open, 0
// lets it end with that button.
TEST(XTaskDialog, CallbackAnsweringOneKeepsTheDialogOpen)
{
    TaskDialogConfig config = Basic();
    config.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    std::vector<int> codes;
    int yesClicks = 0;
    config.callback = [&](CXTaskDialog&, int code, std::uintptr_t w, const QString&) {
        codes.push_back(code);
        // The first click on Yes raises yesClicks to 1 and answers 1, so the dialog stays; the
        // second raises it to 2, answers 0 and the dialog ends with IDYES.
        if (code == TDN_BUTTON_CLICKED && w == IDYES)
            return ++yesClicks == 1 ? 1 : 0;
        return 0;
    };
    const Outcome out = RunDialog(config, [&](CXTaskDialog& d) {
        Find(d, QStringLiteral("Button6"))->click();
        EXPECT_TRUE(d.isVisible());
        Find(d, QStringLiteral("Button6"))->click();
    });
    EXPECT_EQ(out.button, IDYES);
    EXPECT_EQ(yesClicks, 2);
    // Each code is recorded, so the comparison fixes the order and also rules out extra
    // notifications. TDN_DESTROYED being in the list shows that it is sent before DoModal returns.
    const std::vector<int> expected{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_BUTTON_CLICKED, TDN_BUTTON_CLICKED,
                                    TDN_DESTROYED};
    EXPECT_EQ(codes, expected);
}

// The expected positions are worked out from the font and the screen instead of being fixed, so
// the test follows whatever font the platform gives.
TEST(XTaskDialog, ButtonRowIsRightAlignedWithEqualWidths)
{
    TaskDialogConfig config = Basic();
    config.commonButtons = TDCBF_OK_BUTTON | TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON;
    config.buttons = {{100, QStringLiteral("Saját gomb hosszú felirattal")}};
    RunDialog(config, [](CXTaskDialog& d) {
        // Custom buttons first, then the common ones in table order (Retry before Cancel).
        const QStringList order{QStringLiteral("Button100"), QStringLiteral("Button1"), QStringLiteral("Button4"),
                                QStringLiteral("Button2")};
        const QFontMetrics fm(Find(d, order[0])->font());
        // The rectangle is far larger than the caption, so the text is measured without being
        // squeezed. The button adds 32 pixels to the caption's width.
        const int natural = fm.boundingRect(QRect(0, 0, 10000, 1000), Qt::TextShowMnemonic,
                                            QStringLiteral("Saját gomb hosszú felirattal")).width() + 32;
        // As wide as the widest caption needs, unless the row would leave the screen (the test
        // screen is 800 pixels wide): then narrower, all still equal.
        const int row = d.screen()->availableGeometry().width() - 40 - 20;
        // Four buttons need three gaps of 8, so one gap is added to the row before dividing and
        // taken off again. With an 800-pixel work area the row is 740: (740 + 8) / 4 - 8 = 179,
        // and 4 * 179 + 3 * 8 = 740.
        const int bw = std::min(natural, (row + 8) / 4 - 8);
        // Stands for "no previous button", so the gap is checked from the second button on.
        int x = -1;
        for (const QString& name : order) {
            QPushButton* b = Find(d, name);
            ASSERT_NE(b, nullptr) << name.toStdString();
            EXPECT_EQ(b->width(), bw);
            if (x != -1) {
                EXPECT_EQ(b->x(), x + bw + 8);
            }
            x = b->x();
        }
        // After the loop x is the left edge of the last button, which has to end 10 pixels before
        // the dialog's right edge.
        EXPECT_EQ(x + bw + 10, d.width());
        // No default id is given, so the first button in the row, a custom one, becomes the
        // default although an OK button is present.
        EXPECT_EQ(Find(d, QStringLiteral("Button100"))->isDefault(), true);
        EXPECT_EQ(Find(d, QStringLiteral("Button4"))->text(), QStringLiteral("&Ismétlés"));
        // Separator gives -1 when there is no such line, as in the command link test below; a
        // button row brings one.
        EXPECT_NE(d.Separator(0), -1);
        CDialogDriver::Key(d, Qt::Key_Escape);
    });
}

// With TDF_USE_COMMAND_LINKS the custom buttons leave the button row. As no common buttons are
// asked for, there is no row and no separator, and no OK is added either, because the links
// already offer a way out.
TEST(XTaskDialog, CommandLinksWithoutButtonRowStayWhite)
{
    TaskDialogConfig config = Basic();
    config.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    // A line break divides a link's text: the part before it is the caption, the rest is the
    // smaller explaining note. The second link has no note.
    config.buttons = {{200, QStringLiteral("Első\nmagyarázó sor, hosszabban")}, {201, QStringLiteral("Második")}};
    const Outcome out = RunDialog(config, [](CXTaskDialog& d) {
        auto* first = Find<CXTaskDialogCommandLink>(d, QStringLiteral("Button200"));
        auto* second = Find<CXTaskDialogCommandLink>(d, QStringLiteral("Button201"));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(first->isDefault());
        EXPECT_EQ(first->GetImage(), CXTaskDialogCommandLink::Image::Arrow);
        EXPECT_EQ(second->y(), first->y() + first->height()); // the links touch
        // Without a note a link is one line of its caption font plus 20 pixels. The first link's
        // font can be used because both captions are drawn in the same one.
        EXPECT_EQ(second->height(), QFontMetrics(first->font()).height() + 20);
        // A command link is itself a QPushButton, so the two links account for the full count and
        // an added OK would make it three.
        EXPECT_EQ(d.findChildren<QPushButton*>().size(), 2); // no button row
        EXPECT_EQ(d.Separator(0), -1);
        // The shield replaces the arrow while the dialog is running, and the link can still be
        // clicked afterwards.
        d.SetButtonElevationRequiredState(201, true);
        EXPECT_EQ(second->GetImage(), CXTaskDialogCommandLink::Image::Shield);
        second->click();
    });
    EXPECT_EQ(out.button, 201);
}

// Selections that the user did not make are silent: neither the initial choice of 301 nor
// ClickRadioButton sends a notification, while the click on the check box does.
TEST(XTaskDialog, RadioButtonsAndVerificationAreReported)
{
    for (bool noDefault : {false, true}) {
        TaskDialogConfig config = Basic();
        config.flags = noDefault ? TDF_NO_DEFAULT_RADIO_BUTTON : 0;
        config.radioButtons = {{300, QStringLiteral("Egyik")}, {301, QStringLiteral("Másik")}};
        // Set in both rounds on purpose: with TDF_NO_DEFAULT_RADIO_BUTTON the id is disregarded
        // and both radio buttons start unchecked.
        config.defaultRadioButton = 301;
        config.verificationText = QStringLiteral("Ne jelenjen meg többet ez az üzenet!");
        std::vector<std::pair<int, int>> events;
        config.callback = [&](CXTaskDialog&, int code, std::uintptr_t w, const QString&) {
            if (code == TDN_RADIO_BUTTON_CLICKED || code == TDN_VERIFICATION_CLICKED)
                events.emplace_back(code, int(w));
            return 0;
        };
        const Outcome out = RunDialog(config, [&](CXTaskDialog& d) {
            auto* r300 = Find<QRadioButton>(d, QStringLiteral("Radio300"));
            auto* r301 = Find<QRadioButton>(d, QStringLiteral("Radio301"));
            ASSERT_TRUE(r300 && r301);
            EXPECT_EQ(r301->isChecked(), !noDefault);
            EXPECT_FALSE(r300->isChecked());
            if (noDefault) {
                d.ClickRadioButton(300); // no notification
                EXPECT_TRUE(r300->isChecked());
            }
            Find<QCheckBox>(d, QStringLiteral("VerificationCheckBox"))->click();
            Find(d, QStringLiteral("Button1"))->click();
        });
        EXPECT_EQ(out.button, IDOK);
        // In the second round nothing is selected until the action picks 300 by code, so 300 is
        // reported; in the first the default 301 stays selected to the end.
        EXPECT_EQ(out.radio, noDefault ? 300 : 301);
        EXPECT_TRUE(out.verification);
        // The number that comes with TDN_VERIFICATION_CLICKED is the new state, 1 for checked. A
        // radio notification would appear as a further pair and fail the comparison.
        EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{TDN_VERIFICATION_CLICKED, 1}}));
    }
}

// The expando's default captions are the program's Hungarian ones; a caller's own captions win.
TEST(XTaskDialog, ExpandoCaptionsAreHungarianUnlessTheCallerGivesItsOwn)
{
    struct Case
    {
        QString expanded, collapsed, wantExpanded, wantCollapsed;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("<< &Részletek elrejtése"), QStringLiteral("&Részletek >>")},
        {QStringLiteral("&Kevesebb"), QStringLiteral("&Több"), QStringLiteral("&Kevesebb"), QStringLiteral("&Több")},
    };
    for (const Case& c : cases) {
        TaskDialogConfig config = Basic();
        config.expandedInformation = QStringLiteral("Részletes szöveg");
        config.expandedControlText = c.expanded;
        config.collapsedControlText = c.collapsed;
        RunDialog(
            config,
            [&](CXTaskDialog& d) {
                QPushButton* expando = Find(d, QStringLiteral("ExpandoButton"));
                ASSERT_TRUE(expando);
                // The dialog opens collapsed, so the collapsed caption comes first and a single
                // click brings the expanded one. Animation is switched off for this test, so the
                // geometry can be read straight after the click.
                EXPECT_EQ(expando->text(), c.wantCollapsed);
                expando->click();
                EXPECT_EQ(expando->text(), c.wantExpanded);
                // Both captions are whole: the button is inside the dialog and wide enough.
                EXPECT_LE(expando->geometry().right(), d.width());
                // One button shows both captions in turn, so its width must hold the wider of the
                // two. The "&" marks are taken out of a copy before measuring because they take no
                // room on screen.
                for (const QString& caption : {c.wantExpanded, c.wantCollapsed})
                    EXPECT_GE(expando->width(), expando->fontMetrics().horizontalAdvance(QString(caption).remove(u'&')));
                // Saves a picture only when the environment variable names a folder, and only in
                // the round with the default captions, so an ordinary run writes nothing.
                if (const QString shots = qEnvironmentVariable("QUILLON_SHOTS"); !shots.isEmpty() && c.expanded.isEmpty())
                    d.grab().save(shots + QStringLiteral("/taskdialog-expanded.png"));
                Find(d, QStringLiteral("Button1"))->click();
            },
            false);
    }
}

// The expand button is never the default: Return after a click on it (the focus on it) ends the
// dialog with its default button instead of folding the details again.
TEST(XTaskDialog, ReturnOnTheExpandButtonEndsWithTheDefaultButton)
{
    // Close is the only button in the row and therefore the default; IDCLOSE as the result shows
    // that Return went to it.
    TaskDialogConfig config = Basic();
    config.commonButtons = TDCBF_CLOSE_BUTTON;
    config.expandedInformation = QStringLiteral("Részletes szöveg");
    const Outcome out = RunDialog(
        config,
        [](CXTaskDialog& d) {
            QPushButton* expando = Find(d, QStringLiteral("ExpandoButton"));
            ASSERT_TRUE(expando);
            // In a Qt dialog an auto-default button becomes the default as soon as it has the
            // focus, and Return would then press it. Turning that off is what keeps Close the
            // default.
            EXPECT_FALSE(expando->autoDefault());
            // click() does not move the focus, so it is set first to reproduce the state after a
            // real mouse click.
            expando->setFocus();
            expando->click();
            EXPECT_EQ(expando->text(), QStringLiteral("<< &Részletek elrejtése"));
            EXPECT_FALSE(expando->isDefault());
            // The key is sent to the expand button, not to the dialog, because that is where a key
            // goes when the button has the focus.
            CDialogDriver::Key(*expando, Qt::Key_Return);
        },
        false);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.button, IDCLOSE);
}

// Expanding and collapsing once must bring back the exact starting layout. It is tried with the
// details above and below the footer, and with and without animation, using a page that has nearly
// every kind of control.
TEST(XTaskDialog, ExpandoReturnsEveryControlToItsPlace)
{
    for (bool footerArea : {false, true}) {
        for (bool animation : {false, true}) {
            TaskDialogConfig config = Basic();
            config.flags = footerArea ? TDF_EXPAND_FOOTER_AREA : 0;
            config.commonButtons = TDCBF_OK_BUTTON;
            config.expandedInformation = QStringLiteral("Részletek\nmásodik sor\nharmadik sor");
            config.verificationText = QStringLiteral("Jelölő");
            config.footer = QStringLiteral("Lábléc");
            config.footerIcon = TD_INFORMATION_ICON_ID;
            config.radioButtons = {{300, QStringLiteral("Rádió")}};
            // Collects the new state that comes with each notification: 1 for expanded, 0 for
            // collapsed.
            std::vector<int> expandoEvents;
            config.callback = [&](CXTaskDialog&, int code, std::uintptr_t w, const QString&) {
                if (code == TDN_EXPANDO_BUTTON_CLICKED)
                    expandoEvents.push_back(int(w));
                return 0;
            };
            RunDialog(
                config,
                [&](CXTaskDialog& d) {
                    // Turns the layout into one map, so a single comparison covers it. The
                    // dialog's size and the separator positions are stored as rectangles too,
                    // under names in angle brackets that cannot clash with a widget's.
                    auto snapshot = [&d] {
                        std::map<QString, std::pair<QRect, bool>> s;
                        // Takes the dialog's direct children only, since the parts inside a
                        // control move with it. Unnamed widgets are left out because they would
                        // share one key in the map.
                        for (QWidget* w : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                            if (!w->objectName().isEmpty())
                                s[w->objectName()] = {w->geometry(), w->isVisible()};
                        s[QStringLiteral("<dialog>")] = {QRect(QPoint(), d.size()), true};
                        for (int i = 0; i < 3; ++i)
                            s[QStringLiteral("<sep%1>").arg(i)] = {QRect(0, d.Separator(i), 0, 0), true};
                        return s;
                    };
                    // Must be taken before the first click, as it is the reference for the
                    // comparison after collapsing.
                    const auto start = snapshot();
                    const int startHeight = d.height();
                    QPushButton* expando = Find(d, QStringLiteral("ExpandoButton"));
                    QWidget* info = d.findChild<QWidget*>(QStringLiteral("ExpandedInformation"));
                    ASSERT_TRUE(expando && info);
                    EXPECT_FALSE(info->isVisible());
                    EXPECT_EQ(expando->text(), QStringLiteral("&Részletek >>"));
                    expando->click();
                    if (animation) {
                        // The click returns while the dialog is still growing. A second click at
                        // that moment must not turn it round, so the event count stays at 1.
                        EXPECT_TRUE(d.IsAnimating());
                        expando->click(); // ignored while animating, no notification
                        EXPECT_EQ(expandoEvents.size(), 1u);
                    }
                    // Positions and sizes change during the animation, so the checks below need
                    // its end. Without animation the condition should hold at once.
                    ASSERT_TRUE(ProcessEventsUntil([&] { return !d.IsAnimating(); }));
                    EXPECT_TRUE(info->isVisible());
                    EXPECT_GT(d.height(), startHeight);
                    EXPECT_EQ(expando->text(), QStringLiteral("<< &Részletek elrejtése"));
                    const QWidget* footer = d.findChild<QWidget*>(QStringLiteral("Footer"));
                    // The flag decides the side: with it the details open below the footer,
                    // without it the footer is pushed down below the details.
                    if (footerArea) {
                        EXPECT_GT(info->y(), footer->y());
                    } else {
                        EXPECT_GT(footer->y(), info->y() + info->height());
                    }
                    expando->click();
                    ASSERT_TRUE(ProcessEventsUntil([&] { return !d.IsAnimating(); }));
                    // Compares visibility as well as geometry, so details left visible after
                    // collapsing would fail even if each position were right.
                    EXPECT_EQ(snapshot(), start) << "footerArea " << footerArea << " animation " << animation;
                    Find(d, QStringLiteral("Button1"))->click();
                },
                animation);
            // One expand and one collapse; the extra click made during the animation leaves no
            // trace.
            EXPECT_EQ(expandoEvents, (std::vector<int>{1, 0}));
        }
    }
}

// A page can replace another while DoModal is still running. The new page's callback takes over,
// and the result is the button chosen on the last page.
TEST(XTaskDialog, NavigationRebuildsThePageInTheSameWindow)
{
    // Left without a title and content on purpose: the window title then falls back to the
    // program's file name, and a Content label surviving from the first page would be noticed.
    TaskDialogConfig second;
    second.mainInstruction = QStringLiteral("Második oldal");
    second.buttons = {{101, QStringLiteral("Tovább")}};
    second.flags = TDF_USE_COMMAND_LINKS;
    std::vector<int> codes2;
    second.callback = [&](CXTaskDialog&, int code, std::uintptr_t, const QString&) {
        codes2.push_back(code);
        return 0;
    };
    TaskDialogConfig first = Basic();
    first.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    first.callback = [&](CXTaskDialog& d, int code, std::uintptr_t w, const QString&) {
        if (code == TDN_BUTTON_CLICKED && w == IDYES) {
            // Navigation is asked for from inside the click's own notification. The answer 1 is
            // needed as well, otherwise the click on Yes would end the dialog.
            d.NavigatePage(second);
            return 1;
        }
        return 0;
    };
    const Outcome out = RunDialog(first, [&](CXTaskDialog& d) {
        Find(d, QStringLiteral("Button6"))->click();
        // Waits for TDN_NAVIGATED instead of expecting the new page right after the click; looking
        // up widgets earlier could find those of the old page.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !codes2.empty() && codes2.back() == TDN_NAVIGATED; }));
        EXPECT_EQ(Find(d, QStringLiteral("Button6")), nullptr);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("MainInstruction"))->text(), QStringLiteral("Második oldal"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("Content")), nullptr);
        EXPECT_EQ(d.windowTitle(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        ASSERT_NE(Find(d, QStringLiteral("Button101")), nullptr);
        Find(d, QStringLiteral("Button101"))->click();
    });
    EXPECT_EQ(out.button, 101);
    // The second page gets its own constructed and created notifications before TDN_NAVIGATED, and
    // the click and the destruction also go to its callback.
    EXPECT_EQ(codes2, (std::vector<int>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_NAVIGATED, TDN_BUTTON_CLICKED,
                                        TDN_DESTROYED}));
}

// The callback's answer to TDN_TIMER controls the count: 1 starts it again from zero, 0 lets it
// run on, so the same three ticks give different values in the two rounds.
TEST(XTaskDialog, TimerCountsFromItsLastReset)
{
    for (bool reset : {true, false}) {
        TaskDialogConfig config = Basic();
        config.flags = TDF_CALLBACK_TIMER;
        std::vector<unsigned> ticks;
        config.callback = [&](CXTaskDialog& d, int code, std::uintptr_t w, const QString&) {
            if (code == TDN_TIMER) {
                ticks.push_back(unsigned(w));
                // Ends the dialog from within the third tick. The exact count checked below also
                // shows that no tick arrives after that.
                if (ticks.size() == 3)
                    d.ClickButton(IDOK);
                return reset ? 1 : 0;
            }
            return 0;
        };
        // The action is empty because the callback ends the dialog.
        const Outcome out = RunDialog(config, [](CXTaskDialog&) {});
        EXPECT_EQ(out.button, IDOK);
        ASSERT_EQ(ticks.size(), 3u);
        // Timer intervals vary, so only bounds are checked. After a reset each value stays small;
        // without one the values rise, and the third has to reach 3 * 150 = 450.
        if (reset) {
            for (unsigned t : ticks)
                EXPECT_LT(t, 2000u);
        } else {
            EXPECT_LT(ticks[0], ticks[1]);
            EXPECT_LT(ticks[1], ticks[2]);
            EXPECT_GE(ticks[2], 3 * 150u);
        }
    }
}

// Sends the dialog one change after another while it is open and reads each effect back from the
// widgets, in places also from the return value.
TEST(XTaskDialog, MessagesChangeTheRunningPage)
{
    TaskDialogConfig config = Basic();
    config.flags = TDF_SHOW_PROGRESS_BAR | TDF_ENABLE_HYPERLINKS;
    // The text mixes a link, a bare "&" and a tag that is not a link. Only the link may become
    // markup; the bold tag has to appear as plain characters.
    config.content = QStringLiteral("Lásd <A HREF=\"https://example.org/a?b=1&c=2\">itt</A> & <b>nem félkövér</b>");
    config.commonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
    QString link;
    config.callback = [&](CXTaskDialog&, int code, std::uintptr_t, const QString& target) {
        if (code == TDN_HYPERLINK_CLICKED)
            link = target;
        return 0;
    };
    const Outcome out = RunDialog(config, [&](CXTaskDialog& d) {
        auto* content = d.findChild<QLabel*>(QStringLiteral("Content"));
        ASSERT_NE(content, nullptr);
        // The content is shown as rich text, so the "&" inside the address has to be written as an
        // entity for the target to stay intact.
        EXPECT_TRUE(content->text().contains(QStringLiteral("<a href=\"https://example.org/a?b=1&amp;c=2\">itt</a>")));
        EXPECT_TRUE(content->text().contains(QStringLiteral("&lt;b&gt;")));
        // Emits the label's signal directly, which spares finding the link's pixel position. The
        // target then has to arrive in the callback's string argument.
        emit content->linkActivated(QStringLiteral("https://example.org/a"));
        EXPECT_EQ(link, QStringLiteral("https://example.org/a"));

        // The page has no footer. SetElementText reports that with false, whereas
        // UpdateElementText answers true to the same request.
        EXPECT_FALSE(d.SetElementText(TDE_FOOTER, QStringLiteral("nincs lábléc")));
        EXPECT_TRUE(d.UpdateElementText(TDE_FOOTER, QStringLiteral("nincs lábléc")));
        const QSize size = d.size();
        EXPECT_TRUE(d.SetElementText(TDE_MAIN_INSTRUCTION, QStringLiteral("Új szöveg")));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("MainInstruction"))->text(), QStringLiteral("Új szöveg"));
        EXPECT_EQ(d.size(), size); // no new layout

        auto* bar = d.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        ASSERT_NE(bar, nullptr);
        d.SetProgressBarRange(0, 50);
        d.SetProgressBarPos(20);
        // The return value is the position before the call, hence 20 and not 30.
        EXPECT_EQ(d.SetProgressBarPos(30), 20);
        EXPECT_EQ(bar->maximum(), 50);
        EXPECT_TRUE(d.SetMarqueeProgressBar(true, 30));
        // Qt draws a busy bar when minimum and maximum are both 0. Leaving marquee mode has to
        // bring back the earlier range, so the maximum is 50 again.
        EXPECT_EQ(bar->maximum(), 0);
        EXPECT_FALSE(d.SetMarqueeProgressBar(false, 0));
        EXPECT_EQ(bar->maximum(), 50);

        d.EnableButton(IDOK, false);
        EXPECT_FALSE(Find(d, QStringLiteral("Button1"))->isEnabled());
        // Chooses Cancel from code, which ends the dialog as a click would; OK has just been
        // disabled.
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(out.button, IDCANCEL);
}

// The two icons are treated differently: a main icon that cannot be loaded makes the whole call
// fail, a footer icon that cannot be loaded is simply left out.
TEST(XTaskDialog, UnknownMainIconFailsWithoutShowing)
{
    TaskDialogConfig config = Basic();
    config.mainIcon = 12345;
    CXTaskDialog dialog;
    int button = 77;
    // Called without a driver because no window appears. The radio and verification outputs may be
    // null, and on failure the button output keeps its old value, 77.
    EXPECT_EQ(dialog.DoModal(config, &button, nullptr, nullptr), E_RESOURCE_NOT_FOUND);
    EXPECT_EQ(button, 77);

    // The system's question icon and a footer icon that does not load are fine.
    config.mainIcon = IDI_QUESTION_ID;
    config.footerIcon = 4242;
    config.footer = QStringLiteral("Lábléc");
    const Outcome out = RunDialog(config, [](CXTaskDialog& d) {
        EXPECT_NE(d.findChild<QWidget*>(QStringLiteral("MainIcon")), nullptr);
        EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("FooterIcon")), nullptr);
        // With no icon beside it, the footer text starts at the left margin of 10 instead of
        // leaving a gap.
        EXPECT_EQ(d.findChild<QWidget*>(QStringLiteral("Footer"))->x(), 10);
        Find(d, QStringLiteral("Button1"))->click();
    });
    EXPECT_EQ(out.hr, S_OK);
}

TEST(XTaskDialog, CentredOnTheOwnersScreenAndKeptInPlaceByNavigation)
{
    // Both with and without the "relative to window" flag the box is centred on the work area of
    // the owner's screen, not over the owner. Navigation re-centres only without the flag.
    QWidget owner;
    owner.setGeometry(20, 30, 200, 100);
    owner.show();
    ASSERT_NE(owner.screen(), nullptr);
    const QRect area = owner.screen()->availableGeometry();
    // Gives the expected top-left corner. For an area of 800 x 600 at the origin, QRect's centre
    // is (399, 299), so a 300 x 200 dialog belongs at (249, 199).
    auto centred = [&area](const CXTaskDialog& d) { return area.center() - QPoint(d.width() / 2, d.height() / 2); };
    for (bool relative : {true, false}) {
        const int flags = relative ? TDF_POSITION_RELATIVE_TO_WINDOW : 0;
        TaskDialogConfig second = Basic();
        second.parent = &owner;
        second.flags = flags;
        // Several lines of content make the second page taller than the first, so staying in place
        // and centring again give different positions.
        second.content = QStringLiteral("Hosszabb tartalom\ntöbb sorban\nmég egy sor\nés még egy");
        bool navigated = false;
        second.callback = [&](CXTaskDialog&, int code, std::uintptr_t, const QString&) {
            // Once set it stays set, whatever notifications follow, so the wait below cannot miss
            // the moment.
            navigated = navigated || code == TDN_NAVIGATED;
            return 0;
        };
        TaskDialogConfig first = Basic();
        first.parent = &owner;
        first.flags = flags;
        first.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
        first.callback = [&](CXTaskDialog& d, int code, std::uintptr_t w, const QString&) {
            if (code == TDN_BUTTON_CLICKED && w == IDYES) {
                d.NavigatePage(second);
                return 1;
            }
            return 0;
        };
        const Outcome out = RunDialog(first, [&](CXTaskDialog& d) {
            EXPECT_EQ(d.pos(), centred(d)) << "relative " << relative;
            // Remembers the corner of the client area, which is the point that stays fixed when
            // the flag is set; pos() would include the window frame.
            const QPoint clientTopLeft = d.geometry().topLeft();
            const int oldHeight = d.height();
            Find(d, QStringLiteral("Button6"))->click();
            ASSERT_TRUE(ProcessEventsUntil([&] { return navigated; }));
            EXPECT_NE(d.height(), oldHeight);
            if (relative) {
                EXPECT_EQ(d.geometry().topLeft(), clientTopLeft);
            } else {
                EXPECT_EQ(d.pos(), centred(d));
            }
            // The second page names no buttons, so Button1 is the OK that the dialog adds itself.
            Find(d, QStringLiteral("Button1"))->click();
        });
        EXPECT_EQ(out.button, IDOK);
    }
}

TEST(XTaskDialog, CommandLinkCaptionIsMeasuredWithMnemonicMarksRemoved)
{
    // The first line of a command link is measured as it is drawn: "&&" shows one ampersand and
    // a single "&" only underlines, so the dialog's width follows the shown text.
    for (bool noIcon : {false, true}) {
        // Starts from an empty configuration, not from Basic, so that no title text or content can
        // be wider than the link and set the dialog's width.
        TaskDialogConfig config;
        config.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION
            | (noIcon ? TDF_USE_COMMAND_LINKS_NO_ICON : 0);
        // Holds 15 ampersands, of which 7 are shown: one for each doubled pair, none for the mark
        // at the start. Measuring the raw text would make the dialog 8 ampersands too wide.
        const QString caption = QStringLiteral("&Mentés és A&&B&&C&&D&&E&&F&&G&&H");
        config.buttons = {{100, caption + QStringLiteral("\nrövid")}, {101, QStringLiteral("Mégse")}};
        RunDialog(config, [&](CXTaskDialog& d) {
            auto* link = Find<CXTaskDialogCommandLink>(d, QStringLiteral("Button100"));
            ASSERT_NE(link, nullptr);
            // The same flags as for drawing are used, on the caption without its note. If it
            // measures 200, the dialog is 200 + 46 + 20 = 266 pixels wide with the arrow and 200 +
            // 20 + 20 = 240 without it.
            const int shown = QFontMetrics(link->font())
                                  .boundingRect(QRect(0, 0, 10000, 1000),
                                                Qt::TextSingleLine | Qt::TextExpandTabs | Qt::TextShowMnemonic, caption)
                                  .width();
            // Text width T = caption + 46 (20 without arrow); client width = 10 + T + 10.
            EXPECT_EQ(d.width(), shown + (noIcon ? 20 : 46) + 20) << "noIcon " << noIcon;
            link->click();
        });
    }
}

TEST(XTaskDialog, CommandLinkNoteDrawnInTheWidthItWasMeasuredIn)
{
    // The note is the widest text, so the link is exactly as wide as the layout measured it: it
    // must stay on one line, with its last word visible.
    TaskDialogConfig config;
    config.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    const QString first = QStringLiteral("aaaa");
    // The last word is one long run of wide letters, so if the note were drawn even slightly
    // narrower than measured, the word would wrap as a whole and leave its place empty.
    config.buttons = {{100, QStringLiteral("Igen\n") + first + QStringLiteral(" WWWWWWWWWWWWWWWW")}};
    RunDialog(config, [&](CXTaskDialog& d) {
        auto* link = Find<CXTaskDialogCommandLink>(d, QStringLiteral("Button100"));
        ASSERT_NE(link, nullptr);
        const QImage image = link->grab().toImage();
        const int h1 = QFontMetrics(link->font()).height();
        const QFontMetrics normal(QApplication::font("QMessageBox")); // the dialog's normal font
        // The left edge of the searched strip: the note begins at 36, and the first word and its
        // space are skipped, so only ink from the last word can be counted.
        const int x0 = 36 + normal.horizontalAdvance(first + QLatin1Char(' ')) + 2;
        int inked = 0;
        // Covers the height of the note's first line alone, since a wrapped word would be drawn
        // below it. The last 10 pixels on the right are left out, so the link's edge is not taken
        // for text.
        for (int y = h1 + 15; y < std::min(image.height(), h1 + 15 + normal.height()); ++y)
            for (int x = x0; x < image.width() - 10; ++x)
                inked += QColor(image.pixel(x, y)).lightness() < 200 ? 1 : 0;
        EXPECT_GT(inked, 0) << "the note's last word is missing";
        link->click();
    });
}

// Covers a default id that matches nothing. The focus must skip the link text and the radio
// buttons, although they come earlier on the page.
TEST(XTaskDialog, WithoutDefaultButtonTheFirstTabStopHasTheFocus)
{
    // A default id naming no button: the focus goes to the first push button (radio buttons and
    // link texts are not tab stops), and Enter chooses it.
    TaskDialogConfig config = Basic();
    config.flags = TDF_ENABLE_HYPERLINKS;
    config.content = QStringLiteral("Lásd <A HREF=\"https://example.org\">itt</A>");
    config.radioButtons = {{300, QStringLiteral("Egyik")}, {301, QStringLiteral("Másik")}};
    config.buttons = {{100, QStringLiteral("Első")}, {101, QStringLiteral("Második")}};
    config.commonButtons = TDCBF_CANCEL_BUTTON;
    config.defaultButton = 999;
    const Outcome out = RunDialog(config, [](CXTaskDialog& d) {
        // Lets pending focus events arrive before the focus widget is read.
        QCoreApplication::processEvents();
        ASSERT_NE(d.focusWidget(), nullptr);
        EXPECT_EQ(d.focusWidget()->objectName(), QStringLiteral("Button100"));
        // Sent to the focused button because no button was named as the default; the result 100
        // shows that the focus decided.
        CDialogDriver::Key(*d.focusWidget(), Qt::Key_Return); // Enter chooses the focused button
    });
    EXPECT_EQ(out.button, 100);
}

namespace {

// Overrides the client's virtual hooks to show that they are called, and refuses the first click
// on button 10. Answering true from OnButtonClicked keeps the dialog open.
class CKeepOpenClient : public CXTaskDialogMFCClient
{
public:
    using CXTaskDialogMFCClient::CXTaskDialogMFCClient;
    int clicks = 0;
    int refusals = 0;
    bool sawDialog = false;

protected:
    // Dialog() gives the running dialog at this point; once DoModal has returned it is null, as
    // the client test below checks.
    void OnCreated() override { sawDialog = Dialog() != nullptr; }
    bool OnButtonClicked(int id) override
    {
        // The id is compared first, so clicks on other buttons are not counted. The first click on
        // 10 makes clicks 1 and is refused; the second makes it 2 and goes through.
        const bool keepOpen = id == 10 && ++clicks == 1;
        refusals += keepOpen ? 1 : 0;
        return keepOpen;
    }
};

} // namespace

TEST(XTaskDialog, GivenWidthTurnsIntoPixelsWithTheSystemUnitOrTheWiderFontUnit)
{
    // The start-up box of the program: a quarter of a 1280-pixel screen (320 units), an error icon
    // and a short main instruction. The width turns into pixels with the system's base unit (8 at
    // 96 dpi), or the message font's average letter width when that is wider; the text limit is
    // that width less 20 and the icon's 32. The font's unit alone (7 pixels for a sans-serif
    // 12-pixel font) wrapped this text into three lines of a 210-pixel box.
    const QString text = QStringLiteral("Nem érhetők el kitölthető dokumentumok.");
    // Kept for the end of the test: the message font belongs to the whole application, and a large
    // one left behind would change the layout in later tests.
    const QFont appFont = QApplication::font("QMessageBox");
    // 0 leaves the font as it is, so the system's unit can win; 24 pixels makes the letters wide
    // enough for the font's unit to win.
    for (int pixels : {0, 24}) {
        if (pixels > 0) {
            QFont large = appFont;
            large.setPixelSize(pixels);
            QApplication::setFont(large, "QMessageBox");
        }
        const QFontMetrics fm(QApplication::font("QMessageBox"));
        // The average width of the 52 letters, rounded to the nearest pixel in whole numbers: if
        // they take 364 pixels together, 364 / 26 = 14 and (14 + 1) / 2 = 7.
        const int fontUnit =
            (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
        // Grows with the screen's resolution: 8 at 96 dpi, 10 at 120 dpi.
        const int systemUnit = int(8 * QGuiApplication::primaryScreen()->logicalDotsPerInchX() / 96);
        const int unit = std::max(systemUnit, fontUnit);
        // At unit 8 the limit is 320 - 20 - 32 = 268, the lower bound checked below. At unit 7 it
        // would be 280 - 52 = 228, which is too narrow for the text's intended wrapping.
        const int limit = 320 * unit / 8 - 20 - 32;

        TaskDialogConfig config;
        config.flags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.mainIcon = TD_ERROR_ICON_ID;
        config.commonButtons = TDCBF_CLOSE_BUTTON;
        config.mainInstruction = text;
        config.width = 320;
        RunDialog(config, [&](CXTaskDialog& d) {
            auto* label = Find<QLabel>(d, QStringLiteral("MainInstruction"));
            ASSERT_NE(label, nullptr);
            // Wraps the text at the limit and takes the size it really needs. The label is that
            // size plus one pixel each way, so it can be narrower than the limit.
            const QSize atLimit = QFontMetrics(label->font())
                                      .boundingRect(QRect(0, 0, limit, 100000),
                                                    Qt::TextWordWrap | Qt::TextExpandTabs, text)
                                      .size();
            EXPECT_EQ(label->width(), atLimit.width() + 1) << "font " << pixels;
            EXPECT_EQ(label->height(), atLimit.height() + 1) << "font " << pixels;
            // The text starts at 52, past the icon and its margins, and 10 pixels follow it. The
            // given width is therefore an upper bound for wrapping: a label of 250 makes a box of
            // 312.
            EXPECT_EQ(d.width(), 52 + label->width() + 10) << "font " << pixels;
            if (pixels == 0) {
                EXPECT_GE(limit, 268);
            } else {
                EXPECT_GT(limit, 320); // the large font widens the box with its text
            }
            CDialogDriver::Key(d, Qt::Key_Escape);
        });
    }
    // Puts the original font back, after both rounds.
    QApplication::setFont(appFont, "QMessageBox");
}

// Three clients run one after another with the same driver, each in its own block so that no
// setting carries over. The action is handed to the driver before each DoModal that is to show a
// dialog.
TEST(XTaskDialogMFCClient, ResultsDefaultsAndVirtualHooks)
{
    CDialogDriver driver;
    {
        CXTaskDialogMFCClient client;
        client.SetDefaultButton(11);
        // The 0 passed as the default leaves the earlier choice of 11 in force, so
        // SetDefaultButton may come before SetButtons. The check on Button11 in the action depends
        // on this.
        client.SetButtons({{10, QStringLiteral("Tíz")}, {11, QStringLiteral("Tizenegy")}}, 0);
        client.ModifyFlags(0, TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_COMMAND_LINKS);
        // Before the first DoModal there is no result, and the button reads 0.
        EXPECT_EQ(client.GetSelectedButton(), 0);
        driver.OnNext([](CXTaskDialog& d) {
            EXPECT_TRUE(d.findChild<QPushButton*>(QStringLiteral("Button11"))->isDefault());
            CDialogDriver::Key(d, Qt::Key_Escape);
        });
        EXPECT_EQ(client.DoModal(), S_OK);
        EXPECT_EQ(client.GetSelectedButton(), IDCANCEL);
        EXPECT_FALSE(client.IsVerificationChecked());
        EXPECT_EQ(client.Dialog(), nullptr);
    }
    {
        CKeepOpenClient client;
        client.SetButtons({{10, QStringLiteral("Tíz")}}, 10);
        // Given as a number, not as text: the client looks the caption up by its id, and the
        // action checks the string that comes out.
        client.SetVerificationText(59651);
        // The box starts checked and nobody touches it, so the final true shows that the initial
        // state is carried into the result.
        client.ModifyFlags(0, TDF_VERIFICATION_FLAG_CHECKED);
        driver.OnNext([](CXTaskDialog& d) {
            EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("VerificationCheckBox"))->text(),
                      QStringLiteral("Ne jelenjen meg többet ez az üzenet!"));
            d.findChild<QPushButton*>(QStringLiteral("Button10"))->click();
            EXPECT_TRUE(d.isVisible());
            d.findChild<QPushButton*>(QStringLiteral("Button10"))->click();
        });
        EXPECT_EQ(client.DoModal(), S_OK);
        EXPECT_TRUE(client.sawDialog);
        // Two clicks, but one refusal: the dialog survived the first and ended with the second.
        EXPECT_EQ(client.refusals, 1);
        EXPECT_EQ(client.GetSelectedButton(), 10);
        EXPECT_TRUE(client.IsVerificationChecked());
    }
    {
        CXTaskDialogMFCClient client;
        client.SetMainIcon(0x10000 | 9999); // only the low 16 bits count: an unknown id fails
        // No action is handed to the driver because the call fails before anything is shown. The
        // selected button then stays 0.
        EXPECT_NE(client.DoModal(), S_OK);
        EXPECT_EQ(client.GetSelectedButton(), 0);
    }
    EXPECT_EQ(driver.Unexpected(), 0);
}

TEST(XTaskDialogMFCClient, WithoutParentTheMainWindowOwnsTheBoxAlsoWhenNothingIsActive)
{
    CDialogDriver driver;
    QMainWindow frame;
    frame.show();
    // With no active window to fall back on, the owner has to be found among the application's
    // windows, and the visible main window is the one expected.
    QApplication::setActiveWindow(nullptr); // the program is not the active application
    CXTaskDialogMFCClient client;
    driver.OnNext([&](CXTaskDialog& d) {
        EXPECT_EQ(d.parentWidget(), &frame);
        // The client was given no buttons, so Return chooses the OK that is added by itself.
        CDialogDriver::Key(d, Qt::Key_Return);
    });
    EXPECT_EQ(client.DoModal(), S_OK);
    EXPECT_EQ(client.GetSelectedButton(), IDOK);
    EXPECT_EQ(driver.Unexpected(), 0);
}

// An Alt-key mark given before an apostrophe (or another sign) is shown under the next letter:
// the text reads the same and the underline never sits under the sign.
TEST(XTaskDialog, MnemonicBeforeASignMovesToTheNextLetter)
{
    TaskDialogConfig config = Basic();
    config.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    // Gives the page a Cancel button in a row of its own, which the action uses at the end to
    // leave without choosing a link.
    config.commonButtons = TDCBF_CANCEL_BUTTON;
    // The three texts cover a mark before a sign, a mark already before a letter, and a doubled
    // "&&" ahead of a mark before a quotation mark.
    config.buttons = {{100, QStringLiteral("Mentés a &'Saját dokumentumok' közé")},
                      {101, QStringLiteral("Mentés &tetszőleges helyre")},
                      {102, QStringLiteral("A&&B &\"Idézet\"")}};
    RunDialog(config, [&](CXTaskDialog& d) {
        // The mark and the apostrophe change places, so "&'S" becomes "'&S" and the key is S. The
        // visible characters keep their order.
        EXPECT_EQ(Find(d, QStringLiteral("Button100"))->text(), QStringLiteral("Mentés a '&Saját dokumentumok' közé"));
        EXPECT_EQ(Find(d, QStringLiteral("Button101"))->text(), QStringLiteral("Mentés &tetszőleges helyre"));
        // The doubled "&&" stands for a real ampersand and is left alone; only the single mark
        // moves past the quotation mark to the I.
        EXPECT_EQ(Find(d, QStringLiteral("Button102"))->text(), QStringLiteral("A&&B \"&Idézet\""));
        Find(d, QStringLiteral("Button2"))->click();
    });
}

TEST(XTaskDialog, AVeryLongPathKeepsTheBoxAndEveryButtonOnTheScreen)
{
    // A 10,000-character path: in the content it is elided in its middle, the expanded text
    // holds it whole, broken anywhere; the box stays inside the work area, with or without a
    // given width, collapsed and expanded.
    const QString path = QStringLiteral("/home/ugyintezo/") + QString(10000 - 16 - 5, u'k') + QStringLiteral(".docx");
    // Confirms the arithmetic above: 16 characters of folder, 9979 letters and 5 of extension make
    // 10,000.
    ASSERT_EQ(path.size(), 10000);
    QWidget owner;
    owner.show();
    ASSERT_NE(owner.screen(), nullptr);
    const QRect area = owner.screen()->availableGeometry();
    // 0 means that no width is given; 5000 asks for far more than the screen has, so the dialog
    // must cut it down to the work area.
    for (int width : {0, 5000}) {
        TaskDialogConfig config = Basic();
        config.parent = &owner;
        config.width = width;
        config.mainInstruction = QStringLiteral("Nem sikerült megnyitni: ") + path;
        config.content = QStringLiteral("Ezen a gépen nincs program, amely megnyitná ezt a fájlt:\n") + path;
        config.expandedInformation = path;
        config.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON;
        // Buttons share one width, so a caption of 400 letters would push the whole row off the
        // screen if the width were not limited.
        config.buttons = {{100, QString(400, u'g')}};
        const Outcome out = RunDialog(config, [&](CXTaskDialog& d) {
            // Used for the collapsed state. The frame is checked as well as the contents, since a
            // title bar or border outside the work area would also be lost.
            auto onScreen = [&](const char* when) {
                EXPECT_TRUE(area.contains(d.frameGeometry())) << when << " width " << width;
                // A button's own position is relative to its parent while the work area is in
                // screen coordinates, so it is converted first. Hidden buttons are skipped.
                for (QPushButton* button : d.findChildren<QPushButton*>())
                    if (button->isVisible())
                        EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
                            << when << " " << button->objectName().toStdString();
                for (QLabel* label : d.findChildren<QLabel*>())
                    if (label->isVisible())
                        EXPECT_LE(label->geometry().right(), d.width()) << when;
            };
            onScreen("collapsed");
            // The path is shortened in its middle, so both its beginning and its extension must
            // still be readable, with the ellipsis between them.
            const QString content = Find<QLabel>(d, QStringLiteral("Content"))->text();
            EXPECT_TRUE(content.contains(QStringLiteral("/home/ugy"))) << "the path's start shows";
            EXPECT_TRUE(content.contains(QStringLiteral("k.docx"))) << "and its end";
            EXPECT_TRUE(content.contains(QStringLiteral("…")));
            Find(d, QStringLiteral("ExpandoButton"))->click();
            QString expanded = Find<QLabel>(d, QStringLiteral("ExpandedInformation"))->text();
            // The shown text has zero-width spaces in it, which let the long path break at places
            // where it has no natural break. They are removed before the comparison, which then
            // proves that no character was lost.
            expanded.remove(QChar(0x200B));
            EXPECT_EQ(expanded, path);
            EXPECT_LE(d.width(), area.width());
            EXPECT_GE(d.x(), area.left());
            Find(d, QStringLiteral("Button2"))->click();
        });
        EXPECT_EQ(out.button, IDCANCEL);
    }
}
