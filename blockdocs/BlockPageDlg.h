#pragma once

// The page window of a block document: lays the document's data blocks out on pages (text with
// hidden markers in rich-edit controls, footnotes, page numbers), shows one page at the view's
// zoom and highlights the selected block with its subtree. Contract templates and nonprofit
// forms share this one implementation; their differences are the family traits below.
//
// Pagination always runs at 100 %: the three hidden measuring controls ignore the zoom, so the
// pages do not change with it. The visible controls draw at the zoom; the blocks' Top and Height
// and the highlight rectangles are device units of the visible body at the current zoom.

#include "blockdocs/Block.h"
#include "blockdocs/BlockPageWindow.h"
#include "widgets/CBaseDialogEx.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class CBlockPageFind;
class CBlockTreeDoc;
class CDataBlock;
class CRichEditCtrlX;
class CSzerCtrl;
class QDate;
class QEnterEvent;
class QTextDocument;
class QToolButton;
struct CBlockTreeItem;

// What sets the two families apart.
struct CBlockPageFamily
{
    int templateId;             // 119 contract templates, 120 nonprofit forms
    const char16_t* className;  // the trace scopes' class name
    bool nonprofit;             // Enter in the body, buttons aligned to the highlight's top,
                                // RefreshBlockRects repaginates
};

// The page geometry in device units at 100 %: the page, the text area and the page-number area.
struct CBlockPageGeometry
{
    QSize page;
    QRect text;
    QRect pageNumber;
};

// Computes the geometry from the document's paper size and margins (HIMETRIC) for a device of
// dpiX × dpiY dots per inch. 0 × 0 is A4; a size that is not a positive finite number takes the
// A4 value, a huge one is held at 5 m; margins that are not finite or negative count as 0 and are
// narrowed so that a text area of at least 1 cm remains. Never fails.
CBlockPageGeometry ComputeBlockPageGeometry(double paperWidth, double paperHeight, double leftMargin,
                                            double topMargin, double rightMargin, double bottomMargin, int dpiX,
                                            int dpiY);
// A rectangle at a zoom percentage: left and top rounded down, right and bottom up; below 100 %
// both sides move out by 2 pixels.
QRect ZoomBlockPageRect(const QRect& rect, int zoomPercent);

// Removes the first number list (a blank, digits and commas) after each "\super" of RTF text, up
// to the run's "\nosupersub": footnote references disappear while footnotes are hidden.
QString StripFootnoteReferences(const QString& rtf);

// Cuts a laid-out text into sheets of sheetHeight at line boundaries (no line is halved), the
// last sheet keeping lastReserve free below its text for the footnotes. The cut positions in the
// document's coordinates: the first is 0, the last the text's bottom; a text that fits one sheet
// gives {0, bottom}. A line taller than a sheet gets a sheet of its own; the lines after the last
// one that shows anything (a closing marker alone, blank lines) get none and end no sheet.
std::vector<double> BlockSheetBreaks(QTextDocument& document, double sheetHeight, double lastReserve);

// The program installs these at start-up; blockdocs does not reach the application itself.
// Whether footnotes are hidden for a family (template id 119 or 120); without a getter they are
// shown.
void SetBlockFootnotesHiddenGetter(std::function<bool(int templateId)> getter);
bool BlockFootnotesHidden(int templateId);
// Sets the main window's caption-bar text (centred); without a hook the text goes nowhere.
void SetBlockPageCaptionHook(std::function<void(const QString& text)> hook);
// Whether a click on an unfilled date field fills in the date (the program's "Automatic Date"
// option). Without a getter the profile's "Automatic Date" value of "LocalSettings3" decides
// (off when there is no profile).
void SetBlockAutomaticDateGetter(std::function<bool()> getter);
bool BlockAutomaticDate();
// Registers the real page windows with SetBlockPageWindowFactory and maps the templates' Times New
// Roman (CE) to Liberation Serif when nothing maps it yet.
void InstallBlockPageWindows();

