// The older document program's client against a stand-in peer on a private session bus: who
// counts as the peer, the reply and length rules, silence, and the exchange through the shared
// block with its ownership and end checks.

#include "integrations/fenrow/CDdeClient.h"
#include "integrations/fenrow/CSharedBlock.h"
#include "integrations/fenrow/FenrowLink.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// The stand-in for the older program: answers Request(topic, item) → ay from a script, or not
// at all.
class CFakeFenrowPeer : public QDBusVirtualObject
{
public:
    // Runs inside the handler, before the reply is sent. When it is not set, the peer replies with
    // an empty byte array.
    std::function<QByteArray(const QString& item)> answer;
    bool silent = false;
    QStringList topics;
    QStringList items;

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"Fenrow.Pemdor\"><method name=\"Request\"><arg type=\"s\" "
                              "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"ay\" "
                              "direction=\"out\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false tells QtDBus that the message was not handled here, so such calls are
        // not recorded either.
        if (message.member() != u"Request" || message.arguments().size() != 2)
            return false;
        topics << message.arguments()[0].toString();
        items << message.arguments()[1].toString();
        // The request is already recorded at this point. Returning true without sending anything
        // claims the message, so the caller gets neither a reply nor an error and has to run into
        // its own time-out.
        if (silent)
            return true;
        const QByteArray data = answer ? answer(items.back()) : QByteArray();
        connection.send(message.createReply(QVariant::fromValue(data)));
        return true;
    }
};

// Low byte first, whatever the machine's own order: "ő" (U+0151) becomes 51 01, and "a" becomes 61
// 00.
QByteArray Utf16Bytes(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Each test gets its own bus daemon with two connections to it, one for the client under test and
// one for the peer. The peer is not on the bus until StartPeer is called, so a test can also run
// without it.
class FenrowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With --nofork the daemon stays the direct child that TearDown can kill.
        // --print-address=1 writes the bus address to standard output, where it is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(m_daemon.waitForStarted(10000));
        // Output may arrive in pieces, so this waits until a whole line is there. A daemon that
        // prints nothing for ten seconds ends the set-up with a failure.
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        static int counter = 0;
        // Qt keeps connection names per process, and shared memory names are seen by the whole
        // system. The process number separates test runs going on at once, the counter separates
        // tests within one run.
        const QString tag = QStringLiteral("%1-%2").arg(getpid()).arg(++counter);
        m_clientName = QStringLiteral("client-") + tag;
        m_peerName = QStringLiteral("peer-") + tag;
        m_blockName = QStringLiteral("test-") + tag;
        m_options.bus = QDBusConnection::connectToBus(address, m_clientName);
        m_options.blockName = m_blockName;
        // Stands for bringing the window back to the front. The tests compare the count with the
        // number of requests made.
        m_options.afterRequest = [this] { ++m_foreground; };
        ASSERT_TRUE(m_options.bus->isConnected());
        m_peerBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_peerName));
        ASSERT_TRUE(m_peerBus->isConnected());
    }
    void TearDown() override
    {
        // Shared memory outlives the process, so the block is removed by name even when a test
        // stopped early. If the test made no block, the call fails and the result is ignored.
        shm_unlink(QFile::encodeName(CSharedBlock::SystemName(m_blockName)).constData());
        // disconnectFromBus closes a connection only when no QDBusConnection object refers to it
        // any more, so both holders are emptied first. The daemon is stopped last, after both
        // sides have left.
        m_options.bus.reset();
        m_peerBus.reset();
        QDBusConnection::disconnectFromBus(m_clientName);
        QDBusConnection::disconnectFromBus(m_peerName);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    // The peer takes the name "Fenrow.Pemdor".
    void StartPeer()
    {
        // The object is registered before the name, so whoever sees the name on the bus also finds
        // something that answers.
        ASSERT_TRUE(m_peerBus->registerVirtualObject(QStringLiteral("/Fenrow/Pemdor"), &m_peer));
        ASSERT_TRUE(m_peerBus->registerService(QStringLiteral("Fenrow.Pemdor")));
    }
    // The raw block as the other side sees it.
    int RawBlock(mode_t mode)
    {
        // Without O_EXCL an existing block is opened instead of a new one being made, so this also
        // reaches a block the client has created. The caller closes the descriptor.
        const int fd = shm_open(QFile::encodeName(CSharedBlock::SystemName(m_blockName)).constData(),
                                O_RDWR | O_CREAT, mode);
        EXPECT_GE(fd, 0);
        // The umask removes bits from the mode given to shm_open: 0660 under a umask of 022 would
        // become 0640. Setting the mode again gives the exact bits the test asks for.
        EXPECT_EQ(fchmod(fd, mode), 0);
        EXPECT_EQ(ftruncate(fd, CSharedBlock::kSize), 0);
        return fd;
    }

    QProcess m_daemon;
    QString m_clientName, m_peerName, m_blockName;
    FenrowLinkOptions m_options;
    std::unique_ptr<QDBusConnection> m_peerBus;
    // Registered by plain pointer. TearDown drops the connection before the fixture's members are
    // destroyed, so the bus does not outlive its object.
    CFakeFenrowPeer m_peer;
    int m_foreground = 0;
};

