/*
 * Binds rows of five database tables to plain C++ members. A row travels from a loaded record
 * through ReadRow into the members, and from the members through BuildRecord into a build record
 * that AddRow inserts; after a successful insert the members are read back from that record. Both
 * directions address cells by number, so the order in each Fields() list, ReadRow and BuildRecord
 * has to stay identical. The base class holds the shared steps: loading on access, the fresh build
 * record and the insert that fetches a new key. CMetaTypeDefinitionTbl also creates or migrates
 * its own table, which has to happen before its rows are used.
 */
#include "config/KvrCommonTable.h"

#include "core/ThrownText.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

#include <sqlite3.h>

#include <exception>
#include <initializer_list>

using sql::Field;
using sql::FieldList;
using sql::Record;

namespace {

// Gives the name lookups a lasting object to refer to, since they return references and a
// temporary QString would be gone on return.
const QString& EmptyText()
{
    static const QString empty;
    return empty;
}

// Numbers the names in list order, although the map itself iterates alphabetically. A repeated
// name keeps its first position but still uses up a number: A, B, A gives A=0 and B=1, and
// position 2 then has no name.
std::map<QString, int> MakeColumnMap(std::initializer_list<const char16_t*> names)
{
    std::map<QString, int> map;
    int position = 0;
    for (const char16_t* name : names)
        map.emplace(QString::fromUtf16(name), position++);
    return map;
}

// The name whose position is the argument; the empty text when there is none or more than one.
const QString& NameAt(const std::map<QString, int>& map, int position)
{
    // The map is keyed by name, so finding a position means walking all entries. The walk goes on
    // after a hit to detect a second name with the same position. The returned reference points at
    // a key inside the map, which therefore has to outlive it; the maps passed here are function
    // statics.
    const QString* found = nullptr;
    for (const auto& [name, pos] : map) {
        if (pos != position)
            continue;
        if (found)
            return EmptyText();
        found = &name;
    }
    return found ? *found : EmptyText();
}

// The order of this list is the column order of the table: Fields() takes its names from here by
// position.
const std::map<QString, int>& ColumnDefinitionColumns()
{
    static const std::map<QString, int> map = MakeColumnMap(
        {u"_ID", u"FileType", u"TableName", u"ListIdx", u"Name", u"Width", u"Visible", u"Aligment"});
    return map;
}

const std::map<QString, int>& ListDefinitionColumns()
{
    static const std::map<QString, int> map =
        MakeColumnMap({u"_ID", u"FileType", u"TableName", u"Caption", u"Columns", u"OutFormat", u"Header",
                       u"SortColumn", u"SortBy", u"TitleBar", u"EditCtrl"});
    return map;
}

// The record must not be null; each ReadRow tests that before it calls these helpers. A cell
// without a value object reads as 0, and the result is narrowed to int.
int IntAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v ? static_cast<int>(v->asInteger()) : 0;
}

// A missing value reads as false, which can differ from the ClearRow default: m_Visible is true
// after ClearRow but false after reading a record that lacks the value.
bool BoolAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v && v->asBool();
}

QString TextAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v ? v->asString() : QString();
}

} // namespace

// ---- CKvrCommonTable ---------------------------------------------------------------------

CKvrCommonTable::CKvrCommonTable(sqlite3* db, const QString& name, const FieldList& fields)
    : sql::Table(db, name, fields)
{
}

CKvrCommonTable::~CKvrCommonTable() = default;

// Because this override moves the row members to the requested row, a plain lookup has a side
// effect. Code that only wants the record pointer calls sql::Table::getRecord instead, as
// FindByName does.
Record* CKvrCommonTable::getRecord(int index)
{
    Record* r = sql::Table::getRecord(index);
    ReadRow(r);
    return r;
}

// The record is replaced in place, so a pointer from an earlier BuildRecord call still refers to
// the same object and now sees the new contents. Starting afresh keeps cells of the previous row
// from leaking into the next one.
Record& CKvrCommonTable::ResetBuildRecord()
{
    m_buildRecord = Record(&fields());
    return m_buildRecord;
}

// Whatever m_ID holds is ignored: with m_ID 7 and a new row id of 12, m_ID is 12 afterwards. If
// the insert gives false, the row members stay as they were.
bool CKvrCommonTable::AddRowWithNewId()
{
    Record* r = BuildRecord();
    r->setNull(0);
    // The qualified call goes straight to the base insert and bypasses an addRecord override such
    // as that of CMetaTypeDefinitionTbl, which would do the key handling a second time.
    if (!sql::Table::addRecord(r))
        return false;
    // The id has to be fetched directly after the insert, before another insert on the same
    // connection replaces it.
    r->setInteger(0, lastInsertRowId());
    ReadRow(r);
    return true;
}

