// Chains of lines in the program's frame (offscreen): the sample's name chain and an
// activity-name chain, filled to their last line, then changed as a user changes them (a deleting
// key that joins two words, Ctrl+X, the edit menu's "Töröl" and "Kivág", a larger text size, a
// 20-point font from "Betűkészlet") and left (Tab, a click elsewhere, Esc, saved and reopened):
// what is stored is the text the editor accepted, every letter.

#include "app/CMainFrame.h"

#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlEditStd.h"
#include "controls/VyxEditRichCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "platform/ContainerKey.h"
#include "platform/ZipArchive.h"
#include "tests/app/FormRoadSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// How the full chain is changed before it is left.
enum class Change
{
    Backspace,   // Home, Ctrl+Right ×4, Backspace: the fourth and fifth words joined
    Delete,      // the same blank removed by Delete
    CtrlX,       // the blank selected and cut with Ctrl+X
    MenuClear,   // … removed by the edit menu's "Töröl"
    MenuCut,     // … cut by the edit menu's "Kivág"
    TextLarger,  // Nézet > Szövegméret > "Nagyobb", then a click into the chain, nothing typed
    TextLargest, // … "Legnagyobb"
    Font20,      // the edit menu's "Betűkészlet", size 20
};

// How the field is left.
enum class Leave
{
    Tab,
    Click,      // a click into another field
    Esc,
    SaveReopen, // Tab, Ctrl+S, closed and opened again
};

const char* ChangeName(Change c)
{
    switch (c) {
    case Change::Backspace: return "Backspace";
    case Change::Delete: return "Delete";
    case Change::CtrlX: return "Ctrl+X";
    case Change::MenuClear: return "Töröl";
    case Change::MenuCut: return "Kivág";
    case Change::TextLarger: return "Nagyobb";
    case Change::TextLargest: return "Legnagyobb";
    case Change::Font20: return "Betűkészlet 20";
    }
    return "?";
}

const char* LeaveName(Leave l)
{
    switch (l) {
    case Leave::Tab: return "Tab";
    case Leave::Click: return "click";
    case Leave::Esc: return "Esc";
    case Leave::SaveReopen: return "saved and reopened";
    }
    return "?";
}

