// The index cache: the LRU file-cache object and its switch. The cache works only on a local
// disk; the named mutex of other systems is a file lock on "lrufilecache.mtx" in its folder.
#include "legaldb/LegalDbContents.h"

#include "core/KvrJournal.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Null while the cache is switched off. xl_set_index_cache creates the object, and it is deleted
// there or in xl_release_index_caches.
LruFileCache* xl_index_cache_object = nullptr;
LruFileCache* xl_second_cache_object = nullptr; // never set; released when present

void XlCacheJournal(KvrAbstractJournal* journal, const char* text)
{
    if (journal)
        journal->Write(QString::fromLatin1(text), 1);
}

} // namespace

LruFileCache::LruFileCache()
{
    std::strcpy(m_folder, "cachedfiles");
    // This seeds the generator shared by the whole process, so other users of rand() are affected
    // as well.
    std::srand(unsigned(std::time(nullptr)));
}

LruFileCache::~LruFileCache()
{
    // Shutdown already closes the lock file, so Release finds nothing left to close.
    Shutdown();
    Release();
}

// May be repeated on the same object: the old table is freed and the count starts at zero. A
// capacity of zero or less fails in the same way as a failed allocation.
int LruFileCache::Init(const char* folder, int size, int capacity, KvrAbstractJournal* journal, bool useMutex)
{
    m_useMutex = useMutex;
    m_journal = journal;
    m_size = size;
    m_capacity = capacity;
    io_snprintf(m_folder, 261, "%s", folder ? folder : "");
    m_count = 0;
    std::free(m_table);
    m_table = capacity > 0 ? static_cast<unsigned char*>(std::calloc(size_t(capacity), XL_CACHE_ENTRY)) : nullptr;
    if (!m_table) {
        XlCacheJournal(m_journal, "error at malloc of 'xcac_contbuf'");
        return -1;
    }
    // One byte longer than the stored folder, to leave room for the separator.
    char folderCopy[262];
    io_snprintf(folderCopy, 262, "%s", m_folder);
    io_add_backslash(folderCopy);
    if (io_mkdirs(folderCopy) != 0) {
        XlCacheJournal(m_journal, "Could NOT create directory for LRUfilecache!");
        return -1;
    }
    // A second Init without Shutdown keeps the lock it has. The flag is set even if the lock file
    // could not be opened, and Lock then falls back to m_section.
    if (!m_hasLock) {
        if (m_useMutex) {
            char lockPath[IO_PATH_CAP];
            std::string native;
            if (io_snprintf(lockPath, IO_PATH_CAP, "%slrufilecache.mtx", folderCopy) < IO_PATH_CAP &&
                io_native_path(lockPath, native))
                m_lockFd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        }
        m_hasLock = true;
    }
    m_initialised = 1;
    return 0;
}

void LruFileCache::Shutdown()
{
    m_initialised = 0;
    // Closing the descriptor also gives up a lock held through it.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_hasLock = false;
    std::free(m_table);
    m_table = nullptr;
}

void LruFileCache::Release()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_hasLock = false;
}

void LruFileCache::Lock()
{
    if (m_lockFd >= 0) {
        // A signal may interrupt the wait, so it is taken up again.
        while (::flock(m_lockFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    } else {
        m_section.lock();
    }
}

void LruFileCache::Unlock()
{
    // The branch must match the one taken in Lock, so m_lockFd must not change while the lock is
    // held.
    if (m_lockFd >= 0)
        ::flock(m_lockFd, LOCK_UN);
    else
        m_section.unlock();
}

bool xl_local_folder(const char* folder)
{
    std::string native;
    if (!folder || !folder[0] || !io_native_path(folder, native))
        return false;
    // The folder may not exist yet: test its deepest existing parent.
    struct statfs info{};
    while (::statfs(native.c_str(), &info) != 0) {
        // Starting before the last character ignores a closing slash: "/a/b/" is cut to "/a", and
        // that to "/". A relative name without a slash has no parent to test and counts as not
        // local.
        const size_t slash = native.find_last_of('/', native.size() > 1 ? native.size() - 2 : 0);
        if (slash == std::string::npos)
            return false;
        native.resize(slash == 0 ? 1 : slash);
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case AFS_SUPER_MAGIC:
    case 0x00C36400UL: // Ceph
    case 0x65735546UL: // FUSE (sshfs and other network file systems)
    case CODA_SUPER_MAGIC:
    case 0x564C0000UL: // NCP
    case 0x6B414653UL: // kAFS
    case 0x01021997UL: // 9P
        return false;
    default:
        return true;
    }
}

// A size above 1023 switches the cache on; a smaller one deletes the object and clears its folder.
// An empty or non-local temporary folder is refused before anything changes.
bool xl_set_index_cache(int size, int capacity)
{
    if (!xl_tmp_dir[0] || !xl_local_folder(xl_tmp_dir))
        return false;
    char folder[261];
    if (io_snprintf(folder, sizeof folder, "%sidxcache", xl_tmp_dir) >= int(sizeof folder))
        return false;
    if (size > 1023) {
        // An existing object is reused, so pointers from xl_index_cache stay valid when only the
        // size changes.
        if (xl_index_cache_object)
            xl_index_cache_object->Shutdown();
        else
            xl_index_cache_object = new LruFileCache;
        if (xl_index_cache_object->Init(folder, size, capacity, nullptr, false) != 0)
            return false;
    } else {
        if (xl_index_cache_object) {
            xl_index_cache_object->Shutdown();
            xl_index_cache_object->Release();
            delete xl_index_cache_object;
            xl_index_cache_object = nullptr;
        }
        // Only plain files directly in the folder go; links are removed themselves, never
        // followed, and sub-folders stay.
        std::string native;
        if (io_native_path(folder, native)) {
            struct stat info{};
            // lstat does not follow links, so a cache folder that is itself a link is left alone.
            if (::lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                io_find_record find;
                char name[IO_PATH_CAP];
                for (int rc = io_findfirst((std::string(folder) + "/*").c_str(), name, &find); rc == 0;
                     rc = io_findnext(name, &find)) {
                    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                        continue;
                    char path[IO_PATH_CAP];
                    if (io_snprintf(path, IO_PATH_CAP, "%s%c%s", folder, '/', name) >= IO_PATH_CAP)
                        continue;
                    std::string entry;
                    struct stat entryInfo{};
                    if (io_native_path(path, entry) && ::lstat(entry.c_str(), &entryInfo) == 0 &&
                        (S_ISREG(entryInfo.st_mode) || S_ISLNK(entryInfo.st_mode)))
                        ::unlink(entry.c_str());
                }
                io_findclose(&find);
                // Succeeds only on an empty folder, so one that still has sub-folders remains.
                io_rmdir(folder);
            }
        }
    }
    xl_second_cache_object = nullptr;
    return true;
}

// Null while the cache is off. The pointer dies when the cache is switched off or released, so
// fetch it again after either.
LruFileCache* xl_index_cache()
{
    return xl_index_cache_object;
}

void xl_release_index_caches()
{
    // The loop runs over the addresses of the pointers so that each is cleared after the delete,
    // and a second call then does nothing.
    for (LruFileCache** cache : {&xl_index_cache_object, &xl_second_cache_object}) {
        if (*cache) {
            (*cache)->Shutdown();
            (*cache)->Release();
            delete *cache;
            *cache = nullptr;
        }
    }
}
