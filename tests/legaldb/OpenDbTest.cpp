// User comments, the index cache and the open-database slots.
#include "ContentsTestSupport.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using legaldbtest::ContentsTest;
using legaldbtest::Fixture;
using legaldbtest::ReadAll;

namespace {

std::string OpenDbTmpPath(const char* name)
{
    // Joined without a separator, so the folder in xl_tmp_dir has to end with one. It is read at
    // each call, so a test that empties it gets a bare relative name.
    return std::string(xl_tmp_dir) + name;
}

// ---- Comments -------------------------------------------------------------------------------

class LegalDbComments : public ContentsTest
{
protected:
    // Writes "comment16.idx" with the records (number, key) and record numbers 0, 1, ...
    void WriteIndex(const std::vector<std::pair<int, const char*>>& records)
    {
        // The open below creates the file but not its folder, so the folder has to come first.
        m_dir.MakeDir("tmp/comment");
        // "w+b" truncates, so a second call in one test replaces the earlier index instead of
        // adding to it.
        io_file* file = io_fopen(OpenDbTmpPath("comment/comment16.idx").c_str(), "w+b", 0);
        ASSERT_TRUE(file);
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(xl_write_comment_index(int(i), records[i].first, records[i].second, int32_t(i), file), 0);
        io_fclose(file);
    }

