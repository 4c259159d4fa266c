#pragma once

// The views of the block documents: CSzerzodesmintaView (contract templates) and
// CNonprofitNyomtatvanyView (nonprofit forms), one implementation. A view shows one page of its
// document as a sheet on a canvas with a drop shadow: it hosts the family's page window, sizes and
// centres it for the program's zoom, turns pages, follows the block tree, opens the
// structured-address dialog of address fields and copies a block without markers to the
// clipboard. Each family keeps its own zoom and address-dialog flags.

#include "blockdocs/BlockPageWindow.h"
#include "widgets/CBaseView.h"
#include "widgets/CPaintLockSet.h"

#include <QColor>
#include <QPointer>

#include <cstdint>
#include <functional>

class CBlockTreeDoc;
class CPageCanvas;
class QFrame;
struct CBlockCmdState;

class CBlockDocView : public CBaseView, public IBlockPageView
{
    Q_OBJECT
public:
    enum : int
    {
        kCmdFirstPage = 33185,
        kCmdPrevPage = 33186,
        kCmdNextPage = 33187,
        kCmdLastPage = 33188,
        kCmdMembersList = 33142,
        kCmdAddress = 992,
        kCmdAddBlock = 33129,
        kCmdDeleteBlock = 33130,
        kCmdEditFind = 57636,
        kCmdFilePrint = 57607,
        kCmdFilePrintPreview = 57609,
        kTextAreaId = 11051,
    };

    ~CBlockDocView() override;

    // 119 contract templates, 120 nonprofit forms.
    int TemplateId() const { return m_nTemplateId; }
    CBlockTreeDoc* GetDocument() const { return m_pDocument; }
    // The page window; null before the initial update and when the program installed none.
    IBlockPageWindow* PageWindow() const { return m_pPage; }
    // The widget that stands for the page: the page window's, or a blank sheet without one.
    QWidget* PageWidget() const;
    QWidget* Canvas() const;
    // The black-frame static 11051 that marks the text area (hidden).
    QFrame* TextArea() const { return m_pTextArea; }

    // ---- layout and zoom
    // The framework's first update: the page window made and shown at page 0, the block tree
    // shown; the view stays locked until LockLayout(false).
    void OnInitialUpdate();
    bool IsInitialised() const { return m_bInitialised; }
    // SetEnlargeFunc, then the highlight follows the new size.
    void SetEnlarge(bool force);
    // Applies g_dZoom unless the view is locked or a zoom is running (a forced request waits).
    void SetEnlargeFunc(bool force);
    // Sizes the page for the zoom; nothing when it equals the last one and force is false.
    void ZoomPage(double zoom, bool force);
    // true: the view stops drawing and zooming; false: it draws again and applies the zoom.
    void LockLayout(bool lock);
    bool IsLayoutLocked() const { return m_PaintLock.IsLocked(this); }
    // Places the page for the current zoom and client size (scrolled to the origin).
    void CenterPage(bool redraw);
    // The page size in pixels at the zoom (A4 for a 0 × 0 paper).
    QSize PageSizeAt(double zoom) const;
    // The text area at the zoom, page coordinates in pixels.
    QRect TextAreaAt(double zoom) const;

    // ---- activation, keys, commands
    // Activated: the main window's caption shows "%d. oldal - %s". Another view is never closed.
    void OnActivateView(bool activate);
    QString CaptionText() const;
    // Page Up, Page Down, Home, End turn pages; Ctrl+C goes to the body. False: not a page key.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The view's commands; false when the id is not one of them.
    bool OnCommand(int id);
    bool OnUpdateCommand(int id, CBlockCmdState& state) const;
    // 33142 of contract templates goes to the frame's members command (set by the frame).
    void SetMembersCommand(std::function<void()> run, std::function<void(CBlockCmdState&)> update);

