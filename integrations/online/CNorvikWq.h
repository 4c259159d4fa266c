#pragma once

// The client of the online legal-database and company-data service. Every request is a
// form-encoded POST over HTTPS to one configured server, port and object name (a path prefix);
// every reply is a file holding a JSON object with a status and, on success, a result. The
// program holds one instance (theNorvikWq); one lock serialises its operations, so the main
// thread and the start-up worker may both use it.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CDokuTbl;
class JsonValue;
class XMLNode;
class XMLTree;
class KvrFileJournal;
class MD5Context;

// One database the service offers.
struct DbInfo
{
    QString displayName;
    int dbNum = 0;
    QDateTime closeDate;    // invalid when the service gave none
    bool selected = false;
};

// The parameter list of one request and its signature.
class CCmd
{
public:
    virtual ~CCmd();
    // Appends name=value (the value percent-encoded, reserved characters too) and puts the raw
    // "name=value" into the signing set (once, however often it is added).
    void Add(const QString& name, const QString& value);
    void AddInt(const QString& name, int value);
    // The parameters joined by "&" as US-ASCII; also kept in Joined().
    QByteArray Join();
    // Adds "hash": the MD5 (lower-case hex) of the signing set plus the secret entry, joined by
    // "&" in code-unit order. The secret entry is never sent.
    void Sign(const QString& secretEntry);
    // Empties the parameters and the signing set (Joined() stays).
    void Clear();

    const std::vector<QString>& Params() const { return m_params; }
    const QByteArray& Joined() const { return m_joined; }

private:
    std::vector<QString> m_params;
    QByteArray m_joined;
    std::set<QString> m_signingSet; // QString orders by UTF-16 code units
};

class CNorvikWq
{
public:
    // Result codes of the client and its commands (0 is success).
    enum Result : int {
        WQ_OK = 0,
        WQ_NO_LOGIN_DATA = 16,
        WQ_LOGIN_REFUSED = 17,
        WQ_NO_TOKEN = 18,
        WQ_GETDATABASES_FAILED = 21,
        WQ_GETTEXTRESULTS_FAILED = 25,
        WQ_NO_CONNECTION = 28,
        WQ_HTTP_FAILED = 29,
        WQ_NOT_JSON = 31,
        WQ_STATUS_NOT_OK = 32,
        WQ_NO_STATUS = 33,
        WQ_NULL_RESULT = 34,
        WQ_NOTHING_FOUND = 35,
    };

    static constexpr char16_t kDefaultServer[] = u"norvik.quillon.hu";
    static constexpr char16_t kDefaultObjectName[] = u"mobil/";
    static constexpr char16_t kParamVersion[] = u"3.12.21";
    static constexpr char16_t kProfileSection[] = u"LocalSettings3\\Wq";
    // The program-ini setting of the signing entry ("name=32 hex digits").
    static constexpr char16_t kSignSection[] = u"Sorbel";
    static constexpr char16_t kSignKey[] = u"SignEntry";
    // The message-box heading of the company-data download.
    static constexpr char16_t kSorbelFailed[] = u"Nem sikerült a keresett cég adatainak beolvasása a Sorbel-ból!";
    static constexpr char16_t kBadRegistrationNumber[] = u"Hibás cégjegyzékszám!";

    CNorvikWq();
    virtual ~CNorvikWq();
    CNorvikWq(const CNorvikWq&) = delete;
    CNorvikWq& operator=(const CNorvikWq&) = delete;

    // Reads the configuration (theConfig's ini files and the profile), restores the remembered
    // login and prepares the reply file, the cache folder and the journal.
    void Init(bool clearCache);
    // Copies the service settings of the program ini into the local ini (doCopy and a Server
    // there), then removes them from the program ini.
    void CopyParams(bool doCopy);
    // Server and object name of the section, the port of [WqParams] ("443" when none); false
    // (nothing changed) when the section lacks a server or an object name.
    bool ReloadParams(const QString& section);
    // Logs in; 0, 16, 17, 18, 28 (29 without showMessages). Message boxes only with showMessages.
    int Connect(bool showMessages);
    // Forgets the session; user and password become the remembered ones.
    void LogOut();
    // Deletes the journal.
    void CloseJournal();

