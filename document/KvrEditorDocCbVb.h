#pragma once

// The company-form document: a form document of the company-registry court's company forms, with
// its structure tree and page bar in a tabbed pane, the company-data fill, the data transfer
// from other documents, merging, and the hand-offs to outside programs.

#include "document/KvrEditorDoc.h"
#include "widgets/CTabbedPaneX.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class CCbVbStructureTree;
class CCbVbTreeCtrl;
class CKvrEditorPageDlg;
class CTreeCtrlEx;
class QTreeWidgetItem;
#include "platform/HtmlChildLink.h"

#include <QStringList>

#include <functional>
#include <memory>

class CKvrEditorDocCbVb : public CKvrEditorDoc, public platform::CHtmlChildParent
{
public:
    CKvrEditorDocCbVb();
    ~CKvrEditorDocCbVb() override;
    CKvrEditorDocCbVb(const CKvrEditorDocCbVb&) = delete;
    CKvrEditorDocCbVb& operator=(const CKvrEditorDocCbVb&) = delete;

    // ---- structure tree and navigation pane
    // The interactive open ("CKvrEditorDocCbVb::OnOpenDocument"); false when it failed.
    bool OnOpenDocument(const QString& path) override;
    // Stores the active tab, removes the tree, closes the company-data view, then the base closing.
    void OnCloseDocument() override;
    bool IsCompanyFormDocument() const override { return true; }
    // The first call checks every head (state images) and creates the pane; then the page bar
    // is rebuilt and the tree refreshed keeping the selected item.
    void ResetOutlookBar(int currentPage) override;
    // The tabbed pane with the tree and the page bar as one navigation-bar page; without a pane
    // (it or the tree could not be made) the plain page bar of the base.
    void CreateShortcutsPane(QWidget* tabbedPane) override;
    // The base's head insertion or removal, then the tree refreshed keeping the selection; the
    // base result.
    int OnHeadCheckChanged(CVyxCtrlCheck* check) override;
    // Keeps the items of a head and its sub-head in step with the base operation (modes 0, 2, 3).
    void SetHeadCaptions(int mode, CKvrNode* head, const QString& rovat, const QString& sorszam) override;
    // Closes the company-data view, then the base reset.
    void EditResetdocument() override;
    // Rebuilds the whole tree (only with a tree and tree refreshes allowed); afterwards the item
    // with the path of `item` (null: of the current selection) is selected when one exists.
    void RefreshTree(QTreeWidgetItem* item = nullptr);

    // The tree widget ("346") and the pane ("372"); null when not created (or already removed).
    CTreeCtrlEx* StructureTreeCtrl() const;
    CTabbedPaneX* Pane() const { return m_pPane.data(); }
    // The tree as the nodes reach it (IStructureTree over opaque item ids, which stay harmless
    // after a rebuild); null without a tree.
    IStructureTree* StructureTree() const;
    // The control an item shows, found again by its control id; null for an item without one,
    // a stale item or a control gone meanwhile.
    CKvrNode* NodeOfItem(QTreeWidgetItem* item) const;
    // The item a node's tree-item field names; null when it names none (any more).
    QTreeWidgetItem* ItemOfNode(const CKvrNode* node) const;
    // Selects the item of the sub-head (or, without one that has an item, of the head) of the
    // node, under the frame's tree-selection lock when a page window with a frame is given.
    // False when neither has an item.
    bool SelectHeadItem(CKvrNode* head, CKvrEditorPageDlg* window = nullptr);
    // The frame that follows the user's selections in the tree (a click or a key); the
    // notification goes only to it. Empty: no one.
    void SetTreeNotify(std::function<void(QTreeWidgetItem*)> notify) { m_treeNotify = std::move(notify); }
    // The page window's hooks of this document: the first head of a shown page selected in the
    // tree, and the page bar's button of a page marked current or not.
    void InstallPageWindowHooks(CKvrEditorPageDlg* window);
    // The company-data view (the company-data fill opens it): whether one is open, and closing
    // it (its back-pointer cleared first).
    bool HasCompanyDataView() const { return HtmlChild() != nullptr; }
    void CloseCompanyDataView();
    // Frees the company-data XML kept in the document's XML tree.
    void FreeCompanyDataXml();
    // Command 32862 on the page: off on the first page while the company-data view is open.
    bool IsDeleteCurrentPageEnabled(int pageIndex) const;
    // The active tab under "LocalSettings3" / "ActiveTab" (one value for all documents); the
    // "Struktúra" tab (0) when none is stored or there is no profile.
    static int StoredActiveTab();
    static void StoreActiveTab(int index);
    // The tree's path key of a "/"-separated path: its non-empty segments URL-decoded, joined
    // by a separator no label holds (a label may hold "/").
    static QString TreePathKey(const QString& path);

    // ---- company-data fill, data transfer, merging, outside hosts

