#pragma once

// One running copy of the program per user: a second start hands its command line to the
// running copy and ends. The running copy listens on a local socket named by GetMappingName in
// the user's runtime folder; a lock file beside it orders concurrent starts. Only a peer of the
// same user is served (its uid is checked on both ends); a socket left by a copy that died is
// removed under the lock. Hand-over message: "QLIC", the payload length (32-bit, little
// endian), then in UTF-16 with a terminator each: the tag "RM_SENDCOMMANDLINE", the sender's
// working folder and its command line. The receiver answers one byte 'A'. The same channel
// carries DDE execute commands of outside programs: the tag "WM_DDE_EXECUTE", the sender's
// folder and the command text; those are acknowledged before they are handled.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// The largest payload a hand-over may carry (a longer one is refused on both ends).
inline constexpr int kMaxHandOverBytes = 1 << 20;
// How long a start waits for another copy's start-up to finish before it goes on.
inline constexpr int kStartupLockWaitMs = 5000;

class CInstanceServer;

class CInstanceChecker
{
public:
    // What the running copy does with a received command line (called on its main thread).
    using Receiver = std::function<void(const QString& commandLine, const QString& workingFolder)>;
    // What it does with a DDE execute command (main thread, after the acknowledgement).
    using DdeReceiver = std::function<void(const QString& command)>;

    // The checker of the name; its files lie in folder (empty: RuntimeFolder()). Holds no lock.
    explicit CInstanceChecker(const QString& checkerName, const QString& folder = {});
    // Releases the start-up lock when still held and stops the listening server it made.
    virtual ~CInstanceChecker();
    CInstanceChecker(const CInstanceChecker&) = delete;
    CInstanceChecker& operator=(const CInstanceChecker&) = delete;

    // The checker name + "_CInstanceChecker_MMF", lower-cased: the socket's file name.
    virtual QString GetMappingName() const;

    // Waits at most waitMs until this copy holds the start-up lock (a lock of a dead copy, or a
    // lock file nobody could have written, is taken over). False when the folder is unusable
    // or another copy still holds the lock after the wait: the caller then goes on without it.
    bool LockStartup(int waitMs = kStartupLockWaitMs);
    // Releases the start-up lock when held; called when this copy's start-up ends.
    void ReleaseStartupLock() { ReleaseLock(); }
    // True while this copy holds the start-up lock.
    bool HoldsStartupLock() const { return m_lock != nullptr; }
    // True when a running copy answers on the socket. A socket nobody answers on is removed
    // (only while this copy holds the lock).
    bool IsAnotherInstanceRunning();
    // Hands the command line and this process's working folder to the running copy and waits
    // at most timeoutMs for its acknowledgement. False (reason in *error) when there is no
    // copy, the peer is another user, the text is too long or no acknowledgement came
    // (kCopyEnded when the copy closed the connection unanswered and takes no fresh one: it was
    // ending; a copy that drops the connection and still takes fresh ones is a live one that
    // did not answer).
    bool HandOverToRunningInstance(const QString& commandLine, int timeoutMs, QString* error = nullptr);
    // The reason of a hand-over that the running copy left unanswered because it was ending.
    static constexpr char16_t kCopyEnded[] = u"the running copy ended without an answer";
    // Waits at most timeoutMs for the end of the copy that the last hand-over reached (its
    // process, known from its socket); true once it has ended (or none was reached), or once
    // another copy takes connections on the socket; false at once when that copy takes them
    // again (it is not ending).
    bool WaitForPeerEnd(int timeoutMs) const;
    // Sends a DDE execute command to the running copy; the same conditions and results.
    bool SendDdeExecute(const QString& command, int timeoutMs, QString* error = nullptr);
    // Starts listening (a child of owner, which must live on the main thread; it stops with the
    // checker or the owner, whichever goes first) and releases the start-up lock. False when a
    // copy already listens or the socket cannot be made (then the lock is kept until the checker
    // is destroyed).
    bool RegisterThisInstance(Receiver receiver, QObject* owner, DdeReceiver ddeReceiver = {});
    // The listening server made by RegisterThisInstance; null before and after it stopped.
    CInstanceServer* Server() const { return m_server; }

    // The folder of the socket and lock: $QUILLON_HOME/run, else $XDG_RUNTIME_DIR when it is a
    // folder of this user closed to others, else /tmp/quillon-<uid> (made 0700 and checked).
    // Empty when none is usable.
    static QString RuntimeFolder();

    QString SocketPath() const;
    QString LockPath() const;

private:
    void ReleaseLock();
    bool SendTagged(const char16_t* tag, const QString& text, int timeoutMs, QString* error);

    QString m_name;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QPointer<CInstanceServer> m_server;
    qint64 m_peerPid = 0; // the process of the copy the last hand-over reached
};

// The listening end of a registered copy.
class CInstanceServer : public QObject
{
    Q_OBJECT
public:
    CInstanceServer(CInstanceChecker::Receiver receiver, QObject* parent,
                    CInstanceChecker::DdeReceiver ddeReceiver = {});
    ~CInstanceServer() override;
    // Listens on the path; false when it cannot.
    bool Listen(const QString& socketPath);
    // Hand-overs received and served so far (tests).
    int Received() const { return m_received; }

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    CInstanceChecker::Receiver m_receiver;
    CInstanceChecker::DdeReceiver m_ddeReceiver;
    QLocalServer* m_server;
    int m_received = 0;
};

// True when the peer of a connected local socket runs as this process's user (SO_PEERCRED).
bool IsPeerSameUser(int socketDescriptor);
