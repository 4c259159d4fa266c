// The library state: reset, sizing, folder preparation, shutdown, catalog queries, file names,
// the date file and the lock file.
#include "legaldb/LegalDb.h"

#include <fcntl.h>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

// Array of pointers to owned entries. xl_catalog_size is the number of allocated slots, not of
// databases in use; xl_fill_pos is the last slot filled, -1 when none is, so a new entry goes to
// ++xl_fill_pos.
xl_catalog_entry** xl_catalog = nullptr;
int xl_catalog_size = 0;
int xl_fill_pos = -1;

char xl_cd_dir[IO_PATH_CAP];
char xl_prog_dir[IO_PATH_CAP];
char xl_reg_dir[IO_PATH_CAP];
char xl_fontos_dir[IO_PATH_CAP];
char xl_tmp_dir[IO_PATH_CAP];
char xl_ini_dir[IO_PATH_CAP];
char xl_bitmap_dir0[IO_PATH_CAP];
char xl_bitmap_dir3[IO_PATH_CAP];
char xl_bitmap_dir4[IO_PATH_CAP];
char xl_collection_dir[IO_PATH_CAP];
char xl_prog_dirs[XL_PROG_DIRS][IO_PATH_CAP];
int xl_prog_dir_count = 0;

int xl_flag_current = 0;
int xl_flag_concat = 0;
int xl_max_format_version = 0;
int xl_product_code = 0;
char xl_lock_name[IO_PATH_CAP];
int xl_datum_part = 1;
int xl_current_db = -1;
int32_t xl_current_title_count = -1;

namespace {

// Capacities before and after sizing: catalog, then work tables 1 to 9.
constexpr xl_capacities kXlStateInitCaps = {XL_CATALOG_SLOTS, {80, 30, 50, 800, 800, 255, 255, 256, 30}};
// Table sizes are counted in records, not bytes: with normal sizing, work table 1 takes 8192 * 65
// = 532480 bytes per copy.
constexpr xl_capacities kXlStateNormalCaps = {XL_CATALOG_SLOTS, {8192, 8192, 8192, 8192, 8192, 255, 255, 255, 30}};
constexpr xl_capacities kXlStateSmallCaps = {XL_SMALL_CATALOG_SLOTS, {32, 32, 32, 32, 128, 64, 132, 128, 30}};
// Record sizes of the work tables and how many tables of each there are.
constexpr int kXlStateRecordSize[9] = {65, 20, 20, 22, 1, 26, 8, 4, 18};
// Where this is 1, the second pointer of the pair in XlStateData::tables stays null.
constexpr int kXlStateTableCopies[9] = {2, 2, 1, 1, 1, 1, 1, 1, 2};
constexpr int kXlStateBufferSizes[7] = {64000, 64000, 64000, 64000, 64000, 64001, 50000};

struct XlStateData
{
    xl_capacities caps = kXlStateInitCaps;
    int mode = 0;
    unsigned char* tables[9][2] = {};
    unsigned char* buffers[7] = {};
    io_file* cached[9] = {};
    // Paths of row files by slot, several per slot allowed. The strings come from XlStateDup and
    // are owned here until xl_remove_row_files frees them.
    std::multimap<int, char*> rowFiles;
    int64_t closeDate = -14;
    int32_t limits[4] = {400000, 400000, 50000, 25000};
    char markers[3][10] = {};
    unsigned char flags200a[200] = {};
    unsigned char flags100[100] = {};
    unsigned char flags200b[200] = {};
};

// The state is built on the first call, so it exists no matter which function of the library runs
// first.
XlStateData& XlState()
{
    static XlStateData data;
    return data;
}

// The caller owns the copy and gives it back with io_free. Text must not be null; a failed
// allocation returns null.
char* XlStateDup(const char* text)
{
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(io_malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Takes the pointer by reference and nulls it, so a repeated release does nothing.
void XlStateFreeText(char*& text)
{
    if (text) {
        io_free(text);
        text = nullptr;
    }
}

// Single gate for access by index: out of range, no catalog, or a slot whose number is -1 all give
// null, and the callers turn that into their own neutral answer.
xl_catalog_entry* XlStateEntry(int index)
{
    return xl_valid_index(index) == 0 ? xl_catalog[index] : nullptr;
}

// Null pointers are skipped and released ones nulled, so this also works on the half-built set
// left when an allocation in xl_setup_memory fails.
void XlStateFreeTables()
{
    XlStateData& s = XlState();
    for (auto& pair : s.tables) {
        for (unsigned char*& table : pair)
            XlStateFreeText(reinterpret_cast<char*&>(table));
    }
    for (unsigned char*& buffer : s.buffers)
        XlStateFreeText(reinterpret_cast<char*&>(buffer));
}

// Deleting an entry runs its destructor, which closes the lock descriptor and frees the folder
// texts. Slots that were never filled are null, and delete ignores them.
void XlStateFreeCatalog()
{
    if (xl_catalog) {
        for (int i = 0; i < xl_catalog_size; ++i)
            delete xl_catalog[i];
        delete[] xl_catalog;
    }
    xl_catalog = nullptr;
    xl_catalog_size = 0;
    xl_fill_pos = -1;
}

// Falls back in two steps: the entry's own folder, then its base_dir, then "". The result points
// into the entry, so it dies when that folder is set again or the entry is reset.
const char* XlStateFolder(int index, char* xl_catalog_entry::*field)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return "";
    if (e->*field)
        return e->*field;
    return e->base_dir ? e->base_dir : "";
}

// Copies the new text before freeing the old one, so a caller may pass the entry's current folder,
// and a failed allocation leaves the old folder in place. "" means nothing was changed.
const char* XlStateSetFolder(int index, char* xl_catalog_entry::*field, const char* text)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e || !text)
        return "";
    char* copy = XlStateDup(text);
    if (!copy)
        return "";
    XlStateFreeText(e->*field);
    e->*field = copy;
    return copy;
}

