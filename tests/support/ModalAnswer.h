#pragma once

// Answers a modal dialog as a user does, once the dialog is up: for tests whose command opens a
// dialog and waits in its loop.

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>

namespace testsupport {

// Answers the next modal dialog of the class once it is shown (the timer that waits for it is
// owned by the application and deletes itself after the answer).
template <typename Dialog>
void AnswerNextModal(std::function<void(Dialog&)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

} // namespace testsupport
