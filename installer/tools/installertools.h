// The installer's environment tools: checks of an installation folder (writable, enough space,
// default location; whether it is valid and creatable is base/folderchecks.h), running a process with a time limit, the exit code and the
// progress messages to an upgrading installer, the branding check done before any flow, starting
// the installed application, registrations in the system, the licence text, and the log lines
// around the per-user start-with-Windows value. Everything logs through the installer log; only
// ExecuteWithExitCode raises.
#pragma once

#include "foundation/core/exceptions.h"
#include "installer/base/folderchecks.h"
#include "runtime/streams/stream.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>

// ---- folder checks -----------------------------------------------------------------------------

// Program Files joined with the branding's installation sub-folder; empty when unusable.
std::string GetDefaultInstallFolder();
// Whether the drive ("X:" or "X:\") has more free KB than the run requires.
bool HasEnoughDiskSpace(const std::string& Drive);
// Whether a folder and a file can be created in Folder (both are removed again).
bool CanWriteToFolder(const std::string& Folder);
// Whether the folder is missing or holds nothing but installer logs: what a package then leaves
// there is its own.
bool IsFolderFreeForPackage(const std::string& Folder);
// Deletes every file and folder in Folder but the installer logs at its top, which the run may
// still be writing to; logs each entry it cannot delete. The folder itself stays.
void RemovePackageLeftovers(const std::string& Folder);
// Wine grants every folder to the tests' user: a hook answers the write test instead (nil
// restores the real one).
using TWriteAccessHook = bool (*)(const std::string& Folder);
TWriteAccessHook SetWriteAccessHook(TWriteAccessHook Hook);

// Free bytes of a drive for the calling user; the tests' disks are far from full, so a hook
// gives other answers. False when the drive gives none.
using TDiskFreeSpaceHook = bool (*)(const std::string& Root, uint64_t& FreeBytes);
TDiskFreeSpaceHook SetDiskFreeSpaceHook(TDiskFreeSpaceHook Hook);

// ---- processes ---------------------------------------------------------------------------------

class EExecuteWithExitCodeError : public EQPXException {
public:
    using EQPXException::EQPXException;
    const char* ClassName() const override { return "EExecuteWithExitCodeError"; }
};

// Dispatches every message waiting for this thread.
void DispatchThreadMessages();
// One round of a loop that waits while this thread's windows stay served: sleeps at most
// IntervalMs, waking at once when a message arrives for the thread (a sender in another process
// is blocked until it is dispatched) or Object, when given, is signalled; then dispatches the
// thread's messages. True when Object was signalled.
bool WaitAndDispatchThreadMessages(DWORD IntervalMs, HANDLE Object = nullptr);

// Runs the command line and returns its exit code, dispatching the thread's messages while it
// waits. With TimeLimitMs > 0 a process still running after that time is ended (after 5 s of
// grace) and the call raises. Started, when given, is called once the process is made, before
// the wait.
DWORD ExecuteWithExitCode(const std::string& CommandLine, const std::string& WorkingFolder,
                          WORD ShowWindow, DWORD TimeLimitMs,
                          const std::function<void()>& Started = {});
// Ends the process with exit code 0 when it still runs after GraceMs.
void TerminateProcessAfterGrace(DWORD ProcessId, DWORD GraceMs);

// Starts Info's file through the shell (ShellExecuteExA: verb, file type, parameters, folder,
// show state); with SEE_MASK_NOCLOSEPROCESS the process handle is left in Info.hProcess, which is
// nil whenever the start failed.
bool StartProgram(SHELLEXECUTEINFOA& Info);

// ---- installer state and messages --------------------------------------------------------------

// The exit code the installer returns.
void SetInstallerErrorLevel(int Level);
int GetInstallerErrorLevel();
// Sends the upgrade-progress message to the installer that started this removal (UPGRADE).
void SendUpgradeProgress(WPARAM WParam, LPARAM LParam);
// Whether the branding carries what every flow needs. Why it could not be read goes to Reason
// when given (for the caller's line to come first), else to the log.
bool CheckBrandingForInstaller(std::string* Reason = nullptr);

// ---- starting the installed application --------------------------------------------------------

// Whether the executable exists and, where it lies in or below the run's own checked folder, the
// check of the run's own files passes it (OwnProgramPasses); the shell's own result is not checked.
bool StartMainApplication();
bool StartServiceApplication();

// How the starters reach the shell; a hook lets the tests see what would be started.
using TShellExecuteHook = void (*)(const std::string& Verb, const std::string& File,
                                   const std::string& Parameters, int ShowCommand);
TShellExecuteHook SetShellExecuteHook(TShellExecuteHook Hook);

// ---- system registrations ----------------------------------------------------------------------

// Folder is the installation folder the entries and the endpoints file name.
void RegisterAppPath(const std::string& Folder);
void UnregisterAppPath();
void RegisterMapiApplicationFiles(const std::string& Folder);
void WriteFirefoxEndpointsFile(const std::string& Folder);
void DeleteFirefoxEndpointsFile(const std::string& Folder);

// Registering a program as a MAPI application belongs to the mail-store readers, built after this
// engine: the program hands their implementation in at start-up.
class IMapiApplicationRegistrar {
public:
    virtual ~IMapiApplicationRegistrar() = default;
    // ExeFileName has no folder; true on success.
    virtual bool RegisterMapiApplication(const std::string& ExeFileName) = 0;
};
// Returns the registrar it replaced.
IMapiApplicationRegistrar* SetMapiApplicationRegistrar(IMapiApplicationRegistrar* Registrar);

// ---- texts and documents -----------------------------------------------------------------------

// Copies the branding's licence text into the stream; whether it was read.
bool LoadLicenseText(rt::TStream& Stream);
void PrintFile(const std::string& Path);

// ---- start with Windows ------------------------------------------------------------------------

void SetStartWithWindowsLogged();
void RemoveStartWithWindowsLogged();
