// Streams, memory and the numbered critical errors of the legal-database file layer.
#include "legaldb/LegalDbIo.h"

#include "core/KvrJournal.h"
#include "platform/CodePages.h"

#include <QString>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Takes the messages numbered below 200, and also the note io_native_path writes about a path that
// leaves its drive folder. It may stay null: writers test it first.
KvrAbstractJournal* io_journal = nullptr;
// Takes the messages from 200 up, which in the table are the two memory errors, 200 and 203.
KvrAbstractJournal* io_mem_journal = nullptr;

namespace {

// One message: its number, the text with "%s" for the name and the text for a missing name.
struct IoFileMessageText
{
    // The key io_report looks for; numbers must stay unique, since its loop would let a later
    // duplicate win.
    int number;
    // Null when the message has no form with a name; io_report then uses withoutName even if a
    // name was passed.
    const char16_t* withName;
    // May be null only where withName is set, as for 100 and 116: io_report then puts "(NULL)" in
    // the place of "%s".
    const char16_t* withoutName;
};

// Some texts have a blank after "@@", others not; 107 carries a no-break space where a letter
// would be expected. They are kept exactly as the program has always written them.
constexpr IoFileMessageText kIoFileMessages[] = {
    {100, u"Kritikus hiba [100]@@ %s file megnyitása sikertelen.", nullptr},
    {101, nullptr, u"Kritikus hiba [101]@@ (NULL) file lezárása sikertelen."},
    {102, u"Kritikus hiba [102]@@ %s file fseek sikertelen.", u"Kritikus hiba [102]@@ (NULL) file fseek sikertelen."},
    {103, nullptr, u"Kritikus hiba [103]@@ (NULL) file olvasás sikertelen."},
    {104, nullptr, u"Kritikus hiba [104]@@(NULL) file írása sikertelen."},
    {105, nullptr, u"Kritikus hiba [105]@@(NULL) file olvasás sikertelen."},
    {107, u"Kritikus hiba [107]@@%s filepozíció megállapít\u00A0sa sikertelen.",
     u"Kritikus hiba [107]@@(NULL) filepozíció megállapít\u00A0sa sikertelen."},
    {109, nullptr, u"Kritikus hiba [109]@@(NULL) file olvasás sikertelen."},
    {110, u"Kritikus hiba [110]@@%s file írása sikertelen.", u"Kritikus hiba [110]@@(NULL) file írása sikertelen."},
    {114, u"Kritikus hiba [114]@@%s törlése sikertelen.", u"Kritikus hiba [114]@@(NULL) file törlése sikertelen."},
    {116, u"Kritikus hiba [116]@@Ideiglenes állomány létrehozása sikertelen a %s könyvtárban", nullptr},
    {117, u"Kritikus hiba [117]@@%s fileméret megállapítása sikertelen.",
     u"Kritikus hiba [117]@@(NULL) fileméret megállapítása sikertelen."},
    {118, u"Kritikus hiba [118]@@%s fileméret megállapítása sikertelen.",
     u"Kritikus hiba [118]@@(NULL) fileméret megállapítása sikertelen."},
    {200, u"Kritikus hiba [200]@@Memóriafoglalás sikertelen.", u"Kritikus hiba [200]@@Memóriafoglalás sikertelen."},
    {203, nullptr, u"Kritikus hiba [203]@@(NULL) pointer felszabadítása sikertelen."},
};

// Messages are formatted into a buffer of 1056 bytes.
constexpr int kIoFileMessageCap = 1055;

// A function-local static is built on first use, so a report made during the start of the program
// finds it ready.
std::string& IoFileLastMessage()
{
    static std::string text;
    return text;
}

void IoFileTime(const char* /*operation*/, const char* /*name*/, long /*ticks*/)
{
    // The timing recorder keeps nothing.
}

} // namespace

// The reference shows the live text: the next report replaces it, so copy it to keep it. Calls
// that succeed do not clear it.
const std::string& io_last_message()
{
    return IoFileLastMessage();
}

