/*
 * Drives the trace facility through its real outputs and compares what arrives with the text
 * expected. CUdpReceiver takes the datagrams and FileLines reads back the log file; MessageOf then
 * cuts off the time stamp, which differs from run to run. The tests share process-wide state: a
 * newly built CTraceClass becomes the current one, and CTraceScope and TracePrint write through it
 * without being handed an object. So a test builds its trace object and calls Connect or
 * SetLogFile before it opens a scope or prints, and the last test has to switch the process's own
 * trace off again.
 */
#include "core/Trace.h"
#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;
using testsupport::ReadAll;

namespace {

// A UDP receiver on 127.0.0.1 with a port of its own.
class CUdpReceiver
{
public:
    CUdpReceiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Zeroing the address leaves sin_port at 0, which makes bind pick a free port; getsockname
        // below reads back which one, so test programs running side by side don't collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~CUdpReceiver() { ::close(m_fd); }
    std::uint16_t Port() const { return m_port; }

    // The next datagram as UTF-16LE text; empty after 5 s without one.
    QString Receive()
    {
        // The time limit turns a datagram that never comes into a failed comparison instead of a
        // test that hangs.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return {};
        // Larger than the biggest UDP payload over IPv4 (65,507 bytes), so recv never cuts a
        // datagram short.
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        // UTF-16 units take two bytes, so an odd count can't be text; the marker string then shows
        // up in the failed comparison.
        if (n <= 0 || n % 2 != 0)
            return u"(bad datagram)"_s;
        QString text;
        // Low byte first. The casts matter where char is signed: the byte E1 would otherwise widen
        // to FFE1 and spoil the upper half of the unit.
        for (ssize_t i = 0; i < n; i += 2)
            text += QChar(char16_t(static_cast<unsigned char>(buf[i]) | (static_cast<unsigned char>(buf[i + 1]) << 8)));
        return text;
    }

private:
    int m_fd = -1;
    // In host byte order, as Connect is given it.
    std::uint16_t m_port = 0;
};

// The message part of a trace line: what follows "[HH:MM:SS.mmm] ".
QString MessageOf(const QString& line)
{
    // Only the two characters "] " are dropped, so blanks that indent the message stay:
    // "[10:00:00.000]  >> Entering B::Two" gives " >> Entering B::Two".
    const qsizetype at = line.indexOf(u"] "_s);
    return at < 0 ? u"(no time stamp)"_s : line.mid(at + 2);
}

// The lines of a UTF-16LE log file, after checking its byte-order mark.
QStringList FileLines(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    if (!bytes.startsWith("\xFF\xFE"))
        return {u"(no byte-order mark)"_s};
    QString text;
    // Starts behind the two bytes of the mark; a single odd byte at the end is left out.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    QStringList lines = text.split(u"\r\n"_s);
    // A file ending in a line break splits into one empty piece too many. Only that one goes, so
    // the empty line SetLogFile writes at the start still counts.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each level holds its scope open while the next one runs, so Nested(3) enters One, Two, Three and
// leaves them in the reverse order as the calls return.
void Nested(int depth)
{
    // Scopes in a loop of functions, not in recursion driven by input.
    if (depth == 0)
        return;
    CTraceScope scope(depth == 3 ? u"A::One" : depth == 2 ? u"B::Two" : u"C::Three");
    Nested(depth - 1);
}

} // namespace

TEST(Trace, OffCostsNothingAndWritesNothing)
{
    CTraceClass trace;
    EXPECT_FALSE(CTraceClass::IsOn());
    EXPECT_EQ(CTraceClass::Current(), &trace);
    {
        CTraceScope scope(u"X::Y", u"Params: %s", u"value"_s);
        EXPECT_EQ(CTraceScope::Depth(), 0); // nothing is counted while off
        EXPECT_FALSE(trace.Print(u"%s", u"x"_s));
        EXPECT_FALSE(TracePrint(u"%s", u"x"_s));
    }
    EXPECT_TRUE(trace.AppendToFile(u"x")); // no log file: nothing to do
    EXPECT_TRUE(trace.LastError().isEmpty());
}

TEST(Trace, DatagramsCarryHostSenderAndIndentedLines)
{
    CUdpReceiver receiver;
    CTraceClass trace;
    ASSERT_TRUE(trace.Connect(u"quillon"_s, u"127.0.0.1"_s, receiver.Port())) << trace.LastError().toStdString();
    EXPECT_TRUE(CTraceClass::IsOn());

    // One byte more than gethostname may fill: the last stays zero, so qstrlen finds an end even
    // if a long name is cut without one.
    char host[101] = {};
    ::gethostname(host, 100);
    const QString prefix = CTraceClass::HostField(QByteArrayView(host, qstrlen(host))) + u"\"quillon\" ["_s;

    Nested(3);
    // %S takes a byte string, and its single byte E1 has to arrive as "á".
    TracePrint(u"%s=%d %S", u"n"_s, 42, QByteArray("\xe1"));
    // One blank of indent for each scope already open. The last line has none, as Nested has
    // closed its scopes by then.
    const QStringList expected = {
        u">> Entering A::One"_s, u" >> Entering B::Two"_s, u"  >> Entering C::Three"_s,
        u"  << Leaving C::Three"_s, u" << Leaving B::Two"_s, u"<< Leaving A::One"_s, u"n=42 á"_s,
    };
    // All seven datagrams were sent before the first is read; they wait in the receiver's socket
    // buffer in the order sent.
    for (const QString& message : expected) {
        const QString datagram = receiver.Receive();
        EXPECT_TRUE(datagram.startsWith(prefix)) << datagram.toStdString();
        EXPECT_EQ(MessageOf(datagram), message);
    }
    EXPECT_EQ(CTraceScope::Depth(), 0);
}

TEST(Trace, HostFieldIsCutAt18Characters)
{
    EXPECT_EQ(CTraceClass::HostField("abcdefghijklmnopqrstuvwxyz0123"), u"abcdefghijklmnopqr"_s);
    // The length 6 is passed so that the view runs past the embedded zero: the name must end
    // there, giving three characters, not six.
    EXPECT_EQ(CTraceClass::HostField(QByteArrayView("h\xe1z\0zz", 6)), u"ház"_s);
}

TEST(Trace, DatagramsKeepTheirDistance)
{
    CUdpReceiver receiver;
    CTraceClass trace;
    ASSERT_TRUE(trace.Connect(u"q"_s, u"127.0.0.1"_s, receiver.Port()));
    // Taken before the first Print, so the measured time can only be longer than the gap between
    // the two datagrams, never shorter.
    const auto start = std::chrono::steady_clock::now();
    trace.Print(u"first");
    EXPECT_TRUE(trace.Print(u"second"));
    // The second datagram waits until 25 ms have passed since the first was sent, which was
    // after start: a lower bound that holds however slow the machine is.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    EXPECT_EQ(MessageOf(receiver.Receive()), u"first");
    EXPECT_EQ(MessageOf(receiver.Receive()), u"second");
}

TEST(Trace, ConnectFailuresAreKeptAsTheLastError)
{
    CTraceClass trace;
    EXPECT_FALSE(trace.Connect(u"q"_s, u"not an address"_s, 7777));
    EXPECT_EQ(trace.LastError(), u"Error on connecting to socket!"_s);
    EXPECT_FALSE(trace.IsConnected());
    EXPECT_FALSE(CTraceClass::IsOn());
}

TEST(Trace, PasswordsAndTokensAreMasked)
{
    CUdpReceiver receiver;
    CTempFolder folder;
    CTraceClass trace;
    ASSERT_TRUE(trace.Connect(u"q"_s, u"127.0.0.1"_s, receiver.Port()));
    // With the socket and the file both set, each line goes to both, so masking is checked on
    // either way out.
    trace.SetLogFile(folder.Path(u"t.log"_s), 1048576);
    {
        // Only the value behind "password=" is hidden; the comma ends it, so the 7 after it stays
        // readable.
        CTraceScope scope(u"CLogin::Send", u"Params: user=%s, password=%s, %d", u"kovacs"_s, u"Titok123"_s, 7);
        TracePrint(u"Jelszó: %s", u"Titok123"_s);
        // Here "&" ends the secret value, and the parameters on both sides of it are kept.
        TracePrint(u"url=%s", u"https://x/?a=1&token=Titok123&b=2"_s);
        TracePrint(u"%s", u"Authorization: Bearer Titok123"_s);
    }
    const QStringList expected = {
        u">> Entering CLogin::Send Params: user=kovacs, password=***, 7"_s,
        u" Jelszó: ***"_s,
        u" url=https://x/?a=1&token=***&b=2"_s,
        u" Authorization: Bearer ***"_s,
        u"<< Leaving CLogin::Send"_s,
    };
    for (const QString& message : expected)
        EXPECT_EQ(MessageOf(receiver.Receive()), message);
    const QStringList lines = FileLines(folder.Path(u"t.log"_s));
    ASSERT_EQ(lines.size(), expected.size() + 1); // the empty line of SetLogFile first
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(u"Titok123"_s)) << line.toStdString();