// ---- CColumnDefinitionTbl ----------------------------------------------------------------

CColumnDefinitionTbl::CColumnDefinitionTbl() : CColumnDefinitionTbl(nullptr) {}

CColumnDefinitionTbl::CColumnDefinitionTbl(sqlite3* db)
    : CKvrCommonTable(db, QStringLiteral("ColDescription"), Fields())
{
    m_nameIndex.reserve(10);
}

const QString& CColumnDefinitionTbl::GetColumnName(int position)
{
    return NameAt(ColumnDefinitionColumns(), position);
}

// The names come from the position map, so the numbers passed to GetColumnName must run in the
// same order as the entries here.
const FieldList& CColumnDefinitionTbl::Fields()
{
    static const FieldList fields{
        Field(sql::fkKeyId),
        Field(GetColumnName(1), sql::ftText, sql::ffNotNull),    // FileType: TEXT holding the number
        Field(GetColumnName(2), sql::ftText, sql::ffNotNull),    // TableName
        Field(GetColumnName(3), sql::ftInteger, sql::ffNotNull), // ListIdx
        Field(GetColumnName(4), sql::ftText),                    // Name
        Field(GetColumnName(5), sql::ftInteger),                 // Width
        Field(GetColumnName(6), sql::ftBool),                    // Visible
        Field(GetColumnName(7), sql::ftInteger),                 // Aligment
    };
    return fields;
}

// These defaults are not the values of an empty cell: m_Width becomes -1 here, while ReadRow gives
// 0 for a missing width.
void CColumnDefinitionTbl::ClearRow()
{
    m_ID = 0;
    m_FileType = 0;
    m_TableName.clear();
    m_ListIdx = 0;
    m_Name.clear();
    m_Width = -1;
    m_Visible = true;
    m_Aligment = 0;
}

void CColumnDefinitionTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_ID = IntAt(record, 0);
    m_FileType = IntAt(record, 1);
    m_TableName = TextAt(record, 2);
    m_ListIdx = IntAt(record, 3);
    m_Name = TextAt(record, 4);
    m_Width = IntAt(record, 5);
    m_Visible = BoolAt(record, 6);
    m_Aligment = IntAt(record, 7);
}

Record* CColumnDefinitionTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setInteger(0, m_ID);
    // The column is TEXT, so a file type of 3 is stored as the text 3; ReadRow turns it back into
    // a number through asInteger.
    r.setInteger(1, m_FileType);
    r.setString(2, m_TableName);
    r.setInteger(3, m_ListIdx);
    r.setString(4, m_Name);
    r.setInteger(5, m_Width);
    r.setBool(6, m_Visible);
    r.setInteger(7, m_Aligment);
    return &r;
}

bool CColumnDefinitionTbl::AddRow()
{
    return AddRowWithNewId();
}

void CColumnDefinitionTbl::BuildNameIndex()
{
    m_nameIndex.clear();
    // The key m_Name is filled by the getRecord call just before the insert, so the virtual
    // version is needed here. With no rows loaded, the index ends up empty and the row members are
    // left alone.
    for (int i = 0; i < recordCount(); ++i)
        if (Record* r = getRecord(i))
            m_nameIndex.insert(m_Name, r);
}

Record* CColumnDefinitionTbl::FindByName(const QString& name)
{
    const auto it = m_nameIndex.constFind(name);
    if (it == m_nameIndex.cend())
        return nullptr;
    // A record is only trusted while it is still one of the loaded rows.
    for (int i = 0; i < recordCount(); ++i) {
        // Only addresses are compared, so a stale pointer in the index is not dereferenced during
        // the search. The base getRecord leaves the row members untouched until a match is found,
        // which is why a failed search does not disturb the current row.
        if (sql::Table::getRecord(i) == *it) {
            ReadRow(*it);
            return *it;
        }
    }
    return nullptr;
}

// ---- CListDefinitionTbl ------------------------------------------------------------------

CListDefinitionTbl::CListDefinitionTbl() : CListDefinitionTbl(nullptr) {}

CListDefinitionTbl::CListDefinitionTbl(sqlite3* db)
    : CKvrCommonTable(db, QStringLiteral("ListDescription"), Fields())
{
}

