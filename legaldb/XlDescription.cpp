// The description files of the installation: folders, catalog entries, and the calendar of
// their close dates.
#include "legaldb/LegalDb.h"

#include "core/DayCalendar.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Lines are read up to 1074 characters; a longer line is cut there and its rest skipped, so
// that the rest never reads as a line of its own.
constexpr int kXlDescLineCap = 1075;

// Reads one line into buffer; false at the end of the file.
bool XlDescReadLine(io_file* file, char* buffer)
{
    if (!io_fgets(buffer, kXlDescLineCap, file))
        return false;
    const size_t length = std::strlen(buffer);
    // A full buffer without a newline means the line was cut. If it was simply the last line of
    // the file, the loop meets EOF at once.
    if (length == size_t(kXlDescLineCap - 1) && buffer[length - 1] != '\n') {
        int c;
        while ((c = io_fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

// Folders in the files are written with '\'; the library uses '/'.
void XlDescSlashes(char* text)
{
    for (char* p = text; *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
}

// Keywords and YES/NO are matched on this copy, while folders and names are taken from the
// original line to keep their case. The buffer must be as large as the line's. The cast is needed
// because toupper is undefined for negative char values.
void XlDescUpper(const char* line, char* upper)
{
    size_t i = 0;
    for (; line[i]; ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(line[i])));
    upper[i] = '\0';
}

// This is a prefix test, so the order of the branches matters: "BITMAPDIR" also matches
// "BITMAPDIR4", and the longer keyword has to be tried first.
bool XlDescStarts(const char* text, const char* key)
{
    return std::strncmp(text, key, std::strlen(key)) == 0;
}

// The value after "=" (blanks skipped) up to the line end, at most 1024 characters.
bool XlDescValue(const char* line, char* value)
{
    value[0] = '\0';
    // The scan needs at least one character before "=" and one after it, so an empty value returns
    // false. "PROGDIR= C:\App" gives "C:/App". The buffer must hold 1025 bytes.
    if (std::sscanf(line, "%*[^=]= %1024[^\r\n]", value) != 1)
        return false;
    XlDescSlashes(value);
    return true;
}

// Expands, substitutes and closes the folder value; false when the result would not fit.
bool XlDescFolder(char* value, const char* startFolder, bool substFirst, bool backslash)
{
    // The order decides what gets expanded. With the start folder put in first, variables inside
    // it are expanded too; with expansion first, a variable may itself supply the leading
    // STARTDIR.
    if (substFirst) {
        if (!xl_subst_startdir(value, startFolder))
            return false;
        io_expand_vars(value, IO_PATH_CAP - 1);
    } else {
        io_expand_vars(value, IO_PATH_CAP - 1);
        if (!xl_subst_startdir(value, startFolder))
            return false;
    }
    if (backslash) {
        // One byte must stay free for the separator, so a value of IO_PATH_CAP - 1 characters is
        // already too long.
        if (std::strlen(value) >= size_t(IO_PATH_CAP - 1))
            return false;
        io_add_backslash(value);
    }
    return true;
}

// Lines after a DATABASENO line belong to the entry at xl_fill_pos. The result is null while that
// position lies outside the catalog, and the callers then skip the line.
xl_catalog_entry* XlDescCurrent()
{
    return xl_catalog && xl_fill_pos >= 0 && xl_fill_pos < xl_catalog_size ? xl_catalog[xl_fill_pos] : nullptr;
}

// YES → 1, NO → 0, anything else leaves the flag.
void XlDescYesNo(const char* upper, int32_t& flag)
{
    // Five characters are enough to tell the two words from longer ones: "YES,3" equals neither
    // and leaves the flag alone.
    char word[6] = {};
    if (std::sscanf(upper, "%*[^=]= %5s", word) != 1)
        return;
    if (std::strcmp(word, "YES") == 0)
        flag = 1;
    else if (std::strcmp(word, "NO") == 0)
        flag = 0;
}

// Swaps "a,b" into "b,a" wherever both stand as whole numbers.
void XlDescSwapPair(std::string& text, const char* pair, const char* swapped)
{
    // With "104,105" as the pair, "104,105,210" becomes "105,104,210", but "1104,105" stays
    // because a digit stands before the match. The replacement must be as long as the pair, since
    // the search resumes right behind it.
    const size_t length = std::strlen(pair);
    size_t pos = 0;
    while ((pos = text.find(pair, pos)) != std::string::npos) {
        const bool startOk = pos == 0 || !std::isdigit(static_cast<unsigned char>(text[pos - 1]));
        const bool endOk = pos + length >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos + length]));
        if (startOk && endOk) {
            text.replace(pos, length, swapped);
            pos += length;
        } else {
            ++pos;
        }
    }
}

void XlDescAdd(int32_t* list, int32_t& count, int value)
{
    // Numbers beyond XL_MAX_REFS are dropped silently, and duplicates are kept.
    if (count < XL_MAX_REFS)
        list[count++] = value;
}

// The CONCAT partner of a database read so far, or -1.
int XlDescConcatPartner(int number)
{
    // The partner is known only once the other database's CONCAT line has been read, so the result
    // depends on the order of the entries in the files.
    const int index = xl_find_index(number);
    if (index < 0 || !xl_flag_current || !xl_flag_concat)
        return -1;
    const int partner = xl_catalog[index]->concat_number;
    return partner != 0 && partner != -1 ? partner : -1;
}

// Each comma-terminated piece after "=" that reads as a number, handed to add.
template <typename Add>
void XlDescNumberList(const std::string& line, const char* format, Add add)
{
    // Text after the last comma is ignored, so callers append one to the line. "REFERENCE=1,25"
    // plus "," then yields 1 and 25, while a piece without a number is skipped.
    size_t pos = line.find('=');
    if (pos == std::string::npos)
        return;
    ++pos;
    for (;;) {
        const size_t comma = line.find(',', pos);
        if (comma == std::string::npos)
            break;
        const std::string piece = line.substr(pos, comma - pos);
        int number = 0;
        if (std::sscanf(piece.c_str(), format, &number) == 1)
            add(number);
        pos = comma + 1;
    }
}

} // namespace

