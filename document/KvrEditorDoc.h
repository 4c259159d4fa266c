#pragma once

// The form document: the root of its node tree, owner of the designer pages (with their
// background records) and of the document pages, the document-wide control index and the
// document's own entity-translating XML tree. This is the part the controls and pages use;
// opening, saving, the page bar and the commands join it later.

#include "pages/KvrNode.h"
#include "platform/BaseDoc.h"
#include "platform/Document.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CDocPageSettings;
class CVyxCtrl;
class CVyxCtrlCheck;
class IPageWindow;
class ICheckListControl;
class ITestReportDlg;
class XMLNode;
class XMLTree;
class CZipArchive;
struct PageBackgrounds;
class CPageBar;
class QWidget;

// Form types (the Document XML's "DocType").
enum FormDocType : int {
    kFormCompanyRegistration = 0,
    kFormChangeRegistration = 1,
    kFormNameReservation = 2,
    kFormPaymentOrderOld = 3,
    kFormPaymentOrder = 4,
    kFormEnforcement = 5,
    kFormCompanyLegality = 7,
    kFormFoundingDeed = 8,
    kFormUnknown = 9,
};

bool IsCompanyRequestForm(int formDocType); // 0, 1, 2
bool IsPaymentOrderForm(int formDocType);   // 4, 5
bool IsFoundingDeedForm(int formDocType);   // 8
bool HasFilingXml(int formDocType);         // 0, 1, 2, 4, 5, 7, 8
// One plain file name made of a title: no folder separators or control characters, not "."
// or ".."; empty when nothing usable is left.
QString SavePlainFileName(const QString& title);

// The state of a head search over the document's node tree: one (child vector, index) pair
// per level from the root's children down to the level of the first control, and the filter.
struct HeadIterator
{
    std::vector<std::pair<const std::vector<CKvrNode*>*, size_t>> m_Stack;
    QString m_strFilter; // empty = any head
};

class CKvrEditorDoc : public CKvrNode, public platform::CDocument, public platform::CBaseDoc
{
public:
    // Form type 9, empty lists, a translating XML tree of its own.
    CKvrEditorDoc();
    // Frees the node tree, deletes both page lists and the background records.
    ~CKvrEditorDoc() override;

    // ---- pages (designer list in designer mode, document list otherwise)
    int GetPageCount() const;
    // The caption bar's text: "<n>. oldal - <title>" for the current page; the title alone when
    // no page is left (the designer deleted the last one).
    QString PageCaption() const;
    // Appends to the document list and the PageId map; the document owns the page.
    void AddDocumentPage(CDocPageSettings* page);
    // Appends a designer page with its background record (both owned).
    void AddDesignerPage(CDocPageSettings* page, std::unique_ptr<PageBackgrounds> backgrounds);
    // A new zero background record kept by the document (for a designer page about to be made).
    PageBackgrounds* NewBackgrounds();
    // First page of the mode's list whose PageName equals the text; null.
    CDocPageSettings* FindPage(const QString& pageName) const;
    // The document page with that PageId; null.
    CDocPageSettings* FindPage(std::uint16_t pageId) const;
    // Index in the document list; -1 when absent and always in designer mode.
    int GetPageIndex(const CDocPageSettings* page) const;
    // The document page at the index; null outside the list.
    CDocPageSettings* GetDocumentPage(int index) const;
    // The page of the mode's list at the index clamped to 0…count−1 (written back) and recorded
    // as the current page; null with an empty list (the index recorded as given).
    CDocPageSettings* GetPage(int& index);
    // The index of the first document page with that PageId; -1.
    int GetPageIdxFromCmd(std::uint16_t pageId) const;
    // Whether a company-data element of the registry XML belongs to the company-form code.
    static bool CompareCompanyForm(const XMLNode* node, const QString& formCode);
    int m_nCurrentPage = 0;

    // ---- controls
    // By whole ControlId key; null.
    CVyxCtrl* FindControlByKey(std::uint32_t key) const;
    // By 16-bit ID among the indexed controls; null.
    CVyxCtrl* FindControlByID(std::uint16_t id) const;
    // The next free control ID: from 1000, above every ID on the designer pages.
    int GetNextControlID();
    // "Sign%d.cer" with the counter incremented first.
    QString GetNextSignFileName();

    // ---- heads
    // The first Head or SingleHead control with that XmlName (any when empty), on the tree level
    // of the first control below the root; null when none.
    CVyxCtrl* FindFirstHead(HeadIterator& iterator, const QString& xmlName = {});
    // The next such head; null at the end.
    CVyxCtrl* FindNextHead(HeadIterator& iterator);
    // The filing-XML path for the document's version (returned unchanged).
    QString ConvertXmlPath(const QString& path) const { return path; }

