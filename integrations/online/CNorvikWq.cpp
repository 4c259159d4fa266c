/*
 * Runs the client side of the online service: its settings, its login session and the exchange of
 * requests and replies. Init must come first; it settles server, object name, port, log and file
 * paths from the ini files and the profile, and loads the remembered login. A request is then
 * built in a CCmd, sent by Send, which leaves the reply in m_replyFile, fetched by ReadReply and
 * judged by ParseReply; Connect is the example of the whole path and keeps the token. The methods
 * that touch the shared state lock m_mutex and call each other while holding it, so the mutex has
 * to be recursive.
 */
#include "integrations/online/CNorvikWq.h"

#include "config/CConfig.h"
#include "core/Folders.h"
#include "core/GeneralHelpers.h"
#include "core/JsonValue.h"
#include "core/KvrJournal.h"
#include "core/Md5.h"
#include "core/Trace.h"
#include "core/UrlEncoding.h"
#include "integrations/http/KestrinWendix.h"
#include "integrations/online/CLoginStore.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "platform/ProfileStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <stdexcept>
#include <thread>

// The single client shared by the whole program. Its constructor does nothing of its own, as
// theConfig need not be filled yet during static initialisation; the settings arrive with Init.
CNorvikWq theNorvikWq;

namespace {

constexpr int kWqIniValueMax = 259; // the longest ini value the client takes

// The defaults: row 0 is the current one, the rows after it are the migrations of earlier
// parameter versions.
struct WqDefaultsRow
{
    const char16_t* server;
    const char16_t* objectName;
    const char16_t* version;
};
// When a default changes, row 0 takes the new values and the old ones move to a row of their own
// with their version, so that Init can recognise installations that still use them. The row with
// the empty version stands for profiles without a ParamVersion.
constexpr WqDefaultsRow kWqDefaults[] = {
    {CNorvikWq::kDefaultServer, CNorvikWq::kDefaultObjectName, CNorvikWq::kParamVersion},
    {CNorvikWq::kDefaultServer, CNorvikWq::kDefaultObjectName, u""},
};

// The built-in signing entry: the name base64-encoded, the key as bytes. The program ini may
// replace the whole entry; both sides must agree on it.
constexpr char kWqSignName64[] = "c29yYmVsa3VsY3M=";
constexpr unsigned char kWqSignKey[16] = {0x3f, 0x9a, 0x1c, 0x7e, 0x52, 0xd4, 0x08, 0xb6,
                                          0xe1, 0x27, 0x6d, 0x90, 0xac, 0x45, 0xf3, 0x1b};

QString WqIniString(platform::CProfileStore& ini, const QString& section, const QString& key)
{
    return ini.GetProfileString(section, key).left(kWqIniValueMax);
}

// Null while the application services are not set up; callers have to test it and then go without
// the profile.
platform::CProfileStore* WqProfile()
{
    platform::IAppServices* services = platform::AppServices();
    return services ? &services->Profile() : nullptr;
}

// US-ASCII as code page 20127 converts: every other character becomes '?'.
QByteArray WqToAscii(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes += c.unicode() < 128 ? char(c.unicode()) : '?';
    return bytes;
}

} // namespace

CCmd::~CCmd() = default;

// Keeps each pair twice: raw for the digest and URL-encoded for the request. The digest therefore
// covers the values as given, not their encoded form.
void CCmd::Add(const QString& name, const QString& value)
{
    m_signingSet.insert(name + u'=' + value);
    m_params.push_back(name + u'=' + UrlEncode(value, true));
}

void CCmd::AddInt(const QString& name, int value)
{
    Add(name, QString::number(value));
}

// Joins in the order of the Add calls: Add("a", "1") and Add("b", "2") give "a=1&b=2". Values are
// encoded by now, but names are not, so a name outside ASCII would reach the request with '?' in
// it.
QByteArray CCmd::Join()
{
    QString joined;
    for (const QString& param : m_params) {
        if (!joined.isEmpty())
            joined += u'&';
        joined += param;
    }
    m_joined = WqToAscii(joined);
    return m_joined;
}

