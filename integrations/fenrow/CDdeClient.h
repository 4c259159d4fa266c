#pragma once

// The client of the older document program on the session bus. Its service and topic name the
// peer's bus name ("Fenrow" and "Pemdor": "Fenrow.Pemdor"); a request is the peer's method
// Request(topic, item) → ay on the object "/Fenrow/Pemdor", interface "Fenrow.Pemdor". The peer
// counts only when a process of our own user owns the name.

#include <QDBusConnection>
#include <QString>

class CDdeClient
{
public:
    // A request waits at most this long (the older program shows its own dialogs meanwhile).
    static constexpr int kRequestTimeoutMs = 600000;
    // Longer command texts are cut to 254 characters and a closing '"'.
    static constexpr int kMaxCommandLength = 255;

    // Looks whether the peer is there (IsAvailable).
    CDdeClient(const QString& service, const QString& topic,
               const QDBusConnection& bus = QDBusConnection::sessionBus());

    bool IsAvailable() const { return m_available; }
    // Sends the command as the request's item and waits for the answer while the window keeps
    // painting (user input is held back). The reply (emptied first) per DecodeReply. False when
    // the peer is not available, does not answer within the time-out, or answers with an error.
    bool Request(const QString& topic, const QString& command, QString* reply = nullptr,
                 int timeoutMs = kRequestTimeoutMs);

    // The command as it is sent: at most kMaxCommandLength characters.
    static QString LimitCommand(const QString& command);
    // An answer of even size whose second byte is 0 is UTF-16 (little-endian), any other
    // Windows-1250; either ends at its first zero character.
    static QString DecodeReply(const QByteArray& data);

    // The bus name of a service and topic ("<service>.<topic>") and its object path.
    static QString BusName(const QString& service, const QString& topic);
    static QString ObjectPath(const QString& service, const QString& topic);

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_busName;
    QString m_path;
    bool m_available = false;
};
