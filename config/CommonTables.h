#pragma once
// The tables of the common database that the start-up checks: the legal representatives
// ("JogiKepviseloAdatai", CJogiKepviseloTable) and the selected representative of each computer
// and user ("SelectedItem", CSelectedItemTable). CheckTable creates a missing table or moves an
// older layout to the current one.

#include "config/SqlWrapper.h"

#include <QString>

#include <functional>

class XMLNode;
class XMLTree;

// What CheckTable needs of the application: this computer's and user's names (the first row of
// a new "SelectedItem" table) and a hook run before an error box (the application hides its
// splash window there).
struct CCommonDbContext
{
    QString computerName;
    QString userName;
    std::function<void()> beforeMessage;
};

class CJogiKepviseloTable : public sql::Table
{
public:
    explicit CJogiKepviseloTable(sqlite3* db);
    ~CJogiKepviseloTable() override;

    static const QString& TableName(); // "JogiKepviseloAdatai"
    // The current field list; its column names in order are the column-name table.
    static const sql::FieldList& Fields();
    // The column name at an index; empty beyond the table.
    static QString ColumnName(int index);

    // Creates the table or migrates an older layout (see CheckCommonTable). False after an
    // error, which is shown in a message box; the database is then closed.
    bool CheckTable(sql::Database& db, const CCommonDbContext& context);

    // The representative as a new "jka:JogiKépviselőAdatai" element owned by the caller; its
    // children in column order, empty without a record. Form 0 writes neither the employer
    // nor a chamber id, form 1 the employer and "jka:KamaraiAzonosítóSzám", any other form
    // the employer and "r18:KamaraiTagság".
    static XMLNode* RecordToXml(const XMLTree& tree, const sql::Record* record, int form);
    // Reads the element back into the record (a record over Fields()); nothing unless the
    // element is "jka:JogiKépviselőAdatai". A missing child sets its column null; form 1 nulls
    // KamaraiNev, form 0 leaves MunkaltatoNeve as it was; _ID is never touched.
    static void XmlToRecord(const XMLTree& tree, const XMLNode* element, sql::Record& record, int form);
};

class CSelectedItemTable : public sql::Table
{
public:
    explicit CSelectedItemTable(sqlite3* db);
    ~CSelectedItemTable() override;

    static const QString& TableName(); // "SelectedItem"
    static const sql::FieldList& Fields();
    static QString ColumnName(int index);

    // As CJogiKepviseloTable::CheckTable; a new table gets one row for this computer and user.
    bool CheckTable(sql::Database& db, const CCommonDbContext& context);

    // The rows of this computer and user: both names bound and compared with "STRINGCOMP"
    // (registered on the connection), so every reader finds the same row.
    static sql::Filter ThisUserFilter(const QString& computerName, const QString& userName);
};

// The message of a failed table check, with the database path.
QString CommonTableErrorText(const QString& tableWord, const QString& dbPath);
// The technical detail text: "\"<where>\" initialization failed with error <code>: <message>
// catched in line <line>".
QString CommonDbTechnicalText(const QString& where, int code, const QString& message, int line);
