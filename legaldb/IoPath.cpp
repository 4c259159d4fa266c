// Paths, folders, temporary files, folder walks and byte-range locks of the legal-database
// file layer, with the resolution of library paths into the file system's names.
#include "legaldb/LegalDbIo.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/KvrJournal.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"

#include <QString>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Folder listings (folded name → name on disk) and drive mappings, kept per library start.
struct IoPathCache
{
    // Keyed by the folder's resolved path. An entry stays as first read until io_reset_path_cache,
    // whatever changes on disk.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings;
    std::unordered_map<char, std::string> drives; // empty value: unmapped
    std::unordered_map<std::string, std::string> resolved; // written path → path on disk
};

IoPathCache& IoPathCacheData()
{
    static IoPathCache cache;
    return cache;
}

// Windows-1250 and UTF-8 agree below 0x80, so plain ASCII is copied unchanged. Other text is
// converted: the byte E1 (á) becomes C3 A1.
std::string IoPathCp1250ToUtf8(const char* bytes, size_t length)
{
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii)
        return std::string(bytes, length);
    return platform::Cp1250ToWide(QByteArrayView(bytes, qsizetype(length))).toStdString();
}

std::string IoPathUtf8ToCp1250(const std::string& utf8)
{
    bool ascii = true;
    for (unsigned char c : utf8)
        ascii = ascii && c < 0x80;
    if (ascii)
        return utf8;
    return platform::WideToCp1250(QString::fromStdString(utf8)).toStdString();
}

// Makes the key for comparing names without regard to case: "Ügyek.DAT" becomes "ügyek.dat".
// Listing keys and looked-up names must both pass through here, or they would not meet.
std::string IoPathFold(const std::string& utf8)
{
    bool ascii = true;
    for (unsigned char c : utf8)
        ascii = ascii && c < 0x80;
    if (!ascii)
        return QString::fromStdString(utf8).toCaseFolded().toStdString();
    std::string folded = utf8;
    for (char& c : folded)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Reads a folder once and answers from the cache afterwards. The reference points into the cache;
// an unordered_map keeps it valid while it grows, but io_reset_path_cache ends it.
const std::unordered_map<std::string, std::string>& IoPathListing(const std::string& folder)
{
    auto& listings = IoPathCacheData().listings;
    auto it = listings.find(folder);
    if (it != listings.end())
        return it->second;
    std::unordered_map<std::string, std::string> names;
    // An empty folder stands for the working folder, as for a relative path whose first component
    // is being matched.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        // Only folders that could be read are remembered (a listed folder counts as existing).
        static const std::unordered_map<std::string, std::string> kIoPathNoNames;
        return kIoPathNoNames;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Two names differing only in case: the first one listed wins.
        names.emplace(IoPathFold(name), name);
    }
    closedir(dir);
    return listings.emplace(folder, std::move(names)).first->second;
}

// The folder a drive letter stands for (UTF-8, no trailing '/'); empty when unmapped.
const std::string& IoPathDrive(char letter)
{
    // "e:" and "E:" must share one cache entry and one profile key.
    letter = char(std::toupper(static_cast<unsigned char>(letter)));
    auto& drives = IoPathCacheData().drives;
    auto it = drives.find(letter);
    if (it != drives.end())
        return it->second;
    std::string folder;
    // Without the application services the letter is remembered as unmapped, and stays so until
    // the cache is reset.
    if (platform::IAppServices* services = platform::AppServices()) {
        QString value = services->Profile().GetProfileString(QStringLiteral("LegalDb\\Drives"), QString(QChar(letter)));
        value = platform::ToSlashes(value);
        // "/data/" becomes "/data", but a mapping to the root keeps its single "/".
        while (value.size() > 1 && value.endsWith(u'/'))
            value.chop(1);
        folder = value.toStdString();
    }
    return drives.emplace(letter, folder).first->second;
}

bool IoPathExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Adds a separator only where one is needed: "" and "a" give "a", which stays relative, and "/"
// and "a" give "/a".
std::string IoPathJoin(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

} // namespace

// Call it when the drive mappings or the folders on disk have changed. All three maps go together,
// since resolved paths contain drive folders and names from the listings.
void io_reset_path_cache()
{
    IoPathCacheData().listings.clear();
    IoPathCacheData().drives.clear();
    IoPathCacheData().resolved.clear();
}

