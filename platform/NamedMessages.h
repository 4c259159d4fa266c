#pragma once

// Named messages between threads, frames and dialogs ("RM_…"): each name is registered once
// and gets a number that stays the same for the whole run; a message posted from any thread
// is delivered on the main thread, in the order of posting.

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// The number of a named message; the same name always gives the same number (0xC000 and up).
// Thread-safe. An empty name gives 0.
int RegisterNamedMessage(const QString& name);
// The name registered under the number; empty when none.
QString NamedMessageName(int message);

// The event that carries a named message to a QObject.
class CNamedMessageEvent : public QEvent
{
public:
    CNamedMessageEvent(int message, std::uintptr_t wParam, std::intptr_t lParam);
    static QEvent::Type EventType(); // registered once

    int Message() const { return m_message; }
    std::uintptr_t WParam() const { return m_wParam; }
    std::intptr_t LParam() const { return m_lParam; }

private:
    int m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// Posts a named message to a window or other object: delivered through its event() as a
// CNamedMessageEvent in the object's thread. False when the target is null.
bool PostNamedMessage(QObject* target, int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// The main thread's message queue: handlers subscribe by message number; PostThreadMessage
// posts to it from any thread. Handlers run on the main thread in posting order; a handler
// that throws is logged and the others still run. Needs a QCoreApplication to deliver.
class CMainThreadMessages : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(std::uintptr_t wParam, std::intptr_t lParam)>;

    // The one instance, living in the main thread (created on first use).
    static CMainThreadMessages& Instance();

    // Adds a handler; returns a cookie for Unsubscribe. Meant for the main thread (safe from
    // any). A handler unsubscribed while a message is being delivered is not called again,
    // not even for that message.
    int Subscribe(int message, Handler handler);
    // Removes the handler; an unknown cookie is ignored.
    void Unsubscribe(int cookie);
    // Posts to the main thread; false when no application object exists.
    bool Post(int message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

protected:
    bool event(QEvent* e) override;

private:
    CMainThreadMessages();
    struct Entry { int cookie; int message; Handler handler; };
    bool IsSubscribed(int cookie) const;

    mutable std::mutex m_mutex; // guards m_handlers and m_nextCookie
    std::vector<Entry> m_handlers;
    int m_nextCookie = 1;
};

// Texts that travel with a posted message: the sender keeps them here under a number that goes in
// wParam, the receiver takes them out once. Any thread. An unknown number gives an empty list.
std::uintptr_t PutPostedTexts(const QStringList& texts);
QStringList TakePostedTexts(std::uintptr_t id);

} // namespace platform