// Replaces a leading STARTDIR or STARTDRIVE, in capitals only, and leaves other folders as they
// are. The folder buffer must have IO_PATH_CAP bytes. False means the result would not fit.
bool xl_subst_startdir(char* folder, const char* startFolder)
{
    if (!folder || !startFolder)
        return true;
    char result[IO_PATH_CAP];
    if (XlDescStarts(folder, "STARTDIR")) {
        // The 8 skips the word STARTDIR. No separator is put in between: "STARTDIR/db" with start
        // folder "C:/app" gives "C:/app/db".
        if (io_snprintf(result, IO_PATH_CAP, "%s%s", startFolder, folder + 8) >= IO_PATH_CAP)
            return false;
        std::strcpy(folder, result);
    }
    if (XlDescStarts(folder, "STARTDRIVE")) {
        char drive[3];
        io_splitpath(startFolder, drive, nullptr, nullptr, nullptr);
        // Here a '/' is inserted after the drive, so "STARTDRIVEdata" with a start folder on C:
        // gives "C:/data".
        if (io_snprintf(result, IO_PATH_CAP, "%s/%s", drive, folder + 10) >= IO_PATH_CAP)
            return false;
        std::strcpy(folder, result);
    }
    return true;
}

// Adds the databases of one description file to the catalog behind those already there, and sets
// the global folders on the way. Each line is handled alone; what links them is xl_fill_pos, which
// a DATABASENO line moves on. A missing file is not an error, but a file that cannot be opened or
// closed gives -1.
int xl_read_description(const char* path, int low, int high, int forceCdrom, int special, int ignoreCdDrive,
                        int deselect, int tag, int* missing, const char* startFolder)
{
    if (!path)
        return -1;
    if (!startFolder)
        startFolder = "";
    std::string native;
    if (!io_native_path(path, native) || io_exists(path) != 0) {
        // The flag is only ever set here, so the caller has to clear it beforehand.
        if (missing)
            *missing = 1;
        return 0;
    }
    io_file* file = io_fopen(path, "rt", 0);
    if (!file)
        return -1;

    char line[kXlDescLineCap];
    char upper[kXlDescLineCap];
    char value[IO_PATH_CAP];
    while (XlDescReadLine(file, line)) {
        if (line[0] == ';' || line[0] == '#')
            continue;
        XlDescUpper(line, upper);
        // Fetched anew for each line because DATABASENO changes the current entry.
        xl_catalog_entry* e = XlDescCurrent();

        // This word counts anywhere in the line and is tested first, so such a line never reaches
        // the branches below.
        if (std::strstr(upper, "CDDRIVE")) {
            // A value with no room for its closing '/' is refused rather than cut.
            if (ignoreCdDrive || !XlDescValue(line, value) || std::strlen(value) >= size_t(IO_PATH_CAP - 1))
                continue;
            // A bare drive is completed to a root folder: both "D" and "D:" become "D:/".
            if (std::strlen(value) < 3) {
                if (!std::strchr(value, ':'))
                    std::strcat(value, ":/");
                if (!std::strstr(value, ":/"))
                    std::strcat(value, "/");
            }
            io_add_backslash(value);
            std::strcpy(xl_cd_dir, value);
        } else if (XlDescStarts(upper, "PROGDIR")) {
            if (!XlDescValue(line, value))
                continue;
            char folder[IO_PATH_CAP];
            std::strcpy(folder, value);
            if (!XlDescFolder(folder, startFolder, false, true))
                continue;
            // The first PROGDIR becomes the main program folder, and each one is added to the list
            // while there is room.
            if (!xl_prog_dir[0])
                std::strcpy(xl_prog_dir, folder);
            if (xl_prog_dir_count < XL_PROG_DIRS)
                std::strcpy(xl_prog_dirs[xl_prog_dir_count++], folder);
        } else if (XlDescStarts(upper, "REGDIR")) {
            // The first usable REGDIR wins, also across several files, while for the font and
            // bitmap folders below the last line wins.
            if (xl_reg_dir[0] || !XlDescValue(line, value) || !XlDescFolder(value, startFolder, false, true))
                continue;
            std::strcpy(xl_reg_dir, value);
        } else if (XlDescStarts(upper, "FONTOSDIR") || XlDescStarts(upper, "BITMAPDIR4") ||
                   XlDescStarts(upper, "BITMAPDIR3") || XlDescStarts(upper, "BITMAPDIR0")) {
            if (!XlDescValue(line, value) || !XlDescFolder(value, startFolder, false, true))
                continue;
            char* target = XlDescStarts(upper, "FONTOSDIR")    ? xl_fontos_dir
                           : XlDescStarts(upper, "BITMAPDIR4") ? xl_bitmap_dir4
                           : XlDescStarts(upper, "BITMAPDIR3") ? xl_bitmap_dir3
                                                               : xl_bitmap_dir0;
            std::strcpy(target, value);
        } else if (XlDescStarts(upper, "TMPDIR") || XlDescStarts(upper, "INIDIR")) {
            // Unlike the folders above, these two get no closing separator, and the start folder
            // goes in before variables are expanded.
            if (!XlDescValue(line, value) || !XlDescFolder(value, startFolder, true, false))
                continue;
            std::strcpy(XlDescStarts(upper, "TMPDIR") ? xl_tmp_dir : xl_ini_dir, value);
        } else if (XlDescStarts(upper, "DATABASENO")) {
            // The break leaves the line loop, so the rest of the file goes unread, but the folder
            // defaults and the close after the loop still run.
            if (xl_fill_pos >= xl_catalog_size - 1)
                break; // the catalog is full
            int number = -1;
            if (std::sscanf(line, "%*[^=]= %d", &number) != 1)
                number = -1;
            e = xl_catalog[++xl_fill_pos];
            // The slot is taken whatever the number; it stays invisible unless accepted.
            e->number = -1;
            e->deregula = -1;
            e->load_tag = tag;
            // A number from 80 to 98 is accepted only when special is 1. Otherwise reading stops
            // here, with the slot already taken and its number still -1.
            if (number >= 80 && number <= 98) {
                if (special != 1)
                    break;
                e->special_range = 1;
            }
            // A number also passes when it is 700 above the range. With low 1 and high 99, both 25
            // and 725 are accepted and 150 is not. The lines that follow a rejected number still
            // fill its invisible slot.
            if ((number >= low && number <= high) || (number - 700 >= low && number - 700 <= high)) {
                e->number = number;
                e->special_flag = special;
                e->selected = deselect == 1 ? 0 : 1;
                e->ranked = 0;
            }
        } else if (XlDescStarts(upper, "DATABASENAME") || XlDescStarts(upper, "DATABASESHORTNAME") ||
                   XlDescStarts(upper, "DATABASESORTNAME")) {
            if (!e)
                continue;
            // The short and the sort name share one field, so the later line wins.
            char* target = XlDescStarts(upper, "DATABASENAME") ? e->name : e->short_name;
            char text[XL_NAME_CAP] = {};
            if (std::sscanf(line, "%*[^=]= %99[^\r\n]", text) != 1)
                continue;
            if (e->number == 333)
                std::strcpy(text, "Quillon Jogt\xE1r"); // the product's own name
            std::strcpy(target, text);
        } else if (XlDescStarts(upper, "CLOSEDAT")) {
            if (!e)
                continue;
            // With xl_flag_current set, the date in the file is ignored and today is stored, one
            // decimal digit per four bits: 15 March 2024 becomes 0x20240315.
            if (xl_flag_current) {
                io_datetime now;
                io_now(&now);
                e->close_date = int64_t(((now.year / 1000) << 28) | (((now.year / 100) % 10) << 24) |
                                        (((now.year / 10) % 10) << 20) | ((now.year % 10) << 16) |
                                        ((now.month / 10) << 12) | ((now.month % 10) << 8) | ((now.day / 10) << 4) |
                                        (now.day % 10));
            } else {
                unsigned short day = 0;
                // The file gives a day number in hexadecimal, which xl_day_to_bcd turns into the
                // same packed form. "FFEF" yields 0x99991231. An unreadable value leaves the field
                // alone.
                if (std::sscanf(line, "%*[^=]= %hx", &day) == 1)
                    e->close_date = xl_day_to_bcd(day, nullptr, nullptr, nullptr);
            }
        } else if (XlDescStarts(upper, "CIMDIR") || XlDescStarts(upper, "DATDIR") || XlDescStarts(upper, "IDXDIR") ||
                   XlDescStarts(upper, "DICDIR") || XlDescStarts(upper, "BITMAPDIR")) {
            if (!e || !XlDescValue(line, value))
                continue;
            // BITMAPDIR1 has to be tested before the plain BITMAPDIR, which is the fallback. The
            // variants 4, 3 and 0 were taken by the global branch above.
            char** target = XlDescStarts(upper, "CIMDIR")       ? &e->cim_dir
                            : XlDescStarts(upper, "DATDIR")     ? &e->dat_dir
                            : XlDescStarts(upper, "IDXDIR")     ? &e->idx_dir
                            : XlDescStarts(upper, "DICDIR")     ? &e->dic_dir
                            : XlDescStarts(upper, "BITMAPDIR1") ? &e->bitmap_dir1
                                                                : &e->bitmap_dir;
            io_expand_vars(value, IO_PATH_CAP - 1);
            if (*target)
                continue; // the first line wins
            if (!xl_subst_startdir(value, startFolder) || std::strlen(value) >= size_t(IO_PATH_CAP - 1))
                continue;
            io_add_backslash(value);
            const size_t length = std::strlen(value);
            // The entry gets its own heap copy because value is reused by the next line. If the
            // allocation fails, the field stays null and a later line may still fill it.
            if (char* copy = static_cast<char*>(io_malloc(length + 1))) {
                std::memcpy(copy, value, length + 1);
                *target = copy;
            }
        } else if (XlDescStarts(upper, "CDROM") || XlDescStarts(upper, "SELECT") || XlDescStarts(upper, "RANK")) {
            if (!e)
                continue;
            if (XlDescStarts(upper, "CDROM")) {
                XlDescYesNo(upper, e->cdrom);
                // Overrides even "CDROM=NO", but only for an entry that has a CDROM line. The same
                // goes for deselect and SELECT below, though deselect also sets the start value at
                // DATABASENO.
                if (forceCdrom == 1)
                    e->cdrom = 1;
            } else if (XlDescStarts(upper, "SELECT")) {
                XlDescYesNo(upper, e->selected);
                if (deselect == 1)
                    e->selected = 0;
            } else {
                XlDescYesNo(upper, e->ranked);
            }
        } else if (XlDescStarts(upper, "ONLINE")) {
            if (!e)
                continue;
            // Reset first, so a line without a partner number leaves -1 and not the number of an
            // earlier line.
            e->online_number = -1;
            char word[6] = {};
            if (std::sscanf(upper, "%*[^=]= %5s", word) == 1) {
                // The word may carry the start of the partner number, so YES is searched for and
                // not compared. "ONLINE=YES,705" reads as "YES,7", sets the flag, and the scan
                // below then finds 705.
                if (std::strstr(word, "YES"))
                    e->online = 1;
                else if (std::strcmp(word, "NO") == 0)
                    e->online = 0;
            }
            if (const char* yes = std::strstr(upper, "YES,")) {
                int partner = 0;
                if (std::sscanf(yes, "YES, %d", &partner) == 1)
                    e->online_number = partner;
            }
        } else if (XlDescStarts(upper, "DEREGULA")) {
            int number = 0;
            if (e && std::sscanf(line, "%*[^=]= %d", &number) == 1)
                e->deregula = number;
        } else if (XlDescStarts(upper, "REFERENCE")) {
            if (!e)
                continue;
            std::string text = std::string(upper) + ",";
            // Done on the text before it is split, so that 105 enters the list ahead of 104, and
            // 805 ahead of 804.
            XlDescSwapPair(text, "104,105", "105,104");
            XlDescSwapPair(text, "804,805", "805,804");
            // A second REFERENCE line replaces the first one's list.
            e->reference_count = 0;
            XlDescNumberList(text, " %d", [e](int number) {
                XlDescAdd(e->references, e->reference_count, number);
                // The partner goes directly behind its number, so it is among the first to be lost
                // when the list fills up.
                const int partner = XlDescConcatPartner(number);
                if (partner != -1)
                    XlDescAdd(e->references, e->reference_count, partner);
            });
            // These fixed extras follow the numbers from the file. They are added even when
            // already listed, and only if the entry has a REFERENCE line.
            static constexpr int kXlDescMainExtras[] = {20, 30, 32, 40, 505, 506, 507, 77};
            if (e->number == 1 || e->number == 16) {
                for (int extra : kXlDescMainExtras)
                    XlDescAdd(e->references, e->reference_count, extra);
            } else if (e->number == 805) {
                XlDescAdd(e->references, e->reference_count, 105);
            } else if (e->number == 733) {
                XlDescAdd(e->references, e->reference_count, 33);
            } else if (e->number == 25 || e->number == 725) {
                XlDescAdd(e->references, e->reference_count, 77);
            }
        } else if (XlDescStarts(upper, "LINK")) {
            if (!e)
                continue;
            e->link_count = 0;
            XlDescNumberList(std::string(upper) + ",", " %d ",
                             [e](int number) { XlDescAdd(e->links, e->link_count, number); });
        } else if (XlDescStarts(upper, "CONCAT")) {
            int number = 0;
            const char* equals = std::strchr(upper, '=');
            // Ignored unless both flags are set. XlDescConcatPartner reads this value for
            // REFERENCE lines that come later.
            if (e && xl_flag_current && xl_flag_concat && equals && std::sscanf(equals + 1, " %d ", &number) == 1)
                e->concat_number = number;
        }
    }

    // Without a REGDIR line the first program folder serves, which may itself be empty.
    if (!xl_reg_dir[0])
        std::strcpy(xl_reg_dir, xl_prog_dir);
    // The 8 covers the seven characters of "fontos/" and a separator that may be added before it.
    if (!xl_fontos_dir[0] && xl_tmp_dir[0] && std::strlen(xl_tmp_dir) + 8 < size_t(IO_PATH_CAP)) {
        std::strcpy(xl_fontos_dir, xl_tmp_dir);
        io_add_backslash(xl_fontos_dir);
        std::strcat(xl_fontos_dir, "fontos/");
    }
    return io_fclose(file) == 0 ? 0 : -1;
}

