#pragma once
// The legal-database library: the catalog of the installed databases, the description files,
// the library start with its title pass, the library state and the catalog queries. Free
// functions on 8-bit (Windows-1250) texts in C style with library-wide state; callers use it
// from one thread at a time. Folder texts use '/' and end with one.

#include "legaldb/LegalDbIo.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Capacities of the catalog and of an entry's texts and lists.
constexpr int XL_CATALOG_SLOTS = 511;
constexpr int XL_SMALL_CATALOG_SLOTS = 18;
constexpr int XL_MAX_REFS = 511;
constexpr int XL_NAME_CAP = 100;
constexpr int XL_LABEL_CAP = 32;
constexpr int XL_PROG_DIRS = 10;
constexpr int XL_ROWS = 64;
constexpr int XL_ROW_RECORDS = 1000;

// One item of a subject list: a number and its text.
struct subject_item
{
    int32_t number = 0;
    std::string text;
    std::vector<int32_t> reserved; // kept empty
};

// One database of the installation. Texts are NUL-terminated 8-bit; the folder texts are owned
// (io_malloc) and absent as null. A new entry has number -1, concat_number -1, lock_fd -1 and
// everything else empty or 0; the destructor closes the lock and frees what it owns.
struct xl_catalog_entry
{
    xl_catalog_entry();
    ~xl_catalog_entry();
    xl_catalog_entry(const xl_catalog_entry&) = delete;
    xl_catalog_entry& operator=(const xl_catalog_entry&) = delete;

    int32_t number;
    char name[XL_NAME_CAP];
    char short_name[XL_NAME_CAP];
    char date_label[XL_LABEL_CAP];
    char* base_dir;
    char* cim_dir;
    char* dat_dir;
    char* idx_dir;
    char* dic_dir;
    char* bitmap_dir;
    char* bitmap_dir1;
    int32_t references[XL_MAX_REFS];
    int32_t reference_count;
    int32_t links[XL_MAX_REFS];
    int32_t link_count;
    int32_t deregula;
    int32_t cdrom;
    int32_t online;
    int32_t special_range;
    int32_t selected;
    int32_t ranked;
    int32_t install_state; // 0 installed, 1 placeholder or dropped by a pair rule, 2 placeholder of 11
    int32_t load_tag;
    int32_t online_number;
    char datum_version[6];
    int32_t format_version;
    int64_t close_date; // BCD date 0xYYYYMMDD or a negative code
    int32_t special_flag;
    int32_t has_second_pair;
    int32_t alt_number;
    int32_t alt_header_value;
    int32_t concat_number;
    int32_t title_count;
    std::vector<subject_item> subject_list;
    std::vector<subject_item> lst_list;
    unsigned char collation[256];
    int32_t lock_fd;
    std::string update_dir;
};

// Frees the seven folder texts, empties both lists and clears every field except number,
// title_count, lock_fd and update_dir; concat_number becomes -1.
void xl_reset_entry(xl_catalog_entry* entry);

// ---- Library-wide state -------------------------------------------------------------------

// The catalog: xl_catalog_size slots, each with an entry (null before xl_setup_memory).
extern xl_catalog_entry** xl_catalog;
extern int xl_catalog_size;
// The slot that the last "DATABASENO" line or placeholder filled; -1 before the first.
extern int xl_fill_pos;

// Folders of the installation (IO_PATH_CAP bytes each).
extern char xl_cd_dir[IO_PATH_CAP];
extern char xl_prog_dir[IO_PATH_CAP];
extern char xl_reg_dir[IO_PATH_CAP];
extern char xl_fontos_dir[IO_PATH_CAP];
extern char xl_tmp_dir[IO_PATH_CAP];
extern char xl_ini_dir[IO_PATH_CAP];
extern char xl_bitmap_dir0[IO_PATH_CAP];
extern char xl_bitmap_dir3[IO_PATH_CAP];
extern char xl_bitmap_dir4[IO_PATH_CAP];
extern char xl_collection_dir[IO_PATH_CAP];
extern char xl_prog_dirs[XL_PROG_DIRS][IO_PATH_CAP];
extern int xl_prog_dir_count;

