// The form road in the program's own frame (offscreen), on the sample template "Minta.vyx": a
// value typed leaves the document modified and every way of closing asks to save it (answered
// with each button); and the whole road once: open, click, type with accents, Tab through every
// field, tick a box and a radio, save, close (asked), reopen and compare every value.

#include "app/CKvrEditorApp.h"
#include "app/CMainFrame.h"

#include "config/CConfig.h"
#include "config/pickers/TreePickers.h"
#include "controls/VyxCtrlCombo.h"
#include "controls/VyxCtrlDate.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlGroup.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/ContainerKey.h"
#include "platform/HeadlessAppServices.h"
#include "platform/ZipArchive.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/DialogLook.h"
#include "tests/support/PrintDialogLook.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/FileDialogDriver.h"
#include "widgets/CAppPrinter.h"
#include "widgets/ColorEdit.h"
#include "widgets/CPrintInfoEx.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <QToolButton>
#include <QTreeWidget>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using testsupport::CTempFolder;

namespace {

constexpr int kAnswerSave = 1003;
constexpr int kAnswerNo = 1002;
constexpr int kAnswerKeepEditing = 1004;

class FormRoad : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        CVyxCtrlDate::s_askHook = nullptr;
        CFormRoadFixture::TearDown();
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

    // A copy of the sample changed as the designer changes it: change gets the template's pages.
    void WriteChangedSample(const QString& name, const std::function<void(std::vector<CDocPageSettings*>&)>& change)
    {
        m_path = m_folder.Path(name);
        const bool designer = g_bDesignerMode;
        g_bDesignerMode = true;
        bool ok = false;
        {
            CKvrEditorDoc doc;
            if (doc.OnOpenDocument(QStringLiteral(QUILLON_MINTA_VYX))) {
                change(doc.m_DesignerPages);
                ok = doc.OnSaveDocument(m_path);
            }
        }
        g_bDesignerMode = designer;
        ASSERT_TRUE(ok);
    }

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

    // The sample's dates (a whole date and a year alone) fill themselves: no question on the way.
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
                // left as the automatic fill wrote it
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
        if (now->m_nType == kVyxCheck || now->m_nType == kVyxRadio) {
            EXPECT_EQ(QCursor::pos(), window->mapToGlobal(now->GetRect().Normalized().ToQRect().center()))
                << "the pointer waits on the box reached by Tab";
        }
        visited.push_back(now);
    }
    CVyxCtrlDate::s_askHook = nullptr;
    EXPECT_EQ(typed, words.size());
    EXPECT_EQ(dateQuestions, 0);
    std::vector<int> kinds;
    for (CVyxCtrl* c : visited)
        kinds.push_back(c->m_nType);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), int(kVyxDate)), 2) << "the whole date and the year";
    for (int kind : {int(kVyxEdit), int(kVyxCheck), int(kVyxRadio), int(kVyxDate), int(kVyxMultiEdit), int(kVyxCombo)})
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

