#include "app/CInstanceChecker.h"

#include "core/Trace.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kInstanceMagic[4] = {'Q', 'L', 'I', 'C'};
constexpr int kInstanceHeaderBytes = 8;
const char16_t kInstanceTag[] = u"RM_SENDCOMMANDLINE";
const char16_t kInstanceDdeTag[] = u"WM_DDE_EXECUTE";

// A folder of this user that others cannot enter; made when missing (mode 0700).
bool InstanceFolderIsPrivate(const QString& folder, bool create)
{
    const QByteArray path = QFile::encodeName(folder);
    if (create)
        mkdir(path.constData(), 0700);
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

QByteArray InstanceUtf16z(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF)).append(char(u >> 8));
    }
    bytes.append('\0').append('\0');
    return bytes;
}

// Splits the payload into its zero-terminated UTF-16 texts; empty when it is malformed.
QStringList InstanceSplitPayload(const QByteArray& payload)
{
    QStringList parts;
    if (payload.size() % 2 != 0)
        return {};
    QString current;
    for (qsizetype i = 0; i < payload.size(); i += 2) {
        const char16_t u = char16_t(uchar(payload[i]) | (uchar(payload[i + 1]) << 8));
        if (u == 0) {
            parts << current;
            current.clear();
        } else {
            current += QChar(u);
        }
    }
    if (!current.isEmpty())
        return {}; // a text without its terminator: a truncated message
    return parts;
}

// The process that listens on the other end of a connected local socket; 0 when unknown.
qint64 InstancePeerPid(const QLocalSocket& socket)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 ? peer.pid : 0;
}

// The process that takes a fresh connection on path within waitMs: 0 when none does (no socket,
// nobody listening), -1 when one does but is not known.
qint64 InstanceListener(const QString& path, int waitMs)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    if (!probe.waitForConnected(waitMs))
        return 0;
    const qint64 pid = InstancePeerPid(probe);
    probe.abort();
    return pid > 0 ? pid : -1;
}

} // namespace

bool IsPeerSameUser(int socketDescriptor)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (socketDescriptor < 0 || getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == getuid();
}

CInstanceChecker::CInstanceChecker(const QString& checkerName, const QString& folder)
    : m_name(checkerName), m_folder(folder.isEmpty() ? RuntimeFolder() : folder)
{
}

CInstanceChecker::~CInstanceChecker()
{
    ReleaseLock();
    // The server's receivers reach the object that registered this copy, which goes with its
    // checker: a hand-over arriving later would call into it.
    delete m_server.data();
}

QString CInstanceChecker::GetMappingName() const
{
    return (m_name + QStringLiteral("_CInstanceChecker_MMF")).toLower();
}

QString CInstanceChecker::SocketPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + GetMappingName();
}

QString CInstanceChecker::LockPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/') + GetMappingName() + QStringLiteral(".lock");
}

QString CInstanceChecker::RuntimeFolder()
{
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    if (!home.isEmpty()) {
        platform::EnsureFolder(platform::ToSlashes(home));
        const QString folder = platform::JoinPath(platform::ToSlashes(home), u"run");
        return InstanceFolderIsPrivate(folder, true) ? folder : QString();
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && InstanceFolderIsPrivate(runtime, false))
        return runtime;
    const QString fallback = QStringLiteral("/tmp/quillon-%1").arg(getuid());
    return InstanceFolderIsPrivate(fallback, true) ? fallback : QString();
}

