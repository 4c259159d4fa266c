#pragma once

// Where page backgrounds come from besides metafiles: a PDF's pages as pictures and a word
// processor's document turned into a PDF. Both are outside this library; the program installs
// them (the PDF reader from the views library, the converter over the office runner) and tests
// install fakes. Without them the import reports that the source kind cannot be read.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// An opened PDF, read page by page (indexes from 0). Its pages are read on a worker thread while the
// window answers: one call at a time, the object used by no other thread meanwhile, but for
// StopDrawing, which "Mégse" calls from the window's thread.
class IPdfPages
{
public:
    virtual ~IPdfPages() = default;
    virtual int PageCount() const = 0;
    // The page box in points (1/72 inch); empty for a page that cannot be read.
    virtual QSizeF PagePointSize(int page) const = 0;
    // The top of the page's first text in points from the page's top edge; negative when the
    // page has no text.
    virtual double FirstTextTop(int page) const = 0;
    // The page drawn on white into an image of the pixel size; null when it cannot be drawn.
    virtual QImage Render(int page, const QSize& pixels) const = 0;
    // Asked from another thread while a Render or FirstTextTop may run: it ends at once (a null
    // image, no text), as does every later one. A reader whose drawing cannot be stopped ignores it.
    virtual void StopDrawing() const {}
    // Called on the thread that drew once its drawing is over (also after a stop): what the
    // drawing held on that thread goes (the process that draws the pages).
    virtual void EndDrawing() const {}
    // Why the last Render gave a null image, in Hungarian (empty when it has no more to say than
    // that the page cannot be drawn).
    virtual QString RenderFailure() const { return {}; }
    // A Hungarian note on what the pages lack (pages of the file that could not be read and are
    // not among them, form fields not drawn); empty when they lack nothing.
    virtual QString Remark() const { return {}; }
    // The line of Remark() that names the file's pages not among these (empty when none).
    virtual QString PagesNotShownRemark() const { return {}; }
    // The file's pages (from 1, in order) that could not be read and are not among these pages.
    virtual std::vector<int> UnreadablePages() const { return {}; }
};

// How a word processor's document is converted: the caller's limits.
struct WordConversionControl
{
    // The longest the conversion may take; past it the converter ends its process and fails.
    int timeoutMs = 120000;
    // Polled while the conversion runs; true ends it (the converter then fails with its text).
    std::function<bool()> cancelled;
    // Whether the pages keep the document's header and footer; off, the converter draws the
    // pages of a copy whose sections name none.
    bool header = true;
    bool footer = true;
};

class PageBackgroundSources
{
public:
    // Opens a PDF (asking the password of a protected one); null with the reason in error for a file
    // that is not a PDF or is damaged, null with an empty error when the user stopped it ("Mégse" in
    // the progress or the password's window).
    using PdfRasterizer = std::function<std::unique_ptr<IPdfPages>(const QString& pdfPath, QString& error)>;
    // Converts a ".doc", ".docx" or ".odt" (or another document the converter reads) to PDF.
    // pdfPath comes in as an empty folder the caller owns and removes afterwards; the converter
    // writes the PDF there and sets pdfPath to its file. False with the reason in error.
    using WordToPdfConverter = std::function<bool(const QString& source, QString& pdfPath, QString& error,
                                                  const WordConversionControl& control)>;

    // Installs (empty uninstalls); returns nothing, the last one wins.
    static void SetPdfRasterizer(PdfRasterizer rasterizer);
    static void SetWordToPdfConverter(WordToPdfConverter converter);
    static const PdfRasterizer& GetPdfRasterizer();
    static const WordToPdfConverter& GetWordToPdfConverter();

    // The resolution of the page pictures (dots per inch, 200 unless set; kept within 50…600).
    static void SetDpi(int dpi);
    static int Dpi();
};
