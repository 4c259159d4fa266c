#pragma once

// The company-form documents in the main frame: the company-data download, the transfer from
// another document and the merge commands (32881, 33132, 33167) with their rules, the company-data
// view opened beside its form, and the fillers the frame calls for a data XML file and for the
// automation host's values.

class CMainFrame;
class CLawyer;

// Installs the commands, fillers and the document services; called once after the frame is made.
// The lawyer (may be null) takes the representatives the host's values carry.
void InstallCompanyFormCommands(CMainFrame& frame, CLawyer* lawyer);
// Removes the document services (the frame's own parts go with it).
void RemoveCompanyFormCommands();
