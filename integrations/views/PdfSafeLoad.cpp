#include "integrations/views/PdfSafeLoad.h"

#include "integrations/views/PdfFolderSweep.h"
#include "integrations/views/PdfPrepareStage.h"
#include "integrations/views/PdfProbeLocation.h"

#include "core/KestrinFileSystem/CIOFileSystem.h"
#include "core/Trace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kDefaultEngineTimeLimitMs = 10000;
// The qpdf stage's time limit when the caller gives none, and the memory budget of each helper (the
// stage and the engine's load, each in its own process).
constexpr int kDefaultStageTimeLimitMs = 30000;
constexpr qint64 kDefaultMemoryMb = 1024;

using pdfstage::CPrepareControl;
using pdfstage::SCancelled;

// Why the qpdf stage did not give the copy: the file then goes to the engine's road, and the band
// over its pages (or the reason it is not shown) names this.
enum class EStageStop
{
    None,          // the stage answered
    TooSlow,       // stopped at its time limit
    TooMuchMemory, // stopped past its memory budget
    NoAnswer,      // ended without an answer (a crash, the kernel ending it)
    Missing        // its program is not installed or could not start
};


// How a helper program's run ended.
struct SHelperRun
{
    enum class EEnd
    {
        Ended,         // it ended by itself (its lines were passed on)
        NotStarted,    // it could not be started (missing, not executable, no process for it)
        TimedOut,      // stopped at the time limit
        TooMuchMemory  // stopped past the memory budget
    };
    EEnd end = EEnd::NotStarted;
    int exitCode = -1;
};

// Runs a helper program (the stage or the engine's load) with arguments, input on its standard
// input, each line of its output passed to onLine. It is killed at once when the caller cancels
// (SCancelled is thrown then), when limitMs passes or when its resident memory passes budget bytes.
// inheritedFd (-1: none) is a descriptor of this program that the helper inherits.
SHelperRun RunHelper(const QString& program, const QStringList& arguments, int inheritedFd, const QByteArray& input,
                     int limitMs, qint64 budget, const CPrepareControl& control,
                     const std::function<void(const QByteArray& line)>& onLine)
{
    SHelperRun run;
    QProcess helper;
    helper.setProgram(program);
    helper.setArguments(arguments);
    if (inheritedFd >= 0)
        helper.setChildProcessModifier([inheritedFd] {
            // The user's file as this program opened it, in the child only.
            const int flags = ::fcntl(inheritedFd, F_GETFD);
            if (flags >= 0)
                ::fcntl(inheritedFd, F_SETFD, flags & ~FD_CLOEXEC);
        });
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start();
    if (!helper.waitForStarted(5000)) {
        TracePrint(u"PDF helper program did not start: %s (%s)", program, helper.errorString());
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(5000);
        }
        return run;
    }
    // The password on its standard input, not on its command line.
    helper.write(input);
    helper.closeWriteChannel();
    const qint64 pid = helper.processId();
    QDeadlineTimer deadline(limitMs);
    const bool onWindowThread = QCoreApplication::instance() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto stop = [&helper] {
        helper.kill();
        helper.waitForFinished(5000);
    };
    const auto readLines = [&] {
        while (helper.canReadLine())
            onLine(helper.readLine().trimmed());
    };
    while (!helper.waitForFinished(onWindowThread ? 30 : 50)) {
        if (helper.state() == QProcess::NotRunning)
            break;
        readLines();
        try {
            control.Check();
        } catch (const SCancelled&) {
            stop();
            throw;
        }
        if (deadline.hasExpired()) {
            TracePrint(u"PDF helper program did not finish in time: %s", program);
            stop();
            run.end = SHelperRun::EEnd::TimedOut;
            return run;
        }
        if (HelperResidentBytes(pid) > budget) {
            TracePrint(u"PDF helper program took more memory than its budget: %s", program);
            stop();
            run.end = SHelperRun::EEnd::TooMuchMemory;
            return run;
        }
        if (onWindowThread)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    readLines();
    if (helper.bytesAvailable() > 0)
        onLine(helper.readAll().trimmed());
    run.end = SHelperRun::EEnd::Ended;
    run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    return run;
}