// Resolves "." and ".." of a path below a drive's folder (leading '/' dropped); false when a
// ".." climbs above that folder.
static bool IoPathConfine(std::string& rest)
{
    std::vector<std::string> kept;
    size_t start = 0;
    // Remembered here because splitting into parts loses the final separator.
    const bool trailing = !rest.empty() && rest.back() == '/';
    // "/a/./b/../c.dat" keeps a, skips ".", pushes b, drops it at "..", then keeps c.dat, giving
    // "a/c.dat".
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // In "a/../../b" the second ".." finds the list empty, so the path would leave the
            // drive's folder.
            if (kept.empty())
                return false;
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    rest.clear();
    for (const std::string& part : kept) {
        if (!rest.empty())
            rest += '/';
        rest += part;
    }
    if (trailing && !rest.empty())
        rest += '/';
    return true;
}

// Turns a Windows-style library path into the UTF-8 name on disk: slashes are turned, the drive
// letter becomes its mapped folder, and components that do not exist as written are matched
// without regard to case. True does not mean that the path exists, since files about to be created
// are resolved here too. False means an empty path, a leading colon, an unmapped drive or a climb
// out of the drive's folder.
bool io_native_path(const char* path, std::string& native)
{
    native.clear();
    // A colon with no drive letter names nothing.
    if (!path || !*path || path[0] == ':')
        return false;
    std::string text(path);
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    std::string utf8;
    // "E:x.dat" and "E:\x.dat" both come to x.dat in the mapped folder, because IoPathConfine
    // drops the leading separator.
    if (std::isalpha(static_cast<unsigned char>(text[0])) && text.size() >= 2 && text[1] == ':') {
        // A drive never names a folder under the working folder: unmapped means missing.
        const std::string& drive = IoPathDrive(text[0]);
        if (drive.empty())
            return false;
        std::string rest = IoPathCp1250ToUtf8(text.data() + 2, text.size() - 2);
        if (!IoPathConfine(rest)) {
            // "..": resolved inside the mapped folder; a path that climbs out of it names nothing.
            if (io_journal)
                io_journal->Write(QStringLiteral("A meghajtó mappáján kívüli útvonal: %1").arg(QString::fromUtf8(path)), 2);
            return false;
        }
        utf8 = drive;
        // A drive mapped to the root is already "/", and a second slash must not follow.
        if (utf8.back() != '/')
            utf8 += '/';
        utf8 += rest;
    } else {
        utf8 = IoPathCp1250ToUtf8(text.data(), text.size());
    }
    // The key is built after the drive is replaced, so a drive path and a plain path to the same
    // place share an entry.
    auto& resolved = IoPathCacheData().resolved;
    if (auto it = resolved.find(utf8); it != resolved.end()) {
        native = it->second;
        return true;
    }
    // The exact spelling goes first: it wins over a sibling differing only in case and saves
    // reading the folder.
    if (IoPathExists(utf8)) {
        native = utf8;
        resolved.emplace(utf8, native);
        return true;
    }
    // The deepest folder that exists as written; the components after it are matched without
    // regard to case through the cached listings.
    const bool absolute = utf8[0] == '/';
    const bool trailing = utf8.back() == '/';
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('/', start);
        if (end == std::string::npos)
            end = utf8.size();
        // Skips empty parts, so "a//b" splits into a and b.
        if (end > start)
            parts.push_back(utf8.substr(start, end - start));
        start = end + 1;
    }
    auto prefixOf = [&](size_t count) {
        std::string prefix = absolute ? "/" : "";
        for (size_t i = 0; i < count; ++i)
            prefix = IoPathJoin(prefix, parts[i]);
        return prefix;
    };
    // Counts the leading components known to exist. It starts one below the full number because
    // the whole path was tested above. For "/data/Jog/Uj/x.dat", with only "/data/jog" on disk, it
    // falls from 3 to 1 and stops at "/data".
    size_t known = parts.empty() ? 0 : parts.size() - 1;
    // A folder listed before exists; no need to ask the file system again.
    const auto& listings = IoPathCacheData().listings;
    while (known > 0) {
        const std::string prefix = prefixOf(known);
        if (listings.count(prefix) || IoPathExists(prefix))
            break;
        --known;
    }
    std::string current = prefixOf(known);
    bool matching = true;
    // Continuing that example, Jog matches the listed "jog", Uj is not found, and the result is
    // "/data/jog/Uj/x.dat". The new folder thus lands inside the existing one instead of beside
    // it.
    for (size_t i = known; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // Below a missing folder there is nothing to list. "." and ".." are left out of the
        // listings and have to be taken as written.
        if (!matching || part == "." || part == "..") {
            current = IoPathJoin(current, part);
            continue;
        }
        const auto& listing = IoPathListing(current);
        auto hit = listing.find(IoPathFold(part));
        if (hit != listing.end()) {
            current = IoPathJoin(current, hit->second);
        } else {
            // The rest does not exist: keep it as written (a file or folder to be created).
            matching = false;
            current = IoPathJoin(current, part);
        }
    }
    if (trailing && !current.empty() && current.back() != '/')
        current += '/';
    native = current.empty() ? utf8 : current;
    // Paths that matched nothing are remembered too, so a file created later under the same
    // written path is looked for in the same place.
    resolved.emplace(utf8, native);
    return true;
}