bool CInstanceChecker::LockStartup(int waitMs)
{
    if (m_lock)
        return true;
    if (m_folder.isEmpty())
        return false;
    auto lock = std::make_unique<QLockFile>(LockPath());
    // Only a lock of a live copy counts; its age never does.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(std::max(0, waitMs))) {
        // A lock file of this user that its owner may not read or write (its mode cleared) can
        // be judged neither by its content nor by its native lock: made readable and writable
        // for the owner, it is judged as any other.
        struct stat st {};
        const QByteArray native = QFile::encodeName(LockPath());
        if (lock->error() == QLockFile::LockFailedError && ::lstat(native.constData(), &st) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)
            && ::chmod(native.constData(), S_IRUSR | S_IWUSR) == 0)
            lock->tryLock(0);
    }
    if (!lock->isLocked()) {
        // A lock file without a readable owner (garbage, truncated) is never judged stale by
        // the lock itself; after the wait it cannot be one being written, so it goes.
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock->error() != QLockFile::LockFailedError || lock->getLockInfo(&pid, &host, &application)
            || !lock->removeStaleLockFile() || !lock->tryLock(0)) {
            TracePrint(u"Start-up lock not taken: %s", LockPath());
            return false;
        }
    }
    m_lock = std::move(lock);
    return true;
}

void CInstanceChecker::ReleaseLock()
{
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool CInstanceChecker::IsAnotherInstanceRunning()
{
    const QString path = SocketPath();
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(2000)) {
        socket.abort();
        return true;
    }
    // Nobody listens: the socket of a copy that died. Removed only under the lock, so that a
    // copy starting at the same moment cannot lose its fresh socket.
    if (m_lock)
        QLocalServer::removeServer(path);
    return false;
}

bool CInstanceChecker::HandOverToRunningInstance(const QString& commandLine, int timeoutMs, QString* error)
{
    CTraceScope scope(u"CInstanceChecker::HandOverToRunningInstance");
    return SendTagged(kInstanceTag, commandLine, timeoutMs, error);
}

bool CInstanceChecker::SendDdeExecute(const QString& command, int timeoutMs, QString* error)
{
    CTraceScope scope(u"CInstanceChecker::SendDdeExecute");
    return SendTagged(kInstanceDdeTag, command, timeoutMs, error);
}

bool CInstanceChecker::SendTagged(const char16_t* tag, const QString& text, int timeoutMs, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        TracePrint(u"Hand-over failed: %s", why);
        return false;
    };
    const QByteArray payload = InstanceUtf16z(QString::fromUtf16(tag)) + InstanceUtf16z(QDir::currentPath())
                               + InstanceUtf16z(text);
    if (payload.size() > kMaxHandOverBytes)
        return fail(QStringLiteral("command line too long"));
    QElapsedTimer clock;
    clock.start();
    auto remaining = [&] { return std::max(1, timeoutMs - int(clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(remaining()))
        return fail(QStringLiteral("no running copy"));
    if (!IsPeerSameUser(int(socket.socketDescriptor())))
        return fail(QStringLiteral("the running copy belongs to another user"));
    m_peerPid = InstancePeerPid(socket);
    // A connection closed unanswered comes from a copy in its exit, which has closed its server
    // first, or from a running copy that dropped it and still takes connections: a fresh
    // connection that the same copy takes tells the live one.
    const auto closedBy = [&](const QString& live) {
        const qint64 listener = InstanceListener(SocketPath(), std::min(remaining(), 2000));
        return fail(listener != 0 && (m_peerPid <= 0 || listener < 0 || listener == m_peerPid) ? live
                                                                                              : QString::fromUtf16(kCopyEnded));
    };
    QByteArray message(kInstanceMagic, 4);
    quint32 length = qToLittleEndian(quint32(payload.size()));
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(payload);
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining()))
            return socket.state() != QLocalSocket::ConnectedState ? closedBy(QStringLiteral("not sent"))
                                                                   : fail(QStringLiteral("not sent"));
    while (socket.bytesAvailable() < 1) {
        if (clock.elapsed() >= timeoutMs || !socket.waitForReadyRead(remaining())) {
            // A copy whose exit has begun accepts no more (its loop has ended) and closes the
            // connection with its server, unanswered.
            if (socket.bytesAvailable() < 1 && socket.state() != QLocalSocket::ConnectedState)
                return closedBy(QStringLiteral("no acknowledgement"));
            if (socket.bytesAvailable() < 1)
                return fail(QStringLiteral("no acknowledgement"));
        }
    }
    char ack = 0;
    socket.read(&ack, 1);
    if (ack != 'A')
        return fail(QStringLiteral("refused"));
    return true;
}

