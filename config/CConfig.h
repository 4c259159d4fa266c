#pragma once
// The program's configuration object: its folders and ini files, the two archives built into
// the program, the in-memory definitions database and the worker that fills it. Exactly one
// instance, theConfig, serves the program; tests make their own.

#include "config/CTempFolderLock.h"
#include "config/KvrCommonTable.h"
#include "config/SqlWrapper.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
class CProfileStore;
class CTempFileRegistry;
}

class CConfig
{
public:
    // Messages of the application for the result codes of Init.
    static constexpr char16_t kInitFailedText[] = u"A program működéséhez szükséges könyvtárakat nem sikerült létrehozni!";
    // The application's text for an Init code; empty for a code without one.
    static QString InitErrorText(int code);
    // One key of one section of another program's ini file, read as it stands (backslashes are
    // no escapes there); empty when the file, the section or the key is missing.
    static QString ReadForeignIniValue(const QString& path, const QString& section, const QString& key);
    // The whole message the application shows for a non-zero Init code: the main text, then the
    // code's text or, for a code without one, "Hibakód: <code>\nEllenőrizze a program telepítését!".
    static QString InitErrorMessage(int code);
    // The error text of a configuration archive that cannot be deciphered.
    static constexpr char16_t kBadConfigText[] = u"Hibás Konfiguráció!";
    // The warning of InitFeatures when Word cannot be started.
    static constexpr char16_t kNoWordText[] =
        u"A gépen nincs Microsoft Word program telepítve, ezért a Word dokumentumokat a program nem tudja mejeleníteni!";
    // The profile section and value that switch the warning off (0 = off).
    static constexpr char16_t kMessageBoxSection[] = u"LocalSettings3\\MessageBox";
    static constexpr char16_t kNoWordValue[] = u"1E5971F5-C0FA-44D5-979C-A70D827CB3E3";

    // The start-screen style of the application's splash screen.
    struct StartScreenStyle
    {
        QString text;
        int value = 0;
        QString text2;
        int values[4] = {0, 0, 0, 0};
        std::shared_ptr<void> font; // the application's font object
        unsigned textColor = 0xFFFFFF;
    };

    // The common database and documents folders the setup dialog returns; its run returns true
    // when the user confirmed. Installed by the application; without one the dialog counts as
    // cancelled.
    using SetupDialog = std::function<bool(QString& databaseFolder, QString& documentsFolder)>;
    // Whether an instance of the document program could be started and quit again. Word is
    // never present on this platform: the default answers false.
    using WordProbe = std::function<bool()>;

    CConfig();
    // Stops the worker (waits at most 5000 ms) and closes the definitions database.
    ~CConfig();
    CConfig(const CConfig&) = delete;
    CConfig& operator=(const CConfig&) = delete;

    // SetDirectoryAndFilenames with the argument; 0 or its error code.
    int Init(bool setupAllowed);
    // Resolves folders and ini files, cleans the temporary folders and, on an ordinary start,
    // starts filling the definitions database. 0, or 1, 2, 3, 6, 7, 9 (see InitErrorText).
    int SetDirectoryAndFilenames(bool setupAllowed);
    // Holds the lock of the temporary folder now named by m_strTempDir (after a relocation) and
    // derives its subfolders anew (SetTempFolder), making those missing. The hold is shared
    // beside other copies; nothing is emptied. The previous folder stays held until the
    // exit: this copy's files written there are judged there.
    void HoldTempFolder();
    // Names the temporary folder (ends in '/') and every folder derived from it: the certificates'
    // ("sign/") and the checker's ("cache/").
    void SetTempFolder(const QString& folder);
    // Deletes the registered temporary files at this copy's end (atExit: the folders' holds are
    // given up afterwards) or before a reload of the configuration (the holds stay). While another
    // copy holds a temporary folder this copy held (the present one, or one it used before a
    // relocation), the files inside it stay: they are written under fixed names that copy uses
    // too; the last copy deletes them, a lone start empties the rest. Without a hold on the
    // temporary folder (its file system takes no locks) the files inside it stay too.
    void DeleteTempFiles(platform::CTempFileRegistry& files, bool atExit);
    // The default temporary folder ("TempKvrEditor_v3/" in the program's data folder, ends in '/').
    static QString DefaultTempFolder();
    // The notice of this start when the setting's temporary folder was not written into (it is
    // not safe) and another folder is used: Hungarian, naming both folders; empty otherwise.
    const QString& TempFolderNotice() const { return m_strTempNotice; }
    // This copy's hold on its temporary folder.
    const CTempFolderLock& TempFolderLock() const { return m_tempLock; }
    // How long a start waits for a copy that is emptying the temporary folder before it goes on
    // without emptying (its hold is then taken later).
    int m_nTempLockWaitMs = 5000;
    // Deletes the start-screen font.
    void Exit();
    // Copies "index.html" of the contents folder named by the index ini to "contents.html";
    // true and the contents page path set on success, false (path emptied) otherwise.
    bool SetIndexParams();
    // The template file of the key next to the contents page; empty when the key is unknown or
    // the file is missing.
    QString GetSablonPath(const QString& key);
    // Probes for Word in document-server mode (warning box unless switched off) and clears the
    // application's "Embedding Word" option when Word is not available. 0.
    int InitFeatures();

