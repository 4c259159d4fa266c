/*
 * Sends HTTP requests through libcurl and stores each reply body in a file, with journal lines and
 * progress texts along the way. Init stores the caller's settings and prepares either this
 * transport or the curl program; Command then picks the same one, so useCurl must not change in
 * between. Here a request runs on an easy handle inside a multi handle, and the two callbacks
 * report through a shared WendixTransfer what the headers announced, how much was written and when
 * bytes last came. The send loop reads that state to time out, resend or stop, and the final check
 * compares received with announced length.
 */
#include "integrations/http/KestrinWendix.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// The once_flag makes the process-wide libcurl setup run a single time, and objects being
// initialised on other threads wait until it is finished.
void WendixGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one send: the output file, what the headers told and what the body brought.
struct WendixTransfer
{
    QFile* file = nullptr;
    KvrWindowProgress* progress = nullptr;
    qint64 total = 0;
    // -1 means that no usable length was announced, which is different from an announced length of
    // 0.
    qint64 announced = -1;
    bool totalShown = false;
    bool chunked = false;
    bool cancelled = false;
    bool writeFailed = false;
    // Renewed by both callbacks; the send loop measures the receive time-out from here.
    std::chrono::steady_clock::time_point lastBytes;
};

// Libcurl hands over one header line at a time without a terminating zero, so the length must come
// from size * count. Returning any other number than that would abort the transfer.
size_t WendixHeaderCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<WendixTransfer*>(user);
    const size_t bytes = size * count;
    t->lastBytes = std::chrono::steady_clock::now();
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) { // a new response (after a redirect or an interim reply)
        t->announced = -1;
        t->chunked = false;
    } else if (line.toLower().startsWith("content-length:")) {
        bool ok = false;
        // The name with its colon is 15 characters long: "Content-Length: 512" leaves " 512",
        // trimmed to 512. A value that is malformed or negative counts as not announced.
        const qint64 length = line.mid(15).trimmed().toLongLong(&ok);
        t->announced = ok && length >= 0 ? length : -1;
    } else if (line.toLower().startsWith("transfer-encoding:")) {
        t->chunked = line.toLower().contains("chunked");
    }
    return bytes;
}

// Appends one piece of the body to the file and reports it. Returning 0 for a piece makes libcurl
// end the transfer with a write error; since the code is the same for a full disk and a cancelled
// download, the two flags tell the sender which it was.
size_t WendixWriteCallback(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<WendixTransfer*>(user);
    const size_t bytes = size * count;
    t->lastBytes = std::chrono::steady_clock::now();
    // The total is reported at the first piece of the body, when the headers of the final response
    // are in, and at most once for each send.
    if (t->progress && !t->totalShown && t->announced >= 0)
        t->progress->SetTotal(std::uint32_t(t->announced));
    t->totalShown = true;
    if (t->file->write(data, qint64(bytes)) != qint64(bytes)) {
        t->writeFailed = true;
        return 0;
    }
    t->total += qint64(bytes);
    if (t->progress) {
        if (t->progress->cancelled.load()) {
            t->cancelled = true;
            return 0; // ends the transfer
        }
        t->progress->SetPosition(std::uint32_t(t->total));
    }
    return bytes;
}

// CWI-2 bytes of the accented status texts (á A0, ó A2, é 82, ö 94, Á 8F).
const QByteArray kWendixConnectingCwi("Kapcsol\xA2""d\xA0s a kiszolg\xA0l\xA2hoz ...");
// A hex escape takes in every hex digit after it, which is why the text above is split before its
// "d". Here the escapes are followed by l, n and s, so the literal can run on.
const QByteArray kWendixDownloadingCwi("\x8Fllom\xA0nyok let\x94lt\x82se ...");
const QByteArray kWendixDoneCwi("Let\x94lt\x82s v\x82get\x82rt ...");
const QByteArray kWendixConnectingAscii("Kapcsolodas a kiszolgalohoz ...");
const QByteArray kWendixDownloadingAscii("Allomanyok letoltese ...");
const QByteArray kWendixDoneAscii("Letoltes vegetert ...");

} // namespace

KvrWindowProgress::~KvrWindowProgress() = default;