    // ---- flags and hooks
    bool HasFilingXml() const { return ::HasFilingXml(m_eFormDocType); }
    // True when the form's Version is above the program's (its version without the last number):
    // a form only the document server opens, and never writes back.
    bool IsNewerThanProgram() const;
    // The modified flag becomes the flag, except that a read-only document does not become
    // modified outside the designer (the designer's edits of a read-only form are marked).
    void SetModifiedFlag(bool modified = true) override;
    // The flag exactly as given, read-only or not: the designer switch gives a reopened form the
    // flag it had, an edit made in the designer included.
    void RestoreModifiedFlag(bool modified);
    // True (with a Hungarian message shown when report) when path names the file of a form newer
    // than the program, which is never written over: its path or its own file.
    bool RefusesNewerFormTarget(const QString& path, bool report);
    // The designer switch's working copy at path (made by the caller): an unmodified form newer
    // than the program is copied byte for byte from its own file (it keeps its version, its data
    // and all the program does not know); any other form is saved there, its Document XML entry
    // named after the document, never after the copy. The document's own file, name, entry,
    // version and flags stay as they were. False when nothing usable was written.
    bool SaveWorkingCopy(const QString& path);
    // Whether that working copy is the form's own file byte for byte (an untouched form newer
    // than the program): its values then go through the switch with it.
    bool SwitchCopiesItsFile() const;
    // Whether this form's designer switch working copy at path opens in the given mode: read
    // there without a view, as the switch's reopening reads it. False with the Hungarian reason.
    bool WorkingCopyOpensIn(const QString& path, bool designer, QString& reason) const;
    // Whether a filled page holds a value: a control not at its default (typed, read in or
    // saved). The designer's pages hold none.
    bool HoldsValues() const;
    // Whether the designer switch drops the form's values: it holds some, and its working copy
    // is not its own file as it is.
    bool SwitchDropsValues() const;
    // Whether writing the form to path would leave out values the file there holds: the file's
    // filled pages read, and a value there (a control's, or a piece's of a field chain) whose
    // place the form leaves at its default is lost; another value in its place is an edit. In the
    // designer, which writes no values, any value is lost. False when no readable form is there.
    bool SaveDropsFileValues(const QString& path) const;
    // Before any save writes path, in the designer or after the designer switch left the form's
    // values in its file: when the save would drop values the file there holds, the question
    // naming the form ("Nem" the default). True when the save may write.
    bool MayWriteOverFileValues(const QString& path) const;
    // The form saved as the close question's Mentés saves it: to its own path when that is a
    // ".vyx" file it may write, else under a name the user chooses. False when nothing was written,
    // also when an automation host's form only handed its save as to the host.
    bool SaveToItsFile();
    // Whether SaveToItsFile writes the form's own path (as Fájl > Mentés does): false for a file
    // in a folder the user may not write, a path that is no ".vyx" or none, and a form newer than
    // the program.
    bool SavesToItsFile() const;
    // Company-form documents (the structure-tree kind) skip the page-bar refresh.
    virtual bool IsCompanyFormDocument() const { return false; }
    // The page bar's button of the page is brought up to date (page-bar subsystem); no-op here.
    virtual void OnPageModified(CDocPageSettings* page);
    // A head check box changed: its supplement pages are inserted (ticked) or removed
    // (unticked). The index InsertHead or RemoveHead gives, or -1 (document/DocSupplements.cpp).
    virtual int OnHeadCheckChanged(CVyxCtrlCheck* check);
    // Releases the root's children: XML nodes deleted, pages and controls cleared.
    virtual void FreeNodeTree();
    // The page window of the first view; null without a view.
    IPageWindow* GetFirstPageWindow() const { return m_pPageWindow; }
    void SetFirstPageWindow(IPageWindow* window) { m_pPageWindow = window; }

    XMLTree& Xml() const { return *m_Xml; }