// Formats a library folder; a text that does not fit leaves the folder empty rather than cut
// (a cut path could name another folder).
template <typename... A>
void XlStateFolderText(char* folder, const char* format, A... args)
{
    if (io_snprintf(folder, IO_PATH_CAP, format, args...) >= IO_PATH_CAP)
        folder[0] = '\0';
}

// Gives the folder its closing '/'; a folder with no room for it is emptied.
void XlStateCloseFolder(char* folder)
{
    // A text of IO_PATH_CAP - 1 characters fills the array together with its terminator, so this
    // test must come before the '/' is added.
    if (std::strlen(folder) >= size_t(IO_PATH_CAP - 1))
        folder[0] = '\0';
    io_add_backslash(folder);
}

// Cuts a line at its line end.
void XlStateCutLine(char* line)
{
    // Without a line end strcspn gives the full length, and the write merely replaces the
    // terminator with itself.
    line[std::strcspn(line, "\r\n")] = '\0';
}

} // namespace

// ---- Catalog entry --------------------------------------------------------------------------

xl_catalog_entry::xl_catalog_entry()
    : number(-1), base_dir(nullptr), cim_dir(nullptr), dat_dir(nullptr), idx_dir(nullptr), dic_dir(nullptr),
      bitmap_dir(nullptr), bitmap_dir1(nullptr), reference_count(0), link_count(0), deregula(0), cdrom(0), online(0),
      special_range(0), selected(0), ranked(0), install_state(0), load_tag(0), online_number(0), format_version(0),
      close_date(0), special_flag(0), has_second_pair(0), alt_number(0), alt_header_value(0), concat_number(-1),
      title_count(0), lock_fd(-1)
{
    std::memset(name, 0, sizeof name);
    std::memset(short_name, 0, sizeof short_name);
    std::memset(date_label, 0, sizeof date_label);
    std::memset(references, 0, sizeof references);
    std::memset(links, 0, sizeof links);
    std::memset(datum_version, 0, sizeof datum_version);
    std::memset(collation, 0, sizeof collation);
}

// The descriptor is closed here because xl_reset_entry does not touch it; closing it gives up the
// lock taken by xl_lock_database.
xl_catalog_entry::~xl_catalog_entry()
{
    if (lock_fd != -1) {
        close(lock_fd);
        lock_fd = -1;
    }
    xl_reset_entry(this);
}

