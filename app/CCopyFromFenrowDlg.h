#pragma once

// "Dokumentumok másolása az Morvaneból" (365): shows the document tree of the older document
// program's database "filled.db" (its files lie in "docs/filled" beside it) and copies the chosen
// documents, folders included, into the own or the common documents folder. Form documents take
// their data fields along as metadata: the names join the common database's
// "MetaTypeDescription", the values go into the copy's "Meta.data" entry. The older program's
// database and files are only read.
//
// Opened modally by command 33181 and modelessly by the first-time conversion; a modeless dialog
// joins the main frame's set of open copy dialogs, leaves it when it closes, starts the update
// check then when its flag says so, and deletes itself.

#include "widgets/CAnchorLayout.h"
#include "widgets/CBaseDialogEx.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sql {
class Database;
}

class CCopyFromFenrowDlg : public CBaseDialogEx
{
    Q_OBJECT
public:
    // searchNewVersion: a modeless dialog starts the update check when it closes.
    explicit CCopyFromFenrowDlg(bool searchNewVersion, QWidget* parent = nullptr);
    ~CCopyFromFenrowDlg() override;

    // Sets the modal flag and runs the dialog modally; the dialog's result.
    int DoModal();
    // Shows the dialog modelessly; it deletes itself when closed.
    void ShowModeless();

    // Builds the controls, finds the databases below the search root, selects the first and
    // fills the tree (done once; showing the dialog calls it).
    bool OnInitDialog();
    // A change of the database list's selection: the tree of the selected database.
    void OnSelChangeDatabase();
    // "Keresés": a database chosen in a file dialog joins the list (when its files folder
    // exists) and is shown.
    void OnSearch();
    // "Saját dokumentumok" / "Közös dokumentumok": copies the selected item.
    void OnCopyOwn();
    void OnCopyCommon();
    // The update rule: the common button shown while the main frame offers that folder, the two
    // copy buttons enabled while a database is shown and an item is selected.
    void UpdateControls();

    // "Kilépés" and Escape: a modal dialog ends; a modeless one closes, leaves the main frame's
    // set, starts the update check when asked, and deletes itself.
    void reject() override;

    // The folder searched for databases: the setting "FenrowSearchRoot" of "LocalSettings3", by
    // default the desktop's public folder followed by "Kestrin/" (ends with '/').
    static QString DefaultSearchRoot();
    // The modeless dialog's folder: that of the database named by "DBPath" in section "Filled" of
    // "Fenrow.ini" in the program folder (ends with '/'); empty when the key is missing.
    static QString FenrowIniRoot(const QString& programFolder);
    // Every "filled.db" below the root whose folder holds "docs/filled", in the finder's order.
    static QStringList FindDatabases(const QString& root);
    // Whether a "Filename" of the database may be used: a plain name of the files folder (not
    // empty, no separators, not "." or "..", no NUL).
    static bool IsPlainFileName(const QString& name);
    // The label without trailing known document extensions ("a.doc.pdf" → "a").
    static QString StripDocExtensions(const QString& label);

    // The database shown; empty when none.
    QString m_strDbPath;
    // Set by DoModal.
    bool m_bModal = false;
    // The update check after a modeless dialog closed.
    bool m_bSearchNewVersion = false;
    // The copy's documents that could not be copied ("label (file)"), listed after the copy.
    QStringList m_failed;

    // Replaceable by tests: the folder browser (chosen folder, empty when cancelled), the
    // database file dialog (chosen file, empty when cancelled), the update check, the search
    // root and program folder, and the common database that receives the metadata names
    // (empty: the configuration's).
    std::function<QString(const QString& title, const QString& start)> m_chooseFolder;
    std::function<QString(const QString& start)> m_chooseDatabase;
    std::function<void()> m_searchNewVersion;
    QString m_strSearchRoot;
    QString m_strProgramFolder;
    QString m_strCommonDb;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The tree of the database at m_strDbPath; false after a message said why.
    bool FillTree();
    // The copy into a documents folder (12010 own, 12009 common).
    void CopyTo(int kind);
    // Copies the item (a folder with its children, or a document) into the target folder,
    // walking with an explicit stack.
    void CopyItem(sql::Database& db, QTreeWidgetItem* item, const QString& target);
    // One document item into the folder; a failure joins m_failed.
    void CopyDocument(sql::Database& db, QTreeWidgetItem* item, const QString& folder);
    // The data fields of a form document: names added to the common database, the non-empty
    // values as the bytes of a "Meta.data" entry (empty when none).
    QByteArray TakeFields(sql::Database& db, qint64 treeId);
    void Message(const QString& text, int icon, const QString& content = {});

    bool m_initialised = false;
    bool m_leftFrame = false;
    QComboBox* m_databases = nullptr;
    QPushButton* m_search = nullptr;
    QTreeWidget* m_tree = nullptr;
    QGroupBox* m_copyGroup = nullptr;
    QPushButton* m_copyOwn = nullptr;
    QPushButton* m_copyCommon = nullptr;
    QPushButton* m_cancel = nullptr;
    CAnchorLayout m_layout;
    // The chosen target folder of the copy running; every file must land inside it.
    QString m_strTargetRoot;
};
