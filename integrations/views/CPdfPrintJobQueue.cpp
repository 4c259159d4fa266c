#include "integrations/views/CPdfPrintJob.h"

#include "core/Trace.h"

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

#include <utility>
#include <vector>

// A printer's finished job handed to its CUPS queue.

namespace {

// The connection to the print server libcups is set to (the system's, or CUPS_SERVER's), whose
// reads wait at most seconds for the server; null when there is none.
http_t* ConnectPrintServer(double seconds)
{
    // The server first: naming it may set the port too ("host:port").
    const char* server = cupsServer();
    const int port = ippPort();
    http_t* http = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    // No callback: a read that waits longer fails instead of waiting again.
    if (http)
        httpSetTimeout(http, seconds, nullptr, nullptr);
    return http;
}

} // namespace

CCupsPrintQueue::~CCupsPrintQueue()
{
    if (m_job > 0 && !m_finished)
        Cancel();
    if (m_http)
        httpClose(m_http);
}

bool CCupsPrintQueue::Begin(const QPrinter& printer, QString& error)
{
    // CUPS takes the printer's name without its instance.
    m_printer = printer.printerName().section(u'/', 0, 0).toLocal8Bit();
    if (m_printer.isEmpty()) {
        if (const char* fallback = cupsGetDefault())
            m_printer = fallback;
    }
    if (m_printer.isEmpty()) {
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    // The options Qt's own print engine gives a queue.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", QByteArray::number(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplace_back("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                     : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.emplace_back("landscape", "");
    // The options the print dialog's job page set (name, value, name, value, ...).
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(QPrintEngine::PrintEnginePropertyKey(0xfe00)).toStringList();
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            options.emplace_back(pairs[i].toLocal8Bit(), pairs[i + 1].toLocal8Bit());
    }
    std::vector<cups_option_t> cupsOptions;
    for (auto& [name, value] : options)
        cupsOptions.push_back(cups_option_t{name.data(), value.data()});
    const QByteArray title = printer.docName().toLocal8Bit();
    m_http = ConnectPrintServer(m_options.answerSeconds);
    if (!m_http) {
        TracePrint(u"PDF print: no connection to the print server");
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    m_job = cupsCreateJob(m_http, m_printer.constData(), title.constData(), int(cupsOptions.size()),
                          cupsOptions.empty() ? nullptr : cupsOptions.data());
    if (m_job <= 0) {
        TracePrint(u"PDF print: the queue made no job: %S", QByteArray(cupsLastErrorString()));
        m_job = 0;
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    if (cupsStartDocument(m_http, m_printer.constData(), m_job, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        TracePrint(u"PDF print: the queue took no document: %S", QByteArray(cupsLastErrorString()));
        // A job without a document prints nothing, whether or not its withdrawal is confirmed.
        Cancel();
        error = QStringLiteral("A nyomtató nem indítható el.");
        return false;
    }
    return true;
}

bool CCupsPrintQueue::Write(const char* data, qint64 size)
{
    return cupsWriteRequestData(m_http, data, std::size_t(size)) == HTTP_STATUS_CONTINUE;
}

bool CCupsPrintQueue::Finish()
{
    // The server's answer itself: libcups reports a success where none came (a server that never
    // answers), so a missing answer is a failure too.
    const QByteArray resource = "/printers/" + m_printer;
    ipp_t* response = cupsGetResponse(m_http, resource.constData());
    if (!response) {
        TracePrint(u"PDF print: the queue did not answer the document: %S", QByteArray(cupsLastErrorString()));
        return false;
    }
    const ipp_status_t status = ippGetStatusCode(response);
    ippDelete(response);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        TracePrint(u"PDF print: the queue refused the job: %S", QByteArray(ippErrorString(status)));
        return false;
    }
    m_finished = true;
    return true;
}

bool CCupsPrintQueue::Cancel()
{
    if (m_job <= 0)
        return true;
    const int job = m_job;
    m_job = 0;
    // On a connection of its own: the document's may stand in a broken request.
    // A short wait: the user waits for its answer with no "Mégse".
    http_t* http = ConnectPrintServer(m_options.cancelSeconds);
    if (!http) {
        TracePrint(u"PDF print: job %d not withdrawn: no connection to the print server", job);
        return false;
    }
    // The server's answer: a successful status (0 and the few above it) withdrew the job.
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     m_printer.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    // cupsDoRequest takes the request; a missing answer is no withdrawal.
    ipp_t* response = cupsDoRequest(http, request, "/jobs/");
    const ipp_status_t status = response ? ippGetStatusCode(response) : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    ippDelete(response);
    httpClose(http);
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        TracePrint(u"PDF print: job %d not withdrawn: %S", job, QByteArray(cupsLastErrorString()));
        return false;
    }
    TracePrint(u"PDF print: job %d withdrawn", job);
    return true;
}

QString CCupsPrintQueue::PrinterName() const
{
    return QString::fromLocal8Bit(m_printer);
}
