#include "integrations/http/DownloadFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool DownloadFileIsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'\\') && !name.contains(QChar(0)) && !name.contains(u'/');
}

} // namespace

int DownloadFile(const QString& url, QString& localPath, const QString& folder, int receiveTimeoutSeconds,
                 KvrWindowProgress* progress, const ProxySettings* proxy, bool lowerCase)
{
    QString base = folder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral(".");
    const QString name = url.mid(url.lastIndexOf(u'/') + 1);
    localPath = base + u'/' + name;
    if (!DownloadFileIsPlainName(name))
        return 2;
    if (QFileInfo::exists(localPath))
        return 0;

    // The host is the text after the first "//" up to the next "/"; the path is the rest.
    const qsizetype slashes = url.indexOf(QStringLiteral("//"));
    if (slashes < 0)
        return 2;
    const QString scheme = url.left(slashes).toLower();
    const bool secure = scheme == QStringLiteral("https:");
    if (!secure && scheme != QStringLiteral("http:"))
        return 2;
    const qsizetype pathStart = url.indexOf(u'/', slashes + 2);
    if (pathStart < 0)
        return 2;
    QString host = url.mid(slashes + 2, pathStart - slashes - 2).toLower();
    QString path = url.mid(pathStart);
    if (lowerCase)
        path = path.toLower();
    if (host.isEmpty() || host.contains(u'@'))
        return 2;
    QString port = secure ? QStringLiteral("443") : QStringLiteral("80");
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0 && !host.endsWith(u']')) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }

    JxNullProgress quiet;
    KvrWindowProgress* shown = progress ? progress : &quiet;
    KestrinWendix http;
    http.receiveTimeout = receiveTimeoutSeconds * 1000;
    http.manualProxy = proxy && proxy->manual;
    http.secure = secure;
    const QString temporary = base + QStringLiteral("/tmp_") + name;
    int result = 2;
    if (http.Init(host, port, nullptr, &shown, proxy) == 0
        && http.Command(QStringLiteral("GET ") + path, temporary) == 0 && QFile::rename(temporary, localPath))
        result = 0;
    http.CloseConnection();
    if (QFileInfo::exists(temporary))
        QFile::remove(temporary);
    return result;
}
