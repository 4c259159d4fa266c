#pragma once

// Moving the document folders and the common database to new places: the own and temporary
// documents (per-user ini), the common documents and the common database (common ini), each
// step only when its folder changed, and the merge of the common database into one that is
// already at the new place. The folder watcher of the document trees is stopped for the whole
// move and started again on every way out.

#include <QString>
#include <QStringList>

// What the relocation dialog yields: four folders and whether the documents are copied.
struct CDocumentsMoveValues
{
    QString ownDocuments;
    QString tempDocuments;
    QString commonDocuments;
    QString commonDb;
    bool copyOwn = false;
    bool copyCommon = false;
};

// The configuration values a relocation reads and changes (paths end in '/').
struct CRelocationPaths
{
    QString localIni;   // per-user ini: "Databases" "UserDocuments", "UserTempDir"
    QString commonIni;  // common ini: "Databases" "CommonDocuments", "CommonDb"
    QString ownRoot;
    QString indexDir;
    QString tempDir;
    QString commonRoot;
    QString dbFolder;
    QString dbFile;
    QString computerName;
    QString userName;
};

// What a relocation needs of the main window: its folder watcher, its document trees and the
// message box.
class IDocumentsRelocationHost
{
public:
    virtual ~IDocumentsRelocationHost() = default;
    // Stops the folder watcher and empties its folder list.
    virtual void StopWatching() = 0;
    // Adds both roots to the watcher and starts it.
    virtual void StartWatching(const QString& commonRoot, const QString& ownRoot) = 0;
    // The tree of the kind (12009 common, 12010 own): keep its expansion / reread and restore it.
    virtual void SaveTreeState(int kind) = 0;
    virtual void RefreshTree(int kind) = 0;
    // A message box with the program's title: error icon and Close, or information icon and
    // Close.
    virtual void ShowMessage(const QString& mainInstruction, const QString& content, bool error) = 0;
    // Closes the documents open from the folders, each asked to save as closing asks; false when
    // one was refused (Mégse): then none is closed. The default asks the program's main frame.
    virtual bool CloseDocumentsIn(const QStringList& folders);
};

// The name of the common database file in its folder.
QString CommonDbFileName();

class CDocumentsRelocation
{
public:
    CDocumentsRelocation(IDocumentsRelocationHost& host, CRelocationPaths& paths) : m_host(host), m_paths(paths) {}

    // Runs every step for the values; true when none failed. The documents open from a folder
    // that moves (own, temporary, common) are closed first; a refused close ends the move before
    // anything changed. A failed step shows its message and ends the move; the steps before it
    // stay done.
    bool Run(const CDocumentsMoveValues& values);
    // True when a success message was shown (the common documents or the database moved).
    bool ReportedSuccess() const { return m_reported; }
    // The symbolic links the copies of the last run skipped.
    int SkippedLinks() const { return m_skippedLinks; }

    // Merges the common database at source into the one at target in one transaction: lawyers
    // by name, users by computer and user, this user's selected lawyer by name. 0 on success;
    // else 1 (lawyers) or 2 (users) with the message and content to show, and target unchanged.
    static int MergeCommonDatabase(const QString& source, const QString& target, const QString& computerName,
                                   const QString& userName, QString* mainInstruction = nullptr,
                                   QString* content = nullptr);

private:
    // The current folders of the own, temporary and common documents that the values change.
    QStringList MovingDocumentFolders(const CDocumentsMoveValues& values) const;
    bool MoveOwnDocuments(const QString& folder, bool copy);
    bool MoveTempDocuments(const QString& folder);
    bool MoveCommonDocuments(const QString& folder, bool copy);
    bool MoveCommonDb(const QString& folder);
    // Creates and tests a new folder; false after the message.
    bool PrepareFolder(const QString& folder, const QString& createFailure);
    // False when the two folders lie apart. Otherwise true after the message: without a text, when
    // the new folder is the old one or lies inside it (copying would copy into itself); with a
    // text (shown with content), also when the other folder lies inside the new one.
    bool RefuseNested(const QString& folder, const QString& oldFolder, const QString& mainInstruction = {},
                      const QString& content = {});
    // False when the values keep the temporary folder apart from both documents folders; else
    // true after the message naming the two folders. Pairs neither of whose folders changes are
    // left as they are.
    bool RefuseTempInDocuments(const CDocumentsMoveValues& values);
    void Fail(const QString& mainInstruction, const QString& content);
    // Refuses an emptied field (one that names a folder now) and a relative path ("~/" is the home
    // folder), naming the field.
    bool RefuseTypedFolders(const CDocumentsMoveValues& values);
    // The temporary folder the program uses now.
    QString TempInUse() const;
    // CopyTree of the old folder's whole tree, its skipped links added to the run's count.
    int CopyTreeCounted(const QString& oldFolder, const QString& folder);
    // CopyTree of one pattern, its skipped links added to the run's count.
    int CopyCounted(const QString& pattern, const QString& folder, bool recurse);
    // The old temporary folder's tree without the program's lock file and own-folder mark.
    int CopyTempTree(const QString& oldFolder, const QString& folder);

    IDocumentsRelocationHost& m_host;
    CRelocationPaths& m_paths;
    bool m_commonMoved = false;
    bool m_dbMoved = false;
    bool m_reported = false;
    int m_skippedLinks = 0;
};