qint64 MemoryBudget(const CDrawablePdf::SOptions& options)
{
    return (options.prepareMemoryMb > 0 ? options.prepareMemoryMb : kDefaultMemoryMb) * 1024 * 1024;
}

// What the engine said of a file in its separate process.
struct SEngineAnswer
{
    bool ended = false;
    bool timedOut = false;
    bool tooMuchMemory = false;
    // The program is not installed (or could not be started).
    bool missing = false;
    int error = -1;
    int pages = 0;
    // The pages (from 1) the engine cannot read.
    std::vector<int> unreadable;
};

// The engine's load program: the one given, else the one installed with the program.
QString EngineProbeProgram(const CDrawablePdf::SOptions& options)
{
    if (!options.engineProbe.isEmpty())
        return options.engineProbe;
    return FindEngineProbeProgram(QCoreApplication::applicationDirPath());
}

// Loads the file with the engine in a separate process, stopped at the time limit, past the memory
// budget or when the caller cancels (then SCancelled is thrown).
SEngineAnswer AskEngine(const QString& path, const QString& password, const CDrawablePdf::SOptions& options,
                        const CPrepareControl& control)
{
    SEngineAnswer answer;
    const QString program = EngineProbeProgram(options);
    if (program.isEmpty()) {
        TracePrint(u"PDF engine probe program missing");
        answer.missing = true;
        return answer;
    }
    const int limit = options.engineTimeLimitMs > 0 ? options.engineTimeLimitMs : kDefaultEngineTimeLimitMs;
    QByteArray output;
    // The probe keeps the limit too (a little later than this side, which names the case), and
    // ends with this program.
    const SHelperRun run =
        RunHelper(program, {path, QString::number(qint64(limit) + 1000), QString::number(::getpid())}, -1,
                  password.toUtf8(), limit, MemoryBudget(options), control,
                  [&output](const QByteArray& line) { output += line + ' '; });
    switch (run.end) {
    case SHelperRun::EEnd::NotStarted:
        answer.missing = true;
        return answer;
    case SHelperRun::EEnd::TimedOut:
        TracePrint(u"PDF engine did not finish loading in time: %s", path);
        answer.timedOut = true;
        return answer;
    case SHelperRun::EEnd::TooMuchMemory:
        TracePrint(u"PDF engine took more memory than its budget: %s", path);
        answer.tooMuchMemory = true;
        return answer;
    case SHelperRun::EEnd::Ended:
        break;
    }
    const QList<QByteArray> words = output.simplified().split(' ');
    bool errorOk = false;
    bool pagesOk = false;
    if (words.size() >= 2) {
        answer.error = words[0].toInt(&errorOk);
        answer.pages = words[1].toInt(&pagesOk);
        for (qsizetype i = 2; i < words.size(); ++i)
            answer.unreadable.push_back(words[i].toInt());
    }
    answer.ended = errorOk && pagesOk;
    if (!answer.ended)
        TracePrint(u"PDF engine probe gave no answer for %s (exit %d)", path, run.exitCode);
    return answer;
}

// How the qpdf stage's process ended.
struct SStageRun
{
    EStageStop stop = EStageStop::NoAnswer; // None: answer holds what the stage found
    pdfstage::SAnswer answer;
};

// The qpdf stage's program: the one given, else the one installed with the program.
QString StageProgram(const CDrawablePdf::SOptions& options)
{
    if (!options.prepareProgram.isEmpty())
        return options.prepareProgram;
    return FindHelperProgram(QCoreApplication::applicationDirPath(), QStringLiteral("quillon-pdfprepare"));
}

