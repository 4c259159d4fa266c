// Subject lists: the reader of the scrambled ".lst" files with their ".ptr" offsets and ".abc"
// collation, the collation comparison, the text conversions of full-text terms and the merge
// of the list files with the "Subjects" terms of the full-text indexes.
#include "legaldb/LegalDbContents.h"

#include "platform/CodePages.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Default allocator of the reader's operation table. A block from it must go back through
// XlSubjRelease, because both work on the io_ heap.
void* XlSubjAllocate(size_t size)
{
    return io_malloc(size);
}

void XlSubjRelease(void* block)
{
    io_free(block);
}

// Modes: 'r' reads, 'w' updates an existing file without emptying it and creates a missing one,
// 'c' starts with an empty file in each case. An unknown mode gives null, which callers treat like
// a failed open.
io_file* XlSubjOpen(const char* path, char mode)
{
    switch (mode) {
    case 'r': return io_fopen(path, "rb", 0);
    case 'w': return io_fopen(path, io_exists(path) == 0 ? "r+b" : "w+b", 0);
    case 'c': return io_fopen(path, "w+b", 4096);
    default: return nullptr;
    }
}

int XlSubjClose(io_file* file)
{
    return io_fclose(file);
}

// Returns the offset itself on success and -1 on failure, so callers test for a negative result
// and not for nonzero. Offsets beyond INT32_MAX are refused here, because the cast to int32_t
// below would otherwise turn them into a different position.
long XlSubjSeek(io_file* file, long offset)
{
    if (offset < 0 || offset > INT32_MAX) {
        io_fseek_refused(file);
        return -1;
    }
    return io_fseek(file, int32_t(offset), SEEK_SET) == 0 ? offset : -1;
}

size_t XlSubjRead(io_file* file, void* buffer, size_t count)
{
    return io_fread(buffer, 1, count, file);
}

long XlSubjSize(const char* path)
{
    return io_filesize(path);
}

struct XlSubjReader
{
    io_file* lst = nullptr;
    io_file* ptr = nullptr;
    io_file* abc = nullptr;
    char* line = nullptr;
    // Number of the line now held unscrambled in the buffer, -1 when the buffer holds nothing
    // usable.
    int bufferLine = -1;
    // Number of the line after which the .lst file is positioned, -1 when the position is unknown
    // and the next read has to go through the .ptr file.
    int lastLine = -1;
    // Catalog index of the database whose list xl_open_db_lst chose last. xl_open_lst does not
    // touch it.
    int owner = -1;
    // One weight per byte value; a weight of 0 makes the comparison ignore the character.
    unsigned char collation[256] = {};
};

// All functions of the list share this one reader, so opening a second list ends the use of the
// first.
XlSubjReader& XlSubj()
{
    static XlSubjReader reader;
    return reader;
}

// Takes the pointer by reference and nulls it, so that closing again does nothing and the null
// tests in xl_lst_read_line notice a closed list.
void XlSubjCloseFile(io_file*& file)
{
    if (file) {
        xl_lst_ops.close(file);
        file = nullptr;
    }
}

// Reads one line of at most XL_LST_LINE bytes; the rest of a longer line is skipped so that the
// next read starts at the next line.
bool XlSubjGetLine(io_file* file, char* buffer)
{
    // One more than the line limit, because io_fgets needs room for the terminator. The buffer
    // must therefore have XL_LST_LINE + 1 bytes.
    if (!io_fgets(buffer, XL_LST_LINE + 1, file))
        return false;
    const size_t length = std::strlen(buffer);
    // A full buffer without a line feed means that the rest of the line, or at least its line
    // feed, is still unread. Left there, it would be returned as the next line and shift the line
    // numbers of the sequential reads.
    if (length == XL_LST_LINE && buffer[length - 1] != '\n') {
        int c;
        while ((c = std::fgetc(file->stream)) != EOF && c != '\n') {
        }
    }
    return true;
}

