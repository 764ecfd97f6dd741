// The one door every web page the system opens goes through. A run that is not elevated opens
// the page as the design says (the shell, Internet Explorer's automation server, a browser's
// program). An elevated run starts no browser as its own account: it asks the shell of the
// desktop's signed-in user to open the page (the desktop's shell view, through the shell
// windows' automation), so that the browser runs as that user; where that cannot be done the
// page is not opened and the page log says so.
//
// Elevated: the process token says so (TokenElevation). On systems without that class (before
// Windows Vista) a token that is a member of BUILTIN\Administrators counts as elevated: there a
// run as an administrator cannot tell whether the desktop's user started it, so its pages go
// through the desktop's shell too. A token that cannot be read counts as elevated.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

// How the design opens the page where the run may start a browser itself.
enum class TPageWay {
    Shell,              // the shell's "open" of the address, without the shell's error boxes
    ShellAsync,         // the same on a thread of its own, the caller not waiting
    ShellShowingErrors, // the shell's "open" of the address, its error boxes shown
    InternetExplorer,   // a new Internet Explorer window through its automation server, shown
    Program,            // a browser's program with parameters that hold the address
};

struct TPageRequest {
    std::string Url;
    TPageWay Way = TPageWay::Shell;
    // TPageWay::Program only: the program and its parameters (the address among them).
    std::string Program;
    std::string Parameters;
};

// Opens the page. True when it was handed to a browser or to the desktop's shell. An elevated
// run's failure is logged and answers false; a design way's failure answers false, and the
// Internet Explorer way raises what its automation server raised.
bool OpenPage(const TPageRequest& Request);
bool OpenPage(const std::string& Url, TPageWay Way);

// An optional argument left out, as automation servers expect it.
VARIANT OmittedArgument();

// Whether the door opens pages through the desktop's shell (the run is elevated): callers that
// would drive a browser of their own (DDE, a reused automation window) leave that to the door.
bool PagesOpenAsDesktopUser();

// Where the door's lines go: the installer's log in an installer run, the toolbar's trace in the
// toolbar library; without one, the process-wide in-memory error log. Answers the one replaced.
using TPageLog = std::function<void(const std::string& Line)>;
TPageLog SetPageLog(TPageLog Log);

// The tests' platform always runs elevated: this makes the door answer as for another token.
// An empty value restores the real check. Answers what it replaced.
std::optional<bool> SetRunElevatedOverride(std::optional<bool> Elevated);
// Makes the door's request for the desktop's shell windows (CLSID_ShellWindows, the desktop's
// shell process) answer this failure, as on a desktop without the shell, at once: Wine 8 answers
// it only after waiting for its COM service. Answers what it replaced.
std::optional<HRESULT> SetDesktopShellOverride(std::optional<HRESULT> Failure);
// Sees each page at the door, with the way its caller asked for, in place of opening it.
using TPageOpenHook = std::function<void(const TPageRequest& Request)>;
TPageOpenHook SetPageOpenHook(TPageOpenHook Hook);
