#pragma once
// Typed tables over sql::Table: each object is a cursor over the rows of its last load; reading
// a row copies its cells into the object's public row members, AddRow inserts the row members
// as a new row. The tables: "ListDescription", "ColDescription", "TreeDescription" and
// "Documents" of the definitions database, "MetaTypeDescription" of the common database.

#include "config/SqlWrapper.h"

#include <QHash>
#include <QString>

#include <map>

// Abstract base of the program's typed tables.
class CKvrCommonTable : public sql::Table
{
public:
    CKvrCommonTable() = default;
    CKvrCommonTable(sqlite3* db, const QString& name, const sql::FieldList& fields);
    ~CKvrCommonTable() override;

    // The loaded record at the position, its cells copied into the row members; null (and the
    // row members cleared) when out of range.
    sql::Record* getRecord(int index) override;
    // Sets the row members to the class's defaults.
    virtual void ClearRow() = 0;
    // Copies the record's cells into the row members; a null record clears them.
    virtual void ReadRow(const sql::Record* record) = 0;
    // Refills the object's own build record from the row members and returns it (owned here).
    virtual sql::Record* BuildRecord() = 0;
    // Inserts the row members as a new row; false when the insert gives false. SQL errors throw.
    virtual bool AddRow() = 0;

    // The current row's _ID (0 for tables without one).
    int m_ID = 0;

protected:
    // BuildRecord, null key, insert, then the new row id read back into the row members.
    bool AddRowWithNewId();
    // A fresh build record over the table's field list (every value null).
    sql::Record& ResetBuildRecord();

    sql::Record m_buildRecord;
};

// "ColDescription": one row per column of a pick list.
class CColumnDefinitionTbl : public CKvrCommonTable
{
public:
    // Without a connection (bound later with setHandle).
    CColumnDefinitionTbl();
    explicit CColumnDefinitionTbl(sqlite3* db);

    void ClearRow() override;
    void ReadRow(const sql::Record* record) override;
    sql::Record* BuildRecord() override;
    bool AddRow() override;

    // Maps each loaded row's Name to its record (a later row wins); the row members then hold
    // the last row.
    void BuildNameIndex();
    // The record with that Name (row members loaded), or null (row members unchanged). Valid
    // after BuildNameIndex on the current load.
    sql::Record* FindByName(const QString& name);

    // The column name at a position; the empty text when no column or two columns have it.
    static const QString& GetColumnName(int position);
    // The table's field list, built on first use.
    static const sql::FieldList& Fields();

    int m_FileType = 0;
    QString m_TableName;
    int m_ListIdx = 0;
    QString m_Name;
    int m_Width = 0;
    bool m_Visible = true;
    int m_Aligment = 0;

private:
    QHash<QString, sql::Record*> m_nameIndex;
};

// "ListDescription": one row per pick list.
class CListDefinitionTbl : public CKvrCommonTable
{
public:
    CListDefinitionTbl();
    explicit CListDefinitionTbl(sqlite3* db);

    void ClearRow() override;
    void ReadRow(const sql::Record* record) override;
    sql::Record* BuildRecord() override;
    bool AddRow() override;

    // The column name at a position; the empty text when none.
    static const QString& GetColumnName(int position);
    static const sql::FieldList& Fields();

    int m_FileType = 0;
    QString m_TableName;
    QString m_Caption;
    int m_Columns = 0;
    QString m_OutFormat;
    bool m_Header = false;
    int m_SortColumn = -1;
    bool m_SortBy = true;
    bool m_TitleBar = false;
    bool m_EditCtrl = false;
};

// "TreeDescription": one row per pick tree.
class CTreeDefinitionTbl : public CKvrCommonTable
{
public:
    explicit CTreeDefinitionTbl(sqlite3* db = nullptr);

    void ClearRow() override;
    void ReadRow(const sql::Record* record) override;
    sql::Record* BuildRecord() override;
    bool AddRow() override;

    static const sql::FieldList& Fields();

    int m_FileType = 0;
    QString m_TableName;
    QString m_Caption;
    int m_OutLevel = 0;
    QString m_OutFormat;
    QString m_Xml;
};

// The tree-definition column name at a position; the empty text when none.
const QString& GetTreeDefinitionColumnName(int position);
// The tree-definition columns: name → position, ordered by name.
const std::map<QString, int>& GetTreeDefinitionColumns();

// "Documents": the document entries of the contents page (no key column).
class CDokuTbl : public CKvrCommonTable
{
public:
    explicit CDokuTbl(sqlite3* db = nullptr);

    void ClearRow() override;
    void ReadRow(const sql::Record* record) override;
    sql::Record* BuildRecord() override;
    // Inserts the row; a Name that exists already throws the SQL error.
    bool AddRow() override;

    static const sql::FieldList& Fields();

    QString m_Name;
    int m_DbId = -1;
    QString m_Description;
    QString m_LcDescription;
    QString m_Type;
};

// "MetaTypeDescription" of the common database: the known document-metadata names in order.
class CMetaTypeDefinitionTbl : public CKvrCommonTable
{
public:
    explicit CMetaTypeDefinitionTbl(sqlite3* db = nullptr);

    // Inserts with a null _ID and writes the new row id back into the record's _ID.
    bool addRecord(sql::Record* record) override;
    void ClearRow() override;
    void ReadRow(const sql::Record* record) override;
    sql::Record* BuildRecord() override;
    bool AddRow() override;

    // Creates the table with its three default rows, or migrates an older layout (the old rows
    // are kept in "MetaTypeDescription_bak"). On any error: closes the database, shows the
    // error box through the application services and returns false.
    bool CheckTable(sql::Database& database);

    static const QString& GetColumnName(int position);
    static const sql::FieldList& Fields();

    QString m_MetaTypeName;
    int m_Position = -1;
};
