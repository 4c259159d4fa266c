// The frame's window and page commands as a user meets them: Nézet > Oldalnavigáció on a form and
// a contract template, greyed with nothing to turn; Ablakok > Előző ablak and Következő ablak by
// the menu and their keys, greyed with fewer than two documents; Ablakok > Összes ablak bezárása,
// which asks every modified document before it closes any (Kilépés closes as it asks).

#include "app/CMainFrameBlockDocs.h"
#include "blockdocs/BlockDocView.h"
#include "blockdocs/BlockPageWindow.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>

#include <functional>
#include <vector>

namespace {

constexpr int kAnswerNo = 1002;           // "Nem kell menteni"
constexpr int kAnswerKeepEditing = 1004;  // "A szerkesztés folytatása"

class WindowCommands : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        if (m_frame) {
            for (CChildFrame* child : m_frame->Children())
                child->SetCloseWithoutAsking(true);
            m_frame->findChild<QMdiArea*>()->closeAllSubWindows();
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        }
        CFormRoadFixture::TearDown();
    }
    void MakeFrameWithTemplates()
    {
        MakeFrame();
        InstallBlockDocuments(*m_frame);
    }
    // A writable copy of from, named name, opened in the frame; its window.
    CChildFrame* OpenCopy(const char* from, const QString& name)
    {
        const QString path = m_folder.Path(name);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(from), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        EXPECT_NE(m_frame->FileOpen(path, {}, 12011), nullptr) << path.toStdString();
        QCoreApplication::processEvents();
        return m_frame->ActiveChild();
    }
    // The command's action as the idle update leaves it.
    bool Enabled(int id)
    {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(id);
        EXPECT_NE(action, nullptr) << id;
        return action && action->isEnabled();
    }
    // The command chosen in its menu (a greyed item does nothing).
    void Choose(int id)
    {
        m_frame->UpdateCommandUI();
        QAction* action = m_frame->Action(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
        QCoreApplication::processEvents();
    }
    // The form in front, a value typed into its field "Utca": modified.
    void Edit(const QString& value)
    {
        CKvrEditorView* view = m_frame->ActiveFormView();
        ASSERT_NE(view, nullptr);
        CVyxCtrl* street = Named(view->GetDocument(), QStringLiteral("Utca"));
        Click(street);
        ASSERT_TRUE(IsEditor(Focus()));
        Type(value);
        Key(Qt::Key_Tab);
        ASSERT_TRUE(view->GetDocument()->IsModified());
    }
};

enum PageCommand : int { kFirst = 33185, kPrev = 33186, kNext = 33187, kLast = 33188 };

} // namespace

// Nézet > Oldalnavigáció: with no document the four items are greyed. On the sample form and the
// sample contract template they follow the page in front: Első oldal and Előző oldal from the
// second page on, Következő oldal and Utolsó oldal up to the last but one; each turns the page.
TEST_F(WindowCommands, PageNavigationTurnsTheFrontDocumentsPagesAndIsGreyedWithoutOne)
{
    MakeFrameWithTemplates();
    for (int id : {kFirst, kPrev, kNext, kLast})
        EXPECT_FALSE(Enabled(id)) << "no document: " << id;

    const struct
    {
        const char* what;
        const char* from;
        QString name;
    } rows[] = {
        {"a form", QUILLON_MINTA_VYX, QStringLiteral("Urlap.vyx")},
        {"a contract template", QUILLON_BLOCKDOC_SAMPLE, QStringLiteral("Szerzodes.vyx2")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CChildFrame* child = OpenCopy(row.from, row.name);
        ASSERT_NE(child, nullptr);
        std::function<int()> current;
        int count = 0;
        if (CKvrEditorView* view = m_frame->ActiveFormView()) {
            current = [view] { return view->PageWindow()->GetCurrentPageIndex(); };
            count = view->GetDocument()->GetPageCount();
        } else {
            auto* blockView = child->findChild<CBlockDocView*>();
            ASSERT_NE(blockView, nullptr);
            ASSERT_NE(blockView->PageWindow(), nullptr);
            current = [blockView] { return blockView->PageWindow()->CurPage(); };
            count = blockView->PageWindow()->PageCount();
        }
        ASSERT_GE(count, 3) << "the sample turns through three pages at least";
        ASSERT_EQ(current(), 0);
        const auto states = [&] {
            return std::vector<bool>{Enabled(kFirst), Enabled(kPrev), Enabled(kNext), Enabled(kLast)};
        };
        EXPECT_EQ(states(), (std::vector<bool>{false, false, true, true}));
        Choose(kNext);
        EXPECT_EQ(current(), 1);
        EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
        Choose(kLast);
        EXPECT_EQ(current(), count - 1);
        EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false}));
        Choose(kNext); // greyed: nothing happens
        EXPECT_EQ(current(), count - 1);
        Choose(kPrev);
        EXPECT_EQ(current(), count - 2);
        Choose(kFirst);
        EXPECT_EQ(current(), 0);
        child->SetCloseWithoutAsking(true);
        child->close();
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    }
    for (int id : {kFirst, kPrev, kNext, kLast})
        EXPECT_FALSE(Enabled(id)) << "all closed again: " << id;
}