// A full-text term as a heading: code page 1250, the list files' code, quotes restored.
void XlSubjHeading(const char16_t* term, char* heading)
{
    // The heading buffer must hold 512 bytes. The conversion comes first because the two later
    // steps work in place on single bytes; a null term gives an empty heading.
    xl_wide_to_cp1250(term ? term : u"", heading, 512);
    xl_map_chars(heading);
    xl_unquote_term(heading);
}

} // namespace

xl_file_ops xl_default_file_ops()
{
    return {XlSubjAllocate, XlSubjRelease, XlSubjOpen, XlSubjClose, XlSubjSeek, XlSubjRead, XlSubjSize};
}

// Replace this table only while no list is open: open files and the line buffer are given back
// through whatever table is set at that time. Lines are read with io_fgets directly, so a replaced
// open still has to return a real io_file.
xl_file_ops xl_lst_ops = xl_default_file_ops();

// Gives the reader's own array, not a copy; the next successful xl_open_lst or an xl_open_db_lst
// with valid indexes overwrites its contents.
unsigned char* xl_collation_table()
{
    return XlSubj().collation;
}

// Stays -1 until xl_open_db_lst has run for the first time.
int xl_lst_owner()
{
    return XlSubj().owner;
}

// Reverses the XOR in place, at most over length bytes. A zero byte or a carriage return ends the
// text and is replaced by the terminator.
void xl_lst_unscramble(char* line, size_t length)
{
    auto* p = reinterpret_cast<unsigned char*>(line);
    size_t i = 0;
    for (; i < length; ++i) {
        const unsigned char c = p[i];
        if (c == 0 || c == '\r')
            break;
        // These bytes are stored unscrambled. XOR would turn the mask itself into 0, which would
        // cut the string short, and the two other masked values into a carriage return or a line
        // feed.
        if (c == '\n' || c == XL_LST_MASK || c == (XL_LST_MASK ^ '\r') || c == (XL_LST_MASK ^ '\n'))
            continue;
        p[i] = c ^ XL_LST_MASK;
    }
    // Behind the byte at which the processing stopped.
    if (i < length)
        p[i] = 0;
}

// Can be called with nothing open. The owner and the collation survive the close, so
// xl_collate_compare goes on working with the last table.
void xl_close_lst()
{
    XlSubjReader& r = XlSubj();
    XlSubjCloseFile(r.lst);
    XlSubjCloseFile(r.ptr);
    XlSubjCloseFile(r.abc);
    if (r.line) {
        xl_lst_ops.release(r.line);
        r.line = nullptr;
    }
}

// Opens the three files of a list and loads its collation; 0 on success, -1 with everything closed
// again on failure. The folder must end with its separator, because the stem is appended directly.
// The collation argument may be null.
int xl_open_lst(const char* folder, const char* stem, unsigned char* collation)
{
    XlSubjReader& r = XlSubj();
    xl_close_lst();
    // Without this reset, a request for the number last read from the previous list would be
    // answered from the old buffer or position.
    r.bufferLine = r.lastLine = -1;
    char lst[IO_PATH_CAP], ptr[IO_PATH_CAP], abc[IO_PATH_CAP];
    // A name that does not fit is refused, since a truncated path could name a different file.
    if (io_snprintf(lst, IO_PATH_CAP, "%s%s.lst", folder, stem) >= IO_PATH_CAP ||
        io_snprintf(ptr, IO_PATH_CAP, "%s%s.ptr", folder, stem) >= IO_PATH_CAP ||
        io_snprintf(abc, IO_PATH_CAP, "%s%s.abc", folder, stem) >= IO_PATH_CAP || io_exists(lst) != 0)
        return -1;
    r.lst = xl_lst_ops.open(lst, 'r');
    // Each step runs only if the one before it succeeded, so a non-null line buffer further down
    // proves that all three files are open.
    r.ptr = r.lst ? xl_lst_ops.open(ptr, 'r') : nullptr;
    r.abc = r.ptr ? xl_lst_ops.open(abc, 'r') : nullptr;
    if (r.abc)
        r.line = static_cast<char*>(xl_lst_ops.allocate(XL_LST_LINE + 1));
    // Read into a local table first: a short .abc file then leaves the caller's table and the
    // reader's as they were.
    unsigned char table[256];
    if (!r.line || xl_lst_ops.read(r.abc, table, 256) != 256) {
        xl_close_lst();
        return -1;
    }
    if (collation)
        std::memcpy(collation, table, 256);
    std::memcpy(r.collation, table, 256);
    XlSubjCloseFile(r.abc);
    return 0;
}

