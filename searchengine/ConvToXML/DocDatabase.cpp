/*
 * Keeps the indexer's rows in SQLite; the create, insert and update statements are generated from
 * two column arrays. DocDatabase owns the connection, its prepared statements and the error
 * reports. DocDatabaseForUpdate collects one document's values through SetText and SetInteger;
 * saveCurrent then adds the record's counters and writes the document, its inserted documents and
 * the optional history rows in one transaction. The helpers signal SQL failure with CThrownText,
 * which the open, command and save methods turn into a journal report and a failure result. A save
 * writes only when the store is open, enabled and has a history id.
 */
#include "searchengine/ConvToXML/DocDatabase.h"

#include "searchengine/ConvToXML/DocData.h"

#include "config/SqlWrapper.h"
#include "core/KvrJournal.h"
#include "core/ThrownText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace ConvToXML2 {
namespace {

// Column kinds: 'Q' text (or NULL), 'd' signed and 'u' unsigned (never negative) integers.
struct DocStoreColumn
{
    const char* name;
    char kind;
};

// The order is shared by the statements, the value lists and the slots of m_current. SaveDocRow
// relies on history_id at 0, md5changed at 2 and id at 3, so a new column belongs after these. The
// kind also decides which setter accepts a column: database is text here but an integer in insdoc.
const DocStoreColumn kDocStoreDocColumns[] = {
    {"history_id", 'd'}, {"md5", 'Q'}, {"md5changed", 'd'}, {"id", 'Q'}, {"adatbazis_docid", 'Q'},
    {"priorityid", 'Q'}, {"database", 'Q'}, {"doctype", 'Q'}, {"idomin", 'Q'}, {"idomax", 'Q'},
    {"idomindec", 'u'}, {"idomaxdec", 'u'}, {"timepriority", 'Q'}, {"kihirdetes", 'Q'}, {"hatalybalepes", 'Q'},
    {"hatalytalan", 'Q'}, {"idoallapotok", 'd'}, {"kibocsato", 'Q'}, {"kibocsatotipus", 'Q'},
    {"kibocsatoev", 'Q'}, {"kibocsatosorszam", 'Q'}, {"kibocsatofacet", 'Q'}, {"kibocsatoteljes", 'Q'},
    {"kibocsatocsoport", 'Q'}, {"dontvenytipus", 'Q'}, {"sdb", 'd'}, {"kibocsatoosszesitetttipus", 'Q'},
    {"rovidites", 'Q'}, {"roviditesteljes", 'Q'}, {"lawid", 'Q'}, {"maintitle1", 'Q'}, {"maintitle2", 'Q'},
    {"updated", 'Q'}, {"os", 'd'}, {"fs", 'd'}, {"cc", 'd'}, {"ccws", 'd'}, {"lc", 'd'}, {"lci", 'd'},
    {"lcit", 'Q'}, {"flc", 'd'}, {"nflc", 'd'}, {"ntc", 'd'}, {"sc", 'd'}, {"sci", 'd'}, {"pc", 'd'},
    {"pci", 'd'}, {"tc", 'd'}, {"tci", 'd'}, {"fc", 'd'}, {"fci", 'd'}, {"lrc", 'd'}, {"lrci", 'd'},
    {"hrc", 'd'}, {"hrci", 'd'}, {"krc", 'd'}, {"krci", 'd'}, {"clc", 'd'}, {"adatbazisdatum", 'Q'},
};

// saveInsertedDoc lists its values by hand in exactly this order, with id at position 3; adding or
// moving a column means changing that list too.
const DocStoreColumn kDocStoreInsColumns[] = {
    {"history_id", 'd'}, {"md5", 'Q'}, {"md5changed", 'd'}, {"id", 'Q'}, {"adatbazis_docid", 'Q'},
    {"priorityid", 'Q'}, {"database", 'd'}, {"lawid", 'Q'}, {"doctype", 'Q'}, {"inserttype", 'Q'},
    {"idomin", 'Q'}, {"idomax", 'Q'}, {"idomindec", 'u'}, {"idomaxdec", 'u'}, {"timepriority", 'Q'},
    {"childlawids", 'Q'}, {"childcnt", 'd'}, {"updated", 'Q'}, {"lc", 'd'}, {"sc", 'd'}, {"pc", 'd'},
    {"tc", 'd'}, {"fc", 'd'}, {"lrc", 'd'}, {"hrc", 'd'}, {"krc", 'd'},
};

constexpr std::size_t kDocStoreDocCount = std::size(kDocStoreDocColumns);
constexpr std::size_t kDocStoreInsCount = std::size(kDocStoreInsColumns);

// With history the table gets modtype as an extra first column: "create table if not exists alldoc
// (modtype TEXT,history_id INTEGER,md5 TEXT,...". A table that already exists keeps its columns,
// so a column added to the arrays does not reach an existing store file.
QString DocStoreCreate(const char* table, const DocStoreColumn* columns, std::size_t count, bool history)
{
    QString sql = QStringLiteral("create table if not exists %1 (").arg(QLatin1String(table));
    if (history)
        sql += QStringLiteral("modtype TEXT,");
    for (std::size_t i = 0; i < count; ++i) {
        sql += QLatin1String(columns[i].name);
        sql += columns[i].kind == 'Q' ? QStringLiteral(" TEXT") : QStringLiteral(" INTEGER");
        sql += i + 1 < count ? QStringLiteral(",") : QStringLiteral(")");
    }
    return sql;
}

QString DocStoreInsert(const char* table, const DocStoreColumn* columns, std::size_t count, bool history)
{
    QString names, marks;
    if (history) {
        names = QStringLiteral("modtype,");
        marks = QStringLiteral("?,");
    }
    for (std::size_t i = 0; i < count; ++i) {
        names += QLatin1String(columns[i].name);
        marks += u'?';
        if (i + 1 < count) {
            names += u',';
            marks += u',';
        }
    }
    return QStringLiteral("insert into %1(%2)values(%3)").arg(QLatin1String(table), names, marks);
}

// The id is left out of the set list and bound last for the where clause, so callers have to move
// its value from position 3 to the end. For doc this makes 58 assignments plus the id.
QString DocStoreUpdate(const char* table, const DocStoreColumn* columns, std::size_t count)
{
    QString sql = QStringLiteral("update %1 set ").arg(QLatin1String(table));
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::string_view(columns[i].name) == "id")
            continue;
        if (!first)
            sql += u',';
        first = false;
        sql += QLatin1String(columns[i].name) + QStringLiteral("=?");
    }
    return sql + QStringLiteral(" where id=?");
}

