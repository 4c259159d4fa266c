// The remembered login: the block's form, its cipher under the user's own key, and what a
// missing key or a broken value gives.

#include "integrations/online/CLoginStore.h"
#include "tests/integrations/OnlineTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The permission bits of a file or folder.
unsigned LoginMode(const QString& path)
{
    struct stat info {};
    return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

} // namespace

TEST(LoginBlockTest, FormAndLimits)
{
    const QByteArray block = CLoginStore::BuildBlock(QStringLiteral("anna"), QStringLiteral("jó"));
    ASSERT_EQ(block.size(), 128);
    EXPECT_EQ(block.left(5), QByteArray("anna\0", 5));
    EXPECT_EQ(block.mid(64, 4), QByteArray("j\xC3\xB3\0", 4));
    EXPECT_EQ(block.count('\0'), 128 - 4 - 3);

    // 40 two-byte letters do not fit 63 bytes: 31 whole letters stay, none is cut in half.
    const QString longName(40, u'ő');
    QString user, password;
    ASSERT_TRUE(CLoginStore::ParseBlock(CLoginStore::BuildBlock(longName, QString(70, u'x')), user, password));
    EXPECT_EQ(user, QString(31, u'ő'));
    EXPECT_EQ(password, QString(63, u'x'));
    // A four-byte letter at the edge stays whole or goes whole.
    const QString emoji = QString(60, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(CLoginStore::CutToUtf8Bytes(emoji), QString(60, u'a'));

    // Broken blocks read as no login.
    QByteArray noTerminator(128, 'a');
    QByteArray trailing = CLoginStore::BuildBlock(QStringLiteral("a"), QStringLiteral("b"));
    trailing[10] = 'x';
    QByteArray badUtf8 = CLoginStore::BuildBlock(QString(), QString());
    badUtf8[0] = char(0xC3);
    for (const QByteArray& bad : {QByteArray(10, '\0'), noTerminator, trailing, badUtf8}) {
        EXPECT_FALSE(CLoginStore::ParseBlock(bad, user, password));
        EXPECT_TRUE(user.isEmpty());
        EXPECT_TRUE(password.isEmpty());
    }
}

TEST_F(OnlineTest, RememberedLoginRoundTripAndFiles)
{
    EXPECT_FALSE(CLoginStore::Load().remember); // first start
    ASSERT_TRUE(CLoginStore::Save(true, QStringLiteral("Éva"), QStringLiteral("Titok-99")));
    const CRememberedLogin login = CLoginStore::Load();
    EXPECT_TRUE(login.remember);
    EXPECT_EQ(login.user, QStringLiteral("Éva"));
    EXPECT_EQ(login.password, QStringLiteral("Titok-99"));

    // Enciphered in the profile, which only the user may read; the key likewise.
    const QString profilePath = m_services->Profile().Path();
    EXPECT_FALSE(testsupport::ReadAll(profilePath).contains("Titok"));
    EXPECT_EQ(LoginMode(profilePath), 0600u);
    m_services->Profile().WriteProfileString(QStringLiteral("Other"), QStringLiteral("v"), QStringLiteral("1"));
    EXPECT_EQ(LoginMode(profilePath), 0600u);
    EXPECT_EQ(LoginMode(CLoginStore::KeyFilePath()), 0600u);
    EXPECT_EQ(LoginMode(QFileInfo(CLoginStore::KeyFilePath()).absolutePath()), 0700u);

    // A broken stored value: no login, no crash.
    m_services->Profile().WriteProfileBinary(QString::fromUtf16(CLoginStore::kSection), QStringLiteral("LoginParam"),
                                             QByteArray(128, 'z'));
    EXPECT_TRUE(CLoginStore::Load().user.isEmpty());
    m_services->Profile().WriteProfileBinary(QString::fromUtf16(CLoginStore::kSection), QStringLiteral("LoginParam"),
                                             QByteArray(17, 'z'));
    EXPECT_TRUE(CLoginStore::Load().password.isEmpty());

    // Without the key file nothing is remembered.
    ASSERT_TRUE(CLoginStore::Save(true, QStringLiteral("a"), QStringLiteral("b")));
    QFile::remove(CLoginStore::KeyFilePath());
    EXPECT_TRUE(CLoginStore::Load().user.isEmpty());
    ASSERT_TRUE(CLoginStore::Save(true, QStringLiteral("a"), QStringLiteral("b"))); // a new key
    EXPECT_EQ(CLoginStore::Load().user, QStringLiteral("a"));

    // Not remembering drops both values.
    ASSERT_TRUE(CLoginStore::Save(false, QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(CLoginStore::Load().remember);
    QByteArray stored;
    EXPECT_FALSE(m_services->Profile().GetProfileBinary(QString::fromUtf16(CLoginStore::kSection),
                                                        QStringLiteral("LoginParam"), stored));
}
