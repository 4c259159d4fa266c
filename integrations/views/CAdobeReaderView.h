#pragma once

// The PDF view: the document's file in a QPdfView (pages one under the other; a long file one
// page at a time, turned by scrolling past its edge), opened fitted to
// the width and then following the program-wide zoom ("RM_CHANGEENLARGE"; 100 % is the page's real
// size); Ctrl+wheel over it runs the frame's zoom commands, Home/End (with or without Ctrl) go to
// the first and last page. A protected file asks for its password. Printed through CPdfPrintJob: the
// chosen pages to a PDF file, their pictures to a printer and the preview. The pages drawn and
// printed are those of a private copy made safe to draw when the file was opened (CDrawablePdf:
// form fields and annotations drawn, a page tree the engine would loop on refused). A file that cannot
// be drawn shows a notice in place of the pages.

#include "integrations/views/CPdfPrintJob.h"
#include "integrations/views/PdfSafeLoad.h"
#include "widgets/RunAnswering.h"

#include <QWidget>

#include <memory>

class CAdobeReaderDoc;
class CAdobeReaderFrame;
class CBaseFrame;
class CDrawablePdf;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;

class CAdobeReaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char16_t* kUnreadable = pdftext::kNotShown;
    static constexpr char16_t kNoViewer[] = u"Failed to create adobe wnd";
    static constexpr const char16_t* kProtected = pdftext::kProtectedNoPassword;
    static constexpr const char16_t* kProtectedUnsupported = pdftext::kUnsupportedProtection;
    // What the print preview's pictures of the chosen pages take at most.
    static constexpr qint64 kPreviewBudgetBytes = 256LL * 1024 * 1024;
    // The most pages the print preview shows (its pictures and their layout on the window's thread
    // grow with the pages); the print itself prints every chosen page.
    static constexpr int kPreviewPageLimit = 200;
    // The preview pictures' resolution for pages of that many square inches: within the budget.
    static int PreviewDpi(double squareInches);
    // From this many pages the view shows one page at a time (scrolling past a page's edge turns
    // it): laying out every page would hold the window for seconds.
    static constexpr int kOnePageAtATimeFrom = 2000;
    // How long the copy's making runs before its progress dialog (with "Mégse") shows.
    static constexpr int kShowProgressAfterMs = answering::kShowProgressAfterMs;

    // The view of the document in the frame (neither owned); frame may be null (tests).
    CAdobeReaderView(CAdobeReaderDoc* document, CBaseFrame* frame, QWidget* parent = nullptr);
    ~CAdobeReaderView() override;

    // Whether the viewer exists (else the program shows kNoViewer and closes the frame).
    bool HasViewer() const { return m_view != nullptr; }
    // Loads the document's path, asking for the password of a protected file until it opens or
    // the user cancels; false when its pages cannot be drawn (the notice shows).
    bool OnInitialUpdate();
    // The last OnInitialUpdate ended on "Mégse" in the password question (the tab closes).
    bool PasswordRefused() const { return m_passwordRefused; }
    // The last OnInitialUpdate ended on "Mégse" while the file was prepared (the tab closes).
    bool OpenCancelled() const { return m_openCancelled; }
    // The last OnInitialUpdate refused a file the engine would loop on; the reason was shown
    // through the host (the tab closes).
    bool Rejected() const { return m_rejected; }
    bool OnCommand(int id);
    bool UpdateCommand(int id, bool& enabled) const;

    // Prints the pages the printer's choice names: to a PDF file the pages of the copy shown, to a
    // printer or the print preview their pictures (a preview's made on a worker and handed to the
    // printer on this thread). False when nothing was printed (the reason shown, unless the user
    // cancelled). Pages the view cannot show are left out, and a print says so.
    bool PrintTo(QPrinter* printer) const;
    // Shows the page (from 0, clamped) from its top.
    void GoToPage(int page);

    // Shows the pages at the factor (1.0: their real size); no longer fitted to the width.
    void SetZoom(double factor);

    QPdfDocument* PdfDocument() const { return m_pdf; }
    QPdfView* PdfView() const { return m_view; }
    bool ShowsNotice() const;
    // The note above the pages on what they lack (pages that could not be read, marks not drawn);
    // empty when none shows.
    QString Remark() const;

    // How this view prepares its files (tests pass stand-ins for the engine's program, the
    // temporary folder, the budgets); the cancel and progress are the view's own.
    void SetLoadOptions(const CDrawablePdf::SOptions& options) { m_loadOptions = options; }
    // How this view's prints run (tests slow their pages down).
    void SetPrintOptions(const CPdfPrintJob::SOptions& options) { m_printOptions = options; }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnPrint(bool preview);
    // Prepares the file's drawable copy on a worker while the window answers (progress and
    // "Mégse" once it lasts); previous: the try before (a wrong password), reused.
    std::shared_ptr<const CDrawablePdf> PrepareAnswering(const QString& path, const QString& password,
                                                         std::shared_ptr<const CDrawablePdf> previous);
    CPdfPrintJob MakePrintJob() const;
    // The preview made again (Fekvő, the page setup) into its printer, whose pages show in
    // shownIn (may be null): the pictures it had are dropped first. False when cancelled or failed.
    bool RemakePreview(QPrinter& printer, QWidget* shownIn) const;
    // The preview's pictures of the printer's chosen pages, made on a worker while the window
    // answers (progress and "Mégse" once it lasts); false when cancelled or failed (error empty
    // when cancelled). note (if given) gets the words on chosen pages left out (empty when none).
    bool MakePreview(QPrinter& printer, std::vector<CPdfPrintJob::SPreviewPage>& made, QString& error,
                     QString* note = nullptr) const;
    // One page at a time: at the page's foot (forward) or top, goes to the next page's top or the
    // previous page's foot; false where the page itself scrolls (or there is no page that way).
    bool TurnPageAtEdge(bool forward);

    CAdobeReaderDoc* m_document;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_remark = nullptr;
    CAdobeReaderFrame* m_frameLink = nullptr;
    bool m_passwordRefused = false;
    bool m_rejected = false;
    bool m_openCancelled = false;
    CDrawablePdf::SOptions m_loadOptions;
    CPdfPrintJob::SOptions m_printOptions;
    // The drawable copy the view shows and the printer's pictures come from (null when none).
    std::shared_ptr<const CDrawablePdf> m_drawable;
};
