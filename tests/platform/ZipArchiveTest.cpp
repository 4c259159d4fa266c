// The shared ZIP layer: our writer against libzip (both ways), the wildcard and exact finds,
// the safe disk-file options, UTF-8 names, time stamps and renaming an entry inside a file.

#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// Fixed, well compressible bytes: 7 and 251 share no factor, so the values 0 to 250 all occur and
// the pattern repeats after 251 bytes. The 200000 bytes go past three pieces of 64 KiB (196608)
// into a fourth.
QByteArray SampleBig()
{
    QByteArray big(200000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 7) % 251);
    return big;
}

// Low byte first: 50 4B gives 0x4B50. The quint8 casts stop bytes from 0x80 up from being
// sign-extended into the other half. `at + 1` must lie inside the array.
quint16 Le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

// The general-purpose flags and method of the local header at offset 0 and of the n-th entry.
struct LocalHeader { quint16 flags, method, time, date; };
// `at` is the byte offset of a local header, not an entry number. The signature (4 bytes) and the
// version needed (2 bytes) come first, so the flags start at 6; the signature itself is not
// checked.
LocalHeader LocalAt(const QByteArray& zip, qsizetype at)
{
    return {Le16(zip, at + 6), Le16(zip, at + 8), Le16(zip, at + 10), Le16(zip, at + 12)};
}

// False on a failed open as well as on a short write. The file is closed on return, so its bytes
// are on disk before AddFile reads them.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Entries keep the order of the Add calls, which is why the indices 0, 1 and 2 can be used
// directly below.
TEST(ZipArchive, WriterAndLibzipAgreeAndPasswordMatters)
{
    const QByteArray big = SampleBig();
    CZipWriter writer("secretx");
    writer.Add(QStringLiteral("a"), QByteArray("hello"));
    writer.Add(QStringLiteral("big"), big); // more than one 64 KiB piece
    writer.Add(QStringLiteral("empty"), QByteArray());
    const QByteArray zipBytes = writer.Finish();

    CZipArchive zip;
    zip.SetPassword("secretx");
    ASSERT_TRUE(zip.OpenFromMemory(zipBytes.constData(), std::size_t(zipBytes.size())));
    EXPECT_EQ(zip.Count(), 3);
    EXPECT_EQ(zip.FindFile(QStringLiteral("missing")), -1);
    EXPECT_EQ(zip.GetFileName(1), QStringLiteral("big"));
    EXPECT_EQ(zip.GetFileName(7), QString());
    QByteArray out;
    zip.ExtractToMemory(zip.FindFile(QStringLiteral("a")), out);
    EXPECT_EQ(out, QByteArray("hello"));
    zip.ExtractToMemory(zip.FindFile(QStringLiteral("big")), out);
    EXPECT_EQ(out, big);
    // `out` still holds the 200000 bytes of the entry before, so extracting the empty one must
    // clear it.
    zip.ExtractToMemory(zip.FindFile(QStringLiteral("empty")), out);
    EXPECT_TRUE(out.isEmpty());
    // An index out of range throws here, while GetFileName answers it with an empty name.
    EXPECT_THROW(zip.ExtractToMemory(9, out), CZipException);

    // The password can be changed on an open archive and counts from the next extraction on. The
    // right one was in use before, so the new one has to fail even for entries already read.
    zip.SetPassword("wrongpw");
    EXPECT_THROW(zip.ExtractToMemory(0, out), CZipException);
    EXPECT_THROW(zip.ExtractToMemory(1, out), CZipException);

    CZipArchive broken;
    // The bytes start with a genuine local header signature, so recognising that alone is not
    // enough to open an archive.
    const QByteArray garbage("PK\x03\x04 not really a zip");
    EXPECT_FALSE(broken.OpenFromMemory(garbage.constData(), std::size_t(garbage.size())));
    EXPECT_FALSE(broken.OpenFromMemory(nullptr, 0));
    EXPECT_FALSE(broken.OpenFile(QStringLiteral("/nonexistent/x.zip")));
}

