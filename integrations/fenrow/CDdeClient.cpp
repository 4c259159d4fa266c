/*
 * Sends requests to the older document program over D-Bus and turns its byte answers into text.
 * The constructor derives the bus name and object path from service and topic and decides once
 * whether the peer counts; Request relies on that result, so a peer that starts later needs a new
 * object. Request cuts the command, waits in a local event loop and decodes the answer.
 */
#include "integrations/fenrow/CDdeClient.h"

#include "core/Trace.h"
#include "platform/CodePages.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QEventLoop>

#include <unistd.h>

CDdeClient::CDdeClient(const QString& service, const QString& topic, const QDBusConnection& bus)
    : m_bus(bus), m_service(service), m_busName(BusName(service, topic)), m_path(ObjectPath(service, topic))
{
    if (!m_bus.isConnected())
        return;
    QDBusConnectionInterface* names = m_bus.interface();
    if (!names)
        return;
    // A name that nobody holds ends the check here without a trace; the trace below is for a name
    // that is held but whose owner is not confirmed as our user.
    const QDBusReply<bool> registered = names->isServiceRegistered(m_busName);
    if (!registered.isValid() || !registered.value())
        return;
    // Only a peer of our own user: another user's process could read what we hand over.
    const QDBusReply<uint> uid = names->serviceUid(m_busName);
    m_available = uid.isValid() && uid.value() == uint(geteuid());
    if (!m_available)
        TracePrint(u"CDdeClient: %s is not owned by this user", m_busName);
}

QString CDdeClient::BusName(const QString& service, const QString& topic)
{
    return service + u'.' + topic;
}

QString CDdeClient::ObjectPath(const QString& service, const QString& topic)
{
    return u'/' + service + u'/' + topic;
}

QString CDdeClient::LimitCommand(const QString& command)
{
    if (command.size() <= kMaxCommandLength)
        return command;
    // With 300 characters the first 254 are kept and a quote is added, 255 in all, so the quoted
    // argument at the end stays closed.
    return command.left(kMaxCommandLength - 1) + u'"';
}

QString CDdeClient::DecodeReply(const QByteArray& data)
{
    QString text;
    // The size tests come first so that data[1] is read only when it exists. Bytes 41 00 42 00
    // give "AB" as UTF-16; 41 42 have a second byte other than 0 and go through the code page.
    if (data.size() % 2 == 0 && data.size() >= 2 && data[1] == 0) {
        text.resize(data.size() / 2);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(uchar(data[2 * i]) | (uchar(data[2 * i + 1]) << 8)));
    } else {
        text = platform::Cp1250ToWide(data);
    }
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

bool CDdeClient::Request(const QString& topic, const QString& command, QString* reply, int timeoutMs)
{
    if (reply)
        reply->clear();
    if (!m_available)
        return false;
    // The bus name is passed twice because the peer's interface bears the same name.
    QDBusMessage message = QDBusMessage::createMethodCall(m_busName, m_path, m_busName, QStringLiteral("Request"));
    message << topic << LimitCommand(command);
    // Asynchronous, with a local loop: the window keeps painting during a long wait, while the
    // user's input waits until the answer is in.
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(message, timeoutMs));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Timers and other events that are not user input still run in here, so other code of the
        // program may run before Request returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QDBusPendingReply<QByteArray> answer = watcher;
    // A time-out and an answer of another type than a byte array also arrive as errors; the reply
    // then stays empty.
    if (answer.isError()) {
        TracePrint(u"CDdeClient::Request failed: %s", answer.error().message());
        return false;
    }
    if (reply)
        *reply = DecodeReply(answer.value());
    return true;
}
