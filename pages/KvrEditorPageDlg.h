#pragma once

// CKvrEditorPageDlg: the child window on which one page of a form document is shown. It paints
// the current page (Qt's backing store is the off-screen bitmap), applies the zoom and the text
// size, shows the controls' tooltips and changes the page. It is the controls' IPageWindow.
// A plain child QWidget, not a dialog: Enter and Escape never close it.

#include "controls/IPageWindow.h"
#include "controls/KvrEditorTracker.h"
#include "document/FormDocShell.h"
#include "pages/IStructureTree.h"
#include "pages/PageFind.h"
#include "widgets/CPaintLockSet.h"
#include "widgets/ScreenDesignerClipboard.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

#include <functional>
#include <memory>
#include <vector>

class CConfig;
class CDeleteSubheadDlg;
class CDocPageSettings;
class CFindDlg;
class CKvrEditorView;
class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class CTreePickerBase;
class IErrorPane;
class IFramePanes;
class QMenu;
class CPrintInfoEx;
class QContextMenuEvent;
class QMouseEvent;
class QPainter;

// The state an update rule gives a command: enabled and, for checkable items, checked.
struct CCmdState
{
    bool enabled = true;
    int checked = -1; // -1 not checkable, 0 off, 1 on
};

// Command ids the page window and its view handle.
enum KvrPageCommand : int
{
    kCmdEditCopy = 57634,
    kCmdEditCut = 57635,
    kCmdEditFind = 57636,
    kCmdEditPaste = 57637,
    kCmdEditSelectAll = 57642,
    kCmdResetObjectIds = 32884,
    kCmdDeleteCurrentPage = 32862,
    kCmdTextSmallest = 33135,
    kCmdTextSmaller = 33136,
    kCmdTextNormal = 33137,
    kCmdTextLarger = 33138,
    kCmdTextLargest = 33139,
    kCmdTextGrow = 33140,
    kCmdTextShrink = 33141,
    kCmdShowGroups = 33144,
    kCmdZoomIn = 33151,
    kCmdZoomOut = 33152,
    kCmdFirstPage = 33185,
    kCmdPrevPage = 33186,
    kCmdNextPage = 33187,
    kCmdLastPage = 33188,
    kCmdFilePrint = 57607,
    kCmdFilePrintPreview = 57609,
    kCmdPageBase = 0x4000, // + page id (or index) addresses a page
    // look-up buttons of the text fields
    kCmdBtnCourt = 995,
    kCmdBtnSignpath = 994,
    kCmdBtnChamber = 993,
    kCmdBtnNotary = 988,
    kCmdBtnTree = 987,
    kCmdBtnMelleklet = 986,
    // the section menu (345) and the sub-head deletion
    kCmdCheckSection = 33192,
    kCmdDeleteSection = 32890,
    kCmdCopyPersonIndex = 33193,
    kCmdPastePersonIndex = 33194,
    kCmdCopyCompanyId = 33203,
    kCmdPasteCompanyId = 33204,
    kCmdResetSelectedSubhead = 32889,
};

// The clipboard formats of the page: the designer's own ("CF_SCREENDESIGNER") and rich text.
// kMimeScreenDesigner: widgets/ScreenDesignerClipboard.h.
extern const char* const kMimeRichText;       // "text/rtf"

// What the page window asks of parts that join later (designer, structure tree, page bar,
// in-place editing). Each may be left empty: the page window then does the least it can.
struct CPageWndHooks
{
    // The page's end of the field edits (true: ended); empty: the document's EndPageEdit.
    std::function<bool(CDocPageSettings* page, int index, bool cancel)> endEdit;
    // The designer's selection: its size, clearing it, drawing it, refreshing its rectangles.
    std::function<int()> selectionCount;
    std::function<void()> clearSelection;
    std::function<void(QPainter& painter)> drawSelection;
    std::function<void(CVyxCtrl* control)> changeRect;
    // The property pane shows the current state (designer).
    std::function<void()> setProperties;
    // The page bar's button of the page: current (true) or not.
    std::function<void(int index, bool current)> pageButton;
    // The structure tree selects the first head of the page (company forms).
    std::function<void(CDocPageSettings* page)> selectHead;
    // The designer's node-structure refresh after a page change.
    std::function<void()> loadNodeStruct;
    // Commands 986–998 of the text-field editor and keys the in-place editors pass on.
    std::function<void(int command)> command;
    std::function<void(int key, int repeat, int flags)> keyDown;
};