// Call it after the last Add and before Join: pairs added later are sent but not covered by the
// digest. The entries are joined in the order of m_signingSet, not in that of the Add calls, and
// the secret takes its place among them.
void CCmd::Sign(const QString& secretEntry)
{
    m_signingSet.insert(secretEntry);
    QString joined;
    for (const QString& entry : m_signingSet) {
        if (!joined.isEmpty())
            joined += u'&';
        joined += entry;
    }
    m_joined = WqToAscii(joined);
    const QString digest = MD5Context::HexDigest(m_joined);
    // The signed text holds the secret: it does not stay behind in the object.
    m_joined.fill('\0');
    m_joined.clear();
    // Only the digest may travel. The secret never entered m_params, and taking it out of the set
    // keeps it out of the object too. The hash itself joins the set through Add, so a command to
    // be signed again needs Clear first.
    m_signingSet.erase(secretEntry);
    Add(QStringLiteral("hash"), digest);
}

void CCmd::Clear()
{
    m_params.clear();
    m_signingSet.clear();
}

CNorvikWq::CNorvikWq() = default;

CNorvikWq::~CNorvikWq() = default;

void CNorvikWq::JournalLine(int level, const QString& text)
{
    if (m_journal)
        m_journal->Write(text, level);
}

// Returns one "name=key" text, the form Sign puts among the other pairs. The built-in key is
// written as lower-case hex with two digits for each byte, so a byte of 5 becomes "05" and the 16
// bytes always give 32 digits.
QString CNorvikWq::SignSecretEntry()
{
    QString fallback = QString::fromLatin1(QByteArray::fromBase64(kWqSignName64)) + u'=';
    for (const unsigned char b : kWqSignKey)
        fallback += QStringLiteral("%1").arg(unsigned(b), 2, 16, QChar(u'0'));
    if (theConfig.m_strCommonIni.isEmpty())
        return fallback;
    platform::CProfileStore programIni(theConfig.m_strCommonIni);
    const QString entry = programIni.GetProfileString(QString::fromUtf16(kSignSection), QString::fromUtf16(kSignKey));
    // An entry without '=' can't be a name and a key, so a missing or malformed setting falls back
    // to the built-in one.
    return entry.contains(u'=') ? entry : fallback;
}

// Groups ten digits as 2, 2 and 6: "1234567890" becomes "12 34 567890". Any other length or
// character gives an empty text, so the caller can use the result as a validity check.
QString CNorvikWq::FormatRegistrationNumber(const QString& number)
{
    if (number.size() != 10)
        return {};
    // Compares with '0' and '9' because QChar::isDigit would also accept digits of other scripts.
    for (const QChar c : number)
        if (c < u'0' || c > u'9')
            return {};
    return number.left(2) + u' ' + number.mid(2, 2) + u' ' + number.mid(4);
}

// The variant for worker threads: the text travels with a posted message and the main thread
// displays it. ShowStatus calls the services directly instead.
void CNorvikWq::PostStatusText(const QString& text)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    // Static, so the name is registered on the first call only; initialisation of a local static
    // is thread-safe in C++.
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_SETSTATUSTEXT"));
    services->PostToMainThread(message, platform::PutPostedTexts({text}), 0);
    // Paces a thread that reports in a tight loop, so that its messages don't pile up as fast.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CNorvikWq::ShowStatus(const QString& text) const
{
    if (platform::IAppServices* services = platform::AppServices())
        services->SetStatusText(text);
}

void CNorvikWq::ShowLoginFailure(const QString& content) const
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = QStringLiteral("Nem sikerült bejelentkezni!");
    params.content = content;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

