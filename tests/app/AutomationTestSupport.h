#pragma once

// A session bus of the test's own (dbus-daemon started and stopped by the test), clients on
// connections of their own that call asynchronously, and a recorder of the automation events a
// client receives.

#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <utility>
#include <vector>

namespace automationtest {

// One dbus-daemon with the session configuration, killed with the object. extra is added to
// the daemon's environment, which programs it starts for activation inherit.
class CPrivateBus
{
public:
    explicit CPrivateBus(const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~CPrivateBus()
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
    const QString& Address() const { return m_address; }
    // A new connection of its own to this bus.
    QDBusConnection Connect(const QString& name)
    {
        const QString unique = name + QStringLiteral("-") + QString::number(qintptr(this));
        m_connections << unique;
        return QDBusConnection::connectToBus(m_address, unique);
    }
    // Leaves the bus: the handle is emptied first, the connection closes with its last handle.
    void Disconnect(QDBusConnection& connection)
    {
        const QString name = connection.name();
        connection = QDBusConnection(QString());
        m_connections.removeAll(name);
        QDBusConnection::disconnectFromBus(name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// Calls a method without blocking and runs the event loop until the answer came.
inline QDBusMessage Call(QDBusConnection& connection, const QString& path, const QString& iface,
                         const QString& member, const QVariantList& args = {},
                         const QString& service = QStringLiteral("Quillon.Application"))
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, member);
    message.setArguments(args);
    QDBusPendingCall pending = connection.asyncCall(message, 120000);
    testsupport::ProcessEventsUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

// The events one client received, in order: (event name, path).
class CEventRecorder : public QObject
{
    Q_OBJECT
public:
    std::vector<std::pair<QString, QString>> events;

    // Listens to the events of the object on the connection.
    bool Listen(QDBusConnection& connection, const QString& objectPath)
    {
        const QString iface = QStringLiteral("Quillon._IQuillonApplicationEvents");
        return connection.connect({}, objectPath, iface, QStringLiteral("CloseDocToTovik"), this,
                                  SLOT(OnClose(QString))) &&
               connection.connect({}, objectPath, iface, QStringLiteral("SaveAsDocToTovik"), this,
                                  SLOT(OnSaveAs(QString))) &&
               connection.connect({}, objectPath, iface, QStringLiteral("SaveDocToTovik"), this,
                                  SLOT(OnSave(QString)));
    }

public slots:
    void OnClose(const QString& path) { events.emplace_back(QStringLiteral("CloseDocToTovik"), path); }
    void OnSaveAs(const QString& path) { events.emplace_back(QStringLiteral("SaveAsDocToTovik"), path); }
    void OnSave(const QString& path) { events.emplace_back(QStringLiteral("SaveDocToTovik"), path); }
};

} // namespace automationtest
