#pragma once

// "Kitöltött dokumentumok áthelyezése" (334): edits the four data folders of the installation
// (own documents, temporary files, common documents, common database) and whether the own and
// the common documents are copied along. OK is enabled only while some folder differs exactly
// from its current value; the common documents folder counts, and can be edited, only while the
// main frame shows the common documents tree. OK trims each folder and gives it one trailing '/'.

#include "widgets/CBaseDialogEx.h"

#include <QFont>
#include <QString>

class CMFCEditBrowseCtrlX;
class QCheckBox;
class QLabel;
class QPushButton;

class CDocumentsMoveDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    struct Folders
    {
        QString own;
        QString temp;
        QString common;
        QString database;
    };

    // The configuration's folders; the common folder editable while the main frame shows the
    // common documents tree.
    explicit CDocumentsMoveDlg(QWidget* parent = nullptr);
    CDocumentsMoveDlg(const Folders& current, bool commonTreeShown, QWidget* parent = nullptr);

    // True when some folder that counts differs from the current one (case-sensitively).
    bool IsChanged();
    void OnOK();

    // The result, read after OK.
    Folders m_folders;
    bool m_bCopyOwn = true;
    bool m_bCopyCommon = true;

private:
    void Build();
    void TakeFields();
    void UpdateOk();

    Folders m_current;
    bool m_commonShown = false;
    QFont m_boldFont;
    CMFCEditBrowseCtrlX* m_own = nullptr;
    CMFCEditBrowseCtrlX* m_temp = nullptr;
    CMFCEditBrowseCtrlX* m_common = nullptr;
    CMFCEditBrowseCtrlX* m_database = nullptr;
    QCheckBox* m_copyOwn = nullptr;
    QCheckBox* m_copyCommon = nullptr;
    QPushButton* m_ok = nullptr;
};
