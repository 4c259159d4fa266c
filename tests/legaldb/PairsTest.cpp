// Pointer and data file pairs and the picture store and lookup, over the committed fixture.
#include "ContentsTestSupport.h"

#include <sqlite3.h>
#include <zlib.h>

#include <QCryptographicHash>

#include <cstring>

using legaldbtest::ContentsTest;
using legaldbtest::Fixture;
using legaldbtest::ReadAll;

namespace {

class LegalDbPairs : public ContentsTest
{
protected:
    int Extract(const std::string& pair, const char* name, QByteArray* content = nullptr)
    {
        char output[IO_PATH_CAP] = "unset";
        char copy[256];
        std::strcpy(copy, name);
        const int rc = xl_extract_member(Fixture("pairs/" + pair + ".ptr").c_str(),
                                         Fixture("pairs/" + pair + ".dat").c_str(), copy, output);
        EXPECT_STREQ(copy, name) << "the caller's name is not changed";
        if (rc == 0) {
            EXPECT_EQ(std::string(output).rfind(xl_tmp_dir, 0), 0u) << output;
            if (content)
                *content = ReadAll(output);
            io_remove(output);
        }
        return rc;
    }
};

TEST_F(LegalDbPairs, MembersDecodeByNameWithoutRegardToCase)
{
    struct Case
    {
        const char* pair;
        const char* name;
        const char* expected;
    } const cases[] = {
        {"mixed", "stored.txt", "stored.txt"},          // stored blocks
        {"mixed", "FIXED.TXT", "fixed.txt"},            // fixed codes
        {"mixed", "Dynamic.Txt", "dynamic.txt"},        // dynamic codes, several windows
        {"mixed", "hosszu nevu abra.bml", "long.txt"},  // ":)" and its name line
        {"mixed", "back16k.bin", "back16k.bin"},        // a back-reference of exactly 16,384
        {"mixed", "BZ.TXT", "bz.txt"},                  // after the "*BZIP2*" marker
        {"bzfirst", "first.txt", "stored.txt"},         // the marker as the first record
    };
    for (const Case& c : cases) {
        QByteArray content;
        EXPECT_EQ(Extract(c.pair, c.name, &content), 0) << c.name;
        EXPECT_EQ(content, ReadAll(Fixture(std::string("pairs/expected/") + c.expected))) << c.name;
    }
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(LegalDbPairs, BadMembersFailAndLeaveNoTemporaryFile)
{
    struct Case
    {
        const char* pair;
        const char* name;
        int result;
    } const cases[] = {
        {"mixed", "nothere.txt", 1},
        {"mixed", "short.txt", -1},      // the stream wants more than its packed size
        {"mixed", "wrongsz.txt", -1},  // decodes past the recorded size
        {"mixed", "bigger.txt", -1},     // decodes short of the recorded size
        {"mixed", "pastend.txt", -1},    // offset past the data file
        {"mixed", "bzcut.txt", -1},      // bzip2 cut at its packed size
        {"mixed", "bzwrong.txt", -1},    // bzip2 past the recorded size
        {"far", "far.bin", -1},          // a distance of 16,385 is malformed
        {"corrupt", "badstor.txt", -1},
        {"corrupt", "garbage.txt", -1},
        {"corrupt", "badbz.txt", -1},
        {"empty", "any.txt", 1},
        {"truncated", "two.txt", 1},     // a partial record ends the scan
        {"noline", "Abc.BML", -1},       // ":)" without its line
        {"missing", "any.txt", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Extract(c.pair, c.name), c.result) << c.pair << " " << c.name;
}

// An offset the file layer cannot reach (past 2 GiB, or negative) fails in each reader instead of
// wrapping into another seek, and journals the failed seek with the file's name.
TEST_F(LegalDbPairs, FarOffsetsFailWithTheSeekMessageOfTheFile)
{
    legaldbtest::CJournalScope scope;
    const std::string dat = m_dir.Write("big.dat", "abcde");
    const auto seekMessage = [&](const std::string& path) {
        return QStringLiteral("Kritikus hiba [102]@@ %1 file fseek sikertelen.").arg(QString::fromStdString(path));
    };

    // A member of a pair whose recorded offset lies past 2 GiB.
    const QByteArray record = QByteArray::fromHex("00000090" "05000000" "05000000") + QByteArray("far.txt").leftJustified(13, '\0');
    const std::string ptr = m_dir.Write("big.ptr", record);
    char output[IO_PATH_CAP];
    EXPECT_EQ(xl_extract_member(ptr.c_str(), dat.c_str(), "far.txt", output), -1);
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(",").toStdString();
    ASSERT_FALSE(scope.journal.lines.isEmpty());
    EXPECT_EQ(scope.journal.lines.last(), seekMessage(dat));

    io_file* file = io_fopen(dat.c_str(), "rb", 0);
    ASSERT_NE(file, nullptr);
    // A comment index entry whose position is past 2 GiB.
    scope.journal.lines.clear();
    EXPECT_EQ(xl_read_old_comment_index(200'000'000, nullptr, nullptr, nullptr, file), -1);
    ASSERT_EQ(scope.journal.lines.size(), 1);
    EXPECT_EQ(scope.journal.lines.last(), seekMessage(dat));
    // The subject lists' file operations: past 2 GiB and before the start.
    for (const long offset : {3'000'000'000L, -1L}) {
        scope.journal.lines.clear();
        EXPECT_EQ(xl_default_file_ops().seek(file, offset), -1) << offset;
        ASSERT_EQ(scope.journal.lines.size(), 1) << offset;
        EXPECT_EQ(scope.journal.lines.last(), seekMessage(dat)) << offset;
    }
    EXPECT_EQ(io_fclose(file), 0);
}

// Raw deflate (32 KiB window) of `size` pseudo-random bytes followed by their first 200 bytes
// again, so the stream copies from `size` bytes back.
static QByteArray PackedWithDistance(int size)
{
    QByteArray plain(size, Qt::Uninitialized);
    uint32_t seed = 12345;
    for (char& c : plain) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    plain += plain.left(200);
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray packed(int(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.resize(int(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

TEST_F(LegalDbPairs, InflaterRefusesCopiesFromBeyondTheWindow)
{
    unsigned char input[XL_INFLATE_INPUT], window[XL_INFLATE_WINDOW];
    const std::string out = m_dir.Path("tmp/out.bin");
    for (const auto& [distance, result] : {std::pair{16000, int(XlInflater::Ok)}, std::pair{16384, int(XlInflater::Ok)},
                                           std::pair{20000, int(XlInflater::Malformed)},
                                           std::pair{30000, int(XlInflater::Malformed)}}) {
        const QByteArray packed = PackedWithDistance(distance);
        const std::string in = m_dir.Write("tmp/in.bin", packed);
        io_file* fin = io_fopen(in.c_str(), "rb", 0);
        io_file* fout = io_fopen(out.c_str(), "w+b", 0);
        uint32_t total = 0;
        EXPECT_EQ(XlInflater().Run(fin, fout, input, window, uint32_t(packed.size()), &total), result) << distance;
        if (result == XlInflater::Ok) {
            EXPECT_EQ(total, uint32_t(distance + 200)) << distance;
        }
        io_fclose(fin);
        io_fclose(fout);
    }
}

TEST_F(LegalDbPairs, InflaterResults)
{
    unsigned char input[XL_INFLATE_INPUT], window[XL_INFLATE_WINDOW];
    const std::string out = m_dir.Path("tmp/out.bin");
    struct Case
    {
        QByteArray packed;
        int result;
        uint32_t total;
    } const cases[] = {
        {QByteArray::fromHex("010500faff") + "hello", XlInflater::Ok, 5},
        {QByteArray::fromHex("010500fafe") + "hello", XlInflater::Malformed, 0}, // complement wrong
        {QByteArray::fromHex("07"), XlInflater::Malformed, 0},                    // block type 3
        {QByteArray::fromHex("010500"), XlInflater::Malformed, 0},                // ends early
    };
    for (const Case& c : cases) {
        const std::string in = m_dir.Write("tmp/in.bin", c.packed);
        io_file* fin = io_fopen(in.c_str(), "rb", 0);
        io_file* fout = io_fopen(out.c_str(), "w+b", 0);
        uint32_t total = 99;
        EXPECT_EQ(XlInflater().Run(fin, fout, input, window, uint32_t(c.packed.size()), &total), c.result);
        EXPECT_EQ(total, c.total);
        io_fclose(fin);
        io_fclose(fout);
    }
    // A short write is result 5; decoding still runs to the end.
    io_file* fin = io_fopen(Fixture("pairs/mixed.dat").c_str(), "rb", 0);
    io_file* full = io_fopen_quiet("/dev/full", "wb", 0);
    ASSERT_TRUE(fin && full);
    // The dynamic member follows the stored and fixed ones.
    unsigned char record[XL_POINTER_RECORD * 3];
    io_file* ptr = io_fopen(Fixture("pairs/mixed.ptr").c_str(), "rb", 0);
    ASSERT_EQ(io_fread(record, sizeof record, 1, ptr), 1u);
    io_fclose(ptr);
    uint32_t offset, packed, unpacked;
    std::memcpy(&offset, record + 50, 4);
    std::memcpy(&packed, record + 54, 4);
    std::memcpy(&unpacked, record + 58, 4);
    ASSERT_EQ(io_fseek(fin, int32_t(offset), SEEK_SET), 0);
    uint32_t total = 0;
    EXPECT_EQ(XlInflater().Run(fin, full, input, window, packed, &total), XlInflater::WriteFailed);
    EXPECT_EQ(total, unpacked);
    io_fclose(full);

    // Decoding stops as soon as the output would pass the limit: nothing beyond it is written.
    ASSERT_EQ(io_fseek(fin, int32_t(offset), SEEK_SET), 0);
    io_file* limited = io_fopen(out.c_str(), "w+b", 0);
    EXPECT_EQ(XlInflater().Run(fin, limited, input, window, packed, &total, 20000), XlInflater::Malformed);
    EXPECT_LE(total, 20000u);
    io_fclose(limited);
    EXPECT_LE(QFileInfo(QString::fromStdString(out)).size(), 20000);
    io_fclose(fin);
}

// ---- Pictures -------------------------------------------------------------------------------

class LegalDbPictures : public ContentsTest
{
};

TEST_F(LegalDbPictures, MemberNames)
{
    struct Case
    {
        const char* file;
        const char* member;
    } const cases[] = {
        {"Kep1.BMP", "kep1.bml"}, {"abra.gif", "abra.gif"}, {"sub/dir/Kep2.bm", "kep2.bml"},
        {"noext", "noext"},       {"K\xC9P.Bmp", "k\xE9p.bml"}, {"x.jpg", "x.jpg"},
    };
    for (const Case& c : cases) {
        char file[64], member[IO_PATH_CAP];
        std::strcpy(file, c.file);
        xl_picture_member_name(file, member, IO_PATH_CAP);
        EXPECT_STREQ(member, c.member) << c.file;
    }
}

TEST_F(LegalDbPictures, ProbeModes)
{
    XlPictureFinder finder;
    EXPECT_EQ(finder.Mode(), 4);
    struct Case
    {
        const char* folder;
        int mode;
    } const cases[] = {{"pictures/pair", 0}, {"pictures/storeonly", 1}, {"pictures/expected", 2}, {"pictures/both", 3}};
    for (const Case& c : cases) {
        finder.SetFolder(Fixture(c.folder).c_str());
        EXPECT_EQ(finder.Mode(), c.mode) << c.folder;
    }
    // An over-long folder fails instead of naming a cut path.
    EXPECT_FALSE(finder.SetFolder(std::string(300, 'a').c_str()));
    EXPECT_EQ(finder.Mode(), 2);
}

TEST_F(LegalDbPictures, StoreOpensReadsAndCreates)
{
    XlPictureStore store(Fixture("pictures/store").c_str());
    ASSERT_EQ(store.Open(true), 0);
    std::vector<unsigned char> data;
    int64_t size = -1;
    EXPECT_EQ(store.Get("kep1.bml", data, &size), 0);
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(size, 5000);
    // The name is a bound parameter: a quote in it is just a character.
    EXPECT_EQ(store.Get("it's.gif", data, &size), 0);
    EXPECT_FALSE(data.empty());
    EXPECT_EQ(store.Get("x' or '1'='1", data, &size), 0);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(store.Close(), 0);

    // Read-only opens of a store without the version table or of a file that is no database
    // fail and change nothing.
    for (const char* folder : {"pictures/noversion", "pictures/notsqlite"}) {
        const QByteArray before = ReadAll(Fixture(folder) + "/norvik.db");
        XlPictureStore bad(Fixture(folder).c_str());
        EXPECT_EQ(bad.Open(true), -1) << folder;
        EXPECT_EQ(ReadAll(Fixture(folder) + "/norvik.db"), before) << folder;
    }

    // A read-write open of a new store creates the schema and the version row.
    {
        XlPictureStore created(m_dir.Path("newstore").c_str());
        m_dir.MakeDir("newstore");
        ASSERT_EQ(created.Open(false), 0);
        EXPECT_EQ(created.Close(), 0);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_dir.Path("newstore/norvik.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select name,type,value from version union all select name,type,'' from "
                                     "sqlite_master where name in ('pic','pic_name')",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    QStringList rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "/" +
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))) + "/" +
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    rows.sort();
    EXPECT_EQ(rows, QStringList({"created/version/1.0", "pic/table/", "pic_name/index/"}));
}

TEST_F(LegalDbPictures, FindServesFromPairsAndStore)
{
    const QByteArray kep = ReadAll(Fixture("pictures/expected/kep1.bml"));
    struct Case
    {
        const char* folder;
        const char* file;
        int result;
        QByteArray content;
    } const cases[] = {
        {"pictures/pair", "Kep1.BMP", 0, kep},
        {"pictures/storeonly", "KEP1.bmp", 0, kep},   // mode 1: the store
        {"pictures/both", "kep1.bmp", 0, kep},        // mode 3: the pair, not the store
        {"pictures/storeonly", "rossz.gif", -1, {}},  // orig_size differs from the unpacked length
        {"pictures/storeonly", "none.gif", -1, {}},
        {"pictures/noversion", "kep1.bmp", -1, {}},
    };
    for (const Case& c : cases) {
        xl_reset_catalog();
        xl_fill_pos = -1;
        const std::string folder = Fixture(c.folder) + "/";
        const int index = AddDb(5, folder, folder, folder);
        XlPictureFinder finder;
        char file[64], output[IO_PATH_CAP];
        std::strcpy(file, c.file);
        EXPECT_EQ(finder.Find(index, file, output), c.result) << c.folder << " " << c.file;
        if (c.result == 0) {
            EXPECT_EQ(ReadAll(output), c.content) << c.folder;
            io_remove(output);
        }
        EXPECT_TRUE(TempFiles().isEmpty()) << c.folder << " " << TempFiles().join(",").toStdString();
    }
    XlPictureFinder finder;
    char file[] = "kep1.bmp";
    char output[IO_PATH_CAP];
    EXPECT_EQ(finder.Find(400, file, output), -1);
}

TEST_F(LegalDbPictures, CandidateOrderOfAnOnlineDatabaseAndItsPartner)
{
    for (const char* folder : {"a/cim", "a/dat", "a/bmp", "b/cim", "b/dat", "b/bmp"})
        m_dir.MakeDir(folder);
    const int a = AddDb(10, m_dir.Path("a/cim/"), m_dir.Path("a/dat/"), m_dir.Path("a/bmp/"));
    const int b = AddDb(11, m_dir.Path("b/cim/"), m_dir.Path("b/dat/"), m_dir.Path("b/bmp/"));
    xl_catalog[a]->online = 1;
    xl_catalog[a]->online_number = 11;
    xl_catalog[b]->format_version = 200; // stem "11pict"
    const auto root = QString::fromStdString(m_dir.Root());
    auto tried = [&](const XlPictureFinder& finder) {
        QStringList paths;
        for (const std::string& path : finder.Tried())
            paths << QString::fromStdString(path).remove(root);
        return paths;
    };
    XlPictureFinder finder;
    char file[] = "kep.gif";
    char output[IO_PATH_CAP];
    EXPECT_EQ(finder.Find(a, file, output), -1);
    const QStringList first = {"a/cim/pictbml1.ptr", "a/cim/pictbml1.ptr", "a/bmp/10pict.ptr", "b/cim/11pict.ptr",
                               "b/cim/pictbml1.ptr"};
    EXPECT_EQ(tried(finder), first);
    xl_catalog[b]->has_second_pair = 1;
    EXPECT_EQ(finder.Find(a, file, output), -1);
    EXPECT_EQ(tried(finder), first + QStringList({"b/cim/11pict2.ptr", "b/cim/pictbml2.ptr"}));

    // The partner's picture folder is searched second: a pair there is found.
    QFile::copy(QString::fromStdString(Fixture("pictures/pair/pictbml1.ptr")), root + "b/cim/11pict.ptr");
    QFile::copy(QString::fromStdString(Fixture("pictures/pair/pictbml1.dat")), root + "b/bmp/11pict.dat");
    char gif[] = "Abra.GIF";
    EXPECT_EQ(finder.Find(a, gif, output), 0);
    EXPECT_STREQ(gif, "abra.gif");
    EXPECT_TRUE(ReadAll(output).startsWith("GIF89a"));
}

} // namespace