// Turns a number and an optional name into the stored last message and a journal line. For
// example, 102 with "a.dat" gives "Kritikus hiba [102]@@ a.dat file fseek sikertelen.", and 102
// with null gives the "(NULL)" form.
void io_report(int number, const char* name)
{
    const IoFileMessageText* entry = nullptr;
    for (const IoFileMessageText& m : kIoFileMessages) {
        if (m.number == number)
            entry = &m;
    }
    // An unknown number changes nothing: the last message stays and no journal line is written.
    if (!entry)
        return;
    QString text;
    if (name && entry->withName) {
        text = QString::fromUtf16(entry->withName);
        // Library names are Windows-1250 bytes, so they are converted before they enter the
        // Unicode text. strnlen bounds how far an overlong name is read.
        text.replace(QStringLiteral("%s"), platform::Cp1250ToWide(QByteArrayView(name, qsizetype(strnlen(name, IO_PATH_CAP)))));
    } else if (entry->withoutName) {
        text = QString::fromUtf16(entry->withoutName);
    } else {
        text = QString::fromUtf16(entry->withName);
        text.replace(QStringLiteral("%s"), QStringLiteral("(NULL)"));
    }
    text.truncate(kIoFileMessageCap);
    IoFileLastMessage() = text.toStdString();
    KvrAbstractJournal* journal = number >= 200 ? io_mem_journal : io_journal;
    if (journal)
        journal->Write(text, 2);
}

// Allocates one byte more than asked, so a request for 0 bytes still yields a real block and null
// means failure alone. Release it with io_free.
void* io_malloc(size_t size)
{
    // For SIZE_MAX the sum size + 1 would wrap to 0 and a far too small block could come back.
    void* block = size < SIZE_MAX ? std::malloc(size + 1) : nullptr;
    if (!block)
        io_report(200, nullptr);
    return block;
}

// Unlike std::free, a null pointer is reported, as error 203.
void io_free(void* block)
{
    if (!block) {
        io_report(203, nullptr);
        return;
    }
    std::free(block);
}

// Gives 0 to n - 1, so io_rand(10) gives 0 to 9. Zero or a negative n gives 0 and never reaches
// the division.
int io_rand(int n)
{
    return n > 0 ? std::rand() % n : 0;
}

// Opens a library path without reporting error 100, for callers to whom a missing file is normal.
// The path is resolved by io_native_path and the stream is wrapped in a handle that io_fclose must
// release. A failed allocation is still reported, as 200.
io_file* io_fopen_quiet(const char* path, const char* mode, int bufferSize)
{
    if (!path || !*path || !mode)
        return nullptr;
    // A longer path would be cut in the handle's name and could name another file.
    if (strnlen(path, IO_NAME_CAP) >= size_t(IO_NAME_CAP))
        return nullptr;
    // The comparison is exact: another writing mode, such as "wb", creates no folders.
    if (std::strcmp(mode, "w+b") == 0) {
        char drive[3], folder[IO_PATH_CAP];
        io_splitpath(path, drive, folder, nullptr, nullptr);
        // Only a path with a folder part has folders to create ("E:x.dat" has none).
        if (folder[0]) {
            // io_splitpath leaves the separator at the end of the folder, and it is taken off
            // here: "E:\a\b.dat" gives "E:\a". For "/x.dat" nothing remains and no folder is made.
            // The result of io_mkdirs is not needed, because fopen fails when the folder is
            // missing.
            std::string dir = std::string(drive) + folder;
            dir.pop_back();
            if (!dir.empty())
                io_mkdirs(dir.c_str());
        }
    }
    std::string native;
    if (!io_native_path(path, native)) {
        IoFileTime("io_fopen_quiet onerror", path, 1);
        return nullptr;
    }
    // The runtime mode without 't' (text mode is emulated by io_fgets).
    std::string runtimeMode;
    bool text = false;
    for (const char* p = mode; *p; ++p) {
        if (*p == 't')
            text = true;
        else
            runtimeMode += *p;
    }
    FILE* stream = std::fopen(native.c_str(), runtimeMode.c_str());
    if (stream) {
        // Folders open for reading here; they are no files to the library.
        struct stat st;
        // The open stream is asked, not the path, so the object tested is the one that will be
        // read. A failed fstat refuses the file too.
        if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(stream);
            stream = nullptr;
        }
    }
    if (!stream) {
        IoFileTime("io_fopen_quiet onerror", path, 1);
        return nullptr;
    }
    // The block is raw memory and no constructor runs, so the fields are filled one by one below.
    // Without a handle nobody would own the stream, hence the close on failure.
    auto* file = static_cast<io_file*>(io_malloc(sizeof(io_file)));
    if (!file) {
        std::fclose(stream);
        return nullptr;
    }
    file->stream = stream;
    std::memset(file->name, 0, sizeof file->name);
    std::strncpy(file->name, path, sizeof file->name - 1);
    // Set for exactly "rb"; io_fseek uses it to leave out needless seeks.
    file->read_only = std::strcmp(mode, "rb") == 0 ? 1 : 0;
    file->text_mode = text ? 1 : 0;
    // setvbuf has to come before the first read or write on the stream. A size below 1 selects
    // 16384 bytes.
    std::setvbuf(stream, nullptr, _IOFBF, bufferSize < 1 ? 16384 : size_t(bufferSize));
    IoFileTime("io_fopen_quiet", path, 1);
    return file;
}