bool CInstanceChecker::WaitForPeerEnd(int timeoutMs) const
{
    if (m_peerPid <= 0)
        return true;
    // Ended: no process of that id any more, or one that has ended and waits for its parent.
    const QByteArray stat = "/proc/" + QByteArray::number(m_peerPid) + "/stat";
    const auto ended = [&] {
        QFile file(QString::fromLatin1(stat));
        if (!file.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = file.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
        return state == 'Z' || state == 'X';
    };
    QElapsedTimer clock;
    clock.start();
    while (!ended()) {
        // Someone takes connections on the socket again: the same copy, which is not ending
        // after all, or a copy started since, which the caller may reach.
        const qint64 listener = InstanceListener(SocketPath(), 200);
        if (listener != 0)
            return listener > 0 && listener != m_peerPid;
        if (clock.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool CInstanceChecker::RegisterThisInstance(Receiver receiver, QObject* owner, DdeReceiver ddeReceiver)
{
    if (m_server)
        return true;
    const QString path = SocketPath();
    if (path.isEmpty() || IsAnotherInstanceRunning())
        return false;
    auto* server = new CInstanceServer(std::move(receiver), owner, std::move(ddeReceiver));
    if (!server->Listen(path)) {
        delete server;
        return false;
    }
    m_server = server;
    ReleaseLock();
    return true;
}

CInstanceServer::CInstanceServer(CInstanceChecker::Receiver receiver, QObject* parent,
                                 CInstanceChecker::DdeReceiver ddeReceiver)
    : QObject(parent), m_receiver(std::move(receiver)), m_ddeReceiver(std::move(ddeReceiver)),
      m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

CInstanceServer::~CInstanceServer()
{
    m_server->close();
}

bool CInstanceServer::Listen(const QString& socketPath)
{
    if (QFile::exists(socketPath))
        QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

void CInstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!IsPeerSameUser(int(socket->socketDescriptor()))) {
            TracePrint(u"Hand-over from another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A sender that stops half-way is dropped after a while.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("handOver").toByteArray();
    buffer += socket->read(qint64(kMaxHandOverBytes) + kInstanceHeaderBytes - buffer.size() + 1);
    if (buffer.size() >= 4 && !buffer.startsWith(QByteArray(kInstanceMagic, 4))) {
        socket->abort();
        return;
    }
    if (buffer.size() < kInstanceHeaderBytes) {
        socket->setProperty("handOver", buffer);
        return;
    }
    quint32 length = 0;
    memcpy(&length, buffer.constData() + 4, 4);
    length = qFromLittleEndian(length);
    if (length > quint32(kMaxHandOverBytes) || buffer.size() > qsizetype(length) + kInstanceHeaderBytes) {
        TracePrint(u"Hand-over too long, refused");
        socket->abort();
        return;
    }
    if (buffer.size() < qsizetype(length) + kInstanceHeaderBytes) {
        socket->setProperty("handOver", buffer);
        return;
    }
    socket->setProperty("handOver", QVariant());
    const QStringList parts = InstanceSplitPayload(buffer.mid(kInstanceHeaderBytes));
    const bool dde = parts.size() == 3 && parts[0] == QString::fromUtf16(kInstanceDdeTag);
    if (parts.size() != 3 || (parts[0] != QString::fromUtf16(kInstanceTag) && !dde)) {
        socket->abort();
        return;
    }
    ++m_received;
    QPointer<QLocalSocket> guard(socket);
    if (dde) {
        // A DDE command is acknowledged at once, whatever becomes of it.
        guard->write("A", 1);
        guard->flush();
        guard->disconnectFromServer();
        if (m_ddeReceiver)
            m_ddeReceiver(parts[2]);
        return;
    }
    if (m_receiver)
        m_receiver(parts[2], parts[1]);
    if (guard) {
        guard->write("A", 1);
        guard->flush();
        guard->disconnectFromServer();
    }
}