// Creates each missing folder from the top down. For "/a/b" the loop makes "/a" at position 2 and
// "/a/b" at position 4; starting at 1 skips the root. Returns 0 when the whole folder exists at
// the end.
int io_mkdirs(const char* path)
{
    std::string native;
    if (!path || !*path || !io_native_path(path, native))
        return -1;
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    for (size_t pos = 1; pos <= native.size(); ++pos) {
        if (pos < native.size() && native[pos] != '/')
            continue;
        const std::string prefix = native.substr(0, pos);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return -1;
    }
    struct stat st;
    // EEXIST also arises when a file has that name, so the final stat confirms that the result is
    // a folder.
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : -1;
}

// Removes only an empty folder. errno is set by hand for an unresolvable path, so that a caller
// reading it finds a reason after every -1.
int io_rmdir(const char* path)
{
    std::string native;
    if (!io_native_path(path, native)) {
        errno = ENOENT;
        return -1;
    }
    return rmdir(native.c_str()) == 0 ? 0 : -1;
}

// Returns 0 for an existing file and -1 otherwise, so the result must not be used as a truth
// value. Folders and names of a single character count as missing.
int io_exists(const char* path)
{
    if (!path || strnlen(path, 2) <= 1 || path[0] == ':')
        return -1;
    std::string native;
    if (!io_native_path(path, native))
        return -1;
    // Opening tests more than stat would: a file that may not be read counts as missing.
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return file ? 0 : -1;
}

// Returns 0 when the file is already absent, so it can be used for clearing up without a test
// first. A path ending in a separator is left alone, also with 0.
int io_remove(const char* path)
{
    if (!path) {
        io_report(114, nullptr);
        return -1;
    }
    const size_t length = std::strlen(path);
    if (length > 0 && (path[length - 1] == '\\' || path[length - 1] == '/'))
        return 0;
    std::string native;
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone is still found and removed.
    if (!io_native_path(path, native) || lstat(native.c_str(), &st) != 0)
        return 0;
    if (unlink(native.c_str()) != 0) {
        io_report(114, path);
        return -1;
    }
    return 0;
}

// Creates an empty file under a random name. nameBuffer receives the name without the folder and
// needs the extension's length plus 10 bytes, 13 for "$$$". The folder is joined as it stands, so
// it must end in a separator, which io_add_backslash can supply.
int io_tempfile_ext(const char* folder, char* nameBuffer, const char* extension)
{
    if (!folder || !nameBuffer || !extension || std::strlen(extension) > 256)
        return -1;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        const int first = io_rand(65535) % 65535;
        const int second = io_rand(65535) % 65535;
        // Each number is below 65535 and fills exactly four hex digits: second 0x1A2B and first
        // 0xFF give "1A2B00FF.$$$".
        std::snprintf(nameBuffer, 9 + std::strlen(extension) + 1, "%.4X%.4X.%s", second, first, extension);
        char full[IO_NAME_CAP];
        if (io_snprintf(full, IO_NAME_CAP, "%s%s", folder, nameBuffer) >= IO_NAME_CAP)
            break; // the path would be cut: it could name another file
        std::string native;
        if (!io_native_path(full, native))
            continue;
        // O_EXCL makes the test for an existing name and the creation one step, so two processes
        // cannot receive the same file. A failure simply leads to another name.
        const int fd = open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return 0;
        }
    }
    io_report(116, folder);
    return -1;
}

int io_tempfile(const char* folder, char* nameBuffer)
{
    return io_tempfile_ext(folder, nameBuffer, "$$$");
}