// Runs the qpdf stage in its own process on source (inheritedFd: the descriptor source names, which
// the process inherits; -1 when source is a path), writing the copy to drawPath. The process is
// killed at once when the caller cancels (SCancelled is thrown then), when the time limit passes or
// when its memory passes the budget.
SStageRun RunStageProcess(const QString& source, int inheritedFd, const QString& password, const QString& drawPath,
                          const CDrawablePdf::SOptions& options, const CPrepareControl& control)
{
    SStageRun run;
    const QString program = StageProgram(options);
    if (program.isEmpty()) {
        TracePrint(u"PDF preparation program missing");
        run.stop = EStageStop::Missing;
        return run;
    }
    const int limit = options.prepareTimeLimitMs > 0 ? options.prepareTimeLimitMs : kDefaultStageTimeLimitMs;
    bool answered = false;
    // The process keeps the limit too (a little later than this side, which names the case), and
    // ends with this program.
    const SHelperRun helper = RunHelper(
        program,
        {source, drawPath, QString::number(qint64(limit) + 1000), QString::number(::getpid()),
         QString::number(std::max(0, options.markBudget)), QString::number(std::max(0, options.markTimeLimitMs))},
        inheritedFd, password.toUtf8(), limit, MemoryBudget(options), control, [&](const QByteArray& line) {
            if (line.startsWith("progress "))
                control.Progress(std::clamp(line.mid(9).toInt(), 0, 99));
            else if (!answered && pdfstage::ReadAnswer(line, run.answer))
                answered = true;
        });
    switch (helper.end) {
    case SHelperRun::EEnd::NotStarted:
        run.stop = EStageStop::Missing;
        break;
    case SHelperRun::EEnd::TimedOut:
        run.stop = EStageStop::TooSlow;
        break;
    case SHelperRun::EEnd::TooMuchMemory:
        run.stop = EStageStop::TooMuchMemory;
        break;
    case SHelperRun::EEnd::Ended:
        run.stop = answered ? EStageStop::None : EStageStop::NoAnswer;
        if (!answered)
            TracePrint(u"PDF preparation program gave no answer for %s (exit %d)", source, helper.exitCode);
        break;
    }
    return run;
}

// Copies the file at source to copy in pieces, asking the cancel between them (SCancelled, the
// piece written so far removed), after checking that the folder has room for it. False when the
// copy could not be written whole (nothing of it is left then).
enum class ECopy { Done, SourceUnreadable, NotWritten };

// sourceFd (-1: none) is the descriptor kept open on the user's file: read through a duplicate of
// it, the file stays readable whatever was done to its name or its mode since it was opened.
ECopy CopyInPieces(const QString& source, int sourceFd, const QString& copy, const CPrepareControl& control)
{
    QFile in(source);
    QFile out(copy);
    const auto fail = [&](const char* what, ECopy how = ECopy::NotWritten) {
        TracePrint(u"PDF copy for the engine not written: %s (%S)", copy, QByteArray(what));
        out.close();
        QFile::remove(copy);
        return how;
    };
    const int duplicate = sourceFd >= 0 ? ::fcntl(sourceFd, F_DUPFD_CLOEXEC, 0) : -1;
    const bool opened = duplicate >= 0 ? in.open(duplicate, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) && in.seek(0)
                                       : in.open(QIODevice::ReadOnly);
    if (!opened)
        return fail("source not readable", ECopy::SourceUnreadable);
    const QStorageInfo storage(QFileInfo(copy).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < in.size())
        return fail("no room");
    // A new file of this program's own: a name that exists is never written over or followed.
    const int outFd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600);
    if (outFd < 0) {
        TracePrint(u"PDF copy for the engine not created: %s (%S)", copy, QByteArray(std::strerror(errno)));
        return ECopy::NotWritten;
    }
    if (!out.open(outFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(outFd);
        return fail("not created");
    }
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        try {
            control.Check();
        } catch (const SCancelled&) {
            out.close();
            QFile::remove(copy);
            throw;
        }
        const qint64 read = in.read(piece.data(), kPiece);
        if (read < 0)
            return fail("read failed", ECopy::SourceUnreadable);
        if (read == 0)
            break;
        if (out.write(piece.constData(), read) != read)
            return fail("write failed");
    }
    if (!out.flush())
        return fail("write failed");
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail("close failed");
    return ECopy::Done;
}

} // namespace

