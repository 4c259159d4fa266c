#pragma once

// The page window of a block document and what it and its view ask of each other. The page
// window (one implementation for contract templates and nonprofit forms) lays the document's
// data blocks out on pages and edits them; the view hosts it, scrolls, zooms and prints. The
// member logic of the company-form documents and the printing reach the page window through the
// same interface.

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class CBlockTreeDoc;
class CDataBlock;
class CRichEditCtrlX;
class CSzerCtrl;
class IBlockPickList;
class QPoint;
class QWidget;

// One laid-out page. The record does not own its blocks; the block map is keyed by block ID, so
// a record may outlive a block it names: compare IDs, never dereference a block of a stale page.
class CBlockPageData
{
public:
    virtual ~CBlockPageData() = default;

    int m_nFirstBlock = -1;               // index in m_DataBlocks of the page's first block
    std::vector<CDataBlock*> m_Blocks;     // the blocks on the page, in document order
    QHash<int, CDataBlock*> m_BlockMap;    // the same blocks by ID
    int m_nFootnoteTop = 0;               // device units: top of the footnote area
    QSize m_BodySize;                     // HIMETRIC
    QSize m_FootnoteSize;                 // HIMETRIC
    QSize m_PageNumberSize;               // HIMETRIC
    CSzerCtrl* m_pSelControl = nullptr;   // the selected control on this page
    CDataBlock* m_pSelBlock = nullptr;    // the selected block on this page
    QRect m_rcColor;                      // highlight, page-window coordinates; empty: none
    QString m_strBody;                    // the page's body as RTF
    QString m_strFootnotes;               // the page's footnotes as RTF
    int m_nPageNumber = 0;                // 1 for the first page; the number of its first sheet
    // The sheets the page takes: a block taller than the text area stands alone on its page and
    // runs over this many text-area heights (cut at line boundaries in print); 1 otherwise.
    int m_nSheets = 1;
};
using CSzerzodesmintaPageData = CBlockPageData;
using CNonprofitNyomtatvanyPageData = CBlockPageData;

// What the page window needs of the view that hosts it.
class IBlockPageView
{
public:
    virtual ~IBlockPageView() = default;
    // The zoom factor last applied (1.0 = 100 %).
    virtual double Zoom() const = 0;
    // The size of the view's visible area, in pixels.
    virtual QSize ClientSize() const = 0;
    virtual QPoint ScrollPosition() const = 0;
    virtual void ScrollTo(const QPoint& position) = 0;
    // The first page from which the pagination no longer matches the document's blocks; -1.
    virtual int GetChangedPage() = 0;
    // The block selected on the block tree becomes the page's selected block.
    virtual void TreeSelChanged() = 0;
    // The view's widget: page keys and wheel turns of the page go to it, and the page posts its
    // named messages (the address command 992 as "WM_COMMAND", "RM_CHANGECONTROL") there. Null
    // when the view is no widget.
    virtual QWidget* ViewWidget() { return nullptr; }
    // The page window changed its height (a page of several sheets shown, or one of one sheet
    // after it): the view sizes its scroll area for it again.
    virtual void PageResized() {}
    // Brings a rectangle of the page window (its coordinates) into the visible area: one seen
    // whole stays, another is scrolled into the middle as far as the view scrolls. By default
    // nothing.
    virtual void EnsurePageRectVisible(const QRect& rect) { (void)rect; }
};

// The frame's pick-list panes as the page's selected field reaches them. Contract templates link
// activity-code and member-name fields to the lists; nonprofit forms only maximise the window.
class IBlockPaneLinks
{
public:
    enum class Pane
    {
        Activities, // "Tevékenységi körök", shown by 33183
        Members,    // "Tagok nevei", shown by 33184
    };
    virtual ~IBlockPaneLinks() = default;
    // The pane's list as a field's pick list; null when the frame has no such pane.
    virtual IBlockPickList* PickList(Pane pane) = 0;
    // The number of rows in the pane's list (0 without the pane).
    virtual int RowCount(Pane pane) const = 0;
    // The field the pane's list reports a choice to (null: none).
    virtual void SetCurrentControl(Pane pane, CSzerCtrl* control) = 0;
    // Whether the frame opens the pane by itself, and whether the pane is shown now.
    virtual bool ShowsAutomatically(Pane pane) const = 0;
    virtual bool IsShown(Pane pane) const = 0;
    // Runs the frame's command that shows the pane (33183 activities, 33184 members).
    virtual void RunShowCommand(Pane pane) = 0;
    // Shows the program's main window maximised.
    virtual void MaximiseMainWindow() = 0;
};

// The page window, as its view, the printing and the member logic see it.
class IBlockPageWindow
{
public:
    virtual ~IBlockPageWindow() = default;

