// The prompt edit: the grey prompt stands in for an empty text and is never read back; keys,
// clicks and text setters turn it off, leaving the control empty brings it back.

#include "widgets/CXEditPrompt.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A shown, active window with the prompt edit and a second field to move the focus to.
struct PromptEditWindow
{
    QWidget window;
    CXEditPrompt* edit = new CXEditPrompt(&window);
    QLineEdit* other = new QLineEdit(&window);

    PromptEditWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

void ExpectPromptShown(const CXEditPrompt& edit, const char* where)
{
    EXPECT_TRUE(edit.IsPromptShown()) << where;
    EXPECT_EQ(edit.GetWindowText(), QString()) << where;
    EXPECT_EQ(edit.text(), QString()) << where << ": the prompt is never the edit's own text";
    EXPECT_EQ(edit.GetWindowTextLength(), 0) << where;
    EXPECT_EQ(edit.placeholderText(), edit.GetPromptText()) << where << ": the prompt is on screen";
}

} // namespace

TEST(PromptEdit, FreshControlShowsGreyPromptAndReadsEmpty)
{
    CXEditPrompt edit;
    EXPECT_EQ(edit.GetPromptText(), QStringLiteral("<Enter text here>"));
    ExpectPromptShown(edit, "fresh");
    EXPECT_EQ(edit.palette().color(QPalette::PlaceholderText), QColor(0x77, 0x79, 0x76));

    edit.resize(200, edit.sizeHint().height());
    const QImage shot = edit.grab().toImage();
    bool grey = false;
    for (int y = 0; y < shot.height() && !grey; ++y)
        for (int x = 0; x < shot.width() && !grey; ++x)
            grey = shot.pixelColor(x, y) == QColor(0x77, 0x79, 0x76);
    EXPECT_TRUE(grey) << "the prompt is drawn in its colour";
}

TEST(PromptEdit, SetWindowTextRules)
{
    struct Case { const char* set; bool promptAfter; const char* read; };
    const Case cases[] = {
        {"", true, ""},                   // ignored while the prompt shows
        {"<Enter text here>", true, ""},  // equal to the prompt: the state stays
        {"abc", false, "abc"},
    };
    for (const Case& c : cases) {
        CXEditPrompt edit;
        edit.SetWindowText(QString::fromUtf8(c.set));
        EXPECT_EQ(edit.IsPromptShown(), c.promptAfter) << c.set;
        EXPECT_EQ(edit.GetWindowText(), QString::fromUtf8(c.read)) << c.set;
        EXPECT_EQ(edit.placeholderText().isEmpty(), !c.promptAfter) << c.set;
    }

    // Any other route that sets text (QLineEdit's own setter) ends the prompt as well.
    CXEditPrompt edit;
    edit.setText(QStringLiteral("Szeged"));
    EXPECT_FALSE(edit.IsPromptShown());
    EXPECT_EQ(edit.GetWindowText(), QStringLiteral("Szeged"));
    EXPECT_EQ(edit.GetWindowTextLength(), 6);
    // With the prompt off, an empty text is set like any other.
    edit.SetWindowText(QString());
    EXPECT_EQ(edit.GetWindowText(), QString());
    EXPECT_FALSE(edit.IsPromptShown()) << "the prompt comes back only when the focus leaves";
}

TEST(PromptEdit, PromptTextChanges)
{
    CXEditPrompt edit;
    edit.SetPromptText(QStringLiteral("Állítsa be a közös adatbázis könyvtárát"));
    ExpectPromptShown(edit, "new prompt");

    edit.SetPromptText(QString());
    EXPECT_FALSE(edit.IsPromptShown()) << "an empty prompt turns it off";
    EXPECT_TRUE(edit.placeholderText().isEmpty());
}

TEST(PromptEdit, FocusKeyAndLeaveCycle)
{
    PromptEditWindow w;
    w.edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(w.edit->hasFocus());
    ExpectPromptShown(*w.edit, "focused");

    QTest::keyClick(w.edit, Qt::Key_A);
    EXPECT_FALSE(w.edit->IsPromptShown());
    EXPECT_EQ(w.edit->GetWindowText(), QStringLiteral("a")) << "the key acts on the emptied control";

    // Deleting everything keeps the prompt away while the control has the focus…
    QTest::keyClick(w.edit, Qt::Key_Backspace);
    EXPECT_EQ(w.edit->GetWindowText(), QString());
    EXPECT_FALSE(w.edit->IsPromptShown());
    EXPECT_TRUE(w.edit->placeholderText().isEmpty());
    // …and leaving the empty control brings it back.
    w.other->setFocus(Qt::TabFocusReason);
    ExpectPromptShown(*w.edit, "left empty");

    // Leaving with a text keeps the text.
    w.edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.edit, QStringLiteral("xy"));
    w.other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(w.edit->IsPromptShown());
    EXPECT_EQ(w.edit->GetWindowText(), QStringLiteral("xy"));
}

TEST(PromptEdit, MouseButtonsTurnThePromptOff)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        PromptEditWindow w;
        QTest::mousePress(w.edit, button, {}, QPoint(5, 5));
        QTest::mouseRelease(w.edit, button, {}, QPoint(5, 5));
        EXPECT_FALSE(w.edit->IsPromptShown()) << int(button);
        EXPECT_EQ(w.edit->text(), QString()) << int(button);
        w.other->setFocus(Qt::TabFocusReason);
        w.edit->setFocus(Qt::TabFocusReason);
        w.other->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(w.edit->IsPromptShown()) << int(button);
    }
}

TEST(PromptEdit, EmptyPromptStaysOffForGood)
{
    PromptEditWindow w;
    w.edit->SetPromptText(QString());
    w.edit->setFocus(Qt::TabFocusReason);
    w.other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(w.edit->IsPromptShown());
    EXPECT_TRUE(w.edit->placeholderText().isEmpty());
}
