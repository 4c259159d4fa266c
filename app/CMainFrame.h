#pragma once

// The program's main window: a QMainWindow around a tabbed QMdiArea (one tab group), with the
// menu bar built from one command table, the "Standard" and "IE Toolbar" toolbars, the status
// bar, the navigation bar (left), the caption bar (above the documents) and the properties
// pane (right). It routes the window-wide commands, keeps the panes in step with the kind of the
// active document, persists its layout under "LocalSettings3", and opens every document
// (FileOpen and the entry points that end in it).

#include "platform/DocExt.h"
#include "widgets/CBaseFrame.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CKvrEditorApp;
class CKvrEditorDoc;
class CMFCCaptionBarX;
class CMFCMenuBarX;
class CPropertiesBar;
class CKvrEditorView;
class CShellTreeDlg;
class CSplitterCtrl;
struct CMainFrameDocPage;
struct CSwitchedForm;
class IFormDocShell;
class CZipArchive;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QTabWidget;
class QMenuBar;
class QToolBar;

namespace platform {
class CBaseDoc;
class CDocument;
struct DOCID_TYPE;
class CFileChangeEvent;
class CProfileStore;
}

// The kind of a path or address: "www.", "http:" and "https:" (any case) are web pages, else the
// extension after the last '.' (any case); 0 when unknown.
int DocKindOfPath(const QString& path);
// True for the Word kinds (1, 2, 11, 12).
bool IsWordDocKind(int kind);

// A window a view factory puts into its child (a frame of its own with panes around the view):
// the child asks it for its menu filter, its popup-menu rule and its commands.
class IChildFrameContent
{
public:
    virtual ~IChildFrameContent() = default;
    virtual std::vector<int> HiddenMenuCommands() const = 0;
    // A popup menu of the child's views, just before it shows.
    virtual void OnShowPopupMenu(QMenu* menu) = 0;
    // A command of the window (its view first); false when it does not know it.
    virtual bool OnChildCommand(int id) = 0;
    // Its update rule (checked: -1 not checkable, 0 off, 1 on); false when it does not know it.
    virtual bool QueryChildCommand(int id, bool& enabled, int& checked) const = 0;
};

// One MDI child: the document (owned), its template id and its view widget. Where the document
// came from (origin, outside id, owner, opened path and title, "Meta.data") is the document's
// own (its CBaseDoc part).
class CChildFrame : public CBaseFrame
{
    Q_OBJECT
public:
    CChildFrame(int templateId, std::unique_ptr<platform::CDocument> document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    int TemplateId() const { return m_templateId; }
    platform::CDocument* Document() const { return m_document.get(); }
    // The document's CBaseDoc part; null for a document without one.
    platform::CBaseDoc* BaseDoc() const;
    // The document's origin; 12011 for a document without a CBaseDoc part.
    int DocOrigin() const;
    // The child asks for no navigation bar (a view may set it).
    bool NoNavigationBar() const { return m_noNavigationBar; }
    void SetNoNavigationBar(bool on) { m_noNavigationBar = on; }
    // The navigation-bar tab of the document (-1: none).
    int NavigationTabId() const { return m_navTabId; }
    void SetNavigationTabId(int id) { m_navTabId = id; }
    // Closing without the save question (the question was asked already).
    void SetCloseWithoutAsking(bool on) { m_closeWithoutAsking = on; }

    // The document's view: the frame's widget, or where a frame of its own kind keeps it.
    virtual void SetView(QWidget* view) { setWidget(view); }
    virtual QWidget* ViewWidget() const { return widget(); }
    // A command the child frame handles itself (before the view); false when it does not know it.
    // The base asks the view widget when it is a frame of its own (IChildFrameContent).
    virtual bool OnChildCommand(int id);
    // Its update rule (checked: -1 not checkable, 0 off, 1 on); false when it does not know it.
    virtual bool QueryChildCommand(int id, bool& enabled, int& checked) const;
    // The menu commands hidden while this child is active (computed at each showing of a menu;
    // 57616 stands for the whole recent-file list).
    virtual std::vector<int> HiddenMenuCommands() const;
    // The view widget's own popup rule when it has one, else the base frame's.
    void OnShowPopupMenu(QMenu* menu) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int m_templateId;
    std::unique_ptr<platform::CDocument> m_document;
    bool m_noNavigationBar = false;
    int m_navTabId = -1;
    bool m_closeWithoutAsking = false;
};

// What the search box asks: whether the online client is in online mode, whether the contents
// table of the common database has rows, and the result page of a text (written by the online
// client in online mode, else by the local legal database). The frame does not own it.
class ISearchProvider
{
public:
    // The answers of GetTextResults.
    static constexpr int kDone = 0;
    static constexpr int kSessionInvalid = 32;
    static constexpr int kNoHit = '#';