// A click into the second line of a chain of one-line fields, typing and Tab: the typed line keeps
// its text and the next Tab stop is another field, so typing on does not overwrite what was just
// typed.
TEST_F(FormRoad, TabFromAClickedChainLineMovesOnAndKeepsTheLine)
{
    MakeFrame();
    // The sample's name lines as plain one-line fields, each with its own editor.
    WriteChangedSample(QStringLiteral("Lánc.vyx"), [](std::vector<CDocPageSettings*>& pages) {
        for (int i = 1; i <= 3; ++i)
            if (auto* line = dynamic_cast<CVyxCtrlEdit*>(pages[0]->FindControlByName(QStringLiteral("Cégnév%1").arg(i))))
                line->m_eSubType = kEditStandard;
    });
    CKvrEditorDoc* doc = Reopen();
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

// A click on the second line of the sample's three-line name chain and typing: what is typed is
// shown, Tab keeps it and it is what is saved and read back. An empty chain takes it on its first
// line; a chain whose first line holds "Alfa" takes it where its text goes on. Saved once with
// the menu's save, once through the close question.
TEST_F(FormRoad, TypingAfterAClickOnALaterChainLineIsShownAndSaved)
{
    const struct
    {
        const char* name;
        QString first;    // typed into the first line before
        QString expected; // the chain's text afterwards
        bool closeAsks;   // saved through the close question ("Mentés") instead of the menu
    } rows[] = {
        {"an empty chain", {}, QStringLiteral("Qw"), false},
        {"the first line holds Alfa", QStringLiteral("Alfa"), QStringLiteral("AlfaQw"), true},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MakeFrame();
        WriteUsersCopy(QStringLiteral("Második sor%1.vyx").arg(++n));
        CKvrEditorDoc* doc = Reopen();
        ASSERT_NE(doc, nullptr);
        CVyxCtrl* head = Named(doc, QStringLiteral("Cégnév1"));
        CVyxCtrl* second = Named(doc, QStringLiteral("Cégnév2"));
        ASSERT_NE(head, nullptr);
        ASSERT_NE(second, nullptr);
        if (!row.first.isEmpty()) {
            Click(head);
            Type(row.first);
            Key(Qt::Key_Tab);
            ASSERT_EQ(head->GetValue(), row.first);
        }
        Click(second);
        auto* editor = qobject_cast<QTextEdit*>(Focus());
        ASSERT_NE(editor, nullptr) << "the chain's editor has the focus";
        Type(QStringLiteral("Qw"));
        EXPECT_EQ(editor->toPlainText(), row.expected) << "what is typed is shown";
        Key(Qt::Key_Tab);
        EXPECT_EQ(head->GetValue(), row.expected);
        EXPECT_TRUE(doc->IsModified());

        m_services.ClearMessageBoxes();
        if (row.closeAsks) {
            m_services.ScriptAnswer({kAnswerSave, false});
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
            EXPECT_EQ(SaveQuestions().size(), 1u) << "closing asks";
        } else {
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
            EXPECT_FALSE(doc->IsModified());
            m_frame->ActiveChild()->SetCloseWithoutAsking(true);
            ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
            testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        }
        ASSERT_TRUE(m_frame->Children().empty());
        CKvrEditorDoc* back = Reopen();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Named(back, QStringLiteral("Cégnév1"))->GetValue(), row.expected);
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The long company name typed key by key into the sample's first name line: it flows over the
// three lines, every letter in its place, and the print shows it whole.
TEST_F(FormRoad, ALongNameTypedFlowsOverTheThreeLinesAndPrintsWhole)
{
    AppPrinter::Forget();
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Hosszú név.vyx"));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(Window(), nullptr);
    const QString name = QStringLiteral(
        "Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Név Kft.");
    CVyxCtrl* lines[3] = {Named(doc, QStringLiteral("Cégnév1")), Named(doc, QStringLiteral("Cégnév2")),
                          Named(doc, QStringLiteral("Cégnév3"))};
    Click(lines[0]);
    ASSERT_TRUE(IsEditor(Focus()));
    QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier); // what the field holds is replaced
    Type(name);
    Key(Qt::Key_Tab);
    EXPECT_NE(Window()->GetKeyboardControl(), lines[0]) << "Tab moved on";
    // Each line holds its part of the name; the first line's field gives the whole name.
    QString joined;
    for (CVyxCtrl* line : lines)
        joined += static_cast<CVyxCtrlEdit*>(line)->m_strValue;
    EXPECT_EQ(joined, name);
    EXPECT_FALSE(static_cast<CVyxCtrlEdit*>(lines[1])->m_strValue.isEmpty()) << "the name runs on to the second line";
    EXPECT_EQ(lines[0]->GetFullValue(), name);
    Window()->EndEdit(false);

    const QString pdf = m_folder.Path(QStringLiteral("hosszú.pdf"));
    ASSERT_TRUE(PrintToPdf(pdf));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdf), QPdfDocument::Error::None);
    // The lines' breaks and blanks aside, the letters stand in the name's order.
    const auto letters = [](QString t) {
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    EXPECT_TRUE(letters(printed.getAllText(0).text()).contains(letters(name))) << printed.getAllText(0).text().toStdString();
    AppPrinter::Forget();
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The sample's name typed on past its third line: the letter that would need a fourth line and a
// paste are refused with text and caret kept, and what was typed is stored and printed whole.
TEST_F(FormRoad, ANameTypedPastTheLastLineIsRefusedNotDropped)
{
    AppPrinter::Forget();
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Túl hosszú név.vyx"));
    ASSERT_NE(doc, nullptr);
    CVyxCtrl* lines[3] = {Named(doc, QStringLiteral("Cégnév1")), Named(doc, QStringLiteral("Cégnév2")),
                          Named(doc, QStringLiteral("Cégnév3"))};
    Click(lines[0]);
    auto* editor = qobject_cast<QTextEdit*>(Focus());
    ASSERT_NE(editor, nullptr);
    const QString words = QStringLiteral(
        "Árvíztűrő Tükörfúrógép Korlátolt Felelősségű Társaság és Társai Nagyon Hosszú Toldalék Szöveggel ");
    QString before;
    int typed = 0;
    for (; typed < 2000; ++typed) {
        before = editor->toPlainText();
        Type(QString(words.at(typed % words.size())));
        if (editor->toPlainText() == before)
            break;
    }
    ASSERT_LT(typed, 2000) << "the three lines fill up";
    ASSERT_GT(before.size(), words.size() / 2);
    EXPECT_EQ(editor->textCursor().position(), before.size());
    Type(QString(words.at(typed % words.size()))); // the refused letter again
    QApplication::clipboard()->setText(QStringLiteral(" Toldalék"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), before);
    EXPECT_EQ(editor->textCursor().position(), before.size()) << "the caret stays at the end";
    Key(Qt::Key_Tab);
    EXPECT_NE(Window()->GetKeyboardControl(), lines[0]) << "Tab moved on";
    EXPECT_EQ(lines[0]->GetFullValue(), before) << "nothing typed is dropped";
    EXPECT_FALSE(static_cast<CVyxCtrlEdit*>(lines[2])->m_strValue.isEmpty()) << "the third line is used";
    Window()->EndEdit(false);

    const QString pdf = m_folder.Path(QStringLiteral("túl hosszú.pdf"));
    ASSERT_TRUE(PrintToPdf(pdf));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdf), QPdfDocument::Error::None);
    const auto letters = [](QString t) {
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    EXPECT_TRUE(letters(printed.getAllText(0).text()).contains(letters(before))) << printed.getAllText(0).text().toStdString();
    AppPrinter::Forget();
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The sample's name typed until its three lines are full, then Nézet > Szövegméret > "Legnagyobb"
// and printed to a PDF: the lines do not fit their boxes at that size, so the chain prints at the
// normal size, every letter on the paper.
TEST_F(FormRoad, AFullNamePrintsWholeAtTheLargestTextSize)
{
    AppPrinter::Forget();
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Legnagyobb.vyx"));
    ASSERT_NE(doc, nullptr);
    CVyxCtrl* head = Named(doc, QStringLiteral("Cégnév1"));
    ASSERT_NE(head, nullptr);
    Click(head);
    auto* editor = qobject_cast<QTextEdit*>(Focus());
    ASSERT_NE(editor, nullptr);
    const QString words = QStringLiteral("Árvíztűrő Tükörfúrógép ");
    QString before;
    int typed = 0;
    for (; typed < 2000; ++typed) {
        before = editor->toPlainText();
        Type(QString(words.at(typed % words.size())));
        if (editor->toPlainText() == before)
            break;
    }
    ASSERT_LT(typed, 2000) << "the three lines fill up";
    Key(Qt::Key_Tab);
    const QString full = head->GetFullValue();
    ASSERT_GT(full.size(), 2 * words.size());
    Window()->EndEdit(false);
    ASSERT_NE(m_frame->Action(kCmdTextLargest), nullptr);
    m_frame->Action(kCmdTextLargest)->trigger();
    QCoreApplication::processEvents();

    const QString pdf = m_folder.Path(QStringLiteral("legnagyobb.pdf"));
    ASSERT_TRUE(PrintToPdf(pdf));
    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdf), QPdfDocument::Error::None);
    const auto letters = [](QString t) {
        t.remove(QRegularExpression(QStringLiteral("\\s")));
        return t;
    };
    const QPdfSelection text = printed.getAllText(0);
    EXPECT_TRUE(letters(text.text()).contains(letters(full))) << text.text().toStdString();
    // Nothing runs off the paper.
    const QRectF paper(QPointF(0, 0), printed.pagePointSize(0));
    for (const QPolygonF& bound : text.bounds())
        EXPECT_TRUE(paper.contains(bound.boundingRect())) << bound.boundingRect().right() << " > " << paper.right();
    AppPrinter::Forget();
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// A fresh copy of the sample: the name is empty, and a name typed after a click is the value.
TEST_F(FormRoad, AFreshSampleTakesTheTypedNameAsItStands)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Friss.vyx"));
    ASSERT_NE(doc, nullptr);
    CVyxCtrl* name = Named(doc, QStringLiteral("Cégnév1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetFullValue(), QString());
    Click(name);
    ASSERT_TRUE(IsEditor(Focus()));
    EXPECT_EQ(qobject_cast<QTextEdit*>(Focus())->toPlainText(), QString()) << "the editor opens empty";
    Type(QStringLiteral("Kovács Bt."));
    Key(Qt::Key_Tab);
    EXPECT_EQ(name->GetFullValue(), QStringLiteral("Kovács Bt."));
    EXPECT_TRUE(doc->IsModified());
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// A full one-line field ("Utca") refuses the next letter and leaves its text and caret as they
// were: the letter typed after a Backspace goes to the end, not in front of the last letter.
TEST_F(FormRoad, ARefusedKeyInAFullFieldLeavesTextAndCaret)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Tele.vyx"));
    ASSERT_NE(doc, nullptr);
    auto* street = dynamic_cast<CVyxCtrlEdit*>(Named(doc, QStringLiteral("Utca")));
    ASSERT_NE(street, nullptr);
    Click(street);
    ASSERT_NE(street->m_pEditor, nullptr);
    ASSERT_EQ(Focus(), street->m_pEditor);
    CColorEdit* editor = street->m_pEditor;
    QString before;
    for (int i = 0; i < 400 && (i == 0 || editor->Text() != before); ++i) {
        before = editor->Text();
        Type(QStringLiteral("ő"));
    }
    ASSERT_LT(before.size(), 400) << "the field fills up";
    EXPECT_EQ(editor->textCursor().position(), before.size());
    Type(QStringLiteral("ű"));
    EXPECT_EQ(editor->Text(), before);
    EXPECT_EQ(editor->textCursor().position(), before.size()) << "the caret stays at the end";
    Key(Qt::Key_Backspace);
    Type(QStringLiteral("ű"));
    EXPECT_EQ(editor->Text(), before.chopped(1) + u'ű');
    Key(Qt::Key_Tab);
    EXPECT_EQ(street->GetValue(), before.chopped(1) + u'ű');
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// "Utca" typed to its edge at Nézet > Szövegméret "Normál", "Legkisebb" and "Legnagyobb": at
// "Legkisebb" it takes no more letters than at "Normál" (the paper holds no more), at "Legnagyobb"
// only what its box shows, every letter in sight; Tab stores what was typed. The field typed at
// "Legkisebb" and opened again at "Normál" shows all of it.
TEST_F(FormRoad, TheTextSizeNeverLetsAFieldHoldMoreThanItsBoxShowsOrThePaperHolds)
{
    const QString letters = QStringLiteral("Kossuth Lajos utca kapucsengő ");
    const struct
    {
        const char* name;
        int command;
    } looks[] = {{"Normál", kCmdTextNormal}, {"Legkisebb", kCmdTextSmallest}, {"Legnagyobb", kCmdTextLargest}};
    const auto allInSight = [](CColorEdit* editor) {
        EXPECT_EQ(editor->horizontalScrollBar()->value(), 0) << "nothing scrolled";
        QTextCursor end = editor->textCursor();
        end.movePosition(QTextCursor::End);
        EXPECT_LE(editor->cursorRect(end).left(), editor->viewport()->width() - 1) << editor->Text().toStdString();
    };
    std::map<std::string, QString> typed;
    int n = 0;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        MakeFrame();
        CKvrEditorDoc* doc = OpenSample(QStringLiteral("Méret-%1.vyx").arg(++n));
        ASSERT_NE(doc, nullptr);
        QAction* size = m_frame->Action(look.command);
        ASSERT_NE(size, nullptr);
        // Nézet > Szövegméret once the frame's update has enabled it.
        ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return size->isEnabled(); }));
        size->trigger();
        QCoreApplication::processEvents();
        ASSERT_EQ(Window()->TextSizeCommand(), look.command);
        auto* street = dynamic_cast<CVyxCtrlEdit*>(Named(doc, QStringLiteral("Utca")));
        ASSERT_NE(street, nullptr);
        Click(street);
        ASSERT_NE(street->m_pEditor, nullptr);
        CColorEdit* editor = street->m_pEditor;
        QString before;
        for (int i = 0; i < 400 && (i == 0 || editor->Text() != before); ++i) {
            before = editor->Text();
            Type(QString(letters.at(i % letters.size())));
        }
        ASSERT_LT(before.size(), 400) << "the field fills up";
        allInSight(editor);
        typed[look.name] = before;
        Key(Qt::Key_Tab);
        EXPECT_EQ(street->GetValue(), before);
        if (look.command == kCmdTextSmallest) {
            // Back at the normal size the box shows all that was typed.
            m_frame->Action(kCmdTextNormal)->trigger();
            QCoreApplication::processEvents();
            ASSERT_EQ(Window()->TextSizeCommand(), kCmdTextNormal);
            Window()->EndEdit(false);
            Click(street);
            ASSERT_NE(street->m_pEditor, nullptr);
            EXPECT_EQ(street->m_pEditor->Text(), before);
            allInSight(street->m_pEditor);
        }
        m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(typed["Legkisebb"], typed["Normál"]) << "no more than the paper holds";
    EXPECT_LT(typed["Legnagyobb"].size(), typed["Normál"].size()) << "no more than the box shows";
    EXPECT_TRUE(typed["Normál"].startsWith(typed["Legnagyobb"]));
}

