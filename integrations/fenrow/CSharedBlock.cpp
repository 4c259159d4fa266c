/*
 * Passes one zero-terminated text through POSIX shared memory. Open gets a descriptor, checks who
 * owns the block and who may use it, and keeps it only when all checks pass. Write and Read each
 * map the block briefly through that descriptor and convert to or from Windows-1250, so both need
 * a successful Open first. No lock is taken: the two sides have to take turns.
 */
#include "integrations/fenrow/CSharedBlock.h"

#include "platform/CodePages.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps the whole block for the duration of one read or write.
class CSharedBlockMapping
{
public:
    explicit CSharedBlockMapping(int fd)
    {
        void* address = mmap(nullptr, CSharedBlock::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // mmap reports failure as MAP_FAILED, not as null; turning it into null lets the callers
        // and the destructor use one plain test.
        m_data = address == MAP_FAILED ? nullptr : static_cast<char*>(address);
    }
    ~CSharedBlockMapping()
    {
        if (m_data)
            munmap(m_data, CSharedBlock::kSize);
    }
    // A copy would unmap the same address a second time.
    CSharedBlockMapping(const CSharedBlockMapping&) = delete;
    CSharedBlockMapping& operator=(const CSharedBlockMapping&) = delete;
    char* Data() const { return m_data; }

private:
    char* m_data = nullptr;
};

// Reads errno, so it has to be called before any other call that may change it, such as close.
QString SharedBlockErrno(const char* what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

CSharedBlock::~CSharedBlock()
{
    Close();
}

QString CSharedBlock::SystemName(const QString& name)
{
    // User 1000 and the name "x" give "/quillon-1000-x", so each user has blocks of their own.
    return QStringLiteral("/quillon-%1-%2").arg(geteuid()).arg(name);
}

bool CSharedBlock::Open(const QString& name)
{
    Close();
    m_error.clear();
    if (name.isEmpty() || name.contains(u'/')) {
        m_error = QStringLiteral("invalid block name");
        return false;
    }
    const QByteArray systemName = QFile::encodeName(SystemName(name));
    // Without O_EXCL an existing block is opened with its contents. The mode given here applies
    // only to a new one, which is why owner and mode are checked afterwards.
    int fd = shm_open(systemName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        m_error = SharedBlockErrno("shm_open");
        return false;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        m_error = SharedBlockErrno("fstat");
        ::close(fd);
        return false;
    }
    // Another user's block, or one others may read or change, could leak or forge what passes.
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        m_error = QStringLiteral("shared block refused (owner %1, mode %2)")
                      .arg(info.st_uid)
                      .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        ::close(fd);
        return false;
    }
    // A new block has size 0 and is grown with zeros. Touching a mapped page behind the object's
    // end would raise SIGBUS, so the size has to be right before the first mapping. A larger block
    // keeps its size.
    if (info.st_size < kSize && ftruncate(fd, kSize) != 0) {
        m_error = SharedBlockErrno("ftruncate");
        ::close(fd);
        return false;
    }
    // From here on Close owns the descriptor; each failure above closed it itself.
    m_fd = fd;
    return true;
}

bool CSharedBlock::Write(const QString& text)
{
    if (m_fd < 0)
        return false;
    CSharedBlockMapping map(m_fd);
    if (!map.Data()) {
        m_error = SharedBlockErrno("mmap");
        return false;
    }
    const QByteArray bytes = platform::WideToCp1250(text).left(kSize - 1);
    std::memcpy(map.Data(), bytes.constData(), std::size_t(bytes.size()));
    // Clearing the whole rest sets the terminator and removes what a longer earlier text left
    // behind. A 5-byte text is followed by 2043 zeros.
    std::memset(map.Data() + bytes.size(), 0, std::size_t(kSize - bytes.size()));
    return true;
}

bool CSharedBlock::Read(QString& text)
{
    text.clear();
    if (m_fd < 0)
        return false;
    CSharedBlockMapping map(m_fd);
    if (!map.Data()) {
        m_error = SharedBlockErrno("mmap");
        return false;
    }
    // The search is bounded by kSize, since the other side may have filled the block to its last
    // byte. A zero at the very start is a valid empty text.
    const void* zero = std::memchr(map.Data(), 0, kSize);
    if (!zero) {
        m_error = QStringLiteral("shared block without end");
        return false;
    }
    text = platform::Cp1250ToWide(QByteArrayView(map.Data(), static_cast<const char*>(zero) - map.Data()));
    return true;
}

void CSharedBlock::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // The -1 makes a second Close do nothing, which Open and the destructor rely on. The block's
    // name and contents remain, as nothing here unlinks them.
    m_fd = -1;
}
