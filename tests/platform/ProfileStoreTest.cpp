/*
 * Checks that strings, integers and byte arrays written to an ini-backed settings store come back
 * unchanged, in the same store and in one opened later on the same file. Values are addressed by a
 * section, whose backslashes separate nested subkeys, and a key, whose backslashes are plain
 * characters. The fixture gives each test its own temporary folder, so no settings pass from one
 * test to the next. WriteAll and CheckAll are a pair: a value added to the first needs its check
 * in the second. Other tests cover removal, defaults, failed writes and threads.
 */
#include "platform/ProfileStore.h"

#include "platform/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <climits>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// googletest builds a new fixture object for each test, and with it a new folder. m_tmp must stay
// declared before m_path, because members are initialised in that order and the path is made from
// the folder.
class ProfileStoreTest : public ::testing::Test
{
protected:
    testsupport::CTempFolder m_tmp;
    QString m_path = m_tmp.Path(QStringLiteral("profile.ini"));
};

// One string value to store, with the section and key it is stored under.
struct StringCase { const char16_t* section; const char16_t* key; const char16_t* value; };

// Keys and values that an ini file handles specially: spaces, accents, separators, quotes,
// comment and list characters, line breaks, leading '@'.
const StringCase kStrings[] = {
    {u"OpenFile", u"Jogi Kepviselo", u"Dr. Kovács Éva"},
    {u"OpenFile", u"Mappa ő", u"/home/ügyvéd/Iratok/Cégek"},
    {u"OpenFile", u"Utolsó mappa", u"C:\\Iratok\\2024"},
    {u"LocalSettings3\\LawyerDlg", u"Name", u"Szabó, Nagy és Társai; \"Ügyvédi\" = iroda #1"},
    {u"LocalSettings3\\LawyerDlg", u"Multi", u"első sor\nmásodik sor\r\n\ttabbal"},
    {u"LocalSettings3\\LawyerDlg", u"Spaces", u"  körülötte szóközök  "},
    {u"LocalSettings3\\LawyerDlg", u"At", u"@Variant(nem az)"},
    {u"LocalSettings3\\LawyerDlg", u"Empty", u""},
    {u"General", u"Remark", u"a [General] nevű szakasz is"},
    {u"", u"TopLevel", u"gyökér"},
    {u"Percent", u"100%", u"%U0151 %2F"},
};

// Gives one byte of each value, 0 to 255. The zero byte and the line breaks among them would
// expose storage that stops at a terminator or treats the data as text.
QByteArray AllBytes()
{
    QByteArray bytes;
    // Counts with an int, since an 8-bit char could not reach 256 to end the loop.
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));
    return bytes;
}

void WriteAll(CProfileStore& store)
{
    // A failed ASSERT leaves this helper but not the test that called it, so CheckAll still runs
    // and reports the missing values as well.
    for (const StringCase& c : kStrings)
        ASSERT_TRUE(store.WriteProfileString(QString::fromUtf16(c.section), QString::fromUtf16(c.key),
                                             QString::fromUtf16(c.value)));
    ASSERT_TRUE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), 150));
    ASSERT_TRUE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Negative"), -42));
    // The largest and smallest int show that the whole range survives being stored.
    ASSERT_TRUE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Max"), INT_MAX));
    ASSERT_TRUE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Min"), INT_MIN));
    ASSERT_TRUE(store.WriteProfileBinary(QStringLiteral("Splitter"), QStringLiteral("Állapot"), AllBytes()));
    ASSERT_TRUE(store.WriteProfileBinary(QStringLiteral("Splitter"), QStringLiteral("Empty"), QByteArray()));
}

