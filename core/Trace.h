#pragma once

// The developers' run-time trace: ">> Entering" / "<< Leaving" lines of CTraceScope objects and
// formatted lines of CTraceClass::Print, sent as UTF-16LE datagrams (UDP) and/or appended to a
// UTF-16LE log file. Off unless switched on by the trace options of the command line
// (SetupTraceFromArguments). Lines are indented by the open scopes of the calling thread; lines
// of several threads never interleave. Values that look like passwords or tokens are masked.

#include "platform/Format.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class CTraceClass
{
public:
    // Not connected, no log file, size limit 1,048,576 bytes; becomes the process's trace.
    CTraceClass();
    // Closes the socket; stops being the process's trace.
    virtual ~CTraceClass();
    CTraceClass(const CTraceClass&) = delete;
    CTraceClass& operator=(const CTraceClass&) = delete;

    // Sends later datagrams under senderName to the dotted IPv4 address and port. False on
    // failure, with the reason in LastError(); a previous connection is closed either way.
    bool Connect(const QString& senderName, const QString& address, std::uint16_t port);
    // With a path: that file becomes the log file. Empty: the default log file when none is
    // set yet (nothing changes when its folder cannot be made). Then stores the size limit and
    // appends "\r\n".
    void SetLogFile(const QString& path, std::uint32_t sizeLimit);

    // Formats ("%s" wide, "%S" 8-bit) and traces one line; false when nothing is switched on
    // (then nothing is formatted) or when a datagram or the file append failed.
    template <typename... A>
    bool Print(QStringView format, const A&... args)
    {
        if (!m_hasOutput.load(std::memory_order_relaxed))
            return false;
        const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
        return VPrint(format, platform::FormatArgs(list, sizeof...(A)));
    }
    bool VPrint(QStringView format, platform::FormatArgs args);
    // Traces an already formatted message (secrets are still masked).
    bool PrintMessage(const QString& message);
    // Appends the text as UTF-16LE to the log file; true when there is none or it succeeded.
    bool AppendToFile(QStringView text);

    QString LastError() const;
    bool IsConnected() const;
    QString LogFilePath() const;  // empty while there is none
    std::uint32_t SizeLimit() const;

    // The process's trace (the last one constructed and still alive), or null.
    static CTraceClass* Current();
    // True when the process's trace sends or writes anything: one relaxed atomic load.
    static bool IsOn() noexcept { return s_on.load(std::memory_order_relaxed); }
    // The process's trace for the program (created on first use).
    static CTraceClass& Process();

    // The host field of a datagram: the host name (8-bit, up to its terminator) in the ANSI
    // code page, at most 18 characters.
    static QString HostField(QByteArrayView hostName);
    // Formats as Print does, with every argument whose label in the format names a password,
    // token or the like replaced by "***", and every "name=value" of such a name in the result
    // masked the same way.
    static QString FormatMasked(QStringView format, platform::FormatArgs args);
    // Masks the values of "password=...", "token: ..." and the like inside a finished text.
    static QString MaskSecrets(const QString& text);

private:
    bool Emit(const QString& message);
    bool AppendLocked(QStringView text);
    void CloseSocketLocked();
    void UpdateOnLocked();
    QString DefaultLogFileLocked();

    mutable std::mutex m_mutex;
    QString m_lastError;
    bool m_connected = false;
    int m_socket = -1;
    QString m_senderName;
    QString m_hostField;
    QString m_logPath;
    std::uint32_t m_sizeLimit = 1048576;
    std::chrono::steady_clock::time_point m_lastSend{};
    std::atomic<bool> m_hasOutput{false};

    static inline std::atomic<bool> s_on{false};
};

// Traces ">> Entering <name> [<parameters>]" when made and "<< Leaving <name>" when left, both
// at the thread's current depth; the lines between stand one blank deeper. When the trace is
// off this costs one relaxed atomic load: nothing is formatted and nothing is counted.
class CTraceScope
{
public:
    explicit CTraceScope(QStringView name)
    {
        if (CTraceClass::IsOn())
            Enter(name, nullptr);
    }
    // paramFormat (for example u"Params: %s, %d") is formatted with the arguments.
    template <typename... A>
    CTraceScope(QStringView name, const char16_t* paramFormat, const A&... args)
    {
        if (CTraceClass::IsOn()) {
            const platform::CFormatArg list[] = {platform::CFormatArg(args)..., platform::CFormatArg(0)};
            Enter(name, paramFormat, platform::FormatArgs(list, sizeof...(A)));
        }
    }
    ~CTraceScope()
    {
        if (m_entered)
            Leave();
    }
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    // The number of open scopes of the calling thread that were entered while the trace was on.
    static int Depth();

private:
    void Enter(QStringView name, const char16_t* paramFormat, platform::FormatArgs args = {});
    void Leave();

    QString m_name;
    bool m_entered = false;
};

// Prints through the process's trace; false (nothing formatted) when the trace is off.
template <typename... A>
bool TracePrint(QStringView format, const A&... args)
{
    if (!CTraceClass::IsOn())
        return false;
    CTraceClass* trace = CTraceClass::Current();
    return trace ? trace->Print(format, args...) : false;
}

// Switches the process's trace on from the program's arguments and returns true when any
// output is on. Options:
//   --trace               datagrams to 127.0.0.1, port 7777
//   --trace-host=<IPv4>   datagrams to that address, port 7777
//   --trace-file          the default log file (per-user folder, mode 0700)
//   --trace-file=<path>   that log file
// The log files have the size limit 1,048,576 bytes. Other arguments are ignored.
bool SetupTraceFromArguments(const QStringList& arguments);