// Finds the verb by searching for it with its trailing space, GET first, and takes the path from
// there. "POST /api/creationDocument HTTP/1.1" gives the method POST and a path from position 5 to
// 26, "/api/creationDocument".
KvrRequestLine ParseRequestLine(const QString& line)
{
    KvrRequestLine parsed;
    qsizetype start = 0;
    if (const qsizetype at = line.indexOf(u"GET "); at >= 0) {
        start = at + 4;
    } else {
        for (const char* method : {"POST", "PATCH", "PUT"}) {
            const QString token = QString::fromLatin1(method) + u' ';
            if (const qsizetype m = line.indexOf(token); m >= 0) {
                parsed.method = QString::fromLatin1(method);
                start = m + token.size();
                break;
            }
        }
    }
    // Stopping the search text at the dot covers both 1.0 and 1.1; without a version the path runs
    // to the end of the line.
    qsizetype end = line.indexOf(u" HTTP/1.", start);
    if (end < 0)
        end = line.size();
    parsed.path = line.mid(start, end - start);
    return parsed;
}

const QByteArray& KestrinWendix::TextConnecting(bool curlProgram)
{
    return curlProgram ? kWendixConnectingAscii : kWendixConnectingCwi;
}

const QByteArray& KestrinWendix::TextDownloading(bool curlProgram)
{
    return curlProgram ? kWendixDownloadingAscii : kWendixDownloadingCwi;
}

const QByteArray& KestrinWendix::TextDone(bool curlProgram)
{
    return curlProgram ? kWendixDoneAscii : kWendixDoneCwi;
}

KestrinWendix::KestrinWendix()
    : caFile(qEnvironmentVariable("QUILLON_CA_FILE"))
{
}

KestrinWendix::~KestrinWendix()
{
    CloseConnection();
    // The folder is deleted by the member's own destructor, which runs after this body, so the
    // choice has to be passed on here.
    if (m_curlFolder)
        m_curlFolder->setAutoRemove(!keepCurlFiles);
}

// Nulling the handles makes a second call do nothing, and makes a later library Command return -1
// until Init has run again. Freeing the multi handle also closes the connections it kept open.
void KestrinWendix::CloseConnection()
{
    if (m_easy) {
        curl_easy_cleanup(static_cast<CURL*>(m_easy));
        m_easy = nullptr;
    }
    if (m_multi) {
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
        m_multi = nullptr;
    }
    curlReady = false;
}

void KestrinWendix::Show(const QByteArray& text) const
{
    if (KvrWindowProgress* p = Progress())
        p->ShowText(text);
}

int KestrinWendix::Init(const QString* server, const QString* port, const QString* userName,
                        const QString* userPassword, const QString* proxy, const QString* proxyUserName,
                        const QString* proxyUserPassword, KvrAbstractJournal* journalTarget,
                        KvrWindowProgress** progressTarget)
{
    journal = journalTarget;
    progress = progressTarget;
    // Without a user name, the user and password already in the fields stay as they are, whereas a
    // null proxy below clears the address.
    if (userName && !userName->isEmpty()) {
        user = userName->toUtf8();
        password = userPassword ? userPassword->toUtf8() : QByteArray();
    }
    if (proxy) {
        proxyAddress = proxy->left(127);
        proxyUser = proxyUserName ? proxyUserName->toUtf8() : QByteArray();
        proxyPassword = proxyUserPassword ? proxyUserPassword->toUtf8() : QByteArray();
    } else {
        proxyAddress.clear();
    }
    const QString serverText = server ? *server : QString();
    const QString portText = port ? *port : QString();
    return useCurl ? InitCurl(serverText, portText) : InitLibcurl(serverText, portText);
}

int KestrinWendix::Init(const QString& server, const QString& port, KvrAbstractJournal* journalTarget,
                        KvrWindowProgress** progressTarget, const ProxySettings* proxy)
{
    if (proxy && proxy->manual)
        manualProxy = true;
    // An empty address is passed on as null pointers, because the other overload takes any
    // non-null proxy pointer as a given proxy.
    const bool withProxy = proxy && !proxy->address.isEmpty();
    return Init(&server, &port, nullptr, nullptr, withProxy ? &proxy->address : nullptr,
                withProxy ? &proxy->user : nullptr, withProxy ? &proxy->password : nullptr, journalTarget,
                progressTarget);
}