    // ---- blocks
    // Scrolls so that the selected block's highlight is visible.
    void EnsureColorRectVisible();
    // RM_SETSELONTREE: the page window's answer; 0 without a page window.
    int OnSetSelOnTree(std::uintptr_t blockId, std::intptr_t caret);
    // RM_CHANGEENLARGE: scrolled to the origin, the zoom applied, forced.
    void OnChangeEnlarge();
    // 992: the structured-address dialog of the selected address field.
    void OnBtnClickedAdress();
    // RM_CHANGECONTROL: the selected block and its subtree to the clipboard without markers; 0.
    int OnChangeControl();

    // ---- IBlockPageView
    double Zoom() const override { return m_dZoom; }
    QSize ClientSize() const override;
    QPoint ScrollPosition() const override;
    void ScrollTo(const QPoint& position) override;
    // The first page from which the pages no longer match the document's blocks; -1 when all
    // do or the shown page is out of range. Page records are compared by block ID only.
    int GetChangedPage() override;
    void TreeSelChanged() override;
    QWidget* ViewWidget() override { return this; }
    // The page window's height changed: the canvas and the scroll range follow.
    void PageResized() override;
    void EnsurePageRectVisible(const QRect& rect) override;

    // ---- what the program installs
    struct Hooks
    {
        // Removes the main window's caption-bar button.
        std::function<void()> removeCaptionButton;
        // The page background colour of the main window.
        std::function<QColor()> pageBackground;
    };
    static void SetHooks(Hooks hooks);

    // The named messages the view takes.
    static int SetSelOnTreeMessage();  // "RM_SETSELONTREE"
    static int ChangeControlMessage(); // "RM_CHANGECONTROL"
    static int ChangeEnlargeMessage(); // "RM_CHANGEENLARGE"
    static int CommandMessage();       // "WM_COMMAND", wParam the command

protected:
    CBlockDocView(int templateId, CBlockTreeDoc* document, QWidget* parent);
    // The family's flags: one set per class, shared by its views.
    virtual bool& ZoomPending() const = 0;
    virtual bool& ZoomBusy() const = 0;
    virtual bool& AddressDialogOpen() const = 0;
    virtual QString TraceClass() const = 0;

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChangePageAndTree(int index);
    // The page and text area moved for the page size (steps shared by zoom and resize).
    void PlacePage(const QSize& pageSize, const QRect& textArea, bool redraw);

    int m_nTemplateId;
    CBlockTreeDoc* m_pDocument;
    CPageCanvas* m_pCanvas = nullptr;
    QFrame* m_pTextArea = nullptr;
    QWidget* m_pBlank = nullptr;
    IBlockPageWindow* m_pPage = nullptr;
    QPointer<QWidget> m_pPageWidget;
    double m_dZoom;
    CPaintLockSet m_PaintLock;
    bool m_bInitialised = false;
    std::function<void()> m_membersRun;
    std::function<void(CBlockCmdState&)> m_membersUpdate;
};

class CSzerzodesmintaView final : public CBlockDocView
{
    Q_OBJECT
public:
    explicit CSzerzodesmintaView(CBlockTreeDoc* document, QWidget* parent = nullptr);
    static bool s_bZoomPending;
    static bool s_bZoomBusy;
    static bool s_bAddressDialogOpen;

protected:
    bool& ZoomPending() const override { return s_bZoomPending; }
    bool& ZoomBusy() const override { return s_bZoomBusy; }
    bool& AddressDialogOpen() const override { return s_bAddressDialogOpen; }
    QString TraceClass() const override { return QStringLiteral("CSzerzodesmintaView"); }
};

class CNonprofitNyomtatvanyView final : public CBlockDocView
{
    Q_OBJECT
public:
    explicit CNonprofitNyomtatvanyView(CBlockTreeDoc* document, QWidget* parent = nullptr);
    static bool s_bZoomPending;
    static bool s_bZoomBusy;
    static bool s_bAddressDialogOpen;

protected:
    bool& ZoomPending() const override { return s_bZoomPending; }
    bool& ZoomBusy() const override { return s_bZoomBusy; }
    bool& AddressDialogOpen() const override { return s_bAddressDialogOpen; }
    QString TraceClass() const override { return QStringLiteral("CNonprofitNyomtatvanyView"); }
};
