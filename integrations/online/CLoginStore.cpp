/*
 * Keeps one user name and password between runs, as an enciphered block in the profile whose key
 * lies in a separate file. Save gets or makes the key, lays both values into a fixed block with
 * BuildBlock, enciphers it and writes it to the profile. Load goes the opposite way and lets
 * ParseBlock judge whether the deciphered bytes have the right form. Only Save creates a key; Load
 * merely reads it, so looking for a login leaves no files behind. Failures come back as empty
 * values or false, and exceptions from the cipher are caught here.
 */
#include "integrations/online/CLoginStore.h"

#include "config/CConfig.h"
#include "core/Md5.h"
#include "core/Rijndael.h"
#include "core/Trace.h"
#include "platform/AppServices.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <exception>

namespace {

// Must match the key length handed to CRijndael::SetKey in LoginCipher.
constexpr int kLoginKeyBytes = 16;

// The user's key; empty when the key file is missing or not a key.
QByteArray LoginReadKey()
{
    QFile file(CLoginStore::KeyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asks for one byte more than a key has, so that a file which is too long is noticed: a
    // 17-byte file gives 17 bytes and a 10-byte file gives 10, and both count as no key.
    const QByteArray key = file.read(kLoginKeyBytes + 1);
    return key.size() == kLoginKeyBytes ? key : QByteArray();
}

// The user's key, made on first use: the folder 0700, the file 0600, written through a
// temporary file so that a half-written key never stands.
QByteArray LoginEnsureKey()
{
    // A file of the wrong length counts as missing here, so it is replaced by a fresh key further
    // down. A block enciphered with an earlier key can't be read after that, but Save writes a new
    // block right away.
    QByteArray key = LoginReadKey();
    if (!key.isEmpty())
        return key;
    const QString path = CLoginStore::KeyFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!platform::EnsureFolder(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    key.resize(kLoginKeyBytes);
    // The generator fills a range of 32-bit words, so the 16 bytes are passed as four of them; the
    // key length must stay a multiple of 4. system() draws from the operating system's random
    // source.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(key.data()),
                                         reinterpret_cast<quint32*>(key.data() + kLoginKeyBytes));
    const QString temporary = path + QStringLiteral(".new");
    // NewOnly below fails when the file exists, so a leftover from an interrupted run has to go
    // first. NewOnly in turn makes sure that the owner-only permissions apply from the file's
    // creation.
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(key) != key.size() || !file.flush()) {
        file.remove();
        return {};
    }
    file.close();
    // QFile::rename does not overwrite an existing file, so the unusable old key file is removed
    // first. If the rename fails, the temporary file goes too and the caller gets no key, so no
    // block is ever enciphered with a key that was not stored.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return {};
    }
    return key;
}

// The chain block the cipher is given: the digest of the local ini path (ECB does not use it).
MD5Context::Digest LoginChainBlock()
{
    const QString path = theConfig.m_strLocalIni;
    MD5Context md5;
    md5.Update(path.constData(), std::size_t(path.size()) * sizeof(QChar));
    return md5.Final();
}

// Works in both directions and returns as many bytes as it gets. The input must be a multiple of
// the 16-byte cipher block; the 128-byte login block makes eight of them. Both callers wrap the
// call in a try block, and a new caller should do the same.
QByteArray LoginCipher(const QByteArray& key, const QByteArray& block, bool encrypt)
{
    CRijndael cipher;
    const MD5Context::Digest chain = LoginChainBlock();
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.constData()), chain.data(), 16, 16);
    QByteArray out(block.size(), '\0');
    auto* in = reinterpret_cast<const unsigned char*>(block.constData());
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    if (encrypt)
        cipher.Encrypt(in, target, std::size_t(block.size()), CRijndael::ECB);
    else
        cipher.Decrypt(in, target, std::size_t(block.size()), CRijndael::ECB);
    return out;
}

} // namespace

QString CLoginStore::KeyFilePath()
{
    return platform::KnownFolderPath(platform::KnownFolder::Config) + QStringLiteral("/keys/login.key");
}

// Adds up UTF-8 lengths letter by letter and stops before the first one that does not fit. With
// maxBytes 4, "aáé" takes 1 + 2 = 3 bytes; "é" would make 5, so "aá" is returned.
QString CLoginStore::CutToUtf8Bytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        int units = 1;
        int length = 1;
        if (c >= 0x800)
            length = 3;
        else if (c >= 0x80)
            length = 2;
        // A surrogate is above 0x800 and has been counted as 3 bytes so far. A complete pair is
        // one letter of 4 bytes in UTF-8, and the index has to step over both units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            units = 2;
            length = 4;
        }
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        i += units;
    }
    return text.left(i);
}

