/*
 * Keeps a two-way table of names and numbers, and carries numbered messages with two integer
 * arguments through Qt's event queue. RegisterNamedMessage turns a name into a number;
 * PostNamedMessage wraps that number in an event for one given object, while Post sends it to the
 * shared CMainThreadMessages object, whose event() calls the handlers subscribed to the number.
 * Longer text does not fit the two integers, so PutPostedTexts stores it under an id that travels
 * as an argument and TakePostedTexts collects it. The name table, the handler list and the mailbox
 * each have their own mutex.
 */
#include "platform/NamedMessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QtDebug>

#include <exception>
#include <map>

namespace platform {

namespace {

// Registered names get the numbers 0xC000 to 0xFFFF, as the system hands them out.
constexpr int kFirstNamedMessage = 0xC000;
constexpr int kLastNamedMessage = 0xFFFF;

// Both containers change together under the mutex: names grows by one for each entry in numbers
// and never shrinks, so a number stays valid as an index for the whole run.
struct CNameTable
{
    std::mutex mutex;
    QHash<QString, int> numbers;
    std::vector<QString> names; // index = number - kFirstNamedMessage
};

CNameTable& Names()
{
    static CNameTable table;
    return table;
}

} // namespace

int RegisterNamedMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    CNameTable& table = Names();
    std::lock_guard lock(table.mutex);
    const auto found = table.numbers.constFind(name);
    if (found != table.numbers.constEnd())
        return found.value();
    // The first name gets 0xC000, the third 0xC002. The range holds 16384 names; after that a new
    // name gives 0 and is not stored, while known names are still found by the lookup above.
    const int number = kFirstNamedMessage + static_cast<int>(table.names.size());
    if (number > kLastNamedMessage)
        return 0;
    table.numbers.insert(name, number);
    table.names.push_back(name);
    return number;
}

QString NamedMessageName(int message)
{
    CNameTable& table = Names();
    std::lock_guard lock(table.mutex);
    // Widened before subtracting, because a strongly negative message would overflow an int here.
    const long long index = static_cast<long long>(message) - kFirstNamedMessage;
    if (index < 0 || index >= static_cast<long long>(table.names.size()))
        return {};
    return table.names[static_cast<std::size_t>(index)];
}

CNamedMessageEvent::CNamedMessageEvent(int message, std::uintptr_t wParam, std::intptr_t lParam)
    : QEvent(EventType())
    , m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
{
}

QEvent::Type CNamedMessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostNamedMessage(QObject* target, int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!target)
        return false;
    // The event must come from new: postEvent takes ownership and Qt deletes it after delivery.
    QCoreApplication::postEvent(target, new CNamedMessageEvent(message, wParam, lParam));
    return true;
}

CMainThreadMessages::CMainThreadMessages() = default;

// Created on first use and never destroyed: worker threads may still post while the program
// shuts down. Whatever thread asks first, the object is handed to the application's thread,
// where its events are delivered.
CMainThreadMessages& CMainThreadMessages::Instance()
{
    static CMainThreadMessages* const instance = [] {
        auto* created = new CMainThreadMessages();
        // An object can be moved only from the thread it lives in, which here is the creating
        // thread running this lambda.
        if (const QCoreApplication* app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *instance;
}

int CMainThreadMessages::Subscribe(int message, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Cookies count up from 1 and are not reused after Unsubscribe, so a stale cookie cannot
    // remove another owner's handler.
    const int cookie = m_nextCookie++;
    m_handlers.push_back({cookie, message, std::move(handler)});
    return cookie;
}

void CMainThreadMessages::Unsubscribe(int cookie)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_handlers, [cookie](const Entry& entry) { return entry.cookie == cookie; });
}

bool CMainThreadMessages::IsSubscribed(int cookie) const
{
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_handlers)
        if (entry.cookie == cookie)
            return true;
    return false;
}

bool CMainThreadMessages::Post(int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!QCoreApplication::instance())
        return false;
    QCoreApplication::postEvent(this, new CNamedMessageEvent(message, wParam, lParam));
    return true;
}

// Handlers run from a copy of the list, so that they may subscribe and unsubscribe; one that
// was unsubscribed meanwhile (its owner may be gone) is skipped. No exception leaves the
// event handler.
bool CMainThreadMessages::event(QEvent* e)
{
    if (e->type() != CNamedMessageEvent::EventType())
        return QObject::event(e);

    const auto* named = static_cast<const CNamedMessageEvent*>(e);
    std::vector<Entry> handlers;
    {
        // The lock covers the copying alone. The mutex is not recursive, so a handler calling
        // Subscribe or Unsubscribe while it was held would deadlock.
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_handlers)
            if (entry.message == named->Message())
                handlers.push_back(entry);
    }
    for (const Entry& entry : handlers) {
        // Asked again before each call, since an earlier handler may have removed this one. A
        // handler added during delivery is not in the copy and first sees the next message.
        if (!IsSubscribed(entry.cookie))
            continue;
        try {
            entry.handler(named->WParam(), named->LParam());
        } catch (const std::exception& ex) {
            qWarning("Named message %s (0x%X): a handler threw: %s",
                     qUtf8Printable(NamedMessageName(named->Message())), named->Message(), ex.what());
        } catch (...) {
            qWarning("Named message %s (0x%X): a handler threw an unknown exception",
                     qUtf8Printable(NamedMessageName(named->Message())), named->Message());
        }
    }
    return true;
}

namespace {

struct CPostedTextMailbox
{
    std::mutex mutex;
    std::uintptr_t next = 0;
    std::map<std::uintptr_t, QStringList> texts;
};

CPostedTextMailbox& PostedTextMailbox()
{
    static CPostedTextMailbox box;
    return box;
}

} // namespace

std::uintptr_t PutPostedTexts(const QStringList& texts)
{
    CPostedTextMailbox& box = PostedTextMailbox();
    std::lock_guard lock(box.mutex);
    // Ids start at 1, so the default wParam of 0 finds no texts.
    const std::uintptr_t id = ++box.next;
    box.texts.emplace(id, texts);
    return id;
}

QStringList TakePostedTexts(std::uintptr_t id)
{
    CPostedTextMailbox& box = PostedTextMailbox();
    std::lock_guard lock(box.mutex);
    const auto it = box.texts.find(id);
    if (it == box.texts.end())
        return {};
    // Moved out before the erase, which destroys the entry. A second take of the same id gives an
    // empty list, so with several handlers for one message the first to take gets the texts.
    QStringList texts = std::move(it->second);
    box.texts.erase(it);
    return texts;
}

} // namespace platform
