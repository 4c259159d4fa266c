#pragma once
// The contents layer of the legal-database library: packed pointer and data file pairs, the
// picture store and picture lookup, subject lists, user comments, the index cache and the
// open-database slots. Same conventions as LegalDb.h: 8-bit texts, status numbers, one thread.

#include "legaldb/LegalDb.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

// ---- Pointer and data file pairs ------------------------------------------------------------

// Size of one pointer-file record: offset, packed size, unpacked size (32-bit little-endian)
// and a 13-byte name.
constexpr int XL_POINTER_RECORD = 25;
constexpr int XL_INFLATE_INPUT = 8192;
constexpr int XL_INFLATE_WINDOW = 16384;

// Unpacks a member of the pair into a new temporary file of xl_tmp_dir; its path goes into
// outputPath (IO_PATH_CAP bytes). 0 done, 1 no such member, -1 failure (no file is left).
int xl_extract_member(const char* pointerPath, const char* dataPath, const char* memberName, char* outputPath);

// The raw deflate decoder of one member (RFC 1951, at most 16 KiB back).
class XlInflater
{
public:
    enum Result { Ok = 0, NoMemory = 1, Malformed = 2, WriteFailed = 5 };
    // Decodes from in (positioned at the member; never more than packedSize bytes are read)
    // into out. inputBuffer holds XL_INFLATE_INPUT bytes, window XL_INFLATE_WINDOW. outputLimit
    // (>= 0) stops decoding as malformed as soon as the output would pass it. outputTotal is set
    // in every case.
    int Run(io_file* in, io_file* out, unsigned char* inputBuffer, unsigned char* window, uint32_t packedSize,
            uint32_t* outputTotal, int64_t outputLimit = -1);
};

// Decodes a bzip2 member: 0 with *written set, -1 on failure (also past outputLimit >= 0).
int xl_bunzip_member(io_file* in, io_file* out, uint32_t packedSize, uint32_t* written, int64_t outputLimit);

// ---- Picture store and lookup ---------------------------------------------------------------

constexpr int XL_PICTURE_PATH_CAP = 260;

class XlPictureStore
{
public:
    explicit XlPictureStore(const char* folder);
    ~XlPictureStore();
    XlPictureStore(const XlPictureStore&) = delete;
    XlPictureStore& operator=(const XlPictureStore&) = delete;

    bool Valid() const { return m_path[0] != '\0'; } // false when the path did not fit
    int Open(bool readOnly);
    int EnsureSchema();
    int Close();
    // 0 with the packed bytes (empty when no row) and the unpacked size, or -1.
    int Get(const char* name, std::vector<unsigned char>& data, int64_t* unpackedSize);
    static bool Exists(const char* folder);
    const char* Path() const { return m_path; }

private:
    char m_path[XL_PICTURE_PATH_CAP];
    sqlite3* m_db = nullptr;
    bool m_open = false;
};

class XlPictureFinder
{
public:
    explicit XlPictureFinder(const char* folder = "");
    // Copies the folder (adds '/'), then probes. false when the folder does not fit.
    bool SetFolder(const char* folder);
    void Probe();
    int Mode() const { return m_mode; }
    // 0 with the new file's path in outputPath (IO_PATH_CAP bytes), or -1. fileName is
    // lower-cased in place.
    int Find(int index, char* fileName, char* outputPath);
    int FromStore(const char* memberName, char* outputPath);
    // The pointer files of the candidates tried by the last Find, in order.
    const std::vector<std::string>& Tried() const { return m_tried; }

private:
    bool TryPair(const char* pointerFormat, const char* pointerFolder, const char* dataFormat,
                 const char* dataFolder, const char* stem, const char* member, char* outputPath);

    char m_folder[XL_PICTURE_PATH_CAP];
    char m_pairData[XL_PICTURE_PATH_CAP];
    char m_pairPointer[XL_PICTURE_PATH_CAP];
    int m_mode = 4;
    std::vector<std::string> m_tried;
};

// The member name of a picture file name: lower case, ".bml" for bitmap extensions, no folder.
void xl_picture_member_name(char* fileName, char* member, int capacity);
int xl_partner_pair(int index, int* first, int* second);

// ---- Subject lists --------------------------------------------------------------------------

