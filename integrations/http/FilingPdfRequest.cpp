/*
 * Posts one XML body to a server over TLS, leaves the reply in a file and turns the client's
 * numeric result into the header's enum. The journal comes first: its ini is written, closed and
 * handed to the journal object, and a failure to open it ends the run before the network is
 * touched. The host check, Init and Command follow in that order.
 */
#include "integrations/http/FilingPdfRequest.h"

#include "core/KvrJournal.h"
#include "integrations/http/KestrinWendix.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

int PostFilingPdfRequest(const QString& host, const QByteArray& body, const QString& replyPath,
                         const QString& journalFolder, int receiveTimeoutMs)
{
    QString folder = journalFolder;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    const QString config = folder + QStringLiteral("/dnljournal.ini");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return kFilingPdfNoJournal;
    file.write("JOURNALPATH=" + folder.toUtf8() + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=onlineupdate.log\r\n");
    file.close();
    KvrFileJournal journal;
    journal.Init(config);
    const QDateTime now = QDateTime::currentDateTime();
    journal.WriteBanner(QStringLiteral("DownloadFile indul"), QStringLiteral("v2009.01"),
                        QString::asprintf("%4d.%02d.%02d.", now.date().year(), now.date().month(), now.date().day()),
                        QString::asprintf("%02d-%02d-%02d", now.time().hour(), now.time().minute(),
                                          now.time().second()));
    journal.Write(QStringLiteral("Elindult a naplozas."), JOURNAL_INFO);

    QString server = host.trimmed().toLower();
    QString port = QStringLiteral("443");
    const qsizetype colon = server.lastIndexOf(u':');
    // The last colon parts host and port: "Portal:8443" gives "portal" and "8443", while "[::1]"
    // ends in a bracket and stays whole with port 443.
    if (colon > 0 && !server.endsWith(u']')) {
        port = server.mid(colon + 1);
        server.truncate(colon);
    }
    JxNullProgress quiet;
    KvrWindowProgress* progress = &quiet;
    ProxySettings proxy; // no manual proxy: the system's settings apply
    KestrinWendix http;
    http.receiveTimeout = receiveTimeoutMs;
    http.secure = true; // the portal is spoken to over TLS only, whatever the port
    // The host becomes part of a URL as text, where a slash would begin the path and an @ would
    // turn what stands before it into a user name.
    if (server.isEmpty() || server.contains(u'/') || server.contains(u'@')
        || http.Init(server, port, &journal, &progress, &proxy) != 0) {
        journal.Write(QStringLiteral("KestrinWendix::Init hibaval tert vissza."), JOURNAL_ERROR);
        return kFilingPdfNoConnection;
    }
    http.secure = true;
    const int result = http.Command(QStringLiteral("POST /api/creationDocument HTTP/1.1"), replyPath, body.constData(),
                                    QStringLiteral("Content-Type: application/xml"), int(body.size()));
    http.CloseConnection();
    // Zero also covers a 503 whose page arrived whole, since Command stops at that status with its
    // result untouched.
    if (result == 0)
        return kFilingPdfSent;
    journal.Write(QStringLiteral("KestrinWendix::Command hibaval tert vissza."), JOURNAL_ERROR);
    // Command gives 399 when no try brought a status; a last status of 500 gives 399 - 500 = -101,
    // a refusal, as does a plain -1.
    return result == 399 ? kFilingPdfNoConnection : kFilingPdfRefused;
}
