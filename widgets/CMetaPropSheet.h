#pragma once

// The document-metadata sheet ("Metaadatok"): the values page and the names page over the
// sheet's own metadata handler, each page under a 30-pixel header with its caption.
//
// Modal (DoModal) its buttons are "Mentés" and "Kilépés"; modeless (Create, as a child of its
// owner) only "Alkalmaz" stays, and each apply is also posted to the owner as command 12321,
// after the pages took their values.

#include "widgets/CMFCPropertyPageX.h"
#include "widgets/CMetaGridHandler.h"

class CMetaDataPropPage;
class CMetaDescPropPage;
class QIODevice;
class QPainter;

class CMetaPropSheet : public CMFCPropertySheetX, public CMetaGridHandler
{
    Q_OBJECT
public:
    enum : int
    {
        kHeaderHeight = 30,
        IDC_APPLY = 12321,
    };

    // file: the document's metadata entry as a file (read now, written when the values are
    // applied; not owned, may be null). commonDbPath: where the known names are (empty: the
    // configuration's common database).
    explicit CMetaPropSheet(QIODevice* file = nullptr, QWidget* parent = nullptr, const QString& commonDbPath = {});

    // Runs the sheet modally; the dialog's result.
    int DoModal();
    // Shows the sheet modeless as a child of the owner, filling it.
    bool Create(QWidget* owner);
    bool IsModeless() const { return m_bModeless; }

    // Reads the document's metadata into the values page (values typed and not applied for the
    // document shown before are dropped); when it holds names the installation lacks, the names
    // page becomes active, modified, and shows the notice; otherwise the values page is active.
    bool ReadFromDocument(const QString& path);
    // Shows no document: every value emptied (as a read empties them first, values typed and not
    // applied too) on the values page; names only that document held leave both pages.
    void ClearDocument();

    // The document holds names the installation lacks.
    bool DocumentDiffers() const { return m_bDocumentDiffers; }
    CMetaDataPropPage* ValuesPage() const { return m_pValuesPage; }
    CMetaDescPropPage* NamesPage() const { return m_pNamesPage; }

    // Draws a page's header into the rectangle: a raised panel with the page's caption.
    virtual void OnDrawPageHeader(QPainter& painter, int page, QRect rect) const;
    static QString PageHeaderCaption(int page);

    // The named message "WM_COMMAND" the owner receives (wParam: the command id).
    static int CommandMessage();

signals:
    // The owner's command, at the moment it is posted.
    void ownerCommand(int id);

protected:
    // The first show: start page and button captions.
    void showEvent(QShowEvent* event) override;
    // Enter while a grid value is being edited ends that edit; the sheet stays open.
    void keyPressEvent(QKeyEvent* event) override;
    virtual bool OnInitDialog();
    // A command of the sheet's buttons; modeless, Apply is also posted to the owner.
    virtual bool OnCommand(int id);

private:
    void AddHeader(QWidget* page, int index);
    // The names of the rows the installation lacks (read from the document shown).
    QStringList DocumentOnlyNames();

    CMetaDataPropPage* m_pValuesPage = nullptr;
    CMetaDescPropPage* m_pNamesPage = nullptr;
    bool m_bDocumentDiffers = false;
    bool m_bModeless = false;
    bool m_bInitDone = false;
};