    // ---- the container (.vyx: password-protected ZIP) and the Document XML
    // Writes the whole container through a temporary file in the target's folder, renamed over
    // the target; on failure the old file stays whole, the modified flag stays set, and (with
    // services installed) the error is shown. The old file's permission bits are kept, plus
    // owner write.
    bool OnSaveDocument(const QString& path) override;
    // Reads a container; interactive shows messages and takes the path over.
    virtual bool OpenDocument(const QString& path, bool interactive);
    bool OnOpenDocument(const QString& path) override { return OpenDocument(path, true); }
    // The Document XML text: header, CR LF, the "Document" element (UTF-8 when written).
    QString BuildDocumentXml();
    // Reads the Document XML and builds the pages.
    virtual bool OpenXmlDocument(const QString& text, const QString& title, bool interactive);
    bool LoadTemplates(XMLNode* section, int& modifyId, int& businessTypeId, QString& companyForm);
    bool LoadDatas(XMLNode* section, int modifyId, int businessTypeId, const QString& companyForm);
    // Makes the signature folder (only below m_strSignRoot); false when unset or not made.
    bool CreateSignFolder();
    // A signature file deleted on purpose: the next save no longer brings it back.
    void ForgetSignFile(const QString& name);
    // The certificates as the file last read or written holds them (bare name → bytes): a save
    // that finds one gone from the signature folder takes it from here.
    std::map<QString, QByteArray> m_SignFileCopies;
    // The XML entry name made from a file title: the part after the last "]", plus ".xml".
    static QString XmlEntryNameFromTitle(const QString& title);
    // The probe of an open archive: true when it is a form document (an "*.xml" entry, or a
    // single "*.vyx" entry, next to "*.emf" entries); kind 8, the metadata, type and version.
    static bool GetFormDocType(CZipArchive& archive, int* kind, QByteArray* metaData, int* formDocType,
                               QString* version);
    // The title shown: at most 20 characters, longer ones cut to 20 and "..." appended.
    void SetTitle(const QString& title) override;

    QString m_strXmlEntryName;   // the Document XML's entry name; empty for a new document
    QString m_strOpenTitle;
    QString m_strCreated;
    QString m_strModified;
    QString m_strOrigVersion;
    QString m_strXmlVersion;
    QString m_strFilledWith;
    QString m_strDocTitle;
    QString m_strSignRoot;       // the configuration's "sign" folder; empty = none is touched
    QString m_strLastError;      // the text of the last failure (also shown when interactive)
    QString m_strOwnFile;        // the file last read or written; empty = none (its path name may differ)
    QString m_strProgramVersion = QStringLiteral("4.5.0.0"); // the program's full version
    bool m_bFreshTemplate = false;
    // The form view's text-size command (33135–33139) as "TextSize" stores it; 0 = none.
    int m_nTextSize = 0;
    bool m_bMergeSource = false;
    bool m_bTreeRefresh = true;

    std::vector<CDocPageSettings*> m_DesignerPages;                   // owned
    std::vector<std::unique_ptr<PageBackgrounds>> m_PageBackgrounds;  // owned
    std::vector<CDocPageSettings*> m_DocumentPages;                   // owned
    QHash<std::uint16_t, CDocPageSettings*> m_PageById;               // not owning
    QHash<std::uint32_t, CVyxCtrl*> m_ControlById;                    // whole ControlId; not owning
    std::uint16_t m_nNextPageId = 0;
    int m_nLastControlId = 0;
    int m_nSignCounter = 0;
    int m_eFormDocType = kFormUnknown;
    QString m_strVersion;
    QString m_strBusinessType;
    QString m_strSchemaPath;
    QString m_strTempFolder;     // the folder of the open document's files
    bool m_bReadOnly = false;
    // Set when the document is saved or reset or a page is added or removed; cleared when a
    // filing XML is read into it. The lawyer's data is then written without asking.
    bool m_bSavedState = false;
    bool m_bSuppressIcons = false;  // heads draw the blank state icon
    bool m_bLegacy = false;
    // Made by the designer switch to reopen a form already open: the questions and notices of
    // its first open are not repeated.
    bool m_bSwitchReopen = false;
    // Set while the designer switch's working copy is written (its entry named after the
    // document).
    bool m_bWritingWorkingCopy = false;
    // A read-only form's edit made in the designer and carried out of it by the switch: marked
    // until the flag is cleared.
    bool m_bDesignerEdit = false;
    // Set by the designer switch: the form's filled pages were made again from its template, and
    // the values its file holds are not in it. A save over that file first asks whether they may
    // go; a save outside the designer clears it.
    bool m_bValuesLeftInFile = false;
    // Set on a document that only reads a file to compare its values: the read changes nothing
    // in the file (an old entry name is read as it is, not renamed).
    bool m_bOnlyLooking = false;
    QDateTime m_dtCalendarDate;  // the calendar's remembered date; now at construction

    // ==== Node root, opening and saving, supplement pages, reset and the page bar ====
    // (document/DocNodeRoot.cpp, DocSaving.cpp, DocSupplements.cpp, DocReset.cpp, PageBar.cpp)

    // -- node root and filing-XML sections
    // A namespace the form's schema imports: its URI and prefix (filled by the schema reading).
    struct SchemaNamespace
    {
        QString uri;
        QString prefix;
    };
    std::vector<SchemaNamespace> m_SchemaImports;
    // Rebuilds the root: name, namespace attributes (in order, m_RootAttributeOrder), request,
    // header and section nodes, and the document pages below their sections.
    virtual void LoadNodeStruct();
    // The root's attribute names in the order they were set (the attribute map is sorted).
    std::vector<QString> m_RootAttributeOrder;
    // Why the filing XML cannot be built from this document (a deed of an unknown business
    // type); empty when it can.
    QString FilingXmlRefusal() const;

