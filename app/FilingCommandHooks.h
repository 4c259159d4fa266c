#pragma once

// Installs (at start-up) and removes (at exit) the services the form document's filing-XML
// commands call: report dialog, PDF request, program window, skipped-sections notice, folder.
void InstallFilingCommandHooks();
void RemoveFilingCommandHooks();
