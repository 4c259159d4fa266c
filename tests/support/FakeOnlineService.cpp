/*
 * Plays the online service for a client under test. The server's thread hands each request to
 * Answer, which decodes the parameters, records the call, then returns a scripted override or
 * routes on "cmd" and the path. Setters, recorders and Answer share m_mutex, since the test works
 * on another thread. Database commands need the token that Connect hands out, and a signed extract
 * needs the time from getTimestamp.
 */
#include "tests/support/FakeOnlineService.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <set>

namespace testsupport {

// Login, signing entry and extract are fixed from here on, so Answer reads them without the lock.
FakeOnlineService::FakeOnlineService(QString user, QString password, QString secretEntry, QByteArray extractXml)
    : m_user(std::move(user)), m_password(std::move(password)), m_secretEntry(std::move(secretEntry)),
      m_extractXml(std::move(extractXml))
{
    // Created last because its thread may call Answer at once, when the other members must be
    // ready; the lambda keeps this object's address.
    m_server = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest& r) { return Answer(r); }, true);
}

FakeOnlineService::~FakeOnlineService()
{
    // Joins the serving thread while the members Answer uses still exist.
    m_server->Stop();
}

void FakeOnlineService::Override(const QString& command, std::function<FakeHttpReply()> reply)
{
    std::lock_guard lock(m_mutex);
    if (reply)
        m_overrides[command] = std::move(reply);
    else
        m_overrides.remove(command);
}

std::vector<QMap<QString, QString>> FakeOnlineService::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<QByteArray> FakeOnlineService::Bodies() const
{
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

void FakeOnlineService::SetDatabases(const QByteArray& resultJson)
{
    std::lock_guard lock(m_mutex);
    m_databases = resultJson;
}

void FakeOnlineService::SetCenter(int dbNum, const QByteArray& resultJson)
{
    std::lock_guard lock(m_mutex);
    m_centers[dbNum] = resultJson;
}

void FakeOnlineService::SetHits(int total)
{
    std::lock_guard lock(m_mutex);
    m_hits = total;
}

void FakeOnlineService::SetFile(const QString& name, const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    m_files[name] = body;
}

// Counts from the recorded calls, so overridden and refused requests are included.
int FakeOnlineService::Count(const QString& command) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const QMap<QString, QString>& call : m_calls)
        n += call.value(QStringLiteral("cmd")) == command ? 1 : 0;
    return n;
}

QByteArray FakeOnlineService::JsonString(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            else
                out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

// The result is pasted in unescaped, so it must already be valid JSON: "[]" gives
// {"status":"OK","result":[]}.
FakeHttpReply FakeOnlineService::Ok(const QByteArray& resultJson)
{
    return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"result\":" + resultJson + "}",
                               "Content-Type: application/json\r\n");
}

