#pragma once

// "Dokumentumok összefűzése" (352): builds the ordered list of documents to append to an open
// form document. "Tallózás" offers the own, the common or any folder (menu 353) and adds every
// chosen file that exists to the end of the list (the same file may come twice); the list's
// buttons delete and move rows. OK ("Összefűzés") hands the list over top to bottom.

#include "widgets/CAnchorLayout.h"
#include "widgets/CBaseDialogEx.h"

#include <QString>
#include <QStringList>

#include <functional>

class CVSListBox;
class QLabel;
class QPushButton;
class QToolButton;

class CDocAppendDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    CDocAppendDlg(const QString& targetTitle, QWidget* parent = nullptr);

    // The files the user picked in a folder of the kind (12009, 12010, 12011) starting at the
    // folder; empty when cancelled. The default shows the program's file dialog, several files
    // at a time.
    using FilesChooser = std::function<QStringList(int kind, const QString& folder)>;
    void SetFilesChooser(FilesChooser chooser) { m_chooser = std::move(chooser); }

    // "Tallózás" with a menu item (33169 own, 33168 common, 33170 any folder).
    void OnBrowse(int command);
    void OnOK();

    // The chosen paths in list order, filled on OK.
    QStringList m_result;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList ChooseFiles(int kind, const QString& folder);

    QLabel* m_heading;
    CVSListBox* m_list;
    QToolButton* m_browse;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    CAnchorLayout m_anchors;
    FilesChooser m_chooser;
};
