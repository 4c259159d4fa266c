#pragma once

// Signing in to and out of the document manager at the program's start and exit (document-server
// mode only). The library comes only from the program's install folder; where the manager's
// server lies, its account and the domain prefix stripped from user names are settings.

#include <QString>

class CKvrSarnetDll;

struct SarnetSettings
{
    QString libraryFolder; // the install folder the library is loaded from
    QString serverFolder;  // handed to Doc_InitServer
    QString account;       // handed to Doc_InitServer
    QString domainPrefix;  // removed from the front of the user name (e.g. "DOM\\")
};

// The user name the manager is signed in with: the login name without the domain prefix.
QString SarnetUserName(const QString& loginName, const QString& domainPrefix);
// The login name of the process's user (from the user database; empty when unknown).
QString SarnetLoginName();

// Loads the library, hands it the main window, starts its server and signs the user in (each
// step traced). True when it is loaded and signed in; false when it is not loaded, or when a
// step threw (the library then stays loaded as far as it got).
bool SarnetStartup(CKvrSarnetDll& dll, const SarnetSettings& settings, quint64 mainWindow, const QString& userName);
// Signs out and closes the manager and frees the library, when it is loaded; errors are traced.
void SarnetShutdown(CKvrSarnetDll& dll);