    // Where a masked value ends: at a blank, at ";", or, when quoted, at the closing quote, so "x
    // y" goes whole with its quotes. The colon in "C:/x" follows no secret name and masks nothing.
    const std::pair<QString, QString> masks[] = {
        {u"pwd=abc def"_s, u"pwd=*** def"_s},
        {u"{\"password\": \"x y\"}"_s, u"{\"password\": ***}"_s},
        {u"api_key=1;x=2"_s, u"api_key=***;x=2"_s},
        {u"nothing here"_s, u"nothing here"_s},
        {u"Params: C:/x, 3"_s, u"Params: C:/x, 3"_s},
    };
    for (const auto& [text, masked] : masks)
        EXPECT_EQ(CTraceClass::MaskSecrets(text), masked);
}

TEST(Trace, LogFileBeginsWithAMarkAndRestartsPastTheLimit)
{
    CTempFolder folder;
    const QString path = folder.Path(u"trace.log"_s);
    CTraceClass trace;
    trace.SetLogFile(path, 1048576);
    EXPECT_EQ(trace.LogFilePath(), path);
    EXPECT_TRUE(CTraceClass::IsOn());
    EXPECT_TRUE(trace.Print(u"Hello %s", u"világ"_s));
    ASSERT_EQ(FileLines(path).size(), 2);
    EXPECT_EQ(FileLines(path).value(0), u""_s); // the line break of SetLogFile
    EXPECT_EQ(MessageOf(FileLines(path).value(1)), u"Hello világ"_s);
    const QByteArray bytes = ReadAll(path);
    // The length is given because the literal holds zeros: the mark FF FE, then CR and LF as two
    // bytes each, then the low byte of "[".
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE\r\0\n\0[", 7)));

    // Exactly at the limit the file is appended to; one byte past it, it begins anew.
    const auto size = static_cast<std::uint32_t>(QFileInfo(path).size());
    trace.SetLogFile(QString(), size); // an empty path keeps the file and takes the limit
    EXPECT_EQ(trace.LogFilePath(), path);
    EXPECT_EQ(trace.SizeLimit(), size);
    // Two characters of two bytes make the 4. The file is now past its limit, so the next Print
    // starts it anew.
    EXPECT_EQ(QFileInfo(path).size(), size + 4); // its "\r\n" went into the file at the limit
    EXPECT_TRUE(trace.Print(u"new"));
    const QStringList fresh = FileLines(path); // checks the new byte-order mark
    // One line, not two: a restart writes the mark and the message, without the empty line that
    // SetLogFile adds.
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(MessageOf(fresh[0]), u"new"_s);
}

TEST(Trace, LogFileIsNeverOpenedThroughALink)
{
    CTempFolder folder;
    const QString target = folder.Write(u"victim.txt"_s, "keep");
    const QString link = folder.Path(u"trace.log"_s);
    ASSERT_TRUE(QFile::link(target, link));
    CTraceClass trace;
    trace.SetLogFile(link, 1048576);
    EXPECT_FALSE(trace.Print(u"x"));
    // The refused Print must not have touched the file the link points to, neither appending nor
    // emptying it.
    EXPECT_EQ(ReadAll(target), QByteArray("keep"));

    // A folder in the place of the file is refused too, and the program goes on.
    const QString dir = folder.Path(u"dir.log"_s);
    ASSERT_TRUE(QDir().mkdir(dir));
    trace.SetLogFile(dir, 1048576);
    EXPECT_FALSE(trace.Print(u"x"));
}

TEST(Trace, DefaultLogFileLiesInAPrivateFolder)
{
    CTraceClass trace;
    // With no file set before, an empty path selects the default one; once a path is held, the
    // same call would keep it.
    trace.SetLogFile(QString(), 1048576);
    const QString path = trace.LogFilePath();
    const QString folder = platform::JoinPath(platform::KnownFolderPath(platform::KnownFolder::AppData), u"trace");
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QDate::currentDate().toString(u"yyMMdd"_s) + u".log"_s));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // The mask takes in the set-id and sticky bits as well, so the mode must be exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(FileLines(path).value(0), u""_s);
    // This file lies outside any CTempFolder, so nothing else here would remove it.
    QFile::remove(path);
}

