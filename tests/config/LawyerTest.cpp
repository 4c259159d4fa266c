// The legal representatives: the element conversions, CLawyer over a common database file and
// fake forms, and the data dialog.

#include "ConfigTestSupport.h"
#include "tests/support/DialogLook.h"

#include "config/CommonTables.h"
#include "config/pickers/Lawyer.h"
#include "config/pickers/LawyerDlg.h"
#include "config/pickers/LawyerHost.h"
#include "core/XMLTree.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sqlite3.h>

#include <map>
#include <memory>

namespace {

// The element as one line of XML.
QString LawyerXmlText(const XMLTree& tree, const XMLNode* node)
{
    QString text;
    tree.ToString(node, text, {}, {}, -1);
    // Line breaks are taken out so that the expected text can be written as one string and
    // compared whole.
    return text.remove(u'\r').remove(u'\n');
}

// A record over the lawyer fields from name=value pairs (others null).
sql::Record LawyerRecord(std::initializer_list<std::pair<const char*, QString>> values)
{
    sql::Record r(&CJogiKepviseloTable::Fields());
    for (const auto& [name, value] : values)
        r.setString(QString::fromLatin1(name), value);
    return r;
}

} // namespace

TEST(LawyerXml, ChildrenByForm)
{
    XMLTree tree(nullptr, true);
    // The name holds both "&" and an apostrophe, so writing must escape them and reading must undo
    // it.
    const sql::Record full = LawyerRecord({{"_ID", QStringLiteral("7")},
                                           {"Nev", QStringLiteral("Dr. A&B O'Brien")},
                                           {"MunkaltatoNeve", QStringLiteral("Iroda")},
                                           {"Irsz", QStringLiteral("1055")},
                                           {"Hely", QStringLiteral("Budapest")},
                                           {"Terulet", QStringLiteral("Fő")},
                                           {"Jelleg", QStringLiteral("utca")},
                                           {"Hsz", QStringLiteral("1.")},
                                           {"EMail", QStringLiteral("a@b.hu")},
                                           {"Telefon", QStringLiteral("+36 1")},
                                           {"KamaraiNev", QStringLiteral("BÜK")},
                                           {"KamaraiSzam", QStringLiteral("123")}});
    // Address, e-mail and phone are the same in the four forms below; the forms differ only in the
    // employer and in how the chamber is written.
    const QString address = QStringLiteral("<tc:TagoltCím><tc:Irsz>1055</tc:Irsz><tc:Hely>Budapest</tc:Hely>"
                                           "<tc:Terület>Fő</tc:Terület><tc:Jelleg>utca</tc:Jelleg><tc:Hsz>1.</tc:Hsz>"
                                           "</tc:TagoltCím><email:E-mail>a@b.hu</email:E-mail><jka:Telefon>+36 1</jka:Telefon>");
    const QString name = QStringLiteral("<nev:Név>Dr. A&amp;B O&apos;Brien</nev:Név>");
    const QString employer = QStringLiteral("<jka:MunkáltatóNeve>Iroda</jka:MunkáltatóNeve>");
    const QString chamber = QStringLiteral("<r18:KamaraiTagság><nev:Név>BÜK</nev:Név><r18:Számjel>123</r18:Számjel>"
                                           "</r18:KamaraiTagság>");
    struct Case
    {
        // Form 0 leaves the employer out. Form 1 replaces the chamber block by a bare number and
        // so loses the chamber's name. Form 5 gives the same as form 2.
        int form;
        QString expected;
    } cases[] = {
        {0, name + address + chamber},
        {1, name + employer + address + QStringLiteral("<jka:KamaraiAzonosítóSzám>123</jka:KamaraiAzonosítóSzám>")},
        {2, name + employer + address + chamber},
        {5, name + employer + address + chamber},
    };
    for (const Case& c : cases) {
        // RecordToXml makes a new element that belongs to the caller, which is why each round ends
        // with DeleteNode.
        XMLNode* element = CJogiKepviseloTable::RecordToXml(tree, &full, c.form);
        EXPECT_EQ(LawyerXmlText(tree, element),
                  QStringLiteral("<jka:JogiKépviselőAdatai>") + c.expected + QStringLiteral("</jka:JogiKépviselőAdatai>"))
            << c.form;
        // Read back by the same form: every value the form carries returns.
        sql::Record back = LawyerRecord({{"_ID", QStringLiteral("99")}, {"MunkaltatoNeve", QStringLiteral("régi")}});
        CJogiKepviseloTable::XmlToRecord(tree, element, back, c.form);
        // The source had _ID 7, but the element does not carry it. The target keeps its own 99, so
        // reading an element cannot turn a record into another row.
        EXPECT_EQ(back.getValue(QStringLiteral("_ID"))->text(), QStringLiteral("99")) << c.form;
        EXPECT_EQ(back.getValue(QStringLiteral("Nev"))->text(), QStringLiteral("Dr. A&B O'Brien")) << c.form;
        EXPECT_EQ(back.getValue(QStringLiteral("Hsz"))->text(), QStringLiteral("1.")) << c.form;
        EXPECT_EQ(back.getValue(QStringLiteral("KamaraiSzam"))->text(), QStringLiteral("123")) << c.form;
        // Form 1 writes only the chamber number, so the name comes back null there.
        EXPECT_EQ(back.getValue(QStringLiteral("KamaraiNev"))->isNull(), c.form == 1) << c.form;
        // Form 0 carries no employer and leaves the record's as it was.
        EXPECT_EQ(back.getValue(QStringLiteral("MunkaltatoNeve"))->text(),
                  c.form == 0 ? QStringLiteral("régi") : QStringLiteral("Iroda"))
            << c.form;
        tree.DeleteNode(element);
    }
    // Without a record every child is there, empty.
    XMLNode* empty = CJogiKepviseloTable::RecordToXml(tree, nullptr, 1);
    QString emptyText = LawyerXmlText(tree, empty);
    EXPECT_TRUE(emptyText.contains(QStringLiteral("<tc:Hsz></tc:Hsz></tc:TagoltCím><email:E-mail></email:E-mail>")));
    // With the tags stripped nothing remains, so no child holds any text. remove changes emptyText
    // itself, so this check has to come after the one above.
    EXPECT_EQ(emptyText.remove(QRegularExpression(QStringLiteral("<[^>]*>"))), QString());
    tree.DeleteNode(empty);
}

TEST(LawyerXml, ReadingMissingElementsAndForeignNames)
{
    XMLTree tree(nullptr, true);
    XMLNode* element = nullptr;
    ASSERT_EQ(tree.Parse(QStringLiteral("<jka:JogiKépviselőAdatai><nev:Név>Kiss</nev:Név>"
                                        "<r18:KamaraiTagság><nev:Név>BÜK</nev:Név></r18:KamaraiTagság>"
                                        "</jka:JogiKépviselőAdatai>"),
                         element),
              0);
    // Both fields are filled beforehand, so the nulls below show that a missing element clears its
    // field. The employer in form 0 is different: it is not part of that form and is left alone.
    sql::Record record = LawyerRecord({{"Hely", QStringLiteral("Pécs")}, {"KamaraiSzam", QStringLiteral("1")}});
    CJogiKepviseloTable::XmlToRecord(tree, element, record, 2);
    EXPECT_EQ(record.getValue(QStringLiteral("Nev"))->text(), QStringLiteral("Kiss"));
    EXPECT_TRUE(record.getValue(QStringLiteral("Hely"))->isNull());        // no address: null
    EXPECT_TRUE(record.getValue(QStringLiteral("KamaraiSzam"))->isNull()); // no number: null
    EXPECT_EQ(record.getValue(QStringLiteral("KamaraiNev"))->text(), QStringLiteral("BÜK"));
    tree.DeleteNode(element);

    // An element of another name (the unprefixed one included) changes nothing.
    ASSERT_EQ(tree.Parse(QStringLiteral("<JogiKépviselőAdatai><nev:Név>Nagy</nev:Név></JogiKépviselőAdatai>"), element), 0);
    sql::Record untouched = LawyerRecord({{"Nev", QStringLiteral("Kiss")}});
    CJogiKepviseloTable::XmlToRecord(tree, element, untouched, 2);
    EXPECT_EQ(untouched.getValue(QStringLiteral("Nev"))->text(), QStringLiteral("Kiss"));
    // Hely was null before and stays so; together with the unchanged name this shows that the
    // element was turned away as a whole.
    EXPECT_TRUE(untouched.getValue(QStringLiteral("Hely"))->isNull());
    tree.DeleteNode(element);
}

