/*
 * Wraps SQLite so that row values travel as text with a declared column type. A Database opens the
 * connection; a Table pairs that handle with a table name and a field list, builds its SQL from
 * quoted names and hands values over as bound parameters. Reads go through RecordSet::query, which
 * fills Records by column position, and inserts go through a cached Statement. Records point to a
 * field list and tables borrow the handle, so neither may be used after what it refers to is gone.
 * Failing SQL throws, and a Transaction destroyed without commit rolls back.
 */
#include "config/SqlWrapper.h"

#include "core/GeneralHelpers.h"
#include "core/ThrownText.h"
#include "platform/HungarianLocale.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>

namespace sql {

namespace {

// Holds the connection's (recursive) mutex for a scope. In serialized mode every connection
// has one; holding it across prepare, step and the error message keeps a statement and its
// message together when another thread uses the same connection.
class CConnectionLock
{
public:
    explicit CConnectionLock(sqlite3* db) : m_mutex(db ? sqlite3_db_mutex(db) : nullptr)
    {
        if (m_mutex)
            sqlite3_mutex_enter(m_mutex);
    }
    ~CConnectionLock()
    {
        if (m_mutex)
            sqlite3_mutex_leave(m_mutex);
    }
    CConnectionLock(const CConnectionLock&) = delete;
    CConnectionLock& operator=(const CConnectionLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

struct CFinalize
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, CFinalize>;

const QString kQueryPrefix = QStringLiteral("RecordSet::query: ");

// With a connection the message describes its most recent failed call, whatever rc says, so this
// must run under the same lock and before another call on it. Without one there is just the
// generic text for rc.
QString ErrorOf(sqlite3* db, int rc)
{
    if (!db)
        return QString::fromUtf8(sqlite3_errstr(rc));
    return QString::fromUtf8(sqlite3_errmsg(db));
}

[[noreturn]] void ThrowQuery(const QString& message)
{
    throw CThrownText(kQueryPrefix + message);
}

// Takes the text as a whole or not at all: "12" gives 12, while "12a", "1.5" and numbers beyond 64
// bits fail and leave out untouched.
bool ParseWholeInteger(const QString& text, sqlite3_int64& out)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

// Binds one value for a column of the given type. Null stays NULL; an empty value of a
// non-text column is NULL (an empty text is no number); numbers of numeric columns bind as
// numbers, anything else as text (SQLite's column affinity does the rest).
int BindParam(sqlite3_stmt* stmt, int position, const Value& value, int columnType)
{
    if (value.isNull() || (columnType != ftText && value.text().isEmpty()))
        return sqlite3_bind_null(stmt, position);
    if (columnType != ftText) {
        if (value.type() == ftTime)
            return sqlite3_bind_int64(stmt, position, value.asInteger());
        sqlite3_int64 n = 0;
        // An untyped parameter tries integer, then real, then text: "7" binds as 7, "7.5" as 7.5
        // and "abc" as text. An ftInteger or ftBool column skips the real step, so "7.5" goes in
        // as text; an ftReal column skips the integer step.
        if (columnType != ftReal && ParseWholeInteger(value.text(), n))
            return sqlite3_bind_int64(stmt, position, n);
        if (columnType == ftReal || columnType == ftNone) {
            bool ok = false;
            const double d = value.text().toDouble(&ok);
            if (ok)
                return sqlite3_bind_double(stmt, position, d);
        }
    }
    // A text column takes asString, so a time value goes in formatted, as it reads back.
    const QString t = columnType == ftText ? value.asString() : value.text();
    // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the text
    // during the call, which is needed because t dies on return.
    return sqlite3_bind_text16(stmt, position, t.utf16(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
}

int ExecFixed(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

bool IsPlainIdentifier(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

const FieldList& CountFields()
{
    static const FieldList fields{Field(QStringLiteral("count"), ftInteger)};
    return fields;
}

} // namespace

// Doubling the inner quotes keeps the name one token: a"b becomes "a""b". A NUL is refused because
// SQLite would stop reading the statement there.
QString QuoteIdentifier(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(u'\0')))
        throw Exception(QStringLiteral("invalid identifier '%1'").arg(name));
    QString out;
    out.reserve(name.size() + 2);
    out += u'"';
    for (QChar c : name) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

// ---- Field -------------------------------------------------------------------------------

Field::Field(int kind) : m_kind(kind)
{
    // SQLite treats a column declared INTEGER PRIMARY KEY as an alias of the rowid. A record whose
    // key is still NULL is therefore numbered by the insert, and Statement::execute returns that
    // number.
    if (kind == fkKeyId) {
        m_name = QStringLiteral("_ID");
        m_type = ftInteger;
        m_flags = ffPrimaryKey;
    }
}

Field::Field(QString name, int type, int flags) : m_name(std::move(name)), m_type(type), m_flags(flags) {}

// A key field gives "_ID" INTEGER PRIMARY KEY. Booleans and times share INTEGER because they are
// stored as numbers. A type outside the cases yields no type name, and trimmed removes the space
// that would be left at the end.
QString Field::getDefinition() const
{
    QString def = QuoteIdentifier(m_name) + u' ';
    switch (m_type) {
    case ftInteger:
    case ftBool:
    case ftTime: def += QStringLiteral("INTEGER"); break;
    case ftText: def += QStringLiteral("TEXT"); break;
    case ftReal: def += QStringLiteral("REAL"); break;
    default: break;
    }
    if (m_flags & ffPrimaryKey)
        def += QStringLiteral(" PRIMARY KEY");
    if (m_flags & ffNotNull)
        def += QStringLiteral(" NOT NULL");
    if (m_flags & ffNoCase)
        def += QStringLiteral(" COLLATE NOCASE");
    return def.trimmed();
}

// ---- FieldList ---------------------------------------------------------------------------

FieldList::FieldList(const Field* staticFields)
{
    // The array carries no length, so it must close with an ending field. A null pointer gives an
    // empty list.
    for (const Field* f = staticFields; f && !f->isEndingField(); ++f)
        add(*f);
}

FieldList::FieldList(std::initializer_list<Field> fields)
{
    for (const Field& f : fields) {
        if (f.isEndingField())
            break;
        add(f);
    }
}

// The stored copy gets its position as index, which Record uses to find the value. When a name is
// added twice both fields stay, but a lookup by name finds the later one.
bool FieldList::add(const Field& field)
{
    if (field.isEndingField())
        return false;
    Field copy = field;
    copy.m_index = count();
    m_byName.insert(copy.m_name, copy.m_index);
    m_fields.push_back(std::move(copy));
    return true;
}

bool FieldList::add(const QString& name, int type, int flags)
{
    return add(Field(name, type, flags));
}

const Field* FieldList::getByName(const QString& name) const
{
    const auto it = m_byName.constFind(name);
    return it == m_byName.cend() ? nullptr : &m_fields[static_cast<size_t>(*it)];
}

const Field* FieldList::getByIndex(int index) const
{
    return index >= 0 && index < count() ? &m_fields[static_cast<size_t>(index)] : nullptr;
}

QString FieldList::getDefinition() const
{
    QStringList parts;
    for (const Field& f : m_fields)
        parts << f.getDefinition();
    return parts.join(QStringLiteral(", "));
}

QString FieldList::getNames() const
{
    QStringList parts;
    for (const Field& f : m_fields)
        parts << QuoteIdentifier(f.name());
    return parts.join(QStringLiteral(", "));
}

// ---- Value -------------------------------------------------------------------------------

QString Value::asString() const
{
    if (m_type != ftTime)
        return m_text;
    const std::int64_t secs = asInteger();
    if (secs < static_cast<std::int64_t>(LLONG_MIN / 2) || secs > static_cast<std::int64_t>(LLONG_MAX / 2))
        return {};
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    // Day abbreviations come from the fixed Hungarian table, never the process locale.
    const char16_t* day = platform::HungarianLocale::DayAbbrevs[(tm.tm_wday + 6) % 7];
    // Local time, day first: Tuesday 5 March 2024, 14:07 gives 05-03-2024 14:07, then a comma and
    // table entry 1. tm_wday counts from Sunday as 0, so adding 6 modulo 7 puts Monday at 0 and
    // Sunday at 6.
    return QStringLiteral("%1-%2-%3 %4:%5, %6")
        .arg(tm.tm_mday, 2, 10, QChar(u'0'))
        .arg(tm.tm_mon + 1, 2, 10, QChar(u'0'))
        .arg(static_cast<qlonglong>(tm.tm_year) + 1900, 4, 10, QChar(u'0'))
        .arg(tm.tm_hour, 2, 10, QChar(u'0'))
        .arg(tm.tm_min, 2, 10, QChar(u'0'))
        .arg(QString::fromUtf16(day));
}

// Works like strtoll: leading white space, one optional sign, then digits up to the first other
// character. " -12x" gives -12, while "abc", an empty text and NULL give 0.
std::int64_t Value::asInteger() const
{
    if (m_null)
        return 0;
    qsizetype i = 0;
    const qsizetype n = m_text.size();
    while (i < n && (m_text[i] == u' ' || (m_text[i] >= u'\t' && m_text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (m_text[i] == u'+' || m_text[i] == u'-')) {
        negative = m_text[i] == u'-';
        ++i;
    }
    // Accumulate negatively so that the most negative value fits; clamp on overflow.
    std::int64_t v = 0;
    bool overflow = false;
    for (; i < n && m_text[i] >= u'0' && m_text[i] <= u'9'; ++i) {
        const int d = m_text[i].unicode() - u'0';
        // The test precedes the multiplication because signed overflow is undefined. For a last
        // digit 8 the bound is -922337203685477580, which just lets -9223372036854775808 through;
        // for 9 it is -922337203685477579, so the same prefix overflows. Once overflow is set it
        // alone decides the result, whatever later digits do to v.
        if (v < (LLONG_MIN + d) / 10) {
            overflow = true;
            continue;
        }
        v = v * 10 - d;
    }
    if (overflow)
        return negative ? LLONG_MIN : LLONG_MAX;
    // LLONG_MIN has no positive twin, so 9223372036854775808 is clamped instead of negated.
    if (!negative)
        return v == LLONG_MIN ? LLONG_MAX : -v;
    return v;
}

bool Value::asBool() const
{
    return !m_null && m_text == u"1";
}

void Value::setNull()
{
    m_null = true;
    m_text.clear();
}

void Value::setString(const QString& text)
{
    m_null = false;
    m_text = text;
}

void Value::setInteger(std::int64_t value)
{
    m_null = false;
    m_text = QString::number(static_cast<qlonglong>(value));
}

void Value::setBool(bool value)
{
    m_null = false;
    m_text = value ? QStringLiteral("1") : QStringLiteral("0");
}

// Sets type and content together, whereas the other setters keep m_type. A null pointer means SQL
// NULL; a pointer to an empty string is an empty text.
void Value::setValue(const QString* text, int type)
{
    m_type = type;
    if (!text) {
        setNull();
        return;
    }
    m_null = false;
    m_text = *text;
}

// ---- Record ------------------------------------------------------------------------------

Record::Record(const FieldList* fields) : m_fields(fields)
{
    // Sized once: a field list that grows later does not extend the record, and getValue returns
    // null for the new index. The list is not copied, so it must outlive the record.
    if (fields)
        m_values.resize(static_cast<size_t>(fields->count()));
}

Value* Record::getValue(int index)
{
    return index >= 0 && index < count() ? &m_values[static_cast<size_t>(index)] : nullptr;
}

const Value* Record::getValue(int index) const
{
    return const_cast<Record*>(this)->getValue(index);
}

Value* Record::getValue(const QString& name)
{
    const Field* f = m_fields ? m_fields->getByName(name) : nullptr;
    return f ? getValue(f->index()) : nullptr;
}

const Value* Record::getValue(const QString& name) const
{
    return const_cast<Record*>(this)->getValue(name);
}

Value* Record::getKeyIdValue()
{
    if (!m_fields)
        return nullptr;
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->getByIndex(i)->isKeyIdField())
            return getValue(i);
    return nullptr;
}

// Backs the setters by name, so an unknown column throws there. getValue by name returns null
// instead, and the setters by index ignore an index out of range.
const Field& Record::fieldByName(const QString& name) const
{
    const Field* f = m_fields ? m_fields->getByName(name) : nullptr;
    if (!f)
        throw Exception(QStringLiteral("Record::fieldByName: field '%1' not found").arg(name));
    return *f;
}

void Record::setNull(int index)
{
    if (Value* v = getValue(index))
        v->setNull();
}

void Record::setString(int index, const QString& text)
{
    if (Value* v = getValue(index))
        v->setString(text);
}

void Record::setInteger(int index, std::int64_t value)
{
    if (Value* v = getValue(index))
        v->setInteger(value);
}

void Record::setBool(int index, bool value)
{
    if (Value* v = getValue(index))
        v->setBool(value);
}

void Record::setNull(const QString& name) { setNull(fieldByName(name).index()); }
void Record::setString(const QString& name, const QString& text) { setString(fieldByName(name).index(), text); }
void Record::setInteger(const QString& name, std::int64_t value) { setInteger(fieldByName(name).index(), value); }
void Record::setBool(const QString& name, bool value) { setBool(fieldByName(name).index(), value); }

// One placeholder per field in list order. Statement::bindRecord numbers its values the same way,
// so the two must change together. A record without fields needs the default values form, because
// an empty column list is not valid SQL.
QString Record::toSqlInsert(const QString& table) const
{
    const int n = m_fields ? m_fields->count() : 0;
    if (n == 0)
        return QStringLiteral("insert into %1 default values").arg(QuoteIdentifier(table));
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(QuoteIdentifier(table), m_fields->getNames(), marks.join(QStringLiteral(", ")));
}

// Key fields stay out of the set list, and the first one goes into the condition, whose
// placeholder comes last. Fields _ID, name and size give: update "t" set "name"=?, "size"=? where
// "_ID" = ?. Table::updateRecord lines up its parameters in this order.
QString Record::toSqlUpdate(const QString& table) const
{
    QStringList sets;
    const Field* key = nullptr;
    for (int i = 0; m_fields && i < m_fields->count(); ++i) {
        const Field* f = m_fields->getByIndex(i);
        if (f->isKeyIdField()) {
            if (!key)
                key = f;
            continue;
        }
        sets << QuoteIdentifier(f->name()) + QStringLiteral("=?");
    }
    QString sql = QStringLiteral("update %1 set ").arg(QuoteIdentifier(table)) + sets.join(QStringLiteral(", "));
    if (key)
        sql += QStringLiteral(" where %1 = ?").arg(QuoteIdentifier(key->name()));
    return sql;
}

// ---- Param, Filter, Order ----------------------------------------------------------------

Param Param::Text(const QString& text)
{
    Param p;
    p.value.setValue(&text, ftText);
    p.columnType = ftText;
    return p;
}

Param Param::Integer(std::int64_t value)
{
    Param p;
    p.value.setInteger(value);
    p.columnType = ftInteger;
    return p;
}

Param Param::Null()
{
    return Param();
}

// In SQL a NULL equals no text, the empty one included, so rows with NULL need IsNull.
Filter Filter::Equals(const QString& column, const QString& text)
{
    return Raw(QuoteIdentifier(column) + QStringLiteral(" = ?"), {Param::Text(text)});
}

Filter Filter::Equals(const QString& column, std::int64_t number)
{
    return Raw(QuoteIdentifier(column) + QStringLiteral(" = ?"), {Param::Integer(number)});
}

Filter Filter::IsNull(const QString& column)
{
    return Raw(QuoteIdentifier(column) + QStringLiteral(" IS NULL"));
}

// The text is bound as a pattern with its own wildcards escaped: 5% becomes %5\%%, which finds a
// literal 5% anywhere in the column. An empty text gives %%, which matches any value except NULL.
Filter Filter::Contains(const QString& column, const QString& text)
{
    return Raw(QuoteIdentifier(column) + QStringLiteral(" LIKE ? ESCAPE '\\'"),
               {Param::Text(u'%' + EscapeLike(text) + u'%')});
}

Filter Filter::Raw(QString sqlWithPlaceholders, Params params)
{
    Filter f;
    f.m_text = std::move(sqlWithPlaceholders);
    f.m_params = std::move(params);
    return f;
}

Filter& Filter::And(const Filter& other)
{
    if (other.isEmpty())
        return *this;
    if (isEmpty()) {
        *this = other;
        return *this;
    }
    // The brackets keep an OR on either side from mixing with the AND: a = ? OR b = ? joined with
    // c = ? gives (a = ? OR b = ?) AND (c = ?). Parameters are appended in the same left-to-right
    // order as their question marks.
    m_text = u'(' + m_text + QStringLiteral(") AND (") + other.m_text + u')';
    m_params.insert(m_params.end(), other.m_params.begin(), other.m_params.end());
    return *this;
}

Order Order::By(const QString& column, const QString& collation, bool descending)
{
    Order o;
    return o.Then(column, collation, descending);
}

Order& Order::Then(const QString& column, const QString& collation, bool descending)
{
    QString part = QuoteIdentifier(column);
    if (!collation.isEmpty()) {
        // The collation goes into the SQL unquoted, so it is limited to ASCII letters, digits and
        // underscore, with no digit in front.
        if (!IsPlainIdentifier(collation))
            throw Exception(QStringLiteral("invalid collation '%1'").arg(collation));
        part += QStringLiteral(" COLLATE ") + collation;
    }
    if (descending)
        part += QStringLiteral(" DESC");
    if (!m_text.isEmpty())
        m_text += QStringLiteral(", ");
    m_text += part;
    return *this;
}

// ---- Statement ---------------------------------------------------------------------------

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db), m_sql(sql)
{
    if (!db)
        ThrowQuery(ErrorOf(nullptr, SQLITE_MISUSE));
    CConnectionLock lock(db);
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is prepared, as no tail pointer is passed. A blank or
    // comment-only text prepares without an error but yields no statement, hence the second check
    // on m_stmt.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message is copied before another call can change it. A constructor that throws gets
        // no destructor call, so the statement is released by hand.
        const QString message = ErrorOf(db, rc);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        ThrowQuery(message);
    }
    if (!m_stmt)
        ThrowQuery(QStringLiteral("empty statement"));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int position, const Param& param)
{
    // Positions start at 1. No lock is held here, so the message is derived from rc and not from
    // the connection, where another thread may have left its own.
    const int rc = BindParam(m_stmt, position, param.value, param.columnType);
    if (rc != SQLITE_OK)
        ThrowQuery(QString::fromUtf8(sqlite3_errstr(rc)));
}

void Statement::bindRecord(const Record& record)
{
    const FieldList* fields = record.fields();
    // A field added to the list after the record was made has no value yet: it is written as NULL.
    for (int i = 0; fields && i < fields->count(); ++i) {
        const Value* v = record.getValue(i);
        bind(i + 1, Param{v ? *v : Value(), fields->getByIndex(i)->type()});
    }
}

std::int64_t Statement::execute()
{
    // Held up to the return, so the row id is read before another thread can insert through this
    // connection.
    CConnectionLock lock(m_db);
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    QString message;
    if (rc != SQLITE_DONE)
        message = ErrorOf(m_db, rc);
    // Reset readies the statement for the next record, and clearing drops the bound values, which
    // reset alone would keep. Both come before the throw, so a refused record leaves a cached
    // statement usable.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (rc != SQLITE_DONE)
        ThrowQuery(message);
    return sqlite3_last_insert_rowid(m_db);
}

// ---- RecordSet ---------------------------------------------------------------------------

RecordSet::RecordSet(sqlite3* db) : m_db(db) {}

RecordSet::RecordSet(sqlite3* db, const FieldList& fields) : m_db(db), m_fields(fields) {}

RecordSet::RecordSet(sqlite3* db, const Field* staticFields) : m_db(db), m_fields(staticFields) {}

RecordSet::RecordSet(const RecordSet& other)
    : m_db(other.m_db), m_result(other.m_result), m_fields(other.m_fields), m_records(other.m_records)
{
    // The copied records still point to the other set's field list, which may be destroyed first.
    repoint();
}

RecordSet& RecordSet::operator=(const RecordSet& other)
{
    if (this != &other) {
        m_db = other.m_db;
        m_result = other.m_result;
        m_fields = other.m_fields;
        m_records = other.m_records;
        m_error.clear();
        repoint();
    }
    return *this;
}

void RecordSet::repoint()
{
    for (Record& r : m_records)
        r.m_fields = &m_fields;
}

// Runs the statements of the text in turn and deals out params across them: if the first has two
// placeholders and the second one, the third parameter goes to the second statement. Rows from all
// of them gather in m_records. m_result stays nonzero until the end, so after a failure
// getTopRecord gives null although rows read earlier are still held.
bool RecordSet::query(const QString& sql, const Params& params)
{
    m_error.clear();
    m_records.clear();
    m_result = 1;
    auto fail = [this](int rc, const QString& message) {
        m_result = rc;
        m_error = message;
        ThrowQuery(message);
    };
    if (!m_db)
        fail(SQLITE_MISUSE, ErrorOf(nullptr, SQLITE_MISUSE));

    CConnectionLock lock(m_db);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* const end = tail + utf8.size();
    size_t nextParam = 0;
    while (tail < end) {
        sqlite3_stmt* raw = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &raw, &next);
        StmtPtr stmt(raw);
        if (rc != SQLITE_OK)
            fail(rc, ErrorOf(m_db, rc));
        if (!next || next <= tail)
            break;
        tail = next;
        if (!raw)
            continue; // white space or a comment
        const int wanted = sqlite3_bind_parameter_count(raw);
        for (int i = 1; i <= wanted; ++i) {
            if (nextParam >= params.size())
                fail(SQLITE_RANGE, QStringLiteral("missing parameter %1").arg(nextParam + 1));
            const Param& p = params[nextParam++];
            rc = BindParam(raw, i, p.value, p.columnType);
            if (rc != SQLITE_OK)
                fail(rc, ErrorOf(m_db, rc));
        }
        // Columns beyond the field list are dropped, and fields beyond the result keep their
        // initial values. Matching is by position, not by name.
        const int columns = std::min(sqlite3_column_count(raw), m_fields.count());
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            Record record(&m_fields);
            for (int c = 0; c < columns; ++c) {
                const int type = m_fields.getByIndex(c)->type();
                // The type is asked for before the text conversion, after which SQLite no longer
                // defines it.
                if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                    record.m_values[static_cast<size_t>(c)].setValue(nullptr, type);
                    continue;
                }
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(raw, c));
                // The byte count is read after the text because the UTF-16 conversion determines
                // it. Halved, it is the number of code units, so a text with an embedded NUL keeps
                // its full length.
                const QString s = QString::fromUtf16(text, sqlite3_column_bytes16(raw, c) / 2);
                record.m_values[static_cast<size_t>(c)].setValue(&s, type);
            }
            m_records.push_back(std::move(record));
        }
        if (rc != SQLITE_DONE)
            fail(rc, ErrorOf(m_db, rc));
    }
    // Surplus parameters count as an error too. By now the statements have run, and their effects
    // stay unless a Transaction around the call rolls them back.
    if (nextParam != params.size())
        fail(SQLITE_RANGE, QStringLiteral("%1 parameters given, %2 used").arg(params.size()).arg(nextParam));
    m_result = 0;
    return true;
}

// Points into m_records, so it must not be kept across the next query, which clears them.
Record* RecordSet::getRecord(int index)
{
    return index >= 0 && index < count() ? &m_records[static_cast<size_t>(index)] : nullptr;
}

Record* RecordSet::getTopRecord()
{
    return m_result == 0 ? getRecord(0) : nullptr;
}

Value* RecordSet::getTopValue()
{
    Record* r = getTopRecord();
    return r ? r->getValue(0) : nullptr;
}

// ---- Table -------------------------------------------------------------------------------

Table::Table() = default;

Table::Table(sqlite3* db, const QString& name, const Field* staticFields)
    : m_db(db), m_name(name), m_records(db, staticFields)
{
}

Table::Table(sqlite3* db, const QString& name, const FieldList& fields)
    : m_db(db), m_name(name), m_records(db, fields)
{
}

// The cached insert is left behind: a prepared statement has one owner, and the copy prepares its
// own on first use.
Table::Table(const Table& other) : m_db(other.m_db), m_name(other.m_name), m_records(other.m_records) {}

Table& Table::operator=(const Table& other)
{
    if (this != &other) {
        m_insert.reset();
        m_db = other.m_db;
        m_name = other.m_name;
        m_records = other.m_records;
    }
    return *this;
}

Table::~Table() = default;

void Table::setHandle(sqlite3* db)
{
    // The cached insert belongs to the old connection, so it goes before the handle changes.
    m_insert.reset();
    m_db = db;
    m_records.setHandle(db);
}

Record* Table::getRecord(int index)
{
    return m_records.getRecord(index);
}

bool Table::addRecord(Record* record)
{
    if (!record)
        return false;
    const QString names = record->fields() ? record->fields()->getNames() : QString();
    // One prepared insert serves while the field names stay the same, which spares the parsing in
    // bulk copies. Resetting first matters when the prepare throws: m_insert is then empty, and
    // the next call prepares again instead of reusing a statement with other columns.
    if (!m_insert || m_insertNames != names) {
        m_insert.reset();
        m_insert = std::make_unique<Statement>(m_db, record->toSqlInsert(m_name));
        m_insertNames = names;
    }
    m_insert->bindRecord(*record);
    m_lastInsertId = m_insert->execute();
    return true;
}

bool Table::query(const QString& sql, const Params& params)
{
    return m_records.query(sql, params);
}

bool Table::open(const Filter& where, const Order& order)
{
    // The star yields columns in the table's own order and RecordSet assigns them by position, so
    // the field list must follow that order.
    QString sql = QStringLiteral("select * from ") + QuoteIdentifier(m_name);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.text();
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order.text();
    return m_records.query(sql, where.params());
}

bool Table::updateRecord(Record* record)
{
    if (!record)
        return false;
    Params params;
    const FieldList* fields = record->fields();
    const Value* key = nullptr;
    bool keyFound = false;
    for (int i = 0; fields && i < fields->count(); ++i) {
        const Field* f = fields->getByIndex(i);
        const Value* v = record->getValue(i); // null for a field added after the record was made
        if (f->isKeyIdField()) {
            if (!keyFound) {
                keyFound = true;
                key = v;
            }
            continue;
        }
        params.push_back(Param{v ? *v : Value(), f->type()});
    }
    // The key goes last to meet the where placeholder. A NULL key equals nothing in SQL, so no row
    // changes, yet the call returns true.
    if (keyFound)
        params.push_back(Param{key ? *key : Value(), ftInteger});
    RecordSet rs(m_db, fields ? *fields : FieldList());
    return rs.query(record->toSqlUpdate(m_name), params);
}

bool Table::deleteRecords(const Filter& where)
{
    QString sql = QStringLiteral("delete from ") + QuoteIdentifier(m_name);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.text();
    // A separate set runs the delete, so rows already loaded in m_records stay there.
    RecordSet rs(m_db, fields());
    return rs.query(sql, where.params());
}

std::int64_t Table::totalRecordCount(const Filter& where)
{
    QString sql = QStringLiteral("select count(*) from ") + QuoteIdentifier(m_name);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.text();
    RecordSet rs(m_db, CountFields());
    rs.query(sql, where.params());
    const Value* v = rs.getTopValue();
    return v ? v->asInteger() : -1;
}

bool Table::exists()
{
    // SQLite compares identifiers without regard to ASCII case; so does this check, or a
    // table named in another case would be reported missing and then fail to be created.
    RecordSet rs(m_db, CountFields());
    rs.query(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? COLLATE NOCASE"),
             {Param::Text(m_name)});
    const Value* v = rs.getTopValue();
    return v && v->asInteger() > 0;
}

QString Table::getCreateSql() const
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteIdentifier(m_name), fields().getDefinition());
}