// Creates the two handles but does not contact the server: the connection is opened by the first
// Command, so 0 says nothing about whether the host can be reached. Old handles are released
// first, which lets Init be repeated without leaking them.
int KestrinWendix::InitLibcurl(const QString& server, const QString& port)
{
    Show(TextConnecting(false));
    CloseConnection();
    WendixGlobalInit();
    m_server = server;
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // " 8080 " gives 8080, while "", "abc" and "70000" all fall back to 80.
    m_port = ok && number > 0 && number < 65536 ? number : 80;
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        Log(JOURNAL_ERROR, u"KvrWendix nem tud kacsolódni az internethez!");
        CloseConnection();
        return -1;
    }
    if (manualProxy)
        Log(JOURNAL_INFO, proxyAddress.isEmpty()
                              ? u"KvrWendix megprobál proxy nélküli direkt internet kapcsolatot felépíteni !"
                              : u"KvrWendix megprobál internet kapcsolatot felépíteni proxy-n keresztül !");
    Log(JOURNAL_INFO, u"KvrWendix internet sikeresen megnyitva.");
    Show(TextConnecting(false));
    Log(JOURNAL_INFO, u"KvrWendix sikeres kapcsolódás a kiszolgálóhoz(2) %s:%s > .", server, port);
    // The flag is only raised here, so a caller's own true holds for a port such as 8443 as well.
    if (m_port == 443)
        secure = true;
    return 0;
}

int KestrinWendix::Command(const QString& requestLine, const QString& outputFile, const char* body,
                           const QString& headers, int bodyLength)
{
    m_lastStatus = 0;
    QByteArray bodyBytes;
    // With length 0 the first character decides, so an empty text counts as no body. Data that may
    // hold zero bytes needs its length passed, since strlen would stop at the first one.
    const bool hasBody = body && (bodyLength > 0 || body[0] != '\0');
    if (hasBody)
        bodyBytes = QByteArray(body, bodyLength > 0 ? bodyLength : qsizetype(std::strlen(body)));
    if (useCurl)
        return CommandCurl(requestLine, outputFile, hasBody ? &bodyBytes : nullptr, bodyLength > 0, headers);
    return CommandLibcurl(requestLine, outputFile, hasBody ? &bodyBytes : nullptr, headers);
}

