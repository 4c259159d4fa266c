#pragma once
// The bottom layer of the legal-database library: buffered file handles, the numbered
// critical-error messages ("Kritikus hiba [nnn]@@…"), path operations, temporary files and
// byte-range locks. Free functions on 8-bit (Windows-1250) paths in C style.
//
// Paths use '/' inside; a '\' read from a file is turned into '/'. At every access a path is
// turned into the file system's UTF-8, a leading drive "X:" is resolved through the profile
// section "LegalDb\Drives" (key the letter, value a folder; an unmapped drive is missing), and
// a component that does not exist as written is looked up without regard to case (installed
// trees carry any case). Folder listings used by that look-up are cached until
// io_reset_path_cache.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class KvrAbstractJournal;

// Capacity of a library path buffer (1024 characters and the terminator).
constexpr int IO_PATH_CAP = 1025;
// Longest path an open accepts (the handle's name field holds 1024 bytes with the terminator).
constexpr int IO_NAME_CAP = 1024;

// An open file: the stream, the path as given (quoted by the messages) and the read-only flag.
struct io_file
{
    FILE* stream;
    char name[IO_NAME_CAP];
    int read_only; // 1 when opened with the mode "rb" exactly
    int text_mode; // 1 for a mode with 't': io_fgets turns a trailing "\r\n" into "\n"
};

// Journal references of the layer: null by default, so the messages are formatted and dropped.
// io_journal gets the file messages, io_mem_journal the memory messages 200 and 203.
extern KvrAbstractJournal* io_journal;
extern KvrAbstractJournal* io_mem_journal;

// The last critical-error text formatted (UTF-8), whether or not a journal took it.
const std::string& io_last_message();

// Memory: io_malloc asks size + 1 bytes (null and message 200 on failure); io_free of null
// produces message 203 and frees nothing.
void* io_malloc(size_t size);
void io_free(void* block);
// The runtime generator modulo n (0 for n <= 0).
int io_rand(int n);

// Opens path with the runtime mode; buffer size below 1 means 16,384. "w+b" creates the
// missing folders first. None for an empty, over-long or missing path, or a folder; no message.
io_file* io_fopen_quiet(const char* path, const char* mode, int bufferSize);
// As io_fopen_quiet, with message 100 when the open fails.
io_file* io_fopen(const char* path, const char* mode, int bufferSize);
// Closes and frees the handle: 0, or -1 when the handle is missing (message 101) or the
// stream's flush or close failed.
int io_fclose(io_file* file);
// 0 on success, 1 on failure (message 102). On a read-only handle a seek from the start to the
// current position answers 0 without moving the stream.
int io_fseek(io_file* file, int32_t offset, int origin);
// A seek from the start to an offset the layer may not reach (negative or past 2 GiB): always 1,
// with message 102 naming the file, as a failed seek gives.
int io_fseek_refused(io_file* file);
// Whole items read; 0 for a missing handle (message 103).
size_t io_fread(void* buffer, size_t itemSize, size_t count, io_file* file);
// Whole items written; 0 for a missing handle (message 104).
size_t io_fwrite(const void* buffer, size_t itemSize, size_t count, io_file* file);
// The buffer, or null at the end of the file, on error or for a missing handle (message 105).
char* io_fgets(char* buffer, int capacity, io_file* file);
// Position, or -1 (message 107).
long io_ftell(io_file* file);
// The next byte or EOF; 0 for a missing handle (message 109).
int io_fgetc(io_file* file);
// The byte written, or -1 (message 110).
int io_fputc(int c, io_file* file);
// Size of an open file, or -1 (message 117).
long io_fsize(io_file* file);
// Size of a named file, or -1 (message 118).
long io_filesize(const char* path);
// 0 when done: a path ending with a separator and a missing file count as done; -1 with
// message 114 when the file cannot be deleted.
int io_remove(const char* path);
// Creates an empty file "%.4X%.4X.<ext>" in the folder (which ends with '/'): 0 with the name
// (without the folder) in nameBuffer (at least 9 + strlen(ext) + 1 bytes), or -1 with message
// 116 after 2,000 attempts.
int io_tempfile_ext(const char* folder, char* nameBuffer, const char* extension);
int io_tempfile(const char* folder, char* nameBuffer);
// Creates the folder with its parents: 0, or -1 (also for an empty path).
int io_mkdirs(const char* path);
// Removes an empty folder: 0, or -1 with errno set.
int io_rmdir(const char* path);
// 0 when the file exists and opens for reading, else -1. A path of at most one character or
// one beginning with ':' is missing without any file access.
int io_exists(const char* path);

// A folder walk of io_findfirst; names are plain file names. Owned by the caller.
struct io_find_record
{
    void* dir = nullptr;   // the open directory stream
    std::string folder;    // resolved folder (UTF-8, ends with '/')
    std::string mask;      // the mask (Windows-1250)
};
// pattern = folder + mask ('*', '?', case-insensitive). 0 with the first matching name copied
// into nameBuffer (IO_PATH_CAP bytes), or -1.
int io_findfirst(const char* pattern, char* nameBuffer, io_find_record* record);
int io_findnext(char* nameBuffer, io_find_record* record);
int io_findclose(io_find_record* record);

// Expands "$NAME$" from the environment in place (at most capacity - 1 characters); an unset
// name expands to TMP, TEMP or the temporary folder; an unset USERPROFILE to HOME.
char* io_expand_vars(char* path, int capacity);
// Turns '\' into '/', removes trailing blanks and appends '/' unless the text is empty or ends
// with ':' or '/'. The buffer must hold one more character.
char* io_add_backslash(char* folder);
// Splits a path into drive ("X:" at the start, 3 bytes), folder (IO_PATH_CAP bytes), name and
// extension (257 bytes each); any output may be null. Flags: 16 drive, 8 folder, 4 name,
// 2 extension.
int io_splitpath(const char* path, char* drive, char* folder, char* name, char* extension);
// Locks length bytes from position without waiting (an open-file-description lock: exclusive
// on a writable descriptor, shared on a read-only one). 0, or -1 when any step fails.
int io_lock_range(int fd, long position, long length);

struct io_datetime
{
    uint16_t year;
    uint8_t day;
    uint8_t month;
    int32_t hour;
    int32_t minute;
    int32_t second;
};
// The local date and time.
void io_now(io_datetime* now);

// Bounded formatting: -132 for a negative capacity; else the buffer is zero-filled, at most
// capacity - 1 characters are written and their count returned, or the length the whole text
// needs when it did not fit (or the capacity was 0).
int io_snprintf(char* buffer, int capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The resolved file-system path (UTF-8) of a library path; false for an empty path or an
// unmapped drive or a path beginning with ":". Missing trailing components are kept as written.
bool io_native_path(const char* path, std::string& native);
// Forgets the cached folder listings and drive mappings (every library start does so).
void io_reset_path_cache();

// Formats critical error number (100..118, 200, 203) with the name, or its "(NULL)" text for a
// null name, and hands it to the layer's journal at level 2 (the memory journal for 200 and
// 203). Numbers without a text produce nothing.
void io_report(int number, const char* name);