// Clears contents only: number, title_count and lock_fd stay as they are. A slot that was in use
// therefore still passes xl_valid_index afterwards, and a held lock survives the reset.
void xl_reset_entry(xl_catalog_entry* e)
{
    if (!e)
        return;
    for (char** text : {&e->base_dir, &e->cim_dir, &e->dat_dir, &e->idx_dir, &e->dic_dir, &e->bitmap_dir, &e->bitmap_dir1})
        XlStateFreeText(*text);
    e->subject_list.clear();
    e->lst_list.clear();
    e->reference_count = 0;
    e->link_count = 0;
    e->deregula = e->cdrom = e->online = e->special_range = e->selected = e->ranked = 0;
    e->install_state = e->load_tag = e->online_number = 0;
    std::memset(e->datum_version, 0, sizeof e->datum_version);
    e->format_version = 0;
    e->close_date = 0;
    e->special_flag = e->has_second_pair = e->alt_number = e->alt_header_value = 0;
    std::memset(e->name, 0, sizeof e->name);
    std::memset(e->short_name, 0, sizeof e->short_name);
    std::memset(e->date_label, 0, sizeof e->date_label);
    std::memset(e->references, 0, sizeof e->references);
    std::memset(e->links, 0, sizeof e->links);
    std::memset(e->collation, 0, sizeof e->collation);
    e->concat_number = -1;
}

// ---- Start-up and shutdown ------------------------------------------------------------------

void xl_init()
{
    // Sets defaults without allocating or freeing anything; memory is the work of xl_setup_memory.
    // It must run before the folder globals are filled in, because it empties them all.
    XlStateData& s = XlState();
    s.caps = kXlStateInitCaps;
    s.mode = 0;
    s.closeDate = -14;
    s.limits[0] = 400000;
    s.limits[1] = 400000;
    s.limits[2] = 50000;
    s.limits[3] = 25000;
    std::strcpy(s.markers[0], "\xAF\xAF\xAF");
    std::strcpy(s.markers[1], "\xAF\xAF");
    // Nine characters and the terminator fill the 10-byte marker exactly; a longer text needs a
    // larger array.
    std::strcpy(s.markers[2], "|jegyzet|");
    std::memset(s.flags200a, 1, sizeof s.flags200a);
    std::memset(s.flags100, 1, sizeof s.flags100);
    std::memset(s.flags200b, 1, sizeof s.flags200b);
    for (char* folder : {xl_cd_dir, xl_prog_dir, xl_reg_dir, xl_fontos_dir, xl_tmp_dir, xl_ini_dir, xl_bitmap_dir0,
                         xl_bitmap_dir3, xl_bitmap_dir4, xl_collection_dir, xl_lock_name})
        folder[0] = '\0';
    for (auto& folder : xl_prog_dirs)
        folder[0] = '\0';
    xl_prog_dir_count = 0;
    xl_fill_pos = -1;
    xl_current_db = -1;
    xl_current_title_count = -1;
    xl_datum_part = 1;
    for (int32_t& pos : xl_current_pos)
        pos = -1;
    xl_reset_open_list();
    io_reset_path_cache();
}

// Mode 1 picks the small capacities, any other value the normal ones. Returns 0, or -1 when memory
// runs out; in that case the catalog built so far stays until the next call or xl_shutdown frees
// it.
int xl_setup_memory(int mode)
{
    XlStateData& s = XlState();
    // A later start builds the catalog anew: what the previous one held goes first (entries
    // with their locks, tables, buffers, row cache).
    XlStateFreeCatalog();
    XlStateFreeTables();
    xl_free_row_cache();

    s.mode = mode;
    s.caps = mode == 1 ? kXlStateSmallCaps : kXlStateNormalCaps;
    xl_reset_open_list();

    // The trailing () sets every slot to null, which lets XlStateFreeCatalog run over an array
    // that was only partly filled.
    xl_catalog = new (std::nothrow) xl_catalog_entry*[size_t(s.caps.catalog)]();
    if (!xl_catalog)
        return -1;
    // Set before the entries are made, so that a failure inside the loop still leaves a size that
    // covers the whole array for cleanup.
    xl_catalog_size = s.caps.catalog;
    for (int i = 0; i < xl_catalog_size; ++i) {
        xl_catalog[i] = new (std::nothrow) xl_catalog_entry;
        if (!xl_catalog[i])
            return -1;
    }
    for (int i = 0; i < 7; ++i) {
        s.buffers[i] = static_cast<unsigned char*>(io_malloc(size_t(kXlStateBufferSizes[i])));
        if (!s.buffers[i]) {
            XlStateFreeTables();
            return -1;
        }
    }
    for (int t = 0; t < 9; ++t) {
        for (int c = 0; c < kXlStateTableCopies[t]; ++c) {
            // Records times record size: in mode 1, table 1 takes 32 * 65 = 2080 bytes and has two
            // copies, table 5 takes 128 * 1 = 128 bytes and has one.
            const size_t bytes = size_t(s.caps.table[t]) * size_t(kXlStateRecordSize[t]);
            s.tables[t][c] = static_cast<unsigned char*>(io_malloc(bytes));
            if (!s.tables[t][c]) {
                XlStateFreeTables();
                return -1;
            }
            std::memset(s.tables[t][c], 0, bytes);
        }
    }
    if (xl_alloc_row_cache(mode == 1 ? 1 : 0) != 0) {
        XlStateFreeTables();
        return -1;
    }
    return 0;
}

