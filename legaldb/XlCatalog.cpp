// The library start: product loaders, update folders of online databases, the open-database
// work lists and the row cache.
#include "legaldb/LegalDb.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "platform/CodePages.h"

#include <QString>

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <new>

// In this list and in xl_open_extra, -1 means that nothing is open. Static storage starts at 0,
// which is a slot number like another, so xl_reset_open_list has to run before xl_close_open_list
// first walks the list.
int xl_open_list[XL_CATALOG_SLOTS];
int xl_open_extra = -1;
int32_t xl_current_pos[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// ---- The product files of the installation --------------------------------------------------
// The file names are ours (legaldb/README.md lists them); ranges and rules are fixed.

constexpr int kXlCatAllEditions = 0x7;
// Edition masks: bit e stands for edition e, so 0x5 covers editions 0 and 2, and 0x2 covers
// edition 1 alone.
constexpr int kXlCatEdition0 = 0x1;
constexpr int kXlCatEditions02 = 0x5;
constexpr int kXlCatEdition1 = 0x2;

// One product description file read by the loader of product code 100.
struct XlCatProductRow
{
    const char* file;         // in the program folder
    int low, high;            // accepted database numbers
    int setsMissing;          // a missing file is reported (fall-back and placeholder need it)
    int special;              // special flag
    int force;                // force-CD-ROM flag
    int editions;             // bit e: read for edition e
    const char* fallback;     // read (tag 1) when the file is missing; null for none
    int placeholderEditions;  // bit e: a placeholder is added for edition e when missing
    const char* placeholderName;
    int placeholderNumber;
    int pictures;             // the picture folders are known after this row
};

// The rows are read in this order. Example: with jogszabaly.ini and its demo file both missing,
// edition 0 gets the placeholder "Jogszabalyok" with number 55, while edition 1 gets none because
// 0x5 & 0x2 is 0.
constexpr XlCatProductRow kXlCatProducts[] = {
    {"jogszabaly.ini", 1, 80, 1, 1, 0, kXlCatAllEditions, "jogszabaly_demo.ini", kXlCatEditions02, "Jogszabalyok", 55, 0},
    {"hatarozat.ini", 25, 80, 1, 1, 1, kXlCatEditions02, nullptr, kXlCatEdition0, "Birosagi hatarozatok", 55, 0},
    {"kommentar.ini", 100, 999, 1, 1, 0, kXlCatAllEditions, "kommentar_demo.ini", kXlCatEdition0, "Kommentarok", 55, 0},
    {"cegjog.ini", 500, 519, 1, 1, 1, kXlCatEdition0, nullptr, kXlCatEditions02, "Cegjog", 11, 0},
    {"kepek.ini", 1, 9999, 0, 1, 0, kXlCatEditions02, nullptr, 0, nullptr, 0, 1},
    {"dvd.ini", 1, 9999, 0, 1, 1, kXlCatEdition1, nullptr, 0, nullptr, 0, 0},
};

// Numbered product files: "<prefix><n>.ini" for n in first..last, accepting n..n+span.
struct XlCatNumberedFiles
{
    const char* prefix;
    int first, last, span;
};

// One start tries 86 + 86 + 200 = 372 names from this table. With span 1 neighbouring files
// overlap: ceg314.ini accepts 314 and 315, ceg315.ini accepts 315 and 316. With span 0,
// kiadvany5000.ini accepts 5000 alone.
constexpr XlCatNumberedFiles kXlCatNumbered[] = {
    {"ceg", 314, 399, 1},
    {"ceg", 414, 499, 1},
    {"kiadvany", 5000, 5199, 0},
};

// The installation's own-database file.
constexpr const char* kXlCatOwnDatabaseFile = "sajat.ini";

// Joins folder and name; false when the path would be longer than a library path.
bool XlCatJoin(char* out, const char* folder, const char* name)
{
    // io_snprintf returns the needed length when the text does not fit, so 1024 characters pass
    // and 1025 are refused.
    return io_snprintf(out, IO_PATH_CAP, "%s%s", folder, name) < IO_PATH_CAP;
}

// Reads one description file from a folder. A path too long to build counts as a missing file and
// not as an error: missing, when given, becomes 1 and the answer is 0, so the load goes on.
// Otherwise the result is that of xl_read_description.
int XlCatRead(const char* folder, const char* name, int low, int high, int force, int special, int tag, int* missing,
              const char* startFolder)
{
    char path[IO_PATH_CAP];
    if (!XlCatJoin(path, folder, name)) {
        if (missing)
            *missing = 1;
        return 0;
    }
    return xl_read_description(path, low, high, force, special, 0, 0, tag, missing, startFolder);
}

// Step 1 of every loader.
int XlCatStart(int small)
{
    // The fill position and the catalog are reset here so that entries of an earlier load do not
    // mix with the new ones. Memory is set up first, and when that fails the catalog is not reset.
    xl_fill_pos = -1;
    if (xl_setup_memory(small ? 1 : 0) != 0)
        return -1;
    xl_reset_catalog();
    return 0;
}

// The medium's folder: "D" and "D:" become "D:/"; it ends with '/'.
void XlCatCompleteCdDir()
{
    // Texts of up to two characters are taken as a drive. "D" first gains ":" and then "/", while
    // "D:" gains only the "/".
    if (std::strlen(xl_cd_dir) < 3) {
        if (!std::strchr(xl_cd_dir, ':'))
            std::strcat(xl_cd_dir, ":");
        if (!std::strstr(xl_cd_dir, ":/"))
            std::strcat(xl_cd_dir, "/");
    }
    // io_add_backslash may append one character, so a text that already has 1024 characters or
    // more is left as it is.
    if (std::strlen(xl_cd_dir) < size_t(IO_PATH_CAP - 1))
        io_add_backslash(xl_cd_dir);
}

// Step 3: the medium's folder, the title folders and the library folders.
int XlCatFolders(const char* titleDirsFile, const char* programFolder)
{
    // The medium's folder must be completed before it is joined with the file name, since the join
    // inserts no separator. A joined path that is too long only skips the title folders; a failed
    // read of them ends the load.
    XlCatCompleteCdDir();
    char path[IO_PATH_CAP];
    if (XlCatJoin(path, xl_cd_dir, titleDirsFile) && xl_read_title_dirs(path) != 0)
        return -1;
    return xl_prepare_folders(programFolder) == 0 ? 0 : -1;
}

bool XlCatHasLocalDatabase()
{
    // Entries numbered -1 are passed over, so they cannot make the catalog look as if it held a
    // local database.
    for (int i = 0; i < xl_catalog_size; ++i) {
        if (xl_catalog[i]->number != -1 && !xl_catalog[i]->online)
            return true;
    }
    return false;
}

bool XlCatIsRegularFile(const char* path)
{
    // stat needs the resolved UTF-8 path, because the library path may carry a mapped drive or a
    // different case. A folder of the same name does not count as a file.
    std::string native;
    struct stat st;
    return io_native_path(path, native) && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder argument with its closing '/'; false when it does not fit a library path.
bool XlCatFolderArg(const char* folder, char* out)
{
    // The limit is one character tighter than in XlCatJoin: at most 1023 characters pass, which
    // leaves room for the '/' and the terminator. A null folder becomes an empty text and gets no
    // '/'.
    if (io_snprintf(out, IO_PATH_CAP, "%s", folder ? folder : "") >= IO_PATH_CAP - 1)
        return false;
    io_add_backslash(out);
    return true;
}

} // namespace

// ---- Library start --------------------------------------------------------------------------

int xl_begin_ini(int productCode, int maxFormatVersion, int small, const char* descriptionArg, const char* programFolder,
                 const char* dataFolder, int* pictures4, int* pictures3, int* current, int edition, int variant,
                 const char* lockName, int flagCurrent, int flagConcat, int openSubjectLists)
{
    if (pictures4)
        *pictures4 = 0;
    if (pictures3)
        *pictures3 = 0;
    if (current)
        *current = 1;
    xl_flag_concat = flagConcat;
    xl_flag_current = flagCurrent;
    xl_max_format_version = maxFormatVersion;
    xl_product_code = productCode;
    // A null or empty lock name selects the default, which depends on whether the edition is 0.
    if (lockName && *lockName)
        io_snprintf(xl_lock_name, IO_PATH_CAP, "%s", lockName);
    else
        std::strcpy(xl_lock_name, edition != 0 ? "dvdkestrin.lck" : "kestrin.lck");
    xl_prog_dir[0] = '\0';
    for (auto& folder : xl_prog_dirs)
        folder[0] = '\0';
    xl_prog_dir_count = 0;
    // Folder listings and drive mappings cached by an earlier start could hide files that have
    // appeared since, so they are dropped before the first file access of this one.
    io_reset_path_cache();
    if (!descriptionArg)
        descriptionArg = "";
    char programArg[IO_PATH_CAP], dataArg[IO_PATH_CAP];
    if (!XlCatFolderArg(programFolder, programArg) || !XlCatFolderArg(dataFolder, dataArg))
        return -1;
    // From here the arguments point to the local copies ending with '/', because the loaders join
    // folder and file name without a separator. The copies live only until this call returns.
    programFolder = programArg;
    dataFolder = dataArg;

    if (productCode == 100)
        return xl_load_catalog(small, descriptionArg, programFolder, dataFolder, pictures4, pictures3, current, edition,
                               openSubjectLists);
    if (productCode >= 101 && productCode <= 127)
        return xl_load_product(productCode, small, descriptionArg, programFolder, dataFolder, variant);
    return -1;
}

// Loads product 100: the main description, the product table, the numbered files, the own
// databases and the data folder's description, then the folders and the title pass. It returns 0
// on success, 2 when the title pass fails and -1 for other failures. A missing optional file does
// not stop it.
int xl_load_catalog(int small, const char* descriptionArg, const char* programFolder, const char* dataFolder,
                    int* pictures4, int* pictures3, int* current, int edition, int openSubjectLists)
{
    if (XlCatStart(small) != 0)
        return -1;
    char mainPath[IO_PATH_CAP];
    // A description argument with a separator or a colon is used as a path of its own; a bare name
    // is looked for in the program folder.
    if (std::strpbrk(descriptionArg, "/\\:"))
        io_snprintf(mainPath, IO_PATH_CAP, "%s", descriptionArg);
    else if (!XlCatJoin(mainPath, programFolder, descriptionArg))
        return -1;
    if (xl_read_description(mainPath, 1, 9999, 0, 0, 0, 0, 0, nullptr, programFolder) != 0)
        return -1;

    // An edition outside 0 to 2 gives mask 0, which skips the whole product table but not the
    // numbered files below.
    const int editionBit = edition >= 0 && edition <= 2 ? 1 << edition : 0;
    for (const XlCatProductRow& row : kXlCatProducts) {
        if (!(row.editions & editionBit))
            continue;
        int missing = 0;
        if (XlCatRead(programFolder, row.file, row.low, row.high, row.force, row.special, 0,
                      row.setsMissing ? &missing : nullptr, programFolder) != 0)
            return -1;
        // The fall-back is read with tag 1 and the same range and flags as the main file. Its own
        // missing mark replaces the first one, so a placeholder is considered only when neither
        // file was found.
        if (missing && row.fallback) {
            int fallbackMissing = 0;
            if (XlCatRead(programFolder, row.fallback, row.low, row.high, row.force, row.special, 1, &fallbackMissing,
                          programFolder) != 0)
                return -1;
            missing = fallbackMissing;
        }
        // With xl_flag_current set, no placeholder is added for a missing product.
        if (missing && (row.placeholderEditions & editionBit) && !xl_flag_current)
            xl_add_missing_entry(row.placeholderName, row.placeholderNumber);
        if (row.pictures) {
            if (pictures4 && xl_bitmap_dir4[0])
                *pictures4 = 1;
            if (pictures3 && xl_bitmap_dir3[0])
                *pictures3 = 1;
        }
    }
    // Edition 1 does not read the row that checks the picture folders, so both picture flags are
    // set here without looking at them.
    if (edition == 1) {
        if (pictures4)
            *pictures4 = 1;
        if (pictures3)
            *pictures3 = 1;
        if (current)
            *current = 1;
    }
    for (const XlCatNumberedFiles& files : kXlCatNumbered) {
        for (int n = files.first; n <= files.last; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%d.ini", files.prefix, n);
            if (XlCatRead(programFolder, name, n, n + files.span, 0, 1, 0, nullptr, programFolder) != 0)
                return -1;
        }
    }
    // The main file is read a second time, now for 80 to 98 with the special flag set, which the
    // first pass over 1 to 9999 did not set.
    if (xl_read_description(mainPath, 80, 98, 0, 1, 0, 0, 0, nullptr, programFolder) != 0)
        return -1;
    if (XlCatRead(programFolder, kXlCatOwnDatabaseFile, 80, 9999, 0, 1, 0, nullptr, programFolder) != 0)
        return -1;
    // The own-database file is also read from xl_reg_dir, unless that is empty or names the
    // program folder. The comparison ignores case, as path look-up does, so a different spelling
    // does not cause a second read.
    if (xl_reg_dir[0] && strcasecmp(xl_reg_dir, programFolder) != 0 &&
        XlCatRead(xl_reg_dir, kXlCatOwnDatabaseFile, 80, 9999, 0, 1, 0, nullptr, programFolder) != 0)
        return -1;
    char dataPath[IO_PATH_CAP];
    // The data folder's description is read only when its path differs from the main one apart
    // from case. A path that is too long skips this step without an error.
    if (XlCatJoin(dataPath, dataFolder, descriptionArg) && strcasecmp(dataPath, mainPath) != 0 &&
        xl_read_description(dataPath, 1, 9999, 0, 0, 0, 0, 0, nullptr, programFolder) != 0)
        return -1;

    // Folders are prepared after the last description has been read, and the update folders are
    // chosen after that, because xl_resolve_entry_dirs extends the folders already set for each
    // entry. The title pass then runs on the chosen folders.
    if (XlCatFolders(descriptionArg, programFolder) != 0)
        return -1;
    if (xl_flag_current)
        xl_resolve_all_dirs();
    // A title index newer than the program accepts fails the start.
    if (xl_title_pass(0, 0) != 0)
        return 2;
    xl_set_index_cache(0, 4096);
    if (openSubjectLists)
        xl_open_subject_lists();
    return 0;
}

// Loads one product of the codes 101 to 127. The switch picks the files, number ranges and flags;
// the steps after it are shared. It returns -1 when reading or preparing fails. A failed title
// pass gives 2, except for codes 119 and 120, which answer 1 when they end up without a usable
// local database.
int xl_load_product(int code, int small, const char* descriptionArg, const char* programFolder, const char* dataFolder,
                    int variant)
{
    if (code < 101 || code > 127)
        return -1;
    if (XlCatStart(small) != 0)
        return -1;
    const char* p = programFolder;
    const char* d = dataFolder;
    char own[64], marker[64];
    if (code == 127) {
        std::snprintf(own, sizeof own, "kestrin127_%d.ini", variant);
        std::snprintf(marker, sizeof marker, "kestrin127_%d.jel", variant);
    } else {
        std::snprintf(own, sizeof own, "kestrin%d.ini", code);
        std::snprintf(marker, sizeof marker, "kestrin%d.jel", code);
    }
    char markerPath[IO_PATH_CAP];
    // The marker file switches the force flag off: 0 when it exists in the program folder, 1 when
    // it is absent or its path is too long. Only the cases that pass markerForce depend on it.
    const int markerForce = XlCatJoin(markerPath, p, marker) && io_exists(markerPath) == 0 ? 0 : 1;

    // Reads a file of the program folder and, when its path differs, the one of the data folder.
    auto both = [&](const char* name, int lowP, int highP, int forceP, int specialP, int lowD, int highD, int forceD,
                    int specialD) {
        if (XlCatRead(p, name, lowP, highP, forceP, specialP, 0, nullptr, p) != 0)
            return -1;
        char pathP[IO_PATH_CAP], pathD[IO_PATH_CAP];
        // The same path in both folders is read once. This comparison is exact, unlike the one in
        // xl_load_catalog, so a spelling that differs in case counts as another path.
        if (!XlCatJoin(pathP, p, name) || !XlCatJoin(pathD, d, name) || std::strcmp(pathP, pathD) == 0)
            return 0;
        return xl_read_description(pathD, lowD, highD, forceD, specialD, 0, 0, 0, nullptr, p);
    };

    int r = 0;
    switch (code) {
    // The first four values after the name apply to the program folder (low, high, force,
    // special), the last four to the data folder. Code 101 thus accepts 1 to 80 from the program
    // folder but only 77 to 80 from the data folder, forced in both.
    case 101: r = both(own, 1, 80, 1, 0, 77, 80, 1, 0); break;
    case 102: r = both(own, 1, 80, 0, 0, 1, 80, 0, 0); break;
    case 103: case 106: case 107: r = both(own, 1, 80, markerForce, 0, 1, 80, markerForce, 0); break;
    case 104:
        // This case does not use the helper because a second file is read between the two copies
        // of its own file. The program copy follows the marker, kestrin104b.ini is never forced,
        // and the data copy is forced regardless of the marker.
        r = XlCatRead(p, own, 1, 80, markerForce, 0, 0, nullptr, p);
        if (r == 0)
            r = XlCatRead(p, "kestrin104b.ini", 1, 80, 0, 0, 0, nullptr, p);
        if (r == 0) {
            char pathP[IO_PATH_CAP], pathD[IO_PATH_CAP];
            if (XlCatJoin(pathP, p, own) && XlCatJoin(pathD, d, own) && std::strcmp(pathP, pathD) != 0)
                r = xl_read_description(pathD, 1, 80, 1, 0, 0, 0, 0, nullptr, p);
        }
        break;
    case 105: r = both(own, 1, 80, markerForce, 0, 1, 80, 1, 0); break;
    case 108: r = both(own, 1, 80, 1, 0, 67, 80, 1, 0); break;
    case 109: r = both(own, 1, 80, 1, 0, 69, 80, 1, 0); break;
    case 110: r = both(own, 34, 80, 0, 0, 34, 80, 0, 0); break;
    case 111: r = both(own, 100, 999, markerForce, 0, 100, 999, markerForce, 0); break;
    case 112: r = both(own, 1, 80, 1, 0, 38, 80, 1, 0); break;
    case 113: r = both(own, 1, 80, 1, 0, 56, 80, 1, 0); break;
    case 114: r = both(own, 76, 80, 1, 0, 76, 80, 1, 0); break;
    case 115: r = both(own, 27, 80, 1, 0, 27, 80, 1, 0); break;
    case 116: r = both(own, 1, 80, 1, 0, 46, 80, 1, 0); break;
    case 117: r = both(own, 1, 80, 1, 0, 71, 80, 1, 0); break;
    case 118: r = both(own, 1, 80, 1, 0, 74, 80, 1, 0); break;
    // The flags change with the folder here and for code 120: the program copy is special and not
    // forced, the data copy forced and not special.
    case 119: r = both(own, 73, 80, 0, 1, 73, 80, 1, 0); break;
    case 120: r = both(kXlCatOwnDatabaseFile, 80, 9999, 0, 1, 80, 9999, 1, 0); break;
    case 121: r = both(descriptionArg, 1, 9999, 1, 0, 1, 9999, 1, 0); break;
    case 122: r = both(descriptionArg, 1, 9999, 0, 0, 1, 9999, 0, 0); break;
    case 123: r = both(own, 1, 108, 1, 0, 107, 108, 1, 0); break;
    case 124: r = both(own, 1, 109, 1, 0, 109, 109, 1, 0); break;
    case 125: r = both(descriptionArg, 1, 999, 0, 0, 100, 999, 0, 0); break;
    case 126: {
        r = both("kestrin126a.ini", 260, 261, markerForce, 0, 260, 261, markerForce, 0);
        if (r == 0)
            r = both("kestrin126b.ini", 262, 263, markerForce, 0, 262, 263, markerForce, 0);
        int missing = 0;
        if (r == 0)
            r = XlCatRead(p, "kestrin308.ini", 308, 308, 0, 1, 0, &missing, p);
        if (r == 0)
            r = XlCatRead(p, "kestrin309.ini", 309, 309, 0, 1, 0, &missing, p);
        break;
    }
    case 127: r = both(own, 600, 700, markerForce, 0, 600, 700, markerForce, 0); break;
    default: break;
    }
    if (r != 0)
        return -1;

    // These three codes leave out the medium's folder and the title folders. The others read the
    // title folders from the medium, codes 101 and 102 from the file named like their own
    // description, the rest from database.ini.
    const bool onlyPrepare = code == 119 || code == 120 || code == 122;
    if (onlyPrepare) {
        if (xl_prepare_folders(p) != 0)
            return -1;
    } else if (XlCatFolders(code == 101 || code == 102 ? own : "database.ini", p) != 0) {
        return -1;
    }
    if (code == 102 && xl_flag_current)
        xl_resolve_all_dirs();

    const int pass = xl_title_pass(code == 102 ? 1 : 0, 0);
    // For these two codes a failed title pass, an empty catalog and a catalog with online
    // databases only all give the same answer, 1.
    if (code == 119 || code == 120) {
        if (pass != 0 || xl_count_databases() == 0)
            return 1;
        return XlCatHasLocalDatabase() ? 0 : 1;
    }
    return pass != 0 ? 2 : 0;
}

// ---- Update folders -------------------------------------------------------------------------

int xl_test_update_folder(int index, const char* folder, int lock)
{
    if (index < 0 || xl_valid_index(index) != 0 || !folder)
        return 1;
    char path[IO_PATH_CAP];
    char name[32];
    if (io_snprintf(path, IO_PATH_CAP, "%s/tuske.lck", folder) >= IO_PATH_CAP || !XlCatIsRegularFile(path))
        return 1;
    if (io_snprintf(path, IO_PATH_CAP, "%s/%s.mn1", folder, xl_cimmut_name(index, 1, name)) >= IO_PATH_CAP ||
        !XlCatIsRegularFile(path))
        return 1;
    if (io_snprintf(path, IO_PATH_CAP, "%s/%s.dat", folder, xl_data_name(index, 1, name)) >= IO_PATH_CAP ||
        !XlCatIsRegularFile(path))
        return 1;
    // The lock comes last, so a folder that lacks a file is turned down without being locked. The
    // path is built again because the buffer now holds the .dat name.
    if (lock) {
        io_snprintf(path, IO_PATH_CAP, "%s/tuske.lck", folder);
        if (xl_lock_database(xl_catalog[index], path) != 0)
            return 1;
    }
    return 0;
}

// Adds the matching subfolder names to the set and does not clear it first. A null folder or one
// that cannot be resolved adds nothing.
void xl_list_update_folders(const char* folder, std::set<std::string>& names)
{
    std::string native;
    if (!folder || !io_native_path(folder, native))
        return;
    CIOFindFile walker;
    walker.InitW(QString::fromStdString(native), QStringLiteral("????????_????"));
    QString full, name;
    int isFolder = 0;
    while (walker.NextW(&full, &name, &isFolder) == 0) {
        // 13 is the length of the mask: eight characters, the underscore and four more. Plain
        // files that match are passed over.
        if (!isFolder || name.size() != 13)
            continue;
        const QByteArray bytes = platform::WideToCp1250(name);
        if (bytes.size() < IO_PATH_CAP)
            names.insert(bytes.toStdString());
    }
}

// Picks the last usable update folder by name and writes its name without the path. The result is
// 0 in every case, so a caller has to look at defaultUsed to learn whether "base" was kept.
int xl_find_update_folder(int index, int lock, char* output, int capacity, int* defaultUsed)
{
    if (output && capacity > 0)
        io_snprintf(output, capacity, "%s", "base");
    if (defaultUsed)
        *defaultUsed = 1;
    if (xl_valid_index(index) != 0)
        return 0;
    std::string folder = xl_catalog[index]->update_dir.substr(0, 1023);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    std::set<std::string> names;
    xl_list_update_folders(folder.c_str(), names);
    // The set is sorted by name and walked from the end: "20240102_0001" is tried before
    // "20240101_0002". With lock set, a folder that cannot be locked is passed over and the next
    // lower name is tried.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string candidate = folder + "/" + *it;
        if (candidate.size() >= size_t(IO_NAME_CAP))
            continue;
        if (xl_test_update_folder(index, candidate.c_str(), lock) == 0) {
            if (output && capacity > 0)
                io_snprintf(output, capacity, "%s", it->c_str());
            if (defaultUsed)
                *defaultUsed = 0;
            break;
        }
    }
    return 0;
}