// Flags and settings of the library start.
extern int xl_flag_current;
extern int xl_flag_concat;
extern int xl_max_format_version;
extern int xl_product_code;
extern char xl_lock_name[IO_PATH_CAP];
// The part of the date file the title pass reads (1; 2 or 3 for split-date databases).
extern int xl_datum_part;
// The current database (-1 none) and its title count.
extern int xl_current_db;
extern int32_t xl_current_title_count;

// ---- Start-up, shutdown, state (library state) ----------------------------------------------

// Resets the whole state to its defaults (no memory is allocated).
void xl_init();
// Sizes the library (mode 1 small, else normal), releasing what an earlier start held first.
// 0, or -1 when an allocation failed (the tables allocated so far are freed).
int xl_setup_memory(int mode);
// Completes the folders after the description files; creates the temporary, ini, "fontos" and
// comment folders and the comment files. Always 0.
int xl_prepare_folders(const char* programFolder);
// Frees everything the library holds; callable in any state. 0.
int xl_shutdown(int shutdownFullText);
void xl_close_cached_files();
// 0, or -1 for an index outside the catalog.
int xl_select_database(int index);
// 0, or -2 when the open-database slot does not exist or cannot be made current.
int xl_close_slot(int slot, int freeSlot);
// Registers a temporary file of an open-database slot (deleted by xl_remove_row_files).
void xl_register_row_file(int slot, const char* path);
// Deletes the registered files of the slot (of every slot for -1).
void xl_remove_row_files(int slot);

// Capacities fixed by xl_setup_memory: the catalog and work tables 1 to 9.
struct xl_capacities
{
    int catalog;
    int table[9];
};
xl_capacities xl_get_capacities();

// ---- Catalog queries (invalid index: empty text, -1 or null) -------------------------------

int xl_valid_index(int index);
int xl_get_number(int index);
int xl_find_index(int number);
int xl_count_databases();
void xl_reset_catalog();
const char* xl_get_name(int index);
// Copies the label (at most 31 characters) into buffer (XL_LABEL_CAP bytes); returns it.
char* xl_get_date_label(int index, char* buffer);
void xl_set_date_label(int index, const char* text);
const char* xl_get_cim_dir(int index);
const char* xl_get_dat_dir(int index);
const char* xl_get_idx_dir(int index);
const char* xl_get_bitmap_dir(int index);
// Replace the folder with a copy of the text; the new text, or "" for an invalid index.
const char* xl_set_cim_dir(int index, const char* text);
const char* xl_set_dat_dir(int index, const char* text);
const char* xl_set_idx_dir(int index, const char* text);
const char* xl_set_bitmap_dir(int index, const char* text);
const char* xl_get_tmp_dir();
const char* xl_get_reg_dir();
int xl_is_online(int index);
int xl_online_partner(int index);
int xl_concat_partner(int index);
int xl_is_split_datum(int index);
// -2 when a is missing, -1 when b is missing or the sizes differ, 0 when equal.
int xl_same_size(const char* a, const char* b);
// Takes the next slot for a database that is not installed. Always 0.
int xl_add_missing_entry(const char* name, int number);

// Per-database file names written into buffer (at least 32 bytes); "" for an invalid index.
char* xl_picture_pair_name(int index, char* buffer);
char* xl_data_name(int index, int kind, char* buffer);
char* xl_cimmut_name(int index, int kind, char* buffer);
char* xl_mutato_name(int index, char* buffer);
char* xl_datum_name(int index, int part, char* buffer);
char* xl_datum_ver_name(int index, char* buffer);
const char* xl_comment_name();

// Reads the date label (and for online databases the version) from the database's date file
// in folder: 0, or -1 when missing or unreadable (the label then stays).
int xl_read_date_file(int index, const char* folder, int part);
// Locks every byte of the lock file for the entry: 0 locked, 1 failed, 2 already held.
int xl_lock_database(xl_catalog_entry* entry, const char* lockPath);

// ---- Description files ----------------------------------------------------------------------

// Reads a description file into the folders and catalog. 0 (also for a missing file, which
// sets *missing to 1), or -1 when the file cannot be opened or closed.
int xl_read_description(const char* path, int low, int high, int forceCdrom, int special, int ignoreCdDrive,
                        int deselect, int tag, int* missing, const char* startFolder);