// Each kind of field of the sample reached by Tab and by Shift+Tab: what is open and has the
// keyboard afterwards. Text fields, the name's chain, the dates and the combo open their editor
// with the keyboard; a box or radio waits with the page window; the court field opens its editor
// but never the court picker. The year of foundation passed by Tab stays empty, and Down then
// Tab in the combo reached by Tab writes the next company form.
TEST_F(FormRoad, TabAndShiftTabOpenEachKindOfField)
{
    ASSERT_EQ(theConfig.ProcessList(), 0);
    ASSERT_TRUE(theConfig.WaitForWorker(60000));
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Tab.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrlDate::s_askHook = [](const QString&) { return false; };
    const auto& controls = doc->GetDocumentPage(0)->m_Controls;
    const auto first = [&](int type) -> CVyxCtrl* {
        for (CVyxCtrl* c : controls)
            if (c->m_nType == type)
                return c;
        return nullptr;
    };
    const auto byTip = [&](const QString& tip) -> CVyxCtrl* {
        for (CVyxCtrl* c : controls)
            if (c->m_strToolTip == tip)
                return c;
        return nullptr;
    };
    CVyxCtrl* const nameHead = Named(doc, QStringLiteral("Cégnév1"));
    CVyxCtrl* const multi = first(kVyxMultiEdit);
    auto* year = dynamic_cast<CVyxCtrlDate*>(byTip(QStringLiteral("Az alapítás éve")));
    ASSERT_NE(year, nullptr);
    enum Open { TextEditor, ComboBox, PageWindow };
    const struct
    {
        const char* name;
        CVyxCtrl* target;
        Open open;
    } cases[] = {
        {"edit", Named(doc, QStringLiteral("Utca")), TextEditor},
        {"name chain", nameHead, TextEditor},
        {"multi-line edit", multi, TextEditor},
        {"court", Named(doc, QStringLiteral("Bíróság_Név")), TextEditor},
        {"year", year, TextEditor},
        {"whole date", byTip(QStringLiteral("A kérelem kelte")), TextEditor},
        {"combo", first(kVyxCombo), ComboBox},
        {"check box", first(kVyxCheck), PageWindow},
        {"radio", first(kVyxRadio), PageWindow},
    };
    for (const auto& k : cases)
        ASSERT_NE(k.target, nullptr) << k.name;
    for (bool backward : {false, true}) {
        // Tab from the name's first line, Shift+Tab from the multi-line field at the end.
        CVyxCtrl* const start = backward ? multi : nameHead;
        for (const auto& k : cases) {
            if (k.target == start)
                continue; // reached by the click, not by the key
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(backward ? "Shift+Tab" : "Tab");
            window->EndEdit(false);
            Click(start);
            for (int step = 0; step < 40 && window->GetKeyboardControl() != k.target; ++step)
                Key(backward ? Qt::Key_Backtab : Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_EQ(window->GetKeyboardControl(), k.target);
            const QRect place = k.target->GetRect().Normalized().ToQRect();
            QWidget* focus = Focus();
            ASSERT_NE(focus, nullptr);
            switch (k.open) {
            case TextEditor:
                EXPECT_TRUE(IsEditor(focus)) << focus->metaObject()->className();
                EXPECT_TRUE(focus->geometry().intersects(place)) << "the editor stands over the field";
                break;
            case ComboBox:
                EXPECT_NE(qobject_cast<CInPlaceCombo*>(focus), nullptr) << focus->metaObject()->className();
                EXPECT_EQ(dynamic_cast<CVyxCtrlCombo*>(k.target)->InPlaceCombo(), focus);
                break;
            case PageWindow:
                EXPECT_EQ(focus, window);
                EXPECT_EQ(window->findChild<CColorEdit*>(), nullptr) << "no editor open";
                break;
            }
            // Tab never opens a picker.
            for (QWidget* w : QApplication::topLevelWidgets())
                EXPECT_FALSE(qobject_cast<CTreePickerBase*>(w) && w->isVisible()) << "a picker opened";
        }
    }
    window->EndEdit(false);
    EXPECT_TRUE(year->GetFullValue().isEmpty()) << "passed by Tab, the year of foundation stays empty: "
                                                 << year->GetFullValue().toStdString();

    // The combo reached by Tab: Down, then Tab writes the next item and moves on.
    auto* combo = dynamic_cast<CVyxCtrlCombo*>(first(kVyxCombo));
    combo->SetFullValue(QStringLiteral("Korlátolt felelősségű társaság"));
    Click(Named(doc, QStringLiteral("Bíróság_Név")));
    Key(Qt::Key_Tab);
    ASSERT_NE(combo->InPlaceCombo(), nullptr);
    ASSERT_EQ(Focus(), combo->InPlaceCombo());
    Key(Qt::Key_Down);
    Key(Qt::Key_Tab);
    EXPECT_EQ(combo->GetValue(), QStringLiteral("Részvénytársaság"));
    EXPECT_EQ(combo->InPlaceCombo(), nullptr);
    EXPECT_EQ(window->GetKeyboardControl(), year) << "the year follows the combo";
    window->EndEdit(false);
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

namespace {

CInPlaceCombo* OpenList(CVyxCtrlCombo* combo)
{
    return combo ? combo->InPlaceCombo() : nullptr;
}

} // namespace

// The combo's list: the sample's company forms, the default selected when the edit opens. Tab and
// Return end the edit whether or not the list is dropped down (the item highlighted in a dropped
// list is the one taken); Tab then moves to the next field. Esc closes a dropped list and leaves
// the edit open.
TEST_F(FormRoad, ComboKeysEndTheEditWithTheListClosedOrDroppedDown)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Lista.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrlCombo* combo = nullptr;
    for (CVyxCtrl* c : doc->GetDocumentPage(0)->m_Controls)
        if (c->m_nType == kVyxCombo)
            combo = dynamic_cast<CVyxCtrlCombo*>(c);
    ASSERT_NE(combo, nullptr);
    struct Case
    {
        Qt::Key key;
        bool dropped;
        const char16_t* value;
        bool movesOn;
    };
    const Case cases[] = {
        {Qt::Key_Tab, false, u"Korlátolt felelősségű társaság", true},
        {Qt::Key_Return, false, u"Korlátolt felelősségű társaság", false},
        {Qt::Key_Tab, true, u"Részvénytársaság", true},
        {Qt::Key_Return, true, u"Részvénytársaság", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key == Qt::Key_Tab ? "Tab" : "Return") + (k.dropped ? ", dropped" : ", closed"));
        combo->SetFullValue(QStringLiteral("Korlátolt felelősségű társaság"));
        // The main window is active again once a dropped list of the case before has gone.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        Click(combo);
        CInPlaceCombo* list = OpenList(combo);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Focus(), list);
        EXPECT_EQ(list->count(), 6);
        EXPECT_EQ(list->currentText(), QStringLiteral("Korlátolt felelősségű társaság"));
        QWidget* target = list;
        if (k.dropped) {
            list->showPopup();
            ASSERT_TRUE(list->view()->isVisible());
            target = list->view();
            QTest::keyClick(target, Qt::Key_Down); // highlights the next item
        }
        QTest::keyClick(target, k.key);
        QCoreApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenList(combo), nullptr) << "the edit ended";
        EXPECT_EQ(combo->GetValue(), QString::fromUtf16(k.value));
        CVyxCtrl* now = window->GetKeyboardControl();
        if (k.movesOn) {
            ASSERT_NE(now, nullptr);
            EXPECT_NE(now, combo);
            EXPECT_EQ(now->m_nType, kVyxDate) << "the year of foundation follows the combo";
        }
        window->EndEdit(false);
    }
    // Esc closes a dropped list; the edit stays open.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    Click(combo);
    CInPlaceCombo* list = OpenList(combo);
    ASSERT_NE(list, nullptr);
    list->showPopup();
    ASSERT_TRUE(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(OpenList(combo), list);
    window->EndEdit(false);
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// An information block's icon clicked in filling mode pops up its remark; a second click on the
// icon or a page change closes it.
TEST_F(FormRoad, InfoIconClickShowsTheRemarkAndASecondClickOrAPageChangeClosesIt)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Megjegyzés.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(g_bGroupShowRemarks) << "Eszközök > Megjegyzések is on by default";
    CVyxCtrlGroup* info = nullptr;
    for (CVyxCtrl* c : doc->GetDocumentPage(0)->m_Controls)
        if (auto* g = dynamic_cast<CVyxCtrlGroup*>(c); g && g->m_eSubType == CVyxCtrlGroup::kInfoBlock)
            info = g;
    ASSERT_NE(info, nullptr);
    window->repaint(); // the icon is made as the page is drawn
    const QRect icon = CVyxCtrlGroup::IconArea(info->GetRect().Normalized().ToQRect(), QSize(16, 16), info->m_dZoom);
    const auto clickIcon = [&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, icon.center());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // A field being edited first: the click ends its edit and still opens the remark.
    Click(Named(doc, QStringLiteral("Utca")));
    ASSERT_TRUE(IsEditor(Focus()));
    clickIcon();
    QWidget* popup = CVyxCtrlGroup::FootNoteDlg();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(CVyxCtrlGroup::FootNoteOwner(), info);
    EXPECT_TRUE(window->hasFocus()) << "the keyboard stays with the page";
    clickIcon();
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr) << "a second click closes it";
    clickIcon();
    ASSERT_NE(CVyxCtrlGroup::FootNoteDlg(), nullptr);
    window->setFocus();
    QTest::keyClick(window, Qt::Key_PageDown);
    EXPECT_EQ(CVyxCtrlGroup::FootNoteDlg(), nullptr) << "a page change closes it";
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The court look-up: with the court tree loaded by the configuration's worker, the button beside
// "Bíróság_Név" is enabled from the start, opens the court tree, and a court picked there fills
// the field.
TEST_F(FormRoad, CourtButtonOpensTheCourtTreeAndThePickFillsTheField)
{
    ASSERT_EQ(theConfig.ProcessList(), 0);
    ASSERT_TRUE(theConfig.WaitForWorker(60000));
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Bíróság.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    CVyxCtrl* field = Named(doc, QStringLiteral("Bíróság_Név"));
    ASSERT_NE(field, nullptr);
    Click(field);
    ASSERT_TRUE(IsEditor(Focus()));
    auto* button = window->findChild<QToolButton*>(QString::number(EditSubTypeButtonId(10)));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    CSelectCourt* picker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CSelectCourt*>(w); c && c->isVisible())
            picker = c;
    ASSERT_NE(picker, nullptr) << "the court tree opens";
    QTreeWidgetItem* court = nullptr;
    QTreeWidget* tree = picker->Tree();
    for (int i = 0; i < tree->topLevelItemCount() && !court; ++i)
        for (int j = 0; j < tree->topLevelItem(i)->childCount() && !court; ++j)
            if (tree->topLevelItem(i)->child(j)->text(0) == u"Fővárosi Törvényszék Cégbírósága")
                court = tree->topLevelItem(i)->child(j);
    ASSERT_NE(court, nullptr);
    court->parent()->setExpanded(true);
    tree->scrollToItem(court);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(court).center());
    testsupport::ProcessEventsUntil([&] { return field->GetValue() == u"Fővárosi Törvényszék Cégbírósága"; });
    EXPECT_EQ(field->GetValue(), QStringLiteral("Fővárosi Törvényszék Cégbírósága"));
    EXPECT_TRUE(doc->IsModified());
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// Printing to a PDF through the print dialog as a user does on a machine without printers:
// Ctrl+P, the dialog's PDF entry, a file name, Nyomtatás. The file holds the three pages in
// their own orientations and sizes with their texts; the next print dialog starts from the choice.
TEST_F(FormRoad, CtrlPPrintsToAPdfThroughThePrintDialog)
{
    AppPrinter::Forget();
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Nyomtatás.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    const QString pdf = m_folder.Path(QStringLiteral("kérelem.pdf"));
    QStringList printers;
    ASSERT_TRUE(PrintToPdf(pdf, &printers)) << "Ctrl+P opens the print dialog";
    ASSERT_FALSE(printers.isEmpty());
    EXPECT_TRUE(printers.last().contains(QStringLiteral("PDF"))) << printers.join(u',').toStdString();
    for (const auto& box : m_services.MessageBoxes())
        ADD_FAILURE() << "message: " << box.mainInstruction.toStdString();

    QPdfDocument printed;
    ASSERT_EQ(printed.load(pdf), QPdfDocument::Error::None);
    ASSERT_EQ(printed.pageCount(), 3);
    const QSizeF first = printed.pagePointSize(0);
    const QSizeF second = printed.pagePointSize(1);
    const QSizeF third = printed.pagePointSize(2);
    EXPECT_LT(first.width(), first.height());
    EXPECT_GT(second.width(), second.height()) << "the landscape page";
    EXPECT_NEAR(third.width(), 595.3, 2.0) << "a page without a size prints on A4";
    EXPECT_NEAR(third.height(), 841.9, 2.0);
    // The title's letters stand apart on the page: its text is read without the blank.
    EXPECT_TRUE(printed.getAllText(0).text().contains(QStringLiteral("ADATLAP")));
    EXPECT_TRUE(printed.getAllText(1).text().contains(QStringLiteral("FEKVŐ OLDAL")));
    EXPECT_TRUE(printed.getAllText(2).text().contains(QStringLiteral("Oldal méret nélkül")));

    // The next dialog starts from the PDF choice and its file.
    ASSERT_TRUE(AppPrinter::HasChoice());
    QPrinter next;
    AppPrinter::ApplyTo(next);
    EXPECT_EQ(next.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(next.outputFileName(), pdf);
    AppPrinter::Forget();
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// With Qt's texts in Hungarian as the program's start installs them, Ctrl+P shows no English: the
// texts Qt 6 added to its print dialog (the page list, double-sided printing) come from the
// program's own small translator.
TEST_F(FormRoad, CtrlPPrintDialogShowsNoEnglish)
{
    AppPrinter::Forget();
    CKvrEditorApp::InstallQtTranslations();
    MakeFrame();
    ASSERT_NE(OpenSample(QStringLiteral("Nyomtatás.vyx")), nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    testsupport::CPrintDialogLook look;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            look = testsupport::ReadPrintDialog(*dialog, QStringLiteral("print-dialog"));
            dialog->reject();
        }
    });
    window->setFocus();
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(look.shown) << "Ctrl+P opens the print dialog";
    QStringList texts = look.texts;
    for (QString& text : texts)
        text.remove(u'&'); // the texts as read, without their Alt letters' marks
    for (const char* english : {"Pages", "Double Sided Printing", "Long side binding", "Short side binding", "Off"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    EXPECT_FALSE(texts.filter(QStringLiteral("Specify pages")).size() > 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Oldalak")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Kétoldalas nyomtatás")));
    // Each control has its own Alt letter, before and after the options part is opened.
    EXPECT_EQ(look.closedProblems, QString()) << look.closedProblems.toStdString();
    EXPECT_EQ(look.openProblems, QString()) << look.openProblems.toStdString();
    // The rest of this program sees Qt's texts as they were.
    for (const char* name : {"QtHungarianAdditions", "QtHungarianTexts"})
        if (auto* translator = qApp->findChild<QTranslator*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    AppPrinter::Forget();
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// Fájl > Nyomtató beállítás edits the program's one printer choice; the print that follows
// starts from it.
TEST_F(FormRoad, PrinterSetupChoiceIsWhereTheNextPrintStarts)
{
    AppPrinter::Forget();
    MakeFrame();
    const QString pdf = m_folder.Path(QStringLiteral("beállítás.pdf"));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(list->count() - 1);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(pdf);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    QAction* setup = m_frame->Action(CMainFrame::kCmdPrintSetup);
    ASSERT_NE(setup, nullptr);
    setup->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(AppPrinter::HasChoice());
    CPrintInfoEx info;
    EXPECT_EQ(info.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(info.Printer().outputFileName(), pdf);
    AppPrinter::Forget();
}

// A container whose form XML is an empty "<Document/>" is refused with the broken-file message,
// opened from the menu's route and handed over by a second start alike, plain or enciphered.
TEST_F(FormRoad, AnEmptyDocumentContainerSaysTheFileIsBroken)
{
    CKvrEditorApp app(m_services.Profile()); // reads the handed-over command line
    MakeFrame();
    CZipArchive sample;
    sample.SetPassword(platform::ContainerObfuscation());
    ASSERT_TRUE(sample.OpenFile(QStringLiteral(QUILLON_MINTA_VYX)));
    for (const bool enciphered : {true, false}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        CZipWriter copy(enciphered ? platform::ContainerObfuscation() : QByteArray());
        for (int i = 0; i < sample.Count(); ++i) {
            QByteArray bytes;
            sample.ExtractToMemory(i, bytes);
            if (sample.GetFileName(i).endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
                bytes = "<Document/>";
            copy.Add(sample.GetFileName(i), bytes);
        }
        const QString path = m_folder.Path(enciphered ? QStringLiteral("üres.vyx") : QStringLiteral("üres-nyílt.vyx"));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(copy.Finish());
        }
        for (const bool handedOver : {false, true}) {
            SCOPED_TRACE(handedOver ? "handed over" : "opened");
            m_services.ClearMessageBoxes();
            if (handedOver)
                m_frame->OnCopyData(QStringLiteral("RM_SENDCOMMANDLINE"), u'"' + path + u'"', m_folder.Path(QStringLiteral(".")));
            else
                EXPECT_EQ(m_frame->FileOpen(path, {}, 12011), nullptr);
            QCoreApplication::processEvents();
            EXPECT_TRUE(m_frame->Children().empty());
            QStringList said;
            for (const auto& box : m_services.MessageBoxes())
                said << box.mainInstruction + u'|' + box.content;
            EXPECT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
            EXPECT_TRUE(said.join(u'\n').contains(QStringLiteral("Hibás vagy sérült fájl."))) << said.join(u'\n').toStdString();
            // The status bar told the reading and its end; no progress bar is left behind.
            const QStringList status = m_services.StatusTexts();
            EXPECT_TRUE(status.contains(QStringLiteral("Fájl olvasás"))) << status.join(u',').toStdString();
            ASSERT_FALSE(status.isEmpty());
            EXPECT_EQ(status.last(), QStringLiteral("Kész"));
            for (QProgressBar* bar : m_frame->findChildren<QProgressBar*>())
                EXPECT_FALSE(bar->isVisible());
        }
    }
}

// With the focus on the grey area around the page (a click there), Page Up and Page Down turn
// the pages.
TEST_F(FormRoad, PageKeysTurnPagesFromTheGreyAreaToo)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Lapozás.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorView* view = m_frame->ActiveFormView();
    ASSERT_NE(view, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_EQ(window->GetCurrentPageIndex(), 0);
    // A point of the view's area outside the page.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(2, view->viewport()->height() - 3));
    ASSERT_NE(Focus(), nullptr);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(window->GetCurrentPageIndex(), 1);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(window->GetCurrentPageIndex(), 0);
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// Two forms open; closing the one in front with Ctrl+F4 leaves the caption bar showing the page
// of the other.
TEST_F(FormRoad, CaptionShowsTheRemainingFormAfterCtrlF4)
{
    MakeFrame();
    for (const QString& name : {QStringLiteral("Első"), QStringLiteral("Második")}) {
        const QString path = m_folder.Path(name + QStringLiteral(".vyx"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        ASSERT_NE(m_frame->FileOpen(path, name, 12011), nullptr);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(m_frame->Children().size(), 2u);
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("1. oldal - Második"));
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] { return m_frame->Action(CMainFrame::kCmdCloseWindow)->isEnabled(); }));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
    QTest::keyClick(Focus() ? Focus() : m_frame.get(), Qt::Key_F4, Qt::ControlModifier);
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().size() == 1u; });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_frame->Children().size(), 1u);
    EXPECT_EQ(m_frame->CaptionText(), QStringLiteral("1. oldal - Első"));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// A plain one-line field filled past its width by typing letters, blanks and letters: the box
// never scrolls, and what is saved and read back is the text it showed, no blank past its edge.
TEST_F(FormRoad, FullPlainFieldSavesWhatItShows)
{
    MakeFrame();
    WriteUsersCopy(QStringLiteral("Teli.vyx"));
    CKvrEditorDoc* doc = Reopen();
    ASSERT_NE(doc, nullptr);
    auto* street = dynamic_cast<CVyxCtrlEdit*>(Named(doc, QStringLiteral("Utca")));
    ASSERT_NE(street, nullptr);
    Click(street);
    CColorEdit* editor = street->m_pEditor;
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->IsMultiLine());
    const QString typed = QStringLiteral("Nádor utca 7.") + QString(60, u' ') + QStringLiteral("B épület 23. emelet 5. ajtó");
    Type(typed);
    const QString shown = editor->Text();
    ASSERT_LT(shown.size(), typed.size()) << "the field is narrower than the text";
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Nádor utca 7.")));
    EXPECT_EQ(editor->horizontalScrollBar()->value(), 0) << "nothing scrolled out of sight";
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    EXPECT_LT(editor->cursorRect(end).left(), editor->viewport()->width()) << "the last blank is inside the box";
    Key(Qt::Key_Tab);
    EXPECT_EQ(street->GetValue(), shown);

    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
    ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow));
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    CKvrEditorDoc* back = Reopen();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Named(back, QStringLiteral("Utca"))->GetValue(), shown);
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The designer's page commands from the Szerkesztés menu keep the user's place: an appended page
// becomes the current one, deleting the last page shows the new last page, an inserted empty page
// takes the place of the one shown.
TEST_F(FormRoad, DesignerPageCommandsKeepThePlace)
{
    g_bDesignerMode = true;
    MakeFrame(true);
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Oldalak.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(doc->m_DesignerPages.size(), 3u);
    const auto run = [&](int command) {
        QAction* action = m_frame->Action(command);
        ASSERT_NE(action, nullptr);
        // The states are brought up to date on idle and when a menu opens, as the user sees them.
        m_frame->UpdateCommandUI();
        ASSERT_TRUE(action->isEnabled()) << command;
        action->trigger();
        QCoreApplication::processEvents();
    };
    const auto expectShown = [&](int index, std::size_t count) {
        EXPECT_EQ(doc->m_DesignerPages.size(), count);
        EXPECT_EQ(window->GetCurrentPageIndex(), index);
        EXPECT_EQ(doc->m_nCurrentPage, index);
        ASSERT_LT(std::size_t(index), doc->m_DesignerPages.size());
        EXPECT_EQ(window->GetCurrentPage(), doc->m_DesignerPages[std::size_t(index)]) << "the designer's page shown";
    };
    m_frame->ActiveFormView()->OnCommand(kCmdLastPage);
    ASSERT_EQ(window->GetCurrentPageIndex(), 2);
    const QString second = doc->m_DesignerPages[1]->m_strPageName;

    run(CKvrEditorDoc::kCmdEditDeletePage); // page 3 of 3
    expectShown(1, 2u);
    EXPECT_EQ(window->GetCurrentPage()->m_strPageName, second);
    run(CKvrEditorDoc::kCmdEditAddEmptyPage); // on page 2 of 2
    expectShown(2, 3u);
    m_frame->ActiveFormView()->OnCommand(kCmdPrevPage);
    ASSERT_EQ(window->GetCurrentPageIndex(), 1);
    run(CKvrEditorDoc::kCmdEditInsertEmptyPage); // before page 2
    expectShown(1, 4u);
    EXPECT_EQ(doc->m_DesignerPages[2]->m_strPageName, second);
    run(CKvrEditorDoc::kCmdEditDeletePage); // the inserted page 2 of 4: the page after it is shown
    expectShown(1, 3u);
    EXPECT_EQ(window->GetCurrentPage()->m_strPageName, second);
    g_bDesignerMode = false;
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// In designer mode Alt+letter still reaches the menus (the page takes only plain keys).
TEST_F(FormRoad, AltLetterOpensTheMenuInDesignerMode)
{
    g_bDesignerMode = true;
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Tervező.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    window->setFocus();
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+F opens the Fájl menu";
    EXPECT_EQ(menu->title(), QStringLiteral("&Fájl"));
    menu->close();
    g_bDesignerMode = false;
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// The designer's own menu opens with its Alt letter from the page, like the others.
TEST_F(FormRoad, AltTOpensTheDesignMenu)
{
    g_bDesignerMode = true;
    MakeFrame(true);
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Tervezés.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    window->setFocus();
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+T opens the Tervezés menu";
    EXPECT_EQ(menu->title(), QStringLiteral("&Tervezés"));
    menu->close();
    g_bDesignerMode = false;
    m_frame->ActiveChild()->SetCloseWithoutAsking(true);
}

// In the designer, Fájl > Kilépés right after Fájl > Mentés closes without asking again: nothing
// the save's end of editing runs leaves the document modified.
TEST_F(FormRoad, DesignerExitRightAfterSaveDoesNotAskAgain)
{
    g_bDesignerMode = true;
    MakeFrame();
    WriteUsersCopy(QStringLiteral("Terv.vyx"));
    CKvrEditorDoc* doc = OpenSample(QStringLiteral("Terv.vyx"));
    ASSERT_NE(doc, nullptr);
    CKvrEditorPageDlg* window = Window();
    ASSERT_NE(window, nullptr);
    window->repaint();
    QCoreApplication::processEvents();
    // A control moved in the designer: a real change to save.
    CVyxCtrl* street = Named(doc, QStringLiteral("Utca"));
    ASSERT_NE(street, nullptr);
    window->setFocus();
    QTest::mouseClick(window, Qt::LeftButton, {}, street->GetRect().Normalized().ToQRect().center());
    QTest::keyClick(window, Qt::Key_Right);
    QCoreApplication::processEvents();
    doc->SetModifiedFlag(true);
    // The tab-order display left on: the save switches it off first.
    window->OnCommand(32856);
    ASSERT_TRUE(window->m_bShowTabOrder);
    m_services.ClearMessageBoxes();
    EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
    EXPECT_FALSE(window->m_bShowTabOrder);
    QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc->IsModified()) << "saved, and nothing after the save changed it";
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnswerNo, false});
    EXPECT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdAppExit));
    testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
    EXPECT_TRUE(SaveQuestions().isEmpty()) << SaveQuestions().join(u'\n').toStdString();
    g_bDesignerMode = false;
}