TEST(FenrowReply, ReplyTextRules)
{
    struct Case
    {
        QByteArray data;
        QString text;
    };
    // The lengths are given explicitly because "ok\0junk" would otherwise end after two bytes. The
    // first row starts with 2F 00, an even size with a zero second byte, and is read as UTF-16.
    // "árvíz!" has six bytes, but its second is "r", so it is read as single bytes. Both forms end
    // at their first zero character.
    const Case cases[] = {
        {Utf16Bytes(QStringLiteral("/ügyek/ő.vyx")), QStringLiteral("/ügyek/ő.vyx")},
        {Utf16Bytes(QStringLiteral("ab")) + QByteArray(2, '\0') + Utf16Bytes(QStringLiteral("cd")),
         QStringLiteral("ab")},
        {QByteArray("\xF5", 1), QStringLiteral("ő")},                 // odd size: Windows-1250
        {QByteArray("\xE1rv\xEDz", 5), QStringLiteral("árvíz")},       // odd size
        {QByteArray("\xE1rv\xEDz!", 6), QStringLiteral("árvíz!")},     // even, second byte not 0
        {QByteArray("ok\0junk", 7), QStringLiteral("ok")},
        {QByteArray(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDdeClient::DecodeReply(c.data), c.text) << c.data.toHex().toStdString();
}

TEST(FenrowReply, LongCommandsAreCutWithAClosingQuote)
{
    // The opening part has 10 characters, so 10 + 244 + 1 gives 255, the longest command that
    // passes unchanged. One more "a" below makes 256.
    const QString exact = QStringLiteral("CloseDoc \"") + QString(244, u'a') + u'"';
    ASSERT_EQ(exact.size(), 255);
    EXPECT_EQ(CDdeClient::LimitCommand(exact), exact);
    const QString longer = QStringLiteral("CloseDoc \"") + QString(245, u'a') + u'"';
    const QString cut = CDdeClient::LimitCommand(longer);
    EXPECT_EQ(cut.size(), 255);
    // The first 254 characters are kept and a quote is put in the last place, so the argument
    // stays closed although its end is lost.
    EXPECT_EQ(cut, longer.left(254) + u'"');
}

TEST_F(FenrowTest, WithoutThePeerNothingIsSent)
{
    // Filled beforehand, so the check below shows that a failed request clears the reply and does
    // not leave an old text in it.
    QString reply = QStringLiteral("régi");
    EXPECT_FALSE(FenrowRequest(QStringLiteral("CloseDoc /a.vyx"), &reply, m_options));
    EXPECT_TRUE(reply.isEmpty());
    QString answer;
    // NotAvailable means that nobody holds the peer's name. A peer that is there but does not
    // answer gives Failed instead.
    EXPECT_EQ(FenrowExchange(QStringLiteral("SaveDoc"), QStringLiteral("SaveDoc \"x\""), answer, m_options),
              platform::IHostLink::ExchangeResult::NotAvailable);
    EXPECT_EQ(m_foreground, 0);
}

TEST_F(FenrowTest, RequestsReachThePeerWithTheirLengthRule)
{
    StartPeer();
    // One reply in each encoding: UTF-16 for SaveDoc, and a single Windows-1250 byte for the rest,
    // which has to arrive as "ő".
    m_peer.answer = [](const QString& item) {
        return item.startsWith(u"SaveDoc") ? Utf16Bytes(QStringLiteral("\"/új/ő.docx\" -t\"Ő\"")) : QByteArray("\xF5", 1);
    };
    QString reply;
    ASSERT_TRUE(FenrowRequest(QStringLiteral("SaveDoc /régi.docx"), &reply, m_options));
    EXPECT_EQ(reply, QStringLiteral("\"/új/ő.docx\" -t\"Ő\""));
    ASSERT_TRUE(FenrowRequest(QStringLiteral("CloseDoc /régi.docx"), &reply, m_options));
    EXPECT_EQ(reply, QStringLiteral("ő"));
    EXPECT_EQ(m_foreground, 2);

    // 9 + 246 gives 255 characters, though "é" takes two bytes in UTF-8: the limit counts
    // characters. With the "x" it is 256 and gets cut, and the closing quote is added even though
    // this command opened none.
    const QString exact = QStringLiteral("CloseDoc ") + QString(246, u'é');
    const QString longer = exact + u'x';
    EXPECT_TRUE(FenrowRequest(exact, nullptr, m_options));
    EXPECT_TRUE(FenrowRequest(longer, nullptr, m_options));
    // Two requests were made above and two here. The count has to be asserted before the list is
    // indexed.
    ASSERT_EQ(m_peer.items.size(), 4);
    EXPECT_EQ(m_peer.items[2], exact);
    EXPECT_EQ(m_peer.items[3], longer.left(254) + u'"');
    EXPECT_EQ(m_peer.topics, QStringList(4, QStringLiteral("Pemdor")));
}

TEST_F(FenrowTest, SilentPeerFailsAfterTheTimeOut)
{
    StartPeer();
    m_peer.silent = true;
    // Shortens the wait, which this test goes through twice, once for the request and once for the
    // exchange.
    m_options.timeoutMs = 300;
    QString reply;
    EXPECT_FALSE(FenrowRequest(QStringLiteral("CloseDoc /a.vyx"), &reply, m_options));
    QString answer;
    EXPECT_EQ(FenrowExchange(QStringLiteral("SaveDoc"), QStringLiteral("SaveDoc \"b\""), answer, m_options),
              platform::IHostLink::ExchangeResult::Failed);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(m_foreground, 2); // the window comes back after a failed request too
}

TEST_F(FenrowTest, ExchangeHandsTheBlockOverAndReadsTheAnswer)
{
    StartPeer();
    QString seen;
    // Plays the other side within one request: it reads the text the client left in the block,
    // then writes its answer over it. The bus reply stays empty because the answer travels in the
    // block.
    m_peer.answer = [this, &seen](const QString&) {
        CSharedBlock block;
        // EXPECT and not ASSERT, since ASSERT leaves with a plain return and this lambda has to
        // return a value.
        EXPECT_TRUE(block.Open(m_blockName));
        EXPECT_TRUE(block.Read(seen));
        EXPECT_TRUE(block.Write(QStringLiteral("\"/iratok/új irat.vyx\" -t\"Új irat\"")));
        return QByteArray();
    };
    QString answer;
    const QString text = QStringLiteral("SaveAsDoc \"/iratok/régi.vyx\" -t\"Régi\"");
    // The first argument is the text put into the block, the second is the command sent over the
    // bus. They differ here so that the checks below can tell which went where.
    ASSERT_EQ(FenrowExchange(text, QStringLiteral("SaveAsDoc \"blokk\""), answer, m_options),
              platform::IHostLink::ExchangeResult::Ok);
    EXPECT_EQ(seen, text);
    EXPECT_EQ(answer, QStringLiteral("\"/iratok/új irat.vyx\" -t\"Új irat\""));
    EXPECT_EQ(m_peer.items, QStringList{QStringLiteral("SaveAsDoc \"blokk\"")});
    EXPECT_EQ(m_foreground, 1);

    // The block made by this side is private to the user.
    struct stat info{};
    // Linux shows shared memory as files under /dev/shm, so stat can read the mode and the owner.
    // The block has to be still there after the exchange for this to work.
    ASSERT_EQ(stat(QFile::encodeName(QStringLiteral("/dev/shm") + CSharedBlock::SystemName(m_blockName)).constData(),
                   &info),
              0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());

    // An answer without its end is not taken.
    m_peer.answer = [this](const QString&) {
        const int fd = RawBlock(0600);
        void* map = mmap(nullptr, CSharedBlock::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        EXPECT_NE(map, MAP_FAILED);
        // Every byte is filled, so there is no terminating zero anywhere in the block and a reader
        // that trusted one would run past its end.
        memset(map, 'x', CSharedBlock::kSize);
        munmap(map, CSharedBlock::kSize);
        close(fd);
        return QByteArray();
    };
    EXPECT_EQ(FenrowExchange(text, QStringLiteral("SaveDoc \"blokk\""), answer, m_options),
              platform::IHostLink::ExchangeResult::Failed);
    // The text still held the answer of the first exchange, so this shows that a failure clears
    // it.
    EXPECT_TRUE(answer.isEmpty());
}

TEST_F(FenrowTest, BlocksOthersCouldReachAreRefused)
{
    StartPeer();
    // An existing private block (made by the other side, still empty) is grown and reused.
    {
        // A block made by shm_open alone has size 0. Touching a mapping of it would fail, so Open
        // has to give it its full size first.
        const int fd = shm_open(QFile::encodeName(CSharedBlock::SystemName(m_blockName)).constData(),
                                O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        CSharedBlock block;
        ASSERT_TRUE(block.Open(m_blockName));
        // Longer than the block, so Write has to cut it. One byte stays for the terminating zero,
        // hence kSize - 1 characters are read back.
        ASSERT_TRUE(block.Write(QString(3000, u'a')));
        QString text;
        ASSERT_TRUE(block.Read(text));
        EXPECT_EQ(text.size(), CSharedBlock::kSize - 1);
    }
    // Group or other bits, or another owner: refused before anything is written or sent.
    struct Case
    {
        mode_t mode;
        bool otherOwner;
    };
    // 0660 opens the block to the group, and 0604 lets everyone else read it. The last row has
    // private bits but belongs to another user, so a check of the mode alone would accept it.
    for (const Case c : {Case{0660, false}, Case{0604, false}, Case{0600, true}}) {
        SCOPED_TRACE(int(c.mode));
        const int fd = RawBlock(c.mode);
        if (c.otherOwner) {
            // Giving a file to another user needs root. A skipped row leaves its block behind, and
            // TearDown removes it.
            if (testsupport::SkipRowWithoutRoot("0600, another owner")) {
                close(fd);
                continue;
            }
            ASSERT_EQ(fchown(fd, 54321, 54321), 0);
        }
        close(fd);
        CSharedBlock block;
        EXPECT_FALSE(block.Open(m_blockName));
        EXPECT_FALSE(block.Error().isEmpty());
        QString answer;
        // The peer is on the bus, so a refused block counts as Failed and not as NotAvailable.
        EXPECT_EQ(FenrowExchange(QStringLiteral("SaveDoc"), QStringLiteral("SaveDoc \"b\""), answer, m_options),
                  platform::IHostLink::ExchangeResult::Failed);
        // Without this the next row's RawBlock would open the same block again, together with its
        // owner.
        shm_unlink(QFile::encodeName(CSharedBlock::SystemName(m_blockName)).constData());
    }
    // Checked once after all rows: not one of the refused exchanges reached the peer.
    EXPECT_TRUE(m_peer.items.isEmpty());
}

} // namespace
