/*
 * Keeps a document's named metadata items in an in-memory SQLite table, merged with the names
 * listed in the common database, and converts them to and from the XML entry of a document
 * container. Construction fills the table with the known names; loading an entry then empties the
 * values and sets or adds a row for each named item. Saving runs the other way, from the rows in
 * position order through XML text to UTF-8 bytes. Loading and reordering names can raise a shared
 * rewrite flag, and the destructor then writes the merged name list back to the common database.
 */
#include "config/CMetaHandler.h"

#include "config/CConfig.h"
#include "config/MetaContainer.h"
#include "core/ThrownText.h"
#include "core/Trace.h"
#include "core/XMLEntity.h"
#include "core/XMLTree.h"
#include "platform/AppServices.h"
#include "platform/ContainerKey.h"
#include "platform/Format.h"
#include "platform/ZipArchive.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <exception>
#include <memory>

using sql::Field;
using sql::FieldList;
using sql::Param;
using sql::Record;

namespace {

// One string that outlives the call, so GetColumnName can return a reference for a position
// outside 0 to 5 too.
const QString& MetaEmptyText()
{
    static const QString empty;
    return empty;
}

// The tree the entry is read and written with: the application's translating tree, or, where
// no application object runs (tools, tests), one over the same entity set.
XMLTree& MetaTree()
{
    // Asked on each call, so an application tree that appears later takes over from the local one.
    if (XMLTree* tree = XMLTree::ApplicationTree())
        return *tree;
    // Built once, on the first call that finds no application tree; the entity set is filled
    // before the tree gets it.
    static XMLEntity* entities = [] {
        auto* e = new XMLEntity;
        e->SelectSet();
        e->AddLineBreakEntities();
        return e;
    }();
    static XMLTree tree(entities, true);
    return tree;
}

// Lets a parsed or newly built root be freed on every way out of a function, an exception
// included.
struct CMetaNodeDeleter
{
    void operator()(XMLNode* node) const { delete node; }
};
using MetaNodePtr = std::unique_ptr<XMLNode, CMetaNodeDeleter>;

// The "Name" attribute text: the name as it stands, in double quotes, or in single quotes when
// it holds a double quote. A name holding both quote kinds goes in double quotes with its '&'
// and '"' written as references, so that it reads back the same.
QString MetaNameAttribute(const QString& name)
{
    QString attributes;
    // A result of 0 means the attribute was written; any other result leads to the escaped form
    // below.
    if (XMLTree::WriteAttribute(attributes, u"Name", name) == 0)
        return attributes;
    QString escaped = name;
    // The ampersand goes first: done second, it would also change the one in each new &quot; and
    // the name would not read back. For example, a"b'&c becomes a&quot;b'&amp;c.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return QStringLiteral("Name=\"") + escaped + QLatin1Char('"');
}

// A column without a value object gives 0, so a position missing that way reads as 0 and not as
// the -1 that ClearRow sets.
int MetaIntAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v ? static_cast<int>(v->asInteger()) : 0;
}

QString MetaTextAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v ? v->asString() : QString();
}

bool MetaBoolAt(const Record* r, int i)
{
    const sql::Value* v = r->getValue(i);
    return v && v->asInteger() != 0;
}

// Does nothing where there are no application services, so callers also report the failure through
// their result.
void ShowMetaError(const QString& mainInstruction)
{
    if (platform::IAppServices* services = platform::AppServices()) {
        platform::TaskDialogParams params;
        params.title = services->DisplayName();
        params.mainInstruction = mainInstruction;
        params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
        params.icon = platform::TD_ERROR_ICON;
        services->TaskDialog(params);
    }
}

// Call it only from inside a catch block: it throws the current exception again to learn its type,
// and with none active that ends the program. The specific types stand before std::exception,
// since a handler for a base class placed first would catch its derived types as well.
QString MetaExceptionText()
{
    try {
        throw;
    } catch (const CThrownText& e) {
        return e.Text();
    } catch (const sql::Exception& e) {
        return e.message();
    } catch (const CZipException& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("ismeretlen hiba");
    }
}

} // namespace