// libzip writes traditional PKWARE encryption too; our reader opens its archive from a file.
TEST(ZipArchive, ReadsWhatLibzipEnciphersFromAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lz.zip"));
    const QByteArray big = SampleBig();
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // `big` has to live until then.
    zip_source_t* src = zip_source_buffer(z, big.constData(), zip_uint64_t(big.size()), 0);
    const zip_int64_t idx = zip_file_add(z, "Data/Big.BIN", src, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(idx, 0);
    ASSERT_EQ(zip_file_set_encryption(z, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, "quorbex"), 0);
    // Nothing is written before zip_close; a non-zero result means there is no archive for the
    // reader to open.
    ASSERT_EQ(zip_close(z), 0);

    CZipArchive zip;
    zip.SetPassword("quorbex");
    ASSERT_TRUE(zip.OpenFile(path));
    QByteArray out;
    zip.ExtractToMemory(zip.FindFile(QStringLiteral("Data/Big.BIN")), out);
    EXPECT_EQ(out, big);
}

TEST(ZipArchive, WildcardFindIgnoresFolderAndCase)
{
    struct Case { const char* pattern; const char* name; bool match; };
    // `*` takes a run of characters and `?` exactly one: in Sign10.cer the `?` takes the 1, and
    // the dot then meets the 0. The pattern must reach the end of the name, so a trailing d
    // defeats `*a*b*c`. A name ending in a slash is a folder entry and does not match `*.xml`.
    // Ignoring case goes beyond ASCII, as Á and á show.
    const Case cases[] = {
        {"*.vyx", "X.VYX", true},
        {"*.vyx", "dir/sub/a.vyx", true},
        {"*.vyx", "dir\\a.Vyx", true},
        {"*.vyx", "a.vyx.bak", false},
        {"*.xml", "vyx.xml/", false},
        {"Sign?.cer", "sign3.CER", true},
        {"Sign?.cer", "Sign10.cer", false},
        {"*.cer", "../x.cer", true},
        {"KvrDocID.txt", "kvrdocid.TXT", true},
        {"*a*b*c", "xaxxbxxxc", true},
        {"*a*b*c", "xaxxbxxxcd", false},
        {"Á*.xml", "ágota.XML", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZipArchive::WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.match)
            << c.pattern << " / " << c.name;

    CZipWriter writer("pw");
    writer.Add(QStringLiteral("Page00.emf"), "1");
    writer.Add(QStringLiteral("a.XML"), "2");
    writer.Add(QStringLiteral("Header00.EMF"), "3");
    const QByteArray bytes = writer.Finish();
    // No password is set, although the writer had one: entry names are not enciphered, so finding
    // works without it.
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenFromMemory(bytes.constData(), std::size_t(bytes.size())));
    // Matches come back as entry indices in archive order; entry 1 between them is skipped.
    EXPECT_EQ(zip.FindMatches(QStringLiteral("*.emf")), (std::vector<int>{0, 2}));
    EXPECT_EQ(zip.FindMatches(QStringLiteral("*.vyx")), std::vector<int>{});
    EXPECT_EQ(zip.FindFile(QStringLiteral("a.XML")), 1);
    EXPECT_EQ(zip.FindFile(QStringLiteral("a.xml")), -1); // the exact find keeps case
}

TEST(ZipArchive, SafeDiskFileOptionsUtf8NamesAndTimeStamp)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.cer"));
    const QString tiny = dir.filePath(QStringLiteral("tiny.cer"));
    const QString large = dir.filePath(QStringLiteral("large.cer"));
    ASSERT_TRUE(WriteFile(empty, {}));
    ASSERT_TRUE(WriteFile(tiny, "abcd"));
    ASSERT_TRUE(WriteFile(large, SampleBig()));

    CZipWriter writer("quorbex");
    writer.SetLevel(CZipWriter::kLevelDefault);
    // A ZIP time stamp counts in steps of two seconds, so an even second survives unchanged.
    writer.SetTime(QDateTime(QDate(2026, 3, 15), QTime(14, 30, 42)));
    writer.AddFile(QStringLiteral("Sign1.cer"), empty);
    writer.AddFile(QStringLiteral("Sign2.cer"), tiny);
    writer.AddFile(QStringLiteral("Sign3.cer"), large);
    writer.Add(QStringLiteral("Létesítő okirat.xml"), "<x/>");
    // A file that cannot be read throws, and the writer stays usable: the archive finished next
    // still passes the consistency check of libzip.
    EXPECT_THROW(writer.AddFile(QStringLiteral("x"), dir.filePath(QStringLiteral("missing"))), CZipException);
    const QByteArray bytes = writer.Finish();

    // The first local header: the empty file is not enciphered; the time stamp is the one set.
    const LocalHeader first = LocalAt(bytes, 0);
    // Bit 0 of the flags marks an enciphered entry.
    EXPECT_EQ(first.flags & 1, 0);
    // Hours start at bit 11, minutes at bit 5, and the seconds are halved: 28672 + 960 + 21 =
    // 29653.
    EXPECT_EQ(first.time, quint16((14 << 11) | (30 << 5) | 21));
    // Years count from 1980: 46 * 512 + 3 * 32 + 15 = 23663.
    EXPECT_EQ(first.date, quint16(((2026 - 1980) << 9) | (3 << 5) | 15));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    // ZIP_CHECKCONS makes libzip compare the local headers with the central directory, so a
    // mismatch between the two fails the open. On success the archive owns `src`, and zip_close
    // releases it.
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(z, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(st.encryption_method, ZIP_EM_NONE);
    ASSERT_EQ(zip_stat_index(z, 1, 0, &st), 0);
    EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
    // Both files were added at the same level, yet the 4 bytes are stored and the 200000 bytes
    // deflated: the method is settled for each entry.
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    ASSERT_EQ(zip_stat_index(z, 2, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    // With ZIP_FL_ENC_STRICT libzip takes a name for CP437 unless the entry is marked as UTF-8, so
    // the accents only survive if the writer sets that mark.
    EXPECT_EQ(QString::fromUtf8(zip_get_name(z, 3, ZIP_FL_ENC_STRICT)), QStringLiteral("Létesítő okirat.xml"));
    // `st` still describes entry 2. The ZIP time has no zone; libzip reads it as local time, and
    // the date is compared in local time as well.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(st.mtime).date(), QDate(2026, 3, 15));
    zip_close(z);
    zip_error_fini(&error);

    CZipArchive zip;
    zip.SetPassword("quorbex");
    ASSERT_TRUE(zip.OpenFromMemory(bytes.constData(), std::size_t(bytes.size())));
    QByteArray out;
    for (int i = 0; i < 3; ++i) {
        zip.ExtractToMemory(i, out);
        EXPECT_EQ(out.size(), (QList<qsizetype>{0, 4, 200000}[i]));
    }
    EXPECT_EQ(zip.FindMatches(QStringLiteral("létesítő*")), std::vector<int>{3});
}

TEST(ZipArchive, RenameEntryInMemory)
{
    CZipWriter writer("quorbex");
    writer.Add(QStringLiteral("Page00.emf"), "emf");
    writer.Add(QStringLiteral("Old.VYX"), "<Document/>");
    const QByteArray original = writer.Finish();

    QString error;
    QByteArray renamed = "stale";
    // The archive has only the entries 0 and 1. A refused call must also empty the result, so that
    // no caller goes on with the old bytes.
    EXPECT_FALSE(CZipArchive::RenameEntryInMemory(original, 7, QStringLiteral("x.xml"), "quorbex", renamed, error));
    EXPECT_TRUE(renamed.isEmpty());
    EXPECT_FALSE(CZipArchive::RenameEntryInMemory("not a zip", 0, QStringLiteral("x.xml"), "quorbex", renamed, error));
    EXPECT_FALSE(error.isEmpty());

    ASSERT_TRUE(CZipArchive::RenameEntryInMemory(original, 1, QStringLiteral("old.xml"), "quorbex", renamed, error))
        << qPrintable(error);
    CZipArchive zip;
    zip.SetPassword("quorbex");
    ASSERT_TRUE(zip.OpenFromMemory(renamed.constData(), std::size_t(renamed.size())));
    // The renamed entry keeps its index, and both entries can still be extracted with the same
    // password.
    EXPECT_EQ(zip.FindMatches(QStringLiteral("*.xml")), std::vector<int>{1});
    QByteArray out;
    zip.ExtractToMemory(1, out);
    EXPECT_EQ(out, QByteArray("<Document/>"));
    zip.ExtractToMemory(0, out);
    EXPECT_EQ(out, QByteArray("emf"));
}