    // Stops any running worker, opens a fresh in-memory definitions database with the four
    // definition tables and starts the worker. 0.
    int ProcessList();
    // The worker's body: walks the configuration archive. 0, or 12 (archive failure).
    int ProcessListFunc();
    // True when the worker thread is running.
    bool IsWorkerRunning() const;
    // Waits up to ms milliseconds for the worker to end; true when none runs afterwards.
    bool WaitForWorker(int ms);
    // Asks the worker to stop and waits for it without limit.
    void StopWorker();

    // The list's definition rows; false while the list is not (completely) loaded.
    bool GetListDefinition(CColumnDefinitionTbl& columns, CListDefinitionTbl& list, int id);
    // The list's data table name; false as GetListDefinition.
    bool GetListTableName(CColumnDefinitionTbl& columns, QString& tableName, int id);
    // The list's data table ("_ID" and one TEXT field per column name); no rows loaded.
    bool GetListTable(sql::Table& table, CColumnDefinitionTbl& columns, CListDefinitionTbl& list, int id);
    bool GetListTable(sql::Table& table, CColumnDefinitionTbl& columns, int id);
    // The description of the activity code in list 39; empty when unknown or not loaded.
    QString GetTevekenyseg(const QString& code);

    // The name of the archive entry; empty for an unknown index.
    static QString GetEntryName(int index);
    // The list keyword's id; false when unknown (exact, case-sensitive match).
    static bool FindListKeyword(const QString& keyword, int& id);
    // The alignment's value (LVCFMT_LEFT 0, LVCFMT_RIGHT 1, LVCFMT_CENTER 2); false when unknown.
    static bool FindListFormat(const QString& name, int& value);
    // The TreeDescription column position of the name; -1 when unknown.
    static int FindTreeColumn(const QString& name);
    // The data-table column of a list column name: blanks removed, the letter after each
    // removed blank in capitals ("cég neve" gives "cégNeve").
    static QString DataColumnName(const QString& name);
    static const std::map<QString, int>& ListKeywordMap();
    static const std::map<QString, int>& ListFormatMap();

    // Extracts entry n of the configuration archive into the temp folder under its manifest
    // file name (registered as a temporary file). False when it cannot (message box for
    // deciphering and file failures).
    bool ExtractConfigEntryByIndex(int n);
    // Extracts the contents-page archive into the temp folder (pictures into "images/") and
    // hands back the named file's content. True when the file is there afterwards.
    bool ExtractConfigEntry(const QString& name, QByteArray& content);

    // The handlers of the archive entries; they throw on failure.
    static void LoadCharacterTable(CConfig& config, const QByteArray& file, const QString& fileName, int index);
    static void ParseListDefinition(CConfig& config, const QByteArray& file, const QString& fileName, int index);
    static void ParseTreeDefinition(CConfig& config, const QByteArray& file, const QString& fileName, int index);

