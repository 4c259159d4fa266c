// The picture store ("norvik.db", SQLite) and the picture lookup over the pairs and the store.
#include "legaldb/LegalDbContents.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// Finds a picture by name and unpacks it into a new temporary file, taking it from pointer and
// data file pairs or from blobs in an SQLite store. The finder derives a member name and two
// related catalog indexes, then tries folders in a fixed order; it turns to the store only where a
// folder has one and lacks a complete pair. Lookups open the store read-only, while a writable
// open also creates its tables. Whichever source is used, a result counts only when its length
// equals the recorded size.
constexpr const char* kXlPicCreateVersion =
    "create table version (id integer primary key autoincrement, name varchar(64) not null, type varchar(64) not "
    "null, value varchar(64), inserted varchar(32) not null default (datetime('now','localtime')))";
// orig_size is the length after unpacking, which the lookup uses to check the decoded blob; data
// holds the packed bytes.
constexpr const char* kXlPicCreatePic =
    "create table pic (id integer primary key autoincrement, name varchar(2048) not null unique, orig_size integer "
    "not null, md5 varchar(40), inserted varchar(32) not null default (datetime('now','localtime')), data blob )";
constexpr const char* kXlPicCreateIndex = "create index pic_name on pic(name);";

// A prepared statement, finalized when it goes out of scope.
struct XlPicFinalize
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using XlPicStatement = std::unique_ptr<sqlite3_stmt, XlPicFinalize>;

// A null result means the SQL could not be prepared, so test it before binding.
XlPicStatement XlPicPrepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return XlPicStatement(stmt);
}

// Formats into a picture path buffer; false (empty text) when it does not fit.
bool XlPicFormat(char* buffer, const char* format, const char* a, const char* b)
{
    // Takes exactly two texts, so each format passed in needs two %s.
    if (io_snprintf(buffer, XL_PICTURE_PATH_CAP, format, a, b) >= XL_PICTURE_PATH_CAP) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

// -1 on failure, else the count of objects of that type and name.
int XlPicCount(sqlite3* db, const char* type, const char* name)
{
    // SQLite reads the file only when first queried, so a file that is no database shows up here
    // as -1 and not at the open.
    XlPicStatement stmt = XlPicPrepare(db, "select count(*) from sqlite_master where type=? and name=?");
    if (!stmt)
        return -1;
    // SQLITE_STATIC makes no copy, so both texts must live until the step is done.
    sqlite3_bind_text(stmt.get(), 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt.get(), 2, name, -1, SQLITE_STATIC);
    return sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int(stmt.get(), 0) : -1;
}

// Lower-cases a Windows-1250 text in place.
void XlPicLower(char* text)
{
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        // These ranges sit 32 below their small letters; 0xD7 is the multiplication sign and has
        // no case. The next group is only 16 apart, as in 0x8A to 0x9A, and the rest follow no
        // common distance.
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 0xC0 && *p <= 0xDE && *p != 0xD7))
            *p += 32;
        else if (*p == 0x8A || *p == 0x8C || *p == 0x8D || *p == 0x8E || *p == 0x8F)
            *p += 16;
        else if (*p == 0xA3)
            *p = 0xB3;
        else if (*p == 0xA5)
            *p = 0xB9;
        else if (*p == 0xAA)
            *p = 0xBA;
        else if (*p == 0xAF)
            *p = 0xBF;
        else if (*p == 0xBC)
            *p = 0xBE;
    }
}

} // namespace

// ---- XlPictureStore -------------------------------------------------------------------------

XlPictureStore::XlPictureStore(const char* folder)
{
    // An empty path marks a store that cannot be opened. The constructor touches no file.
    m_path[0] = '\0';
    if (!folder)
        return;
    const size_t length = std::strlen(folder);
    // A separator is added only when the folder is not empty and lacks one, so an empty folder
    // gives a path relative to the working folder.
    const char* separator = length && folder[length - 1] != '/' && folder[length - 1] != '\\' ? "/" : "";
    char combined[XL_PICTURE_PATH_CAP];
    if (XlPicFormat(combined, "%s%s", folder, separator))
        XlPicFormat(m_path, "%s%s", combined, "norvik.db");
}

// Unlike Close, this cannot report a failure, so it uses the variant that puts off closing until
// remaining statements are finalized.
XlPictureStore::~XlPictureStore()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