    virtual ~ISearchProvider() = default;
    virtual bool IsOnline() const = 0;
    virtual bool HasContents() const = 0;
    // Writes the result page of the text into the file: kDone (hits set), kSessionInvalid, kNoHit
    // or another failure code.
    virtual int GetTextResults(const QString& text, int start, int& hits, const QString& resultPath) = 0;
    // Connects the online client again (its messages shown); true on success.
    virtual bool Reconnect() { return false; }
    // A result page was opened (a new document) or refreshed (an open one) with the hit count.
    virtual void ResultShown(QWidget* view, int hits, bool refreshed)
    {
        (void)view;
        (void)hits;
        (void)refreshed;
    }
};

class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    // Command ids of the frame (and of the application, routed through it).
    enum Command : int {
        kCmdFileNew = 57600,
        kCmdFileOpen = 57601,
        kCmdFileSave = 57603,
        kCmdFileSaveAs = 57604,
        kCmdFileOpenSarnet = 32885,
        kCmdPrintSetup = 57606,
        kCmdFilePrint = 57607,
        kCmdFilePrintPreview = 57609,
        kCmdEditCopy = 57634,
        kCmdEditCut = 57635,
        kCmdEditFind = 57636,
        kCmdEditPaste = 57637,
        kCmdEditSelectAll = 57642,
        kCmdCompanyDataDownload = 32881,
        kCmdDataTransfer = 33132,
        kCmdMergeDocuments = 33167,
        kCmdViewActivities = 33183,
        kCmdMruFirst = 57616,
        kCmdMruLast = 57631,
        kCmdAppExit = 57665,
        kCmdViewStatusBar = 59393,
        kCmdViewToolbar = 59392,
        kCmdViewNavigation = 32817,
        kCmdViewCaption = 32816,
        kCmdViewProperties = 32836,
        kCmdDesignerMode = 32911,
        kCmdWindowManager = 32823,
        kCmdLookFirst = 32826,
        kCmdLookLast = 32835,
        kCmdZoomCombo = 33150,
        kCmdZoomIn = 33151,
        kCmdZoomOut = 33152,
        kCmdHelp = 32863,
        kCmdContents = 32891,
        kCmdAbout = 57664,
        kCmdNextWindow = 57654,
        kCmdPrevWindow = 57655,
        kCmdNextPane = 57680,
        kCmdPrevPane = 57681,
        kCmdCloseWindow = 57656,
        kCmdCloseAll = 57657,
        kCmdSearchText = 33164,
        kCmdOwnDocuments = 33190,
        kCmdCommonDocuments = 33191,
        kCmdLoadMemberNames = 33143,
        kCmdTabFirst = 33195,
        kCmdTabVertical = 33197,
        kCmdTabNext = 33198,
        kCmdTabPrevious = 33199,
        kCmdTabLast = 33199,
        kCmdLogin = 33178,
        kCmdLogout = 33205,
        kCmdPageNavFirst = 33185, // Nézet > Oldalnavigáció: first, previous, next, last page
        kCmdPageNavLast = 33188,
        kCmdPageFirst = 16384,
        kCmdPageLast = 32767,
    };
    // The menu sets: 128 the ordinary program, 132 the document-server mode ("-d").
    static constexpr int kMenuSetNormal = 1;
    static constexpr int kMenuSetServer = 2;

    // Template ids.
    static constexpr int kTplForm = 129;
    static constexpr int kTplPdf = 137;
    static constexpr int kTplWord = 138;
    static constexpr int kTplWeb = 203;
    static constexpr int kTplWebChild = 204;
    static constexpr int kTplSzerzodesminta = 119;
    static constexpr int kTplNonprofit = 120;