// Appends the chosen update folder to the four folders of an entry, so they all point to the same
// state. With "D:/x/" and "20240101_0002" the folder becomes "D:/x/20240101_0002/"; without a
// usable update it becomes "D:/x/base/". A folder whose new path would be too long keeps its old
// value.
void xl_resolve_entry_dirs(int index)
{
    if (xl_valid_index(index) != 0)
        return;
    xl_catalog_entry* e = xl_catalog[index];
    // The four folders are copied before a setter runs, so that the paths below are built from the
    // values as they were on entry.
    const std::string cim = xl_get_cim_dir(index);
    const std::string dat = xl_get_dat_dir(index);
    const std::string idx = xl_get_idx_dir(index);
    const std::string bmp = xl_get_bitmap_dir(index);
    // xl_find_update_folder searches in update_dir, so this has to be set before the call.
    e->update_dir = cim;
    char chosen[IO_PATH_CAP];
    int defaultUsed = 1;
    xl_find_update_folder(index, 1, chosen, IO_PATH_CAP, &defaultUsed);
    char path[IO_PATH_CAP];
    if (io_snprintf(path, IO_PATH_CAP, "%s%s/", cim.c_str(), chosen) < IO_PATH_CAP)
        xl_set_cim_dir(index, path);
    if (io_snprintf(path, IO_PATH_CAP, "%s%s/", dat.c_str(), chosen) < IO_PATH_CAP)
        xl_set_dat_dir(index, path);
    if (io_snprintf(path, IO_PATH_CAP, "%s%s/", idx.c_str(), chosen) < IO_PATH_CAP)
        xl_set_idx_dir(index, path);
    if (io_snprintf(path, IO_PATH_CAP, "%s%s/", bmp.c_str(), chosen) < IO_PATH_CAP)
        xl_set_bitmap_dir(index, path);
}