xl_capacities xl_get_capacities()
{
    return XlState().caps;
}

// Works from the folder globals, so xl_init and the caller's own folder settings come first, and
// xl_setup_memory too if database 0 is to get a slot. Folders that are already set are kept, apart
// from xl_collection_dir, which is always derived again. Returns 0 in every case.
int xl_prepare_folders(const char* programFolder)
{
    if (!programFolder)
        programFolder = "";
    char path[IO_PATH_CAP];
    // io_exists gives 0 for a file that is there. A path that does not fit counts as no file.
    const bool haveIni = io_snprintf(path, IO_PATH_CAP, "%sdatabase.ini", xl_cd_dir) < IO_PATH_CAP && io_exists(path) == 0;
    if (!haveIni && xl_catalog && xl_fill_pos < xl_catalog_size - 1) {
        // No installation file on the medium: the collection itself is database 0.
        xl_catalog_entry* e = xl_catalog[++xl_fill_pos];
        e->number = 0;
        XlStateFolderText(xl_collection_dir, "%storvtar/", xl_cd_dir);
        char folder[IO_PATH_CAP];
        // The subfolder name is applied twice: with xl_cd_dir "/cd/", xl_collection_dir becomes
        // "/cd/torvtar/" and the four data folders "/cd/torvtar/torvtar/".
        XlStateFolderText(folder, "%storvtar/", xl_collection_dir);
        for (char** text : {&e->cim_dir, &e->dat_dir, &e->idx_dir, &e->dic_dir}) {
            XlStateFreeText(*text);
            *text = XlStateDup(folder);
        }
        // One reference and one link, both to number 0, which is this entry's own number.
        e->references[0] = 0;
        e->reference_count = 1;
        e->links[0] = 0;
        e->link_count = 1;
        e->deregula = -1;
        e->cdrom = 1;
        e->online = e->special_range = e->selected = e->ranked = 0;
        e->datum_version[0] = '\0';
        e->close_date = -14;
    } else {
        // Also reached without an installation file when the catalog is missing or full. "/cd/"
        // gives "/cd/kestrin", and the closing '/' is added below.
        if (xl_cd_dir[0])
            XlStateFolderText(xl_collection_dir, "%skestrin", xl_cd_dir);
        else
            xl_collection_dir[0] = '\0';
        XlStateCloseFolder(xl_collection_dir);
    }
    if (!xl_tmp_dir[0]) {
        // Under the program folder, never under the working folder.
        const char* base = xl_prog_dir[0] ? xl_prog_dir : programFolder;
        if (base[0])
            XlStateFolderText(xl_tmp_dir, "%skuka", base);
    }
    XlStateCloseFolder(xl_tmp_dir);
    // Has to follow the closing of xl_tmp_dir, since the name is appended directly: "/p/kuka/"
    // gives "/p/kuka/fontos/".
    if (!xl_fontos_dir[0] && xl_tmp_dir[0])
        XlStateFolderText(xl_fontos_dir, "%sfontos/", xl_tmp_dir);
    for (const char* folder : {xl_tmp_dir, xl_ini_dir, xl_fontos_dir}) {
        if (folder[0])
            io_mkdirs(folder);
    }
    char comments[IO_PATH_CAP];
    if (xl_tmp_dir[0] && io_snprintf(comments, IO_PATH_CAP, "%scomment/", xl_tmp_dir) < IO_PATH_CAP) {
        io_mkdirs(comments);
        char idx[IO_PATH_CAP], dat[IO_PATH_CAP];
        const bool idxFits = io_snprintf(idx, IO_PATH_CAP, "%scomment16.idx", comments) < IO_PATH_CAP;
        const bool datFits = io_snprintf(dat, IO_PATH_CAP, "%scomment16.dat", comments) < IO_PATH_CAP;
        // The missing index file is what triggers the conversion, so it runs once and is skipped
        // on later starts.
        if (idxFits && datFits && io_exists(idx) != 0) {
            if (io_file* f = io_fopen(idx, "w+b", 0))
                io_fclose(f);
            if (io_exists(dat) != 0) {
                if (io_file* f = io_fopen(dat, "w+b", 0))
                    io_fclose(f);
            }
            // Removing both files after a failed conversion makes the index missing again, so the
            // next start tries once more.
            if (xl_convert_comments() != 0) {
                io_remove(idx);
                io_remove(dat);
            }
        }
    }
    if (!xl_prog_dir[0])
        XlStateFolderText(xl_prog_dir, "%s", programFolder);
    XlStateCloseFolder(xl_prog_dir);
    // Comes after the loop that creates folders, which is enough because the default is
    // xl_tmp_dir, already created there.
    if (!xl_ini_dir[0])
        io_snprintf(xl_ini_dir, IO_PATH_CAP, "%s", xl_tmp_dir);
    XlStateCloseFolder(xl_ini_dir);
    return 0;
}