// An existing table is accepted without comparing its columns. Otherwise the create statement runs
// through m_records, which discards the rows loaded there.
bool Table::create()
{
    if (exists())
        return true;
    m_insert.reset();
    return m_records.query(getCreateSql());
}

bool Table::drop()
{
    m_insert.reset();
    return m_records.query(QStringLiteral("drop table ") + QuoteIdentifier(m_name));
}

bool Table::copyRecords(Table& source)
{
    for (int i = 0; i < source.recordCount(); ++i) {
        // The qualified call takes Table's own getRecord even if a derived class has another. The
        // record carries the source's field list, so the insert names the source's columns.
        Record* r = source.Table::getRecord(i);
        if (r && !addRecord(r))
            return false;
    }
    return true;
}

bool Table::rebuildFrom(Table& source)
{
    // One transaction: when a row is refused the old copy comes back instead of a half-built one.
    Transaction tx(m_db);
    if (exists())
        drop();
    bool ok = create();
    // The source rows are read by column name, so an old table whose physical column order
    // differs from the source's field list cannot shift values into the wrong columns.
    if (source.fields().count() > 0)
        ok = ok && source.query(QStringLiteral("select %1 from %2").arg(source.fields().getNames(), QuoteIdentifier(source.name())));
    else
        ok = ok && source.open();
    ok = ok && copyRecords(source);
    // Both counts come from the database, not from the rows held in memory.
    ok = ok && source.totalRecordCount() == totalRecordCount();
    tx.commit();
    return ok;
}