void xl_resolve_all_dirs()
{
    if (!xl_flag_current)
        return;
    for (int i = 0; i < xl_catalog_size && i < XL_CATALOG_SLOTS; ++i) {
        if (xl_valid_index(i) != 0)
            continue;
        const xl_catalog_entry* e = xl_catalog[i];
        // Entries numbered 700 and 701 keep their folders even when they are online.
        if (e->online == 1 && e->number != 700 && e->number != 701)
            xl_resolve_entry_dirs(i);
    }
}

// Answers 1 when either segments file exists, 0 when neither does and -1 for an invalid index. The
// flag is tested first, so with xl_flag_current off even an invalid index gives 0.
int xl_has_lucene_index(int index, int which)
{
    if (!xl_flag_current)
        return 0;
    if (xl_valid_index(index) != 0)
        return -1;
    const char* folder = which == 1 ? xl_get_idx_dir(index) : xl_get_cim_dir(index);
    char path[IO_PATH_CAP];
    if (io_snprintf(path, IO_PATH_CAP, "%slucene/segments", folder) < IO_PATH_CAP && io_exists(path) == 0)
        return 1;
    if (io_snprintf(path, IO_PATH_CAP, "%slucene/segments.gen", folder) < IO_PATH_CAP && io_exists(path) == 0)
        return 1;
    return 0;
}

