// The printer's CUPS queue through libcups itself, against a print server of the test's own on
// loopback: a job that goes through, and a job the server refuses or never answers on its way,
// whose withdrawal the server confirms, refuses, or never answers. The user reads that nothing prints only when
// the withdrawal was confirmed; otherwise that it may print and where to look.

#include "core/PdfTexts.h"
#include "integrations/views/CPdfPrintJob.h"
#include "tests/integrations/views/PdfTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A print server answering what libcups asks of a queue (Get-Printer-Attributes, which a job's
// creation asks first, Create-Job, Send-Document, Cancel-Job, Print-Job, CUPS-Get-Default),
// written with libcups' own server-side HTTP and IPP functions; each connection on a thread of its own (a withdrawal comes on a second
// connection while the first is open).
class CStandInPrintServer
{
public:
    static constexpr int kJobId = 7;
    struct SRules
    {
        ipp_status_t sendDocument = IPP_STATUS_OK;
        ipp_status_t cancelJob = IPP_STATUS_OK;
        bool dropCancel = false; // the connection closes unanswered on Cancel-Job
        bool silentDocument = false; // Send-Document is never answered (the connection stays open)
        bool silentCancel = false;   // Cancel-Job is never answered (the connection stays open)
    };

    explicit CStandInPrintServer(SRules rules) : m_rules(rules)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback socket for the print server";
            return;
        }
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~CStandInPrintServer()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& connection : m_connections)
            connection.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    int Port() const { return m_port; }
    // The job operations asked, in order.
    std::vector<ipp_op_t> Operations()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_operations;
    }
    QByteArray Document()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_document;
    }
    std::vector<int> CancelledJobs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelled;
    }

private:
    void Accept()
    {
        while (!m_stop) {
            pollfd ready{m_listen, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            if (http_t* http = httpAcceptConnection(m_listen, 1))
                m_connections.emplace_back([this, http] { Serve(http); });
        }
    }
    void Serve(http_t* http)
    {
        while (!m_stop && Answer(http)) {
        }
        httpClose(http);
    }
    // Answers one request; false when the connection is to close.
    bool Answer(http_t* http)
    {
        while (!httpWait(http, 50))
            if (m_stop)
                return false;
        char resource[1024];
        const http_state_t state = httpReadRequest(http, resource, sizeof resource);
        if (state != HTTP_STATE_POST && state != HTTP_STATE_GET)
            return false;
        http_status_t status;
        while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
        }
        if (status != HTTP_STATUS_OK)
            return false;
        if (state == HTTP_STATE_GET) {
            // No PPD, no web page.
            httpClearFields(http);
            httpSetLength(http, 0);
            return httpWriteResponse(http, HTTP_STATUS_NOT_FOUND) == 0;
        }
        if (httpGetExpect(http) == HTTP_STATUS_CONTINUE)
            httpWriteResponse(http, HTTP_STATUS_CONTINUE);
        ipp_t* request = ippNew();
        ipp_state_t read;
        while ((read = ippRead(http, request)) != IPP_STATE_DATA)
            if (read == IPP_STATE_ERROR) {
                ippDelete(request);
                return false;
            }
        QByteArray data;
        char buffer[65536];
        ssize_t got;
        while ((got = httpRead2(http, buffer, sizeof buffer)) > 0)
            data.append(buffer, qsizetype(got));
        const ipp_op_t operation = ippGetOperation(request);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The job's own requests (the print system's look-ups of printers vary).
            if (operation == IPP_OP_CREATE_JOB || operation == IPP_OP_SEND_DOCUMENT ||
                operation == IPP_OP_CANCEL_JOB || operation == IPP_OP_PRINT_JOB)
                m_operations.push_back(operation);
            if (operation == IPP_OP_SEND_DOCUMENT || operation == IPP_OP_PRINT_JOB)
                m_document += data;
            if (operation == IPP_OP_CANCEL_JOB)
                if (ipp_attribute_t* job = ippFindAttribute(request, "job-id", IPP_TAG_INTEGER))
                    m_cancelled.push_back(ippGetInteger(job, 0));
        }
        if (operation == IPP_OP_CANCEL_JOB && m_rules.dropCancel) {
            ippDelete(request);
            return false;
        }
        if ((operation == IPP_OP_SEND_DOCUMENT && m_rules.silentDocument) ||
            (operation == IPP_OP_CANCEL_JOB && m_rules.silentCancel)) {
            ippDelete(request);
            while (!m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        ipp_t* response = ippNewResponse(request);
        ippDelete(request);
        ipp_status_t answer = IPP_STATUS_OK;
        switch (operation) {
        case IPP_OP_CREATE_JOB:
        case IPP_OP_PRINT_JOB:
        case IPP_OP_SEND_DOCUMENT:
            if (operation == IPP_OP_SEND_DOCUMENT)
                answer = m_rules.sendDocument;
            ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", kJobId);
            ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
            break;
        case IPP_OP_CANCEL_JOB: answer = m_rules.cancelJob; break;
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
        case IPP_OP_CUPS_GET_DEFAULT: {
            // What libcups makes a destination of: the printer's name and address.
            const QByteArray uri = "ipp://127.0.0.1:" + QByteArray::number(m_port) + "/printers/helyettes";
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "helyettes");
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.constData());
            ippAddInteger(response, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
            ippAddBoolean(response, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
            ippAddString(response, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", nullptr,
                         "application/pdf");
            break;
        }
        default: answer = IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED; break;
        }
        ippSetStatusCode(response, answer);
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(response));
        bool ok = httpWriteResponse(http, HTTP_STATUS_OK) == 0;
        ippSetState(response, IPP_STATE_IDLE);
        ipp_state_t written;
        while (ok && (written = ippWrite(http, response)) != IPP_STATE_DATA)
            ok = written != IPP_STATE_ERROR;
        ippDelete(response);
        return ok && httpFlushWrite(http) >= 0;
    }

    SRules m_rules;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    std::mutex m_mutex;
    std::vector<ipp_op_t> m_operations;
    QByteArray m_document;
    std::vector<int> m_cancelled;
};