const QString& CListDefinitionTbl::GetColumnName(int position)
{
    return NameAt(ListDefinitionColumns(), position);
}

// Columns is the one number kept as TEXT here, whereas in "ColDescription" that is FileType; the
// types of the two tables are not interchangeable.
const FieldList& CListDefinitionTbl::Fields()
{
    static const FieldList fields{
        Field(sql::fkKeyId),
        Field(GetColumnName(1), sql::ftInteger, sql::ffNotNull), // FileType
        Field(GetColumnName(2), sql::ftText, sql::ffNotNull),    // TableName
        Field(GetColumnName(3), sql::ftText),                    // Caption
        Field(GetColumnName(4), sql::ftText),                    // Columns: TEXT holding the number
        Field(GetColumnName(5), sql::ftText),                    // OutFormat
        Field(GetColumnName(6), sql::ftBool),                    // Header
        Field(GetColumnName(7), sql::ftInteger),                 // SortColumn
        Field(GetColumnName(8), sql::ftBool),                    // SortBy
        Field(GetColumnName(9), sql::ftBool),                    // TitleBar
        Field(GetColumnName(10), sql::ftBool),                   // EditCtrl
    };
    return fields;
}

// m_SortColumn gets -1 because 0 is also what a missing cell reads as; only a cleared row has -1
// without it being stored.
void CListDefinitionTbl::ClearRow()
{
    m_ID = 0;
    m_FileType = 0;
    m_TableName.clear();
    m_Caption.clear();
    m_Columns = 0;
    m_OutFormat.clear();
    m_Header = false;
    m_SortColumn = -1;
    m_SortBy = true;
    m_TitleBar = false;
    m_EditCtrl = false;
}

void CListDefinitionTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_ID = IntAt(record, 0);
    m_FileType = IntAt(record, 1);
    m_TableName = TextAt(record, 2);
    m_Caption = TextAt(record, 3);
    m_Columns = IntAt(record, 4);
    m_OutFormat = TextAt(record, 5);
    m_Header = BoolAt(record, 6);
    m_SortColumn = IntAt(record, 7);
    m_SortBy = BoolAt(record, 8);
    m_TitleBar = BoolAt(record, 9);
    m_EditCtrl = BoolAt(record, 10);
}

Record* CListDefinitionTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setInteger(0, m_ID);
    r.setInteger(1, m_FileType);
    r.setString(2, m_TableName);
    r.setString(3, m_Caption);
    // Written as an integer into a TEXT column: 4 is stored as the text 4 and read back as a
    // number by IntAt.
    r.setInteger(4, m_Columns);
    r.setString(5, m_OutFormat);
    r.setBool(6, m_Header);
    r.setInteger(7, m_SortColumn);
    r.setBool(8, m_SortBy);
    r.setBool(9, m_TitleBar);
    r.setBool(10, m_EditCtrl);
    return &r;
}

bool CListDefinitionTbl::AddRow()
{
    return AddRowWithNewId();
}

// ---- CTreeDefinitionTbl ------------------------------------------------------------------

const std::map<QString, int>& GetTreeDefinitionColumns()
{
    static const std::map<QString, int> map =
        MakeColumnMap({u"_ID", u"FileType", u"TableName", u"Caption", u"OutLevel", u"OutFormat", u"Xml"});
    return map;
}

// Positions run from 0 to 6; anything else gives the empty text.
const QString& GetTreeDefinitionColumnName(int position)
{
    return NameAt(GetTreeDefinitionColumns(), position);
}

CTreeDefinitionTbl::CTreeDefinitionTbl(sqlite3* db)
    : CKvrCommonTable(db, QStringLiteral("TreeDescription"), Fields())
{
}

const FieldList& CTreeDefinitionTbl::Fields()
{
    static const FieldList fields{
        Field(sql::fkKeyId),
        Field(GetTreeDefinitionColumnName(1), sql::ftInteger, sql::ffNotNull), // FileType
        Field(GetTreeDefinitionColumnName(2), sql::ftText, sql::ffNotNull),    // TableName
        Field(GetTreeDefinitionColumnName(3), sql::ftText),                    // Caption
        Field(GetTreeDefinitionColumnName(4), sql::ftInteger),                 // OutLevel
        Field(GetTreeDefinitionColumnName(5), sql::ftText),                    // OutFormat
        Field(GetTreeDefinitionColumnName(6), sql::ftText),                    // Xml
    };
    return fields;
}