// ---- CMetaHandler::CMetaDataTbl ------------------------------------------------------------

CMetaHandler::CMetaDataTbl::CMetaDataTbl(sqlite3* db) : CKvrCommonTable(db, QStringLiteral("Meta"), Fields())
{
    ClearRow();
}

// The index is the column's position in Fields, and ReadRow and BuildRecord use the same numbers.
// A new or moved column has to be changed in all four places.
const QString& CMetaHandler::CMetaDataTbl::GetColumnName(int position)
{
    static const QString names[] = {QStringLiteral("_ID"),       QStringLiteral("MetaName"),
                                    QStringLiteral("MetaPosition"), QStringLiteral("MetaValue"),
                                    QStringLiteral("FromDesc"),  QStringLiteral("FromData")};
    return position >= 0 && position < 6 ? names[position] : MetaEmptyText();
}

const FieldList& CMetaHandler::CMetaDataTbl::Fields()
{
    static const FieldList fields{
        Field(sql::fkKeyId),
        Field(GetColumnName(1), sql::ftText, sql::ffNotNull),
        Field(GetColumnName(2), sql::ftInteger),
        Field(GetColumnName(3), sql::ftText),
        Field(GetColumnName(4), sql::ftBool),
        Field(GetColumnName(5), sql::ftBool),
    };
    return fields;
}

// The record must have the layout of Fields, with _ID at index 0. On failure the record is left
// with a null _ID.
bool CMetaHandler::CMetaDataTbl::addRecord(Record* record)
{
    if (!record)
        return false;
    // BuildRecord puts m_ID here, which is 0 after ClearRow; null makes SQLite choose a fresh id
    // instead.
    record->setNull(0);
    if (!sql::Table::addRecord(record))
        return false;
    // Read straight after the insert, because a further insert on the connection would change it.
    record->setInteger(0, lastInsertRowId());
    return true;
}

void CMetaHandler::CMetaDataTbl::ClearRow()
{
    m_ID = 0;
    m_MetaName.clear();
    m_MetaPosition = -1;
    m_MetaValue.clear();
    m_FromDesc = false;
    m_FromData = false;
}

void CMetaHandler::CMetaDataTbl::ReadRow(const Record* record)
{
    if (!record) {
        ClearRow();
        return;
    }
    m_ID = MetaIntAt(record, 0);
    m_MetaName = MetaTextAt(record, 1);
    m_MetaPosition = MetaIntAt(record, 2);
    m_MetaValue = MetaTextAt(record, 3);
    m_FromDesc = MetaBoolAt(record, 4);
    m_FromData = MetaBoolAt(record, 5);
}

// The record belongs to the table, which hands it out through ResetBuildRecord, so callers do not
// delete it.
Record* CMetaHandler::CMetaDataTbl::BuildRecord()
{
    Record& r = ResetBuildRecord();
    r.setInteger(0, m_ID);
    r.setString(1, m_MetaName);
    r.setInteger(2, m_MetaPosition);
    r.setString(3, m_MetaValue);
    r.setBool(4, m_FromDesc);
    r.setBool(5, m_FromData);
    return &r;
}

// Reading the record back after the insert brings the new id into m_ID; when the insert fails the
// members keep what the caller set.
bool CMetaHandler::CMetaDataTbl::AddRow()
{
    Record* r = BuildRecord();
    if (!addRecord(r))
        return false;
    ReadRow(r);
    return true;
}

// ---- CMetaHandler ----------------------------------------------------------------------------

const QString& CMetaHandler::EntryName()
{
    static const QString name = QStringLiteral("Meta.data");
    return name;
}

CMetaHandler::CMetaHandler(const QString& commonDbPath)
    : m_strCommonDb(commonDbPath.isEmpty() ? theConfig.m_strCommonDbFile : commonDbPath)
{
    CTraceScope scope(u"CMetaHandler::CMetaHandler");
    // The order matters: the table needs an open connection before it can be created, and
    // LoadDefinitions inserts into it.
    m_db.open(QStringLiteral(":memory:"));
    m_meta.setHandle(m_db.getHandle());
    m_meta.create();
    LoadDefinitions();
}