    // Puts a new kind 6 record into the next slot and returns that slot's number, for a direct
    // xl_find_comments call. The key is copied without a length check, so it must fit the record's
    // key field.
    int Slot(int catalogIndex, const char* key)
    {
        auto* db = new xl_open_db;
        db->catalog_index = catalogIndex;
        db->kind = 6;
        std::strcpy(db->key, key);
        EXPECT_EQ(xl_put_slot(m_next, db), 0);
        return m_next++;
    }
    // Copies the hits out of the shared result array, because the next search replaces its
    // contents.
    std::vector<int32_t> Hits()
    {
        int count = 0;
        const int32_t* hits = xl_comment_hits(&count);
        return std::vector<int32_t>(hits, hits + count);
    }
    // GoogleTest builds a new fixture object for each test, so numbering starts at slot 0 every
    // time.
    int m_next = 0;
};

// Checks the conversion at two levels: the raw bytes, for record sizes and zero padding, and the
// index reader, for the decoded fields.
TEST_F(LegalDbComments, ConversionOfTheOldFiles)
{
    m_dir.MakeDir("tmp/comment");
    QFile::copy(QString::fromStdString(Fixture("comments/comment.idx")), QString::fromStdString(OpenDbTmpPath("comment/comment.idx")));
    QFile::copy(QString::fromStdString(Fixture("comments/comment.dat")), QString::fromStdString(OpenDbTmpPath("comment/comment.dat")));
    // The folder preparation creates the new files and converts the old ones into them.
    ASSERT_EQ(xl_prepare_folders(m_dir.Path("prog/").c_str()), 0);
    const QByteArray idx = ReadAll(OpenDbTmpPath("comment/comment16.idx"));
    const QByteArray dat = ReadAll(OpenDbTmpPath("comment/comment16.dat"));
    ASSERT_EQ(idx.size(), 3 * XL_COMMENT_INDEX); // the partial fourth record is left
    ASSERT_EQ(dat.size(), 3 * XL_COMMENT_TEXT);
    io_file* file = io_fopen(OpenDbTmpPath("comment/comment16.idx").c_str(), "rb", 0);
    EXPECT_EQ(xl_comment_index_count(file), 3);
    // Expected records in file order. The position in this table is also the expected record
    // number, which ties an index entry to its text in comment16.dat.
    struct Row
    {
        int number;
        const char* key;
        const char* text;
    } const rows[] = {{57, "TV1998_12", "Elso megjegyzes"}, {58, "TV2001_3", "Masodik \xe1llom\xe1s"}, {12, "K5", "Harmadik"}};
    for (int i = 0; i < 3; ++i) {
        int16_t number = 0;
        // Starts at -1, which is no valid record number, so a read that leaves it untouched fails
        // the check for record 0 too.
        int32_t record = -1;
        char key[XL_COMMENT_KEY];
        ASSERT_EQ(xl_read_comment_index(i, &number, key, &record, file), 0);
        EXPECT_EQ(number, rows[i].number);
        EXPECT_STREQ(key, rows[i].key);
        // The padding check below relies on the index layout: a two-byte number, then the key
        // field. For "K5" in record 2 the zeros start at 2 * XL_COMMENT_INDEX + 4 and run for
        // XL_COMMENT_KEY - 2 bytes.
        EXPECT_EQ(record, i);
        // The rest of the key field and of the text are zeros.
        EXPECT_EQ(idx.mid(i * XL_COMMENT_INDEX + 2 + int(std::strlen(rows[i].key)), XL_COMMENT_KEY - int(std::strlen(rows[i].key))),
                  QByteArray(XL_COMMENT_KEY - int(std::strlen(rows[i].key)), '\0'));
        const QByteArray text = dat.mid(i * XL_COMMENT_TEXT, XL_COMMENT_TEXT);
        EXPECT_EQ(text.left(int(std::strlen(rows[i].text))), QByteArray(rows[i].text));
        // Counting zeros over the whole field shows that nothing follows the text: "Harmadik" has
        // 8 characters, so XL_COMMENT_TEXT - 8 zeros must remain.
        EXPECT_EQ(text.count('\0'), XL_COMMENT_TEXT - int(std::strlen(rows[i].text)));
    }
    // Valid positions are 0 to 2, so position 3 is the first one past the end. It has to be
    // refused before anything is stored, since the output pointers are null.
    EXPECT_EQ(xl_read_comment_index(3, nullptr, nullptr, nullptr, file), -1);
    io_fclose(file);
    // The old files are unchanged.
    EXPECT_EQ(ReadAll(OpenDbTmpPath("comment/comment.idx")), ReadAll(Fixture("comments/comment.idx")));
}

// Without old files the preparation still creates both new files, empty, so later searches find an
// index to open.
TEST_F(LegalDbComments, NothingToConvert)
{
    ASSERT_EQ(xl_prepare_folders(m_dir.Path("prog/").c_str()), 0);
    EXPECT_TRUE(m_dir.Exists("tmp/comment/comment16.idx"));
    EXPECT_TRUE(m_dir.Exists("tmp/comment/comment16.dat"));
    EXPECT_EQ(ReadAll(OpenDbTmpPath("comment/comment16.idx")).size(), 0);
    // Having no old files to convert counts as success, not as an error.
    EXPECT_EQ(xl_convert_comments(), 0);
}

TEST_F(LegalDbComments, AFailedConversionLeavesNoNewFiles)
{
    // The old index without its text file: the conversion fails and is tried at the next start.
    m_dir.MakeDir("tmp/comment");
    QFile::copy(QString::fromStdString(Fixture("comments/comment.idx")), QString::fromStdString(OpenDbTmpPath("comment/comment.idx")));
    // The preparation reports success even though the conversion inside it fails, so a damaged
    // comment file does not stop the start.
    ASSERT_EQ(xl_prepare_folders(m_dir.Path("prog/").c_str()), 0);
    EXPECT_FALSE(m_dir.Exists("tmp/comment/comment16.idx"));
    EXPECT_FALSE(m_dir.Exists("tmp/comment/comment16.dat"));
    EXPECT_TRUE(m_dir.Exists("tmp/comment/comment.idx"));
}

// A search matches the key and accepts two database numbers: the slot's own and its partner, here
// 57 with 58 and 757 with 758.
TEST_F(LegalDbComments, FindByKeyAndPartnerNumbers)
{
    const int db57 = AddDb(57, m_dir.Path("a/"));
    const int db757 = AddDb(757, m_dir.Path("b/"));
    // Record numbers equal positions here. For 57 and "K1", records 0, 1 and 5 match; 2 has
    // another key, while 3 and 4 have foreign numbers.
    WriteIndex({{57, "K1"}, {58, "K1"}, {57, "K2"}, {12, "K1"}, {758, "K1"}, {57, "K1"}});
    const int slot = Slot(db57, "K1");
    EXPECT_EQ(xl_find_comments(slot, "K1"), 0);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{0, 1, 5}));
    // The search also stores the number of hits in the slot's own record, where it outlasts the
    // shared hit array.
    EXPECT_EQ(xl_get_slot(slot)->comment_count, 3);
    // No record carries 757 itself, so the single hit, record 4, comes from the partner number
    // 758. It replaces the three earlier hits.
    EXPECT_EQ(xl_find_comments(Slot(db757, "K1"), "K1"), 0);
    EXPECT_EQ(Hits(), (std::vector<int32_t>{4}));
    // A missing index file fails.
    QFile::remove(QString::fromStdString(OpenDbTmpPath("comment/comment16.idx")));
    EXPECT_EQ(xl_find_comments(slot, "K1"), -1);
}

