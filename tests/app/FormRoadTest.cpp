// The form road in the program's own frame (offscreen), on the sample template "Minta.vyx": a
// value typed leaves the document modified and every way of closing asks to save it (answered
// with each button); and the whole road once: open, click, type with accents, Tab through every
// field, tick a box and a radio, save, close (asked), reopen and compare every value.

#include "app/CMainFrame.h"

#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using testsupport::CTempFolder;

namespace {

constexpr int kAnswerSave = 1003;
constexpr int kAnswerNo = 1002;
constexpr int kAnswerKeepEditing = 1004;

class FormRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = platform::SetAppServices(&m_services);
        g_bDesignerMode = false;
        g_dZoom = 1.0;
    }
    void TearDown() override
    {
        CVyxCtrlDate::s_askHook = nullptr;
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetAppServices(m_previous);
    }
    void MakeFrame()
    {
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), false);
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->resize(1200, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // A copy of the sample opened in the frame as the user opens a file.
    CKvrEditorDoc* OpenSample(const QString& name = QStringLiteral("Kérelem.vyx"))
    {
        m_path = m_folder.Path(name);
        if (!QFile::exists(m_path)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), m_path));
            QFile::setPermissions(m_path, QFile::permissions(m_path) | QFile::WriteOwner);
        }
        return Reopen();
    }
    // A copy of the sample that the user saved before (it carries its identifier), so that the
    // plain save writes it in place; a fresh copy of a template only offers saving as.
    void WriteUsersCopy(const QString& name)
    {
        m_path = m_folder.Path(name);
        CZipArchive sample;
        sample.SetPassword(platform::ContainerObfuscation());
        ASSERT_TRUE(sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)));
        CZipWriter copy(platform::ContainerObfuscation());
        for (int i = 0; i < sample.Count(); ++i) {
            QByteArray bytes;
            sample.ExtractToMemory(i, bytes);
            copy.Add(sample.GetFileName(i), bytes);
        }
        copy.Add(QStringLiteral("KvrDocID.txt"), "3c1e7b52-8a4d-4f0e-b2c9-6d5a1f0e9b47");
        QFile out(m_path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = copy.Finish();
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    CKvrEditorDoc* Reopen()
    {
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(m_path, {}, 12011));
        EXPECT_NE(doc, nullptr);
        QCoreApplication::processEvents();
        return doc;
    }
    CKvrEditorPageDlg* Window() const
    {
        CKvrEditorView* view = m_frame->ActiveFormView();
        return view ? view->PageWindow() : nullptr;
    }
    CVyxCtrl* Named(CKvrEditorDoc* doc, const QString& name) const
    {
        for (CDocPageSettings* page : doc->m_DocumentPages)
            if (CVyxCtrl* c = page->FindControlByName(name))
                return c;
        return nullptr;
    }
    void Click(CVyxCtrl* control)
    {
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, control->GetRect().Normalized().ToQRect().center());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static bool IsEditor(const QWidget* w) { return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w); }
    // Each character as a key press with its text, as a Hungarian keyboard layout delivers it.
    static void Type(const QString& text)
    {
        QWidget* target = Focus();
        ASSERT_TRUE(IsEditor(target));
        for (QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = Focus();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList SaveQuestions() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.startsWith(QStringLiteral("Menti a(z) '")))
                out << box.mainInstruction;
        return out;
    }
    // Every value of every document page: the text and, for boxes and radios, the tick.
    static std::map<QString, QString> Values(const CKvrEditorDoc* doc)
    {
        std::map<QString, QString> out;
        for (std::size_t p = 0; p < doc->m_DocumentPages.size(); ++p)
            for (CVyxCtrl* c : doc->m_DocumentPages[p]->m_Controls) {
                QString value = c->GetValue();
                if (auto* box = dynamic_cast<CVyxCtrlCheckValue*>(c))
                    value += box->m_bChecked ? QStringLiteral("|x") : QStringLiteral("|-");
                out[QStringLiteral("%1/%2").arg(p).arg(c->GetId())] = value;
            }
        return out;
    }

    CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    QString m_path;
};