class CBlockPageDlg : public CBasePageDlg, public IBlockPageWindow, public IBlockEditWindow
{
    Q_OBJECT
public:
    // Builds the page window as a child of parent; the document and the view must outlive it.
    // Call OnInitDialog once before use (the factory does).
    CBlockPageDlg(const CBlockPageFamily& family, CBlockTreeDoc* document, IBlockPageView* view,
                  QWidget* parent);
    ~CBlockPageDlg() override;

    // Object names of the six controls.
    static constexpr int kIdBody = 11119, kIdFootnotes = 11120, kIdPageNumber = 11225, kIdMeasureBody = 11144,
                         kIdMeasureFootnotes = 11145, kIdMeasurePageNumber = 11224;
    static constexpr int kIdAddBlock = 33129, kIdDeleteBlock = 33130;
    static constexpr int kCmdShowFootnotes = 33182;
    // The highlight of the selected block.
    static QColor HighlightColor() { return QColor(255, 255, 192); }

    const CBlockPageFamily& Family() const { return m_family; }

    // Creates the controls, computes the geometry and paginates the document; true.
    bool OnInitDialog();

    // ---- IBlockPageWindow
    QWidget* PageWidget() override { return this; }
    CRichEditCtrlX* BodyCtrl() override { return m_Body; }
    CBlockTreeDoc* Document() const override { return m_pDoc; }
    IBlockPageView* View() const override { return m_pView; }
    int PageCount() const override { return int(m_Pages.size()); }
    CBlockPageData* PageAt(int index) const override;
    int CurPage() const override { return m_nCurPage; }
    CBlockPageData* CurPageData() const override { return m_pCurPage; }
    QString GetPageNumberRtf(const CBlockPageData& page) const override;
    int PageOfBlock(const CDataBlock* block) const override;
    int ExtraPageHeight(double zoom) const override;
    void ChangePage(int index, bool force) override;
    void GoToBlock(CDataBlock* block) override;
    void RepaginateAll() override;
    void RepaginateFrom(int firstPage, int lastChangedPage) override;
    void CommonAddDeleteBlock(bool showPage) override;
    void ShowPageAgain() override;
    void SetEnlarge(double zoom) override;
    void CalculateColorBlockRect(CDataBlock* block) override;
    void RefreshBlockRects() override;
    int SetSelOnTree(int blockId) override;
    CSzerCtrl* GetSelControl() override;
    void UpdateControlValue(CSzerCtrl* control) override;
    void OnEditFind() override;

    // ---- CBasePageDlg
    // The control whose opening starts the field range start..end on the shown page; null.
    CSzerCtrl* GetControl(int start, int end) override;
    // The shown page's selected control becomes control (null: none); the previous one is
    // unlinked from its pick list and editor.
    void SetSelControl(CSzerCtrl* control) override;
    // Lays the shown page out again.
    void RebuildPage() override;
    // Page Up, Page Down, Home and End of the body turn the view's pages; a wheel turn over the
    // page's controls scrolls the view.
    void PassKeyToView(int key, Qt::KeyboardModifiers modifiers) override;
    void PassWheelToView(const QPoint& angleDelta, Qt::KeyboardModifiers modifiers) override;

    // ---- editing the fields in the page (BlockPageEdit.cpp)
    void UpdateBlockControls(CDataBlock* block) override;
    CDataBlock* BlockFromPoint(const QPoint& point, bool notify) override;
    // A click or key at a text position of the block: the field there is selected and, by its
    // Type, chosen, dated, opened or selected for typing. False when no field holds the position.
    bool ProcessControl(CDataBlock* block, int position);
    // "RM_SETSELONTREE" of the body: the block becomes the selected one and its field is processed.
    void OnSetSelOnTree(int blockId, int caret) override;
    // A left-button release at a point of the page window: a click beside a block selects it.
    void OnLButtonUp(const QPoint& point) override;
    // "RM_RESTORECONTROL": the selected field shows its template text again.
    void OnRestoreControl();
    // "RM_CHANGECONTROL": a key for the selected field; nonzero when it was used up.
    int OnChangeControl(int key, Qt::KeyboardModifiers modifiers) override;
    // The body's text changed: the selected field's value follows it.
    void OnEnChangeHeader();
    // Ctrl+C, Ctrl+X and Ctrl+V inside the selected field; nonzero when handled.
    int CopyFromControl(int start, int end);
    int CutFromControl(int start, int end);
    int PasteIntoControl(int start, int end, bool test) override;
    // Fills a date field (Types 8 and 10; null: the selected field) with the date (null: the
    // document's creation time).
    void SetDateValue(const QDate* date, CSzerCtrl* control);
    // ---- IBlockEditWindow: a pick list chose the selected field's value.
    void OnControlValueChosen() override;