// On an open store this returns 0 and readOnly is ignored. After a failure the store is closed
// again, so another attempt is possible.
int XlPictureStore::Open(bool readOnly)
{
    if (m_open)
        return 0;
    std::string native;
    if (!m_path[0] || !io_native_path(m_path, native))
        return -1;
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // The schema check runs for read-only opens too. There it cannot create anything, so a store
    // without a version table fails to open.
    if (sqlite3_open_v2(native.c_str(), &m_db, flags, nullptr) != SQLITE_OK || EnsureSchema() != 0) {
        // SQLite usually hands back a handle even when the open fails, and it has to be closed as
        // well.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return -1;
    }
    // From here on a locked store is retried for up to a second before a call gives up.
    sqlite3_busy_timeout(m_db, 1000);
    m_open = true;
    return 0;
}

int XlPictureStore::EnsureSchema()
{
    if (!m_db)
        return -1;
    const int versions = XlPicCount(m_db, "table", "version");
    if (versions < 0)
        return -1; // not a database
    // An existing version table is taken as proof that the schema is complete; nothing else is
    // checked.
    if (versions > 0)
        return 0;
    struct
    {
        const char* type;
        const char* name;
        const char* create;
    } const objects[] = {{"table", "version", kXlPicCreateVersion},
                         {"table", "pic", kXlPicCreatePic},
                         {"index", "pic_name", kXlPicCreateIndex}};
    for (const auto& object : objects) {
        // Each object is looked up first, so a pic table that is already there is kept with its
        // rows.
        const int count = XlPicCount(m_db, object.type, object.name);
        if (count < 0)
            return -1;
        if (count == 0 && sqlite3_exec(m_db, object.create, nullptr, nullptr, nullptr) != SQLITE_OK)
            return -1;
    }
    XlPicStatement stmt = XlPicPrepare(m_db, "insert into version (name,type,value) values (?,?,?)");
    if (!stmt)
        return -1;
    sqlite3_bind_text(stmt.get(), 1, "created", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt.get(), 2, "version", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt.get(), 3, "1.0", -1, SQLITE_STATIC);
    return sqlite3_step(stmt.get()) == SQLITE_DONE ? 0 : -1;
}

int XlPictureStore::Close()
{
    if (!m_db) {
        m_open = false;
        return 0;
    }
    // sqlite3_close refuses while statements are alive. The handle is then kept, so the close can
    // be tried again; the statements in this class are finalized before their methods return.
    if (sqlite3_close(m_db) != SQLITE_OK)
        return -1;
    m_db = nullptr;
    m_open = false;
    return 0;
}

// Opens the store on demand, writable and creating it if necessary. An unknown name also gives 0,
// with data empty and unpackedSize untouched, so callers test data and preset the size.
int XlPictureStore::Get(const char* name, std::vector<unsigned char>& data, int64_t* unpackedSize)
{
    data.clear();
    if (!name || (!m_open && Open(false) != 0))
        return -1;
    // The name is bound, never formatted into the statement.
    XlPicStatement stmt = XlPicPrepare(m_db, "select data,length(data),orig_size from pic where name = ?");
    if (!stmt)
        return -1;
    // SQLITE_TRANSIENT makes SQLite copy the name, so the caller's text need not outlive the call.
    sqlite3_bind_text(stmt.get(), 1, name, -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt.get(), 0));
        const int length = sqlite3_column_int(stmt.get(), 1);
        // The column's memory is valid only until the statement is finalized, hence the copy.
        if (bytes && length > 0)
            data.assign(bytes, bytes + length);
        if (unpackedSize)
            *unpackedSize = sqlite3_column_int64(stmt.get(), 2);
        return 0;
    }
    return rc == SQLITE_DONE ? 0 : -1;
}

// Only looks for the file. Whether it is a usable store shows when it is opened.
bool XlPictureStore::Exists(const char* folder)
{
    XlPictureStore probe(folder);
    return probe.Valid() && io_exists(probe.Path()) == 0;
}

// ---- The lookup -----------------------------------------------------------------------------

void xl_picture_member_name(char* fileName, char* member, int capacity)
{
    // Changes the caller's text in place. "Kep1.BMP" becomes "kep1.bmp" and, because its extension
    // contains "bm", the member "kep1.bml"; "A.gif" just becomes "a.gif".
    XlPicLower(fileName);
    char name[257], extension[257];
    io_splitpath(fileName, nullptr, nullptr, name, extension);
    if (std::strstr(extension, "bm"))
        io_snprintf(member, capacity, "%s.bml", name);
    else
        io_snprintf(member, capacity, "%s%s", name, extension);
}