// Fills base_dir of databases already in the catalog, so the description files have to be read
// first. A missing file counts as success.
int xl_read_title_dirs(const char* path)
{
    if (!path || io_exists(path) != 0)
        return 0;
    io_file* file = io_fopen(path, "rt", 0);
    if (!file)
        return -1;
    char line[kXlDescLineCap];
    char upper[kXlDescLineCap];
    char value[IO_PATH_CAP];
    // Carried from line to line: a CIMDIR line belongs to the last DATABASENO above it.
    int number = -1;
    while (XlDescReadLine(file, line)) {
        if (line[0] == ';' || line[0] == '#')
            continue;
        XlDescUpper(line, upper);
        if (std::strstr(upper, "DATABASENO")) {
            if (std::sscanf(upper, "%*[^=]= %d", &number) != 1)
                number = -1;
        } else if (std::strstr(upper, "CIMDIR")) {
            // The value must begin with a separator, which is dropped.
            XlDescSlashes(upper);
            if (std::sscanf(upper, "%*[^=]= /%1024[^\r\n]", value) != 1)
                continue;
            const int index = xl_find_index(number);
            // The first folder found for a database is kept.
            if (index < 0 || xl_catalog[index]->base_dir)
                continue;
            // The value came from the upper-case copy and is now lowered as a whole.
            // "CIMDIR=\Cim\A" with xl_cd_dir "D:/" ends as "D:/cim/a/".
            for (char* p = value; *p; ++p)
                *p = char(std::tolower(static_cast<unsigned char>(*p)));
            char folder[IO_PATH_CAP];
            // One character less than usual is allowed, to leave room for the closing separator.
            if (io_snprintf(folder, IO_PATH_CAP, "%s%s", xl_cd_dir, value) >= IO_PATH_CAP - 1)
                continue;
            io_add_backslash(folder);
            io_expand_vars(folder, IO_PATH_CAP - 1);
            const size_t length = std::strlen(folder);
            if (char* copy = static_cast<char*>(io_malloc(length + 1))) {
                std::memcpy(copy, folder, length + 1);
                xl_catalog[index]->base_dir = copy;
            }
        }
    }
    return io_fclose(file) == 0 ? 0 : -1;
}

