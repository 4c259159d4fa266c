/*
 * Runs the document manager's sign-in and sign-out as fixed sequences of calls on a CKvrSarnetDll.
 * Startup loads the library, passes the window, starts the server, logs in, checks the user and
 * opens the database, undoing earlier steps when one reports failure. Shutdown logs out, closes
 * and unloads.
 */
#include "integrations/sarnet/SarnetSession.h"

#include "core/Trace.h"
#include "integrations/sarnet/PDLL.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString SarnetUserName(const QString& loginName, const QString& domainPrefix)
{
    // With the prefix "DOM\", both "DOM\anna" and "dom\anna" give "anna".
    if (!domainPrefix.isEmpty() && loginName.startsWith(domainPrefix, Qt::CaseInsensitive))
        return loginName.mid(domainPrefix.size());
    return loginName;
}

QString SarnetLoginName()
{
    // sysconf may return -1 for no fixed limit; the fallback size is used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

bool SarnetStartup(CKvrSarnetDll& dll, const SarnetSettings& settings, quint64 mainWindow, const QString& userName)
{
    CTraceScope scope(u"SarnetStartup");
    try {
        TracePrint(u"Call cKvrSarnetDll.InitializeDll( %s )", settings.libraryFolder);
        // Also false when the library was already loaded; that extra count is given back by
        // SarnetShutdown's loop.
        if (!dll.InitializeDll(settings.libraryFolder)) {
            TracePrint(u"cKvrSarnetDll.InitializeDll failed");
            return false;
        }
        dll.Cif_SetTopWindow(mainWindow);
        TracePrint(u"Call cKvrSarnetDll.Doc_InitServer( %s, %s )", settings.account, settings.serverFolder);
        if (dll.Doc_InitServer(settings.account, settings.serverFolder) != 0) {
            dll.Unload();
            TracePrint(u"cKvrSarnetDll.Doc_InitServer failed");
            return false;
        }
        TracePrint(u"Call cKvrSarnetDll.Doc_Login( %s, \"\", true )", userName);
        if (dll.Doc_Login(userName, QString(), true) != 0) {
            // The server is running by now, so it is closed before the library is freed.
            dll.Doc_Close();
            dll.Unload();
            TracePrint(u"cKvrSarnetDll.Doc_Login failed");
            return false;
        }
        // A login that reported success still counts as failed when nobody is signed in.
        if (dll.Doc_GetLoggedUserId() == -1) {
            dll.Doc_Close();
            dll.Unload();
            TracePrint(u"theCommIf.GetLoggedUserId failed");
            return false;
        }
        dll.Doc_InitDB();
        return true;
    } catch (const CDllException& e) {
        TracePrint(u"%s", e.Text());
        TracePrint(u"cKvrSarnetDll.InitializeDll failed");
        return false;
    }
}

void SarnetShutdown(CKvrSarnetDll& dll)
{
    CTraceScope scope(u"SarnetShutdown");
    if (!dll.IsLoaded())
        return;
    // Logout and close are caught separately, so a missing Doc_Logout does not keep Doc_Close from
    // running.
    try {
        dll.Doc_Logout();
    } catch (const CDllException& e) {
        TracePrint(u"%s", e.Text());
    }
    try {
        dll.Doc_Close();
    } catch (const CDllException& e) {
        TracePrint(u"%s", e.Text());
    }
    // Every load the start counted is given back, so the library is freed.
    while (dll.GetLoadCount() > 0)
        dll.Unload();
}