sql::Param DocStoreText(const std::optional<std::string>& text)
{
    if (!text)
        return sql::Param::Null();
    return sql::Param::Text(QString::fromUtf8(text->data(), qsizetype(text->size())));
}

// Narrows to 32 bits by kind: -1 becomes 4294967295 for 'u' and stays -1 for 'd'. No range error
// is raised; a larger value keeps just its low 32 bits.
sql::Param DocStoreNumber(char kind, std::int64_t value)
{
    if (kind == 'u')
        return sql::Param::Integer(static_cast<std::uint32_t>(value));
    return sql::Param::Integer(static_cast<std::int32_t>(value));
}

// Runs a statement with its parameters to completion; throws CThrownText on failure.
void DocStoreRun(sqlite3* db, const QString& statement, const sql::Params& params)
{
    sql::Statement st(db, statement);
    for (std::size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    st.execute();
}

void DocStoreRun(sql::Statement& st, const sql::Params& params)
{
    for (std::size_t i = 0; i < params.size(); ++i)
        st.bind(static_cast<int>(i) + 1, params[i]);
    st.execute();
}

std::int64_t DocStoreCount(sqlite3* db, const char* table, const std::string& id)
{
    sql::RecordSet rs(db, sql::FieldList{sql::Field(QStringLiteral("n"), sql::ftInteger)});
    rs.query(QStringLiteral("select count(*) from %1 where id=?").arg(QLatin1String(table)),
             {DocStoreText(std::optional<std::string>(id))});
    // A missing value counts as 0. The unique index on doc and insdoc keeps the count for an id at
    // 0 or 1, and the callers use it to choose between insert and update.
    const sql::Value* v = rs.getTopValue();
    return v ? v->asInteger() : 0;
}

QString DocStoreMessage(const CThrownText& e)
{
    QString text = e.Text();
    const QString prefix = QStringLiteral("RecordSet::query: ");
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

// Ends an open transaction with a rollback unless it was committed.
class DocStoreTransaction
{
public:
    // The transaction has to be begun before the guard is created. Any return or exception before
    // Done() then leads to a rollback.
    explicit DocStoreTransaction(DocDatabase& db) : m_db(db) {}
    ~DocStoreTransaction()
    {
        if (!m_done)
            m_db.rollback();
    }
    void Done() { m_done = true; }

private:
    DocDatabase& m_db;
    bool m_done = false;
};

std::string DocStoreHex8(std::uint32_t value)
{
    // Eight digits and the closing zero; a 32-bit value never needs more. 0x20040501 becomes
    // "20040501", and the fixed width makes text comparison follow the numeric order.
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
}

} // namespace

// ---- DocDatabase ---------------------------------------------------------------------------

DocDatabase::DocDatabase() = default;

DocDatabase::~DocDatabase()
{
    close();
}

sqlite3* DocDatabase::handle() const
{
    return m_open ? m_handle : nullptr;
}

bool DocDatabase::open(const QString& path)
{
    close();
    // A connection that refused to close is kept; opening another would lose its handle.
    if (m_open)
        return false;
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; it carries the error text and still
        // has to be closed. When h is null the text comes from the code alone, and sqlite3_close
        // accepts null.
        Report(QStringLiteral("sqlite error #%1: %2").arg(rc).arg(QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc))));
        ReportLocation("DocDatabase", "DocDatabase::open", 1);
        sqlite3_close(h);
        return false;
    }
    sqlite3_busy_timeout(h, 5000);
    try {
        sql::RecordSet wal(h);
        wal.query(QStringLiteral("pragma journal_mode=WAL"));
        // Commits stay atomic in write-ahead logging; only a power loss may cost the last ones.
        wal.query(QStringLiteral("pragma synchronous=NORMAL"));
        DocStoreRun(h, DocStoreCreate("doc", kDocStoreDocColumns, kDocStoreDocCount, false), {});
        DocStoreRun(h, DocStoreCreate("alldoc", kDocStoreDocColumns, kDocStoreDocCount, true), {});
        DocStoreRun(h, DocStoreCreate("insdoc", kDocStoreInsColumns, kDocStoreInsCount, false), {});
        DocStoreRun(h, DocStoreCreate("allinsdoc", kDocStoreInsColumns, kDocStoreInsCount, true), {});
        // One row per id is a rule of doc and insdoc; the history tables repeat an id for each
        // save and get no such index. Creating the index fails on a table that already holds
        // duplicate ids, and open() then returns false.
        DocStoreRun(h, QStringLiteral("create unique index if not exists doc_id on doc(id)"), {});
        DocStoreRun(h, QStringLiteral("create unique index if not exists insdoc_id on insdoc(id)"), {});
    } catch (const CThrownText& e) {
        Report(QStringLiteral("sqlite error #%1: %2").arg(sqlite3_errcode(h)).arg(DocStoreMessage(e)));
        ReportLocation("DocDatabase", "DocDatabase::open", 2);
        sqlite3_close(h);
        return false;
    }
    m_handle = h;
    m_open = true;
    return true;
}