// Moves settings left in the program ini into the local ini; without doCopy it does nothing. Init
// calls it only when the two inis are different files, since the removal at the end would
// otherwise delete the very values just written.
void CNorvikWq::CopyParams(bool doCopy)
{
    CTraceScope scope(u"CNorvikWq::CopyParams");
    std::lock_guard lock(m_mutex);
    if (!doCopy)
        return;
    platform::CProfileStore programIni(theConfig.m_strCommonIni);
    platform::CProfileStore localIni(theConfig.m_strLocalIni);
    const QString wq = QStringLiteral("WqParams");
    // Server decides whether anything was handed over at all; without it the other keys are not
    // looked at.
    if (WqIniString(programIni, wq, QStringLiteral("Server")).isEmpty())
        return;
    // These three are copied even when empty. An empty ObjectName makes Init fall back to the
    // defaults for both server and object name, and an empty Port lets it look further for a port.
    for (const char* key : {"Server", "ObjectName", "Port"}) {
        const QString name = QString::fromLatin1(key);
        localIni.WriteProfileString(wq, name, WqIniString(programIni, wq, name));
    }
    if (platform::CProfileStore* profile = WqProfile())
        profile->WriteProfileString(QString::fromUtf16(kProfileSection), QStringLiteral("ParamVersion"),
                                    WqIniString(programIni, wq, QStringLiteral("ParamVersion")));
    // Log is copied only when present, so a handover that does not mention it keeps the user's own
    // choice. Any number but 0 becomes "1".
    if (programIni.HasValue(wq, QStringLiteral("Log")))
        localIni.WriteProfileString(wq, QStringLiteral("Log"),
                                    programIni.GetProfileInt(wq, QStringLiteral("Log"), 0) ? QStringLiteral("1")
                                                                                          : QStringLiteral("0"));
    const QString logPath = WqIniString(programIni, wq, QStringLiteral("LogPath"));
    if (!logPath.isEmpty())
        localIni.WriteProfileString(wq, QStringLiteral("LogPath"), logPath);
    // Removing the section makes this a one-time handover; otherwise each later copy would
    // overwrite changes made in the local ini since.
    programIni.Remove(wq);
}

