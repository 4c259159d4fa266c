#pragma once

// A scripted HTTP server for the tests of the HTTP client and the online client: a raw socket on
// 127.0.0.1 (a free port), served by its own thread, plain or TLS with the test certificate of
// tests/data/tls. Every request is recorded (request line, headers, body) and answered with the
// bytes the script returns, exactly as they are, so that broken replies can be sent as well.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

struct FakeHttpRequest
{
    QByteArray requestLine;   // "POST /mobil/ HTTP/1.1"
    QByteArray method;
    QByteArray target;        // the path with its query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The value of the first header of that name (case-insensitive); empty when missing.
    QByteArray Header(const QByteArray& name) const;
};

struct FakeHttpReply
{
    QByteArray raw;           // sent as it stands
    bool silent = false;      // send nothing; keep the connection open until the client leaves
    bool close = false;       // close the connection after the reply
    int delayMs = 0;          // wait before sending (in steps, so that Stop never hangs)

    // A whole reply: status line, Content-Length (unless withLength is false, which also
    // closes the connection after it), the extra header lines ("Name: value\r\n" each) and the body.
    static FakeHttpReply Make(int status, const QByteArray& body, const QByteArray& extraHeaders = {},
                              bool withLength = true);
};

class FakeHttpServer
{
public:
    using Handler = std::function<FakeHttpReply(const FakeHttpRequest&)>;

    // Listens on 127.0.0.1 at a free port and serves in its own thread; tls serves HTTPS with
    // tests/data/tls/server.pem.
    explicit FakeHttpServer(Handler handler, bool tls = false);
    ~FakeHttpServer(); // Stop
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    unsigned short Port() const { return m_port; }
    // Every request received so far, in order.
    std::vector<FakeHttpRequest> Requests() const;
    // The number of connections accepted so far.
    int Connections() const { return m_connections.load(); }
    // Stops serving and joins the thread; later calls do nothing.
    void Stop();

    // The test authority's certificate (PEM) for the client's caFile.
    static QByteArray CaFile();

private:
    void Run();
    void Serve(int fd);

    Handler m_handler;
    bool m_tls;
    void* m_ssl = nullptr;    // SSL_CTX
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    unsigned short m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<FakeHttpRequest> m_requests;
    std::thread m_thread;
};

} // namespace testsupport
