/*
 * Builds trace lines and delivers them as UTF-16LE, over a connected UDP socket, into a log file,
 * or both. CTraceScope and the print calls reach the registered instance through an atomic
 * pointer; a formatted line passes FormatMasked, and Emit then adds time and indent, masks the
 * finished text and writes it under the instance's mutex. Output begins once Connect or SetLogFile
 * has succeeded, and UpdateOnLocked then publishes that in two flags which callers test without a
 * lock. Methods ending in Locked expect m_mutex to be held already.
 */
#include "core/Trace.h"

#include "core/TextConversions.h"
#include "platform/AppServices.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Read without a lock by Current(), but written only under g_registryMutex, so that the pointer
// and s_on change together. Where both mutexes are needed, an instance's m_mutex is taken first.
std::atomic<CTraceClass*> g_current{nullptr};
std::mutex g_registryMutex;

// Depth of the open scopes of this thread; each thread has its own indent.
thread_local int t_depth = 0;

// Smallest gap between two datagrams of one instance; Emit sleeps for whatever is left of it.
constexpr auto kSendInterval = std::chrono::milliseconds(25);

// Words that mark a value as secret when they name it ("password=%s", "Jelszó: %s", "token %s").
bool IsSecretLabel(QStringView label)
{
    // Matched as lower-case substrings, so "UserPassword" is caught by "pass". A harmless label
    // that merely contains one of these words is masked as well.
    static const char16_t* const words[] = {u"pass", u"pwd", u"jelsz", u"token", u"secret", u"titok",
                                            u"credential", u"auth", u"cookie", u"session", u"apikey",
                                            u"api_key", u"api-key", u"privatekey", u"private_key"};
    const QString lower = label.toString().toLower();
    for (const char16_t* w : words)
        if (lower.contains(QStringView(w)))
            return true;
    return false;
}

// The last word of the literal text before a conversion: "Params: user=%s, password=%s" gives
// "password" for the second conversion.
QStringView LastWord(QStringView text)
{
    // Trailing punctuation, blanks and quotes are skipped first, so the text password=" still
    // yields "password".
    qsizetype end = text.size();
    while (end > 0 && !text[end - 1].isLetterOrNumber())
        --end;
    qsizetype start = end;
    // Underscore and hyphen count as part of the word, which keeps labels such as "api_key" and
    // "api-key" in one piece for IsSecretLabel.
    while (start > 0 && (text[start - 1].isLetterOrNumber() || text[start - 1] == u'_' || text[start - 1] == u'-'))
        --start;
    return text.mid(start, end - start);
}

// Local wall-clock time with milliseconds; the nanoseconds are cut, not rounded, so 123456789 ns
// prints as 123.
QString TimeStamp()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const std::time_t secs = ts.tv_sec;
    localtime_r(&secs, &tm);
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d.%03d] ", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000));
    return QString::fromLatin1(buf);
}

// Writes the low byte before the high byte by hand, so the output is little-endian whatever the
// byte order of the machine.
void AppendUtf16Le(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + 2 * text.size());
    char* p = out.data() + at;
    for (QChar c : text) {
        *p++ = static_cast<char>(c.unicode() & 0xff);
        *p++ = static_cast<char>(c.unicode() >> 8);
    }
}

// A single write may accept only part of the data, so the loop advances by what was taken and
// repeats. An interrupted call is retried; any other error stops it, and the bytes already written
// remain in the file.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A folder that only the user can enter: made with mode 0700, or an existing real folder (not
// a link) of the user, whose mode is then narrowed to 0700.
bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no failure here; the checks below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    // lstat examines the entry itself, so a symbolic link fails the directory test instead of
    // being followed to its target.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // The mask includes the set-id and sticky bits, so a folder with mode 01700 is also brought
    // back to exactly 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// Takes the first non-empty name from the application services, then from the executable's file
// name without its last suffix, then a fixed word. The result serves both as the datagram sender
// and as the start of the default log file name.
QString ProgramName()
{
    if (platform::IAppServices* services = platform::AppServices()) {
        const QString name = services->ProgramName();
        if (!name.isEmpty())
            return name;
    }
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!name.isEmpty())
            return name;
    }
    return u"quillon"_s;
}

} // namespace

