#pragma once
// The program's only way into SQLite: typed field lists, records holding every cell as text,
// tables that build their own statements, and record sets that run them.
//
// Every value reaches SQLite as a bound parameter of a prepared statement; table and column
// names are quoted identifiers; LIKE patterns are escaped (sql::Filter). A SQL NULL is read back
// as a null value, and an empty value of a non-text column is written as NULL.
//
// Threads: a connection is opened in SQLite's serialized mode, so one connection may be used
// from two threads (the definitions worker inserts while the user-interface thread reads). Each
// statement run holds the connection's mutex from prepare to finalize, and a sql::Transaction
// holds it from begin to commit or rollback, so the other thread never sees or joins a half-done
// transaction. A RecordSet, Table or Statement object is used by one thread at a time.
//
// Failed statements throw CThrownText "RecordSet::query: " followed by SQLite's message; failed
// opens and unknown field names throw sql::Exception.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

// Field types (sql::Field::type).
enum FieldType : int {
    ftNone = 0,
    ftInteger = 1,
    ftText = 2,
    ftReal = 3,
    ftBool = 4, // INTEGER holding "1" or "0"
    ftTime = 5, // INTEGER holding seconds since 1970-01-01 UTC
};

// Field flags (sql::Field::flags), a bit set.
enum FieldFlags : int {
    ffNone = 0,
    ffNotNull = 1,
    ffPrimaryKey = 2,
    ffNoCase = 4,
};

// Field kinds (sql::Field::kind).
enum FieldKind : int {
    fkOrdinary = 0,
    fkKeyId = 1,  // the "_ID" INTEGER PRIMARY KEY column
    fkEnding = 2, // ends a static field array; never part of a list
};

// The exception of the wrapper: failed opens, unknown field names. No base class.
class Exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)) {}
    // The message ("Database::open: …", "Record::fieldByName: field '…' not found").
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// An identifier in double quotes, inner quotes doubled. Throws sql::Exception for an empty
// name or one holding a NUL character.
QString QuoteIdentifier(const QString& name);
// The text with '\', '%' and '_' escaped by '\' for a LIKE … ESCAPE '\' pattern.
QString EscapeLike(const QString& text);

// One column definition.
class Field
{
public:
    // Empty name, kind 0, type 0, index -1, flags 0.
    Field() = default;
    // Kind 1 gives the key field ("_ID", INTEGER, PRIMARY KEY); kind 2 a terminator.
    explicit Field(int kind);
    // An ordinary field.
    Field(QString name, int type, int flags = ffNone);

    bool isKeyIdField() const { return m_kind == fkKeyId; }
    bool isEndingField() const { return m_kind == fkEnding; }
    // The column definition for CREATE TABLE: quoted name, type word, " PRIMARY KEY",
    // " NOT NULL", " COLLATE NOCASE" (as flagged), trimmed.
    QString getDefinition() const;

    const QString& name() const { return m_name; }
    int kind() const { return m_kind; }
    int type() const { return m_type; }
    int index() const { return m_index; }
    int flags() const { return m_flags; }

private:
    friend class FieldList;
    QString m_name;
    int m_kind = fkOrdinary;
    int m_type = ftNone;
    int m_index = -1;
    int m_flags = ffNone;
};

// The ordered column definitions of a table or a result; a value type.
class FieldList
{
public:
    FieldList() = default;
    // Every entry before the terminator (kind 2); a null array gives an empty list.
    explicit FieldList(const Field* staticFields);
    FieldList(std::initializer_list<Field> fields);

    // Appends a copy at the end; a later field of the same name wins in name look-ups.
    bool add(const Field& field);
    bool add(const QString& name, int type, int flags = ffNone);

    // Null when no field has the (case-sensitive) name; valid until the list changes.
    const Field* getByName(const QString& name) const;
    // Null when out of range.
    const Field* getByIndex(int index) const;
    int count() const { return static_cast<int>(m_fields.size()); }
    // Every field's definition joined with ", ".
    QString getDefinition() const;
    // Every field's quoted name joined with ", ".
    QString getNames() const;

private:
    std::vector<Field> m_fields;
    QHash<QString, int> m_byName;
};

// One cell: text, null flag and type. A new value is null, empty, type 0.
class Value
{
public:
    Value() = default;

    // The text; for a time value (type 5) the seconds formatted in local time as
    // "dd-mm-yyyy HH:MM, <day>", empty when the time cannot be converted.
    QString asString() const;
    // The leading base-10 integer of the text; 0 when null or without digits.
    std::int64_t asInteger() const;
    // True when not null and the text is exactly "1".
    bool asBool() const;
    bool isNull() const { return m_null; }
    int type() const { return m_type; }
    // The raw text (empty for null).
    const QString& text() const { return m_text; }