void CTreeDefinitionTbl::ClearRow()
{
    m_ID = 0;
    m_FileType = 0;
    m_TableName.clear();
    m_Caption.clear();
    m_OutLevel = 0;
    m_OutFormat.clear();
    m_Xml.clear();
}

void CTreeDefinitionTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_ID = IntAt(record, 0);
    m_FileType = IntAt(record, 1);
    m_TableName = TextAt(record, 2);
    m_Caption = TextAt(record, 3);
    m_OutLevel = IntAt(record, 4);
    m_OutFormat = TextAt(record, 5);
    m_Xml = TextAt(record, 6);
}

Record* CTreeDefinitionTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setInteger(0, m_ID);
    r.setInteger(1, m_FileType);
    r.setString(2, m_TableName);
    r.setString(3, m_Caption);
    r.setInteger(4, m_OutLevel);
    r.setString(5, m_OutFormat);
    r.setString(6, m_Xml);
    return &r;
}

bool CTreeDefinitionTbl::AddRow()
{
    return AddRowWithNewId();
}

// ---- CDokuTbl ----------------------------------------------------------------------------

CDokuTbl::CDokuTbl(sqlite3* db) : CKvrCommonTable(db, QStringLiteral("Documents"), Fields()) {}

// The key is the Name text itself, so there is no _ID and cell 0 is Name. m_ID from the base class
// is not touched by this class.
const FieldList& CDokuTbl::Fields()
{
    static const FieldList fields{
        Field(QStringLiteral("Name"), sql::ftText, sql::ffPrimaryKey | sql::ffNotNull),
        Field(QStringLiteral("DbId"), sql::ftInteger, sql::ffNotNull),
        Field(QStringLiteral("Description"), sql::ftText),
        Field(QStringLiteral("LcDescription"), sql::ftText),
        Field(QStringLiteral("Type"), sql::ftText),
    };
    return fields;
}

void CDokuTbl::ClearRow()
{
    m_Name.clear();
    m_DbId = -1;
    m_Description.clear();
    m_LcDescription.clear();
    m_Type.clear();
}

void CDokuTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_Name = TextAt(record, 0);
    m_DbId = IntAt(record, 1);
    m_Description = TextAt(record, 2);
    m_LcDescription = TextAt(record, 3);
    m_Type = TextAt(record, 4);
}

Record* CDokuTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setString(0, m_Name);
    r.setInteger(1, m_DbId);
    r.setString(2, m_Description);
    r.setString(3, m_LcDescription);
    r.setString(4, m_Type);
    return &r;
}

// The shared AddRowWithNewId cannot be used: it would null cell 0, which is the Name key here, and
// then overwrite it with a row id.
bool CDokuTbl::AddRow()
{
    Record* r = BuildRecord();
    if (!sql::Table::addRecord(r))
        return false;
    ReadRow(r);
    return true;
}

// ---- CMetaTypeDefinitionTbl --------------------------------------------------------------

CMetaTypeDefinitionTbl::CMetaTypeDefinitionTbl(sqlite3* db)
    : CKvrCommonTable(db, QStringLiteral("MetaTypeDescription"), Fields())
{
    ClearRow();
}

const QString& CMetaTypeDefinitionTbl::GetColumnName(int position)
{
    static const QString names[] = {QStringLiteral("_ID"), QStringLiteral("MetaTypeName"),
                                    QStringLiteral("Position")};
    // The bound must match the length of the array. CheckTable relies on the empty text beyond it:
    // a fourth column in the database is compared with an empty name and so counts as a
    // difference.
    return position >= 0 && position < 3 ? names[position] : EmptyText();
}

// A new column has to be added to GetColumnName and its bound, to this list, to ReadRow and
// BuildRecord, and to the copy loop in CheckTable.
const FieldList& CMetaTypeDefinitionTbl::Fields()
{
    static const FieldList fields{
        Field(sql::fkKeyId),
        Field(GetColumnName(1), sql::ftText, sql::ffNotNull),
        Field(GetColumnName(2), sql::ftInteger),
    };
    return fields;
}

// Changes the caller's record: its _ID is null after a failed insert and the new row id after a
// successful one. The row members are not updated, unlike with AddRow.
bool CMetaTypeDefinitionTbl::addRecord(Record* record)
{
    if (!record)
        return false;
    record->setNull(0);
    if (!sql::Table::addRecord(record))
        return false;
    record->setInteger(0, lastInsertRowId());
    return true;
}

void CMetaTypeDefinitionTbl::ClearRow()
{
    m_ID = 0;
    m_MetaTypeName.clear();
    m_Position = -1;
}

void CMetaTypeDefinitionTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_ID = IntAt(record, 0);
    m_MetaTypeName = TextAt(record, 1);
    m_Position = IntAt(record, 2);
}

Record* CMetaTypeDefinitionTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setInteger(0, m_ID);
    r.setString(1, m_MetaTypeName);
    r.setInteger(2, m_Position);
    return &r;
}

bool CMetaTypeDefinitionTbl::AddRow()
{
    return AddRowWithNewId();
}

// Takes one of three paths: create and fill a missing table, return at once when the layout
// matches, or copy the rows through a backup table into a newly created one.
bool CMetaTypeDefinitionTbl::CheckTable(sql::Database& database)
{
    sqlite3* db = database.getHandle();
    try {
        setHandle(db);
        // The whole check is one transaction: a failed migration leaves the old table as it was.
        sql::Transaction tx(db);
        if (!exists()) {
            create();
            const QString defaults[] = {QStringLiteral("Irat dátuma"), QStringLiteral("Irat típusa"),
                                        QStringLiteral("Ügyfél neve")};
            // Position is the array index, so the rows get 0, 1 and 2. The row members serve as
            // the buffer and hold the last default once the loop has inserted it.
            for (int i = 0; i < 3; ++i) {
                ClearRow();
                m_MetaTypeName = defaults[i];
                m_Position = i;
                AddRow();
            }
            tx.commit();
            return true;
        }
        const QStringList columns = columnNames();
        // Two tests are needed. Columns _ID, Old, MetaTypeName, Position differ at index 1
        // although all three fields are known; columns _ID, MetaTypeName match by index, but known
        // has 2 fields instead of 3.
        bool differs = false;
        FieldList known;
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i] != GetColumnName(i))
                differs = true;
            if (const Field* f = Fields().getByName(columns[i]))
                known.add(*f);
        }
        // Nothing has been written at this point, so leaving without a commit loses nothing.
        if (!differs && known.count() == Fields().count())
            return true;

        // Old rows are copied by column name, so a dropped column in front of known ones
        // cannot shift values.
        sql::Table backup(db, name() + QStringLiteral("_bak"), known);
        // Both table objects use only the known fields, so columns that the current layout no
        // longer has are not carried over. The backup must be filled before the drop, as it is
        // then the only source of the old rows.
        sql::Table current(db, name(), known);
        backup.rebuildFrom(current);
        drop();
        create();
        backup.open();
        for (int i = 0; i < backup.recordCount(); ++i) {
            const Record* old = backup.getRecord(i);
            Record r(&fields());
            // Old ids are not kept; each copied row gets a new one.
            r.setNull(0);
            // Defaults for columns the old layout lacked: without a Position column, for example,
            // each copied row gets position 0.
            r.setString(1, QString());
            r.setInteger(2, 0);
            if (const sql::Value* v = old->getValue(GetColumnName(1)))
                r.setString(1, v->asString());
            if (const sql::Value* v = old->getValue(GetColumnName(2)))
                r.setInteger(2, v->asInteger());
            addRecord(&r);
        }
        tx.commit();
        return true;
    } catch (...) {
        QString text;
        try {
            // Rethrows the current exception so that one handler can sort it by type and extract
            // its text; the inner catch-all keeps an unknown type from escaping.
            throw;
        } catch (const CThrownText& e) {
            text = e.Text();
        } catch (const sql::Exception& e) {
            text = e.message();
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown error");
        }
        // The error code has to be read while the connection is still open, hence before close();
        // a null handle reports 0.
        const int code = db ? sqlite3_errcode(db) : 0;
        const QString path = database.filePath();
        database.close();
        // The table object must not keep the handle of the closed connection. It needs a new
        // setHandle before further use.
        setHandle(nullptr);
        // Without application services no box is shown, and the false result is the only sign of
        // the failure.
        if (platform::IAppServices* services = platform::AppServices()) {
            platform::TaskDialogParams params;
            params.title = services->DisplayName();
            params.mainInstruction =
                platform::FormatW(u"Hiba a 'MetaTypeDefinition' tábla módosításakor a '%s' adatbázisban!", path);
            params.content = platform::FormatW(
                u"\"CMetaTypeDefinitionTbl::CheckTable\" initialization failed with error %d: %s catched in line %d",
                code, text, 231);
            params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
            params.icon = platform::TD_ERROR_ICON;
            services->TaskDialog(params);
        }
        return false;
    }
}
