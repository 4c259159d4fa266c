// Open-database slots and the current database: slot queries, making a slot current (its files
// opened by kind), the header buffer, search keys and the search tables.
#include "legaldb/LegalDbContents.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a table of open databases addressed by slot number, plus one shared state for the current
// slot: its library file handles, header buffer and converted search terms. A record is put into
// an empty slot and then made current, which closes the previous handles, opens the files its kind
// calls for and rebuilds the search tables. Handles are found by position, so the order of opening
// matters to whoever asks for them by index. Releasing a slot closes and removes its files and, on
// request, frees the record.
struct XlOpenState
{
    // Null marks an empty slot. The table owns its records: xl_release_slot deletes them.
    std::vector<xl_open_db*> slotTable;
    int current = -1;
    // Filled from index 0 without gaps, so an optional file that is absent moves the later ones
    // down by one.
    io_file* files[XL_LIBRARY_FILES] = {};
    // Borrowed, usually from the buffers of a slot. It is never freed through this pointer.
    unsigned char* header = nullptr;
    int headerPos[2] = {};
    int headerSize = 0;
    // -14 stands for "no close date applies".
    int64_t closeDate = -14;
    unsigned char texts[3][XL_SEARCH_RECORD] = {};
    unsigned char textFlags[3][6] = {};
    int textCount = 0;
    unsigned char fields[16][XL_SEARCH_RECORD] = {};
    unsigned char fieldKinds[16][5] = {};
    int fieldCount = 0;
};

XlOpenState& XlOpen()
{
    // A function-local static is built on first use, so the state is ready whenever the first
    // caller arrives.
    static XlOpenState state;
    return state;
}

std::vector<xl_open_db*>& XlOpenSlots()
{
    // The table grows to the present slot count but is not cut when the count drops, so records in
    // higher slots stay reachable for xl_release_open_databases.
    std::vector<xl_open_db*>& slotTable = XlOpen().slotTable;
    const size_t count = size_t(xl_slot_count());
    if (slotTable.size() < count)
        slotTable.resize(count, nullptr);
    return slotTable;
}

// Decides which bytes may belong to a search key; the first byte refused here ends the key. In
// XlOpenRecord the text has already been through xl_map_chars, so the high bytes are in that
// mapping's encoding and not in Windows-1250.
bool XlOpenWord(unsigned char c)
{
    return c == 0x2F || (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || c == 0x81 ||
           c == 0x82 || c == 0x8D || c == 0x8F || c == 0x90 || (c >= 0x93 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA3) ||
           c == 0xA7;
}

// Folds case for keys. Each folded value is itself accepted by XlOpenWord and maps to itself, so
// folding a key again leaves it unchanged.
unsigned char XlOpenKeyMap(unsigned char c)
{
    if (c >= 0x61 && c <= 0x7A)
        return c - 0x20;
    switch (c) {
    case 0x81: return 0x9A;
    case 0x82: return 0x90;
    case 0x93: return 0xA7;
    case 0x94: return 0x99;
    case 0x96: return 0x98;
    case 0xA0: return 0x8F;
    case 0xA1: return 0x8D;
    case 0xA2: return 0x95;
    case 0xA3: return 0x97;
    default: return c;
    }
}

// Opens into the next free library handle; false when the open fails.
bool XlOpenInto(int& next, const char* path, const char* mode)
{
    io_file* file = io_fopen(path, mode, 0);
    if (!file)
        return false;
    // With the handle table full the file is closed again, yet the call still reports success and
    // next stays where it is.
    if (next < XL_LIBRARY_FILES)
        XlOpen().files[next++] = file;
    else
        io_fclose(file);
    return true;
}

bool XlOpenWork(int& next, const std::string& name, const char* mode)
{
    // Work files live in the temporary folder only, never in the working folder.
    char path[IO_PATH_CAP];
    // A length at or above the capacity means the path was cut, and a cut path must not be opened.
    if (!xl_tmp_dir[0] || io_snprintf(path, IO_PATH_CAP, "%s%s", xl_tmp_dir, name.c_str()) >= IO_PATH_CAP)
        return false;
    return XlOpenInto(next, path, mode);
}

// One search record: the key (81 bytes) and the text (at most 80 characters).
void XlOpenRecord(unsigned char* record, const char16_t* text, int mode)
{
    char converted[256];
    xl_wide_to_cp1250(text, converted, 256);
    xl_map_chars(converted);
    // Clearing first gives the zero padding. At most 80 key bytes are copied, so byte 80 stays
    // zero and ends the key before the text begins at 81.
    std::memset(record, 0, XL_SEARCH_RECORD);
    char key[256];
    xl_make_search_key(key, converted, mode);
    std::memcpy(record, key, strnlen(key, 80));
    std::memcpy(record + 81, converted, strnlen(converted, 80));
}

// The slot's header buffer, grown to the library header size.
bool XlOpenHeaderBuffer(xl_open_db* db)
{
    // A header size of zero or less still allocates one byte, so a null result can only mean that
    // memory ran out.
    const int size = std::max(1, xl_header_size());
    if (db->buffers[0] && db->buffer_sizes[0] >= size)
        return true;
    // The shared header pointer is dropped before its buffer is freed, otherwise it would point at
    // released memory.
    if (XlOpen().header == db->buffers[0])
        XlOpen().header = nullptr;
    if (db->buffers[0])
        io_free(db->buffers[0]);
    db->buffers[0] = static_cast<unsigned char*>(io_malloc(size_t(size)));
    // Size 0 after a failed allocation keeps the pair consistent and makes the next call try
    // again.
    db->buffer_sizes[0] = db->buffers[0] ? size : 0;
    return db->buffers[0] != nullptr;
}

} // namespace

