#pragma once

// Word documents in the main frame: the LibreOffice probe behind "Word is available", the
// document and view of template 138, the frame's caption and icon for them, and the save,
// save-as and print commands while a Word document is active.

class CMainFrame;

// Installs everything once, at start-up, before the configuration probes its features.
void InstallWordDocuments(CMainFrame& frame);

// The page backgrounds' PDF reader and, when LibreOffice is found, their document converter.
void InstallPageBackgroundSources();