CMetaHandler::~CMetaHandler()
{
    CTraceScope scope(u"CMetaHandler::~CMetaHandler");
    if (m_bRewrite) {
        try {
            // An exception leaving a destructor would end the program, so whatever is thrown here
            // is turned into a trace line and a dialog.
            RewriteDefinitions();
        } catch (...) {
            const QString text = MetaExceptionText();
            TracePrint(u"CMetaHandler: the metadata names were not written: %s", text);
            if (platform::IAppServices* services = platform::AppServices()) {
                platform::TaskDialogParams params;
                params.title = services->DisplayName();
                params.mainInstruction = platform::FormatW(
                    u"Hiba a 'MetaTypeDefinition' tábla módosításakor a '%s' adatbázisban!", m_strCommonDb);
                params.content = text;
                params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
                params.icon = platform::TD_ERROR_ICON;
                services->TaskDialog(params);
            }
        }
    }
    // The table gives up its handle first, so it does not keep one to a closed connection.
    m_meta.setHandle(nullptr);
    m_db.close();
}

// Callers rely on the side effect: the row members hold the match afterwards. Should several rows
// share the name, the one with the lowest _ID is taken.
bool CMetaHandler::FindRow(const QString& name)
{
    m_meta.open(sql::Filter::Equals(CMetaDataTbl::GetColumnName(1), name), sql::Order::By(QStringLiteral("_ID")));
    return m_meta.getTopRecord() != nullptr;
}

// Only ever raises the rewrite flag; RewriteDefinitions lowers it. That method leaves FromDesc
// alone, so a later check that still finds such rows raises the flag again.
bool CMetaHandler::CheckUnknownNames()
{
    sql::RecordSet rs(m_db.getHandle(), FieldList{Field(QStringLiteral("n"), sql::ftInteger)});
    rs.query(QStringLiteral("select count(*) from \"Meta\" where \"FromDesc\" = 0"));
    const sql::Value* v = rs.getTopValue();
    if (v && v->asInteger() > 0)
        m_bRewrite = true;
    return v && v->asInteger() > 0;
}

// Copies the names out and closes the common database before the in-memory table is touched, so
// the shared file is not kept open while the rows are built.
bool CMetaHandler::LoadDefinitions()
{
    QStringList names;
    {
        sql::Database common;
        common.open(m_strCommonDb);
        CMetaTypeDefinitionTbl defs(common.getHandle());
        if (defs.exists()) {
            sql::RecordSet rs(common.getHandle(), FieldList{Field(QStringLiteral("MetaTypeName"), sql::ftText)});
            rs.query(QStringLiteral("select \"MetaTypeName\" from \"MetaTypeDescription\" order by \"Position\", \"_ID\""));
            for (int i = 0; i < rs.count(); ++i)
                names << rs.getRecord(i)->getValue(0)->asString();
        }
        common.close();
    }
    sql::Transaction tx(m_db);
    // Positions are the list index, not the stored number: stored positions 0, 5 and 9 become 0, 1
    // and 2. A name listed twice keeps one row with the later index.
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (FindRow(name)) {
            m_meta.query(QStringLiteral("update \"Meta\" set \"MetaPosition\" = ?, \"FromDesc\" = 1 where \"MetaName\" = ?"),
                         {Param::Integer(i), Param::Text(name)});
        } else {
            m_meta.ClearRow();
            m_meta.m_MetaName = name;
            m_meta.m_MetaPosition = i;
            m_meta.m_FromDesc = true;
            m_meta.AddRow();
        }
    }
    tx.commit();
    return CheckUnknownNames();
}

// The rows themselves stay, so names met in an earlier document remain listed with an empty value.
void CMetaHandler::ClearValues()
{
    m_meta.query(QStringLiteral("update \"Meta\" set \"MetaValue\" = '', \"FromData\" = 0"));
}