namespace {

// A block or head of a fake form: its filing XML is an element the test sets; loading it
// records the element.
struct FakeNode : ILawyerFormNode
{
    XMLTree* tree = nullptr;
    // Empty by default, so a test marks a head as filled when it wants the user to be asked before
    // overwriting.
    bool empty = true;
    QString xml;         // what BuildXML gives (empty: nothing)
    QString loaded;      // the last element loaded
    int checks = 0;
    // Shared, so that a test can keep a block and look at it after the code under test has dropped
    // its own reference.
    std::map<QString, std::shared_ptr<FakeNode>> children;

    bool IsEmpty() const override { return empty; }
    XMLNode* BuildXML(XMLTree& t) override
    {
        XMLNode* root = nullptr;
        // The parsed element passes to the caller, who has to free it; empty or unreadable XML
        // gives null.
        return xml.isEmpty() || t.Parse(xml, root) != 0 ? nullptr : root;
    }
    // Keeps the text and not the pointer, because the element stays the caller's and may be
    // deleted right after the call.
    void SetFromXML(XMLTree& t, const XMLNode* element) override { loaded = LawyerXmlText(t, element); }
    // Defined further down because it creates a FakeNodeRef, which needs the complete FakeNode
    // first.
    std::unique_ptr<ILawyerFormNode> FindByXmlPath(const QString& path) override;
    // Counts the calls, so a test can tell one check after loading from none or several.
    void CheckXml() override { ++checks; }
};

// Hands out a node the test keeps.
struct FakeNodeRef : ILawyerFormNode
{
    std::shared_ptr<FakeNode> node;
    // The interface hands nodes out as unique_ptr, which the receiver destroys. This thin object
    // may go; the node behind it lives on with the test, and the calls are passed on to it.
    explicit FakeNodeRef(std::shared_ptr<FakeNode> n) : node(std::move(n)) {}
    bool IsEmpty() const override { return node->IsEmpty(); }
    XMLNode* BuildXML(XMLTree& t) override { return node->BuildXML(t); }
    void SetFromXML(XMLTree& t, const XMLNode* e) override { node->SetFromXML(t, e); }
    std::unique_ptr<ILawyerFormNode> FindByXmlPath(const QString& p) override { return node->FindByXmlPath(p); }
    void CheckXml() override { node->CheckXml(); }
};

// Null tells the caller that the form has no block at that path; a test adds one through children.
std::unique_ptr<ILawyerFormNode> FakeNode::FindByXmlPath(const QString& path)
{
    auto it = children.find(path);
    return it == children.end() ? nullptr : std::make_unique<FakeNodeRef>(it->second);
}

// Holds the state of one open form, while FakeFormView is the short-lived interface to it. By
// default it is an editable, unsaved form of type 1. The views point back here, so the form must
// outlive them.
struct FakeForm
{
    int type = 1;
    bool readOnly = false;
    bool saved = false;
    QString title = QStringLiteral("Változás.vyx");
    QString version = QStringLiteral("3.18.1");
    XMLTree tree{nullptr, true};
    std::map<QString, std::shared_ptr<FakeNode>> heads;
    QStringList repainted;

    // Creates the head on first use. A head that was not asked for stays missing, and
    // FindFirstHead then returns null, which is how a test builds a form without it.
    std::shared_ptr<FakeNode> Head(const QString& name)
    {
        auto& node = heads[name];
        if (!node)
            node = std::make_shared<FakeNode>();
        return node;
    }
};

struct FakeFormView : ILawyerForm
{
    FakeForm* form;
    // Holds only a pointer; the form belongs to the test.
    explicit FakeFormView(FakeForm* f) : form(f) {}
    int FormDocType() const override { return form->type; }
    bool IsReadOnly() const override { return form->readOnly; }
    bool IsSaved() const override { return form->saved; }
    QString Title() const override { return form->title; }
    QString Version() const override { return form->version; }
    XMLTree* Xml() override { return &form->tree; }
    std::unique_ptr<ILawyerFormNode> FindFirstHead(const QString& name) override
    {
        auto it = form->heads.find(name);
        return it == form->heads.end() ? nullptr : std::make_unique<FakeNodeRef>(it->second);
    }
    // Only notes the name, in order, so a test can see which head was to be redrawn.
    void RepaintIfShown(const QString& name) override { form->repainted << name; }
};

struct FakeHost : ILawyerHost
{
    bool option = true;
    bool designer = false;
    QString path;
    // Both names contain an apostrophe, which would break a statement they were pasted into;
    // finding the row again depends on them being bound as values.
    QString computer = QStringLiteral("GÉP'01");
    QString user = QStringLiteral("o'brien");
    // Plain pointers to forms that live in the test body, so they must stay there as long as the
    // code under test may ask for the open forms.
    std::vector<FakeForm*> forms;

