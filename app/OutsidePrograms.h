#pragma once

// The program's links to the older document program and the document manager: installed into
// the application's host link (and the main frame's open-from-manager command) at start, taken
// down at exit.

#include <QString>

class CAppHostLink;
class CMainFrame;

namespace platform {
class CProfileStore;
}

// The exchange through the shared block and the plain requests of the older document program;
// the main window comes to the front after each request.
void InstallFenrowLink(CAppHostLink& link, CMainFrame* frame);

// Document-server mode: loads the document manager's library from the install folder (the
// program's own; tests name another) and signs in (settings: section "Sarnet", keys
// "ServerFolder", "Account", "DomainPrefix"; the user: the login name). The host link's manager
// part is installed in every case; the frame's command only while the library is loaded. True
// when the manager is signed in.
bool StartDocumentManager(CAppHostLink& link, CMainFrame& frame, const platform::CProfileStore& profile,
                          const QString& installFolder);
// Signs out and frees the library; the frame's command goes.
void StopDocumentManager(CMainFrame* frame);