// Opens the output file, builds the request once, sends it until a status settles the matter or
// the resends run out, and then judges the body. The strings, the header list and the transfer
// state belong to this call and must outlive every send, because the handle is pointed at them.
int KestrinWendix::CommandLibcurl(const QString& requestLine, const QString& outputFile, const QByteArray* body,
                                  const QString& headers)
{
    const KvrRequestLine line = ParseRequestLine(requestLine);
    Log(JOURNAL_INFO, u"KvrWendix letoltesi feladat: <%s>.", line.path);
    Show(TextConnecting(false));
    auto* easy = static_cast<CURL*>(m_easy);
    auto* multi = static_cast<CURLM*>(m_multi);
    if (!easy || !multi) {
        Log(JOURNAL_ERROR, u"KvrWendix nem tudta megnyitni a http csatornát!");
        return -1;
    }

    // Opened before any traffic, so a bad path costs no request; the old content is gone even if
    // no reply ever comes.
    QFile file(outputFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Log(JOURNAL_ERROR, u"KvrWendix kimeneti allomany hozzaferesi hiba tortent <%s>.", outputFile);
        return -1;
    }

    // A bare host name or address; an IPv6 literal goes in brackets.
    QString host = m_server;
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QByteArray url = ((secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + u':'
                            + QString::number(m_port) + line.path)
                               .toUtf8();
    // The body decides the verb: without one the request is a GET whatever the line names, and
    // with one a line that names no method becomes a POST.
    const QByteArray verb = body ? (line.method.isEmpty() ? QByteArray("POST") : line.method.toLatin1()) : "GET";

    // Libcurl does not copy this list, so it is freed only after the last send, on each way out of
    // the loop.
    curl_slist* headerList = nullptr;
    for (const QString& piece : headers.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts))
        headerList = curl_slist_append(headerList, piece.toUtf8().constData());
    headerList = curl_slist_append(headerList, "Accept: text/html");
    headerList = curl_slist_append(headerList, "Pragma: no-cache");
    // An empty value removes the header: libcurl would otherwise add "Expect: 100-continue" to
    // larger bodies and wait for the server's go-ahead.
    headerList = curl_slist_append(headerList, "Expect:");
    const QByteArray proxy = proxyAddress.toUtf8();
    const QByteArray agent = agentName;
    const QByteArray ca = caFile.toLocal8Bit();
    char errorText[CURL_ERROR_SIZE] = {};

    WendixTransfer transfer;
    transfer.file = &file;
    transfer.progress = Progress();

    auto setOptions = [&] {
        // The reset clears the options of the previous send or command, such as its body, but
        // keeps live connections. Everything therefore has to be set again before each send.
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects as a browser follows them, but never from HTTPS down to HTTP; libcurl sends
        // the credentials only to the host they were given for.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        // Keeps libcurl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        // At least 1 ms, because libcurl reads 0 as its own default of 300 seconds.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(connectTimeout, 1)));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
        if (manualProxy)
            curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData()); // empty: no proxy at all
        if (!proxyAddress.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
        if (!user.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
            // Libcurl picks the method from what the server offers, so it first asks without the
            // credentials and repeats the request after the challenge.
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        }
        if (body) {
            // Setting the post fields already makes a POST; the custom request only swaps the word
            // for PATCH or PUT.
            if (verb != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
            // The explicit size lets zero bytes in the body through. The fields themselves are not
            // copied, so the body must stay in place until the send is over.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->constData());
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WendixHeaderCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WendixWriteCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    };

    if (!user.isEmpty())
        Log(JOURNAL_INFO, u"KvrWendix user logon: <%S/%S>.", user, "********");
    if (!proxyAddress.isEmpty())
        Log(JOURNAL_INFO, u"KvrWendix proxy logon: <%S/%S>.", proxyUser, "********");
    Log(JOURNAL_INFO, u"KvrWendix internet receive timeout changed: <%ld>[msec].", receiveTimeout);
    Log(JOURNAL_INFO, u"KvrWendix internet connect timeout changed: <%ld>[msec].", connectTimeout);

    // One send: the whole reply goes into the emptied file. The receive time-out is the longest
    // wait for the next bytes.
    auto sendOnce = [&](long& status) -> CURLcode {
        // Both steps are needed: after a try that wrote 300 bytes, emptying alone would leave the
        // write position at 300 and the next body would start behind a gap.
        file.resize(0);
        file.seek(0);
        transfer.total = 0;
        transfer.announced = -1;
        transfer.totalShown = false;
        transfer.chunked = false;
        transfer.writeFailed = false;
        errorText[0] = '\0';
        setOptions();
        // The clock starts before the connection does, so connecting and sending the body count as
        // waiting too. With a receive time-out of 10 s and a connect time-out of 60 s, a silent
        // host is given up after 10 s.
        transfer.lastBytes = std::chrono::steady_clock::now();
        curl_multi_add_handle(multi, easy);
        CURLcode code = CURLE_OK;
        bool done = false;
        const auto idleLimit = std::chrono::milliseconds(std::max(receiveTimeout, 1));
        while (!done) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            // The queue is read until empty, and the transfer's own result is taken from its DONE
            // message, not from curl_multi_perform.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    code = msg->data.result;
                    done = true;
                }
            }
            if (done || running == 0)
                break;
            const auto idle = std::chrono::steady_clock::now() - transfer.lastBytes;
            if (idle >= idleLimit) {
                code = CURLE_OPERATION_TIMEDOUT;
                break;
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit - idle).count();
            // Returns early when the socket has something to do. With a limit of 60000 ms and
            // 59950 ms idle it waits at most 50 ms, otherwise up to 100.
            curl_multi_poll(multi, nullptr, 0, int(std::clamp<long long>(wait, 1, 100)), nullptr);
        }
        // The handle must leave the multi handle before it can be set up and added again; this
        // also breaks off a transfer that timed out. The multi handle keeps a reusable connection
        // for the next send.
        curl_multi_remove_handle(multi, easy);
        status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return code;
    };

    int tries = 0;
    // Keeps the last status that did arrive, even when later tries bring none.
    long lastStatus = 0;
    int result = 0;
    CURLcode code = CURLE_OK;
    // A resendCount of 5 allows six sends, one after another without a pause. Each verb is treated
    // alike, so a POST may reach the server more than once.
    for (;;) {
        long status = 0;
        code = sendOnce(status);
        if (transfer.cancelled) {
            curl_slist_free_all(headerList);
            Log(JOURNAL_INFO, u"KvrWendix valaszuzenet letoltese megszakadt.");
            return -1;
        }
        if (transfer.writeFailed) {
            curl_slist_free_all(headerList);
            Log(JOURNAL_ERROR, u"KvrWendix kimeneti allomany hozzaferesi hiba tortent <%s>.", outputFile);
            return -1;
        }
        if (status == 0) {
            Log(JOURNAL_ERROR, u"KvrWendix http keres hiba <%d>.", int(code));
            if (errorText[0])
                Log(JOURNAL_ERROR, u"KvrWendix %S", errorText);
            if (tries >= resendCount) {
                Log(JOURNAL_ERROR, u"KvrWendix http hiba tortent <%d>.", int(lastStatus));
                // With no status in any try this is 399 - 0 = 399; if an earlier try had brought a
                // 500, it is -101.
                result = 399 - int(lastStatus);
                break;
            }
        } else {
            lastStatus = status;
            m_lastStatus = status;
            Log(JOURNAL_INFO, u"KvrWendix http keres statusza <%d>.", int(status));
            // A good status ends the loop even if the body broke off afterwards; that case is not
            // resent but fails the length check below.
            if (status >= 200 && status < 300) {
                Log(JOURNAL_INFO, u"KvrWendix http keres elkuldve, nyugtazva.");
                break;
            }
            // An overloaded server is not asked again. The result stays 0, so a caller can tell
            // this from success only by LastStatus.
            if (status == 503) {
                Log(JOURNAL_ERROR, u"KvrWendix http hiba <%d> Kestrin kiszolgalo tulterhelt, probalkozzon kesobb!",
                    int(status));
                break;
            }
            if (status == 407 && !proxyAddress.isEmpty())
                Log(JOURNAL_INFO, u"KvrWendix on-error proxy logon : <%S/%S>.", proxyUser, "********");
            if (status == 401 && !user.isEmpty())
                Log(JOURNAL_INFO, u"KvrWendix on-error user logon: <%S/%S>.", user, "********");
            if (tries >= resendCount) {
                Log(JOURNAL_ERROR, u"KvrWendix http hiba történt <%d>.", int(status));
                // A lasting 404 gives 399 - 404 = -5.
                result = 399 - int(status);
                break;
            }
        }
        ++tries;
        Log(JOURNAL_INFO, u"KvrWendix resend request num: <%d>.", tries);
    }
    curl_slist_free_all(headerList);
    if (lastStatus == 0) {
        // No reply came at all (no connection, a refused peer, a time-out): the caller reads
        // 399 as "no connection", not as a broken body.
        return result;
    }

    Show(TextDownloading(false));
    Log(JOURNAL_INFO, u"KvrWendix valaszuzenet erkezik, varhato hossza:<%d>, transfer encode:<%s>.",
        transfer.announced > 0 ? transfer.announced : 0, transfer.chunked ? u"chunked" : u"");
    // The body counts only when the transfer ended cleanly, matched its announced length (a
    // shorter one breaks the transfer; libcurl drops bytes beyond it) and brought at least one
    // byte.
    const bool complete = code == CURLE_OK && (transfer.announced < 0 || transfer.total == transfer.announced);
    // The result need not be 0 here: a lasting 404 with a complete error page returns -5 and
    // leaves the page in the file. With an empty body the same 404 ends in -1, as does an empty
    // 2xx reply. Closing first puts buffered bytes on disk before the caller reads them.
    if (complete && transfer.total > 0) {
        file.close();
        Log(JOURNAL_INFO, u"KvrWendix valaszuzenet megerkezett.");
        Show(TextDone(false));
        return result;
    }
    Log(JOURNAL_WARNING, u"KvrWendix gyanus valaszuzenet meret <fogadott,igert> byte-ok:<%d,%d>.", transfer.total,
        transfer.announced > 0 ? transfer.announced : 0);
    return -1;
}