// ---- Open lists and the row cache -----------------------------------------------------------

namespace {

// One row of the cache. The pointers lead into the records array of the same row, so the two
// arrays must be allocated and freed together; both are null while the row has no memory.
struct XlCatRow
{
    xl_row_record** pointers = nullptr;
    xl_row_record* records = nullptr;
};

struct XlCatRowCache
{
    int counters[XL_ROWS] = {};
    XlCatRow rows[XL_ROWS];
};

XlCatRowCache& XlCatRows()
{
    static XlCatRowCache cache;
    return cache;
}

} // namespace

// Marks everything as not open without closing it. Slots that are still open should go through
// xl_close_open_list first, or the lists lose track of them.
void xl_reset_open_list()
{
    for (int& slot : xl_open_list)
        slot = -1;
    xl_open_extra = -1;
}

int xl_close_open_list()
{
    for (int& slot : xl_open_list) {
        if (slot != -1) {
            xl_close_slot(slot, 1);
            slot = -1;
        }
    }
    // The result concerns only the extra slot: -1 when there was none, even if list slots have
    // just been closed, otherwise the result of closing it.
    if (xl_open_extra == -1)
        return -1;
    const int result = xl_close_slot(xl_open_extra, 1);
    xl_open_extra = -1;
    return result;
}