int xl_is_leap(int year)
{
    return DayCalendarIsLeap(year);
}

// Each output may be null. The values are written even when the conversion fails, so check the
// result first.
int xl_day_to_date(unsigned day, int* year, int* month, int* dayOfMonth)
{
    int y = 0, m = 0, d = 0;
    const int result = DaysToDate(day, y, m, d);
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (dayOfMonth)
        *dayOfMonth = d;
    return result;
}

unsigned xl_date_to_day(int year, int month, int day, int marker)
{
    return DateToDays(year, month, day, marker);
}

// Packs a day number as a decimal date, one digit per four bits. The numbers from 0xFFEF to 0xFFF4
// are markers with fixed results and are handled before the calendar is asked.
int64_t xl_day_to_bcd(unsigned day, int* year, int* month, int* dayOfMonth)
{
    int y = 0, m = 0, d = 0;
    int64_t result;
    if (day == 0xFFEFu) {
        y = 9999, m = 12, d = 31;
        result = 0x99991231;
    } else if (day == 0xFFF0u) {
        result = 0;
    } else if (day == 0xFFF1u) {
        y = 9999, m = 12, d = 31;
        result = -15;
    } else if (day >= 0xFFF2u && day <= 0xFFF4u) {
        // Maps 0xFFF2, 0xFFF3 and 0xFFF4 to -14, -13 and -12, with year, month and day left at
        // zero.
        result = -14 + int64_t(day - 0xFFF2u);
    } else if (day > 0xFFF4u || DaysToDate(day, y, m, d) != 0 || y > 9999) {
        y = m = d = 0;
        result = -1;
    } else {
        // The wide type is needed because a year from 8000 on sets the top bit of 32, which would
        // make an int negative and confuse dates with the negative markers.
        result = (int64_t(y / 1000) << 28) | (int64_t((y / 100) % 10) << 24) | (int64_t((y / 10) % 10) << 20) |
                 (int64_t(y % 10) << 16) | (int64_t(m / 10) << 12) | (int64_t(m % 10) << 8) | (int64_t(d / 10) << 4) |
                 int64_t(d % 10);
    }
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (dayOfMonth)
        *dayOfMonth = d;
    return result;
}
