#pragma once

// Answers the file dialogs a test is about to open, as a user does: each name typed into the
// dialog's name box over what it proposes, then Enter; an empty name presses Mégse. A dialog
// shown again (after "Nem" to the overwrite question) takes the next name.

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

inline void TypeIntoFileDialogs(QStringList names)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto pending = std::make_shared<QStringList>(std::move(names));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pending] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || pending->isEmpty())
            return;
        const QString name = pending->takeFirst();
        if (pending->isEmpty()) {
            timer->stop();
            timer->deleteLater();
        }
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
        edit->selectAll();
        QTest::keyClicks(edit, name);
        // The completion list the typing opened is closed first, as a click beside it does.
        if (edit->completer() && edit->completer()->popup()->isVisible())
            edit->completer()->popup()->hide();
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
}

} // namespace testsupport
