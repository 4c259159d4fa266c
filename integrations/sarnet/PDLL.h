#pragma once

// A shared library loaded by path with a load count, and the document manager's library over it
// ("KvrSarnetDll*.so": the highest numbered variant of a folder), each export looked up on first
// use. Failures are thrown as CDllException carrying "<name>\r\n<system message>".

#include "integrations/sarnet/KvrSarnetApi.h"

#include <QString>

#include <exception>

class CDllException : public std::exception
{
public:
    explicit CDllException(QString text) : m_text(std::move(text)), m_narrow(m_text.toUtf8()) {}
    const QString& Text() const { return m_text; }
    const char* what() const noexcept override { return m_narrow.constData(); }

private:
    QString m_text;
    QByteArray m_narrow;
};

class PDLL
{
public:
    PDLL() = default;
    // Frees the library when it is still loaded.
    virtual ~PDLL();
    PDLL(const PDLL&) = delete;
    PDLL& operator=(const PDLL&) = delete;

    // Stores the path (empty: none); false, and nothing changes, while loaded.
    virtual bool SetName(const QString& path);
    // Counts a load; false when already counted or without a path. Loads the library: true; a
    // failed load resets the count and throws the error text.
    virtual bool Load();
    // Uncounts a load; the last one frees the library and forgets the path.
    virtual void Unload();

    bool IsLoaded() const { return m_hModule != nullptr; }
    const QString& GetPath() const { return m_strPath; }
    int GetLoadCount() const { return m_nLoadCount; }
    // The last error text built (empty when none).
    const QString& GetErrorText() const { return m_strError; }

protected:
    // Builds "<name>\r\n<message>", keeps it and throws it.
    [[noreturn]] void ThrowError(const QString& name, const QString& message);
    // The export's address, or null with the system's message.
    void* LookUp(const char* name, QString& message) const;
    // Throws the load error when the library is not loaded.
    void RequireLoaded();

    void* m_hModule = nullptr;
    QString m_strPath;
    int m_nLoadCount = 0;
    QString m_strLoadError; // the system's message of the last failed load
    QString m_strError;
};

class CKvrSarnetDll : public PDLL
{
public:
    // The cache marker of an export that was looked up (found or not).
    static constexpr unsigned short kResolved = 3456;

    CKvrSarnetDll() = default;
    ~CKvrSarnetDll() override;

    // Takes the path as a pattern: among "<stem>*<ext>" in its folder the highest number after
    // the stem wins (none counts 0; a tie goes to the first by name). True when one was found
    // and the library is not loaded (it becomes the path); false otherwise, path untouched.
    bool SetName(const QString& pattern) override;
    // As PDLL's, and a successful load makes this the library of CCommService.
    bool Load() override;
    // "<folder>/KvrSarnetDll.so" as the pattern, then Load.
    bool InitializeDll(const QString& folder);

    // The exports; each throws the error text when the library is not loaded or lacks it.
    int Cif_Execute(const QString& interfaceName, const QString& command);
    int Cif_Request(const QString& interfaceName, const QString& command, QString& reply);
    void Cif_SetTopWindow(quint64 window);
    int Doc_InitServer(const QString& account, const QString& serverFolder);
    int Doc_Login(const QString& user, const QString& password, bool flag);
    int Doc_GetLoggedUserId();
    void Doc_InitDB();
    void Doc_Logout();
    int Doc_Close();

    // The pattern given to SetName.
    const QString& GetPattern() const { return m_strPattern; }

    // The library of the last successful load (null before any); not owned.
    static CKvrSarnetDll* Current();
    // The program's one instance.
    static CKvrSarnetDll& Instance();

private:
    struct Export
    {
        void* address = nullptr;
        unsigned short resolved = 0;
        QString error;
    };
    enum ExportIndex {
        eCifExecute, eCifRequest, eCifSetTopWindow, eDocInitServer, eDocLogin, eDocGetLoggedUserId, eDocInitDB,
        eDocLogout, eDocClose, eExportCount
    };
    // The export's address; throws when not loaded or missing.
    void* Resolve(ExportIndex index);

    QString m_strPattern;
    Export m_exports[eExportCount];
};
