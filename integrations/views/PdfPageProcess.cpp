#include "integrations/views/PdfPageProcess.h"

#include "integrations/views/PdfProbeLocation.h"

#include "core/Trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cmath>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The page program's memory besides its picture: the engine holds the page's objects (3 million
// strokes take it about 600 MB).
constexpr qint64 kPageProgramEngineBytes = 1024LL * 1024 * 1024;
// How often the caller's stop and the memory are looked at while the page is drawn.
constexpr int kPageProgramPollMs = 20;
// The longest answer line the program reads from the page program.
constexpr qint64 kPageProgramMaxLine = 256;
// The farthest text top the program takes, in points (a page of about 35 m).
constexpr double kPageProgramMaxTop = 100000.0;


// The descriptor a "/proc/self/fd/N" path names; -1 for any other path.
int PageProgramInheritedFd(const QString& file)
{
    static const QString prefix = QStringLiteral("/proc/self/fd/");
    if (!file.startsWith(prefix))
        return -1;
    bool ok = false;
    const int fd = file.mid(prefix.size()).toInt(&ok);
    return ok && fd >= 0 ? fd : -1;
}

// The picture's head line "image W H BYTES-PER-LINE FORMAT" read into an image of that size; null
// when it is not one the request asked for.
QImage PageProgramImageFromHead(const QByteArray& line, const QSize& asked)
{
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 5 || words[0] != "image")
        return {};
    const int width = words[1].toInt();
    const int height = words[2].toInt();
    const qint64 perLine = words[3].toLongLong();
    const int format = words[4].toInt();
    if (width <= 0 || height <= 0 || width > asked.width() || height > asked.height() ||
        format <= int(QImage::Format_Invalid) || format >= int(QImage::NImageFormats))
        return {};
    // At most four bytes a pixel, as the budget counts the picture (the engine draws 32-bit ones):
    // a wider format named by the helper is no picture of ours, and is refused before it is made.
    if (QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel() > 32)
        return {};
    QImage image(width, height, QImage::Format(format));
    if (image.isNull() || image.bytesPerLine() != perLine)
        return {};
    return image;
}

} // namespace

CPdfPageProgram::CPdfPageProgram(QString file, QString password, QString program, qint64 memoryBytes)
    : m_file(std::move(file)), m_password(std::move(password)), m_program(std::move(program)),
      m_memoryBytes(memoryBytes > 0 ? memoryBytes : kPageProgramEngineBytes)
{
}

CPdfPageProgram::~CPdfPageProgram() { End(); }

void CPdfPageProgram::End()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

bool CPdfPageProgram::Start()
{
    const QString program =
        !m_program.isEmpty()
            ? m_program
            : FindHelperProgram(QCoreApplication::applicationDirPath(), QString::fromLatin1(kPdfPageProgram));
    if (program.isEmpty()) {
        TracePrint(u"PDF page program missing");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments({m_file, QString::number(::getpid())});
    if (const int fd = PageProgramInheritedFd(m_file); fd >= 0)
        m_process->setChildProcessModifier([fd] {
            // The copy as this program keeps it open, in the child only.
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0)
                ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
        });
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start();
    if (!m_process->waitForStarted(5000)) {
        TracePrint(u"PDF page program did not start: %s", program);
        m_process.reset();
        return false;
    }
    // The password on its standard input, not on its command line.
    m_process->write(m_password.toUtf8().toHex() + '\n');
    return true;
}

SPdfPageResult CPdfPageProgram::Draw(int page, const QSize& pixels, const std::atomic<bool>& stop)
{
    SPdfPageResult result;
    if (stop) {
        End();
        result.end = SPdfPageResult::EEnd::Stopped;
        return result;
    }
    if (page < 0)
        return result;
    if (!m_process && !Start()) {
        result.end = SPdfPageResult::EEnd::Missing;
        return result;
    }
    const bool wantImage = !pixels.isEmpty();
    const qint64 budget = m_memoryBytes + (wantImage ? qint64(pixels.width()) * pixels.height() * 4 : 0);
    QProcess& process = *m_process;
    process.write(QByteArray::number(page) + ' ' + QByteArray::number(wantImage ? pixels.width() : 0) + ' ' +
                  QByteArray::number(wantImage ? pixels.height() : 0) + '\n');
    const qint64 pid = process.processId();

    bool haveTop = false;
    bool failed = false;
    QImage image;
    qint64 filled = 0;
    const auto consume = [&] {
        while (!failed && (!haveTop || (wantImage && image.isNull())) && process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (!haveTop && line.startsWith("top ")) {
                bool ok = false;
                result.textTop = line.mid(4).toDouble(&ok);
                // A number within any page (-1 for none): the import turns it into pixels.
                ok = ok && std::isfinite(result.textTop) && std::abs(result.textTop) <= kPageProgramMaxTop;
                haveTop = ok;
                failed = !ok;
            } else if (haveTop && wantImage) {
                image = PageProgramImageFromHead(line, pixels);
                failed = image.isNull();
            } else {
                failed = true;
            }
        }
        // An answer line is a few dozen bytes: a longer one without its end is no answer.
        if (!failed && (!haveTop || (wantImage && image.isNull())) && !process.canReadLine() &&
            process.bytesAvailable() > kPageProgramMaxLine)
            failed = true;
        if (!failed && !image.isNull() && filled < image.sizeInBytes()) {
            const qint64 read =
                process.read(reinterpret_cast<char*>(image.bits()) + filled, image.sizeInBytes() - filled);
            if (read > 0)
                filled += read;
        }
    };
    const auto complete = [&] { return haveTop && (!wantImage || (!image.isNull() && filled == image.sizeInBytes())); };
    QElapsedTimer memoryClock;
    memoryClock.start();
    for (;;) {
        consume();
        if (failed || complete())
            break;
        if (stop) {
            End();
            result.end = SPdfPageResult::EEnd::Stopped;
            return result;
        }
        // The memory is read every few milliseconds, not at every piece of the picture.
        if (memoryClock.hasExpired(kPageProgramPollMs)) {
            memoryClock.restart();
            if (HelperResidentBytes(pid) > budget) {
                TracePrint(u"PDF page program took more memory than its budget (page %d)", page + 1);
                End();
                result.end = SPdfPageResult::EEnd::TooMuchMemory;
                return result;
            }
        }
        // What is left unread is a line not yet whole or the picture's rest: wait for more.
        if (!process.waitForReadyRead(kPageProgramPollMs) && process.state() == QProcess::NotRunning) {
            consume();
            break;
        }
    }
    if (!complete()) {
        TracePrint(u"PDF page program gave no page (page %d)", page + 1);
        End();
        result.end = SPdfPageResult::EEnd::Failed;
        return result;
    }
    // Memory the engine kept from a heavy page goes with its process: the next page starts afresh.
    if (HelperResidentBytes(pid) > m_memoryBytes / 2)
        End();
    result.image = std::move(image);
    result.end = SPdfPageResult::EEnd::Drawn;
    return result;
}
