#pragma once

// The qpdf stage of preparing a user's PDF (CDrawablePdf::Prepare): the file read by qpdf, its page
// tree walked with a visited set and a depth limit and rebuilt flat, its form fields drawn and its
// marks flattened into the pages, the drawable copy written. qpdf's own walks over what it holds in
// memory (a 10-million-integer array, the repair of a large file) cannot be stopped from inside, so
// the program runs this stage in a process of its own (quillon-pdfprepare) that it kills on a
// cancel, at the time limit or past a memory budget; the stage itself only polls the cancel it is
// given. The answer travels between the two as one line (WritePdfStageAnswer, ReadPdfStageAnswer).

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPDF;

// Opens the PDF at path with qpdf and password (empty: none). Older encryptions take the password's
// bytes as they are: where its UTF-8 bytes fail, its Latin-1 bytes are tried too, as PDF readers
// do. Throws what qpdf throws (QPDFExc, std::exception); never null. cancelled (may be empty) is
// asked at every read of the file, now and when qpdf reads more of it later; once it says yes, the
// read throws an exception of the preparation's own (no standard one).
std::shared_ptr<QPDF> OpenPdfWithPassword(const QString& path, const QString& password,
                                          const std::function<bool()>& cancelled = {});

namespace pdfstage {

// Deepest page tree taken, marks drawn at most and the time their drawing may take (see
// CDrawablePdf's constants of the same names).
inline constexpr int kMaxPageTreeDepth = 1024;
inline constexpr int kMarkBudget = 200000;
inline constexpr int kMarkTimeLimitMs = 5000;

// The caller cancelled the work (thrown by CPrepareControl::Check).
struct SCancelled
{
};

// Polls a caller's cancel and passes its progress on, for every step of the preparation (in the
// stage's program and in the program). Either function may be empty; both outlive the control.
class CPrepareControl
{
public:
    CPrepareControl(const std::function<bool()>& cancelled, const std::function<void(int percent)>& progress)
        : m_cancelled(cancelled), m_progress(progress)
    {
    }
    // Throws SCancelled once the caller has cancelled.
    void Check() const
    {
        if (m_cancelled && m_cancelled())
            throw SCancelled();
    }
    void Progress(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }

private:
    const std::function<bool()>& m_cancelled;
    const std::function<void(int percent)>& m_progress;
};

struct SOptions
{
    std::function<bool()> cancelled;            // polled; true ends the stage with Cancelled
    std::function<void(int percent)> progress;  // 0–100
    int markBudget = 0;                          // 0: kMarkBudget
    int markTimeLimitMs = 0;                     // 0: kMarkTimeLimitMs
};

struct SAnswer
{
    enum class EOutcome
    {
        Ready,             // the copy is written
        NeedsPassword,     // the password does not open it
        Loops,             // the page tree loops
        TooDeep,           // the page tree nests too deep
        UnknownProtection, // a standard protection of a version qpdf does not know
        CannotRead,        // qpdf cannot read it (unknownProtection: the trailer names one it does not know)
        NoSpace,           // the copy could not be written
        Cancelled
    };
    EOutcome outcome = EOutcome::CannotRead;
    bool unknownProtection = false;
    // Ready: the pages written, the places (from 1) of kids qpdf could not read, whether any page
    // has marks, whether they could not all be drawn, and whether the engine may read more (no
    // page, pages unreadable, or a file qpdf had to repair).
    int pages = 0;
    std::vector<int> unreadable;
    bool anyMarks = false;
    bool marksNotDrawn = false;
    bool askEngine = false;
};

// Reads source (a path; "/proc/self/fd/N" for a descriptor) with password and writes the drawable
// copy to drawPath. Never throws.
SAnswer Run(const QString& source, const QString& password, const QString& drawPath, const SOptions& options);

// The answer as one line (no line break in it), and back; false for a line that is no answer.
QByteArray WriteAnswer(const SAnswer& answer);
bool ReadAnswer(const QByteArray& line, SAnswer& answer);

} // namespace pdfstage
