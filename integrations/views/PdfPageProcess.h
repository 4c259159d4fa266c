#pragma once

// One page of a drawable PDF copy drawn by the program's page program (quillon-pdfpage) in a
// process of its own. The engine cannot be stopped inside a page, and a page of millions of
// strokes takes it half a minute: in a process, the drawing ends at once when its caller stops it
// (Mégse, the program's end) or past its memory budget, and nothing of it runs on in the program.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

// What the page program is given.
struct SPdfPageRequest
{
    // The drawable copy: a path, or "/proc/self/fd/N" of a descriptor this program keeps open
    // (the page program inherits that descriptor and reads the same file).
    QString file;
    QString password;
    // The page of the copy (from 0), and the picture's size (empty: only the text's top is read).
    int page = 0;
    QSize pixels;
    // The program (empty: the one installed with the program, found as the other helpers are).
    QString program;
    // The resident memory past which the page program is killed (0: 1 GB besides the picture).
    qint64 memoryBytes = 0;
};

// How the drawing ended.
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

// Draws the page in the page program's process. stop is polled every few milliseconds (any
// thread): true kills the process and ends with Stopped. Waits on the calling thread (never the
// window's). Never throws.
SPdfPageResult DrawPdfPageInProcess(const SPdfPageRequest& request, const std::atomic<bool>& stop);

// The name of the page program, as it lies beside the program.
inline constexpr const char* kPdfPageProgram = "quillon-pdfpage";