// The reporting form of io_fopen_quiet. A null path is reported with an empty name instead of
// "(NULL)".
io_file* io_fopen(const char* path, const char* mode, int bufferSize)
{
    io_file* file = io_fopen_quiet(path, mode, bufferSize);
    if (!file)
        io_report(100, path ? path : "");
    return file;
}

// The handle is gone after this call even when it returns -1, so it must not be used or closed
// again.
int io_fclose(io_file* file)
{
    if (!file) {
        io_report(101, nullptr);
        return -1;
    }
    // A failed flush or close is a failure: the data may not have reached the file.
    const int flushed = std::fflush(file->stream);
    // Runs even after a failed flush, otherwise the stream would leak; both results are kept
    // because either one can carry the failure.
    const int closed = std::fclose(file->stream);
    io_free(file);
    if (flushed != 0 || closed != 0) {
        IoFileTime("io_fclose error", nullptr, 1);
        return -1;
    }
    IoFileTime("io_fclose", nullptr, 1);
    return 0;
}

// Returns 0 on success and 1 on failure, not -1 like its neighbours.
int io_fseek(io_file* file, int32_t offset, int origin)
{
    if (!file) {
        io_report(102, nullptr);
        return 1;
    }
    // Reading blocks of 512 bytes in a row asks for 0, 512, 1024, where the stream already stands,
    // so the seek is left out. Only read-only handles may do this: on an update stream C requires
    // a positioning call between reading and writing.
    if (file->read_only && origin == SEEK_SET && std::ftell(file->stream) == long(offset))
        return 0;
    if (std::fseek(file->stream, long(offset), origin) != 0) {
        io_report(102, file->name);
        IoFileTime("io_fseek error", file->name, 1);
        return 1;
    }
    IoFileTime("io_fseek", file->name, 1);
    return 0;
}

// For a caller that rejects an offset itself: reports 102 like a failed io_fseek and returns the
// same 1, without moving the stream.
int io_fseek_refused(io_file* file)
{
    io_report(102, file ? file->name : nullptr);
    if (file)
        IoFileTime("io_fseek error", file->name, 1);
    return 1;
}

// Returns whole items read. A short count is not reported, and end of file and a read error look
// alike to the caller.
size_t io_fread(void* buffer, size_t itemSize, size_t count, io_file* file)
{
    if (!file) {
        io_report(103, nullptr);
        return 0;
    }
    const size_t n = std::fread(buffer, itemSize, count, file->stream);
    IoFileTime(n == count ? "io_fread" : "io_fread error", file->name, 1);
    return n;
}

