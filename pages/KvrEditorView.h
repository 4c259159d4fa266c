#pragma once

// CKvrEditorView: the view of a form document in its MDI child window. A scroll area that
// holds one page window centred on a coloured background with a drop shadow, routes the
// navigation, text-size and edit commands to it, and prints and previews the document page by
// page, each page in its own paper orientation.

#include "pages/KvrEditorPageDlg.h"
#include "widgets/CBaseView.h"

#include <memory>

#include <functional>
#include <vector>

class CDocPageSettings;
class CKvrEditorDoc;
class CPrintInfoEx;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPrinter;

class CFormPrintPreviewDlg;

class CKvrEditorView : public CBaseView
{
    Q_OBJECT
public:
    // A view of the document (not owned) with its page window; object name "KvrEditorView".
    explicit CKvrEditorView(CKvrEditorDoc* document, QWidget* parent = nullptr);
    ~CKvrEditorView() override;

    // The form-document template's factory: a view of the document in a new MDI child of the
    // area, initially updated and shown. The area owns the child.
    static CKvrEditorView* CreateInMdi(QMdiArea* area, CKvrEditorDoc* document);

    CKvrEditorDoc* GetDocument() const { return m_pDocument; }
    CKvrEditorPageDlg* PageWindow() const { return m_pPageWnd; }
    // The canvas inside the scroll area that carries the page window and paints the shadow.
    QWidget* Canvas() const { return m_pCanvas; }

    // The framework's initial update: the page window's first display.
    void OnInitialUpdate();
    // Centres the page window on the canvas (margin g_nPageMargin) and scrolls to the origin.
    void LayoutPage(bool redraw);
    // Where the page window goes for a client size: M when the client is narrower than the
    // page plus M, else centred (the same vertically).
    static QPoint PagePosition(const QSize& client, const QSize& page, int margin);
    // The caption text "%d. oldal - %s" of the current page (the caption bar, or the view's
    // own strip until the main frame installs its caption bar).
    QString CaptionText() const;
    static void SetCaptionHook(std::function<void(const QString&)> hook);
    QString StripText() const;
    void ShowCaption();
    // The view became the active one.
    void OnActivateView(bool activate);

    // ---- commands (view → page window)
    bool UpdateCommand(int command, CCmdState& state) const;
    bool OnCommand(int command);

    // ---- printing
    // Whether the view shows its print preview (read by the page window's rules); the frame's
    // print-preview flag follows it.
    bool IsPrintPreview() const { return m_bPrintPreview; }
    // Ends any edit and fills the print information: page-range mode with the runs of changed
    // pages (not in designer mode), pages 1 … count, the current page.
    void PreparePrintInfo(CPrintInfoEx& info);
    // PreparePrintInfo, then the print dialog; false when it was cancelled.
    bool OnPreparePrinting(CPrintInfoEx& info);
    // Prints what the print information chose into its printer; false when the job could not
    // start ("Could not start print job." shown) or was aborted.
    bool PrintDocument(CPrintInfoEx& info);
    // The menu commands: the print dialog and the job; the preview window.
    void OnFilePrint();
    void OnFilePrintPreview();
    // The preview dialog of the document (not shown): a sheet per page in its own orientation.
    std::unique_ptr<CFormPrintPreviewDlg> MakePrintPreview(CPrintInfoEx& info);
    // Renders the job into the preview's printer (output kind 1).
    void RenderPreview(QPrinter* printer, CPrintInfoEx& info);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Loads the page for the printing page number and sets the printer's orientation.
    void OnPrepareDC(QPrinter& printer, int pageNumber);
    void OnPrint(QPainter& painter, CPrintInfoEx& info);
    void OnEndPrinting(bool preview);
    bool RunJob(QPrinter& printer, CPrintInfoEx& info, const std::vector<int>& sequence);

    CKvrEditorDoc* m_pDocument;
    QWidget* m_pCanvas;
    CKvrEditorPageDlg* m_pPageWnd;
    QLabel* m_pStrip;
    CDocPageSettings* m_pPrintPage = nullptr;
    int m_nPrintPage = -1;
    bool m_bPrintPreview = false;
};
