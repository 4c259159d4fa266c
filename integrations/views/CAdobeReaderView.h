#pragma once

// The PDF view: the document's file in a QPdfView (pages one under the other), opened fitted to
// the width and then following the program-wide zoom ("RM_CHANGEENLARGE"; 100 % is the page's real
// size); Ctrl+wheel over it runs the frame's zoom commands. Printed page by page through QPrinter.
// A file the PDF engine cannot read shows a notice in place of the pages.

#include <QWidget>

class CAdobeReaderDoc;
class CAdobeReaderFrame;
class CBaseFrame;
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

    // The view of the document in the frame (neither owned); frame may be null (tests).
    CAdobeReaderView(CAdobeReaderDoc* document, CBaseFrame* frame, QWidget* parent = nullptr);
    ~CAdobeReaderView() override;

    // Whether the viewer exists (else the program shows kNoViewer and closes the frame).
    bool HasViewer() const { return m_view != nullptr; }
    // Loads the document's path; false when the PDF engine could not read it (the notice shows).
    bool OnInitialUpdate();
    bool OnCommand(int id);
    bool UpdateCommand(int id, bool& enabled) const;

    // Prints every page, scaled to the printer's page; false when nothing can be printed.
    bool PrintTo(QPrinter* printer) const;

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

    CAdobeReaderDoc* m_document;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    CAdobeReaderFrame* m_frameLink = nullptr;
};
