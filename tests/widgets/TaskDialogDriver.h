#pragma once

// Drives task dialogs shown modally in a test: each queued action runs once on the next dialog
// that appears (found on the application's modal stack). A dialog that appears with no action
// queued, or stays open 20 s after its action, is ended with -99, so a broken test fails
// instead of hanging.

#include "widgets/CXTaskDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class CDialogDriver
{
public:
    CDialogDriver()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start();
    }

    void OnNext(std::function<void(CXTaskDialog&)> action) { m_actions.push_back(std::move(action)); }
    int Unexpected() const { return m_unexpected; }
    int Driven() const { return m_driven; }

    static void Key(QWidget& target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &press);
    }

private:
    void Poll()
    {
        auto* dialog = qobject_cast<CXTaskDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("driven").toBool())
            return;
        dialog->setProperty("driven", true);
        if (m_actions.empty()) {
            ++m_unexpected;
            dialog->done(-99);
            return;
        }
        auto action = std::move(m_actions.front());
        m_actions.pop_front();
        ++m_driven;
        QPointer<CXTaskDialog> guard(dialog);
        QTimer::singleShot(20000, dialog, [guard] {
            if (guard && guard->isVisible())
                guard->done(-99);
        });
        action(*dialog);
    }

    QTimer m_poll;
    std::deque<std::function<void(CXTaskDialog&)>> m_actions;
    int m_unexpected = 0;
    int m_driven = 0;
};
