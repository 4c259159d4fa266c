#pragma once

// "Útvonal megadása" (386): asks for the common database folder and the common documents folder
// when the configuration has none. Each folder is a browse edit, enabled only while its folder
// is still empty; the notice below tells what rights the folders need. OK gives each folder a
// trailing '/', Cancel empties both (the configuration then stops with its error code).

#include "widgets/CBaseDialogEx.h"

#include <QFont>
#include <QString>

class CMFCEditBrowseCtrlX;
class CConfig;
class QLabel;
class QTextEdit;

class CSetupDirDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    explicit CSetupDirDlg(QWidget* parent = nullptr);

    // Reads "CommonDb" and "CommonDocuments" of section "Databases" from the common ini file;
    // without noDefaults an unset folder gets its default (the system's common documents folder
    // + "KvrEditor_v3/", and that + "Dokumentumok/"). Returns true.
    bool Init(bool noDefaults, const QString& commonIniPath);

    // Builds the controls from the two folders (call before exec; exec calls it when needed).
    void OnInitDialog();
    void OnOK();
    void OnCancel();

    // Installs the dialog as the configuration's setup dialog: it starts with the folders the
    // configuration proposes and hands back what the user confirmed.
    static void Install(CConfig& config, QWidget* parent);

    QString m_strCommonDb;
    QString m_strCommonDocuments;

    // The fixed notice (RTF) shown in the rich-edit control.
    static QByteArray NoticeRtf();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeFields();
    void PutFields();

    bool m_initialised = false;
    QFont m_boldFont;
    QLabel* m_labelDb = nullptr;
    QLabel* m_labelDocs = nullptr;
    CMFCEditBrowseCtrlX* m_editDb = nullptr;
    CMFCEditBrowseCtrlX* m_editDocs = nullptr;
    QTextEdit* m_notice = nullptr;
};