    // What the program gives the commands below (installed at start-up; tests install fakes).
    // An entry left unset counts as failed or cancelled; the two source entries have defaults.
    struct CompanyFormServices
    {
        // Downloads the company's registry data into the file, showing its own messages; false
        // on failure.
        std::function<bool(const QString& number, const QString& path)> downloadCompanyData;
        // The registration-number dialog, started with the number; false when cancelled.
        std::function<bool(QString& number)> askRegistrationNumber;
        // Extracts the company-data stylesheet into the folder; false when it cannot.
        std::function<bool(const QString& folder)> extractStylesheet;
        // Opens the file as the form's company-data view beside the form and links it to the
        // form; the view's child side, or null when nothing opened.
        std::function<platform::CHtmlChild*(CKvrEditorDocCbVb& form, const QString& path, const QString& title)>
            openCompanyDataView;
        // Closes the window of a company-data view already unlinked from the form; unset: the
        // view stays open without its form.
        std::function<void(platform::CHtmlChild* view)> closeCompanyDataView;
        // The kind and form type of a document file (the shell's probe, which shows its own
        // message); false when the file is no document the shell knows.
        std::function<bool(const QString& path, int& kind, int& formType)> getDocType;
        // The open dialog of a source document; empty when cancelled.
        std::function<QString(const QString& title, const QString& filter)> chooseSourceFile;
        // The append dialog titled with the document's title: the files in order; false when
        // it is not closed with OK.
        std::function<bool(const QString& title, QStringList& files)> chooseMergeFiles;
        // Opens a source form document without a window (a company form for kinds 0 and 1,
        // merge sources marked as such); null when it does not open. Default: the document
        // reads the file itself.
        std::function<std::unique_ptr<CKvrEditorDoc>(const QString& path, bool companyForm, bool mergeSource)>
            openFormSource;
        // The filing XML of a document (a source, or with full this form for a contract
        // template), a new parentless root; null when none. Default: the document's own build.
        std::function<XMLNode*(CKvrEditorDoc& document, bool full)> buildFilingXml;
    };
    static void SetCompanyFormServices(CompanyFormServices services);
    static CompanyFormServices& Services();

    // One row of the hint shown with the company-data view, by selection mode (0 none, 1 marking
    // for deletion, 2 marking for reading in).
    struct CompanyDataHint
    {
        const char16_t* settingsValue; // the remembered answer's value name; null = no hint
        const char16_t* title;
        const char16_t* mainInstruction;
        const char16_t* content;
    };
    static const CompanyDataHint& CompanyDataHintTable(int mode);

    // Command 32881: the registration number from the form (or the dialog), the download, the
    // stylesheet, then FileFromPradixXml in selection mode 1. Its rule: form view, writable,
    // designer off, change registration and selection mode not 1.
    void OnFilePradix();
    bool CanFilePradix() const;
    // Reads a company-data file into the form: data sheet filled, file rewritten beside itself
    // with the stylesheet header, the view opened beside the form. False (message shown) when
    // the file cannot be read.
    bool FileFromPradixXml(const QString& path) override;
    // A check box "section.n" of the company-data view: ticked copies that sub-section into the
    // form, unticked removes it. Names without a number above 0 are ignored.
    void OnHtmlClicked(const QString& name, bool checked) override;
    // The company-data view closes: the company-data XML is let go.
    void OnHtmlChildClosed() override;
    // The company-data XML read last; null when no view is open.
    XMLNode* CompanyDataXml() const { return m_pCompanyDataXml.get(); }

    // Name and seat kept equal between the applicant and the company's name and seat sections
    // of company registrations: on the page of the first applicant head (called when the page
    // window shows the document first) or on one page (after an edit).
    void CopyAddressActivity();
    void CopyAddressActivity(CDocPageSettings* page) override;
    void ProcessKerelmezoAdatai(CVyxCtrl* head);
    void ProcessCegnev(CVyxCtrl* head);
    void ProcessCegSzekhelye(CVyxCtrl* head);

    // Command 33132: fills the form from another company form or a contract template. Its
    // rule: form view, writable, designer off.
    void OnDataTransfer();
    bool CanDataTransfer() const;
    // Command 33167: merges document files of the same form type and company form into this
    // one. Its rule: writable.
    void OnMergeDocuments();
    bool CanMergeDocuments() const;
    // The filing XML of a form document of the kind (0, 1, 8) that suits this form; a new root
    // in this document's tree, or null.
    XMLNode* OpenCompanyFormXml(const QString& path, int kind);
    // This document's filing XML with a contract template's request element in place of its
    // own; null (after the message where one is due) when the template does not load or fit.
    XMLNode* FillFromContractTemplate(const QString& path, int origin, int kind);
    // A new file "<folder>/<prefix>%04x.<extension>" made empty and exclusively (number -1: a
    // random one, tried a bounded number of times); empty when none could be made.
    static QString MakeTempFileName(const QString& folder, const QString& extension, const QString& prefix,
                                    int number);

private:
    // ---- structure tree and navigation pane
    void RemoveTree();
    // The rebuild; the item whose path key is the target is selected afterwards.
    void RefreshTreeAt(const QString& targetKey);
    QPointer<CCbVbTreeCtrl> m_pTree;             // owned by the pane while it lives
    std::unique_ptr<CCbVbStructureTree> m_pTreeAdapter;
    QList<QPixmap> m_StateImages;                // strip 358
    QPointer<CTabbedPaneX> m_pPane;
    std::function<void(QTreeWidgetItem*)> m_treeNotify;

    // ---- company-data fill, data transfer, merging, outside hosts
    // Builds the filing XML of this form and writes it with the transfer header to a new
    // temporary file, then reads that file into the form; false when nothing was read.
    bool TransferXml(XMLNode* xml, int readerKind);
    // The registration number typed into the first page's number fields.
    QString ReadRegistrationNumber(bool& fieldFound) const;
    // The view placed beside the form and the hint shown (the view's back-link is set).
    void ShowCompanyDataView(const QString& path, const QString& title);

    struct XmlNodeDeleter
    {
        void operator()(XMLNode* node) const;
    };
    std::unique_ptr<XMLNode, XmlNodeDeleter> m_pCompanyDataXml; // the company-data XML shown in the view
};