// The rewrite flag is not touched. Names dropped here are no longer among the rows that a later
// RewriteDefinitions collects.
void CMetaHandler::DropDocumentOnlyNames()
{
    m_meta.query(QStringLiteral("delete from \"Meta\" where \"FromDesc\" = 0"));
}

bool CMetaHandler::LoadMetaData(QIODevice* file)
{
    if (!file) {
        ClearValues();
        return CheckUnknownNames();
    }
    // Opened for writing too where it can be: the values page writes the entry back into it.
    if (!file->isOpen() && !file->open(QIODevice::ReadWrite) && !file->open(QIODevice::ReadOnly))
        return false;
    // A device that was already open may stand anywhere, and the whole entry is needed. Sequential
    // devices cannot seek and are read from where they are.
    if (!file->isSequential())
        file->seek(0);
    return LoadMetaData(file->readAll());
}

bool CMetaHandler::LoadMetaData(const QByteArray& entry)
{
    CTraceScope scope(u"CMetaHandler::LoadMetaData");
    QString text = QString::fromUtf8(entry);
    // The text ends at the first zero character, so padding after the document does not reach the
    // parser.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    XMLTree& tree = MetaTree();
    XMLNode* parsed = nullptr;
    // Parsing comes before ClearValues, so bytes that do not parse leave the present values in
    // place.
    if (tree.Parse(text, parsed) != 0 || !parsed)
        return false;
    MetaNodePtr root(parsed);

    sql::Transaction tx(m_db);
    ClearValues();
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const XMLNode* child = root->GetChild(i);
        // Only elements carry items; other nodes between them are passed over.
        if (!child->IsElement())
            continue;
        QString name;
        tree.GetAttribute(child, u"Name", name);
        if (name.isEmpty())
            continue;
        QString value;
        tree.GetText(child, value);
        // An item repeated in the entry finds the row its first occurrence set or added, so the
        // last value wins.
        if (FindRow(name)) {
            m_meta.query(QStringLiteral("update \"Meta\" set \"MetaValue\" = ?, \"FromData\" = 1 where \"MetaName\" = ?"),
                         {Param::Text(value), Param::Text(name)});
        } else {
            // The row count serves as the next position: with known names at 0, 1 and 2 a new one
            // gets 3, and the one after it 4. A negative count is taken as 0.
            const std::int64_t count = m_meta.totalRecordCount();
            m_meta.ClearRow();
            m_meta.m_MetaName = name;
            m_meta.m_MetaPosition = static_cast<int>(count < 0 ? 0 : count);
            m_meta.m_MetaValue = value;
            m_meta.m_FromData = true;
            m_meta.m_FromDesc = false;
            m_meta.AddRow();
        }
    }
    tx.commit();
    root.reset();
    return CheckUnknownNames();
}

// Rows with equal positions come in _ID order, which keeps the result stable. The loop runs
// through the table's row members, so whatever FindRow loaded there before is overwritten.
std::vector<CMetaHandler::CMetaRow> CMetaHandler::Rows()
{
    m_meta.open({}, sql::Order::By(CMetaDataTbl::GetColumnName(2)).Then(QStringLiteral("_ID")));
    std::vector<CMetaRow> rows;
    rows.reserve(std::size_t(m_meta.recordCount()));
    for (int i = 0; i < m_meta.recordCount(); ++i) {
        // Called for its effect: it loads row i into the members that the next statement copies.
        m_meta.getRecord(i);
        rows.push_back(CMetaRow{m_meta.m_ID, m_meta.m_MetaName, m_meta.m_MetaPosition, m_meta.m_MetaValue,
                                m_meta.m_FromDesc, m_meta.m_FromData});
    }
    return rows;
}

// Changes the in-memory row only; the document gets the value through SaveMetaData or
// WriteToDocument. FromData stays as it was.
bool CMetaHandler::SetValue(const QString& name, const QString& value)
{
    if (!FindRow(name))
        return false;
    m_meta.query(QStringLiteral("update \"Meta\" set \"MetaValue\" = ? where \"MetaName\" = ?"),
                 {Param::Text(value), Param::Text(name)});
    return true;
}

