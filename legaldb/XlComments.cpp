// User comments: the index and text records of "comment16.idx"/".dat", the one-time
// conversion of the older "comment.idx"/".dat" and the lookup of a document's comments.
#include "legaldb/LegalDbContents.h"

#include <algorithm>
#include <cstring>

namespace {

// The vector is built on the first call and then kept for the whole run. xl_find_comments refills
// it, and xl_comment_hits hands out its storage.
std::vector<int32_t>& XlCommHits()
{
    static std::vector<int32_t> hits;
    return hits;
}
int xl_comment_hit_count = 0;

int32_t XlCommLe32(const unsigned char* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void XlCommPut32(unsigned char* p, int32_t value)
{
    const auto v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool XlCommSeek(io_file* file, long offset)
{
    // io_fseek takes a 32-bit offset, so one outside that range goes to io_fseek_refused and the
    // cast below never wraps.
    if (offset < 0 || offset > INT32_MAX)
        return io_fseek_refused(file) == 0;
    return io_fseek(file, int32_t(offset), SEEK_SET) == 0;
}

// Path of a file of the comment folder: xl_tmp_dir + "comment/" + name.
bool XlCommPath(char* buffer, const char* name)
{
    // An empty xl_tmp_dir fails, and so does a path that would be cut at IO_PATH_CAP.
    return xl_tmp_dir[0] && io_snprintf(buffer, IO_PATH_CAP, "%scomment/%s", xl_tmp_dir, name) < IO_PATH_CAP;
}

} // namespace

// Each output may be null and is then skipped. A position past the last whole record makes the
// read fail and gives -1, with no output touched.
int xl_read_old_comment_index(int i, int* number, char* key, int32_t* record, io_file* file)
{
    unsigned char raw[XL_OLD_COMMENT_INDEX];
    if (i < 0 || !XlCommSeek(file, long(i) * XL_OLD_COMMENT_INDEX) || io_fread(raw, sizeof raw, 1, file) != 1)
        return -1;
    if (number)
        *number = raw[0];
    if (key) {
        std::memcpy(key, raw + 1, XL_OLD_COMMENT_KEY);
        // The last key byte is given up for the terminator, because a stored key may fill its
        // whole field.
        key[XL_OLD_COMMENT_KEY - 1] = '\0';
    }
    if (record)
        *record = XlCommLe32(raw + 14);
    return 0;
}

int xl_read_comment_index(int i, int16_t* number, char* key, int32_t* record, io_file* file)
{
    unsigned char raw[XL_COMMENT_INDEX];
    if (i < 0 || !XlCommSeek(file, long(i) * XL_COMMENT_INDEX) || io_fread(raw, sizeof raw, 1, file) != 1)
        return -1;
    if (number)
        *number = int16_t(raw[0] | raw[1] << 8);
    if (key) {
        std::memcpy(key, raw + 2, XL_COMMENT_KEY);
        key[XL_COMMENT_KEY - 1] = '\0';
    }
    if (record)
        *record = XlCommLe32(raw + 1027);
    return 0;
}

long xl_old_comment_index_count(io_file* file)
{
    const long size = io_fsize(file);
    // The division drops an incomplete record at the end of the file.
    return size < 0 ? -1 : size / XL_OLD_COMMENT_INDEX;
}

long xl_comment_index_count(io_file* file)
{
    const long size = io_fsize(file);
    return size < 0 ? -1 : size / XL_COMMENT_INDEX;
}

int xl_read_old_comment_text(int i, char* buffer, io_file* file)
{
    // Only the low 24 bits of the index choose the text record, so the offset cannot be negative.
    const long offset = long(uint32_t(i) & 0xFFFFFF) * XL_OLD_COMMENT_TEXT;
    return XlCommSeek(file, offset) && io_fread(buffer, XL_OLD_COMMENT_TEXT, 1, file) == 1 ? 0 : -1;
}

int xl_write_comment_text(int i, const char* buffer, io_file* file)
{
    const long offset = long(uint32_t(i) & 0xFFFFFF) * XL_COMMENT_TEXT;
    return XlCommSeek(file, offset) && io_fwrite(buffer, XL_COMMENT_TEXT, 1, file) == 1 ? 0 : -1;
}

int xl_write_comment_index(int i, int number, const char* key, int32_t record, io_file* file)
{
    // Starting from zeros terminates a short key and keeps stray memory out of the file. At most
    // XL_COMMENT_KEY - 1 key bytes are copied, so the last byte of the field stays zero.
    unsigned char raw[XL_COMMENT_INDEX] = {};
    raw[0] = uint8_t(number);
    raw[1] = uint8_t(number >> 8);
    if (key) {
        const size_t length = strnlen(key, XL_COMMENT_KEY - 1);
        std::memcpy(raw + 2, key, length);
    }
    XlCommPut32(raw + 1027, record);
    if (i < 0 || !XlCommSeek(file, long(i) * XL_COMMENT_INDEX))
        return -1;
    return io_fwrite(raw, sizeof raw, 1, file) == 1 ? 0 : -1;
}

// Copies each old record to the same position in the new pair, so record i of the index still goes
// with text i. Without an old index there is nothing to convert, and 0 is returned before any new
// file is created.
int xl_convert_comments()
{
    char oldIdx[IO_PATH_CAP], oldDat[IO_PATH_CAP], newIdx[IO_PATH_CAP], newDat[IO_PATH_CAP];
    char idxName[64], datName[64];
    io_snprintf(idxName, sizeof idxName, "%s.idx", xl_comment_name());
    io_snprintf(datName, sizeof datName, "%s.dat", xl_comment_name());
    if (!XlCommPath(oldIdx, "comment.idx") || !XlCommPath(oldDat, "comment.dat") || !XlCommPath(newIdx, idxName) ||
        !XlCommPath(newDat, datName))
        return -1;
    if (io_exists(oldIdx) != 0)
        return 0;
    // "w+b" empties an existing new pair, so a repeated conversion starts from the beginning. If
    // one open fails, the others are still closed below.
    io_file* files[4] = {io_fopen(oldIdx, "rb", 0), io_fopen(oldDat, "rb", 0), io_fopen(newIdx, "w+b", 0),
                         io_fopen(newDat, "w+b", 0)};
    bool good = files[0] && files[1] && files[2] && files[3];
    if (good) {
        const long count = xl_old_comment_index_count(files[0]);
        good = count >= 0;
        char oldText[XL_OLD_COMMENT_TEXT];
        char newText[XL_COMMENT_TEXT];
        char key[XL_OLD_COMMENT_KEY];
        for (long i = 0; good && i < count; ++i) {
            int number = 0;
            int32_t record = 0;
            good = xl_read_old_comment_index(int(i), &number, key, &record, files[0]) == 0 &&
                   xl_read_old_comment_text(int(i), oldText, files[1]) == 0;
            if (!good)
                break;
            // Clearing on each pass keeps the tail of a longer previous text out of this record.
            // The old text may fill its record without a terminator, hence strnlen.
            std::memset(newText, 0, sizeof newText);
            std::memcpy(newText, oldText, strnlen(oldText, sizeof oldText));
            good = xl_write_comment_index(int(i), number, key, record, files[2]) == 0 &&
                   xl_write_comment_text(int(i), newText, files[3]) == 0;
        }
    }
    for (io_file* file : files) {
        // Buffered output may fail only when it is flushed at closing, so a failed close fails the
        // conversion too.
        if (file && io_fclose(file) != 0)
            good = false;
    }
    return good ? 0 : -1;
}

// Scans the whole index for records with this key whose number is that of the slot's database or
// of its partner. The hits replace those of the previous lookup.
int xl_find_comments(int slot, const char* key)
{
    int index = 0;
    xl_slot_catalog_index(&index, slot);
    int first = index, second = index;
    xl_partner_pair(index, &first, &second);
    const int a = xl_get_number(first), b = xl_get_number(second);
    std::vector<int32_t>& hits = XlCommHits();
    // At least one element is kept, so the storage is never empty after a lookup.
    const int capacity = std::max(1, xl_get_capacities().table[7]);
    hits.assign(size_t(capacity), 0);
    // Reset before the file is opened, so a lookup that cannot open it leaves no old hits behind.
    xl_comment_hit_count = 0;
    char path[IO_PATH_CAP], name[64];
    io_snprintf(name, sizeof name, "%s.idx", xl_comment_name());
    if (!XlCommPath(path, name))
        return -1;
    io_file* file = io_fopen(path, "rb", 0);
    if (!file)
        return -1;
    const long count = xl_comment_index_count(file);
    char recordKey[XL_COMMENT_KEY];
    for (long i = 0; i < count; ++i) {
        int16_t number = 0;
        int32_t record = 0;
        if (xl_read_comment_index(int(i), &number, recordKey, &record, file) != 0) {
            io_fclose(file);
            return -1;
        }
        // Records numbered 58 or 758 count as 57 or 757, so they are found through those
        // databases.
        int n = number;
        if (n == 58)
            n = 57;
        else if (n == 758)
            n = 757;
        // Hits beyond the capacity are not stored.
        if ((n == a || n == b) && key && std::strcmp(recordKey, key) == 0 && xl_comment_hit_count < capacity)
            hits[size_t(xl_comment_hit_count++)] = record;
    }
    if (io_fclose(file) != 0)
        return -1;
    if (xl_open_db* db = xl_get_slot(slot))
        db->comment_count = xl_comment_hit_count;
    return 0;
}

// The pointer holds until the next xl_find_comments, which may move the storage. Only the first
// count elements are hits; the rest are zero.
const int32_t* xl_comment_hits(int* count)
{
    if (count)
        *count = xl_comment_hit_count;
    return XlCommHits().data();
}