// Each half has 64 bytes and a value takes at most 63, so a zero always follows it, and ParseBlock
// relies on that. The user name "anna" fills bytes 0 to 3, bytes 4 to 63 stay zero, and the
// password starts at byte 64.
QByteArray CLoginStore::BuildBlock(const QString& user, const QString& password)
{
    QByteArray block(kBlockSize, '\0');
    const QByteArray u = CutToUtf8Bytes(user).toUtf8();
    const QByteArray p = CutToUtf8Bytes(password).toUtf8();
    std::copy(u.begin(), u.end(), block.begin());
    std::copy(p.begin(), p.end(), block.begin() + kBlockSize / 2);
    return block;
}

bool CLoginStore::ParseBlock(const QByteArray& block, QString& user, QString& password)
{
    user.clear();
    password.clear();
    if (block.size() != kBlockSize)
        return false;
    QString values[2];
    for (int half = 0; half < 2; ++half) {
        const QByteArray part = block.mid(half * (kBlockSize / 2), kBlockSize / 2);
        const qsizetype end = part.indexOf('\0');
        if (end < 0)
            return false;
        // The block carries no checksum, so its form is the only sign that the key was right.
        // Noise from a wrong key will hardly ever show a terminator followed by nothing but zeros
        // in both halves.
        for (qsizetype i = end; i < part.size(); ++i)
            if (part.at(i) != '\0')
                return false;
        const QByteArray bytes = part.left(end);
        values[half] = QString::fromUtf8(bytes);
        // fromUtf8 puts replacement characters in place of malformed bytes instead of failing;
        // encoding the result again and comparing brings that to light.
        if (values[half].toUtf8() != bytes) // not UTF-8
            return false;
    }
    // The outputs are set only after both halves have passed, so a caller never gets a user name
    // without its password.
    user = values[0];
    password = values[1];
    return true;
}

CRememberedLogin CLoginStore::Load()
{
    CRememberedLogin login;
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return login;
    platform::CProfileStore& profile = services->Profile();
    login.remember = profile.GetProfileInt(QString::fromUtf16(kSection), QStringLiteral("AutoParam"), 0) != 0;
    QByteArray stored;
    if (!login.remember || !profile.GetProfileBinary(QString::fromUtf16(kSection), QStringLiteral("LoginParam"), stored))
        return login;
    // A missing key or an odd-sized block still returns remember as stored, so the dialog's box
    // stays ticked while the edits are empty.
    const QByteArray key = LoginReadKey();
    if (key.isEmpty() || stored.size() != kBlockSize)
        return login;
    try {
        // The result can be ignored: ParseBlock leaves both values empty when it returns false.
        ParseBlock(LoginCipher(key, stored, false), login.user, login.password);
    } catch (const std::exception&) {
        login.user.clear();
        login.password.clear();
    }
    return login;
}

bool CLoginStore::Save(bool remember, const QString& user, const QString& password)
{
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return false;
    platform::CProfileStore& profile = services->Profile();
    const QString section = QString::fromUtf16(kSection);
    if (!remember) {
        // A login the user no longer wants remembered is dropped, not kept behind his back.
        const bool a = profile.WriteProfileInt(section, QStringLiteral("AutoParam"), 0);
        // Both writes run before their results are joined; in a single && expression a failed
        // first write would leave the block in place. The key file stays for a later Save.
        const bool b = profile.Remove(section, QStringLiteral("LoginParam"));
        return a && b;
    }
    const QByteArray key = LoginEnsureKey();
    if (key.isEmpty())
        return false;
    QByteArray enciphered;
    try {
        enciphered = LoginCipher(key, BuildBlock(user, password), true);
    } catch (const std::exception&) {
        return false;
    }
    // The profile is private before the block goes into it (its atomic rewrites keep the mode).
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Creating the file here gives it owner-only permissions from the start; if the first profile
    // write made it, it would get the default ones. NewOnly leaves a file alone that appeared in
    // the meantime.
    if (!QFile::exists(profile.Path())) {
        platform::EnsureFolder(QFileInfo(profile.Path()).absolutePath());
        QFile create(profile.Path());
        if (create.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
            create.close();
    }
    QFile::setPermissions(profile.Path(), ownerOnly);
    const bool ok = profile.WriteProfileInt(section, QStringLiteral("AutoParam"), 1)
                    && profile.WriteProfileBinary(section, QStringLiteral("LoginParam"), enciphered);
    // Set again because the earlier call had no effect if the file did not exist yet at that
    // point.
    QFile::setPermissions(profile.Path(), ownerOnly);
    return ok;
}