class FormChainRoad : public CFormRoadFixture
{
protected:
    void TearDown() override
    {
        CVyxEditRichCtrl::s_fontChooser = m_chooser;
        CFormRoadFixture::TearDown();
    }
    // A user's copy of the sample (it carries its identifier, so Ctrl+S writes it in place) whose
    // name chain's first field has the SubType: the sample's own "Multiline" or the activity name.
    QString WriteChainCopy(const QString& name, int subType)
    {
        QString source = QStringLiteral(QUILLON_MINTA_VYX);
        if (subType != kEditMultiline) {
            source = m_folder.Path(QStringLiteral("tervezett-%1").arg(name));
            const bool designer = g_bDesignerMode;
            g_bDesignerMode = true;
            bool ok = false;
            {
                CKvrEditorDoc doc;
                if (doc.OnOpenDocument(QStringLiteral(QUILLON_MINTA_VYX))) {
                    if (auto* head = dynamic_cast<CVyxCtrlEdit*>(
                            doc.m_DesignerPages[0]->FindControlByName(QStringLiteral("Cégnév1"))))
                        head->m_eSubType = subType;
                    ok = doc.OnSaveDocument(source);
                }
            }
            g_bDesignerMode = designer;
            EXPECT_TRUE(ok);
        }
        const QString path = m_folder.Path(name);
        CZipArchive from;
        from.SetPassword(platform::ContainerObfuscation());
        EXPECT_TRUE(from.OpenFile(source));
        CZipWriter copy(platform::ContainerObfuscation());
        for (int i = 0; i < from.Count(); ++i) {
            if (from.GetFileName(i) == QStringLiteral("KvrDocID.txt"))
                continue;
            QByteArray bytes;
            from.ExtractToMemory(i, bytes);
            copy.Add(from.GetFileName(i), bytes);
        }
        copy.Add(QStringLiteral("KvrDocID.txt"), "5d2f8c61-3b7e-4a90-9c1d-7e6b2a0f8c35");
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = copy.Finish();
        EXPECT_EQ(out.write(bytes), bytes.size());
        return path;
    }
    CKvrEditorDoc* Open(const QString& path)
    {
        auto* doc = dynamic_cast<CKvrEditorDoc*>(m_frame->FileOpen(path, {}, 12011));
        QCoreApplication::processEvents();
        return doc;
    }
    void CloseFront()
    {
        if (m_frame->ActiveChild())
            m_frame->ActiveChild()->SetCloseWithoutAsking(true);
        m_frame->OnCmdMsg(CMainFrame::kCmdCloseWindow);
        testsupport::ProcessEventsUntil([&] { return m_frame->Children().empty(); });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static CVyxEditRichCtrl* Rich() { return qobject_cast<CVyxEditRichCtrl*>(Focus()); }
    // Words typed key by key from the start of the chain until a key is refused; the text the
    // editor holds then, without a blank at its end (opening a chain trims its value).
    QString Fill()
    {
        CVyxEditRichCtrl* rich = Rich();
        EXPECT_NE(rich, nullptr);
        if (!rich)
            return {};
        QTest::keyClick(rich, Qt::Key_A, Qt::ControlModifier);
        const QString words = QStringLiteral("Tükörfúrógép ");
        QString before;
        for (int typed = 0; typed < 2000; ++typed) {
            before = rich->toPlainText();
            Type(QString(words.at(typed % words.size())));
            if (rich->toPlainText() == before)
                break;
        }
        while (rich->toPlainText().endsWith(u' '))
            Key(Qt::Key_Backspace);
        EXPECT_GT(rich->toPlainText().size(), 3 * words.size()) << "the chain takes words";
        return rich->toPlainText();
    }
    // Selects the blank after the fourth word (Home, Ctrl+Right ×4, Left, Shift+Right).
    static void SelectFourthBlank()
    {
        Key(Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            Key(Qt::Key_Right, Qt::ControlModifier);
        Key(Qt::Key_Left);
        Key(Qt::Key_Right, Qt::ShiftModifier);
    }
    // The editor's edit menu opened as by the right mouse button and the item clicked.
    void MenuItem(int commandId)
    {
        CVyxEditRichCtrl* rich = Rich();
        ASSERT_NE(rich, nullptr);
        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* item = menu->findChild<QAction*>(QString::number(commandId));
            if (!item || !item->isEnabled()) {
                menu->close();
                return;
            }
            clicked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        const QPoint at = rich->cursorRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, rich->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rich->viewport(), &event);
        QCoreApplication::processEvents();
        // The offscreen platform gives the frame its activation back only when asked.
        if (QWidget* window = rich->window(); window && !window->isActiveWindow()) {
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        EXPECT_TRUE(clicked) << "the menu showed the item enabled";
    }

    std::function<bool(QFont&, QWidget*)> m_chooser = CVyxEditRichCtrl::s_fontChooser;
};

// Every way of changing a full chain, each left by Tab, and one row each left by a click, by Esc
// and saved and reopened; on the sample's name chain and on an activity-name chain.
TEST_F(FormChainRoad, WhatTheEditorAcceptedIsStoredEveryLetter)
{
    MakeFrame();
    const struct
    {
        Change change;
        Leave leave;
    } rows[] = {
        {Change::Backspace, Leave::Tab},   {Change::Delete, Leave::Tab},      {Change::CtrlX, Leave::Tab},
        {Change::MenuClear, Leave::Tab},   {Change::MenuCut, Leave::Tab},     {Change::TextLarger, Leave::Tab},
        {Change::TextLargest, Leave::Tab}, {Change::Font20, Leave::Tab},      {Change::Backspace, Leave::Click},
        {Change::Delete, Leave::Esc},      {Change::TextLargest, Leave::SaveReopen},
        {Change::Font20, Leave::SaveReopen},
    };
    for (const int subType : {int(kEditMultiline), int(kEditTeaorName)}) {
        const QString chain = subType == kEditMultiline ? QStringLiteral("név") : QStringLiteral("tevékenység");
        const QString master = WriteChainCopy(chain + QStringLiteral(".vyx"), subType);
        int n = 0;
        for (const auto& row : rows) {
            SCOPED_TRACE(QStringLiteral("%1: %2, %3")
                             .arg(chain, QString::fromUtf8(ChangeName(row.change)), QString::fromUtf8(LeaveName(row.leave)))
                             .toStdString());
            const QString path = m_folder.Path(QStringLiteral("%1-%2.vyx").arg(chain).arg(++n));
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(master, path));
            CKvrEditorDoc* doc = Open(path);
            ASSERT_NE(doc, nullptr);
            CVyxCtrl* head = Named(doc, QStringLiteral("Cégnév1"));
            ASSERT_NE(head, nullptr);
            ASSERT_NE(dynamic_cast<CVyxCtrlEditStdMulti*>(head), nullptr) << "one rich editor over the chain";
            if (subType == kEditTeaorName) {
                ASSERT_NE(dynamic_cast<CVyxCtrlEditStdTeaorName*>(head), nullptr) << "an activity-name field";
            }
            Click(head);
            ASSERT_NE(Rich(), nullptr);
            const QString full = Fill();
            m_services.ClearMessageBoxes();
            const int fontHeight = head->m_lf.lfHeight;

            switch (row.change) {
            case Change::Backspace:
                Key(Qt::Key_Home);
                for (int i = 0; i < 4; ++i)
                    Key(Qt::Key_Right, Qt::ControlModifier);
                Key(Qt::Key_Backspace);
                break;
            case Change::Delete:
                Key(Qt::Key_Home);
                for (int i = 0; i < 4; ++i)
                    Key(Qt::Key_Right, Qt::ControlModifier);
                Key(Qt::Key_Left);
                Key(Qt::Key_Delete);
                break;
            case Change::CtrlX:
                SelectFourthBlank();
                ASSERT_EQ(Rich()->textCursor().selectedText(), QStringLiteral(" "));
                Key(Qt::Key_X, Qt::ControlModifier);
                break;
            case Change::MenuClear:
            case Change::MenuCut:
                SelectFourthBlank();
                ASSERT_EQ(Rich()->textCursor().selectedText(), QStringLiteral(" "));
                MenuItem(row.change == Change::MenuClear ? CVyxEditRichCtrl::kRichCmdClear
                                                         : CVyxEditRichCtrl::kRichCmdCut);
                break;
            case Change::TextLarger:
            case Change::TextLargest:
                // The full value stored first; the text size then chosen from the menu, and
                // the chain entered again by a click.
                Key(Qt::Key_Tab);
                ASSERT_EQ(head->GetFullValue(), full);
                ASSERT_NE(m_frame->Action(row.change == Change::TextLarger ? kCmdTextLarger : kCmdTextLargest),
                          nullptr);
                m_frame->Action(row.change == Change::TextLarger ? kCmdTextLarger : kCmdTextLargest)->trigger();
                QCoreApplication::processEvents();
                Click(head);
                ASSERT_NE(Rich(), nullptr);
                EXPECT_EQ(Rich()->toPlainText(), full) << "the editor opens with the whole value";
                break;
            case Change::Font20:
                CVyxEditRichCtrl::s_fontChooser = [](QFont& font, QWidget*) {
                    font.setPointSize(20);
                    return true;
                };
                MenuItem(CVyxEditRichCtrl::kRichCmdFont);
                CVyxEditRichCtrl::s_fontChooser = m_chooser;
                break;
            }
            ASSERT_NE(Rich(), nullptr) << "still editing";
            const QString accepted = Rich()->toPlainText();
            if (row.change == Change::Font20 && head->m_lf.lfHeight == fontHeight) {
                // Refused: said so, in Hungarian.
                ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
                EXPECT_TRUE(m_services.MessageBoxes()[0].content.contains(QStringLiteral("betűkészlet")));
            }
            if (row.change == Change::TextLarger || row.change == Change::TextLargest) {
                EXPECT_EQ(accepted, full) << "nothing typed";
            }

            switch (row.leave) {
            case Leave::Tab:
                Key(Qt::Key_Tab);
                break;
            case Leave::Click:
                Click(Named(doc, QStringLiteral("Utca")));
                break;
            case Leave::Esc:
                Key(Qt::Key_Escape);
                break;
            case Leave::SaveReopen:
                Key(Qt::Key_Tab);
                ASSERT_TRUE(m_frame->OnCmdMsg(CMainFrame::kCmdFileSave));
                EXPECT_FALSE(doc->IsModified());
                CloseFront();
                doc = Open(path);
                ASSERT_NE(doc, nullptr);
                head = Named(doc, QStringLiteral("Cégnév1"));
                ASSERT_NE(head, nullptr);
                break;
            }
            EXPECT_EQ(head->GetFullValue(), accepted);
            CloseFront();
        }
    }
}

// The name typed key by key until a key is refused, at the normal text size, at "Nagyobb" and
// "Legnagyobb" and at a larger zoom (Nagyítás, twice): the same letters are taken each time,
// and Tab stores all of them.
TEST_F(FormChainRoad, TheTextSizeAndTheZoomRefuseNoTypingSoonerAndCutNothing)
{
    MakeFrame();
    const QString master = WriteChainCopy(QStringLiteral("méret.vyx"), kEditMultiline);
    const struct
    {
        const char* name;
        std::vector<int> commands;
    } looks[] = {
        {"Normál", {}},
        {"Nagyobb", {kCmdTextLarger}},
        {"Legnagyobb", {kCmdTextLargest}},
        {"Nagyítás ×2", {kCmdZoomIn, kCmdZoomIn}},
    };
    QString normal;
    int n = 0;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        const QString path = m_folder.Path(QStringLiteral("méret-%1.vyx").arg(++n));
        ASSERT_TRUE(QFile::copy(master, path));
        CKvrEditorDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        for (int command : look.commands) {
            ASSERT_NE(m_frame->Action(command), nullptr);
            m_frame->Action(command)->trigger();
            QCoreApplication::processEvents();
        }
        CVyxCtrl* head = Named(doc, QStringLiteral("Cégnév1"));
        ASSERT_NE(head, nullptr);
        Click(head);
        ASSERT_NE(Rich(), nullptr);
        const QString typed = Fill();
        if (normal.isEmpty())
            normal = typed;
        EXPECT_EQ(typed, normal) << "the same letters taken";
        Key(Qt::Key_Tab);
        EXPECT_EQ(head->GetFullValue(), typed);
        CloseFront();
    }
}

} // namespace