int xl_alloc_row_cache(int small)
{
    XlCatRowCache& cache = XlCatRows();
    // Memory of an earlier allocation is released first, so a repeated call does not leak it. In
    // small mode the rows then stay without memory and xl_row_cache_record returns null.
    xl_free_row_cache();
    for (int& counter : cache.counters)
        counter = 0;
    if (small)
        return 0;
    for (XlCatRow& row : cache.rows) {
        row.pointers = static_cast<xl_row_record**>(io_malloc(sizeof(xl_row_record*) * XL_ROW_RECORDS));
        row.records = static_cast<xl_row_record*>(io_malloc(sizeof(xl_row_record) * XL_ROW_RECORDS));
        if (!row.pointers || !row.records) {
            xl_free_row_cache();
            return -1;
        }
        // The records must be zeroed because xl_clear_row_cache frees each block pointer that is
        // not null.
        std::memset(row.records, 0, sizeof(xl_row_record) * XL_ROW_RECORDS);
        for (int i = 0; i < XL_ROW_RECORDS; ++i)
            row.pointers[i] = &row.records[i];
    }
    return 0;
}

int xl_free_row_cache()
{
    for (int r = 0; r < XL_ROWS; ++r) {
        XlCatRow& row = XlCatRows().rows[r];
        // The blocks hang on the records, so they are freed before the records array. The null
        // checks keep io_free from reporting message 203, and nulling the pointers lets this run
        // again without freeing twice.
        xl_clear_row_cache(r);
        if (row.records)
            io_free(row.records);
        if (row.pointers)
            io_free(row.pointers);
        row.records = nullptr;
        row.pointers = nullptr;
    }
    return 0;
}