// The numbered steps depend on their order: handed-over settings must be in the local ini before
// it is read, and the legacy section is removed only after port and log were taken from it.
// clearCache does two jobs, as it also decides whether CopyParams copies anything. A value found
// missing is written back, so the local ini ends up complete.
void CNorvikWq::Init(bool clearCache)
{
    CTraceScope scope(u"CNorvikWq::Init");
    std::lock_guard lock(m_mutex);
    const QString wq = QStringLiteral("WqParams");

    // 1. Settings handed over in the program ini.
    if (theConfig.m_strCommonIni != theConfig.m_strLocalIni)
        CopyParams(clearCache);

    // 2. The curl program stays unused here: the library transport serves every system.
    m_curlPath = theConfig.m_strProgramDir + QStringLiteral("curl/curl");
    m_useCurl = false;

    // 3.-5. Server and object name, with the defaults and their migrations.
    platform::CProfileStore localIni(theConfig.m_strLocalIni);
    platform::CProfileStore* profile = WqProfile();
    const QString profileSection = QString::fromUtf16(kProfileSection);
    QString server = WqIniString(localIni, wq, QStringLiteral("Server"));
    QString objectName = WqIniString(localIni, wq, QStringLiteral("ObjectName"));
    const QString paramVersion =
        profile ? profile->GetProfileString(profileSection, QStringLiteral("ParamVersion")) : QString();
    const QString current = QString::fromUtf16(kParamVersion);
    // Writes the version along with the values, so that the next start does not treat them as
    // outdated again.
    auto resetToDefaults = [&] {
        server = QString::fromUtf16(kWqDefaults[0].server);
        objectName = QString::fromUtf16(kWqDefaults[0].objectName);
        localIni.WriteProfileString(wq, QStringLiteral("Server"), server);
        localIni.WriteProfileString(wq, QStringLiteral("ObjectName"), objectName);
        if (profile)
            profile->WriteProfileString(profileSection, QStringLiteral("ParamVersion"), current);
    };
    // Server and object name belong together: if either is missing both are reset, even when the
    // other was set by hand.
    if (server.isEmpty() || objectName.isEmpty()) {
        resetToDefaults();
    } else if (CompareVersions(paramVersion, current) < 0) {
        // Looks for the defaults that belonged to the stored version. An empty ParamVersion that
        // compares as older finds row 1; an older version that no row lists finds nothing and gets
        // a full reset.
        const WqDefaultsRow* found = nullptr;
        for (std::size_t i = 1; i < std::size(kWqDefaults); ++i)
            if (paramVersion == QString::fromUtf16(kWqDefaults[i].version))
                found = &kWqDefaults[i];
        if (!found) {
            resetToDefaults();
        } else {
            // A value is moved on only if it still equals the old default. One that the user
            // changed differs from it and stays; server and object name are judged separately.
            if (server == QString::fromUtf16(found->server)) {
                server = QString::fromUtf16(kWqDefaults[0].server);
                localIni.WriteProfileString(wq, QStringLiteral("Server"), server);
            }
            if (objectName == QString::fromUtf16(found->objectName)) {
                objectName = QString::fromUtf16(kWqDefaults[0].objectName);
                localIni.WriteProfileString(wq, QStringLiteral("ObjectName"), objectName);
            }
            if (profile && (paramVersion.isEmpty() || paramVersion != QString::fromUtf16(found->version)))
                profile->WriteProfileString(profileSection, QStringLiteral("ParamVersion"), current);
        }
    }
    m_server = server;
    m_objectName = objectName;

    // 6.-7. Port: no "old system" here, so the legacy value is taken as it is and the default
    // is "443".
    QString port = WqIniString(localIni, wq, QStringLiteral("Port"));
    if (port.isEmpty() && localIni.HasValue(QStringLiteral("NorvikWq"), QStringLiteral("Port"))) {
        port = WqIniString(localIni, QStringLiteral("NorvikWq"), QStringLiteral("Port"));
        // Copied to the current section at once, because the legacy section is deleted in step 10.
        localIni.WriteProfileString(wq, QStringLiteral("Port"), port);
    }
    if (port.isEmpty()) {
        port = QStringLiteral("443");
        localIni.WriteProfileString(wq, QStringLiteral("Port"), port);
    }
    m_port = port;
    TracePrint(u"Wq Params: Server=\"%s\" ObjectName=\"%s\" Port=%s", m_server, m_objectName, m_port);

    // 8. Log.
    int log = localIni.GetProfileInt(wq, QStringLiteral("Log"), -1);
    // A missing key reads as -1, which sets it apart from a stored 0. The legacy switch is asked
    // next, with 7 becoming 1, for example; if that is missing too, logging is off.
    if (log < 0) {
        const int legacy = localIni.GetProfileInt(QStringLiteral("NorvikWq"), QStringLiteral("Log"), -1);
        if (legacy != -1) {
            log = legacy != 0 ? 1 : 0;
            localIni.WriteProfileString(wq, QStringLiteral("Log"), log ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            log = 0;
            localIni.WriteProfileString(wq, QStringLiteral("Log"), QStringLiteral("0"));
        }
    }

    // 9. LogPath.
    QString logPath = WqIniString(localIni, wq, QStringLiteral("LogPath"));
    if (logPath.isEmpty()) {
        logPath = theConfig.m_strTempDir;
        localIni.WriteProfileString(wq, QStringLiteral("LogPath"), logPath);
    }

    // 10. The legacy section is gone once taken over.
    localIni.Remove(QStringLiteral("NorvikWq"));

    // 11. The remembered login.
    const CRememberedLogin login = CLoginStore::Load();
    // Replaces whatever login the object held, so a second Init drops a name and password that
    // were typed in but not remembered. The token and m_loggedIn are not touched.
    m_user = login.user;
    m_password = login.password;

    // 12. The reply file holds the session token: the user's only.
    m_replyFile = theConfig.m_strTempDir + QStringLiteral("NorvikWq.tmp");
    if (platform::IAppServices* services = platform::AppServices())
        services->AddTempFile(m_replyFile);

    // 13. The cache of contents trees.
    m_centersFolder = theConfig.m_strCacheDir + QStringLiteral("WqCenters/");
    // The folder is emptied only if it could be made or already exists.
    if (MakeDir(m_centersFolder, true) && clearCache)
        DeleteFolderContents(m_centersFolder + u'*', true);

    // 14. The journal.
    if (log != 0) {
        // A journal that is already open is kept, so a changed LogPath has no effect until
        // CloseJournal or an Init with logging off has ended it.
        if (!m_journal) {
            const QString configFile = theConfig.m_strTempDir + QStringLiteral("norvikwqjou.ini");
            QFile config(configFile);
            if (config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                // KvrFileJournal takes its settings from a file, so the log path is passed through
                // this small ini, rewritten each time a journal is opened.
                config.write("JOURNALPATH=" + logPath.toUtf8() + "\r\nJOURNALLEVEL=5\r\nJOURNALFILE=NorvikWq_.log\r\n");
                config.close();
                m_journal = std::make_unique<KvrFileJournal>();
                m_journal->Init(configFile);
                // The program file's modification time stands in for a build date in the banner.
                const QDateTime built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
                platform::IAppServices* services = platform::AppServices();
                const QString version = QCoreApplication::applicationVersion().isEmpty()
                                            ? QStringLiteral("0.1.0")
                                            : QCoreApplication::applicationVersion();
                m_journal->WriteBanner(services ? services->DisplayName() : QStringLiteral("Quillon"), version,
                                       built.toString(QStringLiteral("yyyy.MM.dd")),
                                       built.toString(QStringLiteral("HH-mm-ss")));
                m_journal->Write(QStringLiteral("CNorvikWq - Elindult a naplozas."), JOURNAL_INFO);
                localIni.Remove(QStringLiteral("SorbelParam"));
            }
        }
    } else {
        m_journal.reset();
        localIni.Remove(QStringLiteral("SorbelParam"));
    }
}

// Switches to the server and object name of the given section, while the port is always read from
// "WqParams". If either value is missing it returns false and the current settings stay as they
// are. User, password and token are not touched.
bool CNorvikWq::ReloadParams(const QString& section)
{
    CTraceScope scope(u"CNorvikWq::ReloadParams", u"Params: %s", section);
    std::lock_guard lock(m_mutex);
    platform::CProfileStore localIni(theConfig.m_strLocalIni);
    const QString server = WqIniString(localIni, section, QStringLiteral("Server"));
    const QString objectName = WqIniString(localIni, section, QStringLiteral("ObjectName"));
    if (server.isEmpty() || objectName.isEmpty())
        return false;
    m_server = server;
    m_objectName = objectName;
    const QString port = WqIniString(localIni, QStringLiteral("WqParams"), QStringLiteral("Port"));
    m_port = port.isEmpty() ? QStringLiteral("443") : port;
    return true;
}

// Sends one request and waits for it; the reply lands in m_replyFile, to be fetched with
// ReadReply. The mutex is free again once this returns, so a caller that must read its own reply
// has to hold it across both calls, as Connect does.
int CNorvikWq::Send(const QByteArray& params, const QString& command, bool isGet)
{
    CTraceScope scope(u"CNorvikWq::Send");
    std::lock_guard lock(m_mutex);
    KestrinWendix http;
    if (m_useCurl) {
        http.useCurl = true;
        http.keepCurlFiles = true;
        const QByteArray path = m_curlPath.toLocal8Bit();
        // A path of 255 bytes or more is passed as empty instead of being cut, as a shortened path
        // would name another file.
        http.curlPath = path.size() < 255 ? path : QByteArray();
    }
    // The password and the token travel in the body: the client always speaks TLS.
    http.secure = true;

    // The reply file holds the token: readable by the user only, created so before any reply.
    if (!m_replyFile.isEmpty()) {
        QFile reply(m_replyFile);
        if (!reply.exists() && reply.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            reply.close();
        QFile::setPermissions(m_replyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    http.Init(m_server, m_port, m_journal.get(), nullptr);
    const QString headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    int result;
    if (isGet) {
        // With the object name "app", the command "/list" and the parameters "a=1" the line
        // becomes "GET /app/list?a=1". POST has the same line without the question mark and
        // carries the parameters as its body.
        const QString line = QStringLiteral("GET /") + m_objectName + command + u'?' + QString::fromLatin1(params);
        result = http.Command(line, m_replyFile, nullptr, headers, 0);
    } else {
        const QString line = QStringLiteral("POST /") + m_objectName + command;
        result = http.Command(line, m_replyFile, params.constData(), headers, 0);
    }
    http.CloseConnection();
    if (result == 0)
        return WQ_OK;
    // Only 399 is reported as a missing connection; any other result but 0 counts as a failed
    // request.
    return result == 399 ? WQ_NO_CONNECTION : WQ_HTTP_FAILED;
}

// Reads the given file, or the last reply when path is empty. The return value counts UTF-16
// units, not bytes: a file holding just "á" has two bytes and gives 1. Zero means empty as well as
// not opened.
qsizetype CNorvikWq::ReadReply(QString& out, const QString& path, MD5Context* digest)
{
    CTraceScope scope(u"CNorvikWq::ReadReply");
    std::lock_guard lock(m_mutex);
    out.clear();
    QFile file(path.isEmpty() ? m_replyFile : path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray bytes;
    char piece[4096];
    for (;;) {
        const qint64 n = file.read(piece, sizeof piece);
        if (n <= 0)
            break;
        // The digest gets the raw bytes as they stand in the file, before decoding, so it can be
        // compared with one taken over the file itself.
        if (digest)
            digest->Update(piece, std::size_t(n));
        bytes.append(piece, n);
    }
    // Decoded in one go after the loop, because a letter of several bytes may lie across the
    // border of two 4096-byte pieces.
    out = QString::fromUtf8(bytes);
    return out.size();
}

// Sorts a reply into one of the WQ_ results. m_errorCode starts afresh, but m_errorMessage is only
// appended to, so the caller has to set it first, as Connect does with its "Connect: " prefix. The
// parsed value stays usable after a refusal.
int CNorvikWq::ParseReply(const QString& text, JsonValue& value)
{
    CTraceScope scope(u"CNorvikWq::ParseReply");
    std::lock_guard lock(m_mutex);
    m_errorCode.clear();
    try {
        value = JsonValue::Parse(text);
    } catch (const std::exception&) {
        m_errorMessage += QStringLiteral("Ismeretlen válaszstruktúra") + QStringLiteral("\n\n") + text;
        return WQ_NOT_JSON;
    }
    JsonValue* status = value.Find(u"status");
    // Both outcomes of Find are tested, a null pointer and End(); the other lookups here follow
    // the same pattern.
    if (!status || status == value.End()) {
        m_errorMessage += QStringLiteral("Hibás válaszstruktúra");
        return WQ_NO_STATUS;
    }
    if (status->AsString() == QStringLiteral("OK")) {
        JsonValue* result = value.Find(u"result");
        if (result && result != value.End() && result->AsString() == QStringLiteral("null")) {
            m_errorMessage += QStringLiteral("Üres(null) válasz");
            return WQ_NULL_RESULT;
        }
        return WQ_OK;
    }
    // The code has to be read before the message, whose text includes it: "Refused" with code "E7"
    // gives "Refused (E7)". Without a code the brackets stay empty.
    if (JsonValue* code = value.Find(u"errorcode"); code && code != value.End())
        m_errorCode = code->AsString();
    if (JsonValue* message = value.Find(u"message"); message && message != value.End())
        m_errorMessage += QStringLiteral("%1 (%2)").arg(message->AsString(), m_errorCode);
    return WQ_STATUS_NOT_OK;
}

// Logs in with m_user and m_password and keeps the token on success. The mutex is held throughout,
// so the reply file can't be overwritten between Send and ReadReply by another thread's request.
// m_loggedIn is left to the caller.
int CNorvikWq::Connect(bool showMessages)
{
    CTraceScope scope(u"CNorvikWq::Connect");
    std::lock_guard lock(m_mutex);
    if (m_user.isEmpty() || m_password.isEmpty())
        return WQ_NO_LOGIN_DATA;
    // The result is not needed: if the section is incomplete, the server and object name set
    // earlier stay in use.
    ReloadParams(QStringLiteral("WqParams"));
    ShowStatus(QStringLiteral("Connect"));

    CCmd cmd;
    cmd.Add(QStringLiteral("cmd"), QStringLiteral("Connect"));
    cmd.Add(QStringLiteral("user"), m_user);
    cmd.Add(QStringLiteral("pass"), m_password);
    cmd.Add(QStringLiteral("reg"), QString());
    cmd.Add(QStringLiteral("siteid"), QStringLiteral("quillon"));
    const QByteArray params = cmd.Join();
    // Journals the step only, not the parameters, as they contain the password.
    JournalLine(JOURNAL_INFO, QStringLiteral("CNorvikWq::Connect"));
    const int sent = Send(params, QString(), false);
    if (sent != WQ_OK) {
        // The returned code depends on showMessages: a silent caller gets Send's own result, while
        // with messages WQ_HTTP_FAILED turns into WQ_LOGIN_REFUSED.
        if (!showMessages)
            return sent;
        if (sent == WQ_NO_CONNECTION) {
            ShowLoginFailure(QStringLiteral("Nincs kapcsolat a szerverrel"));
            return WQ_NO_CONNECTION;
        }
        ShowLoginFailure(QStringLiteral("Hibás felhasználónév vagy jelszó"));
        return WQ_LOGIN_REFUSED;
    }

    QString reply;
    ReadReply(reply);
    m_errorMessage = QStringLiteral("Connect: ");
    JsonValue value;
    // Every kind of ParseReply failure is reported as WQ_LOGIN_REFUSED; the details are left in
    // m_errorMessage and m_errorCode.
    if (ParseReply(reply, value) != WQ_OK) {
        JournalLine(JOURNAL_ERROR, m_errorMessage);
        if (showMessages)
            ShowLoginFailure(m_errorMessage);
        return WQ_LOGIN_REFUSED;
    }
    JsonValue* token = value.Find(u"token");
    // The token is looked up at the top level of the reply, not inside "result". m_token changes
    // only when a non-empty one arrived.
    if (token && token != value.End() && !token->AsString().isEmpty()) {
        m_token = token->AsString();
        return WQ_OK;
    }
    if (showMessages)
        ShowLoginFailure(QStringLiteral("Hibás/hiányos token érkezett"));
    return WQ_NO_TOKEN;
}

// Works locally and sends nothing to the server. The login goes back to the remembered one, or to
// empty values if there is none, so a name typed for this session alone is forgotten.
void CNorvikWq::LogOut()
{
    CTraceScope scope(u"CNorvikWq::LogOut");
    std::lock_guard lock(m_mutex);
    const CRememberedLogin login = CLoginStore::Load();
    m_user = login.user;
    m_password = login.password;
    m_token.clear();
    m_loggedIn = false;
}

// JournalLine does nothing from here on; a later Init with logging on opens a new journal.
void CNorvikWq::CloseJournal()
{
    CTraceScope scope(u"CNorvikWq::CloseJournal");
    std::lock_guard lock(m_mutex);
    m_journal.reset();
}