class CKvrEditorPageDlg : public QWidget, public IPageWindow, public IFormPageNavigator
{
    Q_OBJECT
public:
    // A page window in the view (which lays it out); object name "KvrEditorPageDlg".
    explicit CKvrEditorPageDlg(CKvrEditorView* view, QWidget* parent = nullptr);
    ~CKvrEditorPageDlg() override;

    // ---- IPageWindow
    QWidget* HostWidget() const override { return const_cast<CKvrEditorPageDlg*>(this); }
    CKvrEditorDoc* GetDocument() const override { return m_pDocument; }
    CVyxCtrl* GetControl(std::uint16_t id) const override;
    CVyxCtrl* GetCurrentControl() const override { return m_pCurrentControl; }
    void SetCurrentControl(CVyxCtrl* control) override { m_pCurrentControl = control; }
    // The page's end of editing (through the hook); true without a page. Then, in designer
    // mode, the node structure from the tree; the edited field checked in the error pane; focus.
    bool EndEdit(bool cancel) override;
    // Sets the current page's changed flag and modified state.
    void SetCurrentPageModified(bool modified) override;
    // ScaleFontHeightFor with this window's text size, dpi and the designer flag.
    int ScaleFontHeight(int height, bool applyTextSize) const override;
    int LogicalDpiX() const override { return logicalDpiX(); }
    int LogicalDpiY() const override { return logicalDpiY(); }
    void InvalidateRect(const CVyxRect& rect, bool erase) override;
    void SendCommand(int commandId) override;
    bool IsCommandEnabled(int commandId) const override;
    void OnKeyDown(int key, int repeat, int flags) override;
    void ChangeRect(CVyxCtrl* control) override;
    bool ShowsGroups() const override { return m_bShowGroups; }
    // A release inside an in-place editor: a click on another text field of the page (not the
    // edited field or its chain) is replayed on the page as press and release; true then.
    bool ForwardEditorClick(const QPoint& point, CVyxCtrl* editing) override;

    // ---- document and page
    // The document shown (not owned); its pages get this window at the initial update.
    void SetDocument(CKvrEditorDoc* document) { m_pDocument = document; }
    CDocPageSettings* GetCurrentPage() const { return m_pCurPage; }
    int GetCurrentPageIndex() const { return m_nCurPage; }
    // What the document asks about pages when it inserts, deletes or resets them.
    int CurrentPageIndex() const override { return m_pCurPage ? m_nCurPage : -1; }
    void ShowPage(int index) override { ChangePage(index, true, false); }
    void ForgetCurrentPage() override { m_pCurPage = nullptr; m_pKeyboardControl = nullptr; }
    // The designer's selection is cleared (its grids emptied) and the controls the window keeps
    // are forgotten; the page commands and the reset call it before they change the pages.
    void PagesAboutToChange() override;
    double GetZoom() const { return m_dZoom; }
    CKvrEditorView* View() const { return m_pView; }
    CPaintLockSet& PaintLock() { return m_paintLock; }
    CPageWndHooks& Hooks() { return m_hooks; }

    // First display: pages get this window, the remembered page is shown at the zoom.
    void InitialUpdate();
    // Shows the page at the index (clamped by the document); false when the edit could not be
    // ended or there is no page.
    bool ChangePage(int index, bool force, bool selectHead);
    // The page a page command (0x4000 + id or index) names; nothing for an unknown id.
    void ChangePageCmd(int command, bool selectHead);