// A value typed and then each way of closing: the tab's close button, Ablakok > Ablak bezárása
// (Ctrl+F4), Fájl > Kilépés and the window's own close; each answered with every button.
TEST_F(FormRoad, EveryWayOfClosingAsksToSaveTypedValues)
{
    enum Route { TabButton, CloseWindow, Exit, WindowClose };
    const char* names[] = {"tab button", "Ctrl+F4", "Kilépés", "window close"};
    for (Route route : {TabButton, CloseWindow, Exit, WindowClose}) {
        for (int answer : {kAnswerNo, kAnswerSave, kAnswerKeepEditing}) {
            SCOPED_TRACE(names[route]);
            SCOPED_TRACE(answer);
            MakeFrame();
            CKvrEditorDoc* doc = OpenSample(QStringLiteral("Bezár%1-%2.vyx").arg(int(route)).arg(answer));
            ASSERT_NE(doc, nullptr);
            const QByteArray before = testsupport::ReadAll(m_path);
            ASSERT_FALSE(doc->IsModified());
            Click(Named(doc, QStringLiteral("Utca")));
            Type(QStringLiteral("Győr, Árpád út 1."));
            Key(Qt::Key_Tab);
            EXPECT_TRUE(doc->IsModified()) << "typing leaves the document modified";
            m_services.ClearMessageBoxes();
            m_services.ScriptAnswer({answer, false});
            switch (route) {
            case TabButton: {
                QTabBar* bar = m_frame->findChild<QMdiArea*>()->findChild<QTabBar*>();
                ASSERT_NE(bar, nullptr);
                QWidget* button = bar->tabButton(0, QTabBar::RightSide);
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            case CloseWindow:
                ASSERT_NE(m_frame->Action(CMainFrame::kCmdCloseWindow), nullptr);
                EXPECT_EQ(m_frame->Action(CMainFrame::kCmdCloseWindow)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F4")));
                // The idle update enables the frame's commands.
                ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Action(CMainFrame::kCmdCloseWindow)->isEnabled(); }));
                // The key itself: no other shortcut of the frame or the window may claim it.
                QTest::keyClick(Focus() ? Focus() : m_frame.get(), Qt::Key_F4, Qt::ControlModifier);
                break;
            case Exit:
                ASSERT_NE(m_frame->Action(CMainFrame::kCmdAppExit), nullptr);
                EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
                break;
            case WindowClose:
                m_frame->close();
                break;
            }
            testsupport::ProcessEventsUntil([&] { return answer == kAnswerKeepEditing || m_frame->Children().empty(); });
            ASSERT_EQ(SaveQuestions().size(), 1u) << "asked once";
            EXPECT_TRUE(SaveQuestions()[0].endsWith(QStringLiteral("' változtatásait?")));
            const bool frameClosing = route == Exit || route == WindowClose;
            if (answer == kAnswerKeepEditing) {
                EXPECT_EQ(m_frame->Children().size(), 1u);
                EXPECT_TRUE(m_frame->isVisible());
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(testsupport::ReadAll(m_path), before);
                m_frame->ActiveChild()->SetCloseWithoutAsking(true);
            } else {
                EXPECT_TRUE(m_frame->Children().empty());
                EXPECT_EQ(m_frame->isVisible(), !frameClosing);
                if (answer == kAnswerNo) {
                    EXPECT_EQ(testsupport::ReadAll(m_path), before);
                } else {
                    if (frameClosing) // a closed frame opens nothing: a fresh one reads the file
                        MakeFrame();
                    CKvrEditorDoc* back = Reopen();
                    ASSERT_NE(back, nullptr);
                    EXPECT_EQ(Named(back, QStringLiteral("Utca"))->GetValue(), QStringLiteral("Győr, Árpád út 1."));
                    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
                }
            }
            m_frame.reset();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The whole road on the sample: every field reached by Tab from the first one, values typed with
// accents, a box and a radio ticked, saved, changed again, closed with the question answered
// "Mentés", and every value read back from the file.
TEST_F(FormRoad, OpenTypeTabTickSaveCloseReopenKeepsEveryValue)
{
    MakeFrame();
    WriteUsersCopy(QStringLiteral("Út.vyx"));
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Út.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);

    // The sample's date is a year alone, no real date: its question is answered "keep it".
    int dateQuestions = 0;
    CVyxCtrlDate::s_askHook = [&](const QString&) {
        ++dateQuestions;
        return false;
    };
    // The first field by a click, the rest by Tab; a field that takes text gets some.
    Click(Named(doc, QStringLiteral("Cégnév1")));
    const QStringList words = {QStringLiteral("Árvíztűrő Kft."), QStringLiteral("Őszirózsa u. 2."),
                               QStringLiteral("Ügyvédi iroda"), QStringLiteral("1051 Budapest, Fő tér 1.")};
    std::vector<CVyxCtrl*> visited{Named(doc, QStringLiteral("Cégnév1"))};
    int typed = 0;
    for (int step = 0; step < 40; ++step) {
        if (IsEditor(Focus())) {
            CVyxCtrl* current = window->GetKeyboardControl();
            if (current && current->m_nType == kVyxDate) {
                Type(QStringLiteral("2024"));
            } else if (current && current->m_nType == kVyxMultiEdit) {
                Type(QStringLiteral("első sor\nmásodik sor"));
            } else if (typed < words.size()) {
                Type(words[typed++]);
            }
        }
        Key(Qt::Key_Tab);
        CVyxCtrl* now = window->GetKeyboardControl();
        if (!now || now == visited.back())
            break; // Tab does not wrap: the last field stays
        visited.push_back(now);
    }
    CVyxCtrlDate::s_askHook = nullptr;
    EXPECT_EQ(typed, words.size());
    EXPECT_EQ(dateQuestions, 1);
    std::vector<int> kinds;
    for (CVyxCtrl* c : visited)
        kinds.push_back(c->m_nType);
    for (int kind : {int(kVyxEdit), int(kVyxCheck), int(kVyxRadio), int(kVyxDate), int(kVyxMultiEdit)})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << "Tab reaches a field of type " << kind;
    for (std::size_t i = 1; i < visited.size(); ++i)
        EXPECT_LT(visited[i - 1]->m_nTabIndex, visited[i]->m_nTabIndex) << "in tab order";
    window->EndEdit(false);

    // A box and a radio ticked by a click.
    CVyxCtrl* box = nullptr;
    CVyxCtrl* radio = nullptr;
    for (CVyxCtrl* c : doc->GetDocumentPage(0)->m_Controls) {
        if (c->m_nType == kVyxCheck && !box)
            box = c;
        if (c->m_nType == kVyxRadio && !radio)
            radio = c;
    }
    Click(box);
    Click(radio);
    EXPECT_TRUE(dynamic_cast<CVyxCtrlCheckValue*>(box)->m_bChecked);
    EXPECT_TRUE(dynamic_cast<CVyxCtrlCheckValue*>(radio)->m_bChecked);
    EXPECT_TRUE(doc->IsModified());

    // Saved (Ctrl+S): nothing left to save.
    EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_FALSE(doc->IsModified());

    // The second page's field, then closed with Ctrl+F4: asked, saved.
    window->setFocus();
    QTest::keyClick(window, Qt::Key_PageDown);
    Click(Named(doc, QStringLiteral("Megjegyzés")));
    Type(QStringLiteral("Tündérfürt"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(doc->IsModified());
    const std::map<QString, QString> before = Values(doc);
    // The words typed went into fields that kept them (a postal-code field keeps digits only).
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const auto& kv) {
        return std::any_of(words.begin(), words.end(), [&](const QString& w) { return kv.second.contains(w); });
    }));
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnswerSave, false});
    EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    EXPECT_EQ(SaveQuestions().size(), 1u);
    ASSERT_TRUE(m_frame->Children().empty());

    CKvrEditorDoc* back = Reopen();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Values(back), before);
    CVyxCtrl* multi = nullptr;
    for (CVyxCtrl* c : back->GetDocumentPage(0)->m_Controls)
        if (c->m_nType == kVyxMultiEdit)
            multi = c;
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetValue(), QStringLiteral("első sor\nmásodik sor"));
    EXPECT_EQ(Named(back, QStringLiteral("Megjegyzés"))->GetValue(), QStringLiteral("Tündérfürt"));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

} // namespace

// A click into the second line of a chained field, typing and Tab: the typed line keeps its text
// and the next Tab stop is another field, so typing on does not overwrite what was just typed.
TEST_F(FormRoad, TabFromAClickedChainLineMovesOnAndKeepsTheLine)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Lánc.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrl* second = Named(doc, QStringLiteral("Cégnév2"));
    Click(second);
    ASSERT_TRUE(IsEditor(Focus()));
    Type(QStringLiteral("Második"));
    Key(Qt::Key_Tab);
    CVyxCtrl* now = window->GetKeyboardControl();
    EXPECT_NE(now, second);
    EXPECT_NE(now, nullptr);
    if (IsEditor(Focus()))
        Type(QStringLiteral("Harmadik"));
    window->EndEdit(false);
    EXPECT_EQ(second->GetValue(), QStringLiteral("Második"));
    EXPECT_EQ(Named(doc, QStringLiteral("Cégnév3"))->GetValue(), QStringLiteral("Harmadik"));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}