void DocDatabase::close()
{
    if (!m_open)
        return;
    // The kept statements go first: a connection with live statements cannot close.
    m_statements.clear();
    // A statement the owner still holds on this connection makes the close fail. m_handle and
    // m_open then stay set, so close() can be tried again, and Prepared() rebuilds the cleared
    // statements on demand.
    const int rc = sqlite3_close(m_handle);
    if (rc != SQLITE_OK) {
        Report(QStringLiteral("sqlite3_close error"));
        Report(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        ReportLocation("DocDatabase", "DocDatabase::close", 1);
        return;
    }
    m_handle = nullptr;
    m_open = false;
}

sql::Statement& DocDatabase::Prepared(const QString& statement)
{
    // The SQL text is the key. The statement is constructed before the entry is added, so a failed
    // prepare throws and leaves no empty entry. The returned reference is valid until close()
    // clears the map.
    auto it = m_statements.find(statement);
    if (it == m_statements.end())
        it = m_statements.emplace(statement, std::make_unique<sql::Statement>(handle(), statement)).first;
    return *it->second;
}

int DocDatabase::doSingleCommand(const QString& statement)
{
    // A closed store gives -1 without a message here; begin(), commit() and rollback() still
    // report their location.
    if (!handle())
        return -1;
    try {
        DocStoreRun(handle(), statement, {});
        return 0;
    } catch (const CThrownText& e) {
        ReportSqliteError(DocStoreMessage(e));
        return -1;
    }
}

int DocDatabase::begin()
{
    if (doSingleCommand(QStringLiteral("begin")) == 0)
        return 0;
    ReportLocation("DocDatabase", "DocDatabase::begin", 1);
    return -1;
}

int DocDatabase::commit()
{
    if (doSingleCommand(QStringLiteral("commit")) == 0)
        return 0;
    ReportLocation("DocDatabase", "DocDatabase::commit", 1);
    return -1;
}

int DocDatabase::rollback()
{
    if (doSingleCommand(QStringLiteral("rollback")) == 0)
        return 0;
    ReportLocation("DocDatabase", "DocDatabase::rollback", 1);
    return -1;
}

void DocDatabase::Report(const QString& text)
{
    if (m_journal)
        m_journal->Write(text.left(4000), JOURNAL_ERROR);
}

void DocDatabase::ReportLocation(const char* file, const char* operation, int line)
{
    // The number marks a failure point inside the operation, not a source line: saveCurrent uses 1
    // to 4. A new failure exit needs its own number to stay distinguishable.
    Report(QStringLiteral("DocDatabase error at %1: %2 #%3")
               .arg(QLatin1String(file), QLatin1String(operation))
               .arg(line));
}

void DocDatabase::ReportSqliteError(const QString& message)
{
    // Reads the connection's latest error, so it has to run before another SQLite call replaces
    // the code. In saveCurrent the rollback comes with the guard's destructor, after this report.
    // The message is inserted last, so a percent sequence in it is not taken for a placeholder.
    const int code = handle() ? sqlite3_errcode(handle()) : SQLITE_MISUSE;
    Report(QStringLiteral("sqlite error #%1: %2").arg(code).arg(message));
}

// ---- DocDatabaseForUpdate ------------------------------------------------------------------

const std::vector<std::string>& DocDatabaseForUpdate::DocColumns()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const DocStoreColumn& c : kDocStoreDocColumns)
            v.emplace_back(c.name);
        return v;
    }();
    return names;
}