int xl_slot_count()
{
    return xl_get_capacities().catalog == XL_SMALL_CATALOG_SLOTS ? XL_SMALL_SLOTS : XL_SLOTS;
}

// On success the table takes ownership, so the record must come from new and the caller must not
// delete it. An occupied slot is refused and not overwritten; on -1 the record stays with the
// caller.
int xl_put_slot(int slot, xl_open_db* record)
{
    std::vector<xl_open_db*>& slotTable = XlOpenSlots();
    if (!record || slot < 0 || slot >= xl_slot_count() || slotTable[size_t(slot)])
        return -1;
    slotTable[size_t(slot)] = record;
    return 0;
}

xl_open_db* xl_get_slot(int slot)
{
    if (slot < 0 || slot >= xl_slot_count())
        return nullptr;
    return XlOpenSlots()[size_t(slot)];
}

// Follows the 0 for good, -1 for bad convention, so it must not be tested as a boolean.
int xl_slot_valid(int slot)
{
    return xl_get_slot(slot) ? 0 : -1;
}

// A missing slot also gives 0, so check the slot first where catalog index 0 has to be told apart.
int xl_slot_catalog_index(int* output, int slot)
{
    const xl_open_db* db = xl_get_slot(slot);
    *output = db ? db->catalog_index : 0;
    return *output;
}

// Three results: 1, 0, or -1 for a missing slot. Compare with 1, because -1 also counts as true.
int xl_slot_is_kind6(int slot)
{
    const xl_open_db* db = xl_get_slot(slot);
    return db ? (db->kind == 6 ? 1 : 0) : -1;
}

int32_t xl_slot_value(int slot)
{
    const xl_open_db* db = xl_get_slot(slot);
    return db ? db->value : -1;
}

// Upper-cases the key inside the record, ASCII letters only, and returns a pointer into it. The
// pointer lasts as long as the record does.
const char* xl_slot_key(int slot)
{
    xl_open_db* db = xl_get_slot(slot);
    if (!db)
        return "";
    // Forces an end so that the loop below cannot run past the array.
    db->key[XL_COMMENT_KEY - 1] = '\0';
    for (char* p = db->key; *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p -= 32;
    }
    return db->key;
}

int xl_current_slot()
{
    return XlOpen().current;
}

io_file* xl_library_file(int i)
{
    return i >= 0 && i < XL_LIBRARY_FILES ? XlOpen().files[i] : nullptr;
}

int xl_header_size()
{
    return XlOpen().headerSize;
}

// Set this before switching to a database: the size decides both how much XlOpenHeaderBuffer
// allocates and how much is read.
void xl_set_header_size(int size)
{
    XlOpen().headerSize = size;
}

int xl_read_header_buffer(unsigned char* buffer, io_file* file)
{
    const int size = XlOpen().headerSize;
    if (!buffer || io_fseek(file, 0, SEEK_SET) != 0)
        return -1;
    // A size of zero or less succeeds without reading; otherwise a short read is a failure.
    return size <= 0 || io_fread(buffer, 1, size_t(size), file) == size_t(size) ? 0 : -1;
}

void xl_set_header_buffer(unsigned char* buffer)
{
    XlOpen().header = buffer;
    XlOpen().headerPos[0] = XlOpen().headerPos[1] = 0;
}