// Starts a walk over one folder; only the last component is used as a mask. A walk still held by
// the record is closed first, so its dir must be null or valid on entry. Call io_findclose even
// when no name matched, because the folder stays open.
int io_findfirst(const char* pattern, char* nameBuffer, io_find_record* record)
{
    if (!pattern || !nameBuffer || !record)
        return -1;
    io_findclose(record);
    std::string text(pattern);
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    record->mask = slash == std::string::npos ? text : text.substr(slash + 1);
    std::string native;
    if (folder.empty())
        native = ".";
    else if (!io_native_path(folder.c_str(), native))
        return -1;
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return -1;
    record->dir = dir;
    record->folder = native;
    return io_findnext(nameBuffer, record);
}

// Gives the next matching name without its folder, in the order the file system lists them.
// nameBuffer must hold IO_PATH_CAP bytes.
int io_findnext(char* nameBuffer, io_find_record* record)
{
    if (!nameBuffer || !record || !record->dir)
        return -1;
    const QString mask = platform::Cp1250ToWide(QByteArrayView(record->mask.data(), qsizetype(record->mask.size())));
    while (dirent* entry = readdir(static_cast<DIR*>(record->dir))) {
        const QString name = QString::fromUtf8(entry->d_name);
        if (!MatchFileMask(name, mask))
            continue;
        // Back to Windows-1250, the form in which io_native_path expects names. A name too long
        // for the buffer is passed over, because a cut one could name another file.
        const std::string bytes = IoPathUtf8ToCp1250(entry->d_name);
        if (bytes.size() >= size_t(IO_PATH_CAP))
            continue;
        std::memcpy(nameBuffer, bytes.c_str(), bytes.size() + 1);
        return 0;
    }
    return -1;
}

int io_findclose(io_find_record* record)
{
    if (!record || !record->dir)
        return -1;
    const int r = closedir(static_cast<DIR*>(record->dir));
    // Marks the walk as ended: a second close returns -1 without touching the folder, and
    // io_findfirst can reuse the record.
    record->dir = nullptr;
    return r == 0 ? 0 : -1;
}

namespace {

// The value of an environment variable as library text (Windows-1250); false when unset.
bool IoPathEnvironment(const std::string& name, std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return false;
    const char* v = std::getenv(name.c_str());
    // USERPROFILE is a Windows variable; HOME takes its place when it is not set.
    if (!v && name == "USERPROFILE")
        v = std::getenv("HOME");
    if (!v)
        return false;
    value = IoPathUtf8ToCp1250(v);
    return true;
}

} // namespace

// Replaces each $NAME$ in place. With HOME as "/home/u" and USERPROFILE unset, "$USERPROFILE$\jog"
// becomes "/home/u\jog". The buffer must hold capacity bytes, and a longer result is cut to fit.
char* io_expand_vars(char* path, int capacity)
{
    if (!path || capacity < 1)
        return path;
    const std::string source(path, strnlen(path, 1024));
    std::string out;
    size_t i = 0;
    while (i < source.size()) {
        if (source[i] != '$') {
            out += source[i++];
            continue;
        }
        const size_t close = source.find('$', i + 1);
        // A '$' without a partner is ordinary text and is copied with all that follows.
        if (close == std::string::npos) {
            out += source.substr(i);
            break;
        }
        std::string value;
        // An unknown or empty name, as in "$$", falls back to TMP, then TEMP, then the platform's
        // temporary folder.
        if (!IoPathEnvironment(source.substr(i + 1, close - i - 1), value) && !IoPathEnvironment("TMP", value) &&
            !IoPathEnvironment("TEMP", value)) {
            value = IoPathUtf8ToCp1250(platform::KnownFolderPath(platform::KnownFolder::Temp).toStdString());
        }
        if (value.size() > 1024)
            value.resize(1024);
        out += value;
        // Continues behind the closing '$', so a '$' inside an inserted value is not expanded
        // again.
        i = close + 1;
    }
    if (out.size() > size_t(capacity - 1))
        out.resize(size_t(capacity - 1));
    std::memcpy(path, out.c_str(), out.size() + 1);
    return path;
}