int xl_lst_read_line(int n)
{
    XlSubjReader& r = XlSubj();
    if (!r.lst || !r.ptr || !r.line || n < 0)
        return -1;
    if (n == r.bufferLine)
        return 0;
    // After a failure neither the buffer nor the file position can be relied on; -1 in both makes
    // the next call seek again.
    auto fail = [&r] {
        r.bufferLine = r.lastLine = -1;
        return -1;
    };
    if (r.lastLine == -1 || (n != r.lastLine + 1 && n != r.lastLine + 2)) {
        unsigned char offset[4];
        if (xl_lst_ops.seek(r.ptr, long(n) * 4) < 0 || xl_lst_ops.read(r.ptr, offset, 4) != 4)
            return fail();
        // The offset is stored with its lowest byte first, so the bytes 10 27 00 00 (hex) give
        // 0x2710, which is 10000. Putting it together bytewise makes it independent of the
        // machine's byte order.
        const uint32_t at = uint32_t(offset[0]) | uint32_t(offset[1]) << 8 | uint32_t(offset[2]) << 16 |
                            uint32_t(offset[3]) << 24;
        if (xl_lst_ops.seek(r.lst, long(at)) < 0)
            return fail();
    } else if (n == r.lastLine + 2) {
        // Reads the line in between only to move past it; the next read overwrites it. This saves
        // the two seeks.
        if (!XlSubjGetLine(r.lst, r.line))
            return fail();
    }
    if (!XlSubjGetLine(r.lst, r.line))
        return fail();
    r.line[XL_LST_LINE] = '\0';
    size_t length = std::strlen(r.line);
    if (length > 0 && r.line[length - 1] == '\n')
        r.line[--length] = '\0'; // the line feed ends the line; it is not part of it
    xl_lst_unscramble(r.line, length);
    r.bufferLine = r.lastLine = n;
    return 0;
}

// Copies the part of line n before the first '#', cut to capacity - 1 characters. A line "bail#12"
// gives "bail", or "bai" with a capacity of 4. The output is emptied first, so after a failed read
// it holds an empty string.
int xl_lst_entry(int n, char* output, int capacity)
{
    if (!output || capacity < 1)
        return -1;
    output[0] = '\0';
    if (xl_lst_read_line(n) != 0)
        return -1;
    const char* line = XlSubj().line;
    int i = 0;
    while (line[i] && line[i] != '#' && i < capacity - 1) {
        output[i] = line[i];
        ++i;
    }
    output[i] = '\0';
    return 0;
}

// Counts lines from the size of the .ptr file alone, four bytes per line: 40 bytes mean 10 lines.
// No list needs to be open; -1 means that the file is missing or its size is unknown.
int xl_lst_count(const char* folder, const char* stem)
{
    char ptr[IO_PATH_CAP];
    if (io_snprintf(ptr, IO_PATH_CAP, "%s%s.ptr", folder, stem) >= IO_PATH_CAP || io_exists(ptr) != 0)
        return -1;
    const long size = xl_lst_ops.size(ptr);
    return size < 0 ? -1 : int(size / 4);
}