// core/Folders.h (its origin names clash with the application's): the last folder of a kind.
bool SetOpenFileFolder(int kind, const QString& folder);
constexpr int kAnyPlace = 12011; // "Mentés tetszőleges helyre"

// Save As of a form through the real dialog, names typed into its name box: the file the save
// writes (always ".vyx") is asked about once, "Nem" shows the dialog again, and another open
// document's file is refused.
TEST_F(FormRoad, SaveAsAsksAboutTheVyxItWritesAndRefusesAnotherOpenDocumentsFile)
{
    MakeFrame();
    CKvrEditorDoc* doc = OpenSample();
    ASSERT_NE(doc, nullptr);
    const QString folder = QFileInfo(m_path).absolutePath();
    ASSERT_TRUE(SetOpenFileFolder(kAnyPlace, folder + u'/'));
    const auto questions = [&] {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            out << box.mainInstruction;
        return out;
    };
    const QString existing = folder + QStringLiteral("/Minta Kft.vyx");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("régi");
    }
    // "Minta Kft." is written as "Minta Kft.vyx": asked once; "Nem" and the dialog again.
    doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnyPlace, false});
    m_services.ScriptAnswer({platform::IDNO, false});
    testsupport::TypeIntoFileDialogs({QStringLiteral("Minta Kft."), QString()});
    m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
    EXPECT_EQ(questions(), (QStringList{QStringLiteral("Hová mentse a fájlt?"),
                                        QStringLiteral("A(z) 'Minta Kft.vyx' fájl már létezik. Felülírja?")}));
    EXPECT_EQ(testsupport::ReadAll(existing), QByteArray("régi"));
    // "Igen": written there.
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnyPlace, false});
    m_services.ScriptAnswer({platform::IDYES, false});
    testsupport::TypeIntoFileDialogs({QStringLiteral("Minta Kft.")});
    m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
    EXPECT_EQ(questions().size(), 2);
    EXPECT_NE(testsupport::ReadAll(existing), QByteArray("régi"));
    EXPECT_EQ(doc->GetPathName(), existing);

    // The file of another open form is refused.
    const QString otherPath = folder + QStringLiteral("/masik.vyx");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_MINTA_VYX), otherPath));
    QFile::setPermissions(otherPath, QFile::permissions(otherPath) | QFile::WriteOwner);
    ASSERT_NE(m_frame->FileOpen(otherPath, {}, 12011), nullptr);
    for (CChildFrame* child : m_frame->Children())
        if (child->Document() == doc)
            m_frame->ActivateChild(child);
    QCoreApplication::processEvents();
    const QByteArray otherBytes = testsupport::ReadAll(otherPath);
    doc->SetModifiedFlag(true);
    m_services.ClearMessageBoxes();
    m_services.ScriptAnswer({kAnyPlace, false});
    testsupport::TypeIntoFileDialogs({QStringLiteral("masik")});
    m_frame->OnCmdMsg(CMainFrame::kCmdFileSaveAs);
    EXPECT_EQ(questions(), (QStringList{QStringLiteral("Hová mentse a fájlt?"),
                                        QStringLiteral("A fájl egy másik ablakban meg van nyitva, ezért nem menthető rá.")}));
    EXPECT_EQ(testsupport::ReadAll(otherPath), otherBytes);
    EXPECT_TRUE(doc->IsModified());
    for (CChildFrame* child : m_frame->Children())
        child->SetCloseWithoutAsking(true);
}