// Prepares a folder so that a file name can be appended. It adds '/' in spite of its name:
// "E:\adat  " becomes "E:/adat/". The buffer needs room for one more character.
char* io_add_backslash(char* folder)
{
    if (!folder)
        return folder;
    size_t length = std::strlen(folder);
    for (size_t i = 0; i < length; ++i) {
        if (folder[i] == '\\')
            folder[i] = '/';
    }
    while (length > 0 && folder[length - 1] == ' ')
        folder[--length] = '\0';
    // An empty text stays empty, and a bare "E:" gets no slash.
    if (length == 0 || folder[length - 1] == ':' || folder[length - 1] == '/')
        return folder;
    folder[length] = '/';
    folder[length + 1] = '\0';
    return folder;
}

// Splits a path and returns which parts were found: 16 drive, 8 folder, 4 name, 2 extension.
// "E:\a\b.dat" gives "E:", "\a\", "b", ".dat" and 30. An output may be null; the others need 3
// bytes for the drive, IO_PATH_CAP for the folder and 257 each for name and extension.
int io_splitpath(const char* path, char* drive, char* folder, char* name, char* extension)
{
    if (drive)
        *drive = '\0';
    if (folder)
        *folder = '\0';
    if (name)
        *name = '\0';
    if (extension)
        *extension = '\0';
    if (!path)
        return 0;
    int flags = 0;
    const char* p = path;
    // A drive is a letter and a colon at the start: ':' is an ordinary character elsewhere.
    if (std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        if (drive) {
            drive[0] = p[0];
            drive[1] = ':';
            drive[2] = '\0';
        }
        flags |= 16;
        p += 2;
    }
    const char* lastSep = nullptr;
    for (const char* q = p; *q; ++q) {
        if (*q == '/' || *q == '\\')
            lastSep = q;
    }
    const char* rest = p;
    if (lastSep) {
        // The + 1 keeps the closing separator in the folder, so the parts joined again give the
        // path.
        const size_t length = std::min(size_t(lastSep - p + 1), size_t(IO_PATH_CAP - 1));
        if (folder) {
            std::memcpy(folder, p, length);
            folder[length] = '\0';
        }
        flags |= 8;
        rest = lastSep + 1;
    }
    // Searched only behind the last separator, so a dot in a folder name starts no extension.
    // "x.tar.gz" splits into "x.tar" and ".gz", and ".ini" has an empty name.
    const char* dot = std::strrchr(rest, '.');
    const size_t restLength = std::strlen(rest);
    const size_t nameLength = dot ? size_t(dot - rest) : restLength;
    if (name) {
        const size_t n = std::min(nameLength, size_t(256));
        std::memcpy(name, rest, n);
        name[n] = '\0';
    }
    if (nameLength > 0)
        flags |= 4;
    if (dot) {
        if (extension) {
            const size_t n = std::min(std::strlen(dot), size_t(256));
            std::memcpy(extension, dot, n);
            extension[n] = '\0';
        }
        flags |= 2;
    }
    return flags;
}

// Tries to lock a byte range without waiting and returns -1 when another holder is in the way. The
// file position is the same afterwards.
int io_lock_range(int fd, long position, long length)
{
    if (fd < 0 || position < 0 || length <= 0)
        return -1;
    const off_t saved = lseek(fd, 0, SEEK_CUR);
    if (saved < 0 || lseek(fd, position, SEEK_SET) < 0)
        return -1;
    const int accessMode = fcntl(fd, F_GETFL) & O_ACCMODE;
    struct flock lock;
    // Clearing the structure also sets l_pid to 0, which Linux demands for this kind of lock.
    std::memset(&lock, 0, sizeof lock);
    // A write lock needs a descriptor open for writing, so a read-only one takes a shared lock,
    // which several readers can hold at once.
    lock.l_type = accessMode == O_RDONLY ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = position;
    lock.l_len = length;
    // The lock belongs to the open file description, not to the process: closing another
    // descriptor of the same file does not drop it, and two separate opens in one process exclude
    // each other.
    const bool locked = fcntl(fd, F_OFD_SETLK, &lock) == 0;
    const bool restored = lseek(fd, saved, SEEK_SET) >= 0;
    return locked && restored ? 0 : -1;
}

void io_now(io_datetime* now)
{
    if (!now)
        return;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1.
    now->year = uint16_t(local.tm_year + 1900);
    now->month = uint8_t(local.tm_mon + 1);
    now->day = uint8_t(local.tm_mday);
    now->hour = local.tm_hour;
    now->minute = local.tm_min;
    now->second = local.tm_sec;
}