// At most the first 20 pages are named.
QString CDrawablePdf::PagesUnreadableText(const std::vector<int>& pages)
{
    QStringList places;
    for (std::size_t i = 0; i < pages.size() && i < 20; ++i)
        places << QString::number(pages[i]) + u'.';
    if (pages.size() > 20)
        places.last() += QStringLiteral(" …");
    QString list = places.join(QStringLiteral(", "));
    if (places.size() > 1)
        list = places.mid(0, places.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" és ") + places.last();
    return QString::fromUtf16(pdftext::kPagesUnreadable).arg(list);
}

// The private folders, their lock and their sweep have their own file.
using pdffolders::kFolderPrefix;
using pdffolders::LockNewFolder;


void CDrawablePdf::AddRemark(CDrawablePdf& drawable, const QString& remark)
{
    drawable.m_remark = drawable.m_remark.isEmpty() ? remark : drawable.m_remark + u'\n' + remark;
}

void CDrawablePdf::NotePagesNotShown(CDrawablePdf& drawable, const std::vector<int>& pages, bool inCopy)
{
    drawable.m_pagesNotShown = PagesUnreadableText(pages);
    drawable.m_unreadablePages.clear();
    drawable.m_pagesLeftOut = inCopy ? std::vector<int>() : pages;
    if (inCopy)
        for (int page : pages)
            drawable.m_unreadablePages.push_back(page - 1);
    AddRemark(drawable, drawable.m_pagesNotShown);
}

CDrawablePdf::~CDrawablePdf()
{
    // The folder goes first, its lock after: a later program never takes a folder being removed
    // for one left behind.
    m_folder.reset();
}

QString CDrawablePdf::OriginalPath() const
{
    if (m_status != EStatus::Ready || !m_original || !m_original->isOpen())
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(m_original->handle());
}

QString CDrawablePdf::ReadPath() const
{
    if (m_status != EStatus::Ready)
        return QString();
    if (!m_drawFile || !m_drawFile->isOpen())
        return m_drawPath;
    return QStringLiteral("/proc/self/fd/%1").arg(m_drawFile->handle());
}

QPdfDocument::Error CDrawablePdf::Load(QPdfDocument& document) const
{
    if (m_status != EStatus::Ready)
        return m_status == EStatus::NeedsPassword ? QPdfDocument::Error::IncorrectPassword
               : m_status == EStatus::UnsupportedProtection ? QPdfDocument::Error::UnsupportedSecurityScheme
                                                            : QPdfDocument::Error::InvalidFileFormat;
    document.setPassword(m_password);
    return document.load(ReadPath());
}

std::shared_ptr<const CDrawablePdf> CDrawablePdf::Prepare(const QString& path, const QString& password)
{
    return Prepare(path, password, SOptions());
}

