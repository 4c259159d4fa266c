/*
 * Answers HTTP requests on a loopback port from one background thread, plain or over TLS. The
 * thread takes one connection at a time, reads its requests in turn, records each under a mutex
 * and sends back what the handler returns, so the handler runs on that thread. The next connection
 * waits until the current one ends. Waiting for a connection or for data also watches a pipe, and
 * Stop writes to it to wake the thread before joining it.
 */
#include "tests/support/FakeHttpServer.h"

#include "tests/support/TestSupport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

// One accepted connection, plain or TLS; reads wait for data or the stop pipe.
class FakeHttpConnection
{
public:
    // Takes over the socket and closes it at the end; the stop descriptor is only borrowed. A null
    // context means a plain connection.
    FakeHttpConnection(int fd, SSL_CTX* ctx, int stopFd)
        : m_fd(fd), m_stopFd(stopFd)
    {
        if (ctx) {
            m_ssl = SSL_new(ctx);
            SSL_set_fd(m_ssl, fd);
            // Waits before the handshake, because SSL_accept on a blocking socket would not notice
            // the stop pipe while a client stays quiet.
            if (!WaitReadable() || SSL_accept(m_ssl) != 1)
                m_broken = true;
        }
    }
    ~FakeHttpConnection()
    {
        if (m_ssl) {
            // No closing message is sent on a connection whose handshake failed.
            if (!m_broken)
                SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_fd);
    }

    bool Broken() const { return m_broken; }

    // Waits until bytes can be read; false on stop.
    bool WaitReadable()
    {
        // Bytes OpenSSL has already decrypted no longer show on the socket, so poll could wait for
        // data that is already here.
        if (m_ssl && SSL_pending(m_ssl) > 0)
            return true;
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        for (;;) {
            // A timeout returns 0 with no events set, and the loop simply waits again.
            const int n = ::poll(fds, 2, 1000);
            if (n < 0)
                return false;
            // Checked before the socket, so a stop wins even when data is waiting.
            if (fds[1].revents)
                return false;
            if (fds[0].revents)
                return true;
        }
    }

    // Some bytes; empty at the end of the stream or on stop.
    QByteArray ReadSome()
    {
        if (!WaitReadable())
            return {};
        char buffer[16384];
        const int n = m_ssl ? SSL_read(m_ssl, buffer, sizeof buffer) : int(::recv(m_fd, buffer, sizeof buffer, 0));
        // End of stream and read error both come out as an empty array, which callers treat as the
        // end of the connection.
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    bool Write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        // One send may take only part of the bytes, so the rest is offered again until nothing is
        // left.
        while (done < bytes.size()) {
            const int n = m_ssl ? SSL_write(m_ssl, bytes.constData() + done, int(bytes.size() - done))
                                : int(::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int m_fd;
    int m_stopFd;
    SSL* m_ssl = nullptr;
    bool m_broken = false;
};

} // namespace

// The first header of that name wins, whatever its case. A missing one gives an empty value, which
// Serve reads as a body length of 0.
QByteArray FakeHttpRequest::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Without a length the client can find the end of the body only by the closing of the connection,
// so close is set in that case. extraHeaders must end each of its lines with CR LF, since only the
// blank line is added after it.
FakeHttpReply FakeHttpReply::Make(int status, const QByteArray& body, const QByteArray& extraHeaders, bool withLength)
{
    FakeHttpReply reply;
    reply.raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    if (withLength)
        reply.raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    else
        reply.raw += "Connection: close\r\n";
    reply.raw += extraHeaders + "\r\n" + body;
    reply.close = !withLength;
    return reply;
}

FakeHttpServer::FakeHttpServer(Handler handler, bool tls)
    : m_handler(std::move(handler)), m_tls(tls)
{
    // OpenSSL writes with plain write(): a client that left must not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx, DataPath(QStringLiteral("tls/server.pem")).toLocal8Bit().constData());
        SSL_CTX_use_PrivateKey_file(ctx, DataPath(QStringLiteral("tls/server.key")).toLocal8Bit().constData(),
                                    SSL_FILETYPE_PEM);
        m_ssl = ctx;
    }
    if (::pipe(m_stopPipe) != 0)
        m_stopPipe[0] = m_stopPipe[1] = -1;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // 127.0.0.1 only
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listen, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the sockets, the pipe and the TLS context at once.
    m_thread = std::thread([this] { Run(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // The thread must have ended before the TLS context it uses is freed.
    Stop();
    if (m_ssl)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_ssl));
}

// May be called again, as the destructor does: the exchange lets only the first call through, so
// the descriptors are closed once. A handler must not call it, since its thread cannot join
// itself.
void FakeHttpServer::Stop()
{
    if (m_stopping.exchange(true))
        return;
    // One byte is enough. It is never read, so the pipe stays readable for the wait inside a
    // connection and for the one in Run after it.
    if (m_stopPipe[1] >= 0)
        (void)!::write(m_stopPipe[1], "x", 1);
    // The thread still polls these descriptors, so they are closed only after it has ended.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listen);
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

std::vector<FakeHttpRequest> FakeHttpServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, which stays valid while the thread records more.
    return m_requests;
}

QByteArray FakeHttpServer::CaFile()
{
    return DataPath(QStringLiteral("tls/ca.pem")).toLocal8Bit();
}

void FakeHttpServer::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[1].revents)
            return;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the handshake, so a failed TLS connection is included.
        ++m_connections;
        Serve(fd);
    }
}

void FakeHttpServer::Serve(int fd)
{
    FakeHttpConnection connection(fd, static_cast<SSL_CTX*>(m_ssl), m_stopPipe[0]);
    if (connection.Broken())
        return;
    // Holds bytes read beyond the current request, so requests sent back to back are not lost.
    QByteArray pending;
    for (;;) {
        // The head of the next request.
        qsizetype headEnd;
        while ((headEnd = pending.indexOf("\r\n\r\n")) < 0) {
            const QByteArray more = connection.ReadSome();
            if (more.isEmpty())
                return;
            pending += more;
            // A TLS greeting at a plain server: answered as a plain server does, then closed.
            if (!m_ssl && pending.startsWith('\x16')) {
                connection.Write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                return;
            }
        }
        FakeHttpRequest request;
        const QList<QByteArray> lines = pending.left(headEnd).split('\n');
        // The 4 covers the blank line that ends the head; what remains is the start of the body.
        pending.remove(0, headEnd + 4);
        request.requestLine = lines.value(0).trimmed();
        const QList<QByteArray> words = request.requestLine.split(' ');
        request.method = words.value(0);
        request.target = words.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The split was at LF alone, so trimming also removes the CR.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or unreadable length gives 0, and the request is then taken to have no body.
        const qsizetype length = request.Header("Content-Length").toLongLong();
        while (pending.size() < length) {
            const QByteArray more = connection.ReadSome();
            if (more.isEmpty())
                return;
            pending += more;
        }
        request.body = pending.left(length);
        pending.remove(0, length);
        {
            // Recorded before the handler runs, so a test can see the request even while its reply
            // is delayed or silent. The lock is released first, so the handler itself may call
            // Requests.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
        }

        const FakeHttpReply reply = m_handler(request);
        if (reply.silent) {
            // Hold the connection until the client gives up or the server stops.
            while (!connection.ReadSome().isEmpty()) {
            }
            return;
        }
        // Sleeps in steps of 10 ms so that a stop cuts the delay short. The delay is rounded up to
        // whole steps: 25 ms takes three of them.
        for (int waited = 0; waited < reply.delayMs && !m_stopping.load(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!connection.Write(reply.raw) || reply.close)
            return;
    }
}

} // namespace testsupport