int64_t xl_library_close_date()
{
    return XlOpen().closeDate;
}

// Asking for the slot that is already current returns at once, and keep then has no effect. A kind
// 6 slot only rebuilds the search tables, from fields2, and leaves the current slot and its
// handles alone. Slot -1 goes on to xl_switch_database, which closes everything.
int xl_make_current(int slot, int keep)
{
    if (slot == XlOpen().current && slot != -1)
        return 0;
    xl_open_db* db = xl_get_slot(slot);
    if (!db || db->kind != 6)
        return xl_switch_database(slot, keep);
    xl_build_search_tables(db->fields2, &db->criteria);
    return 0;
}

// A nonzero keep skips the header read and some of the files for kinds 2 and 5; the other kinds
// ignore it. On failure the handles opened so far stay in the shared table, and the next switch
// closes them.
int xl_switch_database(int slot, int keep)
{
    XlOpenState& s = XlOpen();
    for (io_file*& file : s.files) {
        if (file) {
            const int rc = io_fclose(file);
            // Cleared before the result is tested, so a handle whose close failed is not closed a
            // second time.
            file = nullptr;
            if (rc != 0)
                return -1;
        }
    }
    xl_reset_current(slot);
    s.current = slot;
    if (slot == -1)
        return 0;
    xl_open_db* db = xl_get_slot(slot);
    if (!db)
        return -1;
    // These two handles belong to the slot, not to the shared table. They are closed here because
    // the last branch below opens them anew.
    for (io_file*& file : db->files) {
        if (file) {
            io_fclose(file);
            file = nullptr;
        }
    }
    int next = 0;
    if (db->kind == 2) {
        if (!keep && !XlOpenInto(next, db->fourth_path.c_str(), "rb"))
            return -1;
        // io_exists gives 0 for a file that is there. With keep clear and this file present, the
        // fourth path is at 0, this one at 1 and the main file at 2; without it the main file is
        // at 1.
        if (io_exists(db->fifth_path.c_str()) == 0 && !XlOpenInto(next, db->fifth_path.c_str(), "rb"))
            return -1;
        // Mode "w+b" creates or empties the primary work file, so every switch to a kind 2 slot
        // starts it blank.
        if (!XlOpenInto(next, db->main_path.c_str(), "rb") || !XlOpenWork(next, db->primary_work, "w+b"))
            return -1;
        if (io_exists(db->second_path.c_str()) == 0 && !XlOpenInto(next, db->second_path.c_str(), "rb"))
            return -1;
        if (!keep) {
            if (!XlOpenWork(next, db->work[0], "r+b"))
                return -1;
            if (!XlOpenHeaderBuffer(db))
                return -1;
            // files[next - 1] is work[0], which was opened just above. The header has to be read
            // before work[1] is opened, since that moves next on.
            if (xl_read_header_buffer(db->buffers[0], s.files[next - 1]) != 0 || !XlOpenWork(next, db->work[1], "r+b"))
                return -1;
            // Published only after a complete read, so the shared header never shows a partly
            // filled buffer from here.
            xl_set_header_buffer(db->buffers[0]);
        }
    } else if (db->kind == 5) {
        // Positions are fixed for this kind: work[0] at 0, the third path at 1 and, with keep
        // clear, work[1] at 2, which is where the header is read from.
        if (!XlOpenWork(next, db->work[0], "r+b") || !XlOpenInto(next, db->third_path.c_str(), "rb"))
            return -1;
        if (!keep) {
            if (!XlOpenWork(next, db->work[1], "r+b"))
                return -1;
            if (!XlOpenHeaderBuffer(db))
                return -1;
            if (xl_read_header_buffer(db->buffers[0], s.files[next - 1]) != 0)
                return -1;
            xl_set_header_buffer(db->buffers[0]);
        }
    } else {
        char path[IO_PATH_CAP];
        if (!xl_tmp_dir[0])
            return -1; // work files live in the temporary folder only
        if (!db->optional_work.empty()) {
            if (io_snprintf(path, IO_PATH_CAP, "%s%s", xl_tmp_dir, db->optional_work.c_str()) >= IO_PATH_CAP ||
                !(db->files[0] = io_fopen(path, "r+b", 0)))
                return -1;
        }
        // The name is generated once and kept in the record, so later switches reuse the same file
        // and xl_release_slot can remove it.
        if (db->temp_work.empty()) {
            char name[64];
            if (io_tempfile(xl_tmp_dir, name) != 0)
                return -1;
            db->temp_work = name;
        }
        if (io_snprintf(path, IO_PATH_CAP, "%s%s", xl_tmp_dir, db->temp_work.c_str()) >= IO_PATH_CAP ||
            !(db->files[1] = io_fopen(path, "w+b", 0)))
            return -1;
        // These modes do not create files, so the four work files must already exist. They take
        // positions 0 to 3 and the file chosen below takes 4.
        if (!XlOpenWork(next, db->work[0], "r+b") || !XlOpenWork(next, db->work[1], "r+b") ||
            !XlOpenWork(next, db->work[2], "rb") || !XlOpenWork(next, db->work[3], "rb"))
            return -1;
        bool opened;
        // A primary work file wins in both branches. The alternative path matters only when there
        // is none, the slot value is -12 and the flag is 1.
        if (xl_slot_value(slot) == -12 && db->alt_flag == 1)
            opened = !db->primary_work.empty() ? XlOpenWork(next, db->primary_work, "rb")
                                               : XlOpenInto(next, db->alt_third_path.c_str(), "rb");
        else
            opened = !db->primary_work.empty() ? XlOpenWork(next, db->primary_work, "rb")
                                               : XlOpenInto(next, db->third_path.c_str(), "rb");
        if (!opened)
            return -1;
    }
    // Cached files are closed before the selection moves; slots that share a catalog index keep
    // the cache.
    if (xl_current_db != db->catalog_index) {
        xl_close_cached_files();
        xl_select_database(db->catalog_index);
    }
    // The conditional covers the whole "or": either a zero flag or a date value of -12 gives -14.
    s.closeDate = db->close_date_flag == 0 || db->date_value == -12 ? -14 : db->close_date;
    xl_find_comments(slot, xl_slot_key(slot));
    xl_build_search_tables(db->fields1, &db->criteria);
    return 0;
}