    bool LawyerOption() const override { return option; }
    bool DesignerMode() const override { return designer; }
    QString CommonDbPath() const override { return path; }
    QString ComputerName() const override { return computer; }
    QString UserName() const override { return user; }
    // New views are made on each call, in the order of forms. That order decides which form is
    // asked about first, and so which scripted answer it gets.
    std::vector<std::unique_ptr<ILawyerForm>> OpenForms() override
    {
        std::vector<std::unique_ptr<ILawyerForm>> out;
        for (FakeForm* f : forms)
            out.push_back(std::make_unique<FakeFormView>(f));
        return out;
    }
    QWidget* DialogParent() const override { return nullptr; }
};

// Runs CLawyer over a real database file in the private home folder, with a fake host and a
// function in place of the data dialog. SetUp makes the tables but does not call InitSelection, so
// a test can first put its rows in. Results are checked from several sides: the list in m_lawyer,
// the rows in the file, the menus and combo box, and the forms.
class Lawyers : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        m_host.path = m_home.Path(QStringLiteral("KvrEditor_v3_Common.db"));
        sql::Database db;
        db.open(m_host.path);
        db.RegisterStringComp(false);
        // The selection is kept per computer and user, so the tables are checked with the names
        // the host will report later. For this pair CheckTable already leaves a SelectedItem row,
        // which a test can update or delete.
        CCommonDbContext context{m_host.computer, m_host.user, {}};
        CJogiKepviseloTable jogi(db.getHandle());
        ASSERT_TRUE(jogi.CheckTable(db, context));
        CSelectedItemTable selected(db.getHandle());
        ASSERT_TRUE(selected.CheckTable(db, context));
        m_lawyer.SetHost(&m_host);
        // Stands in for the modal dialog: it counts the call, lets m_dialogEdit change the element
        // as a user would, and only then returns the chosen result.
        m_lawyer.SetDialogRunner([this](XMLTree& tree, XMLNode* element, QWidget*) {
            ++m_dialogs;
            if (m_dialogEdit)
                m_dialogEdit(tree, element);
            return m_dialogResult;
        });
    }
    // Runs statements of the test's own on the file.
    void Exec(const QString& sqlText)
    {
        // Opens a connection of its own, so m_lawyer learns of the change only when it reads the
        // file again.
        sql::Database db;
        db.open(m_host.path);
        sql::RecordSet rs(db.getHandle());
        rs.query(sqlText);
    }
    // Rows of a query as "a|b|c" lines (NULL as empty), read straight through SQLite.
    QStringList Rows(const QString& sqlText)
    {
        QStringList rows;
        sqlite3* db = nullptr;
        // Read-only mode does not create a missing file, so that case gives "<no database>"
        // instead of an empty new database. SQLite may hand out a handle even when opening fails,
        // hence the close in the error branch.
        if (sqlite3_open_v2(QFile::encodeName(m_host.path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {QStringLiteral("<no database>")};
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sqlText.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                QStringList cells;
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                rows << cells.join(u'|');
            }
        } else {
            // The error text becomes part of the result, so a failing comparison shows what SQLite
            // complained about.
            rows << QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        // The statement has to go before the connection, since sqlite3_close refuses while one is
        // open. After a failed prepare stmt is null, which finalize accepts.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }
    // The rows get rising ids in the order of the names, starting at 1 in an empty table; several
    // tests count on that. The name goes into the statement as text, so a quote is doubled, on a
    // copy because replace changes the string itself.
    void AddLawyers(const QStringList& names)
    {
        for (const QString& n : names) {
            QString quoted = n;
            Exec(QStringLiteral("insert into JogiKepviseloAdatai (Nev, Irsz) values ('%1', '1055');")
                     .arg(quoted.replace(u'\'', QStringLiteral("''"))));
        }
    }
    // Empty when no lawyer is current.
    QString CurrentName() const
    {
        const sql::Record* r = m_lawyer.CurrentLawyer();
        return r ? r->getValue(QStringLiteral("Nev"))->text() : QString();
    }
    // The menu "&Jogi képviselők" as the table builds it, filled: "text/id/enabled/checked".
    QStringList LawyerMenu(QMenu& menu)
    {
        menu.clear();
        // The menu starts with just the "new" item, its command id in data(), and OnShowPopupMenu
        // adds the rest. A menu without that item is left as it is, which a later check shows with
        // the id 57601.
        QAction* placeholder = menu.addAction(QStringLiteral("&Új jogi képviselő"));
        placeholder->setData(int(CLawyer::kCmdNew));
        EXPECT_TRUE(m_lawyer.OnShowPopupMenu(&menu));
        return Describe(menu);
    }
    // One text per entry, for example "Cseh Csaba/32928/e/x" for an enabled and checked item,
    // "sub" in place of the id for a submenu and "-" for a separator. A whole menu can so be
    // compared as one list.
    static QStringList Describe(const QMenu& menu)
    {
        QStringList out;
        for (const QAction* a : menu.actions()) {
            if (a->isSeparator())
                out << QStringLiteral("-");
            else
                out << QStringLiteral("%1/%2/%3%4")
                           .arg(a->text())
                           .arg(a->menu() ? QStringLiteral("sub") : a->data().toString())
                           .arg(a->isEnabled() ? QStringLiteral("e") : QStringLiteral("d"))
                           .arg(a->isChecked() ? QStringLiteral("/x") : QString());
        }
        return out;
    }
    // Finds the delete submenu as the first item that opens a menu. With the option off the delete
    // item is a plain one, so the result is then null.
    QMenu* DeleteMenu(QMenu& menu)
    {
        for (QAction* a : menu.actions())
            if (a->menu())
                return a->menu();
        return nullptr;
    }

    // Declared before m_lawyer, which keeps a pointer to it; members are destroyed in reverse
    // order, so the host goes last.
    FakeHost m_host;
    CLawyer m_lawyer;
    int m_dialogs = 0;
    // By default the dialog is left without saving; 2 is the result of "Kilépés".
    int m_dialogResult = 2;
    std::function<void(XMLTree&, XMLNode*)> m_dialogEdit;
};

} // namespace

TEST_F(Lawyers, FirstStartMakesTheRowAndTheFirstByNameCurrent)
{
    // Added out of order on purpose: the ids are 1 for Zsigmond, 2 for Ábel and 3 for Bakó.
    // Neither the order of entry nor a comparison by character code, which puts Á behind Z, would
    // pick number 2.
    AddLawyers({QStringLiteral("Zsigmond Zoltán"), QStringLiteral("Ábel Anna"), QStringLiteral("Bakó Béla")});
    // Removes the row SetUp left behind, so InitSelection has to make it as on a first start.
    Exec(QStringLiteral("delete from SelectedItem;"));
    m_lawyer.InitSelection();
    EXPECT_TRUE(m_services->MessageBoxes().empty());
    // Hungarian order: Á stands between A and B.
    EXPECT_EQ(CurrentName(), QStringLiteral("Ábel Anna"));
    EXPECT_EQ(Rows(QStringLiteral("select ComputerName, UserName, SelectedId from SelectedItem")),
              (QStringList{QStringLiteral("GÉP'01|o'brien|2")}));
    EXPECT_EQ(m_dialogs, 0); // chosen without the dialog

    // A second start finds the same row (names with quotes are bound values) and keeps it.
    CLawyer again;
    again.SetHost(&m_host);
    again.InitSelection();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from SelectedItem")), (QStringList{QStringLiteral("1")}));
    EXPECT_EQ(again.SelectedId(), 2);
}

TEST_F(Lawyers, SelectedIdOfADeletedLawyerLeavesNoneCurrent)
{
    AddLawyers({QStringLiteral("Kiss Kata")});
    // No lawyer has this id, as if the selected one had been deleted earlier.
    Exec(QStringLiteral("update SelectedItem set SelectedId = 42;"));
    m_lawyer.InitSelection();
    EXPECT_EQ(m_lawyer.CurrentLawyer(), nullptr);
    EXPECT_EQ(m_lawyer.SelectedId(), 42); // the row is not changed behind the user's back
    XMLTree tree(nullptr, true);
    // Without a current lawyer there is no element at all, rather than an empty one.
    EXPECT_EQ(m_lawyer.CurrentLawyerXml(tree, 1), nullptr);
}

TEST_F(Lawyers, MenusWithTheOptionOnOffAndInDesignerMode)
{
    AddLawyers({QStringLiteral("A&B Iroda"), QStringLiteral("Cseh Csaba"), QStringLiteral("Dénes Dóra")});
    m_lawyer.InitSelection();
    // The command counts by place in the sorted list, not by _ID: the first id plus 1 is the
    // second lawyer, Cseh Csaba.
    m_lawyer.SelectLawyer(CLawyer::kCmdSelectFirst + 1, false);
    QMenu menu;
    struct Case
    {
        // With the option off the lawyers disappear and deleting becomes a plain disabled item. In
        // designer mode they stay visible and the current one stays checked, but they cannot be
        // chosen; only the delete submenu can still be opened.
        bool option;
        bool designer;
        QStringList expected;
    } cases[] = {
        {true,
         false,
         {QStringLiteral("&Új jogi képviselő/33127/e"), QStringLiteral("&Jogi képviselő törlése/sub/e"), QStringLiteral("-"),
          QStringLiteral("A&&B Iroda/32927/e"), QStringLiteral("Cseh Csaba/32928/e/x"), QStringLiteral("Dénes Dóra/32929/e")}},
        {false, false, {QStringLiteral("&Új jogi képviselő/33127/d"), QStringLiteral("&Jogi képviselő törlése/33134/d")}},
        {true,
         true,
         {QStringLiteral("&Új jogi képviselő/33127/d"), QStringLiteral("&Jogi képviselő törlése/sub/e"), QStringLiteral("-"),
          QStringLiteral("A&&B Iroda/32927/d"), QStringLiteral("Cseh Csaba/32928/d/x"), QStringLiteral("Dénes Dóra/32929/d")}},
    };
    for (const Case& c : cases) {
        m_host.option = c.option;
        m_host.designer = c.designer;
        EXPECT_EQ(LawyerMenu(menu), c.expected) << c.option << c.designer;
    }
    // The delete submenu: one item per lawyer; empty of lawyers it is not shown.
    m_host.option = true;
    m_host.designer = false;
    LawyerMenu(menu);
    QMenu* remove = DeleteMenu(menu);
    ASSERT_TRUE(remove);
    // The submenu is filled only when it is about to be shown. Its ids run in the same order as
    // the select ids: Cseh Csaba is 32928 for selecting and 33028 for deleting.
    EXPECT_TRUE(m_lawyer.OnShowPopupMenu(remove));
    EXPECT_EQ(Describe(*remove), (QStringList{QStringLiteral("A&&B Iroda/33027/e"), QStringLiteral("Cseh Csaba/33028/e"),
                                              QStringLiteral("Dénes Dóra/33029/e")}));
    Exec(QStringLiteral("delete from JogiKepviseloAdatai;"));
    // The rows were deleted without telling m_lawyer. The false result shows that opening the menu
    // reads the file again and does not trust the list in memory.
    EXPECT_FALSE(m_lawyer.OnShowPopupMenu(remove));
    // Another menu is left alone.
    QMenu other;
    other.addAction(QStringLiteral("x"))->setData(57601);
    EXPECT_TRUE(m_lawyer.OnShowPopupMenu(&other));
    EXPECT_EQ(other.actions().size(), 1);
    // A lawyer named A&B is shown as A&B (the menu's own text doubles the "&").
    EXPECT_EQ(CLawyer::MenuText(QStringLiteral("A&B")), QStringLiteral("A&&B"));
}

TEST_F(Lawyers, OverAHundredLawyersNoIdLeavesItsRange)
{
    // Fault: from the 101st lawyer on, select ids ran into the delete range, so the menu item of
    // lawyer 101 deleted lawyer 1 without a question.
    sql::Database db;
    db.open(m_host.path);
    {
        sql::Transaction tx(db);
        sql::RecordSet rs(db.getHandle());
        // Numbers padded to three digits make the order by name the same as the order of
        // insertion. One transaction around the inserts saves a separate commit for each row.
        for (int i = 0; i < 101; ++i)
            rs.query(QStringLiteral("insert into JogiKepviseloAdatai (Nev) values (?);"),
                     {sql::Param::Text(QStringLiteral("Ügyvéd %1").arg(i, 3, 10, QLatin1Char('0')))});
        tx.commit();
    }
    // Closed before m_lawyer opens the same file.
    db.close();
    m_lawyer.InitSelection();
    ASSERT_EQ(m_lawyer.LawyerCount(), 101);
    QMenu menu;
    LawyerMenu(menu);
    int selects = 0;
    for (const QAction* a : menu.actions()) {
        const int id = a->data().toInt();
        if (a->isSeparator() || a->menu() || id == CLawyer::kCmdNew)
            continue;
        EXPECT_TRUE(id >= CLawyer::kCmdSelectFirst && id <= CLawyer::kCmdSelectLast) << id;
        EXPECT_FALSE(a->isEnabled()); // with 100 or more lawyers no entry can be chosen
        ++selects;
    }
    // The select ids start at 32927 and the delete ids at 33027, which leaves room for exactly
    // 100. A 101st item would get 33027, the command that deletes the first lawyer, so the list
    // ends before it.
    EXPECT_EQ(selects, 100);
    QMenu* remove = DeleteMenu(menu);
    ASSERT_TRUE(remove && m_lawyer.OnShowPopupMenu(remove));
    // The delete list needs the same limit: 33027 plus 100 is 33127, the id of the "new" command.
    ASSERT_EQ(remove->actions().size(), 100);
    for (const QAction* a : remove->actions()) {
        const int id = a->data().toInt();
        EXPECT_TRUE(id >= CLawyer::kCmdDeleteFirst && id <= CLawyer::kCmdDeleteLast) << id;
    }
    // Every lawyer is still there after the last select item is triggered.
    menu.actions().last()->trigger();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from JogiKepviseloAdatai")), (QStringList{QStringLiteral("101")}));
}

TEST_F(Lawyers, DeletingTheCurrentLawyerLeavesNoSelectionAndKeepsTheRow)
{
    AddLawyers({QStringLiteral("Első Ede"), QStringLiteral("Második Márta")});
    m_lawyer.InitSelection();
    QToolBar bar;
    QComboBox* box = m_lawyer.InstallCombo(&bar);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), QStringLiteral("33145"));
    EXPECT_EQ(box->width(), 200);
    EXPECT_EQ(box->toolTip(), QStringLiteral("Jogi képviselők"));
    EXPECT_EQ(box->statusTip(), QStringLiteral("Aktuális jogi képviselő"));
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), QStringLiteral("Első Ede"));
    EXPECT_EQ(m_lawyer.InstallCombo(&bar), box); // once per toolbar

    // Deletes the first lawyer in the list, who is also the current one.
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdDeleteFirst)); // no question
    EXPECT_TRUE(m_services->MessageBoxes().empty());
    EXPECT_EQ(m_lawyer.LawyerCount(), 1);
    // The remaining lawyer does not move up to become current; the user has to choose again.
    EXPECT_EQ(m_lawyer.CurrentLawyer(), nullptr);
    EXPECT_EQ(box->count(), 1);
    // The box still has one entry, but with index -1 none is shown as chosen.
    EXPECT_EQ(box->currentIndex(), -1);
    // The stored selection keeps the deleted lawyer's id, so a later start finds no lawyer for it
    // and again has none current.
    EXPECT_EQ(Rows(QStringLiteral("select SelectedId from SelectedItem")), (QStringList{QStringLiteral("1")}));
    QMenu menu;
    EXPECT_FALSE(LawyerMenu(menu).join(u' ').contains(QStringLiteral("/x")));

    // The combo box: choosing an entry selects it without the dialog; option off empties it.
    box->activated(0);
    // Qt sends activated only for a user's choice and not when a program sets the index, so
    // emitting it stands for the click. Entry 0 is now Második Márta, since Első Ede is gone.
    EXPECT_EQ(CurrentName(), QStringLiteral("Második Márta"));
    EXPECT_EQ(m_dialogs, 0);
    m_host.option = false;
    // Changing the option does not reach the box by itself; this call brings it up to date.
    m_lawyer.UpdateLawyerCombo();
    EXPECT_EQ(box->count(), 0);
    EXPECT_FALSE(box->isEnabled());
}