    virtual QWidget* PageWidget() = 0;
    // The visible body control (object name "11119").
    virtual CRichEditCtrlX* BodyCtrl() = 0;
    virtual CBlockTreeDoc* Document() const = 0;
    // The view that hosts the page window.
    virtual IBlockPageView* View() const = 0;

    // ---- pages
    virtual int PageCount() const = 0;
    // The record of a page; null outside 0 … PageCount() − 1.
    virtual CBlockPageData* PageAt(int index) const = 0;
    // The index of the shown page (m_nCurPage) and its record (m_pCurPage; null before the first
    // page is shown).
    virtual int CurPage() const = 0;
    virtual CBlockPageData* CurPageData() const = 0;
    // The page-number RTF of a record.
    virtual QString GetPageNumberRtf(const CBlockPageData& page) const = 0;
    // The index of the first page holding the block's ID; -1.
    virtual int PageOfBlock(const CDataBlock* block) const = 0;
    // The height the shown page adds to one sheet at a zoom factor (1.0 = 100 %), in pixels: the
    // further text-area heights of a page of several sheets; 0 for a page of one sheet.
    virtual int ExtraPageHeight(double zoom) const
    {
        (void)zoom;
        return 0;
    }

    // ---- layout
    virtual void ChangePage(int index, bool force) = 0;
    virtual void GoToBlock(CDataBlock* block) = 0;
    virtual void RepaginateAll() = 0;
    virtual void RepaginateFrom(int firstPage, int lastChangedPage) = 0;
    virtual void CommonAddDeleteBlock(bool showPage) = 0;
    // Shows the current page again from its record, dropping the text on the screen (the record
    // was laid out again under it).
    virtual void ShowPageAgain() {}
    // Zoom factor (1.0 = 100 %).
    virtual void SetEnlarge(double zoom) = 0;
    virtual void CalculateColorBlockRect(CDataBlock* block) = 0;
    virtual void RefreshBlockRects() = 0;

    // ---- editing
    // Selects the block with that ID on the block tree; the page's answer.
    virtual int SetSelOnTree(int blockId) = 0;
    virtual CSzerCtrl* GetSelControl() = 0;
    // Rewrites a control's text in the body (null: the selected control).
    virtual void UpdateControlValue(CSzerCtrl* control) = 0;
    // 57636: the find dialog.
    virtual void OnEditFind() = 0;
    // Rewrites every field of a block on the shown page.
    virtual void UpdateBlockControls(CDataBlock* block) { (void)block; }
    // The block of the shown page under a point of the page window (its body's rows); null. With
    // notify, the view is told to select it ("RM_SETSELONTREE").
    virtual CDataBlock* BlockFromPoint(const QPoint& point, bool notify)
    {
        (void)point;
        (void)notify;
        return nullptr;
    }

    // ---- block commands
    // Adds a further copy of the block among its siblings and shows its page (showPage); the new
    // block, null when the document adds none. By default the document adds it and the pages
    // are left as they are.
    virtual CDataBlock* AddBlock(CDataBlock* block, bool showPage);
    // Shows or hides the page number by the document's switch.
    virtual void ShowPageNumber() {}
    // The page window's menu commands (33129 add block, 33130 delete block); false for others.
    virtual bool OnPageCommand(int id)
    {
        (void)id;
        return false;
    }
    virtual bool OnUpdatePageCommand(int id, bool& enabled)
    {
        (void)id;
        (void)enabled;
        return false;
    }
};

// Creates the page window of a family (template id 119: contract templates, 120: nonprofit
// forms) as a child of the parent widget, hosted by the view. The program installs the real
// page window; tests may install their own.
using BlockPageWindowFactory =
    std::function<IBlockPageWindow*(int templateId, CBlockTreeDoc* document, IBlockPageView* view, QWidget* parent)>;
void SetBlockPageWindowFactory(BlockPageWindowFactory factory);
// Null when no factory is installed.
IBlockPageWindow* CreateBlockPageWindow(int templateId, CBlockTreeDoc* document, IBlockPageView* view,
                                        QWidget* parent);

// Sheets: the page numbers, the print dialog's range and the printed pages count sheets, and a
// page record takes m_nSheets of them (at least 1).
// The sheets of every page of the window; 0 without pages.
int BlockSheetTotal(const IBlockPageWindow& page);
// The number of the first sheet of a page (from 1); 0 for an index outside the pages.
int BlockFirstSheetOf(const IBlockPageWindow& page, int pageIndex);
// The page index that holds a sheet (from 1) and the sheet's place on that page (from 0); -1
// (slice 0) for a sheet outside the document.
int BlockPageOfSheet(const IBlockPageWindow& page, int sheet, int* slice = nullptr);