TEST_F(LegalDbComments, HitsStopAtTheCapacity)
{
    const int db = AddDb(57, m_dir.Path("a/"));
    // Entry 7 of the capacity table is the size of the hit array.
    const int capacity = xl_get_capacities().table[7];
    // Twenty more matching records than the array holds, so a missing limit would write past its
    // end.
    std::vector<std::pair<int, const char*>> records(size_t(capacity) + 20, {57, "K"});
    WriteIndex(records);
    EXPECT_EQ(xl_find_comments(Slot(db, "K"), "K"), 0);
    const std::vector<int32_t> hits = Hits();
    ASSERT_EQ(int(hits.size()), capacity);
    EXPECT_EQ(hits.back(), capacity - 1); // later hits overwrite nothing
}

// ---- Index cache ----------------------------------------------------------------------------

class LegalDbIndexCache : public ContentsTest
{
};

// The cache is on from a size of 1024 upwards: 1023 switches it off, 1024 on. The steps alternate,
// so each switch-off has a live cache and its folder to remove. Switching off also returns true.
TEST_F(LegalDbIndexCache, SwitchOnAndOff)
{
    struct Step
    {
        int size;
        bool on;
    } const steps[] = {{2048, true}, {1023, false}, {1024, true}, {0, false}};
    for (const Step& step : steps) {
        EXPECT_TRUE(xl_set_index_cache(step.size, 4096)) << step.size;
        EXPECT_EQ(m_dir.Exists("tmp/idxcache"), step.on) << step.size;
        EXPECT_EQ(xl_index_cache() != nullptr, step.on) << step.size;
        if (step.on) {
            EXPECT_TRUE(xl_index_cache()->Initialised());
            EXPECT_EQ(xl_index_cache()->Capacity(), 4096);
            EXPECT_EQ(xl_index_cache()->SizeLimit(), step.size);
            EXPECT_NE(xl_index_cache()->Table(), nullptr);
        }
    }
    // The cache folder lies inside the temporary folder, so without one the cache cannot be
    // switched on.
    xl_tmp_dir[0] = '\0';
    EXPECT_FALSE(xl_set_index_cache(2048, 4096));
}

// Switching off cleans the folder even when the cache was not switched on before, as here, where
// the test creates the files itself.
TEST_F(LegalDbIndexCache, SwitchingOffRemovesOnlyPlainFiles)
{
    m_dir.Write("tmp/idxcache/a.idx", "a");
    m_dir.Write("tmp/idxcache/b.idx", "b");
    const std::string outside = m_dir.Write("keep/target.txt", "keep");
    // One link to a file and one to a folder, both leading out of the cache. Deleting through
    // either would destroy target.txt.
    ASSERT_EQ(::symlink(outside.c_str(), m_dir.Path("tmp/idxcache/link").c_str()), 0);
    ASSERT_EQ(::symlink(m_dir.Path("keep").c_str(), m_dir.Path("tmp/idxcache/dirlink").c_str()), 0);
    EXPECT_TRUE(xl_set_index_cache(0, 4096));
    // The folder can go once it is empty, so both links must have been removed as entries, without
    // being followed.
    EXPECT_FALSE(m_dir.Exists("tmp/idxcache"));
    EXPECT_EQ(ReadAll(outside), "keep");

    // A sub-folder stays, and so does the cache folder.
    m_dir.Write("tmp/idxcache/sub/c.idx", "c");
    m_dir.Write("tmp/idxcache/d.idx", "d");
    // Leaving the folder behind because of a sub-folder still counts as success, and the plain
    // file next to the sub-folder is deleted.
    EXPECT_TRUE(xl_set_index_cache(0, 4096));
    EXPECT_TRUE(m_dir.Exists("tmp/idxcache/sub/c.idx"));
    EXPECT_FALSE(m_dir.Exists("tmp/idxcache/d.idx"));
}