// --- CTraceClass -------------------------------------------------------------------------

CTraceClass::CTraceClass()
{
    // POSIX sockets need no start-up, so the instance always becomes the process's trace.
    std::lock_guard lock(g_registryMutex);
    g_current.store(this, std::memory_order_release);
    // A new instance has no output yet, so the fast check is switched off until its own Connect or
    // SetLogFile turns it on.
    s_on.store(false, std::memory_order_relaxed);
}

CTraceClass::~CTraceClass()
{
    {
        std::lock_guard lock(g_registryMutex);
        // Only the registered instance may clear the pointer; if a later one has taken its place,
        // that one's registration and flag must stay.
        if (g_current.load() == this) {
            s_on.store(false, std::memory_order_relaxed);
            g_current.store(nullptr, std::memory_order_release);
        }
    }
    // Taken only after the registry lock was released by the inner block. UpdateOnLocked locks in
    // the order m_mutex, then g_registryMutex, so holding both here in reverse could deadlock.
    std::lock_guard lock(m_mutex);
    CloseSocketLocked();
}

CTraceClass* CTraceClass::Current()
{
    return g_current.load(std::memory_order_acquire);
}

// Constructed on the first call, which also registers it as the current trace through the
// constructor.
CTraceClass& CTraceClass::Process()
{
    static CTraceClass trace;
    return trace;
}

// Must follow each change of m_connected or m_logPath, with m_mutex held. m_hasOutput describes
// this instance, while s_on is touched only if this instance is the registered one. Both flags are
// just a quick filter, which is why relaxed order is enough: Emit checks the real state again
// under the lock.
void CTraceClass::UpdateOnLocked()
{
    const bool on = m_connected || !m_logPath.isEmpty();
    m_hasOutput.store(on, std::memory_order_relaxed);
    std::lock_guard lock(g_registryMutex);
    if (g_current.load() == this)
        s_on.store(on, std::memory_order_relaxed);
}

void CTraceClass::CloseSocketLocked()
{
    if (m_socket >= 0) {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
    }
    m_socket = -1;
    m_connected = false;
}

bool CTraceClass::Connect(const QString& senderName, const QString& address, std::uint16_t port)
{
    std::lock_guard lock(m_mutex);
    m_senderName = senderName;
    CloseSocketLocked();
    // Publishes the closed state at once, so that after any failure below only a log file still
    // counts as output.
    UpdateOnLocked();

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = u"Cannot create socket!"_s;
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    // Address "any" and port 0 let the system choose the local end. Until m_socket is assigned
    // further down, the descriptor belongs to this function, so each failing path has to close it.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        m_lastError = u"Error on binding the socket!"_s;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return false;
    }
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    const QByteArray dotted = address.trimmed().toLatin1();
    // For a datagram socket, connect only fixes the destination and sends nothing. Success
    // therefore does not show that somebody is listening there.
    if (::inet_pton(AF_INET, dotted.constData(), &remote.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        m_lastError = u"Error on connecting to socket!"_s;
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        return false;
    }
    char host[101] = {};
    // The buffer has 101 zeroed bytes and at most 100 are offered, so the name stays terminated
    // even when it is truncated.
    if (::gethostname(host, 100) != 0)
        host[0] = 0;
    m_hostField = HostField(QByteArrayView(host, static_cast<qsizetype>(std::strlen(host))));
    m_socket = fd;
    m_connected = true;
    UpdateOnLocked();
    return true;
}

QString CTraceClass::HostField(QByteArrayView hostName)
{
    const qsizetype nul = hostName.indexOf('\0');
    if (nul >= 0)
        hostName = hostName.first(nul);
    return AnsiToWide(hostName).left(18);
}