// Compares by the weights of the reader's current collation; negative, 0 or positive like strcmp,
// with null taken as empty. The count limits the characters compared on each side, ignored ones
// not included; -1 stands for the length of a.
int xl_collate_compare(const char* a, const char* b, int count)
{
    const unsigned char* table = XlSubj().collation;
    const auto* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    const size_t lengthA = std::strlen(reinterpret_cast<const char*>(pa));
    const size_t lengthB = std::strlen(reinterpret_cast<const char*>(pb));
    const long limit = count == -1 ? long(lengthA) : count;
    // Both texts are walked in place, skipping characters of weight 0: no work buffer.
    long takenA = 0, takenB = 0;
    for (;;) {
        // Skipping comes before the end tests, so that ignored characters at the end of a text do
        // not make it look longer than the other.
        while (*pa && table[*pa] == 0)
            ++pa;
        while (*pb && table[*pb] == 0)
            ++pb;
        const bool endA = !*pa || takenA >= limit;
        const bool endB = !*pb || takenB >= limit;
        // With count -1 the limit stops both texts at the length of a: "tax" against "taxes"
        // arrives here after three equal characters, and the lengths 3 and 5 give -1.
        if (endA && endB)
            return lengthA < lengthB ? -1 : 0;
        if (endA)
            return -1;
        if (endB)
            return 1;
        const int diff = int(table[*pa]) - int(table[*pb]);
        if (diff != 0)
            return diff;
        ++pa, ++pb, ++takenA, ++takenB;
    }
}

// Sorts by whichever collation the reader holds, so the list concerned must be opened before the
// sort and no other one during it.
bool xl_text_less(const subject_item& a, const subject_item& b)
{
    return xl_collate_compare(a.text.c_str(), b.text.c_str(), -1) < 0;
}

// The old text is released before the new one is copied, so text must not point into the record
// itself. If memory runs out, the record is left with an empty text and no exception leaves the
// function.
void xl_set_record_text(subject_item* record, const char* text)
{
    if (!record)
        return;
    record->text.clear();
    record->text.shrink_to_fit();
    if (text) {
        try {
            record->text = text;
        } catch (const std::bad_alloc&) {
            record->text.clear();
        }
    }
}

// Opens the list for a catalog index. An online database uses the list of its partner when that is
// in the catalog. The result is 0 in each case, also when no list could be opened.
int xl_open_db_lst(int index)
{
    int owner = index;
    if (xl_is_online(index) == 1) {
        const int partner = xl_online_partner(index);
        const int partnerIndex = partner >= 0 ? xl_find_index(partner) : -1;
        if (partnerIndex >= 0)
            owner = partnerIndex;
    }
    XlSubj().owner = owner;
    if (xl_valid_index(owner) != 0 || xl_valid_index(index) != 0)
        return 0;
    // Sets the owner's stored collation first, so that comparisons have this table even if the
    // open below fails; a successful open replaces it with the .abc contents.
    std::memcpy(XlSubj().collation, xl_catalog[owner]->collation, 256);
    char stem[64];
    xl_mutato_name(owner, stem);
    // The files come from the owner's folder, but the collation read is stored in the entry that
    // was asked for.
    xl_open_lst(xl_get_cim_dir(owner), stem, xl_catalog[index]->collation);
    return 0;
}

// Writes one byte per UTF-16 unit, at most capacity - 1 of them, and then the terminator: "abcdef"
// with a capacity of 4 gives "abc".
char* xl_wide_to_cp1250(const char16_t* text, char* output, int capacity)
{
    if (!output || capacity < 1)
        return output;
    int length = 0;
    for (const char16_t* p = text ? text : u""; *p && length < capacity - 1; ++p, ++length) {
        const char16_t unit = *p;
        int byte;
        // Typographic quotes and dashes are folded to their plain ASCII forms before the general
        // conversion, because code page 1250 has bytes of its own for several of them.
        if (unit >= 0x2018 && unit <= 0x201B)
            byte = 0x27;
        else if (unit >= 0x201C && unit <= 0x201E)
            byte = 0x22;
        else if (unit >= 0x2010 && unit <= 0x2015)
            byte = 0x2D;
        else
            byte = platform::UnitToCp1250(unit);
        // A negative result marks a unit without a code page 1250 byte; it becomes '?' so that the
        // text keeps its length.
        output[length] = char(byte < 0 ? '?' : byte);
    }
    output[length] = '\0';
    return output;
}