void xl_clear_row_cache(int row)
{
    if (row < 0 || row >= XL_ROWS)
        return;
    XlCatRow& r = XlCatRows().rows[row];
    if (!r.records)
        return;
    for (int i = 0; i < XL_ROW_RECORDS; ++i) {
        if (r.records[i].block) {
            io_free(r.records[i].block);
            // Zeroing the record after the free keeps a later clear from freeing the same block
            // again. Records without a block are left untouched.
            std::memset(&r.records[i], 0, sizeof(xl_row_record));
        }
    }
}

xl_row_record* xl_row_cache_record(int row, int record)
{
    if (row < 0 || row >= XL_ROWS || record < 0 || record >= XL_ROW_RECORDS)
        return nullptr;
    XlCatRow& r = XlCatRows().rows[row];
    // The record is reached through the pointer array, so record is a position in that array and
    // not necessarily in the records themselves.
    return r.pointers ? r.pointers[record] : nullptr;
}

// Sets the 16 current positions to -1 and empties the row cache numbered slot. With -1 the cached
// rows are kept, and another number out of range is ignored by xl_clear_row_cache.
void xl_reset_current(int slot)
{
    for (int32_t& pos : xl_current_pos)
        pos = -1;
    if (slot != -1)
        xl_clear_row_cache(slot);
}