TEST_F(Lawyers, ChoosingFromTheMenuThenCancellingKeepsTheChoiceAndUpdatesForms)
{
    AddLawyers({QStringLiteral("Első Ede"), QStringLiteral("Második Márta")});
    m_lawyer.InitSelection();
    FakeForm form;
    form.saved = true; // written without a question
    // The only head of this form. Since no other one is filled, its data may be replaced without a
    // question.
    auto block = form.Head(QStringLiteral("jka:JogiKépviselőAdatai"));
    m_host.forms = {&form};
    m_dialogResult = 2; // "Kilépés"
    // Changes the element while the dialog is open. With result 2 this text must reach neither the
    // table nor the form.
    m_dialogEdit = [](XMLTree& tree, XMLNode* element) { tree.SetText(element, u"Átírt", u"nev:Név"); };
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdSelectFirst + 1));
    // A choice from the menu opens the dialog, unlike one from the combo box.
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(CurrentName(), QStringLiteral("Második Márta")); // not written back
    EXPECT_EQ(Rows(QStringLiteral("select SelectedId from SelectedItem")), (QStringList{QStringLiteral("2")}));
    // The form gets the lawyer as stored, not the name typed into the cancelled dialog.
    EXPECT_TRUE(block->loaded.contains(QStringLiteral("<nev:Név>Második Márta</nev:Név>")));
    // The block is checked once, after its new content was loaded.
    EXPECT_EQ(block->checks, 1);
    EXPECT_EQ(form.repainted, (QStringList{QStringLiteral("jka:JogiKépviselőAdatai")}));

    // "Mentés" writes the edit back; an emptied name is never written.
    m_dialogResult = CLawyer::kDialogSave;
    // The same command again, with the edit still in place; only the dialog's result differs.
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdSelectFirst + 1));
    EXPECT_EQ(Rows(QStringLiteral("select Nev from JogiKepviseloAdatai order by _ID")),
              (QStringList{QStringLiteral("Első Ede"), QStringLiteral("Átírt")}));
    // A name of blanks counts as empty. The row keeps its earlier name even though the dialog
    // ended with "Mentés".
    m_dialogEdit = [](XMLTree& tree, XMLNode* element) { tree.SetText(element, u" ", u"nev:Név"); };
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdSelectFirst));
    EXPECT_EQ(Rows(QStringLiteral("select Nev from JogiKepviseloAdatai order by _ID")),
              (QStringList{QStringLiteral("Első Ede"), QStringLiteral("Átírt")}));
}

