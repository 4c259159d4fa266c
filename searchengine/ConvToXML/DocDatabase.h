#pragma once
// The indexer's document store: an SQLite file with one row per processed document (doc), one
// per inserted document (insdoc) and, with the history flag, one row per save (alldoc,
// allinsdoc) marked "ins" or "upd". Every value is a bound parameter.


#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KvrAbstractJournal;
struct sqlite3;

namespace sql {
class Statement;
}

namespace ConvToXML2 {

struct SDocData;
struct SIncDocData;

class DocDatabase
{
public:
    DocDatabase();
    // Closes the connection when open (one try).
    virtual ~DocDatabase();
    DocDatabase(const DocDatabase&) = delete;
    DocDatabase& operator=(const DocDatabase&) = delete;

    // Opens (creating when missing) the store file: the four tables, a unique index on the id
    // of doc and insdoc, write-ahead logging. False (reported) when it cannot be opened.
    bool open(const QString& path);
    // Closes the connection; on failure reports "sqlite3_close error" and stays open.
    void close();
    bool isOpen() const { return m_open; }

    // Prepares and steps the statement once; 0 when it is done, -1 after reporting.
    int doSingleCommand(const QString& statement);
    // "begin", "commit", "rollback"; 0 or -1 (reported with their own location too).
    int begin();
    int commit();
    int rollback();

    // Writes the text (at most 4,000 characters) to the journal at the error level; dropped
    // without a journal.
    void Report(const QString& text);
    // "DocDatabase error at <file>: <operation> #<line>".
    void ReportLocation(const char* file, const char* operation, int line);
    // "sqlite error #<code>: <message>" of the connection's last failure.
    void ReportSqliteError(const QString& message);

    void SetJournal(KvrAbstractJournal* journal) { m_journal = journal; }
    // The connection (null when closed), for the owner's own statements.
    sqlite3* handle() const;

protected:
    // The statement prepared once on this connection and kept until close; throws CThrownText
    // when it cannot be prepared.
    sql::Statement& Prepared(const QString& statement);

    bool m_open = false;
    KvrAbstractJournal* m_journal = nullptr;
    sqlite3* m_handle = nullptr;
    std::map<QString, std::unique_ptr<sql::Statement>> m_statements;
};

// One column value of the current document: a text (absent = NULL) or an integer.
struct DocColumnValue
{
    std::optional<std::string> text;
    std::int64_t number = 0;
};

class DocDatabaseForUpdate : public DocDatabase
{
public:
    // The columns of doc in the order of its statements (59).
    static const std::vector<std::string>& DocColumns();
    // The columns of insdoc in the order of its statements (26).
    static const std::vector<std::string>& InsDocColumns();

    DocDatabaseForUpdate();

    // Every text absent, every integer 0.
    void ClearCurrent();
    // Sets a column of the current document; false for an unknown column or a wrong kind.
    bool SetText(const std::string& column, std::string value);
    bool SetInteger(const std::string& column, std::int64_t value);
    const DocColumnValue* Current(const std::string& column) const;

    // Copies the record's counters (os … clc) and builds lcit (a compact JSON object of the
    // per-name counts in name order, or the empty text when not marked for output).
    void SetCurrent(const SDocData& record);
    // Saves the current document with the record's inserted documents in one transaction.
    // 0 (also when the store is not open or not enabled, nothing changed) or -1 (history id
    // below 0, or any failure: everything rolled back, no saved mark set).
    int saveCurrent(SDocData& record);
    // Writes one inserted document inside the caller's transaction; 0 or -1. Does not mark it.
    int saveInsertedDoc(const std::string& id, const SIncDocData& doc);

    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetHistory(bool history) { m_history = history; }
    void SetHistoryId(std::int32_t id) { m_historyId = id; }
    std::int32_t HistoryId() const { return m_historyId; }
    void SetUpdated(std::string updated) { m_updated = std::move(updated); }

private:
    int SaveDocRow(const SDocData& record, bool& existed);

    bool m_enabled = false;
    bool m_history = false;
    std::int32_t m_historyId = -1;
    std::vector<DocColumnValue> m_current;
    std::string m_updated;
};

} // namespace ConvToXML2