    // ---- zoom and drawing
    // Resizes the window to the page at g_dZoom when forced or the zoom changed (one redraw).
    void SetEnlarge(bool force);
    // The page size in device pixels at the zoom: A4 for 0 × 0 and unusable sizes, at most
    // Qt's widget limit.
    static QSize PageSizeInPixels(double widthHm, double heightHm, int dpiX, int dpiY, double zoom);
    // Draws the page (null: the current one): straight into a printer or preview, else the page
    // and the designer's selection.
    void DrawPage(QPainter& painter, const CPrintInfoEx* info, CDocPageSettings* page);
    // Screen paints and resizes since construction (the tests count them).
    int PaintCount() const { return m_nPaints; }
    int ResizeCount() const { return m_nResizes; }

    // ---- text size
    // A negative LOGFONT height moved onto the size table (8 … 24 points) and, with shift, by
    // the text-size command; positive heights, heights above 24 points and every height in
    // designer mode come back unchanged.
    static int ScaleFontHeightFor(int height, bool shift, int textSizeCommand, int dpiY, bool designer);
    int TextSizeCommand() const override { return m_nTextSize; }
    // The Document XML's "TextSize": the stored command id, kept inside 33135–33139.
    void SetTextSizeCommand(int command) override;
    // 33135–33141: stores the size, lays multi-line texts out again and redraws.
    void OnTextSizeCommand(int command);
    void ApplyTextSize();

    // ---- commands
    // The page window's update rule of the command; false when it has none.
    bool UpdateCommand(int command, CCmdState& state) const;
    // Runs a command the page window handles; false when it is not one of them.
    bool OnCommand(int command);

    // ---- tooltips and scrolling
    void AddToolTips();
    void RemoveToolTips();
    // The tip text and the control's rectangle under the point (taken now, at the current zoom);
    // empty when none.
    QString ToolTipAt(const QPoint& point, QRect* rect) const;
    // The distances that bring the screen rectangle inside the reference rectangle; false when
    // it already lies inside.
    static bool CalcScrollDistances(const QRect& rect, const QRect& reference, bool hasVScroll, bool hasHScroll,
                                    int edge, int scrollBarExtent, QSize& distance);
    bool CalcScrollToShow(const QRect& screenRect, QSize& distance) const override;
    // Scrolls the form view by the distance (nothing without a view).
    void ScrollByDistance(const QSize& distance) override;
    static bool IsCtrlKeyDown();

    // ---- input in filling mode (KvrEditorPageDlgInput.cpp)
    // The control the keyboard works on (Tab's start when no editor is open); null when none.
    CVyxCtrl* GetKeyboardControl() const { return m_pKeyboardControl; }
    // Filling mode's keys: Tab/Shift+Tab step through the fields, the page keys change the page.
    // True lets the default handling run.
    bool OnKeyDownInNormalMode(int key, int modifiers);
    // Tab and Shift+Tab: the next or previous field that can be activated; false.
    bool TabToNextField(bool backward);
    // A date of the current page whose invalid date the user chose to correct is open for
    // editing again, its first editor with the keyboard focus and its text selected; false
    // (nothing done) when no date waits for correction.
    bool ReopenDateToCorrect();
    // The button's press, release and double click at a point of the window.
    void OnLButtonDown(const QPoint& point);
    void OnLButtonUp(const QPoint& point);
    void OnLButtonDblClk(const QPoint& point);
    // Shows the page of the control id (page id in the high 16 bits) and scrolls its control
    // into view vertically; an unknown page or control changes nothing more.
    void GoToControl(std::uint32_t controlId);
    // Filling keys taken by the page (frame shortcuts never see them): the page keys, Delete,
    // Ctrl+E/T/F, arrows while nothing is selected, F3 while the find dialog is open.
    bool FillingKeyConsumed(int key, Qt::KeyboardModifiers modifiers) const;
    bool HandleFillingKey(int key, Qt::KeyboardModifiers modifiers);
    int FillingSelectionCount() const;
    // The in-place editor's menu commands 32870–32872 (alignment of the open text fields) and 32912
    // (horizontal scrolling of the edited field), run once the editor's menu has returned.
    bool OnEditorCommand(int commandId);
    // The pointer moving over the page: its document window activated, the hover timer restarted.
    void OnFillingMouseMove();
    // The registered messages: a page command to show, a control id to go to.
    static int ChangePageThrowIdMessage();
    static int ChangePageThrowControlMessage();