// A full count means the stream accepted the data, which may still lie in its buffer; a disk error
// can show only when io_fclose flushes.
size_t io_fwrite(const void* buffer, size_t itemSize, size_t count, io_file* file)
{
    if (!file) {
        io_report(104, nullptr);
        return 0;
    }
    const size_t n = std::fwrite(buffer, itemSize, count, file->stream);
    IoFileTime(n == count ? "io_fwrite" : "io_fwrite error", file->name, 1);
    return n;
}

char* io_fgets(char* buffer, int capacity, io_file* file)
{
    if (!file) {
        io_report(105, nullptr);
        return nullptr;
    }
    if (!buffer || capacity < 1)
        return nullptr;
    char* result = std::fgets(buffer, capacity, file->stream);
    if (result && file->text_mode) {
        // Text mode: a line ending "\r\n" reads as "\n".
        const size_t len = std::strlen(result);
        // "ab\r\n" has length 4: index 2 becomes '\n' and index 3 the terminator, leaving "ab\n".
        // A '\r' elsewhere in the line stays.
        if (len >= 2 && result[len - 2] == '\r' && result[len - 1] == '\n') {
            result[len - 2] = '\n';
            result[len - 1] = '\0';
        }
    }
    IoFileTime("io_fgets", file->name, 1);
    return result;
}

long io_ftell(io_file* file)
{
    if (!file) {
        io_report(107, nullptr);
        return -1;
    }
    const long pos = std::ftell(file->stream);
    if (pos < 0)
        io_report(107, file->name);
    return pos;
}

// A null handle returns 0, whereas the end of the file returns EOF.
int io_fgetc(io_file* file)
{
    if (!file) {
        io_report(109, nullptr);
        return 0;
    }
    return std::fgetc(file->stream);
}

// Returns the byte as written, from 0 to 255: 0x141 writes and returns 0x41. That keeps a written
// 0xFF apart from the -1 of a failure.
int io_fputc(int c, io_file* file)
{
    if (!file) {
        io_report(110, nullptr);
        return -1;
    }
    const int r = std::fputc(c, file->stream);
    if (r == EOF) {
        io_report(110, file->name);
        return -1;
    }
    return r;
}

// Measures by seeking to the end and back. The seek writes out buffered data first, so bytes just
// written are counted.
long io_fsize(io_file* file)
{
    if (!file) {
        io_report(117, nullptr);
        return -1;
    }
    const long pos = std::ftell(file->stream);
    if (pos < 0 || std::fseek(file->stream, 0, SEEK_END) != 0) {
        io_report(117, file->name);
        return -1;
    }
    const long size = std::ftell(file->stream);
    // Failing to return to the old position is an error, since the caller's next read would start
    // at the end.
    if (size < 0 || std::fseek(file->stream, pos, SEEK_SET) != 0) {
        io_report(117, file->name);
        return -1;
    }
    return size;
}

// Asks by path without opening the file. A missing file is reported as 118, so test with io_exists
// where absence is normal.
long io_filesize(const char* path)
{
    if (!path) {
        io_report(118, nullptr);
        return -1;
    }
    std::string native;
    struct stat st;
    if (!io_native_path(path, native) || stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        io_report(118, path);
        return -1;
    }
    return long(st.st_size);
}

// A result equal to or above capacity means the text was cut: "abcdef" into 4 bytes stores "abc"
// and returns 6. io_tempfile_ext relies on this. Capacity 0 only measures, and a negative one
// gives -132.
int io_snprintf(char* buffer, int capacity, const char* format, ...)
{
    if (capacity < 0)
        return -132;
    // Clears the whole buffer, so the bytes behind the text are zero. It happens before
    // formatting, so the buffer must not be one of the arguments as well.
    if (capacity > 0)
        std::memset(buffer, 0, size_t(capacity));
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(capacity > 0 ? buffer : nullptr, size_t(capacity), format, args);
    va_end(args);
    // Fitted: the characters written; cut or no room: the length the whole text needs.
    return needed;
}