// Nulls each handle after closing it, so xl_select_database and xl_shutdown can both call this at
// any time.
void xl_close_cached_files()
{
    for (io_file*& file : XlState().cached) {
        if (file) {
            io_fclose(file);
            file = nullptr;
        }
    }
}

// Checks the bounds but not the entry's number, so a slot in range can be selected even while its
// number is -1. When it returns -1, the previous selection and its cached files are untouched.
int xl_select_database(int index)
{
    if (index < 0 || !xl_catalog || index >= xl_catalog_size)
        return -1;
    xl_close_cached_files();
    xl_prepare_title_reader(index);
    xl_current_db = index;
    xl_current_title_count = xl_catalog[index]->title_count;
    return 0;
}

// Returns -2 when the slot is no longer current; then only its current position is reset and
// nothing is released.
int xl_close_slot(int slot, int freeSlot)
{
    if (!xl_slot_current(slot)) {
        xl_reset_current(slot);
        return -2;
    }
    xl_release_slot(slot, freeSlot);
    return 0;
}

// Records a path for later deletion and does not touch the file. If the copy cannot be allocated,
// the file is not recorded and so will not be deleted later.
void xl_register_row_file(int slot, const char* path)
{
    if (!path)
        return;
    if (char* copy = XlStateDup(path))
        XlState().rowFiles.emplace(slot, copy);
}

// Deletes the files on disk and forgets their paths; slot -1 means all slots. For slot 3 the range
// runs from lower_bound(3) to upper_bound(3), that is, every path registered under 3.
void xl_remove_row_files(int slot)
{
    auto& files = XlState().rowFiles;
    auto first = slot == -1 ? files.begin() : files.lower_bound(slot);
    auto last = slot == -1 ? files.end() : files.upper_bound(slot);
    for (auto it = first; it != last; ++it) {
        std::string native;
        if (io_native_path(it->second, native))
            std::remove(native.c_str());
        io_free(it->second);
    }
    // Erased in one go after the loop, so the iterators stay valid while the strings are being
    // freed.
    files.erase(first, last);
}

// Open files and lists are closed while the catalog still exists, and only then is the catalog
// freed, which also drops the database locks. Row files are deleted after the row cache is gone.
// The folder globals keep their values. Always returns 0.
int xl_shutdown(int shutdownFullText)
{
    xl_close_cached_files();
    xl_close_open_list();
    xl_release_contents();
    XlStateFreeCatalog();
    XlStateFreeTables();
    for (int32_t& pos : xl_current_pos)
        pos = -1;
    xl_free_row_cache();
    xl_remove_row_files(-1);
    xl_release_fulltext(shutdownFullText);
    io_reset_path_cache();
    xl_current_db = -1;
    return 0;
}

// ---- Catalog queries ------------------------------------------------------------------------