TEST_F(LegalDbIndexCache, CacheObject)
{
    LruFileCache cache;
    EXPECT_STREQ(cache.Folder(), "cachedfiles");
    EXPECT_EQ(cache.Capacity(), 4096);
    EXPECT_FALSE(cache.Initialised());
    legaldbtest::CRecordingJournal journal;
    // A plain file named "file" makes "file/sub" impossible to create as a folder, whatever the
    // user's rights.
    m_dir.Write("file", "x");
    // A folder that cannot be created is reported to the cache's journal.
    EXPECT_EQ(cache.Init(m_dir.Path("file/sub").c_str(), 2048, 16, &journal, true), -1);
    EXPECT_EQ(journal.lines, QStringList({"Could NOT create directory for LRUfilecache!"}));
    // A failed Init leaves the object usable, so the same cache can be initialised again with
    // another folder.
    EXPECT_EQ(cache.Init(m_dir.Path("cache").c_str(), 2048, 16, &journal, true), 0);
    // True before Lock is called: it tells that the lock exists, not that it is held.
    EXPECT_TRUE(cache.HasLock());
    EXPECT_TRUE(m_dir.Exists("cache/lrufilecache.mtx"));
    cache.Lock();
    {
        // Another user of the same cache folder waits for the lock.
        const int fd = ::open(m_dir.Path("cache/lrufilecache.mtx").c_str(), O_RDWR);
        // flock locks belong to the open file description, so a second open conflicts even within
        // one process. LOCK_NB makes the attempt return -1; a blocking call would hang the test,
        // as the Unlock comes later on the same thread.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
        cache.Unlock();
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    // Locals are destroyed in reverse order, so the journal goes before the cache. Shutting down
    // here happens while the journal still exists.
    cache.Shutdown();
    EXPECT_FALSE(cache.Initialised());
    cache.Release();
    EXPECT_TRUE(xl_local_folder(m_dir.Root().c_str()));
}

// ---- Open databases -------------------------------------------------------------------------

class LegalDbOpenDbs : public ContentsTest
{
protected:
    // A slot of another kind with its work files in xl_tmp_dir.
    xl_open_db* OtherKind(int catalogIndex)
    {
        auto* db = new xl_open_db;
        db->catalog_index = catalogIndex;
        db->kind = 3;
        for (int i = 0; i < 4; ++i) {
            // Work files are stored as bare names and resolved against xl_tmp_dir, whereas
            // third_path and main_path below hold full paths.
            db->work[i] = "w" + std::to_string(i) + ".tmp";
            m_dir.Write("tmp/" + db->work[i], "work");
        }
        db->third_path = m_dir.Write("db/text.dat", "text");
        // Closing the slot deletes this file but keeps text.dat, so the two must stay separate
        // files.
        db->main_path = m_dir.Write("db/main$$$.dat", "main");
        return db;
    }
};

// Slots out of range (-1 and XL_SLOTS) and slots in range but empty (0 and 5) must give the same
// answers, so callers need no range check of their own.
TEST_F(LegalDbOpenDbs, EmptySlots)
{
    EXPECT_EQ(xl_slot_count(), XL_SLOTS);
    for (int slot : {-1, 0, 5, XL_SLOTS}) {
        // Preset to 99 to show that the call really writes 0 for an empty slot. Its return value
        // is 0 as well, so it does not reveal that the slot is empty.
        int index = 99;
        EXPECT_EQ(xl_slot_valid(slot), -1);
        EXPECT_EQ(xl_slot_catalog_index(&index, slot), 0);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(xl_slot_is_kind6(slot), -1);
        EXPECT_EQ(xl_slot_value(slot), -1);
        EXPECT_STREQ(xl_slot_key(slot), "");
        // -2 means there was nothing to close.
        EXPECT_EQ(xl_close_slot(slot, 1), -2);
    }
    // A local object works here because the put is refused: a rejected record stays with the
    // caller and must not be deleted by xl_put_slot.
    xl_open_db record;
    EXPECT_EQ(xl_put_slot(XL_SLOTS, &record), -1);
}

TEST_F(LegalDbOpenDbs, SmallInstallationHas33Slots)
{
    // The slot count depends on the memory setup at run time, so loops over slots should use
    // xl_slot_count rather than XL_SLOTS.
    ASSERT_EQ(xl_setup_memory(1), 0);
    EXPECT_EQ(xl_slot_count(), XL_SMALL_SLOTS);
}

TEST_F(LegalDbOpenDbs, MakeCurrentOpensCloseSlotDeletesWorkFiles)
{
    const int db = AddDb(5, m_dir.Path("db/"));
    xl_open_db* record = OtherKind(db);
    record->value = 7;
    std::strcpy(record->key, "tv1998_12");
    ASSERT_EQ(xl_put_slot(3, record), 0);
    // An occupied slot refuses a put, even of the record it already holds, and keeps its contents.
    EXPECT_EQ(xl_put_slot(3, record), -1);
    EXPECT_EQ(xl_slot_valid(3), 0);
    EXPECT_EQ(xl_slot_is_kind6(3), 0);
    EXPECT_EQ(xl_slot_value(3), 7);
    // The key was given in lower case; it is read back in upper case, the form used in the comment
    // index.
    EXPECT_STREQ(xl_slot_key(3), "TV1998_12");
    // Creates the empty comment index, which the switch below searches for the slot's key.
    ASSERT_EQ(xl_prepare_folders(m_dir.Path("prog/").c_str()), 0);

    EXPECT_EQ(xl_make_current(3, 0), 0);
    EXPECT_EQ(xl_current_slot(), 3);
    EXPECT_EQ(xl_current_db, db);
    int opened = 0;
    for (int i = 0; i < XL_LIBRARY_FILES; ++i)
        opened += xl_library_file(i) != nullptr;
    EXPECT_EQ(opened, 5); // four work files and the text file
    // The switch itself creates this extra work file and notes its name in the record, so that the
    // close can delete it.
    ASSERT_FALSE(record->temp_work.empty());
    EXPECT_TRUE(m_dir.Exists("tmp/" + record->temp_work));
    // Making the current slot current again does nothing.
    io_file* first = xl_library_file(0);
    EXPECT_EQ(xl_make_current(3, 0), 0);
    EXPECT_EQ(xl_library_file(0), first);

    // Copied before the close, because the record should not be read once its slot has been
    // emptied.
    const std::string temp = record->temp_work;
    EXPECT_EQ(xl_close_slot(3, 1), 0);
    EXPECT_EQ(xl_slot_valid(3), -1);
    for (const std::string& name : {std::string("w0.tmp"), std::string("w3.tmp"), temp})
        EXPECT_FALSE(m_dir.Exists("tmp/" + name)) << name;
    EXPECT_FALSE(m_dir.Exists("db/main$$$.dat"));
    EXPECT_TRUE(m_dir.Exists("db/text.dat"));
    EXPECT_EQ(xl_close_slot(3, 1), -2);
}

// Kind 2 loads a header from its first work file into memory; kind 5 shows what a file that cannot
// be opened does to the switch.
TEST_F(LegalDbOpenDbs, SwitchByKind)
{
    const int db = AddDb(5, m_dir.Path("db/"));
    // Four bytes of the six in "HEADER" are to be loaded, so the buffer must hold "HEAD".
    xl_set_header_size(4);
    auto* two = new xl_open_db;
    two->catalog_index = db;
    two->kind = 2;
    two->fourth_path = m_dir.Write("db/four", "4");
    two->main_path = m_dir.Write("db/main", "m");
    two->primary_work = "primary.tmp";
    two->work[0] = "header.tmp";
    two->work[1] = "second.tmp";
    m_dir.Write("tmp/header.tmp", "HEADER");
    // An empty second work file is accepted; the header size applies to the first one.
    m_dir.Write("tmp/second.tmp", "");
    ASSERT_EQ(xl_put_slot(0, two), 0);
    EXPECT_EQ(xl_make_current(0, 0), 0);
    ASSERT_NE(two->buffers[0], nullptr);
    EXPECT_EQ(std::memcmp(two->buffers[0], "HEAD", 4), 0);

    auto* five = new xl_open_db;
    five->catalog_index = db;
    five->kind = 5;
    five->work[0] = "five.tmp";
    // Only the path is set and no file is written, so opening it must fail.
    five->third_path = m_dir.Path("db/missing");
    m_dir.Write("tmp/five.tmp", "");
    ASSERT_EQ(xl_put_slot(1, five), 0);
    EXPECT_EQ(xl_make_current(1, 0), -1); // a failed open ends the switch
    // The slot becomes current despite the failed open. That also makes the next switch to slot 0
    // a real one, not the shortcut for a slot that is already current.
    EXPECT_EQ(xl_current_slot(), 1);

    // A header shorter than the header size fails.
    xl_set_header_size(64);
    EXPECT_EQ(xl_make_current(0, 0), -1);
    // The header size is global and would otherwise carry over into later tests.
    xl_set_header_size(0);
}

TEST_F(LegalDbOpenDbs, WithoutATemporaryFolderNoWorkFileIsTouched)
{
    // Work-file names are relative to the temporary folder: without one they name nothing.
    const int db = AddDb(5, m_dir.Path("db/"));
    xl_open_db* record = OtherKind(db);
    ASSERT_EQ(xl_put_slot(0, record), 0);
    // Emptied after the record and its files are set up, since those steps still use the temporary
    // folder.
    xl_tmp_dir[0] = '\0';
    const QString previous = QDir::currentPath();
    // Has the same name as the record's first work file. If the bare name were used, it would
    // resolve to this file in the current folder and the close would delete it.
    m_dir.Write("cwd/w0.tmp", "keep");
    QDir::setCurrent(QString::fromStdString(m_dir.Path("cwd")));
    EXPECT_EQ(xl_make_current(0, 0), -1);
    // The failed switch left the slot current, so it closes; its work files are not looked for.
    EXPECT_EQ(xl_close_slot(0, 1), 0);
    // The current folder belongs to the whole process, so it is put back before the final checks.
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadAll(m_dir.Path("cwd/w0.tmp")), "keep");
    // Also proves that the failed switch created no temporary work file in the current folder.
    EXPECT_EQ(QDir(QString::fromStdString(m_dir.Path("cwd"))).entryList(QDir::Files), QStringList({"w0.tmp"}));
}

