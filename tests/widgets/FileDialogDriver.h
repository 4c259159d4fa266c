#pragma once

// Answers the file dialogs a test is about to open, as a user does: each name typed into the
// dialog's name box over what it proposes, then Enter; an empty name presses Mégse, a lone "\n"
// presses Enter on the box as it stands. A dialog shown again (after "Nem" to the overwrite
// question) takes the next name. seen (when set) looks at each dialog first. The driver (a timer
// of the application) ends itself after the last name; a test that gave names for dialogs that
// may not come deletes it.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

inline QTimer* TypeIntoFileDialogs(QStringList names, std::function<void(QFileDialog&)> seen = {})
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto pending = std::make_shared<QStringList>(std::move(names));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pending, seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || pending->isEmpty())
            return;
        const QString name = pending->takeFirst();
        if (pending->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
        if (seen)
            seen(*dialog);
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // The name box holds the focus as the user's click gives it: only then does typing take
        // the proposed file's selection away.
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        edit->setFocus();
        QCoreApplication::processEvents();
        EXPECT_TRUE(edit->hasFocus());
        if (name == u"\n") {
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
        edit->selectAll();
        // Each character as a key press with its text: a Hungarian keyboard's "ő" has no key
        // code QTest knows.
        for (QChar c : name) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
        // The completion list the typing opened is closed first, as a click beside it does.
        if (edit->completer() && edit->completer()->popup()->isVisible())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
    return timer;
}

} // namespace testsupport