QString CTraceClass::DefaultLogFileLocked()
{
    // Not the shared temporary folder: a folder of the user's own data that nobody else can
    // enter, so that no other user can read the trace or plant a link under its name.
    const QString base = platform::KnownFolderPath(platform::KnownFolder::AppData);
    // An empty result tells SetLogFile to leave the path and the size limit as they are.
    if (!platform::EnsureFolder(base))
        return {};
    const QString folder = platform::JoinPath(base, u"trace");
    if (!EnsurePrivateFolder(folder))
        return {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16];
    // Two digits each for year, month and day. The name is fixed when the path is chosen, so a run
    // that passes midnight goes on writing to the same file.
    std::strftime(date, sizeof date, "%y%m%d", &tm);
    return platform::JoinPath(folder, ProgramName() + QString::fromLatin1(date) + u".log"_s);
}

void CTraceClass::SetLogFile(const QString& path, std::uint32_t sizeLimit)
{
    std::lock_guard lock(m_mutex);
    if (!path.isEmpty()) {
        m_logPath = platform::ToSlashes(path);
    } else if (m_logPath.isEmpty()) {
        const QString defaultPath = DefaultLogFileLocked();
        if (defaultPath.isEmpty())
            return;
        m_logPath = defaultPath;
    }
    // Stored before the append below, so the new limit already decides whether an existing file is
    // started anew.
    m_sizeLimit = sizeLimit;
    UpdateOnLocked();
    AppendLocked(u"\r\n");
}

bool CTraceClass::AppendToFile(QStringView text)
{
    std::lock_guard lock(m_mutex);
    return AppendLocked(text);
}

bool CTraceClass::AppendLocked(QStringView text)
{
    // Having no log file counts as success, so that Emit's result depends on the datagram alone
    // when only the socket is on.
    if (m_logPath.isEmpty())
        return true;
    const QByteArray native = QFile::encodeName(m_logPath);
    // Opened for each line and never through a symbolic link; only a regular file is written.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NONBLOCK keeps the open from hanging on a special file such as a FIFO, which the
        // regular-file test then rejects. Mode 0600 applies only when the file is created here.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            return false;
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return false;
        }
        // Tested before writing and with "greater than": a file of exactly the limit still takes
        // this line, so it can end up larger than the limit by one append. Only the first attempt
        // may delete; the second writes to whatever it opens.
        if (attempt == 0 && static_cast<unsigned long long>(st.st_size) > m_sizeLimit) {
            // Larger than the limit: begin anew.
            ::close(fd);
            ::unlink(native.constData());
            continue;
        }
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end < 0) {
            ::close(fd);
            return false;
        }
        QByteArray bytes;
        bytes.reserve(2 + 2 * text.size());
        // An empty file first gets the UTF-16LE byte order mark. Writing "ab" to a new file thus
        // gives 2 + 4 = 6 bytes, and to an existing one 4.
        if (end == 0)
            bytes.append("\xFF\xFE", 2);
        AppendUtf16Le(bytes, text);
        const bool ok = WriteAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        ::close(fd);
        return ok;
    }
    return false;
}

bool CTraceClass::VPrint(QStringView format, platform::FormatArgs args)
{
    if (!m_hasOutput.load(std::memory_order_relaxed))
        return false;
    return Emit(FormatMasked(format, args));
}

bool CTraceClass::PrintMessage(const QString& message)
{
    if (!m_hasOutput.load(std::memory_order_relaxed))
        return false;
    return Emit(message);
}