TEST_F(Lawyers, NewLawyersAndImportedElements)
{
    m_lawyer.InitSelection();
    // "Mentés" in the dialog adds the lawyer and makes it current.
    m_dialogResult = CLawyer::kDialogSave;
    // Plays the user's typing. The postal code is found by its path first and then set on the node
    // itself, while the name is set by path from the top element.
    m_dialogEdit = [](XMLTree& tree, XMLNode* element) {
        tree.SetText(element, u"O'Hara & Társa", u"nev:Név");
        XMLNode* code = nullptr;
        tree.FindNode(element, code, u"tc:TagoltCím/tc:Irsz");
        // The quote, bracket and semicolon would end a statement if the value became part of its
        // text. The two queries below show that it arrived as plain data and that SelectedItem is
        // still there.
        tree.SetText(code, u"ABC'); drop table SelectedItem; --");
    };
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdNew));
    EXPECT_EQ(CurrentName(), QStringLiteral("O'Hara & Társa"));
    EXPECT_EQ(Rows(QStringLiteral("select Nev, Irsz from JogiKepviseloAdatai")),
              (QStringList{QStringLiteral("O'Hara & Társa|ABC'); drop table SelectedItem; --")}));
    EXPECT_EQ(Rows(QStringLiteral("select SelectedId from SelectedItem")), (QStringList{QStringLiteral("1")}));

    // A 300-character name is kept whole.
    XMLTree tree(nullptr, true);
    XMLNode* element = CJogiKepviseloTable::RecordToXml(tree, nullptr, 2);
    const QString longName(300, u'Ő');
    tree.SetText(element, longName, u"nev:Név");
    // Adds the lawyer straight from the element, without the dialog, and makes it current. The
    // element stays the caller's, who changes it again below and frees it later.
    EXPECT_TRUE(m_lawyer.AddLawyer(tree, element));
    EXPECT_EQ(CurrentName(), longName);
    // An element without a name (or with an empty one) adds no lawyer.
    tree.SetText(element, u"", u"nev:Név");
    // Here the name element is there but empty; the next case has no name element at all. Both are
    // refused with false.
    EXPECT_FALSE(m_lawyer.AddLawyer(tree, element));
    tree.DeleteNode(element);
    ASSERT_EQ(tree.Parse(QStringLiteral("<jka:JogiKépviselőAdatai><jka:Telefon>1</jka:Telefon></jka:JogiKépviselőAdatai>"),
                         element),
              0);
    EXPECT_FALSE(m_lawyer.AddLawyer(tree, element));
    tree.DeleteNode(element);
    // Two rows: the one from the dialog and the one with the long name.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from JogiKepviseloAdatai")), (QStringList{QStringLiteral("2")}));
    // Cancelled, nothing is added.
    m_dialogResult = 2;
    m_lawyer.OnCommand(CLawyer::kCmdNew);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from JogiKepviseloAdatai")), (QStringList{QStringLiteral("2")}));
    EXPECT_TRUE(m_services->MessageBoxes().empty());
}

TEST_F(Lawyers, EnablingRules)
{
    AddLawyers({QStringLiteral("Egy")});
    m_lawyer.InitSelection();
    // Enabled and checked are separate answers: with the option off or in designer mode the
    // current lawyer cannot be chosen but stays checked. For deleting it matters only that there
    // is a lawyer at all, so the sixth delete id is enabled with one in the list.
    struct Case
    {
        bool option;
        bool designer;
        int id;
        bool enabled;
        bool checked;
    } cases[] = {
        {true, false, CLawyer::kCmdSelectFirst, true, true},
        {true, false, CLawyer::kCmdSelectFirst + 1, false, false}, // outside the list
        {false, false, CLawyer::kCmdSelectFirst, false, true},
        {true, true, CLawyer::kCmdSelectFirst, false, true},
        {true, false, CLawyer::kCmdDeleteFirst + 5, true, false}, // at least one lawyer
        {true, true, CLawyer::kCmdDeleteFirst, false, false},
        {true, false, CLawyer::kCmdNew, true, false},
        {false, false, CLawyer::kCmdNew, false, false},
        {true, true, CLawyer::kCmdCombo, false, false},
        {true, false, CLawyer::kCmdCombo, true, false},
        {true, false, CLawyer::kCmdDeletePlain, false, false},
    };
    for (const Case& c : cases) {
        m_host.option = c.option;
        m_host.designer = c.designer;
        // Both start as the opposite of what is expected, so a value that UpdateCommand leaves
        // unset fails the check.
        bool enabled = !c.enabled;
        bool checked = !c.checked;
        ASSERT_TRUE(m_lawyer.UpdateCommand(c.id, enabled, checked)) << c.id;
        EXPECT_EQ(enabled, c.enabled) << c.id << ' ' << c.option << c.designer;
        EXPECT_EQ(checked, c.checked) << c.id;
    }
    bool enabled = false;
    bool checked = false;
    // False means that the id belongs to someone else, so the caller can offer the command
    // elsewhere.
    EXPECT_FALSE(m_lawyer.UpdateCommand(57601, enabled, checked));
    EXPECT_FALSE(m_lawyer.OnCommand(57601));
    // A disabled command is swallowed: nothing deleted in designer mode.
    m_host.option = true;
    m_host.designer = true;
    // True although nothing is done: the id is the lawyer's own, and a false result would pass the
    // disabled command on.
    EXPECT_TRUE(m_lawyer.OnCommand(CLawyer::kCmdDeleteFirst));
    EXPECT_EQ(m_lawyer.LawyerCount(), 1);
}