void CMetaHandler::ApplyDescNames(const QStringList& names)
{
    sql::Transaction tx(m_db);
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (FindRow(name)) {
            // The members still hold the row FindRow loaded, so the old position has to be
            // compared before the update. For the order B, A over A=0, B=1 both differ and the
            // flag is raised.
            if (m_meta.m_MetaPosition != i)
                m_bRewrite = true;
            m_meta.query(QStringLiteral("update \"Meta\" set \"MetaPosition\" = ?, \"FromDesc\" = 1 where \"MetaName\" = ?"),
                         {Param::Integer(i), Param::Text(name)});
        } else {
            m_meta.ClearRow();
            m_meta.m_MetaName = name;
            m_meta.m_MetaPosition = i;
            m_meta.m_FromDesc = true;
            m_meta.AddRow();
            m_bRewrite = true;
        }
    }
    tx.commit();
}

// Includes rows without a value, so known names the document never held are written into its entry
// too.
QByteArray CMetaHandler::EntryBytes()
{
    std::vector<std::pair<QString, QString>> items;
    for (const CMetaRow& row : Rows())
        items.emplace_back(row.name, row.value);
    return EntryBytesOf(items);
}

QByteArray CMetaHandler::EntryBytesOf(const std::vector<std::pair<QString, QString>>& items)
{
    XMLTree& tree = MetaTree();
    MetaNodePtr root(tree.CreateNode(QStringLiteral("MetaDatas")));
    int written = 0;
    for (const auto& [name, value] : items) {
        if (name.isEmpty())
            continue;
        // The new node hangs in the tree under root; the pointer serves only to set its text.
        XMLNode* meta = root->AppendChild(tree.CreateNode(QStringLiteral("Meta"), MetaNameAttribute(name)));
        if (!value.isEmpty())
            tree.SetText(meta, value);
        ++written;
    }
    // With no named item there is no root element either: the result is empty bytes, which
    // SaveMetaData turns into an emptied file.
    if (written == 0)
        return {};
    QString text;
    // The declared encoding has to match the toUtf8 call below.
    tree.ToString(root.get(), text, {}, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0);
    return text.toUtf8();
}

bool CMetaHandler::SaveMetaData(QIODevice* file)
{
    CTraceScope scope(u"CMetaHandler::SaveMetaData");
    if (!file)
        return false;
    // Built before the file is touched, so an exception while collecting the rows leaves the old
    // content standing.
    const QByteArray bytes = EntryBytes();
    // Covers both a closed device and one open for reading only, as LoadMetaData may leave it; the
    // latter must be closed before it can be opened again.
    if (!file->isWritable()) {
        if (file->isOpen())
            file->close();
        if (!file->open(QIODevice::ReadWrite))
            return false;
    }
    // The file ends with the entry: a shorter entry leaves nothing of an older, longer one.
    if (auto* buffer = qobject_cast<QBuffer*>(file)) {
        // The position goes back to 0 before the bytes are cleared, otherwise the write would
        // start beyond the new end.
        buffer->seek(0);
        buffer->buffer().clear();
    } else if (auto* device = qobject_cast<QFileDevice*>(file)) {
        device->seek(0);
        device->resize(0);
    } else if (!file->isSequential()) {
        file->seek(0);
    }
    if (!bytes.isEmpty())
        file->write(bytes);
    return true;
}