    // ---- heads in the document's structure tree (KvrEditorPageDlgHeadRoutes.cpp)
    // A release's head: the sub-head (or head) of the first head of the page hit by the point is
    // selected in the structure tree of a company-form document; nothing elsewhere.
    void SelectHeadAtPoint(const QPoint& point);
    // The head of an editable control (with sequences, else without) selected in the tree.
    void SelectControlHead(CVyxCtrl* control);
    // The head's sub-head item, else its own, selected under the frame's tree-selection lock;
    // false when the document has no tree or neither has an item.
    bool SelectHeadInStructureTree(CVyxCtrl* head);
    // After a click toggled a check box or a radio button: a head box's page shown (company
    // forms rebuild the node structure and select the new head first), any other box (a radio:
    // the first of its chain) checked in the error pane; then the page counts as modified and
    // is redrawn. False (nothing done) for another control type.
    bool OnHeadBoxClicked(CVyxCtrl* control);
    // The structure tree of a company-form document rebuilt (after renumbering or attachments).
    void RefreshStructureTree();
    // The first display of a company-form document: its hooks and its address copy.
    void PrepareCompanyForm();

    // ---- page commands (KvrEditorPageDlgCommands.cpp)
    // The look-up buttons 995, 994, 993, 988, 987, 986; false for another command.
    bool OnLookupCommand(int command);
    // The rules and handlers of the look-up buttons, the section menu, the sub-head deletion
    // and the find command; false for another command.
    bool UpdatePageCommand(int command, CCmdState& state) const;
    bool OnPageCommand(int command);
    // The pickers' and dialogs' named messages; true when handled.
    bool HandlePageCommandMessage(QEvent* event);
    void OnCourtDlgMessage();
    void OnNotaryDlgMessage();
    // A tree picker's report; a closed report writes nothing.
    void OnTreeDlgMessage(std::uintptr_t subType);
    void OnFindDialogMessage();
    void OnDeleteSubheadDlgMessage();
    // "RM_ENDEDIT": the editor window goes, the look-up buttons get icon 221.
    void OnEndEditMessage();
    // Destroys a popup or picker window; when it had the keyboard, the keyboard comes back to
    // this window's open field editor, else to the page (the window manager may not hand it back).
    void DeletePopupKeepingKeyboard(QWidget* popup);
    // The head (Head, SingleHead, HeadSequence) of the current page under the point (null:
    // the cursor) for forms with filing XML; null otherwise.
    CVyxCtrl* GetHeadAtPoint(const QPoint* point) const;
    // A page's changed and modified flags, its page-bar button and the document's modified flag.
    void SetPageModified(CDocPageSettings* page, int index, int modified);
    // The sub-head numbering after a "sorszám" changed (or, forced, anyway).
    void CheckSubheadNumber(CVyxCtrl* control, bool force);
    // Renames the document (the path comes as text, '\' read as '/'); 1.
    int OnModifyDocPath(const QString& path);
    static int ModifyDocPathMessage(); // "RM_MODIFYDOCPATH"
    // 994: the signer certificate chosen by the file chooser.
    void OnSignerCertificate();
    void OnEditFind();                   // 57636, Ctrl+F
    // The update rule of 57636: always enabled (the block views use it too).
    static void OnUpdateEditFind(CCmdState& state);
    void OnEditResetselectedsubhead();   // 32889
    void OnCheckSection();               // 33192
    void OnDeleteSection();              // 32890
    // 33193/33203 and 33194/33204: the element ("szm:Személymutató", "ca:CégAzonosító").
    void OnCopyElement(const QString& element);
    void OnPasteElement(const QString& element);
    // Menu 345 ("Popup") with its items enabled by their rules; owned by the caller.
    QMenu* CreateSectionMenu(QWidget* parent);
    // The head the section menu was opened on (kept by its id: a deleted head is not found).
    CVyxCtrl* ContextControl() const;
    void SetContextControl(CVyxCtrl* head);
    // The open pickers and dialogs (null when none).
    CTreePickerBase* PickerWindow() const;
    QWidget* EditorWindow() const { return m_pEditorWnd.data(); }
    CFindDlg* FindDialog() const;
    CDeleteSubheadDlg* SubheadDialog() const;
    PageFindPosition& FindPosition() { return m_findPos; }
    // What the commands reach outside: the error pane (null: none), the configuration
    // (default theConfig), the address patterns' folder (default the program folder), the
    // certificate file choice (default the open-file dialog).
    void SetErrorPane(IErrorPane* pane) { m_pErrorPane = pane; }
    // The frame's panes and tree lock (null: none); the frame removes it before it goes.
    void SetFramePanes(IFramePanes* panes) { m_pFramePanes = panes; }
    IFramePanes* FramePanes() const { return m_pFramePanes; }
    CMFCListCtrlX* GetTeaorListCtrl() const override;
    void ShowTeaorPaneAutomatically() override;
    void SetConfig(CConfig* config) { m_pConfig = config; }
    void SetAddressPatternFolder(const QString& folder) { m_strPatternFolder = folder; }
    void SetCertificateFileChooser(std::function<QString()> chooser) { m_certChooser = std::move(chooser); }


