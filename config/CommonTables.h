#pragma once
// The tables of the common database that the start-up checks: the legal representatives
// ("JogiKepviseloAdatai", CJogiKepviseloTable) and the selected representative of each computer
// and user ("SelectedItem", CSelectedItemTable). CheckTable creates a missing table or moves an
// older layout to the current one.

#include "config/SqlWrapper.h"

#include <QString>

#include <functional>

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
};

// The message of a failed table check, with the database path.
QString CommonTableErrorText(const QString& tableWord, const QString& dbPath);
// The technical detail text: "\"<where>\" initialization failed with error <code>: <message>
// catched in line <line>".
QString CommonDbTechnicalText(const QString& where, int code, const QString& message, int line);