    // An empty frame titled with the title; OnCreate builds its bars and panes. documentServer
    // is the "-d" switch (menu set 132, toolbar 128).
    explicit CMainFrame(const QString& title, bool documentServer = false, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The program-wide frame (the last one created and not yet destroyed); null when none.
    static CMainFrame* Instance();

    // Builds menus, toolbars, status bar, panes and background, applies the stored layout
    // unless "CleanState" is 1. False when a pane cannot be made.
    bool OnCreate();

    // ---- commands
    struct CommandState
    {
        bool enabled = true;
        bool checked = false;
        bool checkable = false;
    };
    // The action of a command id; null when the frame has none.
    QAction* Action(int id) const;
    // Routes one command: the extra targets, the active child's target, the frame, the
    // application. True when someone handled it. An exception that leaves the handler is
    // caught here: the user is told, the details go to the trace, and the program goes on
    // (true: the command was taken).
    bool OnCmdMsg(int id);
    // The enabled / checked state of a command (the update rules).
    CommandState QueryCommand(int id) const;
    // Brings every action up to date with QueryCommand.
    void UpdateCommandUI();
    // A command target offered every command before the frame (lawyer manager, extra targets,
    // document views). Returns true when it handled the command.
    using CommandTarget = std::function<bool(int id)>;
    // first: before the targets added earlier (the lawyer manager's place).
    void AddCommandTarget(CommandTarget target, bool first = false)
    {
        m_extraTargets.insert(first ? m_extraTargets.begin() : m_extraTargets.end(), std::move(target));
    }
    // The update rule of a command someone else owns (the page window, the designer): called
    // before the frame's own rule; returns false when it does not know the command.
    using UpdateTarget = std::function<bool(int id, CommandState& state)>;
    void AddUpdateTarget(UpdateTarget target, bool first = false)
    {
        m_updateTargets.insert(first ? m_updateTargets.begin() : m_updateTargets.end(), std::move(target));
    }

    // ---- documents
    // Opens a document of any kind; the document, or null (the reasons are traced, messages
    // shown where the rules say so). The document keeps origin, outside id (the document
    // manager's number; empty or no number: none), owner, opened path, title and the
    // container's "Meta.data".
    platform::CDocument* FileOpen(const QString& path, const QString& title, int origin,
                                  const QString& outsideId = {}, QObject* owner = nullptr);
    // Probes a container: kind (8 form, 9 contract template, 13 nonprofit, 1/2 Word extracted into
    // the working folder with path rewritten), package ("Meta.data"), form code and version.
    // False when nothing could be decided (an unreadable archive shows its message).
    bool GetDocType(QString& path, int& kind, QByteArray* package, int& formCode, QString& version);
    // The File Open command (source question, file dialog, origin by the file).
    void OnFileOpen();
    // A user's open request (the menu, the command line, the documents' trees) for a file of a
    // kind the program does not know: says so with the file's name and returns true; false
    // (nothing shown) for a known kind or an empty path.
    bool RefuseUnknownKind(const QString& path);
    // 57600: a new form template built from a chosen source in a form window; no window when
    // the document's new step fails or is cancelled (app/CMainFrameNew.cpp).
    void OnFileNew();
    // The open-from-document-manager command (32885): choose (31), check out (20), open.
    void OnFileOpenSarnet();
    // Opens a company-data XML as a new form: non-zero when a form was opened and filled.
    int FileOpenThrowXml(const QString& xmlPath);
    // The form code of a company-data XML: "Cégforma", for "10" suffixed "/Z" or "/Ny" by the
    // first "rovat" 1/3 or 4/8 of "CégformátólFüggőAdatok"; empty when the file is no such XML.
    // cleanedUtf8 receives the tree without "JogiKépviselőAdatai", as UTF-8 with its declaration.
    static QString CompanyFormOfXml(const QString& text, QByteArray* cleanedUtf8 = nullptr);
    // The first form document whose path is oldPath (letter case aside) takes the title; one
    // with a pending save as for the automation host is saved under newPath first.
    void SetFilenameAndTitle(const QString& oldPath, const QString& newPath, const QString& title);
    // Writes the values into the working folder's "OmbrelValues.xml" and lets the form document
    // of the path fill itself from them. False when nothing was written or no document matched.
    bool FillDocumentFromValues(const QString& path, const QString& values);

    // The document class for a form container ("CKvrEditorDocCbVb" from type 0/1 at "1.1.3").
    static QString FormDocClassFor(int formDocType, const QString& version);
    // The contract-template class of a form code 13–22 ("CKftSzerzodesmintaDoc" …).
    static QString SzerzodesmintaClassFor(int formCode);
    // The kind a contract-template container's first XML entry names (14–22), 0 for none.
    static int SzerzodesmintaCodeOfEntry(const QString& entryName);

    // Hooks of the subsystems that are not part of the shell.
    // Makes the form document of a class name; default: CKvrEditorDoc for both classes.
    using FormDocFactory = std::function<std::unique_ptr<CKvrEditorDoc>(const QString& className)>;
    void SetFormDocFactory(FormDocFactory factory) { m_formDocFactory = std::move(factory); }
    // Makes the view widget of a child; default: a plain view showing the title.
    using ViewFactory = std::function<QWidget*(CChildFrame* child)>;
    void SetViewFactory(int templateId, ViewFactory factory) { m_viewFactories[templateId] = std::move(factory); }
    // Runs after a document of the template opened in its child and was shown (the block
    // documents finish their frame and unlock their view there).
    using OpenedHook = std::function<void(CChildFrame* child)>;
    void SetOpenedHook(int templateId, OpenedHook hook) { m_openedHooks[templateId] = std::move(hook); }
    // Makes the document of a template other than the form's (PDF, Word, web pages, block
    // documents); a template without one, or a null answer, is refused.
    using DocumentFactory =
        std::function<std::unique_ptr<platform::CDocument>(int templateId, int kind, const QString& path)>;
    void SetDocumentFactory(int templateId, DocumentFactory factory)
    {
        m_documentFactories[templateId] = std::move(factory);
    }
    // Installs the web-browser and PDF views (templates 137, 203, 204), their commands and
    // their host (CMainFrameViews.cpp); the program calls it once after OnCreate.
    void InstallViews();
    // The nonprofit-form probe of a container (absent: never a nonprofit form).
    using ArchiveProbe = std::function<bool(CZipArchive& archive, int& kind, QByteArray* package, QString& version)>;
    void SetNonprofitProbe(ArchiveProbe probe) { m_nonprofitProbe = std::move(probe); }
    // The company-data XML reader of a form (FileFromPradixXml; absent: 0).
    using XmlFiller = std::function<int(CKvrEditorDoc* document, const QString& xmlPath)>;
    void SetXmlFiller(XmlFiller filler) { m_xmlFiller = std::move(filler); }
    // The values reader of a form (FillFromValuesXml; absent: nothing filled).
    using ValuesFiller = std::function<bool(CKvrEditorDoc* document, const QString& values)>;
    void SetValuesFiller(ValuesFiller filler) { m_valuesFiller = std::move(filler); }
    // The template of a company-form code (GetSablonPath; default theConfig's).
    using SablonLookup = std::function<QString(const QString& key)>;
    void SetSablonLookup(SablonLookup lookup) { m_sablonLookup = std::move(lookup); }
    // The file chooser of OnFileOpen: start folder, filter text → chosen path (empty: cancelled).
    using FileChooser = std::function<QString(const QString& folder, const QString& filter)>;
    void SetFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // The document-manager commands (31 choose, 20 check out): true on success with the reply.
    using ManagerCommand = std::function<bool(int code, const QString& argument, QString& reply)>;
    void SetManagerCommand(ManagerCommand command) { m_managerCommand = std::move(command); }

    // Adds an open document as a new child (shown maximised, tab activated). The frame owns it.
    CChildFrame* AddDocumentWindow(int templateId, std::unique_ptr<platform::CDocument> document,
                                   const QString& title);
    // The window the user or a command chose last, in either tab group (the first group's active
    // window before any choice); null without a window.
    CChildFrame* ActiveChild() const;
    // The child whose document has the path as its own (canonical paths compared for files); null
    // when none is open.
    CChildFrame* ChildOfPath(const QString& path) const;
    // True when both name one document: equal, or the same existing file by canonical path.
    static bool SameDocumentPath(const QString& a, const QString& b);
    // Brings the child forward in its tab group and makes it the active child, with the keyboard
    // focus.
    void ActivateChild(CChildFrame* child);
    // The next (step 1) or previous (-1) window after the active child, in the tabs' order of
    // both groups (round), becomes the active child.
    void ActivateNeighbourChild(int step);
    // Reloads the child's view (the web pages' refresh); nothing for other views.
    void RefreshChild(CChildFrame* child);
    // The program's error box over the frame.
    void ShowErrorBox(const QString& main, const QString& content = {}) const;
    // The page window's view of the active form; null for other documents.
    CKvrEditorView* ActiveFormView() const;
    std::vector<CChildFrame*> Children() const;
    // Closes the documents whose files lie in one of the folders: each is asked to save first (as
    // closing asks); false when one refused (Mégse), and then none is closed.
    bool CloseDocumentsIn(const QStringList& folders);
    QMdiArea* MdiArea() const { return m_mdi; }
    // A second tab group right of the first (made on first use, gone when emptied) takes the
    // child beside the form: 680 pixels wide when the form's group is at least 1360, else half;
    // with two groups the child moves to the group the form is not in (CMainFrameTabGroups.cpp).
    void PlaceBesideForm(CChildFrame* child, CChildFrame* form);
    // The tab group of a child: 0 the first, 1 the second, -1 none.
    int TabGroupOf(const CChildFrame* child) const;
    // The tabs' menu commands 33197-33199 for the tab the menu was opened on (else the active
    // child): whether it may move that way, and the move (a new group beside the first for
    // 33197, the other group for 33198 and 33199). 33195 and 33196 are never allowed.
    bool CanMoveTab(int command) const;
    void OnTabCommand(int command);
    // Moves the child's tab to the first place of its group.
    void MoveTabFirst(CChildFrame* child);
    QMdiArea* SecondMdiArea() const { return m_mdiSecond; }

    // ---- panes
    // The kind of a child for the pane rules: none without a child, a block document's own kind
    // whatever its path, web for "www."/"http:", else the extension's kind (0 unknown).
    static int PaneKindOf(const CChildFrame* child);
    // Shows and hides the bars for the active child's kind; returns at once when the child is
    // the one handled last and force is off.
    void UpdatePanesForActiveChild(CChildFrame* child, bool force);
    // How many times the pane rules ran (not the early returns): for tests.
    int PaneUpdateCount() const { return m_paneUpdates; }
    void ShowPropertiesBar(bool show);
    // The document server's inspection: the properties pane shown and raised with its
    // "Tulajdonságok" tab in front, where the inspected field's rows are (nothing outside "-d").
    void ShowInspectedProperties();
    // The properties pane's content area (the designer's grid goes here).
    QWidget* PropertiesHost() const;
    // Navigation-bar pages: the new tab's id (-1 when the bar is missing).
    int AddShortcutsBarPage(QWidget* page, const QString& caption, const QIcon& icon = {});
    void RemoveShortcutsBarPage(int tabId);
    void SetShortcutsBarPageLabel(int tabId, const QString& label);
    // Page buttons 16384–32767: the active form's page window gets "RM_CHANGEPAGETHROWID".
    void OnOutlookBarShortcut(int id);
    // The caption bar's text and its alignment (Qt::Alignment).
    void SetTextAndRedraw(const QString& text, int alignment = 0x0004 /* Qt::AlignHCenter */);
    // The form windows' tab texts follow their documents' titles (Save As, renaming) and the main
    // window's title follows the active window: "<document> - <program>", the program's title alone
    // without one.
    void UpdateFrameTitles();
    // The program's part of the window title ("-t" on the command line names one).
    void SetProgramTitle(const QString& title)
    {
        m_title = title;
        UpdateFrameTitles();
    }
    QString CaptionText() const;

    // ---- caption bar, properties pane, bars, looks and search (CMainFrameBars.cpp)
    CMFCCaptionBarX* CaptionBar() const { return m_captionBar; }
    CPropertiesBar* PropertiesBar() const { return m_propertiesDock; }
    // The menu bar (the search box sits at its right end).
    CMFCMenuBarX* MenuBarX() const;
    // The pictures of the caption bar: 364 online, 363 otherwise (magenta is transparent).
    static QImage CaptionPicture(int resourceId);
    // The buttons a toolbar reset removes: for the "Standard" bar (128 or 175) and the
    // "IE Toolbar" (203), by the "Meta adatok" option and the active child's template (0: none).
    static std::vector<int> ToolbarRemovals(int resourceId, bool metaOn, int activeTemplate);
    // Rebuilds a bar's buttons by the rules (menu buttons, zoom combo, removals); 0.
    int OnToolbarReset(int resourceId);
    // The options menu (131) of the bars' right click and of "&Eszközök"; owned by the caller.
    QMenu* MakeOptionsMenu(QWidget* parent) const;
    // Right click on a bar: the options menu at the screen point.
    void OnToolbarContextMenu(const QPoint& screen);
    // The MDI tab menu (378, 379 when dropped) without what the tab groups do not allow; null
    // when nothing is left.
    QMenu* MakeMDITabContextMenu(bool allowVertical, bool allowNext, bool allowPrevious, bool dockable,
                                 bool dropped) const;
    // The status text of a command ("Adatbeolvasás cégnyomtatványból" for 33132 with a contract
    // template active); empty: the action's own.
    QString GetMessageString(int id) const;
    // The effect of a switched option on the frame (icon size, bar reset, repaint, check-state
    // images, warnings) (CMainFrameOptions.cpp).
    void OnOptionChanged(int command, bool on);
    // 33172: every open company form's tree shows the heads' check states (each head checked
    // again) or none; the active form view is redrawn.
    void OnCheckHeadChanged(bool on);
    // 33208: the active company form checked again, the visible error list's control into it.
    void OnShowWarning();
    // Re-activates the navigation bar's active tab (its document's window comes forward).
    void ReactivateNavigationTab();
    // The search provider (not owned; null: a built-in one that finds nothing).
    void SetSearchProvider(ISearchProvider* provider);
    ISearchProvider* SearchProvider() const;
    // Command 33164 is enabled while the contents table has rows.
    bool IsSearchEnabled() const;
    // The search of the box's text (33164).
    void OnSearchText();
    // The result file of a search text: "search_<text>_<0|1>.html" made a plain file name of at
    // most 255 bytes, in the working folder; empty without a working folder.
    static QString SearchResultPath(const QString& text, bool online);

    // ---- look, zoom, background, window
    // The zoom entries, "500%" … "75%".
    static const QStringList& ZoomTexts();
    // Selects a zoom text (unknown: "100%"), writes "Zoom", sets the program-wide factor and
    // announces it. Returns the text used.
    QString SetZoomText(const QString& text);
    double ZoomFactor() const;
    void OnZoomIn();
    void OnZoomOut();
    void OnAppLook(int id);
    int AppLook() const { return m_appLook; }
    // The background picture: a file, or the built-in picture when empty. False when it does not
    // load (the colour alone stays).
    bool SetBkImage(const QString& file = {});
    // Stores the background colour (invalid: none); returns the previous one.
    QColor SetBackColor(const QColor& color);
    QColor BackColor() const { return m_backColor; }
    // The documents' area in screen coordinates without the tab strip.
    QRect GetClientAreaRect() const;
    // The main window's rectangle in screen coordinates, its top below the bars docked above
    // the central area and its bottom above those docked below it (dialogs place themselves
    // against it).
    QRect GetWorkRect() const;
    // The origin of the active document (12011 without one or for a template outside the list).
    int GetActiveDocOrigin() const;
    void OnViewChangeDesignerMode();
    // Hook of the caption picture and search box (log-in state).
    void UpdateCaptionAndSearchBox();
    // The recent-file menu from the application's list.
    void RebuildRecentMenu(const QStringList& files);
    // Saves the layout and the pane widths ("OutlookBarWidth", "PropertiesWidth", "DockState").
    void SaveLayout();
    bool IsClosing() const { return m_closing; }
    bool DocumentServer() const { return m_documentServer; }
    // The private working folder of this run (extracted and converted files).
    static QString WorkingFolder();
    // Removes the working folder with its files (at exit).
    static void RemoveWorkingFolder();
    // Keeps file of the working folder (and the folder) at exit: it holds a user's changes.
    static void KeepInWorkingFolder(const QString& file);

    // The built-in picture of the background (also the icons' painter).
    static QImage BuiltInBackground();

    // ---- second instance, DDE and the update offer (CMainFrameDde.cpp, CMainFrameUpdate.cpp)
    // A handed-over command line: false (nothing done) unless the tag is "RM_SENDCOMMANDLINE".
    // Opens the named file (a relative path is taken in workingFolder), says "<path> not found"
    // for a missing one, and brings the window to the front.
    bool OnCopyData(const QString& tag, const QString& commandLine, const QString& workingFolder);
    // A DDE execute command, already acknowledged: cached while caching or while a modal dialog
    // blocks the frame (then run once the frame is free again), else run at once. 0.
    int OnDDEExecute(const QString& command);
    // Runs the cached commands in arrival order and stops caching: the number of "[open(\""
    // commands that succeeded; -1 while a modal dialog blocks the frame (then the flush follows
    // by itself when the dialog ends).
    int FlushDdeCmdCache();
    void SetDdeCaching(bool on) { m_ddeCaching = on; }
    bool IsDdeCaching() const { return m_ddeCaching; }
    const QStringList& DdeCache() const { return m_ddeCache; }
    // The application's DDE command handler: true when the command succeeded.
    using DdeCommandHandler = std::function<bool(const QString& command)>;
    void SetDdeCommandHandler(DdeCommandHandler handler) { m_ddeHandler = std::move(handler); }
    // Restores, shows, raises and activates the main window.
    void SetToForeground();
    // "RM_ONLINEUPDATEPATH": the update check's answer (link in the posted texts of wParam).
    int OnOnlineUpdatePath(std::uintptr_t wParam, std::intptr_t lParam);
    // "RM_OPENTARTALOMJEGYZEK": opens the contents page.
    void OnOpenContents();
    // The open modeless copy dialogs of the older document program's documents: each joins when
    // it opens and leaves when its window is gone.
    std::vector<QPointer<QWidget>> m_copyFromFenrowDialogs;

    // ---- documents page (CMainFrameDocPage.cpp)
    // Whether the common (347) / own (348) documents pane is switched on.
    bool IsCommonTreeShown() const;
    bool IsOwnTreeShown() const;
    // Rebuilds the tree of the folder kind (12009 common, 12010 own, -1 both); nothing in
    // designer mode.
    void RefreshShellTree(int kind, bool keepExpanded);
    // The folder watcher's "RM_REFRESHTREE" for the kind: the tree's rebuild is merged with the
    // messages that follow (one rebuild after a short quiet spell, at least one a second during a
    // long burst); nothing in designer mode.
    void OnRefreshTreeMessage(int kind);
    // Whether a merged rebuild is still waiting.
    bool IsShellTreeRefreshPending() const;
    // Saves / restores the expanded folders of the kind's tree ("ShellTree-<pane id>"); false for
    // another kind or a missing tree.
    bool SaveShellTreeState(int kind);
    bool LoadShellTreeState(int kind);
    // A double click in the pane's tree: opens the file under it (nothing for folders).
    void OnShellTreeDblClk(int paneId);
    // Commands 33190 and 33191: the own / common documents pane on or off.
    void OnOwnDocumentsTree();
    void OnCommonDocumentsTree();
    // The pane of the id (347, 348), the page's splitter, its tab id and the folder watcher; null
    // (-1) before the page exists.
    CShellTreeDlg* ShellTreeDlg(int paneId) const;
    CSplitterCtrl* DocumentsSplitter() const;
    int DocumentsPageTabId() const;
    platform::CFileChangeEvent* FolderWatcher() const;
    // Sizes the page's rows once its splitter has a height ("Splitter-351", else 50 to 50); keeps
    // the least row height in step with the page's height.
    void SizeDocumentsSplitter();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* e) override;
    // The groups' tab bars (a press on a tab chooses its window) and the reason of each focus
    // change (a focus put back by an activation or a closed popup is no choice of the user's).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CMainFrameBuilder;
    // What form documents ask of the shell (save dialog, caption, navigation pages); installed
    // while the frame lives.
    std::unique_ptr<IFormDocShell> m_formDocShell;
    void BuildMenus();
    void BuildToolbars();
    // The designer's menu "Tervezés" (before the menu before, or last) and its tool bar 157;
    // document-server mode only.
    void BuildDesignerMenu(QMenuBar* bar, QMenu* before);
    void BuildDesignerToolbar(const QSize& iconSize);
    // The designer switch's steps (app/CMainFrameDesigner.cpp). Each form whose filled values
    // the designer would drop asked about first (saved, let go, or the switch given up: false).
    bool AskFormsHoldingValues();
    // Each open form saved as a working copy and read there as the other mode reads it; false (told, every copy removed)
    // when one cannot go, and nothing is closed then.
    bool CopyFormsForSwitch(std::vector<CSwitchedForm>& forms);
    // The contract templates and nonprofit forms asked to save; false when one refuses.
    bool AskSwitchedDocumentsToSave();
    // The forms reopened from their copies in the new mode, each as it stood before the switch;
    // a copy that does not open is kept for the user, who is told where it is.
    void ReopenSwitchedForms(const std::vector<CSwitchedForm>& forms);
    // The copy of a form that did not open again, moved to the own documents folder (else the
    // documents folder, else the program's own data folder) under a name made of its title that no
    // file has yet ("<title> (másolat).vyx", "(másolat 2)" …); renamed on the same disk, else
    // copied and compared whole before the working copy goes. The path it has now (still the
    // working folder's when no move succeeded: kept there at exit), empty when it is gone.
    static QString KeepSwitchCopy(const QString& copy, const QString& title);
public:
    // Where a file dialog starts when nothing else names a folder: the active document's
    // folder, else the user's documents folder, else the home folder.
    QString DefaultDialogFolder() const;
private:
    // The second tab group, made when missing (its tabs get the menu); null without a splitter.
    QMdiArea* EnsureSecondTabGroup();
    // The child's tab into the group, active there (a contents page goes first); the windows of
    // both groups fill their areas and an emptied second group goes.
    void MoveToTabGroup(CChildFrame* child, QMdiArea* target);
    // A group's activations and tab clicks make the active child (both groups).
    void ConnectTabGroup(QMdiArea* area);
    // A window of a group became that group's active window (null: none there). A new window in
    // front of its group is the user's choice; the same window activated again (the program or
    // the frame became active again) is not.
    void OnSubWindowActivated(QMdiArea* area, QMdiSubWindow* window);
    // The keyboard focus went into a child by the user's click or key: it is the active child now.
    void OnFocusChanged(QWidget* now);
    // After the groups activated their windows of their own accord: the active child in front of
    // its group again, with the keyboard focus, and its caption (posted).
    void ScheduleActiveChildRestore();
    void RestoreActiveChild();
    // The keyboard focus into the child: the widget it had last, else its view.
    static void FocusChild(CChildFrame* child);
    // Every window of the group maximised, so that it fills the group's area.
    static void FillTabGroup(QMdiArea* area);
    // Every window of both groups maximised and as large as its group's area (posted once: after
    // a move, a group made or gone, a group's area resized).
    void ScheduleFitTabGroups();
    void FitTabGroups();
    // A group that holds no window goes while another has windows; when the first goes, the
    // second takes its place (its windows stay as they are).
    void RemoveEmptyTabGroup();
    // The tabs' right-click menu on the group's tab bar.
    void InstallTabMenu(QMdiArea* area);
    CChildFrame* TabMenuChild() const;
    // The text-size items 33135–33139 as one radio group.
    void GroupTextSizeActions();
    void BuildPanes();
    // The documents page: splitter, the two panes, navigation tab, folder watcher. False when a
    // part of it cannot be made.
    bool CreateDocumentsPage();
    // Stores "Splitter-351" and the panes' settings; stops the watcher when destroying.
    void SaveDocumentsPage(bool destroying);
    // The navigation tab of a child (a form's page bar, else the child's own; -1 none).
    int NavigationTabOf(CChildFrame* child) const;
    // The navigation bar follows the active child and the active child follows the navigation bar.
    void OnNavigationTabChanged(int index);
    void SelectNavigationTabOf(CChildFrame* child);
    // A form's page bar became the shown page: the page window takes the focus and the bar shows
    // the current page's button.
    void OnActivatePage(QWidget* page);
    QAction* MakeAction(int id, const QString& text);
    bool RouteCommand(int id);
    bool OnFrameCommand(int id);
    bool OnAppCommand(int id);
    bool CloseAllDocuments();
    void OnActiveChildChanged();
    // The caption bar shows the active child's page or title (each kind writes its own).
    void ShowActiveChildCaption();
    // The designer's structure tree follows the active form view: emptied when another child
    // becomes active, refilled from the newly active form view's page.
    void FollowActiveFormView();
    QIcon CommandIcon(int id) const;
    // Before a menu shows: the items its last showing left out come back, then the active
    // child's hidden commands leave that menu (the shared actions stay visible and enabled).
    void OnShowPopupMenu(QMenu* menu);
    // The items the menu's showing left out go back to their places (when it hides).
    void RestorePopupMenu(QMenu* menu);
    platform::CProfileStore* Profile() const;
    int ProfileInt(const QString& key, int def) const;
    bool OpenWithShell(const QString& path) const;
    platform::CDocument* OpenTemplateDocument(int kind, int templateId, const QString& path, const QString& title,
                                              int origin, const platform::DOCID_TYPE& id, QObject* owner,
                                              const QByteArray& package, int formCode, const QString& version);