    // ---- designer (KvrEditorPageDlgDesigner.cpp; the clipboard's pure parts in DesignerClipboard)
    // The designer's selection on this window (its hooks are installed by the constructor).
    CKvrEditorTracker& Tracker() { return *m_pTracker; }
    // The property grid for the selection, or the page's (and on a first page the document's)
    // own properties; guarded against running inside itself. Designer mode only; without a
    // page the grids let go of what this window showed.
    void SetProperties();
    void SetProperties(CVyxCtrl* control);
    // Empties both designer grids when they show this window's page or one of its controls
    // (or nothing recorded); another window's rows stay.
    void ClearDesignerGridsOfThisWindow();
    // An edited property of the shown object (this window or a control); 0.
    int OnRefreshProperties(const void* shown, CMFCPropertyGridPropertyX* property);
    // "RM_REFRESHPROPERTIES": posted to the page window for an edit committed in one of the
    // designer's grids, with the shown object's identity (a control's whole ControlId, or the
    // page) and the grid and property id. Nothing without a target, grid, property or services.
    static void PostRefreshProperties(QObject* target, CMFCPropertyGridCtrlX* grid, CMFCPropertyGridPropertyX* property);
    static int RefreshPropertiesMessage();
    // The posted edit: the property is found again by its id; it applies only when the same
    // object is still shown (a stale post changes nothing, only the focus comes back); 0.
    int OnRefreshPropertiesPost(std::uintptr_t shown, std::intptr_t property);
    // A new control of the type at the client point ((0, 0): 10, 50), selected; null for a
    // type that names none.
    CVyxCtrl* AddControl(int type, int x, int y);
    // The designer's keys; true lets the default handling run.
    bool OnKeyDownInDesignerMode(int key, int modifiers);
    // True when the page acts on the key (page changes, Tab, Delete; in designer mode also the
    // arrows of a selection, Escape, Space, F5, Ctrl+C): the key then never scrolls the view.
    bool KeyConsumed(int key, Qt::KeyboardModifiers modifiers) const;
    // The designer's part of a press: handles, the rubber band, Ctrl to add or remove.
    void DesignerLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // Delete: the selected controls removed from the page and destroyed.
    void DeleteSelection();
    // 32860 (across) and 32861 (down): equal gaps between the selected controls.
    void EqualSpacing(bool across);
    // 33165: the first selected control's XML properties go to the others.
    void CopySameXmlProperties();
    // The clipboard: copy (mode 0) or cut (1) of the selection, paste, whole page, select all.
    void EditCopy(int mode);
    void OnEditCopy() { EditCopy(0); }
    void OnEditCut();
    void OnEditPaste();
    void OnEditCopypage();
    void OnEditSelectAll();
    QPoint PasteOffset() const { return m_pasteOffset; }
    // The designer's commands (insert, align, spacing, 33165, clipboard); false for another.
    bool OnDesignerCommand(int command);
    // The mode switch: the edit ends; leaving the designer, the grid's values go to the shown
    // first selected control. Then RM_SCREENDESIGNER shows the first page anew; 0.
    void ChangeDesignerMode();
    int OnScreenDesigner();
    static int ScreenDesignerMessage(); // "RM_SCREENDESIGNER"
    static int AddControlMessage();     // "RM_ADDCONTROL": type, screen point (x low, y high word)
    // Deletes the control of the current page with the id (and its designer tree item).
    void DeleteControl(std::uint16_t id, bool removeTreeItem);
    // The designer's structure tree refilled from the page's node children (each control with its
    // attribute controls and children below it); nothing without the tree or outside the designer.
    void LoadNodeStruct();
    // The page's node children rebuilt from the designer's structure tree: root items of this
    // page become its children, their child items attribute controls or children, and a group
    // with children takes the union of their rectangles (a half pixel larger on every side).
    void SaveNodeStruct(bool traceOnly);
    // 32884: every designer page's control ids renumbered from 1000.
    void OnResetControlIds();
    // 32856: the tab-order display on or off; on, the order may be set by position.
    void OnButtonTabOrder();
    // A press while the tab order shows: the control under the point takes the next place.
    void TabOrderClick(const QPoint& point, bool ctrl);
    // 32876: the selected controls become controls of the chosen type (same id, tab index and
    // common values). The chooser answers 0–9 ("Checkbox" … "Static") or −1 for Cancel; by
    // default the dialog "Új kontrol típus".
    void OnChangeControlType();
    void SetNewTypeChooser(std::function<int()> chooser) { m_newTypeChooser = std::move(chooser); }
    // The control type of a choice of that dialog; 0 outside 0–9.
    static int NewControlTypeOfChoice(int choice);
    // The point of the last designer context menu ((-1, -1): none); the next add uses it once.
    QPoint m_contextPoint{-1, -1};