TEST(Trace, ThreadsKeepTheirOwnIndentAndWholeLines)
{
    CTempFolder folder;
    const QString path = folder.Path(u"threads.log"_s);
    CTraceClass trace;
    // Far more than the threads write: a restart at the limit would drop earlier lines and upset
    // the count below.
    trace.SetLogFile(path, 64 * 1024 * 1024);
    constexpr int kThreads = 4, kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            CTraceScope outer(u"Worker::Run", u"Params: %d", t);
            for (int i = 0; i < kLines; ++i) {
                CTraceScope inner(u"Worker::Step");
                TracePrint(u"thread %d line %d", t, i);
            }
        });
    // The threads write through the local trace object, so they must end before the file is read
    // and the object goes.
    for (std::thread& th : threads)
        th.join();
    const QStringList lines = FileLines(path);
    // A thread writes 2 lines for its outer scope and 3 per step (enter, print, leave): 1 + 4 * (2
    // + 150) = 609, the 1 being SetLogFile's empty line.
    ASSERT_EQ(lines.size(), 1 + kThreads * (2 + kLines * 3));
    int printed = 0;
    for (const QString& line : lines.mid(1)) {
        const QString message = MessageOf(line);
        if (message.startsWith(u"  thread "_s))
            ++printed; // two scopes deep in its own thread, whatever the others do
        else
            EXPECT_TRUE(message.startsWith(u">> Entering Worker::"_s) || message.startsWith(u"<< Leaving Worker::"_s)
                        || message.startsWith(u" >> Entering Worker::Step"_s) || message.startsWith(u" << Leaving Worker::Step"_s))
                << message.toStdString();
    }
    EXPECT_EQ(printed, kThreads * kLines);
}