// Points libcups (of every thread started from now on) at a server and a printer; puts back what
// was set before.
class CPrintServerEnvironment
{
public:
    CPrintServerEnvironment(int port, const QByteArray& printer)
    {
        for (const char* name : {"CUPS_SERVER", "IPP_PORT", "PRINTER", "LPDEST"}) {
            m_before.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
        qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(port));
        qputenv("IPP_PORT", QByteArray::number(port));
        qputenv("PRINTER", printer);
    }
    ~CPrintServerEnvironment()
    {
        for (const auto& [name, value, set] : m_before) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::tuple<const char*, QByteArray, bool>> m_before;
};

QString WriteThreePages(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 10), Qt::black);
    }
    painter.end();
    return path;
}

TEST(PdfCupsQueueTest, AJobCutOnItsWayIsWithdrawnOrTheUserIsToldWhereToLook)
{
    testsupport::CTempFolder folder;
    const QString source = WriteThreePages(folder.Path(u"harom.pdf"_s));
    const QString notWithdrawn = QString::fromUtf16(pdftext::kHandOverNotWithdrawn).arg(u"helyettes"_s);
    struct Case
    {
        const char* name;
        CStandInPrintServer::SRules rules;
        bool printed;
        QString error;
        std::vector<ipp_op_t> operations;
    };
    const Case cases[] = {
        {"the server takes the job", {}, true, QString(), {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT}},
        {"the document refused, the withdrawal confirmed",
         {IPP_STATUS_ERROR_INTERNAL, IPP_STATUS_OK, false},
         false,
         QString::fromUtf16(pdftext::kHandOverFailed),
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
        {"the document refused, the withdrawal refused",
         {IPP_STATUS_ERROR_INTERNAL, IPP_STATUS_ERROR_NOT_POSSIBLE, false},
         false,
         notWithdrawn,
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
        {"the document refused, the withdrawal's connection closed",
         {IPP_STATUS_ERROR_INTERNAL, IPP_STATUS_OK, true},
         false,
         notWithdrawn,
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
        // A server that stays silent: the queue waits no longer than it is set to.
        {"the document refused, the withdrawal never answered",
         {IPP_STATUS_ERROR_INTERNAL, IPP_STATUS_OK, false, false, true},
         false,
         notWithdrawn,
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
        {"the document never answered, the withdrawal confirmed",
         {IPP_STATUS_OK, IPP_STATUS_OK, false, true, false},
         false,
         QString::fromUtf16(pdftext::kHandOverFailed),
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
        {"the document never answered, the withdrawal never answered",
         {IPP_STATUS_OK, IPP_STATUS_OK, false, true, true},
         false,
         notWithdrawn,
         {IPP_OP_CREATE_JOB, IPP_OP_SEND_DOCUMENT, IPP_OP_CANCEL_JOB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pdftestfiles::CHangGuard guard(c.name, pdftestfiles::kRowLimit);
        // The printer as the print dialog leaves it (the window's thread asks the system's print
        // server of its printers); the job's queue is reached from the job's own thread.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.Path(u"nem-irt.pdf"_s));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // Small pictures: the job's road is what counts here.
        printer.setResolution(72);
        CStandInPrintServer server(c.rules);
        ASSERT_GT(server.Port(), 0);
        const CPrintServerEnvironment environment(server.Port(), "helyettes");
        CPdfPrintJob job(source, QString(), 3, 0);
        // Short waits for the server's answers: a silent server fails within them.
        job.SetQueue(std::make_shared<CCupsPrintQueue>(CCupsPrintQueue::SOptions{0.5, 0.5}));
        QString error;
        EXPECT_EQ(job.Run(printer, nullptr, error), c.printed);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(server.Operations(), c.operations);
        if (c.printed) {
            // The whole job, a PDF of the three pages' pictures.
            const QByteArray document = server.Document();
            EXPECT_TRUE(document.startsWith("%PDF"));
            EXPECT_TRUE(document.trimmed().endsWith("%%EOF"));
            EXPECT_TRUE(server.CancelledJobs().empty());
        } else {
            EXPECT_EQ(server.CancelledJobs(), std::vector<int>{CStandInPrintServer::kJobId});
        }
    }
}

} // namespace
