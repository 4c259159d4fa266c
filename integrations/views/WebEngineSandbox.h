#pragma once

// The web engine refuses to start as root while its sandbox is on, and ends the whole process
// when a page is first shown. Root runs therefore switch the sandbox off; every other user keeps it.

// True when the sandbox must be switched off for this run: the program runs as root and the
// sandbox is not already off.
bool WebSandboxMustBeSwitchedOff(bool runsAsRoot, bool alreadyOff);

// True when the environment already switches the sandbox off (the engine's own variable, or
// "--no-sandbox" among the engine's extra flags).
bool WebSandboxAlreadyOff();

// Called before the application object exists: switches the sandbox off for this run when
// WebSandboxMustBeSwitchedOff says so. True when it switched it off here (the caller traces it).
bool PrepareWebEngineSandbox();
