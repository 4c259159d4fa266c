#pragma once

// The remembered login of the online service, in the profile key "LocalSettings3\Wq\Login":
// AutoParam (1 = remembered) and LoginParam, one 128-byte block (user name at 0, password at 64,
// each UTF-8, zero-terminated, the rest zero) enciphered with AES-128 in ECB mode. The key is
// the user's own: 16 random bytes in a key file readable by the user only (its folder 0700),
// made on the first save; without the key file nothing is remembered. The profile file is made
// readable by the user only once it holds the block.

#include <QByteArray>
#include <QString>

struct CRememberedLogin
{
    bool remember = false;
    QString user;
    QString password;
};

class CLoginStore
{
public:
    static constexpr char16_t kSection[] = u"LocalSettings3\\Wq\\Login";
    static constexpr int kBlockSize = 128;
    static constexpr int kFieldBytes = 63; // UTF-8 bytes of one value, without its terminator

    // The remembered login; remember follows AutoParam, user and password stay empty when the
    // block is missing, the key file is missing, or the block does not decipher to a sound form.
    static CRememberedLogin Load();
    // remember: AutoParam 1 and the enciphered block (values longer than 63 UTF-8 bytes are cut
    // before a whole letter). Not remember: AutoParam 0 and the block removed. False when the
    // key or the profile could not be written (nothing remembered then).
    static bool Save(bool remember, const QString& user, const QString& password);

    // The plain 128-byte block of the two values.
    static QByteArray BuildBlock(const QString& user, const QString& password);
    // The two values of a plain block; false (both empty) when the block is not 128 bytes, a
    // half has no terminator, bytes after a terminator are not zero, or a value is not UTF-8.
    static bool ParseBlock(const QByteArray& block, QString& user, QString& password);
    // The longest start of the text whose UTF-8 form has at most maxBytes bytes, never ending
    // inside a letter (a surrogate pair stays whole).
    static QString CutToUtf8Bytes(const QString& text, int maxBytes = kFieldBytes);

    // The key file: the per-user config folder + "/keys/login.key".
    static QString KeyFilePath();
};