TEST_F(Lawyers, OpenFormsAreAskedOnlyWhenFilledWithOtherData)
{
    AddLawyers({QStringLiteral("Kiss Kata")});
    m_lawyer.InitSelection();
    XMLTree xml(nullptr, true);
    // Taken in the layout of form 1 so that it can be compared with the block of a type 1 form.
    // The element is the test's own and is freed once its text is kept.
    XMLNode* mine1 = m_lawyer.CurrentLawyerXml(xml, 1);
    const QString same1 = LawyerXmlText(xml, mine1);
    xml.DeleteNode(mine1);

    // Type 1, filled, its block already holds the lawyer: no question, nothing written.
    FakeForm same;
    // This head decides whether a type 1 form counts as filled; the lawyer's block is then only
    // compared with the current data.
    same.Head(QStringLiteral("ca:CégAzonosító"))->empty = false;
    auto sameBlock = same.Head(QStringLiteral("jka:JogiKépviselőAdatai"));
    sameBlock->xml = same1;
    // Type 1, filled, other data: asked once; No leaves it.
    FakeForm other;
    other.title = QStringLiteral("Másik");
    other.Head(QStringLiteral("ca:CégAzonosító"))->empty = false;
    auto otherBlock = other.Head(QStringLiteral("jka:JogiKépviselőAdatai"));
    otherBlock->xml = QStringLiteral("<jka:JogiKépviselőAdatai><nev:Név>Nagy</nev:Név></jka:JogiKépviselőAdatai>");
    // Type 7 with its prefixed heads, filled: asked (Yes), written below the submitter's head.
    FakeForm legality;
    legality.type = 7;
    legality.title = QStringLiteral("Törvényességi");
    // Type 7 has a different head to tell that it is filled.
    legality.Head(QStringLiteral("cgt:CgtÜgyAdatai"))->empty = false;
    auto submitter = std::make_shared<FakeNode>();
    submitter->xml = QStringLiteral("<cg:JogiKépviselőAdatai><nev:Név>Nagy</nev:Név></cg:JogiKépviselőAdatai>");
    // In this type the lawyer's block is not a head of its own. It sits under the submitter's head
    // and must be found by its path, with another prefix than in type 1.
    legality.Head(QStringLiteral("cgt:BenyújtóFélAdatai"))->children[QStringLiteral("cg:JogiKépviselőAdatai")] = submitter;
    // Empty head: written without a question, in the old layout for an old version.
    FakeForm fresh;
    fresh.type = 0;
    // One step below the default version, so together with type 0 the block is written in the
    // layout without the employer. This form has no ca:CégAzonosító head, and it is written
    // without a question.
    fresh.version = QStringLiteral("3.18.0");
    auto freshBlock = fresh.Head(QStringLiteral("jka:JogiKépviselőAdatai"));
    // Read-only and other types take no part.
    FakeForm readOnly;
    readOnly.readOnly = true;
    auto readOnlyBlock = readOnly.Head(QStringLiteral("jka:JogiKépviselőAdatai"));
    FakeForm payment;
    payment.type = 4;
    auto paymentBlock = payment.Head(QStringLiteral("jka:JogiKépviselőAdatai"));

    m_host.forms = {&same, &other, &legality, &fresh, &readOnly, &payment};
    // The answers are used in the order of the questions: No goes to "Másik", Yes to
    // "Törvényességi". Of the six forms only these two may ask; a question for another form would
    // shift the answers.
    m_services->ScriptAnswer({platform::IDNO, false});
    m_services->ScriptAnswer({platform::IDYES, false});
    m_lawyer.UpdateDocuments();
    const auto boxes = m_services->MessageBoxes();
    // One question each for the two forms that hold other data; the form with the same data and
    // the empty one add none.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Módosíthatók a jogi képviselő adatai a(z) \"Másik\" dokumentumban?"));
    EXPECT_EQ(boxes[0].commonButtons, platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON);
    EXPECT_EQ(boxes[0].icon, platform::TD_QUESTION_ICON);
    EXPECT_TRUE(boxes[1].mainInstruction.contains(QStringLiteral("Törvényességi")));
    // Equal data is not even written again, so the form is not touched without need.
    EXPECT_TRUE(sameBlock->loaded.isEmpty());
    EXPECT_TRUE(otherBlock->loaded.isEmpty());
    EXPECT_TRUE(submitter->loaded.contains(QStringLiteral("<nev:Név>Kiss Kata</nev:Név>")));
    EXPECT_EQ(submitter->checks, 1);
    EXPECT_TRUE(freshBlock->loaded.contains(QStringLiteral("Kiss Kata")));
    EXPECT_FALSE(freshBlock->loaded.contains(QStringLiteral("MunkáltatóNeve"))); // form 0
    EXPECT_TRUE(readOnlyBlock->loaded.isEmpty());
    EXPECT_TRUE(paymentBlock->loaded.isEmpty());
}

TEST_F(Lawyers, DatabaseErrorsAreShownAndLoseNothing)
{
    AddLawyers({QStringLiteral("Kiss Kata")});
    m_lawyer.InitSelection();
    ASSERT_EQ(m_lawyer.LawyerCount(), 1);
    // An old layout nobody moved to the current one: the list stays as loaded, a message tells.
    Exec(QStringLiteral("alter table JogiKepviseloAdatai rename to Regi;"));
    // The new table has only a name, so the query for the other lawyer fields fails with "no such
    // column".
    Exec(QStringLiteral("create table JogiKepviseloAdatai (_ID INTEGER PRIMARY KEY, Nev TEXT NOT NULL);"));
    Exec(QStringLiteral("insert into JogiKepviseloAdatai (Nev) values ('Régi Rezső');"));
    EXPECT_FALSE(m_lawyer.LoadLawyers());
    // A failed load must not empty the list, or one error would make the user's lawyers vanish
    // from the menus.
    EXPECT_EQ(m_lawyer.LawyerCount(), 1);
    auto boxes = m_services->MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Hiba a jogi képviselők adatainak elérésekor!"));
    EXPECT_TRUE(boxes[0].expandedText.contains(QStringLiteral("no such column"))) << boxes[0].expandedText.toStdString();
    EXPECT_EQ(boxes[0].icon, platform::TD_ERROR_ICON);
    QMenu menu;
    // Opening the menu reads the table again and may add further messages, so the boxes are
    // cleared before the next case.
    LawyerMenu(menu); // the menu still opens
    Exec(QStringLiteral("drop table JogiKepviseloAdatai;"));
    Exec(QStringLiteral("alter table Regi rename to JogiKepviseloAdatai;"));

    // A database another program holds locked: the selection fails with the message.
    m_services->ClearMessageBoxes();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_host.path).constData(), &other), SQLITE_OK);
    // An exclusive transaction keeps out readers as well as writers, so the selection cannot go
    // through.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
    m_lawyer.SelectLawyer(CLawyer::kCmdSelectFirst, false);
    // The lock has to be given up before Rows is called below, whose read would otherwise be
    // refused too.
    sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    boxes = m_services->MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].mainInstruction, QStringLiteral("Hiba a jogi képviselők adatainak elérésekor!"));
    EXPECT_EQ(Rows(QStringLiteral("select Nev from JogiKepviseloAdatai")), (QStringList{QStringLiteral("Kiss Kata")}));

    // A missing database file is not made anew.
    m_services->ClearMessageBoxes();
    m_host.path = m_home.Path(QStringLiteral("nincs/common.db"));
    EXPECT_FALSE(m_lawyer.LoadLawyers());
    EXPECT_FALSE(QFileInfo::exists(m_host.path));
    // One message for one failed load; the earlier ones were cleared above.
    EXPECT_EQ(m_services->MessageBoxes().size(), 1u);
}