int xl_valid_index(int index)
{
    // Returns 0 for a usable index and -1 otherwise, so callers must compare with 0 and not treat
    // the result as a boolean.
    return xl_catalog && index >= 0 && index < xl_catalog_size && xl_catalog[index] && xl_catalog[index]->number != -1
               ? 0
               : -1;
}

int xl_get_number(int index)
{
    return xl_valid_index(index) == 0 ? xl_catalog[index]->number : -1;
}

// Number -1 is refused because it marks unused slots and would match the first of them. With
// duplicate numbers the lowest index wins.
int xl_find_index(int number)
{
    if (number == -1 || !xl_catalog)
        return -1;
    for (int i = 0; i < xl_catalog_size; ++i) {
        if (xl_catalog[i] && xl_catalog[i]->number == number)
            return i;
    }
    return -1;
}

int xl_count_databases()
{
    int count = 0;
    for (int i = 0; xl_catalog && i < xl_catalog_size; ++i)
        count += xl_catalog[i] && xl_catalog[i]->number != -1 ? 1 : 0;
    return count;
}

// Slot 0 becomes database 0 and all others become unused. Only the numbers change: texts, locks
// and xl_fill_pos stay as they were.
void xl_reset_catalog()
{
    for (int i = 0; xl_catalog && i < xl_catalog_size; ++i) {
        if (xl_catalog[i])
            xl_catalog[i]->number = i == 0 ? 0 : -1;
    }
}

const char* xl_get_name(int index)
{
    xl_catalog_entry* e = XlStateEntry(index);
    return e ? e->name : "";
}

// The buffer must hold XL_LABEL_CAP bytes. An unusable index gives an empty string, a null buffer
// is handed back as null.
char* xl_get_date_label(int index, char* buffer)
{
    if (!buffer)
        return buffer;
    buffer[0] = '\0';
    if (xl_catalog_entry* e = XlStateEntry(index))
        io_snprintf(buffer, XL_LABEL_CAP, "%.31s", e->date_label);
    return buffer;
}

// Takes at most 31 characters, then cuts at the first line end of either kind: "2001\r\n" loses
// its '\n' first, then its '\r', and leaves "2001".
void xl_set_date_label(int index, const char* text)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e || !text)
        return;
    io_snprintf(e->date_label, XL_LABEL_CAP, "%.31s", text);
    if (char* lf = std::strchr(e->date_label, '\n'))
        *lf = '\0';
    if (char* cr = std::strchr(e->date_label, '\r'))
        *cr = '\0';
}

const char* xl_get_cim_dir(int index) { return XlStateFolder(index, &xl_catalog_entry::cim_dir); }
const char* xl_get_dat_dir(int index) { return XlStateFolder(index, &xl_catalog_entry::dat_dir); }
const char* xl_get_idx_dir(int index) { return XlStateFolder(index, &xl_catalog_entry::idx_dir); }
const char* xl_get_bitmap_dir(int index) { return XlStateFolder(index, &xl_catalog_entry::bitmap_dir); }
const char* xl_set_cim_dir(int index, const char* text) { return XlStateSetFolder(index, &xl_catalog_entry::cim_dir, text); }
const char* xl_set_dat_dir(int index, const char* text) { return XlStateSetFolder(index, &xl_catalog_entry::dat_dir, text); }
const char* xl_set_idx_dir(int index, const char* text) { return XlStateSetFolder(index, &xl_catalog_entry::idx_dir, text); }
const char* xl_set_bitmap_dir(int index, const char* text)
{
    return XlStateSetFolder(index, &xl_catalog_entry::bitmap_dir, text);
}
const char* xl_get_tmp_dir() { return xl_tmp_dir; }
const char* xl_get_reg_dir() { return xl_reg_dir; }

int xl_is_online(int index)
{
    xl_catalog_entry* e = XlStateEntry(index);
    return e ? e->online : -1;
}

// Returns the partner's database number, not its index, and only if that number is present in the
// catalog; otherwise -1.
int xl_online_partner(int index)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return -1;
    return xl_find_index(e->online_number) >= 0 ? e->online_number : -1;
}

// Both library flags must be set for a partner to be reported. A concat_number of 0 and the
// default of -1 both come out as -1.
int xl_concat_partner(int index)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return -1;
    return xl_flag_current && xl_flag_concat && e->concat_number != 0 ? e->concat_number : -1;
}