    // ---- designer, more (KvrEditorPageDlgDesigner2.cpp)
    // 32862: the current page cleared (designer: its controls reset; filling: reset, and when
    // anything changed the page counts as unmodified again and the page bar is refreshed).
    void OnEditResetpage();
    // The designer's context menu at a client point: the point is kept for the next add; on an
    // information block the info-text opener runs instead of the menu of control types.
    void DesignerContextMenu(const QPoint& client, const QPoint& global);
    // Runs the menu of control types (default: exec at the screen point); answers the chosen
    // command, 0 for none.
    void SetDesignerMenuRunner(std::function<int(QMenu&, const QPoint&)> runner) { m_designerMenuRunner = std::move(runner); }
    // Opens the program's info-text editor for an information block (none installed: nothing).
    void SetInfoTextOpener(std::function<void(CVyxCtrl*)> opener) { m_infoTextOpener = std::move(opener); }
    // The menu of control types (the insert commands 32838–32846 and 33128), owned by the caller.
    static QMenu* CreateControlTypeMenu(QWidget* parent);
    // The tab order by the XML structure: the page's node children in order, each followed by the
    // unnamed rest of its field chain or radio group, its attribute controls and its children;
    // then every control of the page not reached, by ascending id. Each control once.
    static std::vector<CVyxCtrl*> XmlStructureTabOrder(const CDocPageSettings* page);

    // ---- the structure tree (KvrEditorPageDlgStructure.cpp)
    // Refresh of the structure: the page rereads its saved structure into its node tree, then the
    // grid and the tree follow. Designer mode with a page only.
    void ReloadNodeStruct();
    // The tree's selection changed at item (old: the item selected before, 0 for none): selected
    // items without a control get a new ControlBlock group; the item's control joins or leaves
    // the page's selection as the item is selected or not, the old item's leaves when it is no
    // longer selected; one selected item shows its control in the grid, otherwise the grid empties.
    void OnStructureTreeSelChanged(HSTRUCTITEM item, HSTRUCTITEM oldItem);
    // Below a tree item: each child item's control becomes an attribute control or a child of
    // control, nested items likewise; a control with child items takes the union of their upper
    // halves a half pixel larger. controlOf answers an item's control, null to skip the item.
    static void RebuildUnderTreeItem(IStructureTree* tree, HSTRUCTITEM item, CVyxCtrl* control,
                                     const std::function<CVyxCtrl*(HSTRUCTITEM)>& controlOf);