// The one-byte mask of the ".lst" lines (the fixture generator reads it from here).
constexpr unsigned char XL_LST_MASK = 0xA5;
constexpr int XL_LST_LINE = 1024000;

// The file operations of the list reader (tests wrap them to count accesses).
struct xl_file_ops
{
    void* (*allocate)(size_t size);
    void (*release)(void* block);
    io_file* (*open)(const char* path, char mode);
    int (*close)(io_file* file);
    long (*seek)(io_file* file, long offset);
    size_t (*read)(io_file* file, void* buffer, size_t count);
    long (*size)(const char* path);
};
extern xl_file_ops xl_lst_ops;
xl_file_ops xl_default_file_ops();

void xl_lst_unscramble(char* line, size_t length);
int xl_open_lst(const char* folder, const char* stem, unsigned char* collation);
void xl_close_lst();
int xl_lst_read_line(int line);
int xl_lst_entry(int line, char* output, int capacity);
int xl_lst_count(const char* folder, const char* stem);
// The library collation table (256 weights).
unsigned char* xl_collation_table();
int xl_collate_compare(const char* a, const char* b, int count);
bool xl_text_less(const subject_item& a, const subject_item& b);
void xl_set_record_text(subject_item* record, const char* text);
int xl_open_db_lst(int index);
// The owner of the open list (-1 none).
int xl_lst_owner();
char* xl_wide_to_cp1250(const char16_t* text, char* output, int capacity);
char* xl_map_chars(char* text);
// Replaces every "&#34" and the one character after it (when there is one) by '"'.
void xl_unquote_term(char* text);
int xl_open_subject_lists();

// ---- Full-text term searcher ----------------------------------------------------------------

struct xl_term
{
    char16_t* text; // owned, NUL-terminated UTF-16 (null when absent)
    int32_t frequency;
};
using xl_term_list = std::vector<xl_term>;

class IndexException
{
public:
    IndexException(int luceneNumber, const char* message);
    IndexException(const IndexException& other);
    IndexException& operator=(const IndexException& other);
    virtual ~IndexException();
    int Code() const { return m_code; }
    const char* Message() const { return m_message; }
    static int CodeOf(int luceneNumber);

private:
    int m_code;
    char* m_message = nullptr;
};

namespace legaldb_lucene {
struct SearcherParts;
}

class KestrinSearcher
{
public:
    // Opens the index folder read-only; throws IndexException.
    KestrinSearcher(const char* folder, bool standardAnalyzer);
    virtual ~KestrinSearcher();
    KestrinSearcher(const KestrinSearcher&) = delete;
    KestrinSearcher& operator=(const KestrinSearcher&) = delete;
    // The terms of field beginning with prefix, in index order; throws IndexException.
    xl_term_list ListTerms(const char16_t* field, const char16_t* prefix);

private:
    legaldb_lucene::SearcherParts* m_parts;
};
void FreeTermList(xl_term_list& list);
// Runs the full-text library's own shutdown.
void xl_lucene_shutdown();
extern KestrinSearcher* xl_searcher;

// ---- User comments --------------------------------------------------------------------------

constexpr int XL_COMMENT_INDEX = 1031;
constexpr int XL_COMMENT_KEY = 1025;
constexpr int XL_COMMENT_TEXT = 2048;
constexpr int XL_OLD_COMMENT_INDEX = 18;
constexpr int XL_OLD_COMMENT_KEY = 13;
constexpr int XL_OLD_COMMENT_TEXT = 1024;

int xl_read_old_comment_index(int i, int* number, char* key, int32_t* record, io_file* file);
int xl_read_comment_index(int i, int16_t* number, char* key, int32_t* record, io_file* file);
long xl_old_comment_index_count(io_file* file);
long xl_comment_index_count(io_file* file);
int xl_read_old_comment_text(int i, char* buffer, io_file* file);
int xl_write_comment_text(int i, const char* buffer, io_file* file);
int xl_write_comment_index(int i, int number, const char* key, int32_t record, io_file* file);
int xl_convert_comments();
int xl_find_comments(int slot, const char* key);
// The hits of the last lookup.
const int32_t* xl_comment_hits(int* count);

// ---- Index cache ----------------------------------------------------------------------------

constexpr int XL_CACHE_ENTRY = 153;