std::shared_ptr<const CDrawablePdf> CDrawablePdf::Prepare(const QString& path, const QString& password,
                                                          const SOptions& options)
{
    std::shared_ptr<CDrawablePdf> result(new CDrawablePdf);
    result->m_password = password;
    const CPrepareControl control(options.cancelled, options.progress);
    const QString tempFolder = options.tempFolder.isEmpty() ? QDir::tempPath() : options.tempFolder;
    const auto finish = [&](EStatus status, const QString& reason = QString()) {
        // Whatever the road, a preparation the user cancelled is never ready.
        if (status == EStatus::Ready && options.cancelled && options.cancelled())
            status = EStatus::Cancelled;
        if (status == EStatus::Ready) {
            // The copy read through a descriptor from now on: its removal from disk leaves it readable.
            // A copy that cannot be opened (never written whole) shows nothing: never Ready.
            result->m_drawFile = std::make_shared<QFile>(result->m_drawPath);
            if (!result->m_drawFile->open(QIODevice::ReadOnly)) {
                TracePrint(u"PDF copy not readable: %s", result->m_drawPath);
                result->m_drawFile.reset();
                result->m_status = EStatus::Unreadable;
                result->m_reason = QString::fromUtf16(pdftext::kUnreadableAt).arg(QDir::toNativeSeparators(path));
                control.Progress(100);
                return result;
            }
        }
        result->m_status = status;
        result->m_reason = reason;
        control.Progress(100);
        return result;
    };
    const auto unreadable = [&] {
        return finish(EStatus::Unreadable,
                      QString::fromUtf16(pdftext::kUnreadableAt).arg(QDir::toNativeSeparators(path)));
    };
    const auto noSpace = [&] {
        return finish(EStatus::NoTempSpace,
                      QString::fromUtf16(pdftext::kNoTempSpace).arg(QDir::toNativeSeparators(tempFolder)));
    };
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return unreadable();
    // Each road writes a copy of about the file's size in the temporary folder: a file whose copy
    // cannot fit is refused at once, not after the whole preparation.
    const QStorageInfo storage(tempFolder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < info.size()) {
        TracePrint(u"No room for a PDF copy in %s: %d bytes free", tempFolder, storage.bytesAvailable());
        return noSpace();
    }
    pdffolders::StartProgramSweep();

    // The private folder: an earlier try's, or a new one locked as its program's.
    const CDrawablePdf* previous = options.previous.get();
    if (previous && previous->m_folder) {
        result->m_folder = previous->m_folder;
        result->m_folderLock = previous->m_folderLock;
        result->m_engineCopy = previous->m_engineCopy;
        result->m_qpdfCannotRead = previous->m_qpdfCannotRead;
        result->m_stageStop = previous->m_stageStop;
    } else {
        auto folder = std::make_shared<QTemporaryDir>(tempFolder + u'/' + kFolderPrefix + QStringLiteral("XXXXXX"));
        if (!folder->isValid()) {
            TracePrint(u"No private folder for a PDF copy: %s", folder->errorString());
            return noSpace();
        }
        const int fd = LockNewFolder(folder->path());
        if (fd < 0) {
            TracePrint(u"No lock in the private folder of a PDF copy: %s", folder->path());
            return noSpace();
        }
        result->m_folderLock = std::shared_ptr<int>(new int(fd), [](int* lock) {
            ::close(*lock);
            delete lock;
        });
        result->m_folder = std::move(folder);
    }
    // The file as it is now stays at hand while the copy lives (a descriptor, nothing copied); a
    // retry keeps the one the first try opened.
    if (previous && previous->m_original) {
        result->m_original = previous->m_original;
    } else {
        result->m_original = std::make_shared<QFile>(path);
        if (!result->m_original->open(QIODevice::ReadOnly))
            result->m_original.reset();
    }
    // Both readers read that file, not one put in its place meanwhile.
    const QString source = result->m_original
                               ? QStringLiteral("/proc/self/fd/%1").arg(result->m_original->handle())
                               : path;

    // The engine's road: the file as the engine reads it, from a copy of its own, loaded in a
    // separate process first; a load that did not end in time or within the memory budget is
    // refused.
    enum class EEngine { Shown, Unreadable, NoSpace, TimedOut, TooMuchMemory, NeedsPassword, Unsupported, Missing };
    int enginePages = 0; // the pages the engine reads
    std::vector<int> engineUnreadable;
    const auto tryEngine = [&]() -> EEngine {
        if (result->m_engineCopy.isEmpty()) {
            const QString copy = result->m_folder->filePath(QStringLiteral("eredeti.pdf"));
            QFile::remove(copy);
            // The file was readable a moment ago: a copy not written whole is a full disk.
            switch (CopyInPieces(source, result->m_original ? int(result->m_original->handle()) : -1, copy, control)) {
            case ECopy::Done:
                break;
            case ECopy::SourceUnreadable:
                return EEngine::Unreadable;
            case ECopy::NotWritten:
                return EEngine::NoSpace;
            }
            result->m_engineCopy = copy;
        }
        const SEngineAnswer answer = AskEngine(result->m_engineCopy, password, options, control);
        if (answer.missing)
            return EEngine::Missing;
        if (answer.timedOut)
            return EEngine::TimedOut;
        if (answer.tooMuchMemory)
            return EEngine::TooMuchMemory;
        if (!answer.ended)
            return EEngine::Unreadable;
        switch (QPdfDocument::Error(answer.error)) {
        case QPdfDocument::Error::None:
            enginePages = answer.pages - int(answer.unreadable.size());
            engineUnreadable = answer.unreadable;
            return enginePages > 0 ? EEngine::Shown : EEngine::Unreadable;
        case QPdfDocument::Error::IncorrectPassword:
            return EEngine::NeedsPassword;
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return EEngine::Unsupported;
        default:
            return EEngine::Unreadable;
        }
    };
    const auto engineResult = [&](EEngine engine) {
        switch (engine) {
        case EEngine::Shown:
            result->m_drawPath = result->m_engineCopy;
            if (!engineUnreadable.empty())
                NotePagesNotShown(*result, engineUnreadable, true);
            return finish(EStatus::Ready);
        case EEngine::NoSpace:
            return noSpace();
        case EEngine::TimedOut:
            return finish(EStatus::Rejected, QString::fromUtf16(kTooSlowReason));
        case EEngine::TooMuchMemory:
            return finish(EStatus::Rejected, QString::fromUtf16(kTooMuchMemoryReason));
        case EEngine::NeedsPassword:
            return finish(EStatus::NeedsPassword, QString::fromUtf16(pdftext::kWrongPassword));
        case EEngine::Unsupported:
            return finish(EStatus::UnsupportedProtection, QString::fromUtf16(pdftext::kUnsupportedProtection));
        case EEngine::Missing:
            result->m_helperProgramMissing = true;
            return finish(EStatus::Unreadable, QString::fromUtf16(pdftext::kEngineProgramMissing));
        case EEngine::Unreadable:
            break;
        }
        return unreadable();
    };

    const QString drawPath = result->m_folder->filePath(QStringLiteral("rajzolhato.pdf"));
    bool unknownProtection = false;
    control.Progress(0);
    if (!result->m_qpdfCannotRead) {
        try {
            // First road: qpdf reads the file; the copy gets a flat page tree and flattened annotations.
            // It runs in a process of its own, killed on a cancel, at the time limit or past the memory
            // budget; never in this process (qpdf's own walks cannot be bounded here). The copy's name
            // is a fresh one: the stage writes no file that exists.
            QFile::remove(drawPath);
            SStageRun run = RunStageProcess(source, result->m_original ? result->m_original->handle() : -1, password,
                                            drawPath, options, control);
            control.Check();
            // A stage that did not end with an answer leaves the file to the engine's road, as a file
            // qpdf cannot read, and the band over its pages names why.
            result->m_stageStop = int(run.stop);
            if (run.stop != EStageStop::None)
                throw std::runtime_error("the preparation program did not answer");
            using EOutcome = pdfstage::SAnswer::EOutcome;
            const pdfstage::SAnswer& stage = run.answer;
            switch (stage.outcome) {
            case EOutcome::Cancelled:
                throw SCancelled();
            case EOutcome::NeedsPassword:
                return finish(EStatus::NeedsPassword, QString::fromUtf16(pdftext::kWrongPassword));
            case EOutcome::Loops:
            case EOutcome::TooDeep:
                return finish(EStatus::Rejected,
                              QString::fromUtf16(stage.outcome == EOutcome::Loops ? kLoopReason : kTooDeepReason));
            case EOutcome::NoSpace:
                return noSpace();
            case EOutcome::UnknownProtection:
                TracePrint(u"qpdf does not know the protection of %s", path);
                unknownProtection = true;
                throw std::runtime_error("unknown protection");
            case EOutcome::CannotRead:
                unknownProtection = stage.unknownProtection;
                throw std::runtime_error("qpdf cannot read the file");
            case EOutcome::Ready:
                break;
            }
            // Pages qpdf could not read (objects it took for null), or a file qpdf had to repair (its
            // repair may take another catalogue than the engine's): the engine may read more. Its
            // reading is shown when it has more pages; else qpdf's pages are, and the user is told
            // which could not be read.
            if (stage.askEngine) {
                TracePrint(u"qpdf read %d pages of %s, %d not", stage.pages, path, int(stage.unreadable.size()));
                const EEngine engine = tryEngine();
                if (engine == EEngine::Shown && enginePages > stage.pages) {
                    // The engine's repair is shown: it draws no form fields and no annotations.
                    QFile::remove(drawPath);
                    if (stage.anyMarks)
                        AddRemark(*result, QString::fromUtf16(pdftext::kShownAsRepaired));
                    return engineResult(engine);
                }
                if (stage.pages == 0)
                    return engineResult(engine == EEngine::Shown ? EEngine::Unreadable : engine);
            }
            // qpdf's pages are shown: the places of the entries it could not read are named.
            if (!stage.unreadable.empty())
                NotePagesNotShown(*result, stage.unreadable, false);
            if (stage.marksNotDrawn)
                AddRemark(*result, QString::fromUtf16(pdftext::kMarksNotDrawn));
            result->m_drawPath = drawPath;
            return finish(EStatus::Ready);
        } catch (const SCancelled&) {
            QFile::remove(drawPath);
            return finish(EStatus::Cancelled);
        } catch (const std::exception& e) {
            TracePrint(u"qpdf cannot read %s: %S", path, QByteArray(e.what()));
        }
    }
    // Second road: a file only the engine repairs, or whose protection only the engine knows, or
    // whose preparation did not end. What a stopped stage wrote goes before the engine's copy is
    // made.
    QFile::remove(drawPath);
    result->m_qpdfCannotRead = true;
    result->m_remark.clear();
    result->m_pagesNotShown.clear();
    const EStageStop stop = EStageStop(result->m_stageStop);
    try {
        const EEngine engine = tryEngine();
        const bool engineAnswers = engine == EEngine::Shown || engine == EEngine::NeedsPassword || engine == EEngine::NoSpace;
        if (!engineAnswers) {
            switch (stop) {
            case EStageStop::Missing:
                // Without its preparation program the file is shown only where the engine reads it.
                result->m_helperProgramMissing = true;
                return finish(EStatus::Unreadable, QString::fromUtf16(pdftext::kPrepareProgramMissingNotShown));
            case EStageStop::TooSlow:
                // qpdf did not finish in time or within the memory budget, and the engine has no
                // reading (or its own load did not finish either): the file is refused for that.
                return finish(EStatus::Rejected, QString::fromUtf16(kTooSlowReason));
            case EStageStop::TooMuchMemory:
                return finish(EStatus::Rejected, QString::fromUtf16(kTooMuchMemoryReason));
            case EStageStop::NoAnswer:
            case EStageStop::None:
                break;
            }
        }
        // The engine draws no form fields and no annotations: a file whose preparation did not end
        // is shown with a word that names why and that they may be missing.
        if (engine == EEngine::Shown) {
            switch (stop) {
            case EStageStop::Missing:
                AddRemark(*result, QString::fromUtf16(pdftext::kPrepareProgramMissing));
                break;
            case EStageStop::TooSlow:
                AddRemark(*result, QString::fromUtf16(pdftext::kPreparationTooSlow));
                break;
            case EStageStop::TooMuchMemory:
                AddRemark(*result, QString::fromUtf16(pdftext::kPreparationTooMuchMemory));
                break;
            case EStageStop::NoAnswer:
                AddRemark(*result, QString::fromUtf16(pdftext::kMarksMayBeMissing));
                break;
            case EStageStop::None:
                break;
            }
        }
        // A protection neither reader opens: the engine would only ask for a password again and
        // again.
        if (unknownProtection && engine != EEngine::Shown && engine != EEngine::NoSpace && engine != EEngine::TimedOut &&
            engine != EEngine::TooMuchMemory)
            return finish(EStatus::UnsupportedProtection, QString::fromUtf16(pdftext::kUnsupportedProtection));
        return engineResult(engine);
    } catch (const SCancelled&) {
        return finish(EStatus::Cancelled);
    }
}