    // Sends one request; the reply goes to the reply file. 0, 28 (no connection) or 29.
    int Send(const QByteArray& params, const QString& command, bool isGet);
    // The reply file (or path) read as UTF-8 into out, the bytes fed to digest when given;
    // returns out's length (0 and out empty when the file cannot be read).
    qsizetype ReadReply(QString& out, const QString& path = {}, MD5Context* digest = nullptr);
    // Checks a reply: 0, 31 (not JSON), 32 (status not "OK"), 33 (no status), 34 (null result);
    // texts are appended to the error message.
    int ParseReply(const QString& text, JsonValue& value);

    // Fetches the company extract of the registration number (ten digits) and writes it as a
    // company-data file at outputPath. False (outputPath untouched) on any failure; the failure
    // is shown only with showMessages.
    bool GetDataFromSorbel(const QString& registrationNumber, const QString& outputPath, bool showMessages);

    // ---- legal-database commands and the contents page
    // Refills the database map from the service: 0, 21 (request or reply failed), 31 (no result).
    int GetDatabases();
    // Appends the contents block of the database to parent (from the cache when it matches the
    // close date, else from the service); ordinal is the number of blocks already placed.
    // Rows for the linked documents go into documents.
    bool GetCenter(DbInfo& db, XMLNode* parent, int ordinal, CDokuTbl& documents);
    // Builds the HTML of one contents node and its whole subtree under *current (an explicit
    // stack, not recursion). False only when a leaf has no type.
    bool BuildCenterNode(const XMLTree& tree, const DbInfo& db, JsonValue& node, XMLNode** current, int depth,
                         const QString& parentId, int index, CDokuTbl& documents);
    // One page (from 0) of full-text hits in the selected databases written as a result page at
    // outputPath: 0, 25 (request or reply failed), 31 (no result), 35 (no hits), -1 (template or
    // file missing). hitCount, when given, receives the number of hits.
    int GetTextResults(const QString& keyword, int page, int* hitCount, const QString& outputPath);
    // Downloads the document into the temporary folder; name becomes its path. 0, 28/29 (send
    // failed), 32 (the service answered with an error, or the name is not a plain file name).
    int GetFile(QString& name, int dbNum, QString& errorText);
    // Rebuilds the contents page from the service; false when logged out or nothing was written.
    bool ProcessIndexHtml();
    // Builds "contents.html" from the template ("index.html" with its byte-order mark) and fills
    // documents; true when the page was written.
    bool MakeIndexHtml(const QByteArray& pageTemplate, CDokuTbl& documents);
    // The serialised block with the service's plain inline markup (b, i, u, em, strong, sub,
    // sup, br without attributes) turned back into elements; all other text stays escaped.
    static QString ContentsMarkup(const QString& serialised);

    // Posts a status text to the main thread as "RM_SETSTATUSTEXT" (the text travels in the
    // posted-text mailbox; wParam is its number).
    static void PostStatusText(const QString& text);
    // The signing entry: the program-ini setting, or the built-in default.
    static QString SignSecretEntry();
    // The registration number as the service wants it ("01 09 123456"); empty unless ten digits.
    static QString FormatRegistrationNumber(const QString& number);

    // ---- state read by the shell and the commands
    QString m_token;
    QString m_user;
    QString m_password;
    QString m_server;
    QString m_objectName;
    QString m_port;
    QString m_curlPath;
    bool m_useCurl = false;
    std::map<int, DbInfo> m_databases;
    QString m_replyFile;
    QString m_errorCode;
    QString m_errorMessage;
    bool m_loggedIn = false;
    std::unique_ptr<KvrFileJournal> m_journal;
    QString m_centersFolder;

    // Serialises every operation of the client (recursive: operations call each other).
    std::recursive_mutex m_mutex;

private:
    void ShowStatus(const QString& text) const;
    void ShowLoginFailure(const QString& content) const;
    bool SorbelFail(const QString& message, bool showMessages);
    // Writes one line to the journal when there is one.
    void JournalLine(int level, const QString& text);
};

// The program's online-service client.
extern CNorvikWq theNorvikWq;