TEST_F(LegalDbOpenDbs, SwitchFindsTheCommentsOfTheSlotsKey)
{
    const int db = AddDb(57, m_dir.Path("db/"));
    ASSERT_EQ(xl_prepare_folders(m_dir.Path("prog/").c_str()), 0);
    // "r+b" needs an existing file, which the preparation above has created.
    io_file* file = io_fopen(OpenDbTmpPath("comment/comment16.idx").c_str(), "r+b", 0);
    // Position 0 carries record number 42, so the test can tell that hits hold the stored record
    // number and not the position. The number 58 is the partner of the slot's 57.
    xl_write_comment_index(0, 58, "TV1", 42, file);
    io_fclose(file);
    xl_open_db* record = OtherKind(db);
    // Lower case on purpose: the search must still find the stored "TV1".
    std::strcpy(record->key, "tv1");
    ASSERT_EQ(xl_put_slot(0, record), 0);
    EXPECT_EQ(xl_make_current(0, 0), 0);
    int count = 0;
    const int32_t* hits = xl_comment_hits(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(hits[0], 42);
    EXPECT_EQ(record->comment_count, 1);
}

// A key is the first word in upper case, after leading blanks and the signs *, + and ? are
// skipped. "  *+?abc def" gives "ABC"; a hyphen ends the word, so "ab-cd" gives "AB", but a slash
// does not, so "a/19" stays whole. If no word is left, the key is a single blank, not an empty
// string. Mode 4 gives that blank even for "abc".
TEST_F(LegalDbOpenDbs, SearchKeys)
{
    struct Case
    {
        const char* text;
        int mode;
        const char* key;
    } const cases[] = {
        {"  *+?abc def", 1, "ABC"}, {"ab-cd", 1, "AB"},   {"*** ?+", 1, " "},     {"", 1, " "},
        {"abc", 4, " "},            {"a/19", 1, "A/19"},  {"\x81\x82\xA0\xA1\xA2\xA3\x93\x94\x96", 1, "\x9A\x90\x8F\x8D\x95\x97\xA7\x99\x98"},
        {"\x8F\x90\x9A x", 1, "\x8F\x90\x9A"},           {"\xE1x", 1, " "},
    };
    for (const Case& c : cases) {
        char key[128];
        EXPECT_EQ(xl_make_search_key(key, c.text, c.mode), 0);
        EXPECT_STREQ(key, c.key) << c.text;
    }
}

// Empty texts and empty list entries are left out, so the tables are packed and a record's
// position does not equal its input index.
TEST_F(LegalDbOpenDbs, SearchTables)
{
    const char16_t texts[3][XL_FIELD_TEXT] = {u"ab-cd", u"", u"\u00DAj t\u00E9tel"};
    xl_search_criteria criteria;
    criteria.lists[0].push_back({u"szo", 2, {1, 2, 3}});
    criteria.lists[2].push_back({u"", 1, {}});
    criteria.lists[3].push_back({u"*Kft", 1, {4, 5, 6}});
    // Two non-empty texts plus two non-empty list entries make 4.
    EXPECT_EQ(xl_build_search_tables(texts, &criteria), 4);
    int count = 0;
    const unsigned char* records = xl_search_texts(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(records), "AB");
    // Each text record holds the search key at offset 0 and the text as typed at offset 81.
    EXPECT_STREQ(reinterpret_cast<const char*>(records + 81), "ab-cd");
    // The third text lands in the second record because the empty one between them takes no place.
    // Its key ends at the blank after "Új".
    EXPECT_STREQ(reinterpret_cast<const char*>(records + XL_SEARCH_RECORD), "\x97J"); // "Ú" in CWI-2
    const unsigned char flag[6] = {0, 2, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(xl_search_text_flags(), flag, 6), 0);
    const unsigned char* fields = xl_search_fields(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(fields), "SZO");
    EXPECT_STREQ(reinterpret_cast<const char*>(fields + XL_SEARCH_RECORD), "KFT");
    // Five bytes per field record; the last three are the entry's own values, 1, 2, 3 for "szo"
    // and 4, 5, 6 for "*Kft".
    const unsigned char kinds[10] = {2, 0, 1, 2, 3, 2, 0, 4, 5, 6};
    EXPECT_EQ(std::memcmp(xl_search_field_kinds(), kinds, 10), 0);
    // Without search criteria only the texts count.
    EXPECT_EQ(xl_build_search_tables(texts, nullptr), 2);
}

TEST_F(LegalDbOpenDbs, Kind6RebuildsTheSearchTablesOnly)
{
    const int db = AddDb(5, m_dir.Path("db/"));
    auto* six = new xl_open_db;
    six->catalog_index = db;
    six->kind = 6;
    // sizeof includes the terminator, so six char16_t units are copied and the field ends
    // properly.
    std::memcpy(six->fields2[0], u"masik", sizeof(u"masik"));
    ASSERT_EQ(xl_put_slot(2, six), 0);
    EXPECT_EQ(xl_make_current(2, 0), 0);
    // The switch succeeds, yet no slot becomes current, so a caller must not take a return of 0 as
    // proof that xl_current_slot is valid.
    EXPECT_EQ(xl_current_slot(), -1);
    int count = 0;
    EXPECT_STREQ(reinterpret_cast<const char*>(xl_search_texts(&count)), "MASIK");
    // The answer has three values: 1 for kind 6, 0 for another kind and -1 for an empty slot, so
    // testing it as a plain truth value would mistake an empty slot for kind 6.
    EXPECT_EQ(xl_slot_is_kind6(2), 1);
}

} // namespace
