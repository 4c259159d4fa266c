#pragma once

// CLawyer: the legal representatives (lawyers) of the workstation. It lists them in the menu
// "&Jogi képviselők" and in the toolbar combo box 33145, selects, adds, edits and deletes them
// in the common database, keeps this computer's and user's current lawyer in "SelectedItem",
// and writes the current lawyer's data into the open company-registry forms. The program
// keeps one; the forms and the shell are reached only through its ILawyerHost.
//
// The database connection is open only during an operation. Every SQL value is bound; a SQL
// error is shown ("Hiba a jogi képviselők adatainak elérésekor!" with SQLite's text) and the
// operation ends there, the loaded list left as it was.

#include "config/CommonTables.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class ILawyerHost;
class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QWidget;
class XMLNode;
class XMLTree;

class CLawyer : public QObject
{
    Q_OBJECT
public:
    enum Command : int {
        kCmdSelectFirst = 32927, // select lawyer (id − 32927); also the combo entries' data
        kCmdSelectLast = 33026,
        kCmdDeleteFirst = 33027, // delete lawyer (id − 33027)
        kCmdDeleteLast = 33126,
        kCmdNew = 33127,         // "&Új jogi képviselő"
        kCmdDeletePlain = 33134, // "&Jogi képviselő törlése" without lawyers: always disabled
        kCmdCombo = 33145,       // the toolbar combo box
        kCmdOption = 32887,      // the lawyer-data option (the application's)
    };
    // Each id range holds this many entries; lawyers beyond it get no menu entry.
    static constexpr int kRangeSize = 100;
    // The data dialog's result for "Mentés".
    static constexpr int kDialogSave = 57603;

    // No host: nothing is loaded and every command is disabled.
    explicit CLawyer(QObject* parent = nullptr);
    ~CLawyer() override;

    // The host is not owned; it must outlive its use (null: none).
    void SetHost(ILawyerHost* host) { m_host = host; }
    ILawyerHost* Host() const { return m_host; }

    // At start: finds (or makes) this user's "SelectedItem" row and loads the lawyers; with
    // lawyers but no selection the first one becomes current.
    void InitSelection();
    // Loads every lawyer ordered by name; the current one is the first whose _ID is the
    // selected row's SelectedId (none when there is none). False after an error.
    bool LoadLawyers();
    // Refills every installed combo box: the names with the option on (else empty), the
    // current one selected (none without a current lawyer).
    void UpdateLawyerCombo();
    // Puts the combo box 33145 on the toolbar (once; a second call refills it) and fills it.
    // The box, owned by the toolbar.
    QComboBox* InstallCombo(QToolBar* toolbar);
    // A popup menu is about to show: the delete submenu (holding 33027) and the lawyer menu
    // (holding 33127) are refilled. False: the popup is not to be shown.
    bool OnShowPopupMenu(QMenu* popup);
    // Makes the lawyer of the command id current (nothing outside the list), then with the
    // dialog lets the user edit its data; the open forms are updated either way.
    void SelectLawyer(int id, bool showDialog);
    // Command 33127: a new lawyer typed into the data dialog is added when saved.
    void OnNewLawyer();
    // Adds the lawyer of a "jka:JogiKépviselőAdatai" element (read as form 2) and makes it
    // current; an element without a name adds nothing. False when nothing was added.
    bool AddLawyer(const XMLTree& tree, const XMLNode* element);
    // Commands 33027–33126: deletes that lawyer (no question; the selection stays as it is).
    void OnDeleteLawyer(int id);
    // Writes the current lawyer into every open form of types 0–2 and 7 that is not read
    // only, asking first where a filled form would change.
    void UpdateDocuments();

    // Command routing: true when the id is a lawyer command (a disabled one is swallowed).
    bool OnCommand(int id);
    // The command's state; false when the id is no lawyer command.
    bool UpdateCommand(int id, bool& enabled, bool& checked) const;

    // The loaded lawyers and the current one (null outside / without one); valid until the
    // next load.
    int LawyerCount() const;
    const sql::Record* LawyerAt(int position) const;
    const sql::Record* CurrentLawyer() const;
    int CurrentPosition() const { return m_nCurrent; }
    // The selected row's SelectedId (0 before InitSelection).
    std::int64_t SelectedId() const;
    // The current lawyer's element for a form (owned by the caller); null without one.
    XMLNode* CurrentLawyerXml(const XMLTree& tree, int form) const;
    // The lawyer-name text of a menu item: every "&" doubled.
    static QString MenuText(const QString& name);
    // The message of a failed database access.
    static const QString& ErrorText();

    // Runs the data dialog on an element; the dialog's result (kDialogSave for "Mentés").
    // Tests put a script in its place; an empty function restores the dialog.
    using DialogRunner = std::function<int(XMLTree& tree, XMLNode* element, QWidget* parent)>;
    void SetDialogRunner(DialogRunner runner) { m_dialogRunner = std::move(runner); }
    // Where the dynamic menu items send their command (the frame's routing); unset: OnCommand.
    void SetCommandSink(std::function<void(int)> sink) { m_commandSink = std::move(sink); }

private:
    class Connection;
    friend class Connection;
    bool Option() const;
    bool Designer() const;
    void ShowError(const QString& detail) const;
    // Runs a database step; an error is shown with SQLite's text and ends it (false).
    bool Guard(const std::function<bool()>& step);
    int RunDialog(XMLTree& tree, XMLNode* element);
    bool WriteSelectedId(std::int64_t id);
    void FillCombo(QComboBox* box) const;
    void OnComboDropDown();
    QAction* AddCommandItem(QMenu* menu, int id, const QString& text);
    int FindById(std::int64_t id) const;

    ILawyerHost* m_host = nullptr;
    sql::Database m_db;
    CJogiKepviseloTable m_lawyers;
    CSelectedItemTable m_selected;
    int m_nCurrent = -1;
    std::vector<QPointer<QComboBox>> m_combos;
    QPointer<QMenu> m_deleteMenu; // the delete submenu made by the last fill
    DialogRunner m_dialogRunner;
    std::function<void(int)> m_commandSink;
};
