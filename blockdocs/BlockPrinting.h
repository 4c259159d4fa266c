#pragma once

// Printing and print preview of a block document from its laid-out page records: every printed
// page is a page the page window laid out (body, footnotes and page number as the record keeps
// them), never paginated again for the printer. One implementation for both families.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class CPrintInfoEx;
class IBlockPageWindow;
class QDialog;
class QPainter;
class QPrinter;

namespace blockprint
{

// Twips of a length in 0.01 mm (× 1440 / 2540, rounded half away from zero).
int HimetricToTwips(double hundredthsMm);

// The page numbers (from 1; 0 a blank back) of a job over the ranges (from, to; a range may run
// downward) of a document of pageCount pages. Collated, each copy prints the ranges in turn and
// a duplex job ends every range of an odd number of pages with a blank back; uncollated, every
// page its copies, each on a sheet of its own in a duplex job.
std::vector<int> JobPages(const std::vector<std::pair<int, int>>& ranges, int pageCount, int copies, bool collate,
                          bool duplex);

class CBlockDocPrinter
{
public:
    // The pages of the page window; the view is the dialogs' parent and lies in the frame whose
    // print-preview flag the preview sets. Neither is owned.
    CBlockDocPrinter(IBlockPageWindow& page, QWidget* view);

    // 57607: the print dialog, then the job. False when nothing was printed.
    bool OnFilePrint();
    // 57609: the preview; the frame's print-preview flag is set while it is shown, and the
    // caption shows the current page again afterwards. False when there is nothing to show.
    bool OnFilePrintPreview();

    // Pages 1 … n, the current page (the page window's current index + 1), and the document's
    // paper on the printer with the whole sheet addressable.
    void PreparePrintInfo(CPrintInfoEx& info);
    // PreparePrintInfo; for printing also the dialog: false when it is cancelled. A current-page
    // choice makes the current page the first and last page.
    bool OnPreparePrinting(CPrintInfoEx& info);
    // The page window shows its current page again, so that its record holds the latest text.
    void OnBeginPrinting();
    // The job from what the print information chose; the main window is disabled meanwhile.
    // False when nothing is in range, the job could not start ("Could not start print job.")
    // or it was aborted (a refused page); an aborted job's output is discarded.
    bool PrintDocument(CPrintInfoEx& info);
    // The page numbers (from 1; 0 a blank back) of the job, in order, copies included.
    std::vector<int> JobSequence(CPrintInfoEx& info) const;
    // Draws the record of the page (from 1) on the printer's painter: body, footnotes and, with
    // page numbering on, the page number, at the paper's margins. Throws std::invalid_argument
    // for a page the page window does not have.
    void OnPrint(QPainter& painter, QPrinter& printer, int pageNumber);
    // After a preview: the frame's flag cleared and the caption set again.
    void OnEndPrinting(bool preview);

    // Sets the main window's caption text; the form shell's by default.
    using CaptionSetter = std::function<void(const QString&)>;
    void SetCaptionSetter(CaptionSetter setter) { m_caption = std::move(setter); }
    // Runs a modal dialog (the print dialog, the preview); true when it was accepted. By default
    // exec(); tests answer for the user.
    using DialogRunner = std::function<bool(QDialog&)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

private:
    // Prints the sequence on the printer; false when the job did not start or was aborted.
    bool RunJob(QPrinter& printer, const std::vector<int>& sequence, bool preview);
    bool RunDialog(QDialog& dialog);
    QString CaptionText() const;

    IBlockPageWindow& m_page;
    QPointer<QWidget> m_view;
    CaptionSetter m_caption;
    DialogRunner m_runDialog;
};

// 57607 (print, with the print dialog) and 57609 (print preview). False when nothing was printed.
bool PrintBlockDocument(IBlockPageWindow& page, QWidget* parent);
bool PreviewBlockDocument(IBlockPageWindow& page, QWidget* parent);

} // namespace blockprint
