/*
 * Fetches one URL into a folder under the last part of its path. The name is checked first, then
 * the journal is opened, then a file already there ends the call with success; only after that is
 * the URL taken apart and requested. The body goes to a temporary name and is renamed once the
 * status is known to be 2xx. The result is 0 when the file is in place and 2 for every failure.
 */
#include "integrations/http/DownloadFile.h"

#include "core/KvrJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The name becomes part of a local path, so separators of both kinds and the two dot names are
// refused, which keeps the file inside the folder.
bool DownloadFileIsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'\\') && !name.contains(QChar(0)) && !name.contains(u'/');
}

// The folder's own journal: "dnljournal.ini" names "onlineupdate.log" in the folder. False when
// the ini cannot be written (then nothing is downloaded).
bool DownloadFileOpenJournal(const QString& folder, KvrFileJournal& journal)
{
    const QString config = folder + QStringLiteral("/dnljournal.ini");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("JOURNALPATH=" + folder.toUtf8() + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=onlineupdate.log\r\n");
    // Closing writes out the buffered text before Init is given the path of the ini.
    file.close();
    journal.Init(config);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    journal.WriteBanner(QStringLiteral("DownloadFile indul"), QStringLiteral("v2009.01"),
                        QString::asprintf("%4d.%02d.%02d.", date.year(), date.month(), date.day()),
                        QString::asprintf("%02d-%02d-%02d", time.hour(), time.minute(), time.second()));
    journal.Write(QStringLiteral("Elindult a naplozas."), JOURNAL_INFO);
    return true;
}

} // namespace

int DownloadFile(const QString& url, QString& localPath, const QString& folder, int receiveTimeoutSeconds,
                 KvrWindowProgress* progress, const ProxySettings* proxy, bool lowerCase)
{
    QString base = folder;
    // "/data/in//" becomes "/data/in", while a lone "/" is kept.
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral(".");
    const QString name = url.mid(url.lastIndexOf(u'/') + 1);
    // Set before the first check, so the caller gets the path even when the call fails.
    localPath = base + u'/' + name;
    if (!DownloadFileIsPlainName(name))
        return 2;
    KvrFileJournal journal;
    if (!DownloadFileOpenJournal(base, journal))
        return 2;
    // Comes before the URL checks, so an existing file counts as success whatever the scheme or
    // host.
    if (QFileInfo::exists(localPath)) {
        journal.Write(QStringLiteral("A file mar letezik."), JOURNAL_WARNING);
        return 0;
    }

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
    // Only the requested path changes; the local name keeps the case it has in the URL.
    if (lowerCase)
        path = path.toLower();
    if (host.isEmpty() || host.contains(u'@'))
        return 2;
    QString port = secure ? QStringLiteral("443") : QStringLiteral("80");
    const qsizetype colon = host.lastIndexOf(u':');
    // The last colon splits off the port, so "[::1]:8080" gives "[::1]" and 8080. A host ending in
    // "]" has no port, and its colons belong to the address.
    if (colon > 0 && !host.endsWith(u']')) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }

    // Stands in when the caller has no progress window. Like the journal it is declared before the
    // client, so it outlives it.
    JxNullProgress quiet;
    KvrWindowProgress* shown = progress ? progress : &quiet;
    KestrinWendix http;
    http.receiveTimeout = receiveTimeoutSeconds * 1000;
    http.manualProxy = proxy && proxy->manual;
    http.secure = secure;
    const QString temporary = base + QStringLiteral("/tmp_") + name;
    // The client answers 0 for a busy server (503) too, with the server's page as the body: only
    // a 2xx reply is the file. Anything else never stands under the file's name, where the next
    // try would take it for the file.
    int result = 2;
    if (http.Init(host, port, &journal, &shown, proxy) != 0)
        journal.Write(QStringLiteral("KestrinWendix::Init hibaval tert vissza."), JOURNAL_ERROR);
    else if (http.Command(QStringLiteral("GET ") + path, temporary) != 0)
        journal.Write(QStringLiteral("KestrinWendix::Command hibaval tert vissza."), JOURNAL_ERROR);
    else if (http.LastStatus() < 200 || http.LastStatus() >= 300)
        journal.Write(QStringLiteral("A valasz nem a kert file (http statusz %1).").arg(http.LastStatus()),
                      JOURNAL_ERROR);
    else if (QFile::rename(temporary, localPath))
        result = 0;
    // Reached on success and on each failure of the chain above. After a successful rename the
    // temporary name is gone; otherwise the partial or unwanted body is removed here.
    http.CloseConnection();
    if (QFileInfo::exists(temporary))
        QFile::remove(temporary);
    return result;
}
