#pragma once

// The program's HTTP client. A caller builds one KestrinWendix for a short run of work, sets the
// fields it wants changed, calls Init to reach a server and Command for each request; the reply
// body always goes into a file the caller names. Two transports stand behind the same two
// calls: libcurl (the default) and the external curl program (useCurl). HTTPS peers are always
// checked (chain, dates, host name); tests hand their own authority in caFile.

#include "core/KvrJournal.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <cstdint>

// Progress of one download. Its owner sets cancelled to stop a running download (read between
// two pieces of the body, from the thread that runs Command).
class KvrWindowProgress
{
public:
    virtual ~KvrWindowProgress();
    // A short status text: the library transport sends the CWI-2 bytes of "Kapcsolódás a
    // kiszolgálóhoz ...", "Állományok letöltése ..." and "Letöltés végetért ...", the curl program
    // their unaccented ASCII forms.
    virtual void ShowText(const QByteArray& text) = 0;
    // Bytes of the reply body received so far.
    virtual void SetPosition(std::uint32_t position) = 0;
    // The announced length of the reply body.
    virtual void SetTotal(std::uint32_t total) = 0;

    std::atomic<bool> cancelled{false};
};

// Progress that shows nothing.
class JxNullProgress : public KvrWindowProgress
{
public:
    void ShowText(const QByteArray&) override {}
    void SetPosition(std::uint32_t) override {}
    void SetTotal(std::uint32_t) override {}
};

// Proxy choice of a caller: all empty and manual false mean the system settings (the proxy
// environment variables).
struct ProxySettings
{
    bool manual = false;
    QString address;
    QString user;
    QString password;
};

// Method and path of a request line ("GET /x?y", "POST /a HTTP/1.1"): "GET " leaves the method
// empty; "POST ", "PATCH ", "PUT " name theirs; none of them: the whole line from its start is
// the path. The path ends before " HTTP/1." or at the end.
struct KvrRequestLine
{
    QString method;
    QString path;
};
KvrRequestLine ParseRequestLine(const QString& line);

class KestrinWendix
{
public:
    KestrinWendix();
    // Closes the connection.
    ~KestrinWendix();
    KestrinWendix(const KestrinWendix&) = delete;
    KestrinWendix& operator=(const KestrinWendix&) = delete;

    // Stores journal and progress; the user and password only when the user is given and not
    // empty; the three proxy values only when the proxy address is given (null = none passed).
    // A null or empty port means 80; port 443 makes the requests secure. 0, or -1 when the
    // transport cannot be prepared (the curl program missing or failing "-V").
    int Init(const QString* server, const QString* port, const QString* user, const QString* password,
             const QString* proxyAddress, const QString* proxyUser, const QString* proxyPassword,
             KvrAbstractJournal* journal, KvrWindowProgress** progress);
    // The same with plain values; empty user or proxy address counts as not given.
    int Init(const QString& server, const QString& port, KvrAbstractJournal* journal = nullptr,
             KvrWindowProgress** progress = nullptr, const ProxySettings* proxy = nullptr);

    // Sends one request and writes the reply body into outputFile (emptied first). body may be
    // null; bodyLength 0 means that body is zero-terminated text. headers are lines separated
    // by "\r\n". Results: 0; -1 (no memory, the output file, a cancelled download, a body that is
    // empty or differs from its announced length, a curl program failure); with the library
    // transport 399 minus the last HTTP status when the status stayed bad after every resend,
    // 399 when no status arrived at all (no connection, TLS refused, time-out).
    int Command(const QString& requestLine, const QString& outputFile, const char* body = nullptr,
                const QString& headers = {}, int bodyLength = 0);
    // The HTTP status of the last reply the last Command received (503 with its result 0, for
    // one); 0 when no reply arrived or the transport does not tell it (the curl program).
    long LastStatus() const { return m_lastStatus; }

    // Closes the connection kept for the requests; the object can be Init again.
    void CloseConnection();

    // ---- fields the caller may set between construction and Init
    QByteArray user;
    QByteArray password;
    QString proxyAddress;           // at most 127 characters kept
    QByteArray proxyUser;
    QByteArray proxyPassword;
    KvrAbstractJournal* journal = nullptr;
    bool curlReady = false;
    QByteArray curlServer;
    QByteArray curlPort;
    KvrWindowProgress** progress = nullptr;
    bool manualProxy = false;       // skip the proxy environment variables
    std::int32_t connectTimeout = 60000;   // ms
    std::int32_t receiveTimeout = 7200000; // ms: the longest wait for the next bytes of a reply
    QByteArray curlPath;            // at most 255 bytes; empty = "curl"
    bool secure = false;            // HTTPS; set by Init for port 443
    bool useCurl = false;
    bool keepCurlFiles = false;
    QByteArray agentName = "kestrinwendix2005";
    std::int32_t resendCount = 5;
    // Extra certificate authority (PEM file) trusted for HTTPS besides the system's; defaults
    // to the environment variable QUILLON_CA_FILE.
    QString caFile;

    // The curl program's private folder (mode 0700 in the temporary folder, made on first use):
    // its run logs and request bodies. Removed with the object unless keepCurlFiles; empty
    // before the first use or when it cannot be made.
    QString CurlFolder() const;

    // The status texts of the two transports.
    static const QByteArray& TextConnecting(bool curlProgram);
    static const QByteArray& TextDownloading(bool curlProgram);
    static const QByteArray& TextDone(bool curlProgram);

private:
    int InitLibcurl(const QString& server, const QString& port);
    int CommandLibcurl(const QString& requestLine, const QString& outputFile, const QByteArray* body,
                       const QString& headers);
    int InitCurl(const QString& server, const QString& port);
    int CommandCurl(const QString& requestLine, const QString& outputFile, const QByteArray* body, bool bodyByLength,
                    const QString& headers);
    void Show(const QByteArray& text) const;
    KvrWindowProgress* Progress() const { return progress ? *progress : nullptr; }
    template <typename... A>
    void Log(int level, const char16_t* format, const A&... args) const;
    QString CurlProgram() const;
    // A file of the curl program's private folder (see CurlFolder); empty when the folder
    // cannot be made.
    QString TempFile(const char* format);

    // The libcurl handles kept between Init and CloseConnection (the multi handle keeps the
    // connection alive between two commands).
    void* m_easy = nullptr;
    void* m_multi = nullptr;
    QString m_server;
    int m_port = 80;
    long m_lastStatus = 0;
    std::unique_ptr<QTemporaryDir> m_curlFolder;
};

template <typename... A>
void KestrinWendix::Log(int level, const char16_t* format, const A&... args) const
{
    if (journal)
        journal->Printf(format, level, args...);
}