int xl_is_split_datum(int index)
{
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return 0;
    const int n = e->number;
    return (n >= 60 && n <= 66) || (n >= 760 && n <= 766) ? 1 : 0;
}

// Compares sizes only, not contents. Returns -2 when a is missing or a folder, -1 when b is
// missing, a folder or of another size, and 0 on a match. The special case below answers 0 without
// looking at b.
int xl_same_size(const char* a, const char* b)
{
    std::string nativeA, nativeB;
    struct stat sa, sb;
    if (!a || !io_native_path(a, nativeA) || stat(nativeA.c_str(), &sa) != 0 || S_ISDIR(sa.st_mode))
        return -2;
    // The medium's title index of database 57 has a known size of its own.
    if (std::strstr(a, "57cimmut.mn1") && sa.st_size == 8978427)
        return 0;
    if (!b || !io_native_path(b, nativeB) || stat(nativeB.c_str(), &sb) != 0 || S_ISDIR(sb.st_mode))
        return -1;
    return sa.st_size == sb.st_size ? 0 : -1;
}

// Appends a placeholder entry after the last filled slot. A full or missing catalog also returns
// 0, so the result does not tell whether the entry was added. Number 11 gets an empty label and
// install state 2, all others the "not installed" label and state 1.
int xl_add_missing_entry(const char* name, int number)
{
    if (!xl_catalog || xl_fill_pos >= xl_catalog_size - 1)
        return 0;
    xl_catalog_entry* e = xl_catalog[++xl_fill_pos];
    e->number = number;
    io_snprintf(e->name, XL_NAME_CAP, "%.31s", name ? name : "");
    io_snprintf(e->date_label, XL_LABEL_CAP, "%s", number == 11 ? "" : "Nincs telepitve");
    e->install_state = number == 11 ? 2 : 1;
    e->selected = 1;
    e->ranked = 0;
    e->deregula = -1;
    return 0;
}

// ---- File names -----------------------------------------------------------------------------

char* xl_picture_pair_name(int index, char* buffer)
{
    // The buffer of this and the following name functions must hold 32 bytes. It is emptied first,
    // so an unusable index yields an empty name. "%.2d" pads to two digits: number 7 gives
    // "07pict", number 760 gives "760pict".
    buffer[0] = '\0';
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e || e->number == 0)
        return buffer;
    if (!e->online && e->format_version >= 26 && e->format_version <= 163)
        std::strcpy(buffer, "pictbml");
    else
        std::snprintf(buffer, 32, "%.2dpict", e->number);
    return buffer;
}

// Kind 1 names the file after number, any other kind after alt_number. With number 5 and
// alt_number 105 that gives "05data" or "105data".
char* xl_data_name(int index, int kind, char* buffer)
{
    buffer[0] = '\0';
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return buffer;
    if (e->number == 0)
        std::strcpy(buffer, "data");
    else
        std::snprintf(buffer, 32, "%.2ddata", kind == 1 ? e->number : e->alt_number);
    return buffer;
}

char* xl_cimmut_name(int index, int kind, char* buffer)
{
    buffer[0] = '\0';
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return buffer;
    if (e->number == 0)
        std::strcpy(buffer, "cimmut");
    else
        std::snprintf(buffer, 32, "%.2dcimmut", kind == 1 ? e->number : e->alt_number);
    return buffer;
}

// Unlike the data and title names, database 0 has no special form here and gives "00mutato".
char* xl_mutato_name(int index, char* buffer)
{
    buffer[0] = '\0';
    if (xl_catalog_entry* e = XlStateEntry(index))
        std::snprintf(buffer, 32, "%.2dmutato", e->number);
    return buffer;
}

// The name depends on format_version: up to 9 it is "datum", from 10 to 15 "62datum", from 16 on
// "62datum.dat". Part matters only in the last range and only for split databases: number 62 with
// part 2 gives "62datum.da2", with part 1 still "62datum.dat".
char* xl_datum_name(int index, int part, char* buffer)
{
    buffer[0] = '\0';
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e)
        return buffer;
    if (e->format_version <= 9)
        std::strcpy(buffer, "datum");
    else if (e->format_version <= 15)
        std::snprintf(buffer, 32, "%.2ddatum", e->number);
    else if ((part == 2 || part == 3) && xl_is_split_datum(index))
        std::snprintf(buffer, 32, "%.2ddatum.da%d", e->number, part);
    else
        std::snprintf(buffer, 32, "%.2ddatum.dat", e->number);
    return buffer;
}