const std::vector<std::string>& DocDatabaseForUpdate::InsDocColumns()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const DocStoreColumn& c : kDocStoreInsColumns)
            v.emplace_back(c.name);
        return v;
    }();
    return names;
}

DocDatabaseForUpdate::DocDatabaseForUpdate() : m_current(kDocStoreDocCount) {}

void DocDatabaseForUpdate::ClearCurrent()
{
    // Needed between documents: saveCurrent keeps the values, so a column not set for the next
    // document, the updated stamp included, would carry over.
    for (DocColumnValue& v : m_current)
        v = DocColumnValue();
}

namespace {
int DocStoreDocIndex(const std::string& column)
{
    for (std::size_t i = 0; i < kDocStoreDocCount; ++i) {
        if (column == kDocStoreDocColumns[i].name)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

bool DocDatabaseForUpdate::SetText(const std::string& column, std::string value)
{
    const int i = DocStoreDocIndex(column);
    // The kind is checked because SaveDocRow reads text for 'Q' columns and number for the others.
    // SetInteger("database", 1) is refused, for example, since doc stores that column as text.
    if (i < 0 || kDocStoreDocColumns[i].kind != 'Q')
        return false;
    m_current[static_cast<std::size_t>(i)].text = std::move(value);
    return true;
}

bool DocDatabaseForUpdate::SetInteger(const std::string& column, std::int64_t value)
{
    const int i = DocStoreDocIndex(column);
    if (i < 0 || kDocStoreDocColumns[i].kind == 'Q')
        return false;
    m_current[static_cast<std::size_t>(i)].number = value;
    return true;
}

const DocColumnValue* DocDatabaseForUpdate::Current(const std::string& column) const
{
    const int i = DocStoreDocIndex(column);
    return i < 0 ? nullptr : &m_current[static_cast<std::size_t>(i)];
}

void DocDatabaseForUpdate::SetCurrent(const SDocData& record)
{
    const DocCounters& c = record.counters;
    // The names have to match integer columns of doc: the result of SetInteger is ignored, so a
    // misspelt one would silently drop its counter. The digest and the other texts are not copied
    // from the record here; they have to be set with SetText.
    const std::pair<const char*, int> counters[] = {
        {"os", c.os},   {"fs", c.fs},     {"cc", c.cc},     {"ccws", c.ccws}, {"lc", c.lc},   {"lci", c.lci},
        {"flc", c.flc}, {"nflc", c.nflc}, {"ntc", c.ntc},   {"sc", c.sc},     {"sci", c.sci}, {"pc", c.pc},
        {"pci", c.pci}, {"tc", c.tc},     {"tci", c.tci},   {"fc", c.fc},     {"fci", c.fci}, {"lrc", c.lrc},
        {"lrci", c.lrci}, {"hrc", c.hrc}, {"hrci", c.hrci}, {"krc", c.krc},   {"krci", c.krci}, {"clc", c.clc}};
    for (const auto& [name, value] : counters)
        SetInteger(name, value);
    if (record.countsByNameOutput) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        // Counts of 2 for a and 1 for b give {"a":2,"b":1}. An empty map gives {}, which differs
        // from the empty text of a record not marked for output.
        for (const auto& [name, count] : record.countsByName) {
            writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
            writer.Int(count);
        }
        writer.EndObject();
        SetText("lcit", std::string(buffer.GetString(), buffer.GetSize()));
    } else {
        SetText("lcit", std::string());
    }
}

int DocDatabaseForUpdate::SaveDocRow(const SDocData& record, bool& existed)
{
    sqlite3* db = handle();
    const std::optional<std::string>& id = m_current[3].text;
    // Has to run before the write; afterwards the row would exist either way and the history mark
    // could not tell "ins" from "upd".
    existed = DocStoreCount(db, "doc", id.value_or(std::string())) > 0;
    sql::Params values;
    values.reserve(kDocStoreDocCount + 1);
    for (std::size_t i = 0; i < kDocStoreDocCount; ++i) {
        const DocStoreColumn& column = kDocStoreDocColumns[i];
        // Positions 0 and 2 come from the store's history id and the record's change flag,
        // whatever the current document holds there.
        if (i == 0)
            values.push_back(sql::Param::Integer(m_historyId));
        else if (i == 2)
            values.push_back(sql::Param::Integer(record.changed));
        else if (column.kind == 'Q')
            values.push_back(DocStoreText(m_current[i].text));
        else
            values.push_back(DocStoreNumber(column.kind, m_current[i].number));
    }
    if (existed) {
        // The same values in the order the update expects, with position 3 moved to the end. The
        // full list is kept because the history insert below still needs it.
        sql::Params update;
        for (std::size_t i = 0; i < kDocStoreDocCount; ++i) {
            if (i != 3)
                update.push_back(values[i]);
        }
        update.push_back(values[3]);
        DocStoreRun(Prepared(DocStoreUpdate("doc", kDocStoreDocColumns, kDocStoreDocCount)), update);
    } else {
        DocStoreRun(Prepared(DocStoreInsert("doc", kDocStoreDocColumns, kDocStoreDocCount, false)), values);
    }
    if (m_history) {
        values.insert(values.begin(), sql::Param::Text(existed ? QStringLiteral("upd") : QStringLiteral("ins")));
        DocStoreRun(Prepared(DocStoreInsert("alldoc", kDocStoreDocColumns, kDocStoreDocCount, true)), values);
    }
    return 0;
}

int DocDatabaseForUpdate::saveCurrent(SDocData& record)
{
    if (!m_open || !m_enabled)
        return 0;
    // The history id starts at -1, so a save without SetHistoryId ends here, before the current
    // document or the database is touched.
    if (m_historyId < 0) {
        ReportLocation("DocDatabaseForUpdate", "DocDatabaseForUpdate::saveCurrent", 1);
        return -1;
    }
    // The owner's run stamp fills a row that came without one.
    if (!Current("updated")->text)
        SetText("updated", m_updated);
    SetCurrent(record);
    if (begin() != 0) {
        ReportLocation("DocDatabaseForUpdate", "DocDatabaseForUpdate::saveCurrent", 2);
        return -1;
    }
    // Created only after begin() succeeded, because a rollback without an open transaction would
    // itself fail and be reported. From here each early return, a failed commit included, undoes
    // the doc row and the inserted rows together.
    DocStoreTransaction transaction(*this);
    try {
        bool existed = false;
        SaveDocRow(record, existed);
    } catch (const CThrownText& e) {
        ReportSqliteError(DocStoreMessage(e));
        ReportLocation("DocDatabaseForUpdate", "DocDatabaseForUpdate::saveCurrent", 3);
        return -1;
    }
    // Points into the map's elements, which stay valid because nothing is added or removed before
    // the marks are set.
    std::vector<SIncDocData*> written;
    for (auto& [id, doc] : record.insertedDocs) {
        if (doc.saved)
            continue;
        if (saveInsertedDoc(id, doc) != 0) {
            ReportLocation("DocDatabaseForUpdate", "DocDatabaseForUpdate::saveCurrent", 4);
            return -1;
        }
        written.push_back(&doc);
    }
    if (commit() != 0)
        return -1;
    transaction.Done();
    // Marked only once the rows are committed: a rolled-back document is saved next time.
    for (SIncDocData* doc : written)
        doc->saved = true;
    return 0;
}

int DocDatabaseForUpdate::saveInsertedDoc(const std::string& id, const SIncDocData& s)
{
    // Outside a transaction the row and its history row would be committed one by one, so a
    // failure between them could leave just the first.
    if (!m_enabled)
        return 0;
    if (!handle())
        return -1;
    rapidjson::StringBuffer buffer;
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        // Children a and b give ["a","b"] with childcnt 2; no children give [] and 0.
        writer.StartArray();
        for (const std::string& child : s.childlawids)
            writer.String(child.data(), static_cast<rapidjson::SizeType>(child.size()));
        writer.EndArray();
    }
    const std::string childlawids(buffer.GetString(), buffer.GetSize());
    try {
        sqlite3* db = handle();
        const bool existed = DocStoreCount(db, "insdoc", id) > 0;
        auto text = [](const std::string& v) { return DocStoreText(std::optional<std::string>(v)); };
        // Has to match kDocStoreInsColumns position by position. Values are bound by position, so
        // two swapped entries would land in the wrong columns without an error.
        sql::Params values = {
            sql::Param::Integer(m_historyId),
            text(s.md5),
            sql::Param::Integer(s.md5changed),
            text(id),
            text(s.adatbazis_docid),
            text(s.priorityid),
            sql::Param::Integer(s.database),
            text(s.lawid),
            text(s.doctype),
            text(s.inserttype),
            text(DocStoreHex8(s.idomin)),
            text(DocStoreHex8(s.idomax)),
            sql::Param::Integer(s.idomindec),
            sql::Param::Integer(s.idomaxdec),
            text(s.timepriority),
            text(childlawids),
            sql::Param::Integer(static_cast<std::int64_t>(s.childlawids.size())),
            text(m_updated),
            sql::Param::Integer(s.lc),
            sql::Param::Integer(s.sc),
            sql::Param::Integer(s.pc),
            sql::Param::Integer(s.tc),
            sql::Param::Integer(s.fc),
            sql::Param::Integer(s.lrc),
            sql::Param::Integer(s.hrc),
            sql::Param::Integer(s.krc),
        };
        if (existed) {
            sql::Params update;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i != 3)
                    update.push_back(values[i]);
            }
            update.push_back(values[3]);
            DocStoreRun(Prepared(DocStoreUpdate("insdoc", kDocStoreInsColumns, kDocStoreInsCount)), update);
        } else {
            DocStoreRun(Prepared(DocStoreInsert("insdoc", kDocStoreInsColumns, kDocStoreInsCount, false)), values);
        }
        if (m_history) {
            values.insert(values.begin(), sql::Param::Text(existed ? QStringLiteral("upd") : QStringLiteral("ins")));
            DocStoreRun(Prepared(DocStoreInsert("allinsdoc", kDocStoreInsColumns, kDocStoreInsCount, true)), values);
        }
    } catch (const CThrownText& e) {
        // The failure ends here as -1; saveCurrent then adds its own location to the journal and
        // rolls back the whole save.
        ReportSqliteError(DocStoreMessage(e));
        ReportLocation("DocDatabaseForUpdate", "DocDatabaseForUpdate::saveInsertedDoc", 1);
        return -1;
    }
    return 0;
}

} // namespace ConvToXML2