namespace {

// Tests CLawyerDlg over an element in m_tree. The dialog takes its choices from two lists in
// m_config, the postal codes under id 35 and the street kinds under id 31, and writes each
// committed value into the element at once. The tests therefore read their results from the
// element with Text.
class LawyerDialog : public configtest::ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // Loads an empty archive only to have the definition tables created; the lists parsed next
        // need them.
        Load(configtest::Pack({}));
        // Code 2000 stands in two rows, which gives the postal code test a case with more than one
        // locality.
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=2\n#ColumnName=Irányítószám,Helyiség\n"
                                                                      "1055|Budapest\n7100|Szekszárd\n2000|Szentendre\n"
                                                                      "2000|Pomáz\n")),
                                     QStringLiteral("iranyitoszamok.txt"), 35);
        CConfig::ParseListDefinition(*m_config,
                                     configtest::Utf16(QStringLiteral("#Columns=1\n#ColumnName=Jelleg\nutca\nakna\ntér\n")),
                                     QStringLiteral("kozterulet_jelleg.txt"), 31);
        // An element with empty children, so the paths the tests use already lead to a node.
        m_element = CJogiKepviseloTable::RecordToXml(m_tree, nullptr, 2);
    }
    void TearDown() override
    {
        // Freed before the base class takes down the services; a dialog must be gone by then
        // because it works on this element.
        m_tree.DeleteNode(m_element);
        ConfigFixture::TearDown();
    }
    // The configuration has to be set before OnInitDialog, which builds the rows and their
    // choices. A test that needs a name or another value in place must put it into the element
    // before this call.
    std::unique_ptr<CLawyerDlg> Dialog()
    {
        auto dlg = std::make_unique<CLawyerDlg>(m_tree, m_element);
        dlg->SetConfig(m_config.get());
        dlg->OnInitDialog();
        return dlg;
    }
    // Reads the element and not the grid, which shows that an edit was really stored.
    QString Text(const char16_t* path)
    {
        QString text;
        m_tree.GetText(m_element, text, path);
        return text;
    }
    static void Shot(QWidget* w, const char* name)
    {
        // Looked at by eye: rendered beside the test program.
        QImage image(w->size(), QImage::Format_ARGB32);
        // A new QImage has undefined content, so parts the widget does not paint would otherwise
        // show random pixels.
        image.fill(Qt::white);
        w->render(&image);
        image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/") + QString::fromLatin1(name));
    }

    XMLTree m_tree{nullptr, true};
    XMLNode* m_element = nullptr;
};

} // namespace

TEST_F(LawyerDialog, RowsGroupsAndTheNameRule)
{
    auto dlg = Dialog();
    CMFCPropertyGridCtrlX* grid = dlg->Grid();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("A jogi képviselő adatai"));
    EXPECT_EQ(grid->objectName(), QStringLiteral("11137"));
    EXPECT_EQ(dlg->SaveButton()->objectName(), QStringLiteral("57603"));
    EXPECT_EQ(dlg->QuitButton()->objectName(), QStringLiteral("11148"));
    // Each top row as "name:number of sub-rows", so one comparison covers the order and the
    // groups: "Elérhetőség:2" stands for the e-mail and phone rows.
    QStringList top;
    for (int i = 0; i < grid->GetPropertyCount(); ++i)
        top << QStringLiteral("%1:%2").arg(grid->GetProperty(i)->GetName()).arg(grid->GetProperty(i)->GetSubItemsCount());
    EXPECT_EQ(top, (QStringList{QStringLiteral("Neve:0"), QStringLiteral("A munkáltató neve:0"),
                                QStringLiteral("Munkáltató/Iroda címe:5"), QStringLiteral("Elérhetőség:2"),
                                QStringLiteral("Kamarai tagság:2")}));
    EXPECT_FALSE(grid->IsDescriptionAreaEnabled());
    EXPECT_EQ(grid->Tree()->headerItem()->text(0), QStringLiteral("Megnevezés"));
    EXPECT_EQ(grid->Tree()->headerItem()->text(1), QStringLiteral("Beállítás"));
    EXPECT_EQ(grid->TrueLabel(), QStringLiteral("igaz"));
    EXPECT_EQ(grid->FalseLabel(), QStringLiteral("hamis"));
    EXPECT_TRUE(grid->IsMarkModifiedProperties());
    // Without a name only the rows outside the groups can be edited, and nothing saved.
    EXPECT_TRUE(dlg->Row(QStringLiteral("A munkáltató neve"))->IsEnabled());
    // Telefon sits inside a group, which stays closed as long as there is no name.
    EXPECT_FALSE(dlg->Row(QStringLiteral("Telefon"))->IsEnabled());
    EXPECT_FALSE(dlg->SaveButton()->isEnabled());
    // The three rows of list 31.
    EXPECT_EQ(dlg->Row(QStringLiteral("Jelleg"))->GetOptionCount(), 3);

    // A typed name (blanks trimmed) goes into the element and opens the groups.
    grid->CommitText(dlg->Row(QStringLiteral("Neve")), QStringLiteral("  Kiss Kata "));
    EXPECT_EQ(Text(u"nev:Név"), QStringLiteral("Kiss Kata"));
    EXPECT_TRUE(dlg->Row(QStringLiteral("Telefon"))->IsEnabled());
    EXPECT_TRUE(dlg->SaveButton()->isEnabled());
    grid->CommitText(dlg->Row(QStringLiteral("Kamara neve")), QStringLiteral("BÜK"));
    // The chamber's name uses the same element name as the person's. Only the full path keeps the
    // two apart.
    EXPECT_EQ(Text(u"r18:KamaraiTagság/nev:Név"), QStringLiteral("BÜK"));
    // Emptied, the groups close again and "Mentés" goes grey.
    grid->CommitText(dlg->Row(QStringLiteral("Neve")), QString());
    EXPECT_FALSE(dlg->Row(QStringLiteral("Kamara neve"))->IsEnabled());
    EXPECT_FALSE(dlg->SaveButton()->isEnabled());
}

