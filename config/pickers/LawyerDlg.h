#pragma once

// CLawyerDlg: "A jogi képviselő adatai", one lawyer's data in a property grid. Each value row
// edits one node of the lawyer's element in place; the postal code fills the locality from the
// postal-code list. "Mentés" ends the dialog with 57603, "Kilépés" with IDCANCEL; both commit
// the open edit first. Enter, Esc and the close box do nothing. The placement and the grid's
// column width are kept in "LocalSettings3\LawyerDlg".

#include "widgets/CAnchorLayout.h"
#include "widgets/CBaseDialogEx.h"

#include <QMargins>
#include <QSize>
#include <QString>

#include <set>

class CConfig;
class CMFCPropertyGridCtrlX;
class CMFCPropertyGridPropertyX;
class QPushButton;
class XMLNode;
class XMLTree;

class CLawyerDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    // The element and the tree are the caller's; the element must outlive the dialog.
    CLawyerDlg(XMLTree& tree, XMLNode* element, QWidget* parent = nullptr);
    ~CLawyerDlg() override;

    // Builds the rows and runs the dialog: 57603 for "Mentés", IDCANCEL (2) for "Kilépés".
    int DoModal();
    // Builds the rows, places and sizes the window (DoModal does it; tests call it alone).
    void OnInitDialog();
    // The lists of localities and kinds of public place (theConfig when none is set).
    void SetConfig(CConfig* config) { m_pConfig = config; }

    CMFCPropertyGridCtrlX* Grid() const { return m_pGrid; }
    QPushButton* SaveButton() const { return m_pSave; }
    QPushButton* QuitButton() const { return m_pQuit; }
    // The value row of a caption; null.
    CMFCPropertyGridPropertyX* Row(const QString& caption) const;
    // A row's value differs from the one it was built with, or the postal code set it.
    bool IsModified(const CMFCPropertyGridPropertyX* row) const;

    static QString ProfileSection() { return QStringLiteral("LocalSettings3\\LawyerDlg"); }

    // The grid reports a committed change.
    void OnPropertyChanged(CMFCPropertyGridPropertyX* property);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPropertyGrid();
    // restored: the placement came from the profile (its size stays unless too small).
    void FitHeight(bool restored);
    // False when no stored placement was used.
    bool RestorePlacement();
    void SavePlacement();
    void Finish(int result);
    void UpdateSaveButton();
    // The localities of a postal code, ordered; false when the list cannot be read.
    bool Localities(const QString& code, QStringList& out) const;
    QStringList PlaceKinds() const;
    CConfig* Config() const;
    QString NodeText(const XMLNode* node) const;

    XMLTree& m_tree;
    XMLNode* m_pElement;
    CConfig* m_pConfig = nullptr;
    CMFCPropertyGridCtrlX* m_pGrid = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pQuit = nullptr;
    CAnchorLayout m_anchors;
    std::set<const CMFCPropertyGridPropertyX*> m_marked; // set by the postal code
    bool m_bInitialised = false;
    bool m_bSaved = false; // placement and grid state written
    QMargins m_storedFrame; // the frame's margins as the stored placement noted them
    QSize m_besideGrid;     // the window's size less the grid's: margins and the buttons' row
    int m_nButtonsWidth = 0; // the two buttons side by side with the margins
};