    // -- opening and saving (the origin is the document base's)
    int GetDocOrigin() const { return m_eDocOrigin; }
    void SetDocOrigin(int origin) { m_eDocOrigin = origin; }
    // Chooses the target (no path: the file dialog and the origin's folder rules), saves,
    // keeps the folder for the origin and sets title and captions. False when refused or
    // cancelled; the document and its file stay as they were.
    bool DoSave(const QString& path, bool replace);
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileSaveDorvan();
    // The close question; legacy documents close without it.
    bool SaveModified() override;
    // "$HOME/.dorvan/SaveAs" when it is a folder; empty (after telling the user) otherwise.
    static QString getDorvanDir();
    // Hand-overs to the older document program and the automation host: hooks, false here.
    virtual bool DoSaveFenrow(const QString& path, bool replace); // FenrowSave.cpp: true when saved
    // The automation host's save (document/DocHostLink.cpp): a path saves to the current path
    // and sends SaveDocToTovik; none (save as) saves nothing, leaves a rename pending and sends
    // SaveAsDocToTovik. True for a save as, else whether the file was written.
    virtual bool DoSaveForHost(const QString& path, bool replace);
    // The host's rename: a pending save as of an automation document (designer off) is saved
    // under newPath, which becomes its path; in every case the title is taken and nothing stays
    // pending.
    void SetFilenameAndTitle(const QString& newPath, const QString& title);
    // Set between SaveAsDocToTovik and the host's SetFilenameAndTitle.
    bool m_bPendingRename = false;
    // What the values fill needs of the program (installed at start-up; tests install fakes;
    // an entry left unset finds nothing and adds nothing).
    struct ValuesServices
    {
        // The bar chambers' addresses by chamber name (reference list 4); every match.
        std::function<QStringList(const QString& chamberName)> chamberAddresses;
        // Adds the legal representative described by the element and makes it the current one.
        std::function<void(XMLTree& tree, XMLNode* element)> addRepresentative;
    };
    static void SetHostValuesServices(ValuesServices services);
    static ValuesServices& HostValuesServices();
    // The automation host's values (element paths named by the controls' OmbrelName) filled
    // into the form (DocValuesFill.cpp); false, nothing filled and the reason traced, when the
    // text does not parse.
    bool FillFromValuesXml(const QString& values);
    // The lawyer's one-line address from its eleven parts; empty parts leave their piece out, a
    // part ending with "." takes no second one and a floor word no " em." (FloorEndingOf).
    static QString JoinLawyerAddress(const QStringList& parts);
    // OnSaveDocument's checks of the target folder (exists, writable); false after the message.
    bool CheckSaveFolder(const QString& path);

    // -- supplement pages, heads and sub-heads
    int InsertHead(CVyxCtrlCheck* check);
    // InsertHead's walk from the first inserted page: links and numbers the heads; that index.
    int InsertHeadWalk(CVyxCtrlCheck* check, int first);
    // The first inserted (or already present) page and its index; null (index -1) when none.
    CDocPageSettings* InsertPage(CVyxCtrlCheck* check, int& firstIndex);
    // The index of the box's own page; -1 when it has no links (or in designer mode).
    int RemoveHead(CVyxCtrlCheck* check);
    // mode: 0 linked by InsertHead, 1 page inserted, 2 released by RemoveHead.
    virtual void SetHeadCaptions(int mode, CKvrNode* head, const QString& rovat, const QString& sorszam);
    // Takes out one repetition of a sub-head; false when the control or its head is unknown.
    bool ResetSubhead(std::uint32_t controlKey);
    bool ResetSubhead(const QString& xmlName, int number);
    struct SubheadRecord
    {
        QString xmlName;
        int first = 0;
        int last = 0;
    };
    void GetSubheadList(QStringList& texts, std::vector<SubheadRecord>& records);
    // ==== Attachments and submitter data (document/Attachments.cpp) ====
    // Fills one attachment head from the front of the element: each row child takes the
    // element's first child (which leaves the element); the row holding a check box ends the
    // fill and hands the box out. Null head or element: nothing (box null).
    void FillMellekletFromXml(CVyxCtrl* head, XMLTree& tree, XMLNode* element, CVyxCtrlCheck*& box);
    // Spreads the attachment rows of every "melleklet:Mellékletek" head over the heads again,
    // ticking or unticking their boxes for the pages needed; only when forced or inside a
    // running refill (the program-wide refill flag, set while it runs).
    virtual void RefillAttachments(bool force);
    // Hands the rows (children of the element, taken out as they are used; may be null) to the
    // heads of that name in document order; a head's box is ticked while rows remain (its page
    // and head inserted and filled next) and unticked when none remain.
    void SpreadAttachmentRows(const QString& headName, XMLNode* rows);
    // The current legal representative's element (newLayout: the newer layout), new in the
    // tree and owned by the caller; null when there is no representative record.
    using RepresentativeSource = std::function<XMLNode*(XMLTree& tree, bool newLayout)>;
    static void SetRepresentativeSource(RepresentativeSource source);
    // Fills the submitter head from the current representative unless it already has a name.
    virtual void FillSubmitterData();
    // ==== end of the attachments block ====

