/*
 * Turns the two halves of a packed archive, the enciphered entries and the manifest that lists
 * them, into usable data and back. Packing goes through BuildManifest and Encipher; reading goes
 * through Decipher, ManifestText and then FindManifestLine or ManifestMap, with CipherKey giving
 * the key. An entry's index ties the rest together: it selects the archive name, the kind of
 * content and the place in the processing order. Nothing here opens the archive itself or keeps
 * state that changes between calls.
 */
#include "config/CConfigArchive.h"

#include "core/Rijndael.h"
#include "platform/AppServices.h"
#include "platform/ProfileStore.h"

#include <array>

namespace configarchive {

namespace {

// The position in this table is the index that KindOfEntry and ProcessingOrder work with, so
// moving a name silently gives its entry another kind.
const std::array<const char16_t*, kEntryCount> kEntryNames = {
    u"3de8db1d0330b8896beb701f79bb5bae",
    u"993caa3376d5e87589821a6421510104",
    u"9723dd99d89d666179660db6b2d3987a",
    u"34fb057945b2491113b0d56f9a1f7ea7",
    u"ae09b5cbd8e43ee9336b67790b696831",
    u"081cfbc6c9fe8bacf3bdf40be0b032d6",
    u"f2431071f352879ed67d090a415b57f7",
    u"0705fdd8a0ebe9d1432a9987fbcecd33",
    u"de3e1b5f4c3a3895fefc9edc4e9b9b4b",
    u"285b27bb1627ffa9dfa6904a21dfd0ac",
    u"f58c04ef6e7c7297d5c5974fcfed8831",
    u"43fcd2a440c7c62b49e9bf3b7770e529",
    u"42d64c25ecc6d72128bc1e648e9f0efd",
    u"7ed1a8e85f907006ed1485b79228b9cd",
    u"547175f716f1c218e1e6f193442d5120",
    u"7fff870a3604da864caeb0c45203fe64",
    u"094412af02a8fbd14c336eb2475601d3",
    u"e2c3891b9787fb280c5ac5c06a5cd2f4",
    u"fff7eb37c941cd4eff08cab1750e7751",
    u"1d4e649db6dd70c02ad97009d6fec1cc",
    u"3efb0e75308cd69aece60eff78d14f72",
    u"f32c5bebfa9e67f0e89e84cd61e70bf1",
    u"748aeac1833675467298846d14eae059",
    u"fbaa63b3f28cb09579294345045836d7",
    u"50a393df2516d650b9aed31488ff806c",
    u"5a579defd2e11b804644db81670f3b08",
    u"1a342ef5949026c076648add50cade33",
    u"45ff99092f635af9af6a261ce9452f39",
    u"0a6227cc25b1d4694ca4f3963bc264d9",
    u"b22bab4fd34b3f29a1b5f797ea430a46",
    u"85c60eeb5921c0f73281b1146ee98c06",
    u"38d3675fc055c95c649e4bc08497d089",
    u"4f1d089586c3c1d30f39fc20513f2dcf",
    u"9f97dc1a0faa5de347fe141e3d9daa6d",
    u"1c6786b201bdd46a2b04f1baa1883f0a",
    u"0c2c0ce3cd3adb6649d0212366cb2912",
    u"be195db10b878751443dbc41d74abd2b",
    u"69a48f6a9aa29e489f6452619d21f5dc",
    u"4a7970d43b5b49eef556093e53e107c8",
    u"902d4c8b9a14cfbb17cf430563d3a058",
    u"75df9df4ceb925f1d85d536fab60b3dd",
    u"c6a27a9506c50e3eb82dd686e79cb0fa",
    u"47cf21318b8dd6c1a4d1b3be20b72d75",
    u"312fe4e73dc10742d467f77843a19ba4",
    u"1d3e93f7e7c12494771dfeea82bbfff3",
    u"ec808b471a839a60e771074a38388e3c",
};

// An empty stored value counts as unset. The default also serves while no application services are
// installed.
QString Setting(const char16_t* key, const char16_t* def)
{
    const QString fallback = QString::fromUtf16(def);
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return fallback;
    const QString value = services->Profile().GetProfileString(QString::fromUtf16(kSettingsSection),
                                                               QString::fromUtf16(key), fallback);
    return value.isEmpty() ? fallback : value;
}

QByteArray KeyFromHex(const QString& hex)
{
    if (hex.size() != 32)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits, so without this check a
    // mistyped key would come out shorter than 16 bytes. Characters beyond ASCII are replaced by
    // 'x', which is no hex digit and stays within the range isxdigit accepts.
    for (QChar c : hex)
        if (!isxdigit(c.unicode() < 128 ? c.unicode() : 'x'))
            return {};
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

QByteArray ContainerPassword()
{
    return Setting(kPasswordKey, kDefaultPassword).toUtf8();
}

QByteArray CipherKey()
{
    QByteArray key = KeyFromHex(Setting(kCipherKeyKey, kDefaultCipherKey));
    // A setting that is not exactly 32 hex digits is dropped without a message and the built-in
    // key is used.
    if (key.size() != 16)
        key = KeyFromHex(QString::fromUtf16(kDefaultCipherKey));
    return key;
}

QString EntryName(int index)
{
    if (index < 0 || index >= kEntryCount)
        return {};
    return QString::fromUtf16(kEntryNames[std::size_t(index)]);
}

QByteArray Encipher(const QByteArray& plain, const QByteArray& key)
{
    QByteArray data = plain;
    // Zeros fill the last 16-byte block: 17 bytes become 32, 16 stay 16, and empty input still
    // gives one block. The padding is not marked, so Decipher hands it back and the plain length
    // must be known from elsewhere.
    const qsizetype padded = data.isEmpty() ? 16 : (data.size() + 15) / 16 * 16;
    data.append(QByteArray(padded - data.size(), '\0'));
    CRijndael cipher;
    // The chain value is passed as the format has it; ECB does not use it.
    static const unsigned char chain[16] = {};
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.constData()), chain, int(key.size()), 16);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    cipher.Encrypt(bytes, bytes, std::size_t(data.size()), CRijndael::ECB);
    return data;
}

// True means that the lengths fitted, not that the key was right: a wrong 16-byte key also gives
// true, with meaningless bytes. The output is cleared first, so it must not be the same object as
// the input or the key.
bool Decipher(const QByteArray& cipherText, const QByteArray& key, QByteArray& out)
{
    out.clear();
    if (cipherText.isEmpty() || cipherText.size() % 16 != 0 || key.size() != 16)
        return false;
    out = cipherText;
    CRijndael cipher;
    static const unsigned char chain[16] = {};
    cipher.SetKey(reinterpret_cast<const unsigned char*>(key.constData()), chain, 16, 16);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    cipher.Decrypt(bytes, bytes, std::size_t(out.size()), CRijndael::ECB);
    return true;
}

// Writes UTF-16 with the low byte first after the mark FF FE, so 'a' becomes 61 00. A field must
// be neither empty nor contain a tab or line break, or SplitLine reads the line differently.
QByteArray BuildManifest(const std::vector<ManifestLine>& lines)
{
    QString text;
    for (const ManifestLine& line : lines)
        text += line.entryName + u'\t' + line.fileName + u'\t' + QString::number(line.size) + u'\n';
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString ManifestText(const QByteArray& deciphered)
{
    qsizetype start = 0;
    // The mark is recognised by its non-zero second byte. Text without it that begins with an
    // ASCII character has zero there and is read from the first byte.
    if (deciphered.size() >= 2 && deciphered[1] != '\0')
        start = 2;
    QString text;
    text.reserve((deciphered.size() - start) / 2);
    for (qsizetype i = start; i + 1 < deciphered.size(); i += 2) {
        const char16_t unit = char16_t(quint8(deciphered[i]) | (quint8(deciphered[i + 1]) << 8));
        if (unit == 0)
            break; // the zero padding of the last block
        text.append(QChar(unit));
    }
    return text;
}

namespace {

bool SplitLine(QStringView lineText, ManifestLine& line)
{
    QStringList fields;
    qsizetype from = 0;
    // The loop runs one step past the end to close the last field. Empty fields are dropped, so
    // "a", two tabs and "5" give two fields and the line is refused; a trailing carriage return
    // does no harm.
    for (qsizetype i = 0; i <= lineText.size(); ++i) {
        if (i == lineText.size() || lineText[i] == u'\t' || lineText[i] == u'\n' || lineText[i] == u'\r') {
            if (i > from)
                fields.append(lineText.mid(from, i - from).toString());
            from = i + 1;
        }
    }
    if (fields.size() < 3)
        return false;
    bool ok = false;
    const qint64 size = fields[2].toLongLong(&ok);
    if (!ok || size < 0)
        return false;
    line.entryName = fields[0];
    line.fileName = fields[1];
    line.size = size;
    return true;
}

} // namespace

bool FindManifestLine(const QString& manifest, const QString& entryName, ManifestLine& line)
{
    // An empty name, as EntryName gives for an unknown index, would otherwise search for a bare
    // tab and hit the first line.
    if (entryName.isEmpty())
        return false;
    // The first hit decides, even if its line then fails to parse. ManifestMap differs: the last
    // line of a repeated name wins.
    const qsizetype at = manifest.indexOf(entryName + u'\t');
    if (at < 0)
        return false;
    qsizetype end = manifest.indexOf(u'\n', at);
    if (end < 0)
        end = manifest.size();
    return SplitLine(QStringView(manifest).mid(at, end - at), line);
}

std::map<QString, ManifestLine> ManifestMap(const QString& manifest)
{
    std::map<QString, ManifestLine> map;
    for (QStringView lineText : QStringView(manifest).split(u'\n')) {
        ManifestLine line;
        if (SplitLine(lineText, line))
            map[line.entryName] = line;
    }
    return map;
}

// Refuses names with a path part on either kind of system: "images/a.png" and "c:a" fail, "a..b"
// passes.
bool IsPlainFileName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

} // namespace configarchive

namespace configarchive {

EntryKind KindOfEntry(int index)
{
    switch (index) {
    case 0:
        return EntryKind::CharacterTable;
    case 6: case 32: case 33:
        return EntryKind::Tree;
    case 5: case 7: case 17: case 27: case 36: case 43:
        return EntryKind::Plain;
    // An index outside the table also ends up here as a list, so callers check the range
    // themselves.
    default:
        return EntryKind::List;
    }
}

const std::vector<int>& ProcessingOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> rows;
        for (int i = 0; i <= 40; ++i)
            rows.push_back(i);
        // Entry 44 is handled before 41 to 43; the order is therefore not simply ascending.
        rows.insert(rows.end(), {44, 41, 42, 43});
        return rows;
    }();
    return order;
}

} // namespace configarchive
