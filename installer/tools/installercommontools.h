// The installer's failure classes and the tools that put the application's type libraries in
// place, register and unregister its files through the installer-command sections, and deal
// with files in use: replacement at the next restart, registration postponed to the first logon
// after it (a Run value and lock files mark the pending state), and restarting Windows. Every
// step writes one fixed line to the installer log.
#pragma once

#include "runtime/core/exceptions.h"

#include <windows.h>

#include <functional>
#include <string>

// The flows catch the family, log the message and fail the step.
class EInstallerError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EInstallerError"; }
};
RT_DECLARE_EXCEPTION(EFileRegistration, EInstallerError);
RT_DECLARE_EXCEPTION(ETLBCreationError, EInstallerError);
RT_DECLARE_EXCEPTION(ESetupCleanerError, EInstallerError);
RT_DECLARE_EXCEPTION(ERegisterAfterRebootError, EInstallerError);

inline constexpr const char* kStartupLockFileName = "NexoraStartup.lck";
inline constexpr const char* kRegisterLockFileName = "NexoraRegister.lck";
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// ---- type libraries ----------------------------------------------------------------------------

// Writes the file of the branding's TypeLibraries sub-storage to TargetPath; an identical file is
// left alone, one in use is replaced at the next restart. True when a restart is needed. Raises
// ETLBCreationError.
bool ExtractTypeLibraryFile(const std::string& TargetPath, const std::string& ResourceName);
// The target is the installation folder joined with FileName; sets FilesReplacedAtRestart when
// the file waits for the restart.
void ExtractTypeLibraryToFolder(const std::string& ResourceName, const std::string& FileName);
// Runs section ExtractTLBFiles; a pending replacement starts the setup cleaner (9x family) and
// marks the folder with NexoraStartup.lck, deleted at the restart. Raises ETLBCreationError.
void ExtractTypeLibraries(const std::string& Folder);
// True when deleted now (or missing); false when put off until the next restart or failed.
bool DeleteTypeLibraryFile(const std::string& Path);
void DeleteTypeLibraries(const std::string& Folder);

// ---- file registration -------------------------------------------------------------------------

using TInstallerProgressEvent = std::function<void(int Percent)>;

// Runs section RegisterFiles and installs the Firefox connector; raises EFileRegistration (error
// code 0x0101). Then the postponed-registration marks are removed.
void ExecuteRegisterFiles(const std::string& Folder, const TInstallerProgressEvent& OnProgress);
void ExecuteUnregisterFiles(const std::string& Folder);
void ExecuteUpgradeFiles(const std::string& Folder);

// The machine's Run value "Reg" + WindowsAddRemoveProgramID that registers the files at the next
// logon; raises ERegisterAfterRebootError when it cannot be written.
void RegisterFilesAfterRestart(const std::string& Folder);
void DeleteRegisterAfterRestartValue();

// Installing the Firefox connector belongs to the setup wizard, built after this engine: the
// program hands its implementation in at start-up; without one nothing is installed or removed.
class IFirefoxConnectorInstaller {
public:
    virtual ~IFirefoxConnectorInstaller() = default;
    // Into Folder + "FirefoxConnector"; false on any failure.
    virtual bool InstallFirefoxConnector(const std::string& Folder) = 0;
    virtual bool UninstallFirefoxConnector() = 0;
};
// Returns the installer it replaced.
IFirefoxConnectorInstaller* SetFirefoxConnectorInstaller(IFirefoxConnectorInstaller* Installer);

// ---- lock files, setup cleaner, restart --------------------------------------------------------

void CreateLockFile(const std::string& Path);
void DeleteRegisterLockFile(const std::string& Path);
// Only on the Windows 98 family; raises ESetupCleanerError.
void StartSetupCleaner(const std::string& Folder);
// Enables the shutdown privilege (NT family) and calls ExitWindowsEx; whether that succeeded.
bool RestartWindows(UINT Flags);

// What RestartWindows calls in place of ExitWindowsEx; tests must not end the session. Nil
// restores the system's.
using TExitWindowsHook = BOOL (*)(UINT Flags, DWORD Reason);
TExitWindowsHook SetExitWindowsHook(TExitWindowsHook Hook);