char* xl_datum_ver_name(int index, char* buffer)
{
    buffer[0] = '\0';
    if (xl_catalog_entry* e = XlStateEntry(index))
        std::snprintf(buffer, 32, "%.2ddatum.ver", e->number);
    return buffer;
}

// Same stem as the .idx and .dat files that xl_prepare_folders creates.
const char* xl_comment_name()
{
    return "comment16";
}

// ---- Date file and lock file ----------------------------------------------------------------

int xl_read_date_file(int index, const char* folder, int part)
{
    // Folder and name are joined directly, so the folder must end in '/'. Returns -1 when the file
    // is missing or cannot be opened, and also when a later step fails, though the label has been
    // set by then.
    xl_catalog_entry* e = XlStateEntry(index);
    if (!e || !folder)
        return -1;
    char name[32];
    char path[IO_PATH_CAP];
    if (io_snprintf(path, IO_PATH_CAP, "%s%s", folder, xl_datum_name(index, part, name)) >= IO_PATH_CAP ||
        io_exists(path) != 0)
        return -1;
    io_file* file = io_fopen(path, "rt", 0);
    if (!file)
        return -1;
    char line[IO_PATH_CAP];
    if (!io_fgets(line, IO_PATH_CAP, file))
        line[0] = '\0';
    // Whatever follows '#' is not part of the label: "2001#x" leaves "2001". An empty file gives
    // an empty label, not an error.
    if (char* hash = std::strchr(line, '#'))
        *hash = '\0';
    xl_set_date_label(index, line);
    int result = 0;
    // Only online databases carry a version, cut to 5 characters. It comes from the second line of
    // the date file, and the first line of the .ver file replaces it if that file exists, even
    // when the line is empty.
    if (e->online) {
        e->datum_version[0] = '\0';
        if (io_fgets(line, IO_PATH_CAP, file)) {
            XlStateCutLine(line);
            io_snprintf(e->datum_version, sizeof e->datum_version, "%.5s", line);
        }
        char verName[32];
        char verPath[IO_PATH_CAP];
        if (io_snprintf(verPath, IO_PATH_CAP, "%s%s", folder, xl_datum_ver_name(index, verName)) < IO_PATH_CAP &&
            io_exists(verPath) == 0) {
            io_file* ver = io_fopen(verPath, "rt", 0);
            if (!ver) {
                result = -1;
            } else {
                if (!io_fgets(line, IO_PATH_CAP, ver))
                    line[0] = '\0';
                XlStateCutLine(line);
                io_snprintf(e->datum_version, sizeof e->datum_version, "%.5s", line);
                if (io_fclose(ver) != 0)
                    result = -1;
            }
        }
    }
    if (io_fclose(file) != 0)
        result = -1;
    return result;
}

// Returns 0 when locked, 1 on failure and 2 when this entry already holds a lock, which is then
// left as it is.
int xl_lock_database(xl_catalog_entry* entry, const char* lockPath)
{
    if (!entry)
        return 1;
    if (entry->lock_fd != -1)
        return 2;
    std::string native;
    if (!lockPath || !io_native_path(lockPath, native))
        return 1;
    // Writable when it can be, so that the lock excludes every other holder; a read-only file
    // (installation medium) takes a shared lock.
    int fd = open(native.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat st;
    // The folder test is needed because a folder can be opened read-only and would get this far.
    bool locked = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    // Locks the file byte by byte and stops at the first byte refused. An empty file has no byte
    // to lock and still counts as locked.
    for (off_t pos = 0; locked && pos < st.st_size; ++pos)
        locked = io_lock_range(fd, long(pos), 1) == 0;
    if (!locked) {
        // Closing also gives up the bytes locked before the refusal, so a failed attempt leaves
        // nothing held.
        close(fd);
        entry->lock_fd = -1;
        return 1;
    }
    // The entry now owns the descriptor; it has to stay open as long as the lock is wanted, and
    // the entry's destructor closes it.
    entry->lock_fd = fd;
    return 0;
}
