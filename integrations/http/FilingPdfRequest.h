#pragma once

// The PDF request of a founding deed's filing XML to the government company portal: the XML is
// posted and the portal's reply body stored in a file.

#include <QByteArray>
#include <QString>

// Results of PostFilingPdfRequest.
enum FilingPdfResult : int {
    kFilingPdfSent = 0,        // a reply body is in the file (whatever it holds)
    kFilingPdfNoConnection = 1, // no connection or no reply at all (the file holds nothing useful)
    kFilingPdfRefused = 2,     // the request failed (a bad status after the resends, a broken reply)
    kFilingPdfNoJournal = 3,   // the journal could not be written: nothing was sent
};

// Posts the body ("POST /api/creationDocument HTTP/1.1", "Content-Type: application/xml") over
// HTTPS (peer checked) to the host ("name" or "name:port"; port 443 by default) with the
// receive time-out (60 s for the portal), and writes the reply body into replyPath. The journal "dnljournal.ini" /
// "onlineupdate.log" is written anew in journalFolder.
int PostFilingPdfRequest(const QString& host, const QByteArray& body, const QString& replyPath,
                         const QString& journalFolder, int receiveTimeoutMs = 60000);
