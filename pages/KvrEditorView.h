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
class QScrollArea;

// The sheet behind a page window in a scrolling view: the view's background colour and the
// page's drop shadow (depth g_nPageShadow) on its right and bottom. The form view and the block
// views share it.
class CPageCanvas : public QWidget
{
public:
    explicit CPageCanvas(QWidget* parent);
    // The page window whose shadow is drawn (null: none).
    void SetPage(QWidget* page) { m_page = page; }
    QWidget* Page() const { return m_page; }
    void SetBackground(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_page = nullptr;
};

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
    // The layout of a page on its canvas in a scroll area: the scroll size is the page plus
    // three margins (the canvas fills a larger client), both scroll bars go to 0 and the page is
    // placed by PagePosition. The form view and the block views share it.
    static void LayoutPageOnCanvas(QScrollArea* view, QWidget* canvas, QWidget* page, int margin, bool redraw);
    // The caption text "%d. oldal - %s" of the current page (the caption bar, or the view's
    // own strip until the main frame installs its caption bar); the title alone without a page.
    QString CaptionText() const;
    static void SetCaptionHook(std::function<void(const QString&)> hook);
    // The main window's page caption as installed (empty: none); the block views use it too.
    static const std::function<void(const QString&)>& CaptionHook();
    // The caption bar was written by someone (a view of another kind, the frame): no form view
    // owns its text any more, so a form view going away leaves it as it is.
    static void ReleaseCaption();
    // The main window's active form view (null: another kind of window or none). Unset, a view
    // is the active one while its window is the active window of its area.
    static void SetActiveViewQuery(std::function<const CKvrEditorView*()> query);
    // True when this view is the active one: only that view writes the caption when the main
    // window becomes active again.
    bool IsActiveView() const;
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