    void setNull();
    void setString(const QString& text);
    void setInteger(std::int64_t value);
    void setBool(bool value);
    // Sets text and type; a null text pointer makes the value null (with that type).
    void setValue(const QString* text, int type);

private:
    QString m_text;
    bool m_null = true;
    int m_type = ftNone;
};

// One row: values in the order of a field list it does not own.
class Record
{
public:
    // No field list, no values.
    Record() = default;
    // One null value per field of the list (the list must outlive the record).
    explicit Record(const FieldList* fields);

    // Null when out of range / when the list has no such field.
    Value* getValue(int index);
    const Value* getValue(int index) const;
    Value* getValue(const QString& name);
    const Value* getValue(const QString& name) const;
    // The value of the first key field; null when there is none.
    Value* getKeyIdValue();
    // Throws sql::Exception "Record::fieldByName: field '<name>' not found".
    const Field& fieldByName(const QString& name) const;

    // By position (out of range ignored) or by name (unknown name throws).
    void setNull(int index);
    void setString(int index, const QString& text);
    void setInteger(int index, std::int64_t value);
    void setBool(int index, bool value);
    void setNull(const QString& name);
    void setString(const QString& name, const QString& text);
    void setInteger(const QString& name, std::int64_t value);
    void setBool(const QString& name, bool value);

    // The insert statement with one placeholder per field: insert into "T" ("a", "b") values (?, ?).
    QString toSqlInsert(const QString& table) const;
    // The update statement: update "T" set "a"=?, "b"=? where "_ID" = ? (the where part only
    // when the list has a key field).
    QString toSqlUpdate(const QString& table) const;

    const FieldList* fields() const { return m_fields; }
    int count() const { return static_cast<int>(m_values.size()); }

private:
    friend class RecordSet;
    const FieldList* m_fields = nullptr;
    std::vector<Value> m_values;
};

// One parameter of a statement: the value and the column type it is written for.
struct Param
{
    Value value;
    int columnType = ftNone;

    // A text parameter.
    static Param Text(const QString& text);
    // An integer parameter.
    static Param Integer(std::int64_t value);
    // A null parameter.
    static Param Null();
};
using Params = std::vector<Param>;

// A where condition: SQL text with '?' placeholders and the values bound to them. Built only
// from the helpers below, which quote the column names; empty means "no where clause".
class Filter
{
public:
    Filter() = default;
    // "col" = ?
    static Filter Equals(const QString& column, const QString& text);
    static Filter Equals(const QString& column, std::int64_t number);
    // "col" IS NULL
    static Filter IsNull(const QString& column);
    // "col" LIKE ? ESCAPE '\' with the pattern %text% (wildcards in the text escaped).
    static Filter Contains(const QString& column, const QString& text);
    // A fixed condition of the program's own with its parameters (never outside text).
    static Filter Raw(QString sqlWithPlaceholders, Params params = {});
    // Both conditions (the empty one is left out).
    Filter& And(const Filter& other);

    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    const Params& params() const { return m_params; }

private:
    QString m_text;
    Params m_params;
};