    // ---- block commands, page number and hover (BlockPageCommands.cpp)
    // 33129: a copy of the selected block after it, selected.
    void OnAddBlock();
    CDataBlock* AddBlock(CDataBlock* block, bool showPage) override;
    // 33130: the selected block deleted, its parent selected.
    void OnDeleteBlock();
    void OnUpdateAddBlock(bool& enabled);
    void OnUpdateDeleteBlock(bool& enabled);
    void ShowPageNumber() override;
    bool OnPageCommand(int id) override;
    bool OnUpdatePageCommand(int id, bool& enabled) override;

    // ---- layout steps
    // Lays one page out from the block index; the next block index (always past first while
    // blocks remain).
    int InitBlocks(int first, CBlockPageData& page);
    // Fills the measuring controls from the block index until the page is full; the next index.
    int LayoutBlocks(int start, CBlockPageData& page, int pass);
    // Size a control to its content inside the rectangle (which becomes the occupied one).
    void MeasureBody(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page);
    void MeasureFootnotes(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page);
    void MeasurePageNumber(CRichEditCtrlX& control, QRect& rect, CBlockPageData& page);
    // Deletes the blanks that begin each line of the control.
    void TrimLeadingSpaces(CRichEditCtrlX& control);
    // Top, Height and FirstLine of the page's blocks from their markers in the body; height < 0:
    // asked of the body.
    void CalcBlockExtents(CBlockPageData& page, CRichEditCtrlX& body, CRichEditCtrlX& footnotes, int height);
    // 33182: repaginates after the footnote setting changed and shows the first page.
    void OnShowFootnotes();
    // Places the page and its controls at m_nZoom; needs a shown page.
    void ApplyZoom();
    // Grows a page's highlight over the subtree below the item (client rectangle K).
    void ExtendColorRect(CBlockTreeItem* item, const QRect& client);
    // True when the selected block may be deleted (a copy, or a user value in one of its
    // fields); false while the family's guard is set. Shows or hides the delete button.
    bool CanDeleteBlock(bool recalculate);
    // Whether footnotes are hidden now (the program's setting for the family).
    bool FootnotesHidden() const;

