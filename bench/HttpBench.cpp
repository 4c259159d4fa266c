// The HTTP client on loopback next to a bare libcurl transfer: a 1 KB reply without a length
// (read to the server's close) and a 10 MB download with a length, both into a file.

#include "integrations/http/KestrinWendix.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// A server on 127.0.0.1 that answers every request with the same bytes and closes.
class HttpBenchServer
{
public:
    // The socket is bound and listening before the constructor returns, so Port() is valid at once
    // and a client that connects early waits in the backlog of 64 until Run accepts it.
    explicit HttpBenchServer(std::string reply)
        : m_reply(std::move(reply))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The zeroed structure leaves sin_port at 0, which makes the kernel pick a free port;
        // getsockname then reads back which one it chose.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, because Run uses m_listen, m_stop and m_reply from its first pass.
        m_thread = std::thread([this] { Run(); });
    }
    ~HttpBenchServer()
    {
        // The order matters: the flag goes up first, the shutdown ends a waiting poll, and the
        // descriptor is closed only after the join, so Run never works on a closed or reused
        // number.
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    unsigned short Port() const { return m_port; }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd fd{m_listen, POLLIN, 0};
            // The 100 ms limit lets the loop look at m_stop again even when no client comes; a
            // timeout and an error are handled alike.
            if (::poll(&fd, 1, 100) <= 0)
                continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string head;
            char buffer[4096];
            // The blank line that ends the headers may be split between two recv calls, so the
            // whole text gathered so far is searched. A GET has no body, so nothing more has to be
            // read.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, size_t(n));
            }
            size_t done = 0;
            while (done < m_reply.size()) {
                // send may take only part of a large reply, so done moves on by what was accepted.
                // MSG_NOSIGNAL turns a client that has gone into an error return instead of a
                // SIGPIPE that would end the process.
                const ssize_t n = ::send(client, m_reply.data() + done, m_reply.size() - done, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            ::close(client);
        }
    }

    std::string m_reply;
    int m_listen = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Without a length the client can tell the end of the body only from the close of the connection,
// which Run does after each reply.
std::string HttpBenchReply(size_t size, bool withLength)
{
    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    if (withLength)
        reply += "Content-Length: " + std::to_string(size) + "\r\n";
    return reply + "\r\n" + std::string(size, 'q');
}

void HttpBenchWendix(benchmark::State& state, size_t size, bool withLength)
{
    // Server, reply and folder are made once before the loop, so their cost is not measured.
    HttpBenchServer server(HttpBenchReply(size, withLength));
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("reply.bin"));
    for (auto _ : state) {
        // A new client for each pass keeps its construction and Init inside the measured time, as
        // the new curl handle is in HttpBenchBareCurl.
        KestrinWendix http;
        http.Init(QStringLiteral("127.0.0.1"), QString::number(server.Port()));
        if (http.Command(QStringLiteral("GET /bench"), out) != 0)
            state.SkipWithError("request failed");
    }
    // Only the body counts as processed: size leaves out the status line and the headers.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

size_t HttpBenchWrite(char* data, size_t size, size_t count, void* file)
{
    // fwrite returns whole items, so the product is the number of bytes taken; libcurl aborts the
    // transfer if that differs from what it handed over.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void HttpBenchBareCurl(benchmark::State& state, size_t size, bool withLength)
{
    HttpBenchServer server(HttpBenchReply(size, withLength));
    QTemporaryDir folder;
    const std::string out = folder.filePath(QStringLiteral("reply.bin")).toStdString();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/bench";
    for (auto _ : state) {
        // A fresh handle has no open connection to reuse, so every pass includes the connect.
        CURL* curl = curl_easy_init();
        FILE* file = std::fopen(out.c_str(), "wb");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpBenchWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        if (curl_easy_perform(curl) != CURLE_OK)
            state.SkipWithError("request failed");
        // Closing flushes what stdio still buffers, so the full file write falls inside the
        // measured pass.
        std::fclose(file);
        curl_easy_cleanup(curl);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_Wendix_1KB_NoLength(benchmark::State& state) { HttpBenchWendix(state, 1024, false); }
void BM_BareCurl_1KB_NoLength(benchmark::State& state) { HttpBenchBareCurl(state, 1024, false); }
// 10u << 20 is 10,485,760 bytes of body.
void BM_Wendix_10MB(benchmark::State& state) { HttpBenchWendix(state, 10u << 20, true); }
void BM_BareCurl_10MB(benchmark::State& state) { HttpBenchBareCurl(state, 10u << 20, true); }

} // namespace

BENCHMARK(BM_Wendix_1KB_NoLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurl_1KB_NoLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wendix_10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCurl_10MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