bool CTraceClass::Emit(const QString& message)
{
    // One lock for the whole line: lines of several threads follow each other whole, and the
    // pause between datagrams is kept across threads.
    std::lock_guard lock(m_mutex);
    // The callers tested m_hasOutput without the lock, so the output may have been switched off
    // since then.
    if (!m_connected && m_logPath.isEmpty())
        return false;
    // The message is masked here whichever way it came, so text given to PrintMessage is covered
    // too. The indent is the depth of the calling thread, one blank per open scope.
    const QString line = TimeStamp() + QString(t_depth, u' ') + MaskSecrets(message);
    bool ok = true;
    if (m_connected) {
        // Layout: host field, sender name in quotes, a blank, then the line. Host "pc" and sender
        // "app" give pc"app" followed by the time stamp. The line break is added only for the
        // file.
        QByteArray datagram;
        AppendUtf16Le(datagram, m_hostField);
        AppendUtf16Le(datagram, u"\"");
        AppendUtf16Le(datagram, m_senderName);
        AppendUtf16Le(datagram, u"\" ");
        AppendUtf16Le(datagram, line);
        // The sleep happens with m_mutex held, so other threads tracing through this instance wait
        // as well.
        const auto wait = m_lastSend + kSendInterval - std::chrono::steady_clock::now();
        if (wait > std::chrono::steady_clock::duration::zero())
            std::this_thread::sleep_for(wait);
        // MSG_DONTWAIT makes a full send buffer an error instead of a wait. A failed send leaves
        // m_lastSend unchanged and does not keep the line out of the log file.
        const ssize_t sent = ::send(m_socket, datagram.constData(), static_cast<std::size_t>(datagram.size()),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == datagram.size()) {
            m_lastSend = std::chrono::steady_clock::now();
        } else {
            m_lastError = u"Error on sending message!"_s;
            ok = false;
        }
    }
    if (!AppendLocked(line + u"\r\n"_s))
        ok = false;
    return ok;
}

QString CTraceClass::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool CTraceClass::IsConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

QString CTraceClass::LogFilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_logPath;
}

std::uint32_t CTraceClass::SizeLimit() const
{
    std::lock_guard lock(m_mutex);
    return m_sizeLimit;
}

// Works on the format before any value is inserted, so a secret is masked whatever characters it
// contains. For "user=%s, password=%s" with two arguments, the kept format is "user=%s,
// password=***" and only the first argument is passed on.
QString CTraceClass::FormatMasked(QStringView format, platform::FormatArgs args)
{
    // Rebuild the format without the conversions whose label names a secret; their arguments
    // (and the arguments of their "*" width and precision) are dropped and "***" stands in.
    QString kept;
    kept.reserve(format.size());
    std::vector<platform::CFormatArg> keptArgs;
    keptArgs.reserve(args.size());
    // Index of the first argument not yet consumed. It must move in step with the conversions, or
    // later ones would receive the wrong values.
    std::size_t next = 0;
    qsizetype literalStart = 0;
    bool masked = false;
    qsizetype i = 0;
    while (i < format.size()) {
        if (format[i] != u'%') {
            kept += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            kept += u"%%";
            i += 2;
            continue;
        }
        const qsizetype start = i++;
        int stars = 0;
        // Flags, width, precision and length characters that may stand between "%" and the
        // conversion letter; each "*" among them takes an argument of its own.
        static const QString prefix = u"-+ 0#123456789.*hlIzjtLw"_s;
        while (i < format.size() && prefix.contains(format[i])) {
            if (format[i] == u'*')
                ++stars;
            ++i;
        }
        if (i >= format.size()) {
            // The format ends inside a conversion: the rest is copied as it stands and uses no
            // argument.
            kept += format.mid(start);
            break;
        }
        const char16_t conv = format[i].unicode();
        ++i;
        static const QString conversions = u"diouxXcCsSfFeEgGp"_s;
        const bool known = conversions.contains(QChar(conv));
        // "%*d" uses two arguments, "%s" one. An unknown letter uses none and its text is kept
        // unchanged.
        const std::size_t uses = known ? static_cast<std::size_t>(stars) + 1 : 0;
        // The label is sought only in the text since the previous conversion, so one secret label
        // does not mask the values that follow later.
        const bool secret = known && IsSecretLabel(LastWord(format.mid(literalStart, start - literalStart)));
        if (secret) {
            kept += u"***";
            masked = true;
        } else {
            kept += format.mid(start, i - start);
            // The bound on args.size() covers a format with more conversions than arguments.
            for (std::size_t k = 0; k < uses && next + k < args.size(); ++k)
                keptArgs.push_back(args[next + k]);
        }
        // Advances for a masked conversion too, so the next one still gets its own argument.
        next += uses;
        literalStart = i;
    }
    if (!masked)
        return MaskSecrets(platform::VFormatW(format, args));
    return MaskSecrets(platform::VFormatW(kept, platform::FormatArgs(keptArgs.data(), keptArgs.size())));
}