// Translates in place without changing the length. Run it once per text: some result bytes are
// also listed as sources, so a second pass would change them again.
char* xl_map_chars(char* text)
{
    static const unsigned char kXlSubjMap[][2] = {
        {0x84, 0x22}, {0x87, 0xE7}, {0x93, 0x22}, {0x96, 0x2D}, {0x9F, 0x98}, {0xA3, 0x9C}, {0xA5, 0x9D},
        {0xA7, 0x15}, {0xAB, 0xAE}, {0xB0, 0xF8}, {0xB1, 0xF1}, {0xB5, 0xE6}, {0xBA, 0xA7}, {0xBB, 0xAF},
        {0xC1, 0x8F}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC9, 0x90}, {0xCD, 0x8D}, {0xD1, 0xA5}, {0xD3, 0x95},
        {0xD4, 0xA7}, {0xD5, 0xA7}, {0xD6, 0x99}, {0xDA, 0x97}, {0xDB, 0x98}, {0xDC, 0x9A}, {0xDF, 0xE1},
        {0xE1, 0xA0}, {0xE4, 0x84}, {0xE9, 0x82}, {0xEC, 0x8D}, {0xED, 0xA1}, {0xF1, 0xA4}, {0xF2, 0x95},
        {0xF3, 0xA2}, {0xF4, 0x93}, {0xF5, 0x93}, {0xF6, 0x94}, {0xF7, 0xF6}, {0xF9, 0x97}, {0xFA, 0xA3},
        {0xFB, 0x96}, {0xFC, 0x81}, {0xFF, 0x98}};
    // Built once, on the first call: each byte first maps to itself, then the listed pairs
    // override it, so unlisted bytes pass through unchanged.
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>(i);
        for (const auto& entry : kXlSubjMap)
            t[entry[0]] = entry[1];
        return t;
    }();
    if (text) {
        for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
            *p = table[*p];
    }
    return text;
}

