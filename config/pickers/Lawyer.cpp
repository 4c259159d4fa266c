// The legal representatives: selection, menus, combo boxes, the database rows and the open
// forms.

#include "config/pickers/Lawyer.h"

#include "config/pickers/LawyerDlg.h"
#include "config/pickers/LawyerHost.h"
#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <sqlite3.h>

namespace {

// The combo box of the toolbar: the list is read again before it drops down.
class CLawyerCombo : public QComboBox
{
public:
    CLawyerCombo(QWidget* parent, std::function<void()> beforePopup)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {
    }
    // The callback runs before the base class opens the list, so the items it changes are the ones
    // that drop down. An empty callback is skipped, since calling an empty std::function throws.
    void showPopup() override
    {
        if (m_beforePopup)
            m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

// The columns of a table in the order of its field list, read by name: a table whose physical
// columns stand in another order is still read right.
QString LawyerSelectSql(const QString& table, const sql::FieldList& fields)
{
    // Because the columns are named in field-list order, a field's index is also its position in
    // the result. The calls to getValue(0), which read the key, depend on that.
    return QStringLiteral("select ") + fields.getNames() + QStringLiteral(" from ") + sql::QuoteIdentifier(table);
}

// The items of menus 296 (with lawyers: the delete submenu with its placeholder) and 297
// (without: a plain delete item that is always disabled).
struct LawyerMenuItem
{
    int menu;
    const char16_t* text;
    int command;
    bool submenu; // the item opens a submenu holding the command as its placeholder
};

// The command ids double as markers. OnShowPopupMenu knows the lawyer menu by kCmdNew and the
// delete submenu by kCmdDeleteFirst, so both menus must list kCmdNew and the submenu must start
// with its placeholder, or a popup would not be recognised the next time it shows.
const LawyerMenuItem kLawyerMenus[] = {
    {296, u"&Új jogi képviselő", CLawyer::kCmdNew, false},
    {296, u"&Jogi képviselő törlése", CLawyer::kCmdDeleteFirst, true},
    {297, u"&Új jogi képviselő", CLawyer::kCmdNew, false},
    {297, u"&Jogi képviselő törlése", CLawyer::kCmdDeletePlain, false},
};

bool LawyerMenuHolds(const QMenu* menu, int id)
{
    // Actions without data, such as separators, are passed over by the isValid() test; toInt()
    // alone would read them as id 0.
    for (const QAction* action : menu->actions())
        if (action->data().isValid() && action->data().toInt() == id)
            return true;
    return false;
}

// The text of a record's column; empty for null or a missing column.
QString LawyerColumnText(const sql::Record* record, const QString& column)
{
    const sql::Value* v = record ? record->getValue(column) : nullptr;
    return v && !v->isNull() ? v->text() : QString();
}

// Names the head and the lawyer block by the form type. Every head carries its prefix.
struct LawyerFormBlocks
{
    QString head;       // the head that tells whether the form holds data
    QString blockHead;  // the head holding the lawyer block
    QString blockPath;  // the path below it (empty: the head is the block)
};

// Returns false for any type not listed and leaves out untouched; UpdateDocuments then skips the
// form. Only type 7 has a blockPath, because its lawyer block lies inside another head; for types
// 0 to 2 the head found is itself the block.
bool LawyerBlocksOf(int type, LawyerFormBlocks& out)
{
    switch (type) {
    case 0: out = {QStringLiteral("ck:KérelmezőAdatai"), QStringLiteral("jka:JogiKépviselőAdatai"), {}}; return true;
    case 1: out = {QStringLiteral("ca:CégAzonosító"), QStringLiteral("jka:JogiKépviselőAdatai"), {}}; return true;
    case 2: out = {QStringLiteral("nk:Elnevezése"), QStringLiteral("jka:JogiKépviselőAdatai"), {}}; return true;
    case 7:
        out = {QStringLiteral("cgt:CgtÜgyAdatai"), QStringLiteral("cgt:BenyújtóFélAdatai"),
               QStringLiteral("cg:JogiKépviselőAdatai")};
        return true;
    default: return false;
    }
}

// Null means the form has no such head, or the head has nothing at the path. Callers must test for
// it. The node returned is owned by the caller.
std::unique_ptr<ILawyerFormNode> LawyerFindBlock(ILawyerForm& form, const LawyerFormBlocks& blocks)
{
    std::unique_ptr<ILawyerFormNode> head = form.FindFirstHead(blocks.blockHead);
    if (!head || blocks.blockPath.isEmpty())
        return head;
    return head->FindByXmlPath(blocks.blockPath);
}

} // namespace

// Opens the connection for an operation unless one is open; closes what it opened.
class CLawyer::Connection
{
public:
    // Instances may nest. AddLawyer holds one while it calls LoadLawyers, whose own instance finds
    // the database open, leaves m_opened false and so closes nothing; only the outermost one ends
    // the connection.
    explicit Connection(CLawyer& lawyer) : m_lawyer(lawyer)
    {
        if (lawyer.m_db.isOpen())
            return;
        const QString path = lawyer.m_host ? lawyer.m_host->CommonDbPath() : QString();
        // A missing file is not made anew here: that is the start-up's work.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw CThrownText(platform::FormatW(u"A közös adatbázis nem található: '%s'", path));
        lawyer.m_db.open(path);
        m_opened = true;
        // SQLite keeps collations per connection, so this is repeated at each opening. LoadLawyers
        // orders by STRINGCOMP and its query would fail without it.
        lawyer.m_db.RegisterStringComp(false);
        // Another workstation may be writing: wait a little before giving up.
        sqlite3_busy_timeout(lawyer.m_db.getHandle(), 2000);
        // A column missing from an old layout is an error, never read as the text of its name.
        sqlite3_db_config(lawyer.m_db.getHandle(), SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
        // sqlite3_db_config is variadic, so no prototype converts its arguments. The typed null
        // makes sure that an int pointer is what gets passed.
        sqlite3_db_config(lawyer.m_db.getHandle(), SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
        // Both tables outlive the connection, so they only borrow its handle. The destructor takes
        // it back before closing, or they would keep a pointer to a closed database.
        lawyer.m_lawyers.setHandle(lawyer.m_db.getHandle());
        lawyer.m_selected.setHandle(lawyer.m_db.getHandle());
    }
    ~Connection()
    {
        if (!m_opened)
            return;
        m_lawyer.m_lawyers.setHandle(nullptr);
        m_lawyer.m_selected.setHandle(nullptr);
        m_lawyer.m_db.close();
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    CLawyer& m_lawyer;
    bool m_opened = false;
};

// The step creates its Connection inside the function it passes. When something throws, unwinding
// closes that connection before the handler runs, so an outermost step does not keep the database
// open while the error dialog waits for the user. A plain false from the step is passed on without
// a message.
bool CLawyer::Guard(const std::function<bool()>& step)
{
    try {
        return step();
    } catch (const CThrownText& e) {
        ShowError(e.Text());
    } catch (const sql::Exception& e) {
        ShowError(e.message());
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

CLawyer::CLawyer(QObject* parent) : QObject(parent), m_lawyers(nullptr), m_selected(nullptr) {}

CLawyer::~CLawyer() = default;

const QString& CLawyer::ErrorText()
{
    static const QString text = QStringLiteral("Hiba a jogi képviselők adatainak elérésekor!");
    return text;
}

void CLawyer::ShowError(const QString& detail) const
{
    // Traced before the services are asked for, so the detail is recorded even when there is
    // nothing to show a dialog with.
    TracePrint(u"CLawyer: %s", detail);
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = ErrorText();
    params.expandedText = detail;
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    services->TaskDialog(params);
}

bool CLawyer::Option() const
{
    return m_host && m_host->LawyerOption();
}

bool CLawyer::Designer() const
{
    return m_host && m_host->DesignerMode();
}

// Qt takes a single "&" in a menu text as the mark of a shortcut letter and does not draw it. "Kis
// & Nagy" becomes "Kis && Nagy", which the menu shows with one "&".
QString CLawyer::MenuText(const QString& name)
{
    QString text = name;
    return text.replace(u'&', QStringLiteral("&&"));
}

int CLawyer::LawyerCount() const
{
    return m_lawyers.recordCount();
}

const sql::Record* CLawyer::LawyerAt(int position) const
{
    // The cast only lets a const method reach getRecord. The pointer returned refers to a record
    // of the loaded table, so it must not be kept across LoadLawyers, which replaces that table.
    return const_cast<CJogiKepviseloTable&>(m_lawyers).getRecord(position);
}

const sql::Record* CLawyer::CurrentLawyer() const
{
    return m_nCurrent >= 0 ? LawyerAt(m_nCurrent) : nullptr;
}

// 0 stands for no selection, whether the row is absent or holds 0, as a newly made row does.
// LoadLawyers therefore looks up only ids from 1 upwards.
std::int64_t CLawyer::SelectedId() const
{
    const sql::Record* row = const_cast<CSelectedItemTable&>(m_selected).getTopRecord();
    const sql::Value* v = row ? row->getValue(QStringLiteral("SelectedId")) : nullptr;
    return v ? v->asInteger() : 0;
}

// Turns a stored key into a position in the list as it is loaded now. Positions shift when lawyers
// are added, deleted or sorted anew, while keys do not. Records with a null key are passed over,
// and -1 means the id is not in the list.
int CLawyer::FindById(std::int64_t id) const
{
    for (int i = 0; i < LawyerCount(); ++i) {
        const sql::Value* v = LawyerAt(i)->getValue(0);
        if (v && !v->isNull() && v->asInteger() == id)
            return i;
    }
    return -1;
}

XMLNode* CLawyer::CurrentLawyerXml(const XMLTree& tree, int form) const
{
    const sql::Record* current = CurrentLawyer();
    return current ? CJogiKepviseloTable::RecordToXml(tree, current, form) : nullptr;
}

void CLawyer::InitSelection()
{
    CTraceScope scope(u"CLawyer::InitSelection");
    // Without a path there is nothing to load, and the method leaves quietly. Going on would make
    // Connection throw and show an error at every start.
    if (!m_host || m_host->CommonDbPath().isEmpty())
        return;
    const bool ready = Guard([&]() -> bool {
        Connection connection(*this);
        const QString computer = m_host->ComputerName();
        const QString user = m_host->UserName();
        const sql::Filter filter = CSelectedItemTable::ThisUserFilter(computer, user);
        const QString select = LawyerSelectSql(CSelectedItemTable::TableName(), CSelectedItemTable::Fields())
                               + QStringLiteral(" where ") + filter.text() + QStringLiteral(" order by \"_ID\"");
        CSelectedItemTable selected(m_db.getHandle());
        selected.query(select, filter.params());
        if (selected.recordCount() == 0) {
            // Field 0, the key, is left unset here. The query is repeated after the insert so that
            // the row kept in m_selected is the stored one, which later updates can address.
            sql::Record row(&CSelectedItemTable::Fields());
            row.setString(1, computer);
            row.setString(2, user);
            row.setInteger(3, 0);
            row.setBool(4, false);
            selected.addRecord(&row);
            selected.query(select, filter.params());
        }
        // m_selected must be in place before LoadLawyers runs, because that method takes the
        // current lawyer from SelectedId().
        m_selected = selected;
        m_selected.setHandle(m_db.getHandle());
        LoadLawyers();
        return true;
    });
    if (!ready)
        return;
    // Runs after the step has closed its connection; SelectLawyer opens its own. With a stored id
    // of 0 and three lawyers, command 32927 gives position 0. A stored id of 12 whose lawyer has
    // been deleted is still at least 1, so no other lawyer is chosen in its place and there is no
    // current one.
    if (SelectedId() < 1 && LawyerCount() > 0)
        SelectLawyer(kCmdSelectFirst, false);
}

bool CLawyer::LoadLawyers()
{
    if (!m_host)
        return false;
    return Guard([&]() -> bool {
        Connection connection(*this);
        // Loaded into a copy first: a failed load leaves the list as it was.
        CJogiKepviseloTable fresh(m_db.getHandle());
        // The key as second sort column gives lawyers of the same name a fixed order, so a
        // position means the same lawyer from one load to the next while the rows are unchanged.
        fresh.query(LawyerSelectSql(CJogiKepviseloTable::TableName(), CJogiKepviseloTable::Fields())
                    + QStringLiteral(" order by \"Nev\" collate STRINGCOMP, \"_ID\""));
        m_lawyers = fresh;
        m_lawyers.setHandle(m_db.getHandle());
        const std::int64_t selected = SelectedId();
        // The position is worked out again at each load, since the sort may have moved the current
        // lawyer. An id no longer in the table gives -1.
        m_nCurrent = selected >= 1 ? FindById(selected) : -1;
        return true;
    });
}

void CLawyer::FillCombo(QComboBox* box) const
{
    // Clearing and filling would otherwise emit index changes that look like a choice to anything
    // listening to the box.
    const QSignalBlocker block(box);
    box->clear();
    if (Option()) {
        // The entries are not limited to kRangeSize. The entry at position 100 carries 32927 + 100
        // = 33027, which as a command would be the first delete id, so this data may go only to
        // SelectLawyer and not to OnCommand.
        for (int i = 0; i < LawyerCount(); ++i)
            box->addItem(LawyerColumnText(LawyerAt(i), QStringLiteral("Nev")), kCmdSelectFirst + i);
    }
    box->setCurrentIndex(Option() ? m_nCurrent : -1);
    bool enabled = false;
    bool checked = false;
    UpdateCommand(kCmdCombo, enabled, checked);
    box->setEnabled(enabled);
    box->update();
}

void CLawyer::UpdateLawyerCombo()
{
    // The toolbars own the boxes and may be destroyed first. Entries whose box is gone are dropped
    // here, so the loop never hands FillCombo a null pointer.
    std::erase_if(m_combos, [](const QPointer<QComboBox>& box) { return box.isNull(); });
    for (const QPointer<QComboBox>& box : m_combos)
        FillCombo(box.data());
}

// The result of the load is not needed: after an error the old list is still there, and the boxes
// are filled from it.
void CLawyer::OnComboDropDown()
{
    LoadLawyers();
    UpdateLawyerCombo();
}

QComboBox* CLawyer::InstallCombo(QToolBar* toolbar)
{
    if (!toolbar)
        return nullptr;
    // The command number is the object name by which a second call finds the box. Looking it up
    // first keeps the box from being added, connected and registered in m_combos twice.
    auto* box = toolbar->findChild<QComboBox*>(QString::number(kCmdCombo), Qt::FindDirectChildrenOnly);
    if (!box) {
        QPointer<CLawyer> self(this);
        box = new CLawyerCombo(toolbar, [self] {
            if (self)
                self->OnComboDropDown();
        });
        box->setObjectName(QString::number(kCmdCombo));
        box->setEditable(false); // a drop-down list
        box->setFixedWidth(200);
        box->setToolTip(QStringLiteral("Jogi képviselők"));
        box->setStatusTip(QStringLiteral("Aktuális jogi képviselő"));
        box->setAccessibleName(QStringLiteral("Aktuális jogi képviselő"));
        QAction* action = toolbar->addWidget(box);
        action->setData(int(kCmdCombo));
        // activated is emitted only when the user picks an entry, not when FillCombo sets the
        // index, so refilling does not select a lawyer again. The choice goes straight to
        // SelectLawyer, without the data dialog.
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            const QVariant data = box->itemData(index);
            if (data.isValid())
                SelectLawyer(data.toInt(), false);
        });
        m_combos.emplace_back(box);
    }
    FillCombo(box);
    toolbar->update();
    return box;
}

QAction* CLawyer::AddCommandItem(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    bool enabled = false;
    bool checked = false;
    UpdateCommand(id, enabled, checked);
    action->setEnabled(enabled);
    // Only the current lawyer's entry carries a mark (the others show no empty box).
    if (id >= kCmdSelectFirst && id <= kCmdSelectLast && checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    QPointer<CLawyer> self(this);
    connect(action, &QAction::triggered, this, [self, id] {
        if (!self)
            return;
        // The sink is looked up when the item is triggered, so one set after the menu was filled
        // is still used.
        if (self->m_commandSink)
            self->m_commandSink(id);
        else
            self->OnCommand(id);
    });
    return action;
}

bool CLawyer::OnShowPopupMenu(QMenu* popup)
{
    if (!popup)
        return true;
    // Both markers are read before anything is cleared, as clearing removes them. A popup with
    // neither returns before the database is touched.
    const bool isDelete = LawyerMenuHolds(popup, kCmdDeleteFirst);
    const bool isLawyerMenu = LawyerMenuHolds(popup, kCmdNew);
    if (!isDelete && !isLawyerMenu)
        return true; // another menu: nothing read, nothing changed
    LoadLawyers();
    const bool customizing = m_host && m_host->ToolbarCustomizing();
    const int count = LawyerCount();
    const int listed = std::min(count, kRangeSize); // each id range ends after 100 entries
    if (isDelete) {
        if (customizing || count == 0)
            return false;
        // The refill starts again at kCmdDeleteFirst, so the submenu keeps the marker by which its
        // next showing is recognised.
        popup->clear();
        if (Option())
            for (int i = 0; i < listed; ++i)
                AddCommandItem(popup, kCmdDeleteFirst + i, MenuText(LawyerColumnText(LawyerAt(i), QStringLiteral("Nev"))));
    }
    // A delete submenu stops here, because it now holds only delete commands. What follows
    // rebuilds the lawyer menu.
    if (!LawyerMenuHolds(popup, kCmdNew))
        return true;
    if (customizing)
        return false;
    popup->clear();
    // QMenu::clear() removes actions but does not delete submenus, which remain children of the
    // popup. Without this, one more submenu would be left behind at each showing. deleteLater()
    // puts the deletion off until control is back in the event loop.
    if (m_deleteMenu)
        m_deleteMenu->deleteLater();
    const bool withLawyers = Option() && count > 0;
    const int source = withLawyers ? 296 : 297;
    for (const LawyerMenuItem& item : kLawyerMenus) {
        if (item.menu != source)
            continue;
        const QString text = QString::fromUtf16(item.text);
        if (!item.submenu) {
            AddCommandItem(popup, item.command, text);
            continue;
        }
        QMenu* sub = popup->addMenu(text);
        sub->setObjectName(QStringLiteral("MenuJogikepviselotorlese"));
        AddCommandItem(sub, item.command, text);
        // The submenu is filled as it is about to show, as every popup is.
        QPointer<QMenu> guard(sub);
        // A slot of aboutToShow cannot stop the menu from opening. When the refill says not to
        // show it, the hiding is queued with a zero timer and happens after the menu has come up.
        // The guards cover a submenu deleted in the meantime.
        connect(sub, &QMenu::aboutToShow, this, [this, guard] {
            if (guard && !OnShowPopupMenu(guard))
                QTimer::singleShot(0, guard, [guard] {
                    if (guard)
                        guard->hide();
                });
        });
        m_deleteMenu = sub;
    }
    if (withLawyers) {
        popup->addSeparator();
        for (int i = 0; i < listed; ++i)
            AddCommandItem(popup, kCmdSelectFirst + i, MenuText(LawyerColumnText(LawyerAt(i), QStringLiteral("Nev"))));
    }
    return true;
}

// Needs the row that InitSelection found or made. Without it the exception ends in Guard, which
// shows it and returns false.
bool CLawyer::WriteSelectedId(std::int64_t id)
{
    return Guard([&]() -> bool {
        Connection connection(*this);
        sql::Record* row = m_selected.getTopRecord();
        if (!row)
            throw CThrownText(QStringLiteral("SelectedItem: this user's row is missing"));
        row->setInteger(QStringLiteral("SelectedId"), id);
        m_selected.updateRecord(row);
        return true;
    });
}

int CLawyer::RunDialog(XMLTree& tree, XMLNode* element)
{
    QWidget* parent = m_host ? m_host->DialogParent() : nullptr;
    if (m_dialogRunner)
        return m_dialogRunner(tree, element, parent);
    CLawyerDlg dialog(tree, element, parent);
    return dialog.DoModal();
}

// The menu commands come here with the dialog and the combo box without it. In both cases the
// lawyer becomes current and its id is stored first, so leaving the dialog without saving does not
// undo the selection.
void CLawyer::SelectLawyer(int id, bool showDialog)
{
    CTraceScope scope(u"CLawyer::SelectLawyer", u"Params: %d", id);
    const int position = id - kCmdSelectFirst;
    if (position < 0 || position >= LawyerCount())
        return;
    m_nCurrent = position;
    const sql::Value* key = LawyerAt(position)->getValue(0);
    const std::int64_t lawyerId = key ? key->asInteger() : 0;
    WriteSelectedId(lawyerId);
    if (!showDialog) {
        UpdateLawyerCombo();
        UpdateDocuments();
        return;
    }
    // The dialog edits this element in place and the tree belongs to this call, so the loaded
    // record stays unchanged until the user saves.
    XMLTree tree(nullptr, true);
    XMLNode* element = CJogiKepviseloTable::RecordToXml(tree, LawyerAt(position), 2);
    const int result = RunDialog(tree, element);
    QString name;
    tree.GetText(element, name, u"nev:Név");
    // The list may have been read again while the dialog was open: the lawyer is found by id.
    const int now = FindById(lawyerId);
    // A blank name or a lawyer no longer in the list makes the save a no-op. The list is not
    // sorted again after an update, so a renamed lawyer keeps its position until the next load.
    if (result == kDialogSave && !name.trimmed().isEmpty() && now >= 0) {
        Guard([&]() -> bool {
            Connection connection(*this);
            sql::Record* record = m_lawyers.getRecord(now);
            CJogiKepviseloTable::XmlToRecord(tree, element, *record, 2);
            m_lawyers.updateRecord(record);
            return true;
        });
    }
    tree.DeleteNode(element);
    UpdateLawyerCombo();
    UpdateDocuments();
}

void CLawyer::OnNewLawyer()
{
    XMLTree tree(nullptr, true);
    // Without a record the element is made with no lawyer's data, which gives the dialog its blank
    // form. It is deleted below whether or not it was saved.
    XMLNode* element = CJogiKepviseloTable::RecordToXml(tree, nullptr, 2);
    if (RunDialog(tree, element) == kDialogSave)
        AddLawyer(tree, element);
    tree.DeleteNode(element);
}

bool CLawyer::AddLawyer(const XMLTree& tree, const XMLNode* element)
{
    CTraceScope scope(u"CLawyer::AddLawyer");
    if (!m_host || !element)
        return false;
    sql::Record record(&CJogiKepviseloTable::Fields());
    CJogiKepviseloTable::XmlToRecord(tree, element, record, 2);
    // A lawyer without a name is never stored (the name is the one required column).
    if (LawyerColumnText(&record, QStringLiteral("Nev")).trimmed().isEmpty())
        return false;
    const bool added = Guard([&]() -> bool {
        Connection connection(*this);
        // The key is cleared so that none is taken over from the element. The new row's id is read
        // back at once, before another insert on this connection could change it.
        record.setNull(0);
        m_lawyers.addRecord(&record);
        const std::int64_t id = m_lawyers.lastInsertRowId();
        // The selection is stored before the reload, since LoadLawyers finds the current lawyer
        // through it. The new lawyer may land anywhere in the name order, so its position is not
        // known until then.
        if (sql::Record* row = m_selected.getTopRecord()) {
            row->setInteger(QStringLiteral("SelectedId"), id);
            m_selected.updateRecord(row);
        }
        LoadLawyers();
        return true;
    });
    if (!added)
        return false;
    UpdateLawyerCombo();
    UpdateDocuments();
    return true;
}

void CLawyer::OnDeleteLawyer(int id)
{
    CTraceScope scope(u"CLawyer::OnDeleteLawyer", u"Params: %d", id);
    // The id carries a position, not a key, and means the right lawyer only against the list from
    // which the menu was filled. Command 33029 is position 2, the third lawyer.
    const int position = id - kCmdDeleteFirst;
    if (position < 0 || position >= LawyerCount())
        return;
    const sql::Value* key = LawyerAt(position)->getValue(0);
    if (!key || key->isNull())
        return;
    const std::int64_t lawyerId = key->asInteger();
    Guard([&]() -> bool {
        Connection connection(*this);
        m_lawyers.deleteRecords(sql::Filter::Equals(QStringLiteral("_ID"), lawyerId));
        // Deleting the current lawyer leaves its id in the selected row. The reload does not find
        // it and sets the position to -1, so the combo boxes show no choice. The open forms are
        // not rewritten here.
        LoadLawyers();
        return true;
    });
    UpdateLawyerCombo();
}

void CLawyer::UpdateDocuments()
{
    CTraceScope scope(u"CLawyer::UpdateDocuments");
    if (!m_host)
        return;
    for (const std::unique_ptr<ILawyerForm>& form : m_host->OpenForms()) {
        const int type = form->FormDocType();
        LawyerFormBlocks blocks;
        if (!LawyerBlocksOf(type, blocks) || form->IsReadOnly())
            continue;
        XMLTree* tree = form->Xml();
        if (!tree)
            continue;
        // Chooses the element's layout. A form of type 1 at version 3.18.1 gets 1, the same type
        // at an older version gets 0, and type 7 gets 0 at any version.
        const int elementForm =
            type <= 2 && CompareVersions(form->Version(), QStringLiteral("3.18.1")) >= 0 ? 1 : 0;
        if (!form->IsSaved()) {
            std::unique_ptr<ILawyerFormNode> head = form->FindFirstHead(blocks.head);
            // An empty form has nothing to lose and is filled without a question.
            if (head && !head->IsEmpty()) {
                std::unique_ptr<ILawyerFormNode> block = LawyerFindBlock(*form, blocks);
                if (!block)
                    continue;
                // Both sides are built as elements of the form's tree and compared as text. They
                // are only temporary and must both be deleted before any of the exits below. With
                // no current lawyer, an element made without a record takes its place.
                XMLNode* mine = CurrentLawyerXml(*tree, elementForm);
                if (!mine)
                    mine = CJogiKepviseloTable::RecordToXml(*tree, nullptr, elementForm);
                XMLNode* present = block->BuildXML(*tree);
                QString a;
                QString b;
                tree->ToString(mine, a, {}, {}, -1);
                if (present)
                    tree->ToString(present, b, {}, {}, -1);
                tree->DeleteNode(mine);
                if (present)
                    tree->DeleteNode(present);
                if (a == b)
                    continue;
                platform::IAppServices* services = platform::AppServices();
                // Where the question cannot be put, the filled form is left as it is, just as
                // after a "no".
                if (!services)
                    continue;
                platform::TaskDialogParams params;
                params.title = services->DisplayName();
                params.mainInstruction =
                    platform::FormatW(u"Módosíthatók a jogi képviselő adatai a(z) \"%s\" dokumentumban?", form->Title());
                params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
                params.icon = platform::TD_QUESTION_ICON;
                if (services->TaskDialog(params).button != platform::IDYES)
                    continue;
            }
        }
        XMLNode* element = CurrentLawyerXml(*tree, elementForm);
        if (!element)
            element = CJogiKepviseloTable::RecordToXml(*tree, nullptr, elementForm);
        if (std::unique_ptr<ILawyerFormNode> block = LawyerFindBlock(*form, blocks)) {
            block->SetFromXML(*tree, element);
            block->CheckXml();
        }
        // The name is read from the element, so the repaint has to come before the element is
        // deleted.
        form->RepaintIfShown(element->GetName());
        tree->DeleteNode(element);
    }
}

// checked is reset for every id, but enabled is written only for ids handled here. Callers
// initialise it and look at the result first. With three lawyers, 32929 is position 2 and can be
// enabled, while 32930 is position 3 and cannot.
bool CLawyer::UpdateCommand(int id, bool& enabled, bool& checked) const
{
    const bool usable = Option() && !Designer();
    const int count = LawyerCount();
    checked = false;
    if (id >= kCmdSelectFirst && id <= kCmdSelectLast) {
        const int position = id - kCmdSelectFirst;
        enabled = position < count && usable && count < kRangeSize;
        checked = position < count && position == m_nCurrent;
        return true;
    }
    if (id >= kCmdDeleteFirst && id <= kCmdDeleteLast) {
        enabled = usable && count > 0;
        return true;
    }
    if (id == kCmdNew || id == kCmdCombo) {
        enabled = usable;
        return true;
    }
    if (id == kCmdDeletePlain) {
        enabled = false;
        return true;
    }
    return false;
}

bool CLawyer::OnCommand(int id)
{
    bool enabled = false;
    bool checked = false;
    if (!UpdateCommand(id, enabled, checked))
        return false;
    if (!enabled)
        return true; // a disabled command is swallowed
    // kCmdCombo matches no branch and still returns true: a choice in the box arrives through its
    // own signal, so the command itself has nothing to do.
    if (id >= kCmdSelectFirst && id <= kCmdSelectLast)
        SelectLawyer(id, true);
    else if (id >= kCmdDeleteFirst && id <= kCmdDeleteLast)
        OnDeleteLawyer(id);
    else if (id == kCmdNew)
        OnNewLawyer();
    return true;
}
