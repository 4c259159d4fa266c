#pragma once

// The list dialog: the rows of one pick list of the definitions database in a report list
// (control "11065"), with a type-ahead field ("11125"). Columns, captions, widths, sort order and
// output format come from the list's definition rows. Modal (DoModal, ended by a pick) or a
// modeless popup beside a form field that posts "RM_LISTDIALOGMESSAGE" to its parent on a pick.
// Sort order and placement are kept per list under "LocalSettings3\ListDlg<id>" (+ "T").

#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"
#include "widgets/CAnchorLayout.h"
#include "widgets/CBaseDialogEx.h"

#include <QHash>
#include <QPointer>
#include <QRect>

#include <functional>

class CConfig;
class CMFCListCtrlX;
class QLineEdit;

class CListDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    enum : int { IDD = 214, IDC_LIST = 11065, IDC_EDIT = 11125 };

    // config null: the program's configuration (theConfig).
    CListDlg(QWidget* parent, int listId, CConfig* config = nullptr);
    ~CListDlg() override;

    // Set by the opener before the window is created.
    int m_nOwnerTag = 0; // the message's wParam; 38 makes the type-ahead search column 0
    sql::Filter m_filter; // which rows of the data table; never SQL text
    QRect m_rcAnchor; // the field (screen coordinates) a modal dialog is placed beside; empty: none
    QString m_strOutFormat; // empty at start-up: the list's own
    // Column visibility for this dialog only, by ColDescription row; overrides the definition.
    QHash<int, bool> m_columnVisible;

    // Results and state.
    QString m_strResult;
    int m_nVisibleColumns = 0;
    bool m_bModal = false;
    int m_nListId = 0;
    QString m_strProfileKey;

    // Modal run: fills the dialog, places it, and runs until a pick (QDialog::Accepted) or close.
    int DoModal();
    // Modeless: fills the dialog (a child of the parent without a title bar) and shows it.
    void Create();
    // Writes the sort (and, for a modal dialog without anchor, the placement) to the profile and
    // ends the window; a modeless dialog deletes itself afterwards.
    void DestroyWindow();

    CMFCListCtrlX* List() const { return m_wndList; }
    QLineEdit* FilterEdit() const { return m_edit; }

    // The output format applied to a row: "%N" is the text of column N (empty beyond the
    // columns), "%" before any other character gives "%" and drops that character, a final "%"
    // stays; everything else is copied.
    static QString FormatOutput(const QString& format, const std::function<QString(int)>& columnText);
    // The top-left corner of a dialog of the size placed beside the anchor: 5 pixels below it
    // when the room above is too small, else 5 above; left-aligned with it when the anchor's
    // right edge is left of the dialog's width, else right-aligned.
    static QPoint PlaceBesideAnchor(const QRect& anchor, const QSize& dialog);

    // The type-ahead (what typing into "11125" does).
    void OnFilterChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitDialog();
    void FillRows(int sortColumn, bool ascending);
    void FitToContents();
    int ListHeightFor(int rows) const;
    void OnSelectionChanged();
    void SaveSettings();

    CConfig* m_pConfig;
    QPointer<QWidget> m_pParent;
    CListDefinitionTbl m_tblList;
    CColumnDefinitionTbl m_tblColumns;
    sql::Table m_tblData;
    CAnchorLayout m_layout;
    CMFCListCtrlX* m_wndList = nullptr;
    QLineEdit* m_edit = nullptr;
    bool m_bNotify = true;
    bool m_bInitialised = false;
    bool m_bSaved = false;
    int m_nMargin = 0;
};
