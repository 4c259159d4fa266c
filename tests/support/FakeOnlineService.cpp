#include "tests/support/FakeOnlineService.h"

#include <QCryptographicHash>
#include <QStringList>

#include <set>

namespace testsupport {

FakeOnlineService::FakeOnlineService(QString user, QString password, QString secretEntry, QByteArray extractXml)
    : m_user(std::move(user)), m_password(std::move(password)), m_secretEntry(std::move(secretEntry)),
      m_extractXml(std::move(extractXml))
{
    m_server = std::make_unique<FakeHttpServer>([this](const FakeHttpRequest& r) { return Answer(r); }, true);
}

FakeOnlineService::~FakeOnlineService()
{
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

FakeHttpReply FakeOnlineService::Ok(const QByteArray& resultJson)
{
    return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"result\":" + resultJson + "}",
                               "Content-Type: application/json\r\n");
}

FakeHttpReply FakeOnlineService::Answer(const FakeHttpRequest& request)
{
    // The parameters, decoded; the raw pairs form the signing set the client should have used.
    QMap<QString, QString> params;
    std::set<QString> signing;
    for (const QByteArray& pair : request.body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = QString::fromUtf8(pair.left(eq));
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
        params.insert(name, value);
        if (name != QStringLiteral("hash"))
            signing.insert(name + u'=' + value);
    }
    const QString command = params.value(QStringLiteral("cmd"));
    std::function<FakeHttpReply()> override;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(params);
        m_bodies.push_back(request.body);
        override = m_overrides.value(command);
    }
    if (override)
        return override();

    if (command == QStringLiteral("Connect")) {
        if (request.target != "/mobil/")
            return FakeHttpReply::Make(404, "not here");
        if (params.value(QStringLiteral("user")) == m_user && params.value(QStringLiteral("pass")) == m_password)
            return FakeHttpReply::Make(200, "{\"status\":\"OK\",\"token\":\"tok-7f3a\"}");
        return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"LOGIN\",\"message\":\"Hibás belépés\"}");
    }
    if (request.target != "/mobil/sorbel")
        return FakeHttpReply::Make(404, "not here");
    if (command == QStringLiteral("getTimestamp"))
        return Ok("{\"timestamp\":\"20261214093000\"}");
    if (command == QStringLiteral("getCegkivonat")) {
        signing.insert(m_secretEntry);
        QStringList ordered(signing.begin(), signing.end());
        const QByteArray expected =
            QCryptographicHash::hash(ordered.join(u'&').toLatin1(), QCryptographicHash::Md5).toHex();
        if (params.value(QStringLiteral("hash")).toLatin1() != expected
            || params.value(QStringLiteral("timestamp")) != QStringLiteral("20261214093000"))
            return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"SIGN\",\"message\":\"Hibás aláírás\"}");
        return Ok(JsonString(QString::fromUtf8(m_extractXml)));
    }
    return FakeHttpReply::Make(200, "{\"status\":\"ERROR\",\"errorcode\":\"CMD\"}");
}

} // namespace testsupport
