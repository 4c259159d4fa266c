/*
 * Asks a server whether a newer installer exists and downloads one, each on its own worker thread
 * whose handle sits in a slot of OnlineUpdateHelper. A starter copies its arguments into a heap
 * request, and the thread body takes ownership of it, does the blocking work and posts its answer
 * to the main thread if a window was given. The check runs from StartOnlineUpdateCheck through
 * OnlineUpdateCheckThread to LoadOnlineUpdateData, which parses a two-line reply and filters the
 * link through OnlineUpdateLinkAllowed. The state shared between threads here is the server
 * address and the thread slots, each behind its own mutex.
 */
#include "integrations/http/OnlineUpdate.h"

#include "core/Folders.h"
#include "core/Trace.h"
#include "integrations/http/DownloadFile.h"
#include "platform/NamedMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// Guards g_updateServer, because the check thread reads the address while another thread may be
// setting it.
std::mutex g_updateServerMutex;
QString g_updateServer = QStringLiteral("https://frissites.quillon.hu");

QString OnlineUpdateTrimFolder(const QString& folder)
{
    // Stops at one character, so a root "/" survives, while "data//" becomes "data". An empty
    // folder becomes ".", so that appending "/name" stays in the current directory instead of
    // pointing at the root.
    QString base = folder;
    while (base.size() > 1 && (base.endsWith(u'/') || base.endsWith(u'\\')))
        base.chop(1);
    return base.isEmpty() ? QStringLiteral(".") : base;
}

// The value of a key in a section of an ini file (names in any case); nullopt when missing.
std::optional<QString> OnlineUpdateIniValue(const QByteArray& text, const QString& section, const QString& key)
{
    bool inSection = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            // A header needs its closing bracket: a line such as "[Version" leaves the current
            // section instead of entering one.
            const qsizetype end = line.indexOf(']');
            inSection = end > 0
                && QString::fromUtf8(line.mid(1, end - 1)).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // A line without '=' or with nothing before it has no key and is skipped. The first
        // matching key wins, and its value is cut to 1024 characters.
        if (!inSection || equals <= 0)
            continue;
        if (QString::fromUtf8(line.left(equals)).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(line.mid(equals + 1)).trimmed().left(1024);
    }
    return std::nullopt;
}