    // -- designer page commands and reset
    void OnEditInsertEmptyPage();  // 32898
    void OnEditAddEmptyPage();     // 32899
    // 32900; throws std::invalid_argument (nothing done) without a valid current page.
    void OnEditDeletePage();
    // The template page the designer's page commands act on: the page window's current index,
    // else the one the document keeps; -1 when that names no template page (none left).
    int CurrentDesignerPageIndex() const;
    // Rebuilds the document pages from the template pages (see document/DocReset.cpp).
    void ResetToDefault(IPageWindow* window);
    void ResetToDefault();
    virtual void EditResetdocument();
    void OnEditResetdocument();    // 32859
    // 2 while a downloaded company-data file fills the document.
    int m_nCompanyDataState = 0;
    // Set while a document without data is opened: its reset keeps the container's certificates.
    bool m_bResetKeepsSignFiles = false;

    // -- page bar and shortcuts pane
    virtual void ResetOutlookBar(int currentPage);
    virtual void AddPageButton(int position, CDocPageSettings* page, int index, bool older, bool current, bool lock);
    // Nonzero when the bar window exists.
    virtual int RemovePageButton(int command);
    // Creates the bar window in the tabbed pane, or (null) as a page of the navigation bar.
    virtual void CreateShortcutsPane(QWidget* tabbedPane);
    // A page command (0x4000 + PageId, or + index) from the bar: that page is shown.
    void OnPageCommand(int command);
    // The page at the index becomes the current one (m_nCurrentPage): its button gets the current
    // page's picture, every other button its own, and the bar scrolls to it. Nothing else without
    // a bar.
    void MarkCurrentPageButton(int index);
    CPageBar* PageBar() const { return m_wndPageBar.get(); }
    std::unique_ptr<CPageBar> m_wndPageBar;
    int m_nShortcutsPage = -1;
    // ==== end of the node root / saving / supplements / reset / page bar block ====

    // ==== Designer switch, control ids, copied values, command rules, schema files ====
    // (the identifier text m_strDocId and the "Meta.data" buffer m_MetaData are CBaseDoc's)

    // Command ids of the document's commands whose enable rules the document decides.
    enum DocCommandId : int {
        kCmdFileSave = 57603,
        kCmdFileSaveAs = 57604,
        kCmdFileSaveDorvan = 59691,
        kCmdEditChangeBkgnd = 32865,
        kCmdEditChangeSelectedPage = 32879,
        kCmdEditInsertEmptyPage = 32898,
        kCmdEditAddEmptyPage = 32899,
        kCmdEditDeletePage = 32900,
        kCmdFileMakingXmlDocument = 32874,
        kCmdFileMakingPdfDocument = 59685,
        kCmdFileSendPdf2Dorvan = 59690,
        kCmdFileSendXml2Dorvan = 59689,
        kCmdFileTestDocument = 32880,
        kCmdFileReadXmlDocument = 32882,
        kCmdEditResetDocument = 32859,
        kCmdHelpUpdateCheck = 32914, // "&Segítség > &Frissítés keresése" (main window)
    };
    // What the enable rules need of the windows: whether the first view is the form view and
    // whether the document's frame shows its print preview.
    struct CommandEnv
    {
        bool formView = false;
        bool printPreview = false;
    };
    // The enable rule of one command id; true for ids the document does not decide.
    bool IsCommandEnabled(int commandId, const CommandEnv& env) const;
    // The check rule of "Dokumentum ellenőrzése" and "XML fájl beolvasása" (without the type-8 test).
    bool CanCheckDocument(const CommandEnv& env) const;

    // Designer command: renumbers the designer pages' controls from 1000 in page order, renames
    // through the old-to-new maps and resets the document. Nothing outside designer mode.
    void ResetControlIds();
    // After an edit: every other document page (cycling from the one after pageIndex) whose
    // control of the same name has the same type gets the control's full value.
    void CopyValueToSameNamedControls(CVyxCtrl* control, int pageIndex);
    // Called while g_bDesignerMode still holds the old mode (the caller flips it afterwards):
    // leaving the designer rebuilds the document pages from the designer pages, entering it
    // rebuilds the node tree; the first view is told.
    virtual void ChangeDesignerMode();