class LruFileCache
{
public:
    LruFileCache();
    ~LruFileCache();
    LruFileCache(const LruFileCache&) = delete;
    LruFileCache& operator=(const LruFileCache&) = delete;
    int Init(const char* folder, int size, int capacity, KvrAbstractJournal* journal, bool useMutex);
    void Shutdown();
    void Release();
    // Guards the entry table: the file lock of the cache folder, or the in-process mutex.
    void Lock();
    void Unlock();

    bool Initialised() const { return m_initialised != 0; }
    int SizeLimit() const { return m_size; }
    int Capacity() const { return m_capacity; }
    int EntryCount() const { return m_count; }
    const char* Folder() const { return m_folder; }
    const unsigned char* Table() const { return m_table; }
    bool HasLock() const { return m_hasLock; }

private:
    int32_t m_initialised = 0;
    int32_t m_size = 0;
    char m_folder[261];
    int32_t m_count = 0;
    int32_t m_capacity = 4096;
    bool m_hasLock = false;
    bool m_useMutex = false;
    int m_lockFd = -1; // the file lock on "lrufilecache.mtx"
    std::mutex m_section;
    unsigned char* m_table = nullptr;
    KvrAbstractJournal* m_journal = nullptr;
};

// Whether the folder lies on a local disk (fixed or RAM): network file systems are not.
bool xl_local_folder(const char* folder);
bool xl_set_index_cache(int size, int capacity);
LruFileCache* xl_index_cache();
void xl_release_index_caches();

// ---- Open databases -------------------------------------------------------------------------

constexpr int XL_SLOTS = 64;
constexpr int XL_SMALL_SLOTS = 33;
constexpr int XL_LIBRARY_FILES = 13;
constexpr int XL_FIELD_TEXT = 81;

struct xl_search_condition
{
    std::u16string text;
    int mode = 1;
    unsigned char values[3] = {};
};
struct xl_search_criteria
{
    std::vector<xl_search_condition> lists[4];
};

struct xl_open_db
{
    int32_t catalog_index = 0;
    int32_t kind = 0;
    int32_t alt_flag = 0;
    std::string main_path, second_path, third_path, fourth_path, fifth_path, alt_third_path;
    io_file* files[2] = {};
    std::string primary_work;
    std::string work[6];    // header, second (kind 2); work files of the other kinds
    std::string optional_work;
    std::string temp_work;  // created when empty
    int64_t close_date = 0;
    int32_t close_date_flag = 0;
    int32_t date_value = -12;
    int32_t value = 0;
    char key[XL_COMMENT_KEY] = {};
    char16_t fields1[3][XL_FIELD_TEXT] = {};
    char16_t fields2[3][XL_FIELD_TEXT] = {};
    xl_search_criteria criteria;
    int32_t comment_count = 0;
    unsigned char* buffers[3] = {};
    int32_t buffer_sizes[3] = {}; // bytes allocated for each buffer
};

int xl_slot_count();
// Closes and frees every slot and the library's files of the current database.
void xl_release_open_databases();
// Puts a record into a slot (tests): 0, or -1 out of range or taken.
int xl_put_slot(int slot, xl_open_db* record);
xl_open_db* xl_get_slot(int slot);
int xl_slot_valid(int slot);
int xl_slot_catalog_index(int* output, int slot);
int xl_slot_is_kind6(int slot);
int32_t xl_slot_value(int slot);
const char* xl_slot_key(int slot);
int xl_current_slot();
int xl_make_current(int slot, int keep);
int xl_switch_database(int slot, int keep);
io_file* xl_library_file(int i);
int xl_header_size();
void xl_set_header_size(int size);
int xl_read_header_buffer(unsigned char* buffer, io_file* file);
void xl_set_header_buffer(unsigned char* buffer);
int xl_make_search_key(char* output, const char* text, int mode);
int xl_build_search_tables(const char16_t (*texts)[XL_FIELD_TEXT], const xl_search_criteria* criteria);
constexpr int XL_SEARCH_RECORD = 167;
// The tables built last: records of 167 bytes, 6-byte flag records, 5-byte kind records.
const unsigned char* xl_search_texts(int* count);
const unsigned char* xl_search_text_flags();
const unsigned char* xl_search_fields(int* count);
const unsigned char* xl_search_field_kinds();
// The library close date set by the switch (-14 none).
int64_t xl_library_close_date();