// The leading decimal number of the text (0 when none).
std::int64_t OnlineUpdateLeadingNumber(QStringView text)
{
    std::int64_t value = 0;
    for (QChar c : text) {
        // The size test comes before the next digit is added, so the result stays below about
        // 10^12 and cannot overflow 64 bits however long the digit run is. "120.exe" gives 120.
        if (c < u'0' || c > u'9' || value > 100000000000LL)
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The journal of the check: the ini names "onlineupdate.log" in the folder. False when the ini
// cannot be written.
bool OnlineUpdateOpenJournal(const QString& folder, const QString& product, KvrFileJournal& journal)
{
    const QString config = folder + QStringLiteral("/dnljournal") + product + QStringLiteral(".ini");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("JOURNALPATH=" + folder.toUtf8() + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=onlineupdate.log\r\n");
    // Closed before Init gets the path, so that the buffered settings are on disk by the time the
    // journal is set up from them.
    file.close();
    journal.Init(config);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    journal.WriteBanner(QStringLiteral("LoadOnlineUpdateData indul"), QStringLiteral("v2009.01"),
                        QString::asprintf("%4d.%02d.%02d.", date.year(), date.month(), date.day()),
                        QString::asprintf("%02d-%02d-%02d", time.hour(), time.minute(), time.second()));
    journal.Write(QStringLiteral("Elindult a naplozas."), JOURNAL_INFO);
    return true;
}

// Posts the text to the main thread's handlers of the message; the text is dropped when no
// application is there to deliver it.
void OnlineUpdatePost(int message, const QString& text, OnlineUpdateHelper* helper, const QString& result = {})
{
    QStringList texts{text};
    if (!result.isEmpty())
        texts << result;
    // The message carries just the mailbox id, not the texts. If posting fails, no handler will
    // collect them, so they are taken out again here.
    const std::uintptr_t id = platform::PutPostedTexts(texts);
    if (!platform::CMainThreadMessages::Instance().Post(message, id, reinterpret_cast<std::intptr_t>(helper)))
        platform::TakePostedTexts(id);
}

// Everything the download thread needs, held by value or shared ownership so that the caller's
// arguments may go away once StartDownload returns. An empty proxy means that none was given;
// DownloadThread turns it back into a null pointer.
struct DownloadRequest
{
    QString url;
    QObject* window = nullptr;
    QString folder;
    std::shared_ptr<KvrWindowProgress> progress;
    std::optional<ProxySettings> proxy;
    OnlineUpdateHelper* helper = nullptr;
};

} // namespace

QString OnlineUpdateServer()
{
    // Returns a copy made under the lock, so the caller can parse it without holding the mutex.
    std::lock_guard lock(g_updateServerMutex);
    return g_updateServer;
}

void SetOnlineUpdateServer(const QString& server)
{
    std::lock_guard lock(g_updateServerMutex);
    g_updateServer = server;
}

bool IsOnlineUpdateToken(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Compares plain ASCII ranges, so accented letters are refused as well. Callers rely on this:
    // an accepted text survives toLatin1 unchanged, has no space or '&' that could alter the
    // request line, and has no path separator or wildcard.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

int OnlineUpdatePathMessage()
{
    // Registered on first use and then kept. Initialization of a local static is thread-safe,
    // which matters because both the main thread and a worker may call this first.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_ONLINEUPDATEPATH"));
    return message;
}

int DownloadPathMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_DOWNLOADPATH"));
    return message;
}

OnlineUpdateHelper::~OnlineUpdateHelper()
{
    // Gives running workers a last chance to end before the slots and the mutex are destroyed.
    WaitThreads();
}

// The slot must be 0 or 1; it indexes m_threads unchecked. The wait runs on a local shared pointer
// without the mutex, so the thread object stays alive and other callers can still use the slots
// meanwhile.
bool OnlineUpdateHelper::WaitThread(int slot, std::uint32_t milliseconds)
{
    std::shared_ptr<CThread> thread;
    {
        std::lock_guard lock(m_mutex);
        thread = m_threads[slot];
    }
    if (!thread)
        return true;
    CWaitable* handles[1] = {thread.get()};
    // A timeout returns false and leaves the handle in its slot, so a later call can wait for the
    // same thread again.
    if (WaitForManyObjects(1, handles, true, milliseconds) != 0)
        return false;
    std::lock_guard lock(m_mutex);
    // The slot may have been given a new thread while the mutex was free; only the thread that was
    // waited for is closed.
    if (m_threads[slot] == thread)
        CloseThreadHandle(m_threads[slot]);
    return true;
}

void OnlineUpdateHelper::WaitThreads()
{
    // The waits run one after the other, so two stuck threads hold the caller for up to 10
    // seconds.
    WaitThread(0, 5000);
    WaitThread(1, 5000);
}

int OnlineUpdateHelper::StartDownload(const QString& url, QObject* window, const QString& folder,
                                      std::shared_ptr<KvrWindowProgress> progress, const ProxySettings* proxy)
{
    auto* request = new DownloadRequest;
    request->url = url;
    request->window = window;
    request->folder = folder;
    request->progress = std::move(progress);
    // Copied, because the caller's settings may be gone by the time the thread reads them.
    if (proxy)
        request->proxy = *proxy;
    request->helper = this;
    // Held across the start because StartThread fills the slot. Once the start succeeds the
    // request belongs to DownloadThread and must not be touched here; after a failure no thread
    // will free it, so it is deleted.
    std::lock_guard lock(m_mutex);
    if (StartThread(m_threads[1], 16384, &DownloadThread, request) != 0) {
        delete request;
        return 1;
    }
    return 0;
}

unsigned DownloadThread(void* argument)
{
    std::unique_ptr<DownloadRequest> request(static_cast<DownloadRequest*>(argument));
    QString path;
    // The outcome of the download is not passed on: the path is posted either way, and the
    // receiver has to check that the file exists.
    DownloadFile(request->url, path, request->folder, 4, request->progress.get(),
                 request->proxy ? &*request->proxy : nullptr, true);
    // The window serves just as a yes/no flag; it is never dereferenced on this thread.
    if (request->window)
        OnlineUpdatePost(DownloadPathMessage(), path, request->helper);
    return 0;
}

bool StartOnlineUpdateCheck(OnlineUpdateHelper& helper, const QString& versionFile, QObject* window,
                            const QString& folder, const QString& product, const QString& closeDate,
                            std::int32_t build, const ProxySettings* proxy)
{
    CTraceScope scope(u"StartOnlineUpdateCheck");
    auto request = std::make_unique<UpdateCheckRequest>();
    request->window = window;
    request->folder = OnlineUpdateTrimFolder(folder);
    request->helper = &helper;
    if (proxy) {
        request->proxyManual = proxy->manual;
        request->proxyAddress = proxy->address;
        request->proxyUser = proxy->user;
        request->proxyPassword = proxy->password;
    }

    QFile file(versionFile);
    QByteArray text;
    // Reads at most 1 MiB. If the file cannot be opened the text stays empty, all three lookups
    // find nothing and the arguments are used.
    if (file.open(QIODevice::ReadOnly))
        text = file.read(1 << 20);
    const auto fileProduct = OnlineUpdateIniValue(text, QStringLiteral("Version"), QStringLiteral("ProductName"));
    const auto fileClose = OnlineUpdateIniValue(text, QStringLiteral("Version"), QStringLiteral("CloseDate"));
    const auto fileBuild = OnlineUpdateIniValue(text, QStringLiteral("Version"), QStringLiteral("BuildNum"));
    // Clamped before narrowing: "3000000000" becomes 2147483647 instead of wrapping to a negative
    // build. A build without leading digits counts as 0, which means not given.
    const std::int32_t readBuild =
        fileBuild ? std::int32_t(std::min<std::int64_t>(OnlineUpdateLeadingNumber(*fileBuild), INT32_MAX)) : 0;
    // The three values come from one source, never mixed: if the file lacks one of them or its
    // build is 0, its other values are ignored too.
    if (readBuild != 0 && fileProduct && fileClose) {
        request->product = fileProduct->toLower();
        request->closeDate = *fileClose;
        request->build = readBuild;
    } else if (!product.isEmpty() && !closeDate.isEmpty() && build >= 1) {
        request->product = product.toLower();
        request->closeDate = closeDate;
        request->build = build;
    } else {
        return false;
    }
    // The product and the close date go into the request line and the file names.
    if (!IsOnlineUpdateToken(request->product) || !IsOnlineUpdateToken(request->closeDate)) {
        TracePrint(u"Hibas termeknev vagy lezarasi datum: \"%s\" \"%s\"", request->product, request->closeDate);
        return false;
    }

    // Installers of this product not newer than the running build are removed.
    const QString maskProduct = CleanFileName(request->product, QStringLiteral("_"));
    const QDir dir(request->folder);
    const QStringList installers = dir.entryList({QStringLiteral("setup_%1_*.exe").arg(maskProduct)},
                                                 QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : installers) {
        const qsizetype underscore = name.lastIndexOf(u'_');
        // With build 120, a name ending in "_120.exe" is deleted and one ending in "_121.exe"
        // stays. A name with no digits after its last underscore counts as 0 and is deleted too.
        if (OnlineUpdateLeadingNumber(QStringView(name).mid(underscore + 1)) <= request->build)
            QFile::remove(dir.filePath(name));
    }

    std::lock_guard lock(helper.m_mutex);
    // Ownership passes to the thread with the raw pointer, so the unique_ptr must let go before
    // the start; otherwise both sides would free the request.
    UpdateCheckRequest* raw = request.release();
    if (StartThread(helper.m_threads[0], 16384, &OnlineUpdateCheckThread, raw) != 0) {
        delete raw;
        return false;
    }
    return true;
}

unsigned OnlineUpdateCheckThread(void* argument)
{
    std::unique_ptr<UpdateCheckRequest> request(static_cast<UpdateCheckRequest*>(argument));
    // Always passed on, even when the caller gave no proxy; manual is then false, which
    // LoadOnlineUpdateData treats like no manual proxy.
    ProxySettings proxy;
    proxy.manual = request->proxyManual;
    proxy.address = request->proxyAddress;
    proxy.user = request->proxyUser;
    proxy.password = request->proxyPassword;
    QString link;
    const int result = LoadOnlineUpdateData(request->product, request->closeDate, request->build, link,
                                            request->folder, 4, nullptr, &proxy);
    // A failed check answers too: the window learns that the check is over, and that it failed
    // (the second text is the check's result).
    if (request->window)
        OnlineUpdatePost(OnlineUpdatePathMessage(), link, request->helper, QString::number(result));
    return 0;
}

bool OnlineUpdateLinkAllowed(const QString& link, bool checkSecure, const QString& checkHost)
{
    const QUrl url(link, QUrl::StrictMode);
    // A user part is refused because text before '@' can make a link look as if it led to another
    // host.
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    QString host = checkHost;
    // QUrl::host() returns an IPv6 address without brackets, while the server setting keeps them,
    // so "[::1]" has to become "::1" before the comparison.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    return checkSecure || url.host().compare(host, Qt::CaseInsensitive) == 0;
}

int LoadOnlineUpdateData(const QString& product, const QString& closeDate, std::int32_t build, QString& link,
                         const QString& folder, int receiveTimeoutSeconds, KvrWindowProgress* progress,
                         const ProxySettings* proxy)
{
    // Cleared first, so that each failing return leaves the caller with an empty link.
    link.clear();
    // Checked again although StartOnlineUpdateCheck has done so, since this function can be called
    // directly and puts both texts into the request, and the product into file names.
    if (!IsOnlineUpdateToken(product) || !IsOnlineUpdateToken(closeDate))
        return 2;
    const QString base = OnlineUpdateTrimFolder(folder);
    KvrFileJournal journal;
    if (!OnlineUpdateOpenJournal(base, product, journal))
        return 2;

    // "scheme://host[:port]": https unless the setting says http.
    QString server = OnlineUpdateServer();
    bool secure = true;
    if (const qsizetype slashes = server.indexOf(QStringLiteral("://")); slashes >= 0) {
        secure = server.left(slashes).compare(QStringLiteral("http"), Qt::CaseInsensitive) != 0;
        server = server.mid(slashes + 3);
    }
    server = server.section(u'/', 0, 0).toLower();
    QString port = secure ? QStringLiteral("443") : QStringLiteral("80");
    // A text ending in ']' is a bare IPv6 address whose last colon is not a port separator:
    // "[::1]" keeps the default port, "[::1]:8080" gives 8080.
    if (const qsizetype colon = server.lastIndexOf(u':'); colon > 0 && !server.endsWith(u']')) {
        port = server.mid(colon + 1);
        server.truncate(colon);
    }

    KestrinWendix http;
    http.receiveTimeout = receiveTimeoutSeconds * 1000;
    http.manualProxy = proxy && proxy->manual;
    http.secure = secure;
    KvrWindowProgress* shown = progress;
    const QString replyFile = base + QStringLiteral("/onlineupdate.b") + product;
    // Starts as failure; the branches below change it only once a well-formed reply has been read.
    // None of them returns early, so the connection is closed and the reply file removed on each
    // path.
    int result = 2;
    if (server.isEmpty() || http.Init(server, port, &journal, shown ? &shown : nullptr, proxy) != 0) {
        journal.Write(QStringLiteral("KestrinWendix::Init hibaval tert vissza."), JOURNAL_ERROR);
    } else if (http.Command(QString::asprintf("GET /cgi-bin/checkupdate?product=%s&close=%s&build=%d HTTP/1.0",
                                              product.toLatin1().constData(), closeDate.toLatin1().constData(),
                                              int(build))
                                .left(159),
                            replyFile)
               != 0) {
        journal.Write(QStringLiteral("KestrinWendix::Command hibaval tert vissza."), JOURNAL_ERROR);
    } else {
        QFile reply(replyFile);
        if (!reply.open(QIODevice::ReadOnly)) {
            journal.Write(QStringLiteral("File megnyitasi hiba (encoded file: %1).").arg(replyFile), JOURNAL_ERROR);
        } else {
            auto readLine = [&reply] {
                // Takes at most 160 bytes and strips the line end, so both "\r\n" and "\n" replies
                // parse alike. The lines are read in order: the second call continues where the
                // first stopped.
                QByteArray line = reply.readLine(160);
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                return QString::fromLatin1(line);
            };
            const QString first = readLine();
            const QString returnKey = QStringLiteral("returnvalue=");
            const QString linkKey = QStringLiteral("link=");
            if (!first.startsWith(returnKey)) {
                journal.Write(QStringLiteral("Hibas valaszfile."), JOURNAL_ERROR);
            } else if (OnlineUpdateLeadingNumber(QStringView(first).mid(returnKey.size())) != 0) {
                journal.Write(QStringLiteral("Hibas valaszfile. Elso sora: %1").arg(first), JOURNAL_ERROR);
            } else if (const QString second = readLine(); !second.startsWith(linkKey)) {
                journal.Write(QStringLiteral("Hibas valaszfile."), JOURNAL_ERROR);
            } else {
                link = second.mid(linkKey.size(), 149);
                // "link=" with nothing after it is the server's normal answer for no update, so it
                // gives 1 and not a failure.
                if (link.isEmpty()) {
                    journal.Write(QStringLiteral("Nincs elerheto szoftverfrissites."), JOURNAL_INFO);
                    result = 1;
                } else if (!OnlineUpdateLinkAllowed(link, secure, server)) {
                    // The installer is run by the user: it comes only over https, and an answer
                    // that came over plain http may point only back to its own host.
                    journal.Write(QStringLiteral("A frissites cime nem fogadhato el: %1").arg(link), JOURNAL_ERROR);
                    // The caller must not receive a refused address, even though the result
                    // already says that there is no update.
                    link.clear();
                    result = 1;
                } else {
                    result = 0;
                }
            }
        }
    }
    http.CloseConnection();
    // The QFile that read the reply has gone out of scope by now, so the file is closed and can be
    // deleted on Windows too.
    QFile::remove(replyFile);
    return result;
}