void CheckAll(const CProfileStore& store)
{
    for (const StringCase& c : kStrings) {
        const QString key = QString::fromUtf16(c.key);
        // The default "def" is not among the stored values, so a lost key can't pass for a stored
        // one. This matters for the key "Empty", which must give back "" and not the default.
        EXPECT_EQ(store.GetProfileString(QString::fromUtf16(c.section), key, QStringLiteral("def")),
                  QString::fromUtf16(c.value))
            << key.toStdString();
    }
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), 0), 150);
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Negative"), 0), -42);
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Max"), 0), INT_MAX);
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Min"), 0), INT_MIN);
    QByteArray bytes;
    EXPECT_TRUE(store.GetProfileBinary(QStringLiteral("Splitter"), QStringLiteral("Állapot"), bytes));
    EXPECT_EQ(bytes, AllBytes());
    // Filled beforehand so that the empty result below proves the buffer was overwritten. A stored
    // empty array also counts as found and returns true, unlike a missing one.
    bytes = "x";
    EXPECT_TRUE(store.GetProfileBinary(QStringLiteral("Splitter"), QStringLiteral("Empty"), bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

} // namespace

TEST_F(ProfileStoreTest, ValuesReadBackInTheSameRunAndInALaterRun)
{
    {
        CProfileStore store(m_path);
        WriteAll(store);
        CheckAll(store);
    }
    CProfileStore again(m_path);
    CheckAll(again);

    // A copy under another name is parsed from the file itself, as a later run would read it.
    const QString copy = m_tmp.Path(QStringLiteral("later-run.ini"));
    // QFile::copy does not overwrite, which is fine in the fixture's fresh folder.
    ASSERT_TRUE(QFile::copy(m_path, copy));
    CProfileStore later(copy);
    CheckAll(later);
}

// Keeps apart the two uses of a separator: in a section it leads to a subkey, in a key it is an
// ordinary character. "x\y" and "x/y" are therefore two separate keys.
TEST_F(ProfileStoreTest, SectionsNestAndKeysNeverDo)
{
    CProfileStore store(m_path);
    ASSERT_TRUE(store.WriteProfileString(QStringLiteral("LocalSettings3\\LawyerDlg"), QStringLiteral("Name"), QStringLiteral("a")));
    ASSERT_TRUE(store.WriteProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Name"), QStringLiteral("b")));
    ASSERT_TRUE(store.WriteProfileString(QStringLiteral("Keys"), QStringLiteral("x\\y"), QStringLiteral("backslash")));
    ASSERT_TRUE(store.WriteProfileString(QStringLiteral("Keys"), QStringLiteral("x/y"), QStringLiteral("slash")));

    // '/' between subkeys names the same section; the parent's value stays its own.
    EXPECT_EQ(store.GetProfileString(QStringLiteral("LocalSettings3/LawyerDlg"), QStringLiteral("Name")), QStringLiteral("a"));
    // A closing backslash on the section makes no difference.
    EXPECT_EQ(store.GetProfileString(QStringLiteral("LocalSettings3\\LawyerDlg\\"), QStringLiteral("Name")), QStringLiteral("a"));
    EXPECT_EQ(store.GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Name")), QStringLiteral("b"));

    // Separators inside key names are part of the name.
    EXPECT_EQ(store.GetProfileString(QStringLiteral("Keys"), QStringLiteral("x\\y")), QStringLiteral("backslash"));
    EXPECT_EQ(store.GetProfileString(QStringLiteral("Keys"), QStringLiteral("x/y")), QStringLiteral("slash"));
    // If the key "x\y" had been split, its value would turn up here as key "y" in the subkey "x".
    EXPECT_FALSE(store.HasValue(QStringLiteral("Keys\\x"), QStringLiteral("y")));

    // Reads the same ini file directly through QSettings, which takes '/' in a key as a group
    // separator. A key stored without encoding would appear as a group named "x", so no groups and
    // two keys are expected.
    QSettings raw(m_path, QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("Keys"));
    EXPECT_TRUE(raw.childGroups().isEmpty());
    EXPECT_EQ(raw.childKeys().size(), 2);
    raw.endGroup();
    raw.beginGroup(QStringLiteral("LocalSettings3"));
    // The subkey is a real ini group, while the parent's own "Name" value is not listed as one.
    EXPECT_EQ(raw.childGroups(), QStringList{QStringLiteral("LawyerDlg")});
}

// Walks one store through a series of removals, so the steps depend on their order. The name
// "MessageBox" is used for a value and a subkey at once, and removing either must leave the other
// alone.
TEST_F(ProfileStoreTest, RemoveValueAndSection)
{
    CProfileStore store(m_path);
    const QString ls3 = QStringLiteral("LocalSettings3");
    ASSERT_TRUE(store.WriteProfileInt(ls3, QStringLiteral("Version"), 3));
    ASSERT_TRUE(store.WriteProfileInt(ls3, QStringLiteral("Zoom"), 100));
    ASSERT_TRUE(store.WriteProfileInt(ls3 + QStringLiteral("\\MessageBox"), QStringLiteral("{1234-ABCD}"), 6));
    // A second level below the subkey, to show later that removal reaches all the way down.
    ASSERT_TRUE(store.WriteProfileInt(ls3 + QStringLiteral("\\MessageBox\\Deeper"), QStringLiteral("x"), 1));
    // A value and a subkey of the same name, as the registry allows.
    ASSERT_TRUE(store.WriteProfileString(ls3, QStringLiteral("MessageBox"), QStringLiteral("value")));
    ASSERT_TRUE(store.WriteProfileString(QStringLiteral("OpenFile"), QStringLiteral("Last"), QStringLiteral("/x")));

    // Removing the value keeps the subkey of that name.
    EXPECT_TRUE(store.Remove(ls3, QStringLiteral("MessageBox")));
    EXPECT_FALSE(store.HasValue(ls3, QStringLiteral("MessageBox")));
    // The subkey's value must still be there, though it shares the removed value's name.
    EXPECT_EQ(store.GetProfileInt(ls3 + QStringLiteral("\\MessageBox"), QStringLiteral("{1234-ABCD}"), 0), 6);
    // Removing something that isn't there counts as success, so callers need not check first.
    EXPECT_TRUE(store.Remove(ls3, QStringLiteral("MessageBox"))); // nothing left to remove

    // Removing a subkey keeps the parent's value of that name.
    ASSERT_TRUE(store.WriteProfileString(ls3, QStringLiteral("MessageBox"), QStringLiteral("value")));
    // Without a key, Remove takes the whole section: its values and the subkeys below it.
    EXPECT_TRUE(store.Remove(ls3 + QStringLiteral("\\MessageBox")));
    EXPECT_FALSE(store.HasValue(ls3 + QStringLiteral("\\MessageBox"), QStringLiteral("{1234-ABCD}")));
    EXPECT_FALSE(store.HasValue(ls3 + QStringLiteral("\\MessageBox\\Deeper"), QStringLiteral("x")));
    EXPECT_EQ(store.GetProfileString(ls3, QStringLiteral("MessageBox")), QStringLiteral("value"));

    // A whole section with its subkeys; other sections stay.
    ASSERT_TRUE(store.WriteProfileInt(ls3 + QStringLiteral("\\MessageBox"), QStringLiteral("{1234-ABCD}"), 6));
    EXPECT_TRUE(store.Remove(ls3));
    EXPECT_FALSE(store.HasValue(ls3, QStringLiteral("Version")));
    EXPECT_FALSE(store.HasValue(ls3 + QStringLiteral("\\MessageBox"), QStringLiteral("{1234-ABCD}")));
    EXPECT_EQ(store.GetProfileString(QStringLiteral("OpenFile"), QStringLiteral("Last")), QStringLiteral("/x"));

    // The removals reached the file.
    CProfileStore later(m_path);
    // "Zoom" was not removed by name; it went with its section.
    EXPECT_FALSE(later.HasValue(ls3, QStringLiteral("Zoom")));
    EXPECT_TRUE(later.HasValue(QStringLiteral("OpenFile"), QStringLiteral("Last")));
}

TEST_F(ProfileStoreTest, DefaultsForMissingAndMalformedValues)
{
    CProfileStore store(m_path);
    EXPECT_EQ(store.GetProfileString(QStringLiteral("Nincs"), QStringLiteral("Sehol"), QStringLiteral("alap")), QStringLiteral("alap"));
    // Without a default argument the result is a null string, not just an empty one.
    EXPECT_TRUE(store.GetProfileString(QStringLiteral("Nincs"), QStringLiteral("Sehol")).isNull());
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("Nincs"), QStringLiteral("Sehol"), 7), 7);
    QByteArray untouched("keep");
    // On failure the caller's buffer keeps its content, so it can be filled with a default before
    // the call.
    EXPECT_FALSE(store.GetProfileBinary(QStringLiteral("Nincs"), QStringLiteral("Sehol"), untouched));
    EXPECT_EQ(untouched, QByteArray("keep"));
    EXPECT_FALSE(store.HasValue(QStringLiteral("Nincs"), QStringLiteral("Sehol")));

    struct IntCase { const char* text; int expected; };
    // Spaces around the number are ignored, but the rest must be a whole number that fits an int.
    // "12abc" does not give 12, "4.5" does not give 4, and 99999999999 is above 2147483647, so
    // these fall back to the default -1 instead of a partial or wrapped value.
    const IntCase ints[] = {
        {"42", 42}, {" 42 ", 42}, {"-3", -3}, {"12abc", -1}, {"abc", -1}, {"", -1}, {"4.5", -1},
        {"99999999999", -1},
    };
    for (const IntCase& c : ints) {
        // The same key is rewritten on each round, so the read below must see the latest text.
        ASSERT_TRUE(store.WriteProfileString(QStringLiteral("Ints"), QStringLiteral("v"), QString::fromLatin1(c.text)));
        EXPECT_EQ(store.GetProfileInt(QStringLiteral("Ints"), QStringLiteral("v"), -1), c.expected) << c.text;
    }

    // A text value is not binary; an empty key names no value.
    EXPECT_FALSE(store.GetProfileBinary(QStringLiteral("Ints"), QStringLiteral("v"), untouched));
    // The bytes given earlier are still in place: a value of the wrong type is treated like a
    // missing one.
    EXPECT_EQ(untouched, QByteArray("keep"));
    // An empty key is refused on writing, and reading it gives the default.
    EXPECT_FALSE(store.WriteProfileString(QStringLiteral("Ints"), QString(), QStringLiteral("x")));
    EXPECT_EQ(store.GetProfileString(QStringLiteral("Ints"), QString(), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(ProfileStoreTest, UnwritableLocationReportsFailureUntilItIsWritable)
{
    // A plain file where the folder should be: no one (not even root) can create the ini below it.
    const QString blocker = m_tmp.Write(QStringLiteral("blocker"), "not a folder");
    const QString path = blocker + QStringLiteral("/profile.ini");
    // Opening a store on an unusable path does not fail; the trouble is reported by the writes.
    CProfileStore store(path);
    EXPECT_FALSE(store.WriteProfileString(QStringLiteral("OpenFile"), QStringLiteral("Last"), QStringLiteral("/x")));
    EXPECT_FALSE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), 1));
    EXPECT_FALSE(store.WriteProfileBinary(QStringLiteral("Splitter"), QStringLiteral("State"), QByteArray(4, '\0')));
    // Reading goes on working and gives the default while the file can't be created.
    EXPECT_EQ(store.GetProfileInt(QStringLiteral("Nincs"), QStringLiteral("Sehol"), 5), 5);
    EXPECT_FALSE(QFileInfo::exists(path));

    // Once the folder can be made, the next write succeeds and reports it: an earlier failure
    // does not stick to the store.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    // Uses the same store object on purpose, since a new one would have no earlier failure to
    // remember.
    EXPECT_TRUE(store.WriteProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), 2));
    CProfileStore later(path);
    // Must be 2, from the write that succeeded, and not the 1 that was refused before.
    EXPECT_EQ(later.GetProfileInt(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom"), 0), 2);
}

TEST_F(ProfileStoreTest, CreatesMissingFoldersAndDefaultPathIsInConfig)
{
    // Two folder levels are missing here; the first write has to create them along with the file.
    CProfileStore store(m_tmp.Path(QStringLiteral("new/folder/p.ini")));
    EXPECT_TRUE(store.WriteProfileInt(QStringLiteral("S"), QStringLiteral("k"), 1));
    EXPECT_TRUE(QFileInfo::exists(m_tmp.Path(QStringLiteral("new/folder/p.ini"))));

    // With no argument a fixed file name is used. A given name replaces it and gets ".ini" added,
    // so "Masik" becomes Masik.ini in the same folder.
    EXPECT_EQ(CProfileStore::DefaultPath(), KnownFolderPath(KnownFolder::Config) + QStringLiteral("/KvrEditor_v3.ini"));
    EXPECT_EQ(CProfileStore::DefaultPath(QStringLiteral("Masik")), KnownFolderPath(KnownFolder::Config) + QStringLiteral("/Masik.ini"));
}

TEST_F(ProfileStoreTest, WritesFromSeveralThreads)
{
    // One store object is shared by all four threads, so its writes have to guard whatever they
    // share.
    CProfileStore store(m_path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            // Each value encodes its origin as t * 100 + i: thread 2 at step 7 writes 207. With i
            // below 25 no two are equal, so a value that lands under the wrong key is noticed.
            // Write results are not looked at in the threads; the reading below finds a lost one.
            for (int i = 0; i < 25; ++i)
                store.WriteProfileInt(QStringLiteral("Thread%1").arg(t), QStringLiteral("v%1").arg(i), t * 100 + i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Reads through a second store after all threads have been joined. The default -1 is never
    // written, so it marks a missing value among the 100.
    CProfileStore copy(m_path);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(copy.GetProfileInt(QStringLiteral("Thread%1").arg(t), QStringLiteral("v%1").arg(i), -1), t * 100 + i);
}