// Ablakok > Előző ablak and Következő ablak need somewhere to go: greyed with no document and
// with one, enabled with two. Then Előző ablak by its key (Ctrl+Shift+Tab) and by the menu, and
// Következő ablak the same ways, step through both windows in either direction and round.
TEST_F(WindowCommands, PreviousAndNextWindowNeedTwoDocumentsAndGoEitherWay)
{
    MakeFrameWithTemplates();
    EXPECT_FALSE(Enabled(CMainFrame::kCmdPrevWindow));
    EXPECT_FALSE(Enabled(CMainFrame::kCmdNextWindow));
    CChildFrame* first = OpenCopy(QUILLON_MINTA_VYX, QStringLiteral("Első.vyx"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(Enabled(CMainFrame::kCmdPrevWindow)) << "one document: nowhere to go";
    EXPECT_FALSE(Enabled(CMainFrame::kCmdNextWindow));
    CChildFrame* second = OpenCopy(QUILLON_BLOCKDOC_SAMPLE, QStringLiteral("Második.vyx2"));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    ASSERT_EQ(m_frame->ActiveChild(), second);
    EXPECT_TRUE(Enabled(CMainFrame::kCmdPrevWindow));
    EXPECT_TRUE(Enabled(CMainFrame::kCmdNextWindow));

    const auto key = [&](Qt::KeyboardModifiers mods) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_frame.get();
        QTest::keyClick(target, Qt::Key_Tab, mods);
        QCoreApplication::processEvents();
    };
    key(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_frame->ActiveChild(), first) << "Ctrl+Shift+Tab";
    key(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_frame->ActiveChild(), second) << "Ctrl+Shift+Tab round from the first";
    Choose(CMainFrame::kCmdPrevWindow);
    EXPECT_EQ(m_frame->ActiveChild(), first) << "Ablakok > Előző ablak";
    Choose(CMainFrame::kCmdNextWindow);
    EXPECT_EQ(m_frame->ActiveChild(), second) << "Ablakok > Következő ablak";
    key(Qt::ControlModifier);
    EXPECT_EQ(m_frame->ActiveChild(), first) << "Ctrl+Tab round from the last";
    Choose(CMainFrame::kCmdPrevWindow);
    EXPECT_EQ(m_frame->ActiveChild(), second) << "Ablakok > Előző ablak round from the first";
}

// Two modified forms. Ablakok > Összes ablak bezárása asks about each before it closes any: a
// "A szerkesztés folytatása" for either keeps both open, the first's changes kept even when it was
// answered "Nem kell menteni"; both answered "Nem kell menteni" close both. Kilépés keeps its own
// rule: each form closes as it is answered, and a refusal stops there.
TEST_F(WindowCommands, CloseAllAsksEveryDocumentBeforeItClosesAny)
{
    enum Road { kCloseAll, kExit };
    const struct
    {
        const char* what;
        Road road;
        std::vector<int> answers;
        size_t questions;
        size_t open; // windows left
    } rows[] = {
        {"close all: the second refuses", kCloseAll, {kAnswerNo, kAnswerKeepEditing}, 2, 2},
        {"close all: the first refuses", kCloseAll, {kAnswerKeepEditing}, 1, 2},
        {"close all: both agree", kCloseAll, {kAnswerNo, kAnswerNo}, 2, 0},
        {"Kilépés: the second refuses", kExit, {kAnswerNo, kAnswerKeepEditing}, 2, 1},
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ++run;
        MakeFrame();
        CChildFrame* first = OpenCopy(QUILLON_MINTA_VYX, QStringLiteral("Első %1.vyx").arg(run));
        Edit(QStringLiteral("Fő utca 1."));
        CChildFrame* second = OpenCopy(QUILLON_MINTA_VYX, QStringLiteral("Második %1.vyx").arg(run));
        Edit(QStringLiteral("Kossuth tér 2."));
        ASSERT_NE(first, second);
        m_services.ClearMessageBoxes();
        for (int answer : row.answers)
            m_services.ScriptAnswer({answer, false});
        Choose(row.road == kCloseAll ? CMainFrame::kCmdCloseAll : CMainFrame::kCmdAppExit);
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().size() <= row.open; });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(SaveQuestions().size(), row.questions);
        EXPECT_EQ(m_frame->Children().size(), row.open);
        for (CChildFrame* child : m_frame->Children())
            EXPECT_TRUE(child->Document() && child->Document()->IsModified()) << "a window left keeps its changes";
        for (CChildFrame* child : m_frame->Children())
            child->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
