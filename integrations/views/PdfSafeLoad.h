#pragma once

// A user's PDF made safe to draw. The PDF engine (Qt Pdf) loops for ever on some damaged page trees
// (a /Pages node among its own kids, two nodes holding each other, a very deep chain) and draws
// neither filled form fields nor annotations. So whatever draws a user's PDF (the PDF view, the
// printer's pictures, the designer's page backgrounds) draws a private copy that qpdf wrote: its
// page tree walked with a visited set and a depth limit and rebuilt flat, its form fields and
// annotations flattened into the pages' content, its protection kept. A file qpdf cannot read (the
// engine repairs more, e.g. a wrong startxref) is first loaded by the engine in a separate process
// under a time limit, and drawn only when that load ended. The user's file is only read.

#include <QPdfDocument>
#include <QString>

#include <memory>

class QFile;
class QPDF;
class QTemporaryDir;

// Opens the PDF at path with qpdf and password (empty: none). Older encryptions take the password's
// bytes as they are: where its UTF-8 bytes fail, its Latin-1 bytes are tried too, as PDF readers
// do. Throws what qpdf throws (QPDFExc, std::exception); never null.
std::shared_ptr<QPDF> OpenPdfWithPassword(const QString& path, const QString& password);

class CDrawablePdf
{
public:
    enum class EStatus
    {
        Ready,                 // Load() draws the file's pages
        NeedsPassword,         // protected; the password given (if any) does not open it
        UnsupportedProtection, // protected in a way neither reader opens
        Rejected,              // the engine would loop on it (a page tree that loops or nests too deep,
                               // a load that did not end in time): the file is not opened
        Unreadable             // not a readable PDF, or no page in it
    };

    // Deepest page tree taken (real files nest a few levels).
    static constexpr int kMaxPageTreeDepth = 256;
    static constexpr char16_t kRejected[] = u"A PDF fájl nem nyitható meg.";
    static constexpr char16_t kRejectedReason[] =
        u"A fájl oldalainak szerkezete hibás (önmagára hivatkozik vagy túl mély), ezért a program nem nyitja meg.";
    static constexpr char16_t kTooSlowReason[] =
        u"A fájl beolvasása nem fejeződött be időben; a fájl hibás, ezért a program nem nyitja meg.";

    // Prepares a drawable copy of the PDF at path opened with password (empty: none). Never throws
    // and ends in bounded time; the copy lives in a private folder while a holder of the result does.
    static std::shared_ptr<const CDrawablePdf> Prepare(const QString& path, const QString& password);

    ~CDrawablePdf();
    CDrawablePdf(const CDrawablePdf&) = delete;
    CDrawablePdf& operator=(const CDrawablePdf&) = delete;

    EStatus Status() const { return m_status; }
    // A Hungarian reason for a status other than Ready (empty for Ready).
    QString Reason() const { return m_reason; }
    // Loads the drawable copy into document (with the password Prepare was given); an error other
    // than None when the status is not Ready.
    QPdfDocument::Error Load(QPdfDocument& document) const;
    // The user's file as it was when Prepare read it, for a reader of its own (a print to a file
    // copies its pages): a path to the descriptor kept open since, which still reads that file when
    // another was put in its place on disk. Empty when the status is not Ready.
    QString OriginalPath() const;

    // The engine's separate load (for files qpdf cannot read) is stopped after this many
    // milliseconds (tests shorten it); 0 restores the default.
    static void SetEngineTimeLimitMs(int milliseconds);
    // The program that does that load (tests put a stand-in there); empty restores the program's
    // own, quillon-pdfprobe.
    static void SetEngineProbeProgram(const QString& program);

private:
    CDrawablePdf() = default;

    EStatus m_status = EStatus::Unreadable;
    QString m_reason;
    QString m_drawPath;
    QString m_password;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QFile> m_original;
};
