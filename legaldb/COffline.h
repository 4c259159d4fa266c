#pragma once
// The offline view of the legal database installed on the local disk: starts and stops the
// library, tells whether an installation exists, builds the contents page from the installed
// databases' centre files and the paged search page over the contents entries, and extracts a
// stored document for the web-browser view. The members that call the library take the one lock;
// the centre files are read outside it. A build on another thread can be told to stop and, while
// it waits in a file read that does not answer, be left there: it then ends nothing and touches
// nothing once the read returns.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CDokuTbl;
struct sqlite3;

class COffline
{
public:
    // One centre file to read: the database number, the page title of its block and the path.
    struct CenterFile
    {
        int dbNum = 0;
        QString title;
        QString path;
    };

    COffline() = default;
    virtual ~COffline();
    COffline(const COffline&) = delete;
    COffline& operator=(const COffline&) = delete;

    // Starts the library; a stop asked before is forgotten.
    void Init();
    // Shuts the library down; while a build holds the library (waiting in the description file),
    // the library is left as it is and only the view counts as stopped.
    void Exit();
    bool IsInitialised() const;

    // The exit's side of a build on another thread: builds end at their next line or file.
    void RequestStop();
    bool StopRequested() const;
    // True when a build waits inside a file read: it is then left for good (it stays parked when
    // the read returns, so nothing of the program is touched after the exit); false when no
    // build is in a read.
    bool LeaveStuckRead();
    // Whether a build is inside a file read now.
    bool InFileRead() const;

    // True when "norvik.ini" of the installation's ini folder names an existing Regdir and
    // Progdir (section and keys in any case); progDir then receives Progdir. While a contents
    // build holds the library, the answer found last (false before any), without waiting.
    bool FindInstallation(QString* progDir = nullptr);
    // Opens the installed databases and builds "contents.html" in the temporary folder.
    bool ProcessIndexHtml();
    // Builds the contents page from the catalog's centre files into the temporary folder; the
    // files are read without the lock.
    bool MakeIndexHtml(const QByteArray& templateBytes, CDokuTbl& documents);
    // Writes search page `page` (from 0, clamped) of the contents entries holding the keyword:
    // 0 written, -1 the template is missing. count receives the number of hits.
    int MakeSearchHtml(const QString& keyword, int page, int* count, const QString& outputPath);
    // Extracts the stored document of that name into the temporary folder: 0 (name then holds
    // its path) or -1.
    int ExportDocument(QString& name, int dbNum);

    // The page builders behind MakeIndexHtml and MakeSearchHtml (BuildIndexPage reads the centre
    // files before it writes the rows, in one transaction).
    bool BuildIndexPage(const QByteArray& templateBytes, const std::vector<CenterFile>& centres,
                        CDokuTbl& documents, const QString& outputPath);
    // Gives every "Documents" row of the connection the sort key of its description and keeps
    // the index that orders a search's hits by it; false when the table cannot take them.
    static bool EnsureSortKeys(sqlite3* db);
    // Adds the "SortKey" column to the "Documents" table when it has none.
    static bool EnsureSortKeyColumn(sqlite3* db);
    static int BuildSearchPage(const QByteArray& templateBytes, sqlite3* db, const QString& keyword, int page,
                               int* count, const QString& outputPath);

    // Whether the form designer is on (installed by the application; off when none).
    void SetDesignerModeProbe(std::function<bool()> probe);

private:
    // A file read of a build: marks it for LeaveStuckRead; once left, the reading thread parks
    // when the read returns.
    class CFileRead;
    bool FindInstallationLocked(QString* progDir) const;
    // The centre file of every database of the catalog that has exactly one, by ascending
    // number (under the lock).
    std::vector<CenterFile> CentreFiles();

    mutable std::recursive_mutex m_mutex;
    // FindInstallation's last answer, for the time a build holds the lock.
    std::mutex m_installationMutex;
    bool m_installationFound = false;
    QString m_installationProgDir;
    bool m_initialised = false;
    std::function<bool()> m_designerMode;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_readMutex;
    int m_reads = 0;
    bool m_readsLeft = false;
};

extern COffline theOffline;