bool CMetaHandler::ReadFromDocument(const QString& path)
{
    CTraceScope scope(u"CMetaHandler::ReadFromDocument", u"Path: %s", path);
    ClearValues();
    // Assumed failed until the container has been read, so each early return, and an exception
    // too, leaves the flag set.
    m_bReadFailed = true;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        ShowMetaError(platform::FormatW(u"A(z) '%s' fájl nem található.", path));
        return false;
    }
    if (!info.isReadable()) {
        ShowMetaError(platform::FormatW(u"A(z) '%s' fájl nem olvasható.", path));
        return false;
    }
    QByteArray entry;
    {
        // The block ends the archive's life before the entry is parsed; only the extracted bytes
        // are carried out of it.
        CZipArchive archive;
        archive.SetPassword(platform::ContainerObfuscation());
        if (!archive.OpenFile(path)) {
            ShowMetaError(QStringLiteral("Fájl megnyitási hiba"));
            return false;
        }
        const int index = archive.FindFile(EntryName());
        if (index < 0) {
            // A container without the entry is a normal case: no message, ReadFailed gives false,
            // and the values stay empty from the ClearValues above.
            m_bReadFailed = false;
            return false;
        }
        try {
            archive.ExtractToMemory(index, entry);
        } catch (const CZipException& e) {
            TracePrint(u"CMetaHandler::ReadFromDocument: %s", e.Message());
            archive.Close();
            ShowMetaError(QStringLiteral("Fájl megnyitási hiba"));
            return false;
        }
    }
    m_bReadFailed = false;
    return LoadMetaData(entry);
}

// The entry is rebuilt from the rows at each call; the table and its flags stay unchanged whether
// the replacement succeeds or not.
bool CMetaHandler::WriteToDocument(const QString& path)
{
    CTraceScope scope(u"CMetaHandler::WriteToDocument", u"Path: %s", path);
    const QByteArray entry = EntryBytes();
    QString error;
    if (!metacontainer::ReplaceEntry(path, EntryName(), entry, platform::ContainerObfuscation(), error)) {
        ShowMetaError(error);
        return false;
    }
    return true;
}

// Merges this handler's names with those now in the table, then rebuilds the table from the
// result. With A, B here and B, C stored, it ends as A, B, C at positions 0, 1, 2.
void CMetaHandler::RewriteDefinitions()
{
    CTraceScope scope(u"CMetaHandler::RewriteDefinitions");
    const std::vector<CMetaRow> rows = Rows();
    sql::Database common;
    common.open(m_strCommonDb);
    sqlite3* db = common.getHandle();
    // Another program may be writing: wait for it rather than fail at once.
    sqlite3_busy_timeout(db, 5000);
    sql::RecordSet control(db);
    // Immediate: the names read below cannot change before the table is written again.
    control.query(QStringLiteral("BEGIN IMMEDIATE"));
    // The transaction has begun by now, so any failure from here on must be rolled back. A failure
    // of BEGIN itself lies outside, where there is nothing to undo.
    try {
        CMetaTypeDefinitionTbl defs(db);
        QStringList names;
        QSet<QString> seen;
        for (const CMetaRow& row : rows) {
            // The set keeps each name once, at its first place in the order; empty names are not
            // written.
            if (!row.name.isEmpty() && !seen.contains(row.name)) {
                seen.insert(row.name);
                names << row.name;
            }
        }
        if (defs.exists()) {
            // Names another handler wrote since this one loaded them stay, after ours.
            sql::RecordSet rs(db, FieldList{Field(QStringLiteral("MetaTypeName"), sql::ftText)});
            rs.query(QStringLiteral("select \"MetaTypeName\" from \"MetaTypeDescription\" order by \"Position\", \"_ID\""));
            for (int i = 0; i < rs.count(); ++i) {
                const QString name = rs.getRecord(i)->getValue(0)->asString();
                if (!name.isEmpty() && !seen.contains(name)) {
                    seen.insert(name);
                    names << name;
                }
            }
            // SQLite treats dropping and creating a table as part of the transaction, so a
            // rollback brings the old table and its rows back.
            defs.drop();
        }
        defs.create();
        for (int i = 0; i < names.size(); ++i) {
            defs.ClearRow();
            defs.m_MetaTypeName = names[i];
            defs.m_Position = i;
            defs.AddRow();
        }
        control.query(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failing rollback is swallowed so that the throw below passes on the original error,
        // which tells what went wrong.
        try {
            control.query(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        throw;
    }
    common.close();
    // Lowered only after the commit, so when an earlier call has failed the destructor tries once
    // more.
    m_bRewrite = false;
}
