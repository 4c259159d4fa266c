#pragma once

// The metadata of one document: named free-text items kept in the container entry "Meta.data"
// and, while a handler lives, in its private in-memory table "Meta", joined with the names the
// installation knows (the common database's "MetaTypeDescription").
//
// Reading a document with names the installation lacks adds them to the table; they are written
// into the common database when the handler is destroyed (the known names only grow). Qt Core
// only: the sheet and the search dialog show the rows through their own widgets.

#include "config/KvrCommonTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QIODevice;

class CMetaHandler
{
public:
    // "Meta" of the handler's in-memory database: one row per item name.
    class CMetaDataTbl : public CKvrCommonTable
    {
    public:
        explicit CMetaDataTbl(sqlite3* db = nullptr);

        // Inserts with a null _ID and writes the new row id back into the record's _ID.
        bool addRecord(sql::Record* record) override;
        void ClearRow() override;
        void ReadRow(const sql::Record* record) override;
        sql::Record* BuildRecord() override;
        bool AddRow() override;

        static const QString& GetColumnName(int position);
        static const sql::FieldList& Fields();

        QString m_MetaName;
        int m_MetaPosition = -1;
        QString m_MetaValue;
        bool m_FromDesc = false;
        bool m_FromData = false;
    };

    // One row of the table as the views show it.
    struct CMetaRow
    {
        int id = 0;
        QString name;
        int position = -1;
        QString value;
        bool fromDesc = false; // the name is among the installation's names
        bool fromData = false; // the name was read from the document
    };

    // The name of the entry inside a document container.
    static const QString& EntryName();

    // Opens the in-memory table and loads the known names from the common database at
    // commonDbPath (empty: the configuration's common database). A database that cannot be
    // opened throws sql::Exception; a database without the names table gives no names.
    explicit CMetaHandler(const QString& commonDbPath = {});
    // Writes the names into the common database when they changed (see RewriteDefinitions); an
    // error there is traced and shown, never thrown.
    virtual ~CMetaHandler();
    CMetaHandler(const CMetaHandler&) = delete;
    CMetaHandler& operator=(const CMetaHandler&) = delete;

    // Takes the items of an entry (null: none): every value is emptied first, then each item's
    // value is set, a new name added after the known ones. True when some name of the table is
    // not among the known names. Bytes that are not an XML document change nothing and give
    // false.
    bool LoadMetaData(QIODevice* file);
    bool LoadMetaData(const QByteArray& entry);
    // Writes the entry into the file from its start (the file ends after it; no named item:
    // the file is emptied). False without a file or when it cannot be opened for writing.
    bool SaveMetaData(QIODevice* file);
    // The entry's bytes: "MetaDatas" with the named items in position order; empty when none.
    QByteArray EntryBytes();
    // The entry's bytes for the items (name, value) in the order given; an item without a name
    // is left out, one without a value written empty. Empty when no item is written.
    static QByteArray EntryBytesOf(const std::vector<std::pair<QString, QString>>& items);

    // Reads the container's entry (values emptied first, so a document without one shows no
    // other document's values). The result of LoadMetaData; false when there is no entry or the
    // container cannot be read (the error is shown).
    bool ReadFromDocument(const QString& path);
    // The last ReadFromDocument could not read the document (missing, unreadable, damaged).
    bool ReadFailed() const { return m_bReadFailed; }
    // Puts the current items into the container's entry. The other entries are copied byte for
    // byte and the file is replaced through a temporary file; on any error (shown) the file
    // stays as it was and the result is false.
    bool WriteToDocument(const QString& path);

    // Every row, in position order.
    std::vector<CMetaRow> Rows();
    // The value of the row with that name; false when no row has it.
    bool SetValue(const QString& name, const QString& value);
    // Every value emptied, every row marked as not read from the document.
    void ClearValues();
    // Drops the rows of names only a document held (neither the installation's nor added by the
    // user): a viewer moving on to another document does not carry them into it.
    void DropDocumentOnlyNames();
    // Takes the names list in its new order: each name's position becomes its index (a new name
    // is added). Marks the names for rewriting when a position changed or a name was added.
    void ApplyDescNames(const QStringList& names);

    // The names must be written into the common database.
    bool NeedsRewrite() const { return m_bRewrite; }
    // Writes the names in position order into "MetaTypeDescription" in one immediate
    // transaction; names another user added meanwhile follow them. Throws on database errors
    // (the table then stays as it was).
    void RewriteDefinitions();
    const QString& CommonDbPath() const { return m_strCommonDb; }

protected:
    // Loads the known names into the table; true when some row's name is not among them.
    bool LoadDefinitions();
    // Sets the rewrite flag when some row's name is not among the known names; the result.
    bool CheckUnknownNames();

    sql::Database m_db;
    CMetaDataTbl m_meta;
    bool m_bRewrite = false;

private:
    // The row with that name loaded into the row members; false (members cleared) when none.
    bool FindRow(const QString& name);

    QString m_strCommonDb;
    bool m_bReadFailed = false;
};