    // Closing: outside designer mode the document is handed back to the program it came from
    // (HandBack before the views go), then the base closing runs; a document of the document
    // manager is returned after it (HandBack with afterClose).
    void OnCloseDocument() override;

    // Schema files of filing-XML forms (opening, after the XmlVersion is known): settles
    // m_strSchemaPath in m_strSchemaFolder by the form type's rule; a same-day file is reused,
    // an older one kept as ".bak" while a new one is downloaded and put back when it fails.
    void SettleSchemaFiles(bool interactive);
    QString m_strSchemaFolder;   // the schema folder; empty = no schema is looked for or fetched
    // The whole title as last given to SetTitle, cut before a filter extension of the form
    // template; the title shown (GetTitle) is at most 20 characters and "...".
    QString m_strFullTitle;
    QString m_strFilterExtensions = QStringLiteral(".vyx"); // the form template's, comma-separated

    // Company registrations: from the page's company-form box on, along its chain of connected
    // boxes, each box is ticked (directly) when its XmlTagValue starts like the company-form code.
    static void TickCompanyForm(CDocPageSettings* page, const QString& businessType);

protected:
    // The document pages made anew from the designer pages (the document's reset).
    virtual void ResetToTemplatePages();
    // The document's node tree built again from the pages' structures.
    virtual void RebuildNodeTree() { LoadNodeStruct(); }
    // The first view learns that the designer mode changed.
    virtual void OnDesignerModeChanged();
    // Hands the closing document back by its origin (the automation host's close event, the
    // older document program's close command, the document manager's check-in); nothing here.
    virtual void HandBack(int origin, const QString& path, const platform::DOCID_TYPE& id, bool saved, bool afterClose);
    // One main schema file: reused when written today, else downloaded from the address with
    // the old copy kept as ".bak" (put back when the download fails). The local path; empty
    // when there is none afterwards.
    QString SettleSchemaFile(const QString& baseAddress, const QString& name, int timeoutSeconds, bool interactive);
    // Asks or tells with the extra button "Frissítés keresése"; that button posts the update
    // check to the main window. The button chosen (IDYES, IDNO, IDCLOSE, or the extra's id).
    int AskWithUpdateButton(const QString& text, int commonButtons, int icon, const QString& content);
    // The program version recorded in the settings ("LocalSettings3", "Version").
    QString RecordedProgramVersion() const;

public:
    // ==== end of the designer switch / command rules / schema files block ====

    // ==== Copying control values between pages (CopyControls.cpp) ====

    // Carries the current control's full value along its "CopyControl" path (form type, page
    // and control, separated by backslashes; the page a name or "%PAGE%" with a signed offset)
    // and on along each target's own path. Null current = the origin. The origin is never
    // overwritten; a path that names no page or control, another form type, an offset of 0 or
    // outside the pages, or a target already reached ends the walk. A loop, never recursive.
    void ApplyCopyControl(CVyxCtrl* origin, int pageIndex, CVyxCtrl* current);
    // From the start page on, cyclically, at most the page count: each page of supplement kind 1
    // with the path's page name whose control of the path's name has the given type takes the
    // value; the first page that does not fit ends it, as does the control keep (never
    // overwritten). Fewer than three path parts throw std::invalid_argument.
    void SetValueOnPageChain(const QStringList& pathParts, int startPageIndex, const QString& value,
                             int controlType, const CVyxCtrl* keep = nullptr);

    // ==== Page edit completion (PageEditCompletion.cpp) ====

    // Finishes the open edits of the page (the page's index in the document list) and runs what
    // an edited value triggers: CopyHeader and CopyControl copies, the company-form address
    // copy, the attachment refill or sub-head check of company requests, the company-data
    // download for a typed registration number; then the page's button in the page bar. False
    // without a view, or when a date field refuses to close (nothing after it is finished).
    bool EndPageEdit(CDocPageSettings* page, int pageIndex, bool dateFlag);
    // Fetches the company data of a registration number into the file (the online service);
    // false on failure. Installed by the program; none installed = no download.
    using CompanyDataFetcher = std::function<bool(const QString& registrationNumber, const QString& path)>;
    static void SetCompanyDataFetcher(CompanyDataFetcher fetcher);
    // The folder the downloaded company data go to (the configuration's temporary folder).
    static void SetCompanyDataFolder(const QString& folder);

protected:
    // Hooks the later subsystems fill in; the defaults do nothing (a date closes, no refill).
    virtual bool EndDateEdit(CVyxCtrl* date, bool dateFlag);
    virtual void CopyAddressActivity(CDocPageSettings* page);
    virtual void CheckSubheadNumber(CVyxCtrl* control);
    virtual void FillDocumentFromXml(XMLNode* root, int options);
    // The page bar's button (command id 0x4000 + index or PageId) shows the page; then the bar
    // is redrawn.
    virtual void UpdatePageButton(CDocPageSettings* page, int commandId, bool indexForm, bool current);

public:
    // Runs the company-data download for a registration number typed into a field: only ten
    // digits start it. The file is registered for deletion, loaded, its addresses split and
    // filled in with the company-data state 2; false when nothing was filled.
    bool DownloadCompanyData(const QString& registrationNumber);

