/*
 * Opens a shared library by path, counts its loads and calls its exports through addresses looked
 * up on first use. CKvrSarnetDll::SetName turns a pattern into one file's path, Load opens it and
 * records the object in g_currentSarnetDll, and every export wrapper then goes through Resolve,
 * which throws unless the library is open. Text crosses as UTF-16 pointers into the caller's
 * strings, and a reply comes back through a callback. The path must be set before Load, and the
 * last Unload forgets it, so loading again starts with SetName.
 */
#include "integrations/sarnet/PDLL.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Set by a successful Load and cleared only by that object's destructor. After Unload it still
// points at the object, whose exports then throw in RequireLoaded.
CKvrSarnetDll* g_currentSarnetDll = nullptr;

// In the order of ExportIndex, since Resolve uses one index for both this table and m_exports.
const char* const kSarnetExportNames[] = {"Cif_Execute",    "Cif_Request",         "Cif_SetTopWindow",
                                          "Doc_InitServer", "Doc_Login",           "Doc_GetLoggedUserId",
                                          "Doc_InitDB",     "Doc_Logout",          "Doc_Close"};

QString SarnetDlError()
{
    // dlerror hands out its message once and clears it, so a second call would return null.
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// The number after the stem: characters up to the first digit or '.' are skipped, then a decimal
// number is read; none counts 0.
long long SarnetVariantNumber(const QString& fileName, qsizetype stemLength)
{
    // With a stem of 12 characters, "KvrSarnetDll_v12.so" skips "_v" and gives 12, while
    // "KvrSarnetDll.so" stops at the dot and gives 0.
    qsizetype i = stemLength;
    while (i < fileName.size() && !fileName[i].isDigit() && fileName[i] != u'.')
        ++i;
    long long number = 0;
    // The bound stops reading long before a long run of digits could overflow the number.
    while (i < fileName.size() && fileName[i] >= u'0' && fileName[i] <= u'9' && number < (1LL << 40)) {
        number = number * 10 + (fileName[i].unicode() - u'0');
        ++i;
    }
    return number;
}

// UTF-16 text for the library's zero-terminated strings; QString's data is terminated.
const KvrSarnetChar* SarnetText(const QString& text)
{
    // The pointer is good only while the QString lives unchanged, which holds for the wrappers'
    // arguments during a call.
    return reinterpret_cast<const KvrSarnetChar*>(text.utf16());
}

// Runs inside Cif_Request. The length counts UTF-16 units, and the text is copied, so the library
// may drop its buffer afterwards.
void SarnetTakeReply(void* context, const KvrSarnetChar* text, size_t length)
{
    auto* reply = static_cast<QString*>(context);
    if (!reply)
        return;
    if (!text) {
        reply->clear();
        return;
    }
    *reply = QString::fromUtf16(reinterpret_cast<const char16_t*>(text), qsizetype(length));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PDLL

PDLL::~PDLL()
{
    if (m_hModule)
        dlclose(m_hModule);
}

bool PDLL::SetName(const QString& path)
{
    if (m_hModule)
        return false;
    m_strPath = path;
    return true;
}

bool PDLL::Load()
{
    // A repeated load returns false but stays counted, so it needs its own Unload.
    if (++m_nLoadCount > 1)
        return false;
    // Without a path nothing is loaded; the count goes back so that a later load can succeed.
    if (m_strPath.isEmpty()) {
        m_nLoadCount = 0;
        return false;
    }
    // Clears an older message. A relative path never reaches dlopen, so the message stays empty
    // and the fallback text is used.
    dlerror();
    // Only an absolute path: a bare name would search the library path.
    void* handle = QFileInfo(m_strPath).isAbsolute()
                       ? dlopen(QFile::encodeName(m_strPath).constData(), RTLD_NOW | RTLD_LOCAL)
                       : nullptr;
    if (!handle) {
        m_nLoadCount = 0;
        m_strLoadError = SarnetDlError();
        if (m_strLoadError.isEmpty())
            m_strLoadError = QStringLiteral("not an absolute path");
        ThrowError(m_strPath, m_strLoadError);
    }
    m_hModule = handle;
    m_strLoadError.clear();
    return true;
}

void PDLL::Unload()
{
    // An Unload without a load is ignored, which keeps the count from going negative.
    if (m_nLoadCount == 0)
        return;
    if (--m_nLoadCount > 0)
        return;
    if (m_hModule)
        dlclose(m_hModule);
    m_hModule = nullptr;
    // The path itself is forgotten: a derived SetName would look a new one up (an empty
    // pattern names the current folder), and a later Load would open whatever it found.
    m_strPath.clear();
}

void PDLL::ThrowError(const QString& name, const QString& message)
{
    m_strError = name + QStringLiteral("\r\n") + message;
    throw CDllException(m_strError);
}

void* PDLL::LookUp(const char* name, QString& message) const
{
    // Drops any earlier message, so that the text read below belongs to this lookup.
    dlerror();
    void* address = dlsym(m_hModule, name);
    if (!address) {
        message = SarnetDlError();
        if (message.isEmpty())
            message = QStringLiteral("null symbol");
    }
    return address;
}

void PDLL::RequireLoaded()
{
    if (!m_hModule)
        ThrowError(m_strPath, m_strLoadError);
}

// ---------------------------------------------------------------------------------------------
// CKvrSarnetDll

CKvrSarnetDll::~CKvrSarnetDll()
{
    // Runs before PDLL's destructor closes the library, and leaves the pointer alone when another
    // object has loaded since.
    if (g_currentSarnetDll == this)
        g_currentSarnetDll = nullptr;
}

bool CKvrSarnetDll::SetName(const QString& pattern)
{
    m_strPattern = pattern;
    const QFileInfo info(pattern);
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot >= 0 ? fileName.left(dot) : fileName;
    // "KvrSarnetDll.so" becomes the mask "KvrSarnetDll*.so", which also matches the file without a
    // number.
    const QString mask = dot >= 0 ? stem + u'*' + fileName.mid(dot) : fileName + u'*';
    const QDir folder = info.absoluteDir();
    const QStringList found = folder.entryList({mask}, QDir::Files, QDir::Name);
    qsizetype best = -1;
    // Starts below 0 so that an unnumbered file can win. Numbers are compared, not names: of
    // variants 2 and 10, 10 wins although it sorts first by name.
    long long bestNumber = -1;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const long long number = SarnetVariantNumber(found[i], stem.size());
        if (number > bestNumber) {
            bestNumber = number;
            best = i;
        }
    }
    if (best < 0 || IsLoaded())
        return false;
    return PDLL::SetName(folder.absoluteFilePath(found[best]));
}

bool CKvrSarnetDll::Load()
{
    if (!PDLL::Load())
        return false;
    // Addresses looked up in an earlier load of the object belong to a freed library.
    for (Export& e : m_exports)
        e = Export();
    // Reached only after the library opened; a load that throws leaves the earlier current library
    // in place.
    g_currentSarnetDll = this;
    return true;
}

bool CKvrSarnetDll::InitializeDll(const QString& folder)
{
    QString pattern = folder;
    if (!pattern.endsWith(u'/'))
        pattern += u'/';
    pattern += QStringLiteral("KvrSarnetDll.so");
    // The result is not needed: with the library already open, or no path set, Load itself returns
    // false.
    SetName(pattern);
    return Load();
}

void* CKvrSarnetDll::Resolve(ExportIndex index)
{
    RequireLoaded();
    Export& e = m_exports[index];
    // A failed lookup is cached with its message too, so later calls throw the same text without
    // another dlsym.
    if (e.resolved != kResolved) {
        e.address = LookUp(kSarnetExportNames[index], e.error);
        e.resolved = kResolved;
    }
    if (!e.address)
        ThrowError(QString::fromLatin1(kSarnetExportNames[index]), e.error);
    return e.address;
}

int CKvrSarnetDll::Cif_Execute(const QString& interfaceName, const QString& command)
{
    auto fn = reinterpret_cast<PFN_Cif_Execute>(Resolve(eCifExecute));
    return fn(SarnetText(interfaceName), SarnetText(command));
}

int CKvrSarnetDll::Cif_Request(const QString& interfaceName, const QString& command, QString& reply)
{
    auto fn = reinterpret_cast<PFN_Cif_Request>(Resolve(eCifRequest));
    // Cleared after Resolve, so a missing export leaves the caller's text alone, and a library
    // that never calls back leaves it empty.
    reply.clear();
    return fn(SarnetText(interfaceName), SarnetText(command), &SarnetTakeReply, &reply);
}

void CKvrSarnetDll::Cif_SetTopWindow(quint64 window)
{
    reinterpret_cast<PFN_Cif_SetTopWindow>(Resolve(eCifSetTopWindow))(window);
}

int CKvrSarnetDll::Doc_InitServer(const QString& account, const QString& serverFolder)
{
    auto fn = reinterpret_cast<PFN_Doc_InitServer>(Resolve(eDocInitServer));
    return fn(SarnetText(account), SarnetText(serverFolder));
}

int CKvrSarnetDll::Doc_Login(const QString& user, const QString& password, bool flag)
{
    auto fn = reinterpret_cast<PFN_Doc_Login>(Resolve(eDocLogin));
    return fn(SarnetText(user), SarnetText(password), flag ? 1 : 0);
}

int CKvrSarnetDll::Doc_GetLoggedUserId()
{
    return reinterpret_cast<PFN_Doc_GetLoggedUserId>(Resolve(eDocGetLoggedUserId))();
}

void CKvrSarnetDll::Doc_InitDB()
{
    reinterpret_cast<PFN_Doc_InitDB>(Resolve(eDocInitDB))();
}

void CKvrSarnetDll::Doc_Logout()
{
    reinterpret_cast<PFN_Doc_Logout>(Resolve(eDocLogout))();
}

int CKvrSarnetDll::Doc_Close()
{
    return reinterpret_cast<PFN_Doc_Close>(Resolve(eDocClose))();
}

CKvrSarnetDll* CKvrSarnetDll::Current()
{
    return g_currentSarnetDll;
}

CKvrSarnetDll& CKvrSarnetDll::Instance()
{
    // Built on first use and destroyed at program exit, which closes a library still open.
    static CKvrSarnetDll instance;
    return instance;
}
