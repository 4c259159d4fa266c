#pragma once

// A user's PDF made safe to draw. The PDF engine (Qt Pdf) loops for ever on some damaged page trees
// (a /Pages node among its own kids, two nodes holding each other, a very deep chain) and draws
// neither filled form fields nor annotations. So whatever draws a user's PDF (the PDF view, the
// printer's pictures, the designer's page backgrounds) draws a private copy that qpdf wrote: its
// page tree walked with a visited set and a depth limit and rebuilt flat, its form fields and
// annotations flattened into the pages' content (within a budget: past it the pages are drawn
// without them, and the user is told), its protection kept. A file qpdf cannot read wholly (the
// engine repairs more, e.g. a wrong startxref, an object qpdf takes for null) is also loaded by
// the engine in a separate process under a time limit and a memory budget, and drawn as the engine
// reads it when that load ended with its pages; so is a file whose qpdf stage did not end or could
// not start, with a word that says why. The user's file is only read. The work can be cancelled and reports
// its progress, so that a caller may run it on a worker while its window answers.

#include "integrations/views/PdfPrepareStage.h"

#include "core/PdfTexts.h"

#include <QPdfDocument>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFile;
class QTemporaryDir;

class CDrawablePdf
{
public:
    enum class EStatus
    {
        Ready,                 // Load() draws the file's pages (Remark() may say what is missing)
        NeedsPassword,         // protected; the password given (if any) does not open it
        UnsupportedProtection, // protected in a way neither reader opens
        Rejected,              // the engine would loop on it (a page tree that loops or nests too deep,
                               // a load that did not end in time): the file is not opened
        Unreadable,            // not a readable PDF, or no page in it
        NoTempSpace,           // the private copy could not be written (a full or unwritable
                               // temporary folder)
        Cancelled              // the caller cancelled the work
    };

    // Deepest page tree taken: the engine's own limit (real files nest a few levels; the engine
    // shows a few hundred, and hangs on some trees thousands deep).
    static constexpr int kMaxPageTreeDepth = pdfstage::kMaxPageTreeDepth;
    // Form fields and annotations drawn into the copy at most (a mark listed on a page listed n
    // times counts n times), and the time their drawing may take (the fields' drawing and their
    // flattening together); past either the pages are drawn without them.
    static constexpr int kMarkBudget = pdfstage::kMarkBudget;
    static constexpr int kMarkTimeLimitMs = pdfstage::kMarkTimeLimitMs;
    static constexpr const char16_t* kRejected = pdftext::kNotOpened;
    static constexpr const char16_t* kLoopReason = pdftext::kPageTreeLoops;
    static constexpr const char16_t* kTooDeepReason = pdftext::kPageTreeTooDeep;
    static constexpr const char16_t* kTooSlowReason = pdftext::kTooSlow;
    static constexpr const char16_t* kTooMuchMemoryReason = pdftext::kTooMuchMemory;

    // What a caller passes in; the defaults serve the program.
    struct SOptions
    {
        // Polled during the work (any thread); true ends it with Cancelled.
        std::function<bool()> cancelled;
        // Called with 0–100 as the work goes on (on the working thread).
        std::function<void(int percent)> progress;
        // The engine's separate load is stopped after this long (0: the default, 10 s), and past the
        // stage's memory budget (prepareMemoryMb).
        int engineTimeLimitMs = 0;
        // The program that does that load (empty: the program's own, quillon-pdfprobe).
        QString engineProbe;
        // Where the private copy goes (empty: the system's temporary folder).
        QString tempFolder;
        // The budget of marks drawn into the copy (0: kMarkBudget) and the one time limit of their
        // drawing, fields and flattening together (0: kMarkTimeLimitMs).
        int markBudget = 0;
        int markTimeLimitMs = 0;
        // The qpdf stage (reading the file, its pages and marks, writing the copy) runs in a program
        // of its own (empty: the program's own, quillon-pdfprepare), killed at once on a cancel,
        // after this long (0: 30 s) and past this much resident memory (0: 1024 MB), the engine's
        // load program too. A stage that did not end (or whose program is missing or cannot start)
        // leaves the file to the engine's load, and a band over its pages says why; where that
        // fails too, the file is refused for the stage's reason (kTooSlowReason,
        // kTooMuchMemoryReason) or the missing program is named.
        QString prepareProgram;
        int prepareTimeLimitMs = 0;
        qint64 prepareMemoryMb = 0;
        // The result of an earlier try on the same file (e.g. with a wrong password): its private
        // folder and what it learnt are taken over instead of made again.
        std::shared_ptr<const CDrawablePdf> previous;
    };