// Turns each "&#34" and the one character behind it into a quote, so "&#34;tax&#34;" becomes the
// word in plain quotes. Working in place is possible because the output never gets ahead of the
// input.
void xl_unquote_term(char* text)
{
    if (!text)
        return;
    char* out = text;
    for (const char* in = text; *in;) {
        if (std::strncmp(in, "&#34", 4) == 0) {
            *out++ = '"';
            in += 4;
            if (*in) // the character that follows, never the terminator
                ++in;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// Fills two lists for each installed database that has a .ptr file: lst_list with the lines of the
// list file, and subject_list with those lines merged with the partner's full-text terms. The
// merged list comes from the partner's .mix file if there is one and is computed here otherwise.
// Returns -1 on an unreadable .mix file or an exception, which ends the pass for the remaining
// databases too.
int xl_open_subject_lists()
{
    if (!xl_catalog)
        return 0;
    std::vector<subject_item> work;
    try {
        for (int u = 0; u < xl_catalog_size; ++u) {
            if (xl_valid_index(u) != 0 || xl_catalog[u]->install_state != 0)
                continue;
            xl_catalog_entry* e = xl_catalog[u];
            if (e->online) {
                // Both start as the database itself; if the pair call leaves them different, this
                // online entry is skipped.
                int a = u, b = u;
                xl_partner_pair(u, &a, &b);
                if (a != b)
                    continue;
            }
            char stem[64];
            xl_mutato_name(u, stem);
            const char* folder = xl_get_cim_dir(u);
            char ptr[IO_PATH_CAP];
            if (io_snprintf(ptr, IO_PATH_CAP, "%s%s.ptr", folder, stem) >= IO_PATH_CAP || io_exists(ptr) != 0)
                continue;
            // The partner is given as a database number and has to be turned into a catalog index
            // before use.
            const int concat = xl_concat_partner(u);
            const int partner = concat >= 0 ? xl_find_index(concat) : -1;
            // Without a partner there is no merged list (never a ".mix" of the working folder).
            char mix[IO_PATH_CAP] = "";
            if (partner >= 0) {
                char partnerStem[64];
                xl_mutato_name(partner, partnerStem);
                if (io_snprintf(mix, IO_PATH_CAP, "%s%s.mix", xl_get_cim_dir(partner), partnerStem) >= IO_PATH_CAP)
                    mix[0] = '\0';
            }
            if (!mix[0] || io_exists(mix) != 0) {
                xl_open_lst(folder, stem, e->collation);
                // The count is -1 when it cannot be determined; 0 then leaves the terms as the
                // only source.
                const int n = std::max(0, xl_lst_count(folder, stem));
                e->subject_list.clear();
                e->lst_list.clear();
                e->subject_list.reserve(size_t(n) * 2);
                e->lst_list.reserve(size_t(n) + 1);
                work.clear();
                if (partner >= 0 && xl_has_lucene_index(partner, 1) == 1) {
                    delete xl_searcher;
                    // Nulled after each delete, because the handler at the end deletes the
                    // searcher again if a later step throws.
                    xl_searcher = nullptr;
                    char index[IO_PATH_CAP];
                    io_snprintf(index, IO_PATH_CAP, "%slucene", xl_get_idx_dir(partner));
                    xl_searcher = new KestrinSearcher(index, true);
                    xl_term_list terms = xl_searcher->ListTerms(u"Subjects", u"");
                    delete xl_searcher;
                    xl_searcher = nullptr;
                    char heading[512];
                    for (const xl_term& term : terms) {
                        XlSubjHeading(term.text, heading);
                        work.push_back({-1, heading, {}});
                    }
                    FreeTermList(terms);
                    // The merge below walks both sides once and so needs the terms in the order of
                    // the list's collation, which xl_open_lst has loaded above.
                    std::stable_sort(work.begin(), work.end(), xl_text_less);
                }
                char entry[512];
                int a = 0;
                size_t b = 0;
                bool haveA = a < n && xl_lst_entry(a, entry, 512) == 0;
                // Merge of two sorted sides. Lines "bank", "tax" and terms "court", "tax" give
                // subject_list bank 0, court -1, tax 1, while lst_list gets only bank 0 and tax 1.
                while (haveA || b < work.size()) {
                    // A side that has run out always loses, so the rest of the other one is copied
                    // without a comparison.
                    const int order = !haveA ? 1 : b >= work.size() ? -1 : xl_collate_compare(entry, work[b].text.c_str(), -1);
                    if (order > 0) {
                        // The number -1 marks a heading that has no line in the list file.
                        e->subject_list.push_back({-1, work[b].text, {}});
                        ++b;
                        continue;
                    }
                    e->subject_list.push_back({a, entry, {}});
                    e->lst_list.push_back({a, entry, {}});
                    // A heading found on both sides is stored once, with its line number, so the
                    // matching term is passed over.
                    if (order == 0)
                        ++b;
                    ++a;
                    haveA = a < n && xl_lst_entry(a, entry, 512) == 0;
                }
                work.clear();
                xl_close_lst();
            } else {
                xl_open_lst(folder, stem, e->collation);
                const int n = std::max(0, xl_lst_count(folder, stem));
                e->subject_list.clear();
                e->lst_list.clear();
                e->lst_list.reserve(size_t(n));
                char entry[512];
                for (int i = 0; i < n; ++i) {
                    // A failed read leaves the entry empty, and it is still added, so that the
                    // position in lst_list stays equal to the line number.
                    xl_lst_entry(i, entry, 512);
                    e->lst_list.push_back({i, entry, {}});
                }
                io_file* file = io_fopen(mix, "rb", 0);
                if (!file) {
                    xl_close_lst();
                    return -1;
                }
                char line[1024];
                bool bad = false;
                while (io_fgets(line, sizeof line, file)) {
                    char heading[512];
                    int number = 0;
                    // Each line must be a heading, '#' and a number: "tax#5" gives "tax" and 5.
                    // The width 511 leaves room for the terminator, and an empty heading counts as
                    // a bad line.
                    if (std::sscanf(line, "%511[^#]#%d", heading, &number) != 2) {
                        bad = true;
                        break;
                    }
                    e->subject_list.push_back({number, heading, {}});
                }
                // The close stands first in the condition so that the file is closed for a bad
                // line as well.
                if (io_fclose(file) != 0 || bad) {
                    xl_close_lst();
                    return -1;
                }
                xl_close_lst();
            }
        }
    } catch (...) {
        delete xl_searcher;
        xl_searcher = nullptr;
        xl_close_lst();
        return -1;
    }
    return 0;
}
