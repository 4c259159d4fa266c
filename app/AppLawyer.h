#pragma once

// The program's side of the legal representatives: the host that CLawyer reaches the
// application, the main frame and the open form documents through, and the wiring of the one
// CLawyer into the frame (command routing first, update rules, the "&Jogi képviselők" menu,
// the combo box 33145 on the "Standard" toolbar, the lawyer-data option) and into the form
// documents (the current lawyer as their submitter data).

#include <functional>
#include <memory>

class CAppSettings;
class CLawyer;
class CMainFrame;
class ILawyerHost;
class QString;

// The host over the frame's open forms (template 129) and the given services; any function
// may be empty (its default: option on, no designer mode, no database, empty names).
struct CAppLawyerHostParts
{
    std::function<bool()> option;
    std::function<bool()> designer;
    std::function<QString()> commonDbPath;
    std::function<QString()> computerName;
    std::function<QString()> userName;
};
std::unique_ptr<ILawyerHost> MakeAppLawyerHost(CMainFrame* frame, CAppLawyerHostParts parts);

// Wires the lawyer into the frame and the form documents; settings (may be null) switch the
// option. Call once per frame, right after it is created.
void AttachLawyer(CLawyer& lawyer, CMainFrame& frame, CAppSettings* settings);
// Takes the lawyer out of the form documents again (at exit).
void DetachLawyer();