    // Prepares a drawable copy of the PDF at path opened with password (empty: none). Never throws
    // and ends in bounded time; the copy lives in a private folder while a holder of the result does.
    static std::shared_ptr<const CDrawablePdf> Prepare(const QString& path, const QString& password,
                                                       const SOptions& options);
    static std::shared_ptr<const CDrawablePdf> Prepare(const QString& path, const QString& password);

    ~CDrawablePdf();
    CDrawablePdf(const CDrawablePdf&) = delete;
    CDrawablePdf& operator=(const CDrawablePdf&) = delete;

    EStatus Status() const { return m_status; }
    // A Hungarian reason for a status other than Ready (empty for Ready).
    QString Reason() const { return m_reason; }
    // For Ready: a Hungarian note on what the pages shown lack (pages that could not be read,
    // marks not drawn); empty when they lack nothing.
    QString Remark() const { return m_remark; }
    // Loads the drawable copy into document (with the password Prepare was given); an error other
    // than None when the status is not Ready.
    QPdfDocument::Error Load(QPdfDocument& document) const;
    // True when the file is not shown because a helper program it needed (the preparation's or the
    // engine's load program) is not installed or could not start (Reason() names it).
    bool HelperProgramMissing() const { return m_helperProgramMissing; }
    // The drawable copy's path (empty when the status is not Ready).
    QString DrawPath() const { return m_status == EStatus::Ready ? m_drawPath : QString(); }
    // A path that reads the drawable copy while this lives, also when the copy was removed from
    // disk meanwhile (a cleaner of the temporary folder): a descriptor kept open since Prepare.
    // Empty when the status is not Ready.
    QString ReadPath() const;
    // The user's file as it was when Prepare read it, for a reader of its own (a print to a file
    // copies its pages): a path to the descriptor kept open since, which still reads that file when
    // another was put in its place on disk. Empty when the status is not Ready.
    QString OriginalPath() const;
    // The pages (from 0) of the drawable copy that the engine cannot draw (they stand in it, and
    // the remark names them); empty when none.
    std::vector<int> UnreadablePages() const { return m_unreadablePages; }
    // The file's pages (from 1, in order) left out of the drawable copy because they cannot be read
    // (the copy's pages are the file's others, in order); empty when none. A later road that drops
    // the remark's words on pages drops these with them.
    std::vector<int> PagesLeftOut() const { return m_pagesNotShown.isEmpty() ? std::vector<int>() : m_pagesLeftOut; }
    // The remark's words on pages that cannot be read (left out of the copy, or standing in it
    // undrawable); empty when there are none.
    QString PagesNotShown() const { return m_pagesNotShown; }
    // "A PDF fájl 2., 4. és 7. oldala nem olvasható…" for the pages (from 1).
    static QString PagesUnreadableText(const std::vector<int>& pages);

    // Removes the private copies in folder (empty: the system's temporary folder) that a program
    // no longer running left (ended by a signal or a crash); a running program's copies stay, in
    // the caller's thread, whole. A program's first Prepare starts it on a thread of its own
    // (PdfFolderSweep.h), which no Prepare waits for. Returns how many were removed.
    static int RemoveCopiesOfEndedPrograms(const QString& folder = QString());

private:
    CDrawablePdf() = default;
    static void AddRemark(CDrawablePdf& drawable, const QString& remark);
    // Adds the remark on unreadable pages (from 1); inCopy: they stand in the drawable copy.
    static void NotePagesNotShown(CDrawablePdf& drawable, const std::vector<int>& pages, bool inCopy);

    EStatus m_status = EStatus::Unreadable;
    QString m_reason;
    QString m_remark;
    QString m_drawPath;
    QString m_password;
    // The private folder, and the lock that tells a later program that its owner still runs.
    std::shared_ptr<QTemporaryDir> m_folder;
    std::shared_ptr<int> m_folderLock;
    // What an earlier try learnt: the engine's copy of the file (empty when none was made) and
    // whether qpdf cannot read the file at all.
    QString m_engineCopy;
    bool m_qpdfCannotRead = false;
    // Why the qpdf stage gave no copy (0: it did; see EStageStop in the source).
    int m_stageStop = 0;
    bool m_helperProgramMissing = false;
    // The user's file as it was when Prepare read it (shared with a later try of the same open).
    std::shared_ptr<QFile> m_original;
    // The drawable copy, open while this lives.
    std::shared_ptr<QFile> m_drawFile;
    std::vector<int> m_unreadablePages;
    std::vector<int> m_pagesLeftOut;
    QString m_pagesNotShown;
};
