#pragma once

// Installs (at start-up) and removes (at exit) the services the form document's filing-XML
// commands call: report dialog, PDF request, program window, skipped-sections notice, folder.

#include "document/TestReportNavigator.h"

void InstallFilingCommandHooks();
void RemoveFilingCommandHooks();

// The way of the test report and the error pane into the program: the document's child frame
// brought to the front, and page commands through the main frame's OnOutlookBarShortcut while
// that document's frame is the active one (false otherwise, and without a main frame).
CTestReportNavigator::Hooks FormNavigatorHooks();
