#pragma once

// The program's frame (offscreen) for the form-road tests: a frame as the program shows it, the
// page window of the form in front, and the user's input as key events on the focused widget
// and clicks on the page window.

#include "app/CMainFrame.h"

#include "controls/VyxCtrl.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "platform/AppServices.h"
#include "platform/HeadlessAppServices.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

class CFormRoadFixture : public ::testing::Test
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
        m_frame.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_bDesignerMode = false;
        platform::SetAppServices(m_previous);
    }
    void MakeFrame(bool documentServer = false)
    {
        m_frame = std::make_unique<CMainFrame>(QStringLiteral("Quillon"), documentServer);
        ASSERT_TRUE(m_frame->OnCreate());
        m_frame->resize(1200, 900);
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    // The page window of the form in front; null when none.
    CKvrEditorPageDlg* Window() const
    {
        CKvrEditorView* view = m_frame ? m_frame->ActiveFormView() : nullptr;
        return view ? view->PageWindow() : nullptr;
    }
    // The first control of the name on any page; null when none.
    static CVyxCtrl* Named(const CKvrEditorDoc* doc, const QString& name)
    {
        for (CDocPageSettings* page : doc->m_DocumentPages)
            if (CVyxCtrl* c = page->FindControlByName(name))
                return c;
        return nullptr;
    }
    // A click at the control's centre on the page window.
    void Click(CVyxCtrl* control)
    {
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(Window(), Qt::LeftButton, {}, control->GetRect().Normalized().ToQRect().center());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static bool IsEditor(const QWidget* w) { return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w); }
    // Each character as a key press with its text, as a Hungarian keyboard layout delivers it; a
    // line break as Return.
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
    // A key on the focused widget; what the page posts to itself runs before the next step.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = Focus();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, mods);
        QCoreApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Ctrl+P on the page window, answered in the print dialog as a user does on a machine
    // without printers: the PDF entry, the file name, Nyomtatás. The printer names the dialog
    // offered go to printers; false when no print dialog came.
    bool PrintToPdf(const QString& pdf, QStringList* printers = nullptr)
    {
        bool handled = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            handled = true;
            auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            if (!list) {
                dialog->reject();
                return;
            }
            if (printers) {
                printers->clear();
                for (int i = 0; i < list->count(); ++i)
                    *printers << list->itemText(i);
            }
            // The PDF entry is the list's last one.
            list->setCurrentIndex(list->count() - 1);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename")); name && !pdf.isEmpty())
                name->setText(pdf);
            if (auto* all = dialog->findChild<QRadioButton*>(QStringLiteral("printAll")))
                all->setChecked(true);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            if (!buttons || !buttons->button(QDialogButtonBox::Ok)) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Window()->setFocus();
        QTest::keyClick(Window(), Qt::Key_P, Qt::ControlModifier);
        QCoreApplication::processEvents();
        return handled;
    }
    // The save questions asked so far.
    QStringList SaveQuestions() const
    {
        QStringList out;
        for (const auto& box : m_services.MessageBoxes())
            if (box.mainInstruction.startsWith(QStringLiteral("Menti a(z) '")))
                out << box.mainInstruction;
        return out;
    }

    testsupport::CTempFolder m_folder;
    platform::CHeadlessAppServices m_services{m_folder.Path(QStringLiteral("profile.ini"))};
    platform::IAppServices* m_previous = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

// The frame's designer switch as the user clicks it (Nézet > Tervezői eszközök), once the frame
// enables it.
inline void SwitchDesigner(CMainFrame& frame)
{
    QAction* designer = frame.Action(CMainFrame::kCmdDesignerMode);
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(testsupport::ProcessEventsUntil([&] {
        frame.UpdateCommandUI();
        return designer->isEnabled();
    }));
    designer->trigger();
    QCoreApplication::processEvents();
}