    // ---- state (read by the view, printing and tests)
    std::vector<std::unique_ptr<CBlockPageData>> m_Pages;
    CRichEditCtrlX* m_Body = nullptr;
    CRichEditCtrlX* m_Footnotes = nullptr;
    CRichEditCtrlX* m_PageNumber = nullptr;
    CBlockPageData* m_pCurPage = nullptr;
    int m_nZoom = 100;
    CRichEditCtrlX* m_MeasureBody = nullptr;
    CRichEditCtrlX* m_MeasureFootnotes = nullptr;
    CRichEditCtrlX* m_MeasurePageNumber = nullptr;
    int m_nCurPage = 0;
    CBlockPageGeometry m_geometry; // 100 %
    QRect m_rcText, m_rcTextZoomed, m_rcPageNumber, m_rcPageNumberZoomed;
    QToolButton* m_btnAddBlock = nullptr;
    QToolButton* m_btnDeleteBlock = nullptr;
    int m_nFindStart = -1, m_nFindEnd = -1;
    // The find over the pages; made on the first 57636, a child of the page window.
    QPointer<CBlockPageFind> m_pFind;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Named messages of the body and the program (BlockPageEdit.cpp).
    bool event(QEvent* event) override;
    // Ctrl+C, Ctrl+V and Ctrl+X typed while the page window has the focus go to the body
    // (BlockPageEdit.cpp).
    void keyPressEvent(QKeyEvent* event) override;
    // The pointer over the page window activates the document's window (BlockPageCommands.cpp).
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Connects the body's change and protection signals (BlockPageEdit.cpp); the buttons and the
    // mouse tracking (BlockPageCommands.cpp). OnInitDialog calls both once.
    void ConnectEditing();
    void ConnectCommands();
    QString TraceName(const char16_t* operation) const;
    // Runs one step of a handler; an exception is traced and the step skipped.
    void Guarded(const char16_t* operation, const std::function<void()>& step);
    CRichEditCtrlX* CreateControl(int id, bool multiline, bool visible);
    // Moves a control; the measuring controls lay out at that width at once.
    void PlaceControl(CRichEditCtrlX& control, const QRect& rect);
    void SetControlZoom(CRichEditCtrlX& control, int percent);
    // The record of the block's ID on the shown page; null.
    CDataBlock* ShownBlock(int id) const;
    // The shown page's selected block when it is still alive; null.
    CDataBlock* LiveSelBlock() const;
    // Puts the caret at the start of the block's text unless it stands within that text;
    // nothing when the block has no text on the shown page.
    void KeepCaretInBlock(const CDataBlock* block);
    void SelectTreeItem(CBlockTreeItem* item);
    void SetCaption(int index);
    void StorePageText();
    // Numbers the pages by their sheets: each record's m_nPageNumber is its first sheet's.
    void RenumberPages();
    // Fills the visible body with the page the measuring body laid out last, formats and marker
    // tags included.
    void ShowMeasuredBody();
    void PlaceButtons();
    // The add button's re-entry guard, one per family and shared by every page window of it:
    // showing the button lays the highlight out again, which must not set the button a second
    // time.
    static bool& AddButtonGuard(bool nonprofit);
    int PageGap() const;

    // ---- state of the field editing (BlockPageEdit.cpp)
    // The frame's pick-list panes; null without a host or panes.
    IBlockPaneLinks* PaneLinks() const;
    // Makes the pane's list the field's pick list and this window its editor.
    void LinkFieldToPane(CSzerCtrl* control, IBlockPaneLinks& links, IBlockPaneLinks::Pane pane);
    // Whether a member-name field of the selected block may take names from the members pane.
    bool MemberNameLinkable() const;
    // Chooses an exclusive option of the block: the other options of its ring lose their mark.
    void ChooseOption(CDataBlock* block, CSzerCtrl* control);
    // When the body's text grew past its height: the shown page laid out again and the pages
    // after it repaginated, the selection kept at the same offsets from the control's field
    // start. False (nothing done) while the text fits.
    bool RelayoutIfGrown(CSzerCtrl* control, int anchorOffset, int positionOffset);
    // A release on the page window itself (beside the body) selects the block beside it.
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Set while the page formats or writes fields itself: the body's change is no user's edit.
    int m_nPageWrites = 0;

    // ---- state of the block commands and the hover (BlockPageCommands.cpp)
    int m_nHoverTimer = 0; // the running hover timer's id; 0: none
    bool m_bCommandUpdatePending = false; // a button update is queued for the next loop turn
    // Runs the two buttons' update handlers on the next turn of the event loop (once however
    // often asked before it).
    void ScheduleCommandUpdate();
    void UpdateCommandButtons();
    // True when a page record still names a block the document no longer has.
    bool PagesNameDeletedBlocks() const;
    // Whether the pointer may activate windows now, and whether it is over the page.
    bool HoverAllowed() const;
    bool PointerOverPage() const;
    // The pointer is over the page: its document's window becomes the active one and the
    // hover timer (re)starts. StopHover kills the timer.
    void HoverOver();
    void StopHover();

    CBlockPageFamily m_family;
    CBlockTreeDoc* m_pDoc;
    IBlockPageView* m_pView;
    bool m_bInitialised = false;
    int m_dpiX = 96, m_dpiY = 96;
};

class CSzerzodesmintaPageDlg : public CBlockPageDlg
{
    Q_OBJECT
public:
    CSzerzodesmintaPageDlg(CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent);
};

class CNonprofitNyomtatvanyPageDlg : public CBlockPageDlg
{
    Q_OBJECT
public:
    CNonprofitNyomtatvanyPageDlg(CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent);
};