    bool m_bShowTabOrder = false;
    int m_nTabOrderCounter = 0;
    bool m_bShowGroups = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // Keys typed in an in-place editor pass the page's keys after the editor's own.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Filling mode: the section menu (345) on the head under the point (KvrEditorPageDlgCommands.cpp).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowCaption();
    // page commands: the chamber's name and address into the target field and the next one;
    // a picker's close report; the attachments of the page's heads and their refill.
    void ApplyChamber(class CColorEdit* target, const QString& name, const QString& address);
    void ClosePickerAfterReport(int command);
    class XMLNode* CollectAttachmentData(QString& headName);
    void ApplyAttachmentSelection(class XMLNode* element);
    // Tab/Backtab and the input messages, before QWidget's focus chain; true when handled.
    bool HandleInputEvent(QEvent* event);
    // Filling mode: a key of an in-place editor that the page takes (section check and reset,
    // find, find next); run when asked, true when the page takes it.
    bool EditorKeyForPage(const QKeyEvent* key, bool run);
    // The page's field edits ended under the paint lock (EndEdit's middle part); their result.
    bool EndPageEdits(bool cancel);
    // The designer's Ctrl keys (copy, paste, cut, find, save) and F1; false for other keys.
    bool HandleDesignerRoutedKey(int key, Qt::KeyboardModifiers modifiers);

    // The designer's mouse and menu events before the filling ones; true when handled.
    bool HandleDesignerEvent(QEvent* event);
    // The keyboard and current control stop naming the control.
    void ForgetControl(const CVyxCtrl* control);
    // Deletes a control already taken off the page; the page is marked changed.
    void DiscardControl(CVyxCtrl* control);
    void InstallDesignerHooks();
    void ShowControlOrPageAt(const QPoint& point);
    std::unique_ptr<CKvrEditorTracker> m_pTracker;
    std::function<int()> m_newTypeChooser;
    std::function<int(QMenu&, const QPoint&)> m_designerMenuRunner;
    std::function<void(CVyxCtrl*)> m_infoTextOpener;
    QPoint m_pasteOffset;
    QPoint m_bandStart;
    QRect m_band;                 // the rubber band while it is drawn
    bool m_bBanding = false;
    bool m_bBandCtrl = false;
    CKvrEditorView* m_pView;
    CKvrEditorDoc* m_pDocument = nullptr;
    CPaintLockSet m_paintLock;
    double m_dZoom;
    int m_nCurPage = -1;
    CDocPageSettings* m_pCurPage = nullptr;
    CVyxCtrl* m_pCurrentControl = nullptr;
    int m_nTextSize = kCmdTextNormal;
    std::vector<std::uint16_t> m_toolIds; // controls registered for tooltips
    bool m_bHover = false;
    CVyxCtrl* m_pKeyboardControl = nullptr;
    bool m_bReleased = false;    // a release was handled since the last press
    bool m_bSwallowUp = false;   // the release ending a double click is no click
    CPageWndHooks m_hooks;
    // page commands
    QPointer<CTreePickerBase> m_pPickerWnd; // court, notary or tree picker
    QPointer<QWidget> m_pEditorWnd;         // bar-chamber or attachment-name picker
    QPointer<CFindDlg> m_pFindDlg;
    QPointer<CDeleteSubheadDlg> m_pSubheadDlg;
    std::uint32_t m_nContextKey = 0;        // the context head's whole ControlId; 0 none
    PageFindPosition m_findPos;
    IErrorPane* m_pErrorPane = nullptr;
    IFramePanes* m_pFramePanes = nullptr;
    CConfig* m_pConfig = nullptr;
    QString m_strPatternFolder;
    std::function<QString()> m_certChooser;
    int m_nPaints = 0;
    int m_nResizes = 0;
};
