// The title pass: the header of every database's title index, its date file, the second title
// index, the version limit, the pair rules and the compaction of the catalog.
#include "legaldb/LegalDb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Allocates with io_malloc because the folder strings of an entry are released with io_free.
// Returns null when memory runs out.
char* XlTitleDup(const char* text)
{
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(io_malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// The first entry with the number, or null.
xl_catalog_entry* XlTitleFind(int number)
{
    const int index = xl_find_index(number);
    return index >= 0 ? xl_catalog[index] : nullptr;
}

// Only marks the entry with -1. It keeps its place until the compaction at the end of the pass, so
// catalog indexes stay valid meanwhile.
void XlTitleDrop(int number)
{
    if (xl_catalog_entry* e = XlTitleFind(number))
        e->number = -1;
}

// The entry's own title folder: cim_dir, else base_dir.
const char* XlTitleFolder(const xl_catalog_entry* e)
{
    return e->cim_dir ? e->cim_dir : (e->base_dir ? e->base_dir : "");
}

// Reads the header of the title index; false when the entry is newer than the program accepts.
bool XlTitleReadHeader(int index, const char* folder)
{
    xl_catalog_entry* e = xl_catalog[index];
    char name[32];
    char path[IO_PATH_CAP];
    // Stays -1 when the title index cannot be opened; the entry is then not rejected here.
    e->format_version = -1;
    if (io_snprintf(path, IO_PATH_CAP, "%s%s.mn1", folder, xl_cimmut_name(index, 1, name)) >= IO_PATH_CAP)
        return true;
    io_file* file = io_fopen_quiet(path, "rt", 0);
    if (!file)
        return true;
    char header[127] = {};
    if (!io_fgets(header, sizeof header, file))
        header[0] = '\0';
    int first = 0, version = 0;
    // Skips a hexadecimal field and takes the second decimal number: "1F 2 140" gives version 140.
    // A header without both numbers, an empty one included, counts as version 69.
    e->format_version = std::sscanf(header, "%*x %d %d", &first, &version) == 2 ? version : 69;
    // Before version 74 the header is not asked for a count; title_count takes the size of the
    // file, limited to what an int32_t holds.
    if (e->format_version < 74) {
        const long size = io_fsize(file);
        e->title_count = size < 0 ? 0 : int32_t(std::min(size, long(INT32_MAX)));
    } else {
        long count = 0;
        // From version 74 on the count stands behind the '#': "1F 2 140 # 2500" gives 2500. A
        // header without it gives 0.
        e->title_count = std::sscanf(header, "%*[^#] # %ld", &count) == 1 ? int32_t(count) : 0;
    }
    io_fclose(file);
    // An entry with special_flag set is accepted whatever its version.
    return !(e->special_flag == 0 && e->format_version > xl_max_format_version);
}

// Looks for a second title index in the entry's folder, named with the number plus 20: database 5
// has "25cimmut.mn1". Needs format_version, so the header of the first index must have been read
// before.
void XlTitleSecondPart(int index, bool& tooNew)
{
    xl_catalog_entry* e = xl_catalog[index];
    char name[32];
    if (e->number == 0)
        std::strcpy(name, "cimmut");
    else
        std::snprintf(name, sizeof name, "%.2dcimmut", e->number + 20);
    // Without a second index the alternative number is the entry's own.
    e->alt_number = e->number;
    char path[IO_PATH_CAP];
    if (io_snprintf(path, IO_PATH_CAP, "%s%s.mn1", XlTitleFolder(e), name) >= IO_PATH_CAP || io_exists(path) != 0)
        return;
    e->has_second_pair = 1;
    e->alt_number = e->number + 20;
    io_file* file = io_fopen(path, "rt", 0);
    if (!file)
        return;
    char header[40] = {};
    if (!io_fgets(header, sizeof header, file))
        header[0] = '\0';
    int value = 0;
    if (std::sscanf(header, "%*x %*d %d", &value) == 1)
        e->alt_header_value = value;
    io_fclose(file);
    if (e->special_flag == 0 && e->format_version > xl_max_format_version) {
        tooNew = true;
        return;
    }
    // From format 140 on, the second index counts only if its header value is at least 173. With
    // 172 the pair is undone and alt_number goes back to the entry's own number.
    if (e->format_version >= 140 && e->alt_header_value < 173) {
        e->has_second_pair = 0;
        e->alt_number = e->number;
    }
}

// Önkormányzat in the CWI-2 code page.
constexpr char kXlTitleOnkormanyzat[] = "\x99nkorm\xA0nyzat";

// Drops databases that depend on a missing one or are replaced by another. It compares format
// versions and install states, so it can run only after the loop of the pass has read all the
// headers.
void XlTitlePairRules(int skip66)
{
    auto has = [](int number) { return XlTitleFind(number) != nullptr; };
    xl_catalog_entry* one = nullptr;
    // Database 3 stays only beside a database 1 of exactly the same format version.
    if (xl_catalog_entry* three = XlTitleFind(3)) {
        one = XlTitleFind(1);
        if (!one || one->format_version != three->format_version)
            three->number = -1;
    }
    if (has(16) && !has(1))
        XlTitleDrop(16);
    if (has(18) && !has(57))
        XlTitleDrop(18);
    if (xl_flag_current != 1) {
        // Databases 30 and 32 need a database 1 that is at least as new: with 1 at version 140,
        // version 140 stays and 150 is dropped.
        for (int number : {30, 32}) {
            if (xl_catalog_entry* e = XlTitleFind(number)) {
                one = XlTitleFind(1);
                if (!one || one->format_version < e->format_version)
                    e->number = -1;
            }
        }
        if (xl_catalog_entry* e = XlTitleFind(98)) {
            if (std::strcmp(e->name, kXlTitleOnkormanyzat) == 0)
                e->number = -1;
        }
    }
    if (has(61) && has(13))
        XlTitleDrop(13);
    if (has(62) && has(14))
        XlTitleDrop(14);
    // A skip66 of 1 keeps database 66 even without database 1.
    if (skip66 != 1 && has(66) && !has(1))
        XlTitleDrop(66);
    // Each pair names the replacing database first and the replaced one second. The second is
    // dropped only if the first is installed and has a load_tag of 0.
    const int pairs[3][2] = {{307, 303}, {305, 301}, {304, 302}};
    for (const auto& pair : pairs) {
        xl_catalog_entry* newer = XlTitleFind(pair[0]);
        xl_catalog_entry* older = XlTitleFind(pair[1]);
        if (newer && older && newer->load_tag == 0 && newer->install_state == 0) {
            older->number = -1;
            older->install_state = 1;
        }
    }
}

} // namespace

// Completes each installed entry, then applies the pair rules and compacts the catalog. Returns 1
// as soon as an entry is too new; the rules and the compaction are then left out, while changes
// already made to entries remain. Otherwise returns 0.
int xl_title_pass(int skip66, int useBase)
{
    for (int index = 0; index < xl_catalog_size; ++index) {
        xl_catalog_entry* e = xl_catalog[index];
        if (e->number == -1 || e->install_state != 0)
            continue;
        // 1. The base folder defaults to the collection.
        if (!e->base_dir) {
            char folder[IO_PATH_CAP];
            io_snprintf(folder, IO_PATH_CAP, "%s", xl_collection_dir);
            // Adds the separator only if there is room for one more character, since file names
            // are appended directly to the folder.
            if (std::strlen(folder) < size_t(IO_PATH_CAP - 1))
                io_add_backslash(folder);
            e->base_dir = XlTitleDup(folder);
        }
        // Without a base folder there is no medium to compare with, so step 2 is switched off for
        // the entry.
        if (!e->base_dir || !e->base_dir[0])
            e->cdrom = 0;
        char name[32];
        xl_cimmut_name(index, 1, name);
        // 2. A database whose installed title index differs from the medium's is read from
        // the medium.
        int medium = 0;
        if (e->cdrom == 1) {
            char onMedium[IO_PATH_CAP], installed[IO_PATH_CAP];
            io_snprintf(onMedium, IO_PATH_CAP, "%s%s.mn1", e->base_dir, name);
            io_snprintf(installed, IO_PATH_CAP, "%s%s.mn1", XlTitleFolder(e), name);
            medium = xl_same_size(onMedium, installed);
            if (medium != 0) {
                // Each folder gets its own copy of the base folder, because the strings are
                // released one by one. From here on XlTitleFolder leads to the medium.
                for (char** text : {&e->cim_dir, &e->dat_dir, &e->idx_dir, &e->dic_dir}) {
                    if (*text)
                        io_free(*text);
                    *text = XlTitleDup(e->base_dir);
                }
            }
        }
        // 3. The header of the title index.
        if (!XlTitleReadHeader(index, useBase == 1 ? e->base_dir : XlTitleFolder(e)))
            return 1;
        // 4. The date file.
        if (xl_read_date_file(index, XlTitleFolder(e), xl_datum_part) != 0) {
            // A failed date file drops only this entry; the pass goes on with the next one.
            e->number = -1;
            continue;
        }
        // Database 0 takes its name from the date label, at most 12 characters of it, so this has
        // to follow the reading of the date file.
        if (e->number == 0) {
            io_snprintf(e->name, XL_NAME_CAP, "CD-lemez %.12s", e->date_label);
            io_snprintf(e->short_name, XL_NAME_CAP, "%s", "CD-lemez");
        }
        // 5. Missing on the medium.
        if (medium == -2 && e->number != 0) {
            // The result -2 of the size comparison is the case missing on the medium; database 0
            // is exempt.
            e->number = -1;
            continue;
        }
        // 6. The second part.
        bool tooNew = false;
        XlTitleSecondPart(index, tooNew);
        if (tooNew)
            return 1;
    }

    XlTitlePairRules(skip66);

    // Entries in use keep their order at the front; dropped and free ones are reset and follow.
    for (int i = 0; i < xl_catalog_size; ++i) {
        if (xl_catalog[i]->number == -1)
            xl_reset_entry(xl_catalog[i]);
    }
    // Moves the pointers and not the entries: a pointer to an entry keeps naming it, but a catalog
    // index taken before the pass may name another one afterwards.
    std::stable_partition(xl_catalog, xl_catalog + xl_catalog_size,
                          [](const xl_catalog_entry* e) { return e->number != -1; });
    return 0;
}