    // ==== end of the copying block ====

    // Filing XML: building, check, PDF and hand-over
    // (document/FilingXmlBuild.cpp, FilingCommands.cpp, PdfAndSchemas.cpp)

    // The filing XML of the document in its XML tree, owned by the caller (delete with
    // Xml().DeleteNode); null for form types without filing XML. full: no node attributes, no
    // registry-number attribute and an empty version element (data exchange between documents).
    XMLNode* MakingXmlDocument(bool full);
    XMLNode* MakingFullXmlDocument() { return MakingXmlDocument(true); }
    // Builds and checks the filing XML with the program's checker into the report (may be null).
    // True when nothing is to be reported; true at once in designer mode (nothing built, no
    // bytes). The checker's last bytes are cleared first, so they are this check's or none.
    bool TestDocument(ITestReportDlg* report);
    // Required fields left empty and dates that cannot be read, as content rows (severity 3)
    // into the list (may be null): of the whole document, or with a head of that section only.
    // 3 when there is one, else 0. The pages concerned get their required marks brought up to
    // date first.
    int ReportFieldFindings(ICheckListControl* list, const CVyxCtrl* section = nullptr);
    // Why the commands cannot write or send this document's filing XML (refused deed, no
    // filing XML); empty when they can.
    QString FilingCommandRefusal() const;
    // Commands: 32874, 32880, 59685, 59690, 59689.
    void OnFileMakingXmlDocument();
    void OnFileTestDocument();
    void OnFileMakingPDFDocument();
    void OnFileSendPDF2Dorvan();
    void OnFileSendXML2Dorvan();
    // The PDF flow: check, save dialog from the start folder, the portal's reply stored through
    // a temporary file beside the target (kept only when it is a PDF), then opened.
    void CreatePdfDocument(const QString& startFolder);
    // Opens an XML file in a window of the program (title: the document's, origin 12011).
    void ShowXmlDocument(const QString& path);
    // The document's main schema: reused when written today, else downloaded (old copy kept as
    // ".bak" and put back on failure); then the schemas it imports, each below the schema folder.
    void DownloadSchema(const QString& baseAddress, const QString& name, const QString& prefix);
    // The imports of one schema file (a work list, not recursion): new ones are appended to the
    // document's lists and fetched when missing or when refresh is set.
    void DownloadSchemaImports(const QString& schemaPath, const QString& targetNamespace, const QString& prefix,
                               bool refresh);
    // One import of the schema reading: namespace URI, download address, local path below the
    // schema folder ('/'-separated; empty outside the registry's folders) and prefix.
    struct SchemaImportRecord
    {
        QString uri;
        QString url;
        QString localPath;
        QString prefix;
    };
    std::vector<SchemaImportRecord> m_SchemaImportRecords;
    // Index of the record with the same URI, local path and prefix (the address is not
    // compared); -1 when the list has none.
    static int FindXsdImport(const std::vector<SchemaImportRecord>& list, const SchemaImportRecord& record);
    // ==== end of the filing-XML block ====

    // ==== Filing XML: reading and import (FilingXmlRead.cpp, FillFromXml.cpp) ====

    // Command 32882: the path chosen in the open dialog (empty = cancelled) is kept and read.
    void OnFileReadXmlDocument(const QString& chosenPath);
    // Command 32882 from the menu: the shell's open dialog ("Megnyitás", XML files), then the above.
    void OnFileReadXmlDocument();
    // Reads a filing XML into the form (source 0 the read command; 1, 2, 255 the transfers
    // between company forms). False when nothing was read or the file does not belong to the
    // form; the document is then unchanged.
    bool LoadXmlFile(const QString& path, int source);
    // The file parsed into the document's XML tree (UTF-8 by its byte-order mark or its first
    // line, else ISO-8859-2), after the questions about files of other programs or newer
    // versions; the caller deletes the root. Null after "Fájl megnyitási hiba!" or a No.
    XMLNode* ReadXmlFileToTree(const QString& path);
    // Puts the prefix before the names of the element and its descendants, leaving alone
    // elements that already have one (with their subtrees). No recursion.
    static void AddCgtPrefix(XMLNode* element, const QString& prefix);
    // Namespace declarations for the form, the activity codes of company registrations brought
    // to the current code list, the change registration's data sheet rebuilt.
    void PrepareImportedXml(XMLNode* root, bool rebuildDataSheet);
    // Checks that the tree belongs to the form (before anything changes), fills the form from
    // it and finishes the view; false (after the message) when it does not belong.
    bool ReadXmlDocument(XMLNode* root);
    // The section-picking window of change registrations (company-data import): a hook, false.
    virtual bool FileFromPradixXml(const QString& path);
    // One attachment head filled from the front of the attachment element; the box that adds a
    // further attachment page comes back in check (the filling of document/Attachments.cpp).
    virtual void FillMellekletFromXml(CKvrNode* head, XMLNode* element, CVyxCtrlCheck*& check);
    // The current TEÁOR code of an activity name (list 39, exactly one row); empty when the
    // list does not name it once. A hook so tests and the program can give the lookup.
    virtual QString LookupActivityCode(const QString& activityName);
    // Fills the form from a filing-XML tree (options: 2 no data sheets, 4 data sheets only,
    // 8 no reset first, 16 check each control, 32 no page-bar rebuild). The tree is consumed.
    void FillFromXml(XMLNode* root, int options) { FillDocumentFromXml(root, options); }