    // The archives read by the worker and the extraction functions: the built-in ones unless
    // replaced (tests pack their own). The data must outlive their use.
    void SetArchives(const QByteArray& configArchive, const QByteArray& contentsArchive);
    // The ini folder of the local legal-database installation: "norvik.ini" and the index ini
    // are looked for there. Empty: no installation is looked for.
    void SetLegalDbFolder(const QString& folder) { m_strLegalDbFolder = folder; }
    const QString& LegalDbFolder() const { return m_strLegalDbFolder; }
    // The profile's setting that names that folder: section "LegalDb", key "IniFolder".
    static constexpr char16_t kLegalDbSection[] = u"LegalDb";
    static constexpr char16_t kLegalDbIniFolderKey[] = u"IniFolder";
    // The folder used while the setting is empty: "LegalDb/" in the program's own data folder
    // (absolute, ends with '/').
    static QString DefaultLegalDbFolder();
    // Sets the ini folder from the profile's setting ('\' read as '/', '/' appended): the default
    // when the setting is empty, and also when it is not an absolute path (the working folder is
    // never searched). Returns the folder set.
    const QString& ReadLegalDbFolder(const platform::CProfileStore& profile);
    void SetSetupDialog(SetupDialog dialog) { m_setupDialog = std::move(dialog); }
    void SetWordProbe(WordProbe probe) { m_wordProbe = std::move(probe); }
    // The configuration error text (set by the worker; read on the main thread after the
    // error message arrived).
    QString ConfigErrorText() const;

    // ---- members read by the rest of the program (paths end in '/')
    QString m_strTempDir;
    QString m_strProgramDir;
    QString m_strSignDir;
    QString m_strCacheDir;
    bool m_bIndexAvailable = false;
    StartScreenStyle m_StartScreen;
    bool m_bFlag1 = true;
    QString m_strContentsPage;
    QString m_strAppText1;
    QString m_strAppText2;
    bool m_bFlag2 = false;
    QString m_strAppText3;
    unsigned m_AppColor = 0xD2E0E1;
    std::map<QString, QString> m_SablonMap;
    QString m_strSablonPath;
    QString m_strTevekenyseg;
    bool m_bDocumentServerMode = false;
    bool m_bWordAvailable = false;
    // The application's "Embedding Word" option (cleared by InitFeatures when Word is missing).
    bool m_bEmbeddingWord = false;
    sql::Database m_DefinitionsDb;
    QString m_strCommonDbDir;
    QString m_strCommonDbFile;
    QString m_strCommonIndexDir;
    QString m_strCommonDocumentsDir;
    QString m_strUserDocumentsDir;
    QString m_strUserIndexDir;
    QString m_strCommonIni;
    QString m_strLocalIni;
    QString m_strIndexIni;

private:
    struct ArchiveEntry;
    // Opens the archive, reads its manifest. False when the manifest is missing.
    bool OpenArchive(class CZipArchive& zip, const QByteArray& data, QString& manifest) const;
    void SetConfigError(const QString& text);
    void ShowError(const QString& text) const;
    void WritePlainFile(const QByteArray& bytes, const QString& fileName);
    void RebuildDownloadDirectories();
    bool PrepareTempFolders();
    QByteArray ConfigArchive() const;
    QByteArray ContentsArchive() const;
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }

    // Worker state: the stop request, the thread and its end signal.
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
    mutable std::mutex m_workerMutex;
    std::condition_variable m_workerDone;
    bool m_workerRunning = false;
    mutable std::mutex m_errorMutex;
    QString m_strConfigError;
    QByteArray m_key; // the entry key, read on the main thread for the worker
    QByteArray m_password;

    bool m_hasArchives = false;
    QByteArray m_configArchive;
    QByteArray m_contentsArchive;
    QString m_strLegalDbFolder;
    QString m_strTempNotice;
    // This copy's hold on its temporary folder, kept for the whole run.
    CTempFolderLock m_tempLock;
    // The holds on the folders a relocation left, one per folder, kept until the exit.
    std::vector<std::unique_ptr<CTempFolderLock>> m_formerTempLocks;
    SetupDialog m_setupDialog;
    WordProbe m_wordProbe;
};

// The program's configuration object.
extern CConfig theConfig;