TEST(Trace, OnlyTheTraceOptionsSwitchItOn)
{
    // Near misses only: "--tracefile" lacks the hyphen and the "=" with a path, so nothing may be
    // switched on.
    EXPECT_FALSE(SetupTraceFromArguments({u"quillon"_s, u"-d"_s, u"Runtime Trace"_s, u"--tracefile"_s}));
    EXPECT_FALSE(CTraceClass::IsOn());

    CTempFolder folder;
    const QString path = folder.Path(u"opt.log"_s);
    EXPECT_TRUE(SetupTraceFromArguments({u"quillon"_s, u"--trace-file="_s + path}));
    EXPECT_TRUE(CTraceClass::IsOn());
    EXPECT_EQ(CTraceClass::Process().LogFilePath(), path);
    EXPECT_EQ(CTraceClass::Process().SizeLimit(), 1048576u);
    EXPECT_TRUE(TracePrint(u"hello"));
    EXPECT_EQ(MessageOf(FileLines(path).value(1)), u"hello"_s);

    // The option stands first in the list here, with no program name before it, and still counts.
    EXPECT_TRUE(SetupTraceFromArguments({u"--trace"_s}));
    EXPECT_TRUE(CTraceClass::Process().IsConnected());

    // Leave the process's trace off for the other tests of this program.
    { CTraceClass takeOver; }
    // The temporary object took over as the current trace, and its end leaves none on, though the
    // process's own object had been connected.
    EXPECT_FALSE(CTraceClass::IsOn());
}