// An order: quoted column names, each with an optional collation and direction.
class Order
{
public:
    Order() = default;
    // Throws sql::Exception for a collation name that is not a plain identifier.
    static Order By(const QString& column, const QString& collation = {}, bool descending = false);
    Order& Then(const QString& column, const QString& collation = {}, bool descending = false);
    bool isEmpty() const { return m_text.isEmpty(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A prepared statement owned by the object, for statements run many times (bulk inserts).
// Throws CThrownText "RecordSet::query: …" when preparing or stepping fails.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds one parameter (1-based position).
    void bind(int position, const Param& param);
    // Binds the record's values at positions 1..n with their field types.
    void bindRecord(const Record& record);
    // Runs to completion, then resets the statement and clears its bindings. Returns the
    // connection's last insert row id, read while the connection was still held.
    std::int64_t execute();
    // The statement's text.
    const QString& sql() const { return m_sql; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

// The result of one statement: rows typed by position by its own field list.
class RecordSet
{
public:
    explicit RecordSet(sqlite3* db = nullptr);
    RecordSet(sqlite3* db, const FieldList& fields);
    RecordSet(sqlite3* db, const Field* staticFields);
    RecordSet(const RecordSet& other);
    RecordSet& operator=(const RecordSet& other);

    // Runs the statement(s) with the parameters bound in order; the rows replace the records.
    // True on success; every failure throws CThrownText "RecordSet::query: " + SQLite's message.
    bool query(const QString& sql, const Params& params = {});

    int count() const { return static_cast<int>(m_records.size()); }
    // Null when out of range; valid until the next query.
    Record* getRecord(int index);
    // The first record when the last statement succeeded with a row, else null.
    Record* getTopRecord();
    // The first value of the top record, else null.
    Value* getTopValue();
    FieldList& fields() { return m_fields; }
    const FieldList& fields() const { return m_fields; }
    // SQLite's result code of the last statement: 1 before/while running, 0 after success.
    int resultCode() const { return m_result; }
    // SQLite's message of the last failure.
    const QString& errorText() const { return m_error; }
    sqlite3* handle() const { return m_db; }
    void setHandle(sqlite3* db) { m_db = db; }

private:
    void repoint();
    sqlite3* m_db = nullptr;
    QString m_error;
    int m_result = 1;
    FieldList m_fields;
    std::vector<Record> m_records;
};

// A named table on a connection; the embedded record set holds the rows of the last load.
class Table
{
public:
    Table();
    Table(sqlite3* db, const QString& name, const Field* staticFields);
    Table(sqlite3* db, const QString& name, const FieldList& fields);
    Table(const Table& other);
    Table& operator=(const Table& other);
    virtual ~Table();

    // The loaded record at a position; null when out of range.
    virtual Record* getRecord(int index);
    // Inserts the record (false for null); a null key gets SQLite's next row id.
    virtual bool addRecord(Record* record);

    FieldList& fields() { return m_records.fields(); }
    const FieldList& fields() const { return m_records.fields(); }
    int recordCount() const { return m_records.count(); }
    // getRecord(0), called virtually.
    Record* getTopRecord() { return getRecord(0); }

    // Runs a statement of the program's own in the embedded record set (its rows are loaded).
    bool query(const QString& sql, const Params& params = {});
    // Loads select * from "T" [where …] [order by …].
    bool open(const Filter& where = {}, const Order& order = {});
    // Updates the row with the record's key (false for null).
    bool updateRecord(Record* record);
    // Deletes the matching rows (all rows for an empty filter).
    bool deleteRecords(const Filter& where = {});
    // The number of matching rows; -1 when no row came back.
    std::int64_t totalRecordCount(const Filter& where = {});
    // True when the table exists on the connection.
    bool exists();
    // CREATE TABLE "T" (definitions).
    QString getCreateSql() const;
    // True when it exists; else creates it (the loaded rows are emptied).
    bool create();
    // Drops the table (the loaded rows are emptied).
    bool drop();
    // addRecord (virtually) for each loaded record of the source; false at the first refusal.
    bool copyRecords(Table& source);
    // Drops and re-creates this table from its field list and copies every row of the source
    // (read by the source's column names), all in one transaction; true when the row counts
    // then agree. A refused row throws and leaves the table as it was before.
    bool rebuildFrom(Table& source);
    // The physical column names of the table in order (empty when it does not exist).
    QStringList columnNames();
    // The row id of this table object's last addRecord (read before another thread could
    // insert on the same connection); 0 before any.
    std::int64_t lastInsertRowId() const { return m_lastInsertId; }

    sqlite3* handle() const { return m_db; }
    // Rebinds the table to a connection; loaded rows stay.
    void setHandle(sqlite3* db);
    const QString& name() const { return m_name; }

private:
    sqlite3* m_db = nullptr;
    QString m_name;
    RecordSet m_records;
    // The insert statement reused by addRecord while the record's field names stay the same.
    std::unique_ptr<Statement> m_insert;
    QString m_insertNames;
    std::int64_t m_lastInsertId = 0;
};

// One connection, owned.
class Database
{
public:
    // No connection, result code 1; sets the time-zone data for local time formatting.
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens (creating when missing) a file or ":memory:" in serialized mode; closes any open
    // connection first. Throws sql::Exception "Database::open: " + SQLite's message.
    bool open(const QString& path);
    // Opens an existing file for reading only (never creates one); throws as open does.
    bool openReadOnly(const QString& path);
    // As open, but fails (throws) when the path names a symbolic link.
    bool openNoFollow(const QString& path);
    // Closes the connection, if any.
    void close();
    // Null when closed.
    sqlite3* getHandle() const { return m_db; }
    bool isOpen() const { return m_result == 0; }
    const QString& errorText() const { return m_error; }
    int resultCode() const { return m_result; }
    // Registers the collation "STRINGCOMP" (UTF-8) with CollateStringComp, or with
    // CollateStringCompNoCase. False when not open.
    bool RegisterStringComp(bool noCase);
    // The connection's last insert row id; 0 when closed.
    std::int64_t lastInsertRowId() const;
    // The file path of the main database; empty for ":memory:" or when closed.
    QString filePath() const;

private:
    bool openWith(const QString& path, int mode);

    sqlite3* m_db = nullptr;
    QString m_error;
    int m_result = 1;
};

// A transaction as a scope guard: begins in the constructor, rolls back in the destructor
// unless committed. It holds the connection's mutex for its whole life, so statements of
// another thread on the same connection wait until it ends. Nested guards use savepoints.
// Throws CThrownText "RecordSet::query: …" when begin or commit fails.
class Transaction
{
public:
    explicit Transaction(sqlite3* db);
    explicit Transaction(Database& db) : Transaction(db.getHandle()) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes the changes permanent; later calls do nothing.
    void commit();

private:
    sqlite3* m_db;
    bool m_done = false;
};

} // namespace sql