FakeHttpReply FakeOnlineService::Answer(const FakeHttpRequest& request)
{
    // The parameters, decoded; the raw pairs form the signing set the client should have used.
    QMap<QString, QString> params;
    // The set sorts the entries, so the order in which the client sent its parameters does not
    // affect the expected hash.
    std::set<QString> signing;
    for (const QByteArray& pair : request.body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // Pieces without "=" are dropped, such as the single empty piece that an empty body splits
        // into.
        if (eq < 0)
            continue;
        const QString name = QString::fromUtf8(pair.left(eq));
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
        // A repeated name keeps its last value here, while the signing set keeps each distinct
        // pair.
        params.insert(name, value);
        // The hash cannot cover itself. Entries hold the decoded value: "nev=a%20b" signs as
        // "nev=a b".
        if (name != QStringLiteral("hash"))
            signing.insert(name + u'=' + value);
    }
    const QString command = params.value(QStringLiteral("cmd"));
    std::function<FakeHttpReply()> override;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(params);
        m_bodies.push_back(request.body);
        // Copied so that it can run after the lock is released; without an override this is an
        // empty function.
        override = m_overrides.value(command);
    }
    // Runs unlocked, so a reply function may itself call Count or Calls without deadlock. It comes
    // before the path, token and signature checks, which therefore don't apply to it.
    if (override)
        return override();

    if (command == QStringLiteral("Connect")) {
        if (request.target != "/mobil/")
            return FakeHttpReply::Make(404, "not here");
        // Both outcomes are HTTP 200, so only the JSON status tells them apart; the token sits
        // beside the status, not inside a "result".
        if (params.value(QStringLiteral("user")) == m_user && params.value(QStringLiteral("pass")) == m_password)
            return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"token\":\"tok-7f3a\"}");
        return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"LOGIN\",\"message\":\"Hibás belépés\"}");
    }
    static const QStringList contentsCommands = {QStringLiteral("GetDatabases"), QStringLiteral("GetCenter"),
                                                 QStringLiteral("GetTextResults"), QStringLiteral("GetFile")};
    if (contentsCommands.contains(command)) {
        if (request.target != "/mobil/")
            return FakeHttpReply::Make(404, "not here");
        if (params.value(QStringLiteral("token")) != QStringLiteral("tok-7f3a"))
            return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"TOKEN\",\"message\":\"Lejárt munkamenet\"}");
        // Held until the reply is built, so a setter cannot change the data halfway.
        std::lock_guard lock(m_mutex);
        if (command == QStringLiteral("GetDatabases"))
            return Ok(m_databases);
        if (command == QStringLiteral("GetCenter")) {
            const int db = params.value(QStringLiteral("dbnum")).toInt();
            // The file name must match the number as well: dbnum 3 needs "3cent_irat.mn1".
            if (!m_centers.contains(db)
                || params.value(QStringLiteral("filename")) != QString::number(db) + QStringLiteral("cent_irat.mn1"))
                return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"DB\",\"message\":\"Nincs ilyen\"}");
            return Ok(m_centers.value(db));
        }
        if (command == QStringLiteral("GetTextResults")) {
            const int from = params.value(QStringLiteral("from")).toInt();
            const int pieces = params.value(QStringLiteral("pieces")).toInt();
            QByteArray items;
            // "from" counts from 0, the document names from 1: with 25 hits, from=20 and pieces=10
            // give DOC21.doc to DOC25.doc. Starting past the end gives an empty list with the full
            // hit-count.
            for (int i = from; i < std::min(from + pieces, m_hits); ++i)
                items += QByteArray(items.isEmpty() ? "" : ",") + "{\"docid\":\"DOC" + QByteArray::number(i + 1)
                         + ".doc\",\"azcim\":\"C\u00edm " + QByteArray::number(i + 1)
                         + "\",\"jszcim\":\"\",\"dbnum\":\"1\"}";
            return Ok("{\"hit-count\":" + QByteArray::number(m_hits) + ",\"items\":[" + items + "]}");
        }
        const QString name = params.value(QStringLiteral("filename"));
        if (!m_files.contains(name))
            return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"FILE\",\"message\":\"Nincs jogosultság\"}");
        // Only GetFile gets this far. Its bytes go out bare, without the JSON envelope that the
        // error replies use.
        return FakeHttpReply::Make(200, m_files.value(name), "Content-Type: application/octet-stream\r\n");
    }
    if (request.target != "/mobil/sorbel")
        return FakeHttpReply::Make(404, "not here");
    if (command == QStringLiteral("getTimestamp"))
        return Ok("{\"timestamp\":\"20261214093000\"}");
    if (command == QStringLiteral("getCegkivonat")) {
        // The secret entry is sorted in among the parameters, not appended. An entry "m=ff" gives
        // the MD5 input "cmd=getCegkivonat&m=ff&timestamp=20261214093000", and the hash must be
        // lower-case hex.
        signing.insert(m_secretEntry);
        QStringList ordered(signing.begin(), signing.end());
        const QByteArray expected =
            QCryptographicHash::hash(ordered.join(u'&').toLatin1(), QCryptographicHash::Md5).toHex();
        // Even a correctly computed hash is refused unless it was made with the timestamp that
        // getTimestamp returns.
        if (params.value(QStringLiteral("hash")).toLatin1() != expected
            || params.value(QStringLiteral("timestamp")) != QStringLiteral("20261214093000"))
            return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"SIGN\",\"message\":\"Hibás aláírás\"}");
        return Ok(JsonString(QString::fromUtf8(m_extractXml)));
    }
    return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"CMD\"}");
}

} // namespace testsupport