QStringList Table::columnNames()
{
    RecordSet rs(m_db, FieldList{Field(QStringLiteral("name"), ftText)});
    rs.query(QStringLiteral("select name from pragma_table_info(?)"), {Param::Text(m_name)});
    QStringList names;
    for (int i = 0; i < rs.count(); ++i)
        names << rs.getRecord(i)->getValue(0)->text();
    return names;
}

// ---- Database ----------------------------------------------------------------------------

Database::Database()
{
    // localtime_r is not required to load the time zone setting itself; this does it for
    // Value::asString.
    tzset();
}

Database::~Database()
{
    close();
}

bool Database::open(const QString& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::openNoFollow(const QString& path)
{
    return openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
}

bool Database::openReadOnly(const QString& path)
{
    return openWith(path, SQLITE_OPEN_READONLY);
}

bool Database::openWith(const QString& path, int mode)
{
    close();
    if (sqlite3_threadsafe() == 0) {
        m_error = QStringLiteral("SQLite is built without thread support");
        throw Exception(QStringLiteral("Database::open: ") + m_error);
    }
    // Serialized mode: one connection may be shared by the worker and the interface thread.
    const int flags = mode | SQLITE_OPEN_FULLMUTEX;
    const QByteArray utf8 = path.toUtf8();
    m_result = sqlite3_open_v2(utf8.constData(), &m_db, flags, nullptr);
    // A failed open usually still yields a handle, which holds the message. It stays in m_db until
    // the next close, at the latest the one in the destructor.
    if (m_result != SQLITE_OK) {
        m_error = ErrorOf(m_db, m_result);
        throw Exception(QStringLiteral("Database::open: ") + m_error);
    }
    return true;
}

void Database::close()
{
    if (!m_db)
        return;
    // close_v2 defers the real close until statements still held by tables are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_error.clear();
    m_result = 1;
}

// A collation belongs to one open connection, so it has to be registered again after each open,
// before SQL that names STRINGCOMP runs. A second call replaces the comparison.
bool Database::RegisterStringComp(bool noCase)
{
    if (!m_db)
        return false;
    return sqlite3_create_collation(m_db, "STRINGCOMP", SQLITE_UTF8, nullptr,
                                    noCase ? CollateStringCompNoCase : CollateStringComp) == SQLITE_OK;
}

std::int64_t Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

QString Database::filePath() const
{
    const char* name = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

// ---- Transaction -------------------------------------------------------------------------

Transaction::Transaction(sqlite3* db) : m_db(db)
{
    if (!db)
        ThrowQuery(ErrorOf(nullptr, SQLITE_MISUSE));
    // Held until the destructor, so other threads' statements on this connection cannot slip into
    // the transaction, while this thread's own still pass. The object must therefore be destroyed
    // on the thread that made it.
    if (sqlite3_mutex* m = sqlite3_db_mutex(db))
        sqlite3_mutex_enter(m);
    // A savepoint begins a transaction when none is open and nests inside one otherwise.
    const int rc = ExecFixed(db, "SAVEPOINT quillon_tx");
    if (rc != SQLITE_OK) {
        // The message is taken first, since another thread may replace it once the mutex is free.
        // The destructor does not run after a throw here, so the mutex is left by hand.
        const QString message = ErrorOf(db, rc);
        if (sqlite3_mutex* m = sqlite3_db_mutex(db))
            sqlite3_mutex_leave(m);
        ThrowQuery(message);
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        // ROLLBACK TO undoes the work but keeps the savepoint open; RELEASE then removes it. The
        // shared name refers to the innermost savepoint, so nested objects pair up as long as they
        // are destroyed in reverse order.
        ExecFixed(m_db, "ROLLBACK TO quillon_tx");
        ExecFixed(m_db, "RELEASE quillon_tx");
    }
    if (sqlite3_mutex* m = sqlite3_db_mutex(m_db))
        sqlite3_mutex_leave(m);
}

void Transaction::commit()
{
    if (m_done)
        return;
    // For an outermost savepoint RELEASE is the real commit and can fail, for instance on a busy
    // database. m_done then stays false and the destructor rolls back. A nested one merely hands
    // its changes to the transaction around it.
    const int rc = ExecFixed(m_db, "RELEASE quillon_tx");
    if (rc != SQLITE_OK)
        ThrowQuery(ErrorOf(m_db, rc));
    m_done = true;
}

} // namespace sql