// Derives the base folders from the "CIMDIR" lines: 0, or -1 when the file exists but cannot
// be read.
int xl_read_title_dirs(const char* path);
// Replaces a leading "STARTDIR" by the start folder and "STARTDRIVE" by its drive and '/'.
// The folder buffer holds IO_PATH_CAP bytes; false (text unchanged) when the result is longer.
bool xl_subst_startdir(char* folder, const char* startFolder);

int xl_is_leap(int year);
// 0, or 1 for a code above 0xFFEF other than 0xFFF0 and 0xFFF1 (zeros returned).
int xl_day_to_date(unsigned day, int* year, int* month, int* dayOfMonth);
unsigned xl_date_to_day(int year, int month, int day, int marker);
// BCD date 0xYYYYMMDD, 0 for "no date", or a negative code; outputs may be null.
int64_t xl_day_to_bcd(unsigned day, int* year, int* month, int* dayOfMonth);

// ---- Catalog and opening ------------------------------------------------------------------

// Starts the library for a product: 0 success, -1 failure or unknown code, 1 or 2 by the
// product's loader. The output flags may be null.
int xl_begin_ini(int productCode, int maxFormatVersion, int small, const char* descriptionArg, const char* programFolder,
                 const char* dataFolder, int* pictures4, int* pictures3, int* current, int edition, int variant,
                 const char* lockName, int flagCurrent, int flagConcat, int openSubjectLists);
int xl_load_catalog(int small, const char* descriptionArg, const char* programFolder, const char* dataFolder,
                    int* pictures4, int* pictures3, int* current, int edition, int openSubjectLists);
int xl_load_product(int productCode, int small, const char* descriptionArg, const char* programFolder,
                    const char* dataFolder, int variant);

// 0 when folder is a complete update folder of the entry, else 1.
int xl_test_update_folder(int index, const char* folder, int lock);
// Adds the names of the sub-folders matching "????????_????" (byte order).
void xl_list_update_folders(const char* folder, std::set<std::string>& names);
// Chooses the greatest complete update folder (else "base", *defaultUsed 1). 0.
int xl_find_update_folder(int index, int lock, char* output, int capacity, int* defaultUsed);
void xl_resolve_entry_dirs(int index);
void xl_resolve_all_dirs();
// 1 with a full-text index, 0 without or when xl_flag_current is off, -1 for an invalid index.
int xl_has_lucene_index(int index, int which);

// Open-database work lists and the row cache.
extern int xl_open_list[XL_CATALOG_SLOTS];
extern int xl_open_extra;
void xl_reset_open_list();
int xl_close_open_list();
// A row-cache record: bookkeeping words and its owned data block.
struct xl_row_record
{
    uint32_t used;
    uint32_t size;
    unsigned char* block;
    uint32_t key;
};
int xl_alloc_row_cache(int small);
int xl_free_row_cache();
void xl_clear_row_cache(int row);
// The record of a row (null when the row does not exist).
xl_row_record* xl_row_cache_record(int row, int record);
void xl_reset_current(int slot);
// The 16 current positions of the readers.
extern int32_t xl_current_pos[16];

// ---- Title pass -----------------------------------------------------------------------------

// 0 when every title index was accepted, 1 when one is newer than xl_max_format_version.
int xl_title_pass(int skip66, int useBase);

// ---- The contents layer as the start-up and shutdown use it (LegalDbContents.h) -------------

// Switches the index cache on (size above 1023) or off: false when the temporary folder is
// missing or not on a local disk.
bool xl_set_index_cache(int size, int capacity);
int xl_open_subject_lists();
// Converts the older comment files of xl_tmp_dir's comment folder: 0, or -1.
int xl_convert_comments();
int xl_prepare_title_reader(int index);                 // 0
// Whether the open-database slot exists and its data can be made current.
bool xl_slot_current(int slot);
// Closes the slot's files, deletes its temporary files and frees its buffers (and the slot).
void xl_release_slot(int slot, int freeSlot);
// Closes and frees every open-database slot and the list reader.
void xl_release_contents();
// Deletes the searcher, releases the index caches and, with the flag, shuts the full-text
// library down.
void xl_release_fulltext(int shutdownFullText);
