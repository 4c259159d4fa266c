#pragma once

class CMainFrame;

// Routes the data import commands of the active contract template (32882, 33132, 32881) to it,
// installs the windows and services those commands use, and the contract templates as the
// data source of company-registration forms. Called once at start-up after the frame is made.
void InstallBlockDocImportCommands(CMainFrame& frame);