    bool m_documentServer = false;
    QString m_title;
    QMdiArea* m_mdi = nullptr;
    QMdiArea* m_mdiSecond = nullptr; // the second tab group (owned by the splitter); null while there is one
    QPointer<CChildFrame> m_tabMenuChild; // the tab the tabs' menu was opened on
    bool m_movingTab = false;             // a tab is moving between the groups
    // The window last in front of each group: an activation of the same one is no choice.
    QHash<const QMdiArea*, QPointer<QMdiSubWindow>> m_groupFront;
    bool m_groupsReactivating = false;     // the groups activate their windows again (posted restore pending)
    bool m_fitPending = false;
    Qt::FocusReason m_lastFocusReason = Qt::OtherFocusReason; // of the last focus-in event
    // The window chosen last, in either tab group (the base: a child being destroyed is no
    // CChildFrame any more).
    QPointer<QMdiSubWindow> m_activeChild;
    QToolBar* m_standardBar = nullptr;
    QToolBar* m_ieBar = nullptr;
    QToolBar* m_designerBar = nullptr; // 157, document-server mode only
    QComboBox* m_zoomCombo = nullptr;
    QDockWidget* m_navDock = nullptr;
    QTabWidget* m_navTabs = nullptr;
    std::unique_ptr<CMainFrameDocPage> m_docPage;
    bool m_tabSyncing = false; // a tab or window change made by the other side's follow-up
    QDockWidget* m_captionDock = nullptr;
    CMFCCaptionBarX* m_captionBar = nullptr;
    CPropertiesBar* m_propertiesDock = nullptr;
    // Caption bar, properties pane, bar handlers and the search box (CMainFrameBars.cpp).
    void BuildCaptionAndProperties();
    // The toolbars' buttons and 33132's status text for the active child's kind.
    void ResetBarsForActiveChild();
    void InstallBarHandlers();
    std::map<QToolBar*, std::vector<QPointer<QAction>>> m_barActions; // each bar's full button list
    ISearchProvider* m_searchProvider = nullptr;
    QMenu* m_recentMenu = nullptr;
    std::map<int, QAction*> m_actions;
    std::vector<CommandTarget> m_extraTargets;
    std::vector<UpdateTarget> m_updateTargets;
    bool m_statusWanted = true;
    bool m_toolbarWanted = true;
    bool m_navigationWanted = true;
    int m_appLook = 32833;
    QColor m_backColor;
    QImage m_bkImage;
    bool m_tile = false;
    bool m_panesSettled = true;
    QPointer<QMdiSubWindow> m_lastChild; // the base: a child being destroyed is no CChildFrame any more
    bool m_lastChildSet = false;
    QPointer<QWidget> m_structureView;   // the form view the structure tree was filled from
    bool m_structureFollowed = false;
    bool m_lastNoNav = false;
    bool m_lastPreview = false; // the print-preview flag of the child handled last
    bool m_closing = false;
    int m_paneUpdates = 0;
    int m_nextNavTabId = 0;
    std::map<int, QPointer<QWidget>> m_navPages; // a page deleted with its document drops out by itself
    bool m_created = false;
    bool m_contentsKnown = false; // the worker reported a contents page
    QString m_contentsPath;       // the contents page as last opened (main thread's copy)

    FormDocFactory m_formDocFactory;
    std::map<int, ViewFactory> m_viewFactories;
    std::map<int, OpenedHook> m_openedHooks;
    std::map<int, DocumentFactory> m_documentFactories;
    ArchiveProbe m_nonprofitProbe;
    XmlFiller m_xmlFiller;
    bool m_openAnew = false; // FileOpen makes a new document even for a path that is open
    ValuesFiller m_valuesFiller;
    SablonLookup m_sablonLookup;
    FileChooser m_fileChooser;
    ManagerCommand m_managerCommand;
    std::vector<int> m_messageCookies;
    // The items each shown menu-bar menu left out (their places then), put back when it hides.
    std::map<QMenu*, std::vector<std::pair<int, QPointer<QAction>>>> m_menuFiltered;
    // DDE: the cache, caching flag, a flush owed once the frame is free, the handler.
    bool DdeBlocked() const;
    void WatchDdeUnblock();
    QStringList m_ddeCache;
    bool m_ddeCaching = false;
    bool m_ddeFlushPending = false;
    QObject* m_ddeWatch = nullptr;
    DdeCommandHandler m_ddeHandler;
};
