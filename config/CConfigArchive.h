#pragma once
// The layout shared by the packer (tools/packconfig) and the reader (CConfig): the fixed
// entry-name table, the manifest, the cipher of the entries and the two named settings that
// hold the container password and the entry key.
//
// The password and the key are obfuscation, not secrecy: both are built into every copy of the
// program and can be read out of it. They only keep the reference data from being read as
// plain files. They are never written to the trace or the journal.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <map>
#include <vector>

namespace configarchive {

// Entries of the configuration archive: 0 to 45; the manifest is entry 45 (in both archives).
constexpr int kEntryCount = 46;
constexpr int kManifestIndex = 45;

// The profile section and keys of the two settings; the defaults below are used while a key
// is missing. Changing them only makes sense together with a packer run with the same values.
inline constexpr char16_t kSettingsSection[] = u"ConfigArchive";
inline constexpr char16_t kPasswordKey[] = u"ContainerPassword";
inline constexpr char16_t kCipherKeyKey[] = u"CipherKey";
// The container password: seven lower-case letters.
inline constexpr char16_t kDefaultPassword[] = u"quillon";
// The AES-128 key of the entries, as 32 hexadecimal digits.
inline constexpr char16_t kDefaultCipherKey[] = u"316e67af7feb78c59f817806db4a2340";

// The password and the 16-byte key in use: the named settings of the installed application
// services' profile, or the defaults without services (or for a key that is not 32 hex digits).
QByteArray ContainerPassword();
QByteArray CipherKey();

// The entry's name (32 lower-case hex digits); empty for an index outside 0..45.
QString EntryName(int index);

// Enciphers with AES-128 ECB after padding with zero bytes to a multiple of 16 (an empty
// input gives one block of zeros). Throws KvrException for a key that is not 16 bytes.
QByteArray Encipher(const QByteArray& plain, const QByteArray& key);
// Deciphers; false (out empty) when the data is empty or not a multiple of 16 bytes.
bool Decipher(const QByteArray& cipher, const QByteArray& key, QByteArray& out);

// The manifest text as the packer writes it: UTF-16LE with a byte-order mark, one line per
// entry: entry name, tab, file name, tab, size in bytes, "\n".
struct ManifestLine { QString entryName; QString fileName; qint64 size = -1; };
QByteArray BuildManifest(const std::vector<ManifestLine>& lines);
// The deciphered manifest as text (byte-order mark skipped when its second byte is not 0,
// trailing padding dropped).
QString ManifestText(const QByteArray& deciphered);
// Finds the line of the entry (its name followed by a tab) and splits it at tab and newline
// characters. False when there is none or the size is not a number.
bool FindManifestLine(const QString& manifest, const QString& entryName, ManifestLine& line);
// Every line of the manifest, by entry name (lines without three fields are left out).
std::map<QString, ManifestLine> ManifestMap(const QString& manifest);

// True for a plain file name: not empty, no '/' or '\', not "." or "..", no ':' and no
// control character. Names from the manifest become paths only when this holds.
bool IsPlainFileName(QStringView name);

} // namespace configarchive

namespace configarchive {
// The two archives built into the program (defined in the file the build generates with the
// packer); they live as long as the program.
QByteArray EmbeddedConfigArchive();
QByteArray EmbeddedContentsArchive();
// The handler kind of an entry of the configuration archive's processing table.
enum class EntryKind { CharacterTable, List, Tree, Plain };
EntryKind KindOfEntry(int index);
// The 45 entry indexes of the processing table in walking order (0..40, 44, 41, 42, 43).
const std::vector<int>& ProcessingOrder();
} // namespace configarchive