TEST_F(LawyerDialog, PostalCodeFillsOrEmptiesTheLocality)
{
    // Without a name the address group would be disabled and no code could be entered.
    m_tree.SetText(m_element, u"Kiss Kata", u"nev:Név");
    auto dlg = Dialog();
    CMFCPropertyGridCtrlX* grid = dlg->Grid();
    CMFCPropertyGridPropertyX* code = dlg->Row(QStringLiteral("Irányítószám"));
    CMFCPropertyGridPropertyX* place = dlg->Row(QStringLiteral("Helységnév"));
    struct Case
    {
        // One hit, as for 7100, fills the locality and offers no options. Two hits offer both:
        // Szentendre fits code 2000 and stays, while Budapest does not fit and gives way to Pomáz,
        // the first by name. With no hit, as for 9999 or "ab'c", the code and the locality are
        // both emptied.
        QString before; // the locality before
        QString code;
        QString codeAfter;
        QString placeAfter;
        int options;
    } cases[] = {
        {QString(), QStringLiteral("7100"), QStringLiteral("7100"), QStringLiteral("Szekszárd"), 0},
        {QStringLiteral("Szentendre"), QStringLiteral("2000"), QStringLiteral("2000"), QStringLiteral("Szentendre"), 2},
        {QStringLiteral("Budapest"), QStringLiteral("2000"), QStringLiteral("2000"), QStringLiteral("Pomáz"), 2},
        {QStringLiteral("Pomáz"), QStringLiteral("9999"), QString(), QString(), 0},
        {QStringLiteral("Pomáz"), QStringLiteral("ab'c"), QString(), QString(), 0},
    };
    for (const Case& c : cases) {
        // The old locality is set in the row and in the element, so both start from the same state
        // in each case.
        place->SetValue(c.before);
        XMLNode* hely = nullptr;
        m_tree.FindNode(m_element, hely, u"tc:TagoltCím/tc:Hely");
        m_tree.SetText(hely, c.before);
        code->SetValue(QString()); // so that the code typed is a change
        // CommitText goes the way of a finished user edit, which sets off the lookup.
        grid->CommitText(code, c.code);
        EXPECT_EQ(code->GetValue().toString(), c.codeAfter) << c.code.toStdString();
        EXPECT_EQ(Text(u"tc:TagoltCím/tc:Irsz"), c.codeAfter) << c.code.toStdString();
        EXPECT_EQ(place->GetValue().toString(), c.placeAfter) << c.code.toStdString();
        EXPECT_EQ(Text(u"tc:TagoltCím/tc:Hely"), c.placeAfter) << c.code.toStdString();
        EXPECT_EQ(place->GetOptionCount(), c.options) << c.code.toStdString();
    }
    // A locality set by the postal code counts as a change.
    grid->CommitText(code, QStringLiteral("7100"));
    // The user typed only the code; the locality filled in by the lookup must be marked as
    // modified as well.
    EXPECT_TRUE(dlg->IsModified(place));
    EXPECT_TRUE(dlg->SaveButton()->isEnabled());
}

TEST_F(LawyerDialog, KeysAndTheCloseBoxDoNothingButtonsStoreTheOpenEdit)
{
    m_tree.SetText(m_element, u"Kiss Kata", u"nev:Név");
    auto dlg = Dialog();
    dlg->show();
    // By default a QDialog closes on Escape and triggers its default button on Enter, so the
    // dialog has to stop these keys itself.
    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &press);
        EXPECT_TRUE(dlg->isVisible()) << key;
    }
    dlg->close();
    // The close request is refused too, so the two buttons are the ways out that are tested here.
    EXPECT_TRUE(dlg->isVisible());

    // The phone typed but not yet committed is stored by "Mentés".
    auto* editor = qobject_cast<QLineEdit*>(dlg->Grid()->EditProperty(dlg->Row(QStringLiteral("Telefon"))));
    ASSERT_TRUE(editor);
    // The text is only in the open editor at this point; clicking the button has to commit it
    // before the dialog ends.
    editor->setText(QStringLiteral("+36 1 234"));
    dlg->SaveButton()->click();
    EXPECT_EQ(dlg->result(), CLawyer::kDialogSave);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Text(u"jka:Telefon"), QStringLiteral("+36 1 234"));

    // "Kilépés" stores it too and ends with IDCANCEL.
    auto again = Dialog();
    again->show();
    editor = qobject_cast<QLineEdit*>(again->Grid()->EditProperty(again->Row(QStringLiteral("E-mail"))));
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("kiss@iroda.hu"));
    again->QuitButton()->click();
    EXPECT_EQ(again->result(), platform::IDCANCEL);
    // Leaving also stores the open edit in the element. Whether the element is used afterwards is
    // up to the caller, who goes by the result; CLawyer does not write it to the table on cancel.
    EXPECT_EQ(Text(u"email:E-mail"), QStringLiteral("kiss@iroda.hu"));
}

TEST_F(LawyerDialog, EveryRowShowsAndTheStateIsKept)
{
    m_tree.SetText(m_element, u"Dr. A&B O'Brien", u"nev:Név");
    platform::CProfileStore& profile = m_services->Profile();
    // Damaged values are passed over.
    profile.WriteProfileBinary(CLawyerDlg::ProfileSection(), QStringLiteral("Placement"), QByteArray("garbage"));
    profile.WriteProfileString(CLawyerDlg::ProfileSection(), QStringLiteral("LeftColumnWidth"), QStringLiteral("abc"));
    {
        // An inner block, so the dialog is destroyed before the stored values are read.
        auto dlg = Dialog();
        dlg->show();
        // Lets the layout settle; the sizes below are not final before the pending events are
        // handled.
        QApplication::processEvents();
        // A scroll bar with maximum 0 has nothing to scroll, so all rows fit.
        EXPECT_EQ(dlg->Grid()->Tree()->verticalScrollBar()->maximum(), 0);
        EXPECT_LE(dlg->Grid()->height(), dlg->Grid()->RowsHeight() + 24); // and no more than that
        // The width "abc" was passed over; otherwise the column would count as set by the user.
        EXPECT_FALSE(dlg->Grid()->IsColumnResizedByUser());
        EXPECT_LE(dlg->frameGeometry().height(), dlg->screen()->availableGeometry().height());
        // These helpers return a description of what they found, so an empty text means no problem
        // and a failure names the controls.
        EXPECT_EQ(testsupport::MnemonicProblems(*dlg).toStdString(), "");
        EXPECT_EQ(testsupport::OverlapProblems(*dlg).toStdString(), "");
        Shot(dlg.get(), "lawyer_dialog.png");
        dlg->Grid()->SetLeftColumnWidth(150); // from the program: not stored
        dlg->QuitButton()->click();
    }
    // The width set by the program must not end up in the profile as if the user had chosen it.
    EXPECT_FALSE(profile.GetProfileString(CLawyerDlg::ProfileSection(), QStringLiteral("LeftColumnWidth")).toInt() == 150);
    QByteArray placement;
    EXPECT_TRUE(profile.GetProfileBinary(CLawyerDlg::ProfileSection(), QStringLiteral("Placement"), placement));
    // The placeholder written above is 7 bytes long, so a larger value shows that closing the
    // dialog replaced it with a real placement.
    EXPECT_GT(placement.size(), 20);
    // Negative, zero and far too large widths are treated like no stored width at all.
    for (const char* width : {"-5", "0", "99999"}) {
        profile.WriteProfileString(CLawyerDlg::ProfileSection(), QStringLiteral("LeftColumnWidth"), QString::fromLatin1(width));
        auto dlg = Dialog();
        EXPECT_FALSE(dlg->Grid()->IsColumnResizedByUser()) << width;
    }
    profile.WriteProfileInt(CLawyerDlg::ProfileSection(), QStringLiteral("LeftColumnWidth"), 210);
    auto dlg = Dialog();
    // A usable stored width counts as the user's own choice, just as if the column had been
    // dragged in this session.
    EXPECT_TRUE(dlg->Grid()->IsColumnResizedByUser());
    EXPECT_EQ(dlg->Grid()->GetLeftColumnWidth(), 210);
}
