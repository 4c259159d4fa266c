/*
 * Brings the shared database's two tables, the legal representatives and each user's selected
 * item, to the current column layout, and turns a representative's record into XML and back. Both
 * CheckTable methods go through CheckCommonTable, which compares the physical columns with the
 * field list, creates or rebuilds the table in one transaction, and on failure closes the
 * database, shows an error and returns false. The field lists drive creation, comparison and
 * copying, so a change there makes existing tables migrate at their next check. The XML half is
 * driven by one element table, read in both directions and masked by form number.
 */
#include "config/CommonTables.h"

#include "core/ThrownText.h"
#include "core/Trace.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

#include <sqlite3.h>

namespace {

enum class CommonTableKind { Jogi, Selected };

// The order here is the column order CheckCommonTable demands of the physical table: moving,
// adding or renaming a field makes each existing table migrate at its next check.
const sql::FieldList& JogiKepviseloFieldList()
{
    static const sql::FieldList fields{
        sql::Field(sql::fkKeyId),
        sql::Field(QStringLiteral("Nev"), sql::ftText, sql::ffNotNull),
        sql::Field(QStringLiteral("MunkaltatoNeve"), sql::ftText),
        sql::Field(QStringLiteral("Irsz"), sql::ftText),
        sql::Field(QStringLiteral("Hely"), sql::ftText),
        sql::Field(QStringLiteral("Terulet"), sql::ftText),
        sql::Field(QStringLiteral("Jelleg"), sql::ftText),
        sql::Field(QStringLiteral("Hsz"), sql::ftText),
        sql::Field(QStringLiteral("EMail"), sql::ftText),
        sql::Field(QStringLiteral("Telefon"), sql::ftText),
        sql::Field(QStringLiteral("KamaraiNev"), sql::ftText),
        sql::Field(QStringLiteral("KamaraiSzam"), sql::ftText),
    };
    return fields;
}

// CheckCommonTable fills fields 1 to 4 of this list by index, so a change of order here has to be
// made there too.
const sql::FieldList& SelectedItemFieldList()
{
    static const sql::FieldList fields{
        sql::Field(sql::fkKeyId),
        sql::Field(QStringLiteral("ComputerName"), sql::ftText, sql::ffNotNull),
        sql::Field(QStringLiteral("UserName"), sql::ftText, sql::ffNotNull),
        sql::Field(QStringLiteral("SelectedId"), sql::ftInteger),
        sql::Field(QStringLiteral("Connected"), sql::ftBool),
    };
    return fields;
}

// An index without a field gives an empty name, so a surplus physical column compares as different
// instead of dereferencing null.
QString CommonTableColumn(const sql::FieldList& fields, int index)
{
    const sql::Field* f = fields.getByIndex(index);
    return f ? f->name() : QString();
}

void ShowCommonTableError(sql::Database& db, const CCommonDbContext& context, const QString& where,
                          const QString& tableWord, int line, const QString& message)
{
    // The path and SQLite's error code are read before close(), since the code can be asked only
    // of an open handle. The caller gets the database back closed.
    const QString path = db.filePath();
    const int code = db.getHandle() ? sqlite3_extended_errcode(db.getHandle()) : 0;
    db.close();
    if (context.beforeMessage)
        context.beforeMessage();
    platform::TaskDialogParams params;
    params.mainInstruction = CommonTableErrorText(tableWord, path);
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_ERROR_ICON;
    params.expandedText = CommonDbTechnicalText(where, code, message, line);
    // Without application services no dialog appears; the caller then learns of the failure only
    // from CheckCommonTable's false.
    if (platform::IAppServices* services = platform::AppServices())
        services->TaskDialog(params);
}

// Creates the table, or copies an older layout's rows into the current one. The old rows are
// first copied into "<table>_bak"; the table is dropped only when the copy holds every row, and
// the whole move is one transaction, so a failure leaves the database as it was.
bool CheckCommonTable(sql::Database& db, CommonTableKind kind, const CCommonDbContext& context)
{
    const bool jogi = kind == CommonTableKind::Jogi;
    const QString table = jogi ? CJogiKepviseloTable::TableName() : CSelectedItemTable::TableName();
    const sql::FieldList& current = jogi ? CJogiKepviseloTable::Fields() : CSelectedItemTable::Fields();
    const QString where = jogi ? QStringLiteral("CJogiKepviseloTable::CheckTable")
                               : QStringLiteral("CSelectedItemTable::CheckTable");
    CTraceScope scope(where);
    try {
        sql::Table target(db.getHandle(), table, current);
        if (!target.exists()) {
            sql::Transaction tx(db);
            target.create();
            // A new selected-item table starts with one row for this computer and user: nothing
            // selected (0), not connected. Field 0, the key id, is left unset.
            if (!jogi) {
                sql::Record row(&target.fields());
                row.setString(1, context.computerName);
                row.setString(2, context.userName);
                row.setInteger(3, 0);
                row.setBool(4, false);
                target.addRecord(&row);
            }
            tx.commit();
            return true;
        }
        const QStringList physical = target.columnNames();
        // Count, names and order must all match. A representatives table without "MunkaltatoNeve"
        // has 11 columns against 12, and from index 2 on its names are shifted as well; the same
        // columns in another order also count as different.
        bool different = physical.size() != current.count();
        sql::FieldList old;
        for (int i = 0; i < physical.size(); ++i) {
            if (physical[i] != CommonTableColumn(current, i))
                different = true;
            // Collects, in physical order, the columns the current layout still knows, with their
            // current definitions. A column it no longer knows is left out of the copy, so its
            // data does not reach the new table.
            if (const sql::Field* f = current.getByName(physical[i]))
                old.add(*f);
        }
        if (!different && old.count() == current.count())
            return true;
        TracePrint(u"Migrating table %s", table);

        sql::Transaction tx(db);
        sql::Table backup(db.getHandle(), table + QStringLiteral("_bak"), old);
        sql::Table oldTable(db.getHandle(), table, old);
        // Must succeed before the drop below: from there on the backup is the only source of the
        // rows. No step here drops the backup table again.
        if (!backup.rebuildFrom(oldTable))
            throw CThrownText(QStringLiteral("the backup copy of %1 is incomplete").arg(table));
        oldTable.drop();
        sql::Table fresh(db.getHandle(), table, current);
        fresh.create();
        backup.open();
        for (int r = 0; r < backup.recordCount(); ++r) {
            const sql::Record* src = backup.getRecord(r);
            sql::Record row(&fresh.fields());
            // Defaults go in first and the old values overwrite them: a row whose old layout had
            // no "Connected", or held null there, ends up with false.
            if (!jogi) {
                row.setString(1, context.computerName);
                row.setString(2, context.userName);
                row.setInteger(3, 0);
                row.setBool(4, false);
            }
            for (int c = 0; c < old.count(); ++c) {
                const QString name = old.getByIndex(c)->name();
                // The backup was built from the list "old", so index c means the same column in
                // both.
                const sql::Value* value = src->getValue(c);
                if (!value || value->isNull())
                    continue;
                if (!jogi && c >= 0 && name == CommonTableColumn(current, 0))
                    continue; // selected-item rows get new ids
                const sql::Field* f = current.getByName(name);
                if (!f)
                    continue;
                // The key id is kept out of the integer branch and is set through its text. Only
                // representatives get this far with it, so they keep their ids.
                if (f->type() == sql::ftInteger && !f->isKeyIdField())
                    row.setInteger(name, value->asInteger());
                else if (f->type() == sql::ftBool)
                    row.setBool(name, value->asBool());
                else
                    row.setString(name, value->text());
            }
            // Throwing leaves the transaction uncommitted, so the drop of the old table does not
            // take effect either.
            if (!fresh.addRecord(&row))
                throw CThrownText(QStringLiteral("a row of %1 was refused").arg(table));
        }
        tx.commit();
        return true;
    } catch (const CThrownText& e) {
        // Leaving the try block has already destroyed the transaction and the table objects, so
        // the database is closed only after they are gone. The same holds for the handlers below.
        ShowCommonTableError(db, context, where, jogi ? QStringLiteral("JogiKepviselo") : QStringLiteral("SelectedItem"),
                             jogi ? 327 : 163, e.Text());
    } catch (const sql::Exception& e) {
        ShowCommonTableError(db, context, where, jogi ? QStringLiteral("JogiKepviselo") : QStringLiteral("SelectedItem"),
                             jogi ? 327 : 163, e.message());
    } catch (const std::exception& e) {
        ShowCommonTableError(db, context, where, jogi ? QStringLiteral("JogiKepviselo") : QStringLiteral("SelectedItem"),
                             jogi ? 327 : 163, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace

// TableName and Fields are static, so they can be called before the base class is constructed.
CJogiKepviseloTable::CJogiKepviseloTable(sqlite3* db)
    : sql::Table(db, TableName(), Fields())
{
}

CJogiKepviseloTable::~CJogiKepviseloTable() = default;

const QString& CJogiKepviseloTable::TableName()
{
    static const QString name = QStringLiteral("JogiKepviseloAdatai");
    return name;
}

const sql::FieldList& CJogiKepviseloTable::Fields()
{
    return JogiKepviseloFieldList();
}

QString CJogiKepviseloTable::ColumnName(int index)
{
    return CommonTableColumn(Fields(), index);
}

bool CJogiKepviseloTable::CheckTable(sql::Database& db, const CCommonDbContext& context)
{
    return CheckCommonTable(db, CommonTableKind::Jogi, context);
}

namespace {

// One element of the representative: its path under "jka:JogiKépviselőAdatai", its column and
// the forms that carry it (bit 0: form 0, bit 1: form 1, bit 2: every other form).
struct RepresentativeElement
{
    // Steps are separated by "/" and start below the representative's element, which is not part
    // of the path.
    const char16_t* path;
    // A column may stand in two rows when their form bits do not overlap: "KamaraiSzam" has one
    // path for form 1 and another for the remaining forms.
    const char16_t* column;
    int forms;
};

constexpr int kRepForm0 = 1;
constexpr int kRepForm1 = 2;
constexpr int kRepFormOther = 4;
constexpr int kRepAll = kRepForm0 | kRepForm1 | kRepFormOther;

// In column order, which is also the order of the children.
const RepresentativeElement kRepresentativeElements[] = {
    {u"nev:Név", u"Nev", kRepAll},
    {u"jka:MunkáltatóNeve", u"MunkaltatoNeve", kRepForm1 | kRepFormOther},
    {u"tc:TagoltCím/tc:Irsz", u"Irsz", kRepAll},
    {u"tc:TagoltCím/tc:Hely", u"Hely", kRepAll},
    {u"tc:TagoltCím/tc:Terület", u"Terulet", kRepAll},
    {u"tc:TagoltCím/tc:Jelleg", u"Jelleg", kRepAll},
    {u"tc:TagoltCím/tc:Hsz", u"Hsz", kRepAll},
    {u"email:E-mail", u"EMail", kRepAll},
    {u"jka:Telefon", u"Telefon", kRepAll},
    {u"jka:KamaraiAzonosítóSzám", u"KamaraiSzam", kRepForm1},
    {u"r18:KamaraiTagság/nev:Név", u"KamaraiNev", kRepForm0 | kRepFormOther},
    {u"r18:KamaraiTagság/r18:Számjel", u"KamaraiSzam", kRepForm0 | kRepFormOther},
};

// Every number but 0 and 1 shares the last bit: form 5 gives 4, and so does a negative one.
int RepresentativeFormBit(int form)
{
    return form == 0 ? kRepForm0 : form == 1 ? kRepForm1 : kRepFormOther;
}

const QString& RepresentativeElementName()
{
    static const QString name = QStringLiteral("jka:JogiKépviselőAdatai");
    return name;
}

} // namespace

// Every element of the form is made even when its value is null or empty, or the record itself is
// null; such elements just get no text. The new element is returned without being attached to a
// parent here.
XMLNode* CJogiKepviseloTable::RecordToXml(const XMLTree& tree, const sql::Record* record, int form)
{
    XMLNode* element = tree.CreateNode(RepresentativeElementName());
    const int bit = RepresentativeFormBit(form);
    for (const RepresentativeElement& e : kRepresentativeElements) {
        // For form 0 the bit is 1; "jka:MunkáltatóNeve" carries 2 | 4 = 6, and 6 & 1 is 0, so it
        // is skipped.
        if (!(e.forms & bit))
            continue;
        const QString path = QString::fromUtf16(e.path);
        // A group ("tc:TagoltCím") is made once, at its first child: the order stays the table's.
        XMLNode* node = tree.EnsurePath(element, path);
        const sql::Value* value = record ? record->getValue(QString::fromUtf16(e.column)) : nullptr;
        if (node && value && !value->isNull() && !value->text().isEmpty())
            tree.SetText(node, value->text());
    }
    return element;
}

// A missing element, or one of another name, leaves the record untouched. Otherwise the form's
// columns are overwritten, while a column the form does not carry keeps its value, as
// "MunkaltatoNeve" does for form 0.
void CJogiKepviseloTable::XmlToRecord(const XMLTree& tree, const XMLNode* element, sql::Record& record, int form)
{
    if (!element || !element->IsElement() || element->GetName() != RepresentativeElementName())
        return;
    const int bit = RepresentativeFormBit(form);
    for (const RepresentativeElement& e : kRepresentativeElements) {
        if (!(e.forms & bit))
            continue;
        const QString column = QString::fromUtf16(e.column);
        // Lets a record built on fewer fields be filled in the columns it has.
        if (!record.getValue(column))
            continue;
        XMLNode* node = nullptr;
        // FindNode reports success as 0. An absent element clears the column, but one that is
        // present and empty goes through setString, so a null written by RecordToXml does not come
        // back by way of setNull.
        if (tree.FindNode(element, node, QString::fromUtf16(e.path)) != 0 || !node) {
            record.setNull(column);
            continue;
        }
        QString text;
        tree.GetText(node, text);
        record.setString(column, text);
    }
    // Form 1 has no element for the chamber name, so a name left from another form would otherwise
    // stay beside the newly read number.
    if (form == 1 && record.getValue(QStringLiteral("KamaraiNev")))
        record.setNull(QStringLiteral("KamaraiNev"));
}

CSelectedItemTable::CSelectedItemTable(sqlite3* db)
    : sql::Table(db, TableName(), Fields())
{
}

CSelectedItemTable::~CSelectedItemTable() = default;

const QString& CSelectedItemTable::TableName()
{
    static const QString name = QStringLiteral("SelectedItem");
    return name;
}

const sql::FieldList& CSelectedItemTable::Fields()
{
    return SelectedItemFieldList();
}

QString CSelectedItemTable::ColumnName(int index)
{
    return CommonTableColumn(Fields(), index);
}

bool CSelectedItemTable::CheckTable(sql::Database& db, const CCommonDbContext& context)
{
    return CheckCommonTable(db, CommonTableKind::Selected, context);
}

// The values are bound in the order of the question marks, computer first. STRINGCOMP is not one
// of SQLite's built-in collations: it must be registered on the connection before the filter is
// used.
sql::Filter CSelectedItemTable::ThisUserFilter(const QString& computerName, const QString& userName)
{
    return sql::Filter::Raw(
        QStringLiteral("\"ComputerName\" = ? collate STRINGCOMP and \"UserName\" = ? collate STRINGCOMP"),
        {sql::Param::Text(computerName), sql::Param::Text(userName)});
}

QString CommonTableErrorText(const QString& tableWord, const QString& dbPath)
{
    return platform::FormatW(u"Hiba a '%s' tábla módosításakor a '%s' adatbázisban!", tableWord, dbPath);
}

QString CommonDbTechnicalText(const QString& where, int code, const QString& message, int line)
{
    return platform::FormatW(u"\"%s\" initialization failed with error %d: %s catched in line %d", where, code, message,
                            line);
}