QString CTraceClass::MaskSecrets(const QString& text)
{
    // Group 1 holds the name, the separator and an optional "Bearer" or "Basic", and is put back
    // unchanged; group 2 is the value. A quoted value is taken up to its closing quote, blanks
    // included, an unquoted one up to a blank or a separator such as "&" or ";".
    static const QRegularExpression named(
        uR"((?i)((?:pass\w*|pwd|jelsz\w*|[\w-]*token|secret\w*|titok\w*|credential\w*|auth\w*|cookie|session[_-]?id|api[_-]?key|access[_-]?key|private[_-]?key)["']?\s*[=:]\s*(?:(?:bearer|basic)\s+)?)("[^"]*"|'[^']*'|[^\s&;,"']+))"_s);
    static const QRegularExpression bearer(uR"((?i)\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]+)"_s);
    // Without "=" or ":" the first pattern cannot match, and without "bearer" or "basic" the
    // second cannot, so most plain lines skip both searches.
    if (!text.contains(u'=') && !text.contains(u':') && !text.contains(u"earer", Qt::CaseInsensitive)
        && !text.contains(u"asic", Qt::CaseInsensitive))
        return text;
    QString out = text;
    out.replace(named, u"\\1***"_s);
    // Catches a scheme with no label before it: "Bearer abc" becomes "Bearer ***".
    out.replace(bearer, u"\\1 ***"_s);
    return out;
}

// --- CTraceScope -------------------------------------------------------------------------

int CTraceScope::Depth()
{
    return t_depth;
}

void CTraceScope::Enter(QStringView name, const char16_t* paramFormat, platform::FormatArgs args)
{
    CTraceClass* trace = CTraceClass::Current();
    // Leaves m_entered false, so the destructor does not lower a depth that was never raised.
    if (!trace)
        return;
    m_name = name.toString();
    QString message = u">> Entering "_s + m_name;
    if (paramFormat) {
        message += u' ';
        message += CTraceClass::FormatMasked(QStringView(paramFormat), args);
    }
    trace->PrintMessage(message);
    // Raised after the line is printed, and lowered in Leave before its line, so both stand at the
    // same indent and the lines between them one blank deeper.
    ++t_depth;
    m_entered = true;
}

void CTraceScope::Leave()
{
    // Done before the check of IsOn, so the depth returns to its former value even if the trace
    // was switched off inside the scope.
    if (t_depth > 0)
        --t_depth;
    if (!CTraceClass::IsOn())
        return;
    if (CTraceClass* trace = CTraceClass::Current())
        trace->PrintMessage(u"<< Leaving "_s + m_name);
}

// --- Start-up ----------------------------------------------------------------------------

bool SetupTraceFromArguments(const QStringList& arguments)
{
    constexpr std::uint16_t kPort = 7777;
    constexpr std::uint32_t kLimit = 1048576;
    bool datagrams = false;
    QString host;
    bool logFile = false;
    QString logPath;
    // Options are taken in order and the last one of a kind wins; a plain "--trace-file" drops a
    // path given earlier.
    for (const QString& arg : arguments) {
        if (arg == u"--trace"_s) {
            datagrams = true;
        } else if (arg.startsWith(u"--trace-host="_s)) {
            datagrams = true;
            // 13 is the length of "--trace-host=", and "--trace-file=" has the same length.
            host = arg.mid(13).trimmed();
        } else if (arg == u"--trace-file"_s) {
            logFile = true;
            logPath.clear();
        } else if (arg.startsWith(u"--trace-file="_s)) {
            logFile = true;
            logPath = arg.mid(13);
        }
    }
    if (!datagrams && !logFile)
        return false;
    CTraceClass& trace = CTraceClass::Process();
    if (datagrams)
        trace.Connect(ProgramName(), host.isEmpty() ? u"127.0.0.1"_s : host, kPort);
    if (logFile)
        trace.SetLogFile(logPath, kLimit);
    // Asks for the resulting state, so one working output is enough: a failed Connect still gives
    // true when a log file is set.
    return trace.IsConnected() || !trace.LogFilePath().isEmpty();
}
