#pragma once

// The online service as the client meets it, on a FakeHttpServer with TLS: "Connect" and the
// legal-database commands ("GetDatabases", "GetCenter", "GetTextResults", "GetFile") under the
// object name, "getTimestamp" and the signed "getCegkivonat" under "sorbel". Replies can be
// replaced per command to send broken answers; requests are kept and counted.

#include "tests/support/FakeHttpServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace testsupport {

class FakeOnlineService
{
public:
    // user/password: the accepted login; secretEntry: the signing entry ("name=hex") the
    // service checks "hash" with; extractXml: the company extract answered for any number.
    FakeOnlineService(QString user, QString password, QString secretEntry, QByteArray extractXml);
    ~FakeOnlineService();

    unsigned short Port() const { return m_server->Port(); }
    FakeHttpServer& Server() { return *m_server; }

    // A reply that replaces the service's answer to the command ("Connect", "getTimestamp",
    // "getCegkivonat"); an empty function restores the service's own.
    void Override(const QString& command, std::function<FakeHttpReply()> reply);
    // The decoded parameters of every request, in order.
    std::vector<QMap<QString, QString>> Calls() const;
    // The parameters of every request in the order they were sent (raw "name=encoded value").
    std::vector<QByteArray> Bodies() const;

    // The legal-database commands (under the object name, the session token required):
    // "GetDatabases" answers the result given here, "GetCenter" the result stored for its dbnum
    // (an error for others), "GetTextResults" hits items from..from+pieces-1 of the total given
    // (each {docid "doc<n>.doc", azcim "Cím <n>", jszcim "", dbnum "1"}), "GetFile" the bytes
    // stored for the file name (an error reply for others).
    void SetDatabases(const QByteArray& resultJson);
    void SetCenter(int dbNum, const QByteArray& resultJson);
    void SetHits(int total);
    void SetFile(const QString& name, const QByteArray& body);
    // How many requests of the command came in.
    int Count(const QString& command) const;

    // The JSON string literal of a text.
    static QByteArray JsonString(const QString& text);
    // "status":"OK" with the result member given as JSON.
    static FakeHttpReply Ok(const QByteArray& resultJson);

private:
    FakeHttpReply Answer(const FakeHttpRequest& request);

    QString m_user;
    QString m_password;
    QString m_secretEntry;
    QByteArray m_extractXml;
    mutable std::mutex m_mutex;
    QMap<QString, std::function<FakeHttpReply()>> m_overrides;
    std::vector<QMap<QString, QString>> m_calls;
    std::vector<QByteArray> m_bodies;
    QByteArray m_databases = "[]";
    QMap<int, QByteArray> m_centers;
    int m_hits = 0;
    QMap<QString, QByteArray> m_files;
    std::unique_ptr<FakeHttpServer> m_server;
};

} // namespace testsupport