    // The configuration's temporary folder, where the section-picking stylesheet "Pemdor.xslt"
    // lies and picked files are copied (installed by the program; empty = no section picking).
    static void SetXmlImportTempFolder(const QString& folder);
    static QString XmlImportTempFolder();

    // The sub-head numbering of one head filled from its element: the heads of its name in
    // document order take the occurrences by their "sorszám" (ascending), the node the rest.
    void FillSubheadFromXml(CKvrNode* node, XMLNode* element, bool check);

    // Opens a stored form document without showing it and gives its founding deed's filing-XML
    // root (new, parentless, caller-owned); null for a file that does not open, another form
    // type or a deed without its body. The document is freed in every case.
    static XMLNode* OpenFoundingDeedXml(const QString& path);
    // Makes OpenFoundingDeedXml core's founding-deed opener (the program calls it at start-up).
    static void InstallFoundingDeedOpener();
    // How the deed's tree is built from the opened document; until one is set, the node tree's
    // own build with the deed's yes/no words. The builder gives a new parentless root or null.
    using FoundingDeedBuilder = std::function<XMLNode*(CKvrEditorDoc& doc)>;
    static void SetFoundingDeedBuilder(FoundingDeedBuilder builder);

    QString m_strImportedXmlPath;                  // the path chosen in the read command
    // The path a read gave (the ".vyx" beside the filing XML) stays proposed until a save writes
    // there: saving onto an existing file asks first, as onto any file not the document's own.
    bool m_bProposedPath = false;
    CVyxCtrlCheck* m_pAttachmentCheck = nullptr;   // the current new-sub-head box of a fill
    // ==== end of the filing-XML reading block ====

    // ==== Page backgrounds from other documents (document/BackgroundImport.cpp) ====

    // The new-document step of the form template: every template page built from a chosen
    // source (PDF, metafile, or a word processor's document through the installed converter).
    // False when cancelled or failed; nothing is made then.
    virtual bool OnNewDocument();
    // Replaces the pictures and paper of every template page (pageIndex -1; surplus template
    // pages go, after the user's Igen when they hold controls; missing ones are added) or of the
    // one page from a chosen source. Every source page is read before anything changes; false
    // (document unchanged) when cancelled, refused or failed.
    bool ChangeBkgnd(int pageIndex);
    void OnEditChangeBkgnd();         // 32865: all pages
    void OnEditChangeSelectedPage();  // 32879: the page shown by the first view
    // The options dialog of the import (header, body, footer: what the pages of a word
    // processor's document keep); false when cancelled. The default runs the dialog; tests set
    // their answer (empty restores the dialog).
    using BackgroundOptionsAsker = std::function<bool(bool& header, bool& body, bool& footer)>;
    static void SetBackgroundOptionsAsker(BackgroundOptionsAsker asker);
    // ==== end of the page-background block ====

private:
    void ReportError(bool interactive, const QString& text, const QString& content = {});
    void RemoveSignFolder();
    // The certificates a save writes: the signature folder's, and those of m_SignFileCopies gone
    // from it (put back into it). Throws CThrownText (Hungarian) for a certificate that can be
    // read neither from the folder nor from the copies.
    std::map<QString, QByteArray> SignFilesToSave();

    std::unique_ptr<XMLTree> m_Xml;
    IPageWindow* m_pPageWindow = nullptr;
};

// Appends a finding of the section check or the document check as a content row (severity 3):
// the head's name (fallbackSection without a head), its section number and sub-section number,
// and the message. The rows of a check lead to their place in the form when clicked.
void AppendSectionFindingRow(ICheckListControl& list, const CVyxCtrl* head, const QString& fallbackSection,
                             const QString& message);