// Not a plain query: a true result may have changed the current database, with keep set.
bool xl_slot_current(int slot)
{
    // The slot exists and its data can be made current.
    return xl_get_slot(slot) && xl_make_current(slot, 1) == 0;
}

// With freeSlot zero the record stays in the table, emptied and with kind 0, so the slot still
// counts as occupied. With it nonzero the record is deleted and pointers from xl_get_slot become
// invalid.
void xl_release_slot(int slot, int freeSlot)
{
    xl_open_db* db = xl_get_slot(slot);
    if (!db)
        return;
    for (io_file*& file : db->files) {
        if (file) {
            io_fclose(file);
            file = nullptr;
        }
    }
    // Paths containing "$$$" are treated as temporary and deleted, as is the main file of a kind 3
    // slot. The kind is therefore cleared only after this loop.
    for (const std::string* path : {&db->main_path, &db->second_path, &db->third_path, &db->fourth_path}) {
        if (path->find("$$$") != std::string::npos || (db->kind == 3 && path == &db->main_path))
            io_remove(path->c_str());
    }
    auto removeWork = [](const std::string& name) {
        char path[IO_PATH_CAP];
        // An empty name would make the path the temporary folder itself.
        if (xl_tmp_dir[0] && !name.empty() &&
            io_snprintf(path, IO_PATH_CAP, "%s%s", xl_tmp_dir, name.c_str()) < IO_PATH_CAP)
            io_remove(path);
    };
    removeWork(db->primary_work);
    for (const std::string& name : db->work)
        removeWork(name);
    removeWork(db->optional_work);
    removeWork(db->temp_work);
    xl_reset_current(slot);
    // Detaches the shared header before the loop below frees the buffer behind it.
    if (XlOpen().header == db->buffers[0] && db->buffers[0])
        xl_set_header_buffer(nullptr);
    for (unsigned char*& buffer : db->buffers) {
        if (buffer) {
            io_free(buffer);
            buffer = nullptr;
        }
    }
    for (int32_t& size : db->buffer_sizes)
        size = 0;
    db->kind = 0;
    xl_remove_row_files(slot);
    if (freeSlot) {
        xl_clear_row_cache(slot);
        delete db;
        // Emptying the entry stops xl_get_slot from handing out the deleted record and lets
        // xl_put_slot use the number again.
        XlOpenSlots()[size_t(slot)] = nullptr;
        if (XlOpen().current == slot)
            XlOpen().current = -1;
    }
}

