#pragma once

// Pages of a drawable PDF copy drawn by the program's page program (quillon-pdfpage) in a process
// of its own. The engine cannot be stopped inside a page, and a page of millions of strokes takes it
// half a minute: in a process, the drawing ends at once when its caller stops it (Mégse, the
// program's end) or past its memory budget, and nothing of it runs on in the program. One process
// draws the pages one after another (the file is read once); a stopped or failed one is ended, and
// the next page starts another.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class QProcess;

// How a page's drawing ended.
struct SPdfPageResult
{
    enum class EEnd
    {
        Drawn,         // image (where pixels were asked) and textTop hold the page
        Stopped,       // the caller stopped it; the page program was killed
        Failed,        // the engine could not read or draw the page
        TooMuchMemory, // killed past its memory budget
        Missing        // the page program is not installed or could not be started
    };
    EEnd end = EEnd::Failed;
    QImage image;
    // The top of the page's first text in points from the page's top edge; -1 when it has none.
    double textTop = -1;
};

// The name of the page program, as it lies beside the program.
inline constexpr const char* kPdfPageProgram = "quillon-pdfpage";

class CPdfPageProgram
{
public:
    // file: the drawable copy, a path or "/proc/self/fd/N" of a descriptor this program keeps open
    // (the page program inherits it); password: empty for none; program: empty for the one
    // installed with the program, found as the other helpers are; memoryBytes: the resident memory
    // past which it is killed (0: 1 GB besides the picture). Starts nothing yet.
    CPdfPageProgram(QString file, QString password, QString program = {}, qint64 memoryBytes = 0);
    // Kills a page program still running. Call it on the thread that drew.
    ~CPdfPageProgram();
    CPdfPageProgram(const CPdfPageProgram&) = delete;
    CPdfPageProgram& operator=(const CPdfPageProgram&) = delete;

    // Draws the page (from 0) into a picture of pixels (empty: only the text's top is read). stop is
    // polled every few milliseconds (any thread): true kills the process and ends with Stopped.
    // Waits on the calling thread, always the same one (never the window's). Never throws.
    SPdfPageResult Draw(int page, const QSize& pixels, const std::atomic<bool>& stop);
    // Ends the page program (started again by a later Draw).
    void End();

private:
    bool Start();

    QString m_file;
    QString m_password;
    QString m_program;
    qint64 m_memoryBytes = 0;
    std::unique_ptr<QProcess> m_process;
};
