#pragma once

// The PDF view: the document's file in a QPdfView (pages one under the other), opened fitted to
// the width and then following the program-wide zoom ("RM_CHANGEENLARGE"; 100 % is the page's real
// size); Ctrl+wheel over it runs the frame's zoom commands, Home/End (with or without Ctrl) go to
// the first and last page. A protected file asks for its password. Printed through CPdfPrintJob: the
// chosen pages of the file itself to a PDF file, their pictures to a printer. The pages drawn (on
// screen and for a printer) are those of a private copy made safe to draw (CDrawablePdf: form
// fields and annotations drawn, a page tree the engine would loop on refused). A file that cannot
// be drawn shows a notice in place of the pages.

#include <QWidget>

#include <memory>

class CAdobeReaderDoc;
class CAdobeReaderFrame;
class CBaseFrame;
class CDrawablePdf;
class CPdfPrintJob;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPrinter;

class CAdobeReaderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr char16_t kUnreadable[] = u"A PDF fájl nem jeleníthető meg.";
    static constexpr char16_t kNoViewer[] = u"Failed to create adobe wnd";
    static constexpr char16_t kProtected[] = u"A PDF fájl jelszóval védett; jelszó nélkül nem jeleníthető meg.";
    static constexpr char16_t kProtectedUnsupported[] =
        u"A PDF fájl olyan titkosítással védett, amelyet a program nem tud megnyitni.";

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
    // The last OnInitialUpdate refused a file the engine would loop on; the reason was shown
    // through the host (the tab closes).
    bool Rejected() const { return m_rejected; }
    bool OnCommand(int id);
    bool UpdateCommand(int id, bool& enabled) const;

    // Prints the pages the printer's choice names: to a PDF file the file's own pages, to a
    // printer or the print preview their pictures. False when nothing was printed (the reason
    // shown, unless the user cancelled).
    bool PrintTo(QPrinter* printer) const;
    // Shows the page (from 0, clamped) from its top.
    void GoToPage(int page);

    // Shows the pages at the factor (1.0: their real size); no longer fitted to the width.
    void SetZoom(double factor);

    QPdfDocument* PdfDocument() const { return m_pdf; }
    QPdfView* PdfView() const { return m_view; }
    bool ShowsNotice() const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnPrint(bool preview);
    CPdfPrintJob MakePrintJob() const;

    CAdobeReaderDoc* m_document;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    CAdobeReaderFrame* m_frameLink = nullptr;
    bool m_passwordRefused = false;
    bool m_rejected = false;
    // The drawable copy the view shows and the printer's pictures come from (null when none).
    std::shared_ptr<const CDrawablePdf> m_drawable;
};