void xl_release_open_databases()
{
    XlOpenState& s = XlOpen();
    // Walks by index because the calls inside can resize the table, which would invalidate
    // iterators.
    for (size_t i = 0; i < s.slotTable.size(); ++i) {
        if (s.slotTable[i])
            xl_close_slot(int(i), 1);
    }
    for (size_t i = 0; i < s.slotTable.size(); ++i) {
        // A slot whose files could not be made current is still freed.
        if (s.slotTable[i])
            xl_release_slot(int(i), 1);
    }
    for (io_file*& file : s.files) {
        if (file) {
            io_fclose(file);
            file = nullptr;
        }
    }
    s.current = -1;
    // Only the pointer is dropped; the buffer was freed together with its slot.
    s.header = nullptr;
    s.closeDate = -14;
}

// Builds a key from the first word: in mode 1 "*abc-12" skips the star, stops at the hyphen and
// gives "ABC". Mode 4, or text without a leading word, gives a single space. The output needs 81
// bytes, 80 for the key and one for the end.
int xl_make_search_key(char* output, const char* text, int mode)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p == ' ' || *p == '*' || *p == '+' || *p == '?')
        ++p;
    int length = 0;
    if (mode != 4) {
        for (; *p && XlOpenWord(*p) && length < 80; ++p)
            output[length++] = char(XlOpenKeyMap(*p));
    }
    if (length == 0)
        output[length++] = ' ';
    output[length] = '\0';
    return 0;
}

// A null argument leaves its table as it was. The result is the text count alone without criteria,
// otherwise texts and fields together.
int xl_build_search_tables(const char16_t (*texts)[XL_FIELD_TEXT], const xl_search_criteria* criteria)
{
    XlOpenState& s = XlOpen();
    if (texts) {
        s.textCount = 0;
        std::memset(s.texts, 0, sizeof s.texts);
        std::memset(s.textFlags, 0, sizeof s.textFlags);
        for (int i = 0; i < 3; ++i) {
            // Empty texts take no record: with texts 0 and 2 filled, they land in records 0 and 1.
            if (!texts[i][0])
                continue;
            char16_t bounded[XL_FIELD_TEXT];
            std::memcpy(bounded, texts[i], sizeof bounded);
            // Works on a copy so that an end can be forced even when the source fills its whole
            // array.
            bounded[XL_FIELD_TEXT - 1] = 0;
            XlOpenRecord(s.texts[s.textCount], bounded, 1);
            unsigned char* flag = s.textFlags[s.textCount];
            // The value is 0x00010002. On a little-endian machine the six flag bytes become 00 02
            // 00 01 00 00; memcpy is used because offset 1 is not aligned.
            const uint32_t value = 2u | (1u << 16);
            flag[0] = 0;
            std::memcpy(flag + 1, &value, 4);
            flag[5] = 0;
            ++s.textCount;
        }
    }
    if (!criteria)
        return s.textCount;
    s.fieldCount = 0;
    std::memset(s.fields, 0, sizeof s.fields);
    std::memset(s.fieldKinds, 0, sizeof s.fieldKinds);
    // Indexed by list number: lists 0 and 3 share kind 2, list 1 has kind 1 and list 2 has kind 0.
    static const int kXlOpenKinds[4] = {2, 1, 0, 2};
    for (int list = 0; list < 4; ++list) {
        for (const xl_search_condition& condition : criteria->lists[list]) {
            // Conditions past the sixteenth are left out without an error.
            if (condition.text.empty() || s.fieldCount >= 16)
                continue;
            XlOpenRecord(s.fields[s.fieldCount], condition.text.c_str(), condition.mode);
            unsigned char* kind = s.fieldKinds[s.fieldCount];
            kind[0] = uint8_t(kXlOpenKinds[list]);
            kind[1] = 0;
            std::memcpy(kind + 2, condition.values, 3);
            ++s.fieldCount;
        }
    }
    return s.fieldCount + s.textCount;
}

// Points into the shared state with rows XL_SEARCH_RECORD bytes apart, and the next build
// overwrites it. The flags from xl_search_text_flags run parallel, six bytes per row.
const unsigned char* xl_search_texts(int* count)
{
    if (count)
        *count = XlOpen().textCount;
    return &XlOpen().texts[0][0];
}

const unsigned char* xl_search_text_flags()
{
    return &XlOpen().textFlags[0][0];
}

const unsigned char* xl_search_fields(int* count)
{
    if (count)
        *count = XlOpen().fieldCount;
    return &XlOpen().fields[0][0];
}

// Five bytes per row, in the same order as the records from xl_search_fields.
const unsigned char* xl_search_field_kinds()
{
    return &XlOpen().fieldKinds[0][0];
}