// Picks the two indexes to search. An online entry comes first, followed by its partner; otherwise
// the index is second and its concat partner first. Where no partner is found both are the same
// index, and the result is 0 either way.
int xl_partner_pair(int index, int* first, int* second)
{
    if (xl_valid_index(index) == 0 && xl_catalog[index]->online) {
        *first = index;
        const int partner = xl_find_index(xl_catalog[index]->online_number);
        *second = partner >= 0 && xl_catalog[index]->online_number != -1 ? partner : index;
        return 0;
    }
    *second = index;
    const int concat = xl_valid_index(index) == 0 ? xl_concat_partner(index) : -1;
    const int partner = concat >= 0 ? xl_find_index(concat) : -1;
    *first = partner >= 0 ? partner : index;
    return 0;
}

XlPictureFinder::XlPictureFinder(const char* folder)
{
    m_folder[0] = m_pairData[0] = m_pairPointer[0] = '\0';
    if (folder && folder[0])
        SetFolder(folder);
    // Set last, so it replaces what Probe found for the folder. 4 is outside the values Probe
    // gives and lasts until the next SetFolder.
    m_mode = 4;
}

bool XlPictureFinder::SetFolder(const char* folder)
{
    m_folder[0] = m_pairData[0] = m_pairPointer[0] = '\0';
    // The two extra bytes are for an added backslash and the terminator.
    bool fits = folder && std::strlen(folder) + 2 <= sizeof(m_folder);
    if (fits) {
        std::strcpy(m_folder, folder);
        io_add_backslash(m_folder);
        fits = XlPicFormat(m_pairData, "%s%s", m_folder, "pictbml1.dat") &&
               XlPicFormat(m_pairPointer, "%s%s", m_folder, "pictbml1.ptr");
    }
    if (!fits) {
        // An over-long folder names nothing rather than a cut path.
        m_folder[0] = m_pairData[0] = m_pairPointer[0] = '\0';
    }
    Probe();
    return fits;
}

void XlPictureFinder::Probe()
{
    if (!m_folder[0]) {
        m_mode = 2;
        return;
    }
    const bool pair = io_exists(m_pairData) == 0 && io_exists(m_pairPointer) == 0;
    const bool store = XlPictureStore::Exists(m_folder);
    // 0 means pair only, 1 store only, 2 neither and 3 both. Half a pair counts as none.
    m_mode = pair ? (store ? 3 : 0) : (store ? 1 : 2);
}

// Both formats receive the folder and then the stem. Files with a fixed name pass an empty stem,
// which the trailing %s swallows. A member that is not listed and a failed extraction both give
// false, so the search moves on.
bool XlPictureFinder::TryPair(const char* pointerFormat, const char* pointerFolder, const char* dataFormat,
                              const char* dataFolder, const char* stem, const char* member, char* outputPath)
{
    char pointer[IO_PATH_CAP], data[IO_PATH_CAP];
    if (io_snprintf(pointer, IO_PATH_CAP, pointerFormat, pointerFolder, stem) >= IO_PATH_CAP ||
        io_snprintf(data, IO_PATH_CAP, dataFormat, dataFolder, stem) >= IO_PATH_CAP)
        return false;
    // Recorded before the existence test, so the list also shows pointer files that were not
    // there.
    m_tried.emplace_back(pointer);
    if (io_exists(pointer) != 0)
        return false;
    return xl_extract_member(pointer, data, member, outputPath) == 0;
}

// Lower-cases fileName as a side effect. On success outputPath names a new temporary file that is
// the caller's to remove; otherwise it is empty, provided the arguments were valid.
int XlPictureFinder::Find(int index, char* fileName, char* outputPath)
{
    m_tried.clear();
    if (!fileName || !outputPath || xl_valid_index(index) != 0)
        return -1;
    char member[IO_PATH_CAP];
    xl_picture_member_name(fileName, member, IO_PATH_CAP);
    outputPath[0] = '\0';
    int a = index, b = index;
    xl_partner_pair(index, &a, &b);
    char stemA[64], stemB[64];
    xl_picture_pair_name(a, stemA);
    xl_picture_pair_name(b, stemB);

    SetFolder(xl_get_dat_dir(a));
    // Only a folder with a store and no pair goes this way, and its answer is final: a name
    // missing from that store ends the search. In mode 3 the pairs are used.
    if (m_mode == 1)
        return FromStore(member, outputPath);
    // The first success stops the chain. The second try covers a pointer file in one folder whose
    // data file lies in another.
    if (TryPair("%spictbml1.ptr%s", xl_get_cim_dir(a), "%spictbml1.dat%s", xl_get_cim_dir(a), "", member, outputPath) ||
        TryPair("%spictbml1.ptr%s", xl_get_cim_dir(a), "%spictbml1.dat%s", xl_get_dat_dir(a), "", member, outputPath) ||
        TryPair("%s%s.ptr", xl_get_bitmap_dir(a), "%s%s.dat", xl_get_bitmap_dir(a), stemA, member, outputPath))
        return 0;

    // Probes again for the second index. This also moves m_folder, which FromStore uses to locate
    // the store.
    SetFolder(xl_get_bitmap_dir(b));
    if (m_mode == 1)
        return FromStore(member, outputPath);
    if (TryPair("%s%s.ptr", xl_get_cim_dir(b), "%s%s.dat", xl_get_bitmap_dir(b), stemB, member, outputPath) ||
        TryPair("%spictbml1.ptr%s", xl_get_cim_dir(b), "%spictbml1.dat%s", xl_get_cim_dir(b), "", member, outputPath))
        return 0;
    // Names ending in 2 are tried only for entries flagged as having a second pair.
    if (!xl_catalog[b]->has_second_pair)
        return -1;
    if (TryPair("%s%s2.ptr", xl_get_cim_dir(b), "%s%s2.dat", xl_get_cim_dir(b), stemB, member, outputPath) ||
        TryPair("%spictbml2.ptr%s", xl_get_cim_dir(b), "%spictbml2.dat%s", xl_get_cim_dir(b), "", member, outputPath))
        return 0;
    return -1;
}

// The decoder reads from a file, so the blob is first written to a temporary file of its own and
// unpacked from there into the result file.
int XlPictureFinder::FromStore(const char* memberName, char* outputPath)
{
    outputPath[0] = '\0';
    XlPictureStore store(m_folder);
    // A lookup opens the store read-only: it never creates or changes one.
    if (!store.Valid() || store.Open(true) != 0)
        return -1;
    char resultName[64], blobName[64];
    char blobPath[IO_PATH_CAP];
    blobPath[0] = '\0';
    int result = -1;
    if (xl_tmp_dir[0] && io_tempfile(xl_tmp_dir, resultName) == 0) {
        if (io_snprintf(outputPath, IO_PATH_CAP, "%s%s", xl_tmp_dir, resultName) >= IO_PATH_CAP)
            outputPath[0] = '\0';
    }
    if (outputPath[0] && io_tempfile(xl_tmp_dir, blobName) == 0 &&
        io_snprintf(blobPath, IO_PATH_CAP, "%s%s", xl_tmp_dir, blobName) < IO_PATH_CAP) {
        std::vector<unsigned char> blob;
        // Stays at -1 unless a row sets it, and the range check below then refuses it.
        int64_t unpacked = -1;
        // Get also returns 0 for an unknown name, so the empty blob is what tells that nothing was
        // found.
        if (store.Get(memberName, blob, &unpacked) == 0 && !blob.empty()) {
            bool written = false;
            if (io_file* f = io_fopen_quiet(blobPath, "w+b", 0)) {
                written = io_fwrite(blob.data(), 1, blob.size(), f) == blob.size();
                // The close stands first in the condition, so it happens even when the write fell
                // short.
                written = io_fclose(f) == 0 && written;
            }
            auto* input = static_cast<unsigned char*>(io_malloc(XL_INFLATE_INPUT));
            auto* window = static_cast<unsigned char*>(io_malloc(XL_INFLATE_WINDOW));
            io_file* in = written ? io_fopen_quiet(blobPath, "rb", 0) : nullptr;
            io_file* out = in ? io_fopen_quiet(outputPath, "w+b", 0) : nullptr;
            // The decoder counts output in 32 bits, so a recorded size outside that range is
            // refused.
            if (input && window && in && out && unpacked >= 0 && unpacked <= UINT32_MAX) {
                uint32_t total = 0;
                XlInflater inflater;
                // The recorded size is both the output limit and the exact length required.
                if (inflater.Run(in, out, input, window, uint32_t(blob.size()), &total, unpacked) == XlInflater::Ok &&
                    total == uint64_t(unpacked))
                    result = 0;
            }
            if (input)
                io_free(input);
            if (window)
                io_free(window);
            if (in)
                io_fclose(in);
            if (out && io_fclose(out) != 0)
                result = -1;
        }
    }
    store.Close();
    // The packed copy goes in every case, the result file only on failure. Both handles are closed
    // by now, which Windows normally needs before a file can be deleted.
    if (blobPath[0])
        io_remove(blobPath);
    if (result != 0 && outputPath[0]) {
        io_remove(outputPath);
        outputPath[0] = '\0';
    }
    return result;
}
