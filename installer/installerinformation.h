// The record of one installer run: the mode, the command-line switches, the paths it works on,
// the flags the flows and wizard pages hand to each other, the error code and the installer log.
// Every flow, batch job and page reads and writes it through InstallerInformation().
//
// The log is a plain-text file "NexoraInstaller.log" in the installation folder (in setup mode the
// user's data folder). Lines are kept in memory until that folder is known, the log is enabled
// and the file can be opened; a file another process holds costs at most 2000 ms of retries
// (measured across log calls) before a numbered name is used. The log never raises, and it may be
// written from the UI thread and the batch-job worker at once.
//
// Threads: the pages and flows set the record up on the main thread before the batch jobs start;
// the jobs run on the wizard's worker and write only these, which the main thread may read at any
// time:
//   - InstallSucceeded, FilesReplacedAtRestart, LegacyInstallationFound (atomic flags);
//   - the error codes, through SetErrorCode and SetLegacyUninstallerErrorCode (atomic);
//   - the 1.x branding found and the installed build's branding, through
//     SetLegacyBrandingInformation and SetInstalledBrandingInformation, under the record's lock;
//     the other thread reads them with LegacyBrandingInformationCopy and
//     InstalledBrandingInformationCopy (the fields themselves are for the thread that writes);
//   - the log (its own lock).
// A job only reads every other field; the main thread does not write them while jobs run.
#pragma once

#include "installer/brandingmanagerinformation.h"
#include "installer/installercommand.h"
#include "installer/mvr1xbrandings.h"
#include "runtime/stream.h"
#include "runtime/stringlist.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TTraceFile;

enum TSetupState { ssNoSetup = 0, ssShowSetup, ssDefaultConfig };

// "isInstall", "ssShowSetup": the texts the state-change lines print.
const char* InstallerStateName(TInstallerState State);
const char* SetupStateName(TSetupState State);

// Installer error codes, shown by the install-error page.
inline constexpr int kErrorRegisterRootInvalid = 0x0100;
inline constexpr int kErrorRegisterCommandsFailed = 0x0101;
inline constexpr int kErrorUninstallerPathMissing = 0x0200;
inline constexpr int kErrorUninstallRootInvalid = 0x0201;
inline constexpr int kErrorInstallerPathMissing = 0x0300;
inline constexpr int kErrorTypeLibraryExtraction = 0x0301;
inline constexpr int kErrorSetupRootInvalid = 0x0400;
inline constexpr int kErrorBatchJobsFailed = 0xFFFF;

class TInstallerInformation {
public:
    // Sets the defaults, reads this build's number and language and starts the log.
    TInstallerInformation();
    // Lines still in memory go to a log beside the program when WriteLogBesideProgram.
    ~TInstallerInformation();
    TInstallerInformation(const TInstallerInformation&) = delete;
    TInstallerInformation& operator=(const TInstallerInformation&) = delete;

    // ---- command line --------------------------------------------------------------------------
    // Takes the run's switches from the parsed command line, then the setup policies and the log
    // folder. The text form parses first (for runs that start from a command line of their own).
    void ParseCommandLine(const TInstallerCommand& Command);
    void ParseCommandLine(const std::string& CommandLine);
    void ApplySetupPolicies();
    void UpdateLogFolder(TInstallerState Mode);

    // ---- log -----------------------------------------------------------------------------------
    void EnableLog();
    void Log(const std::string& Message);
    void CloseLog();
    // A new banner after CloseLog (another installer wrote the same file meanwhile); logging is
    // enabled again.
    void RestartLog();
    // Lines not written to the file yet.
    std::vector<std::string> PendingLogLines() const;
    bool LogEnabled() const;
    bool LogFolderKnown() const;
    std::string LogFolder() const;
    // The open log file's name; empty when none is open.
    std::string LogFileName() const;

    // Deletes "NexoraInstaller*.log" files of the folder (locked ones at the next restart).
    static void DeleteInstallerLogs(const std::string& Folder);
    void DeleteOldInstallerLogs();
    void DeleteUserFolderLogs();

    // ---- installer commands --------------------------------------------------------------------
    // Copies the branding's "Installer\InstallerCommands.ini"; whether it was found.
    bool LoadInstallerCommands();
    // Rewound to position 0; nil before LoadInstallerCommands.
    rt::TMemoryStream* GetInstallerCommands();

    // ---- setters that log ----------------------------------------------------------------------
    void SetInstallFolder(const std::string& Folder);
    void SetInstallerPath(const std::string& Path);
    void SetRequiredSpace(int64_t KB);
    void SetPreUpgradeRemoval(bool Value);
    // SameBuild: the installed build is this one (a reinstall), logged as such and not as an
    // upgrade from an older version.
    void SetUpgradeFromOlderVersion(bool Value, bool SameBuild = false);
    void SetInstallerState(TInstallerState State);
    void SetErrorCode(int Code);
    void SetLegacyUninstallerErrorCode(int Code);
    void SetSetupState(TSetupState State);
    void SetSilent(bool Value);
    void SetAlternateEvent(bool Value);
    void SetAutoUninstallOtherBrand(bool Value);
    void SetDeleteOtherBrandProfile(bool Value);
    void SetUninstallCompleted(bool Value) { UninstallCompleted_ = Value; }

    const std::string& InstallerPath() const { return InstallerPath_; }
    const std::string& InstallFolder() const { return InstallFolder_; }
    int64_t RequiredSpace() const { return RequiredSpace_; }
    bool PreUpgradeRemoval() const { return PreUpgradeRemoval_; }
    bool UpgradeFromOlderVersion() const { return UpgradeFromOlderVersion_; }
    TInstallerState InstallerState() const { return InstallerState_; }
    int ErrorCode() const { return ErrorCode_; }
    int LegacyUninstallerErrorCode() const { return LegacyUninstallerErrorCode_; }
    TSetupState SetupState() const { return SetupState_; }
    bool Silent() const { return Silent_; }
    bool AlternateEvent() const { return AlternateEvent_; }
    bool AutoUninstallOtherBrand() const { return AutoUninstallOtherBrand_; }
    bool DeleteOtherBrandProfile() const { return DeleteOtherBrandProfile_; }
    bool UninstallCompleted() const { return UninstallCompleted_; }

    // ---- written by jobs under the record's lock -----------------------------------------------
    // Copies every field of Info but Found into LegacyBrandingInformation.
    void SetLegacyBrandingInformation(const TMVR1xBrandingInformation& Info);
    TMVR1xBrandingInformation LegacyBrandingInformationCopy() const;
    void SetInstalledBrandingInformation(const TBrandingManagerInformation& Info);
    TBrandingManagerInformation InstalledBrandingInformationCopy() const;

    // ---- plain fields, written by the flows, the pages and the switches -----------------------
    bool DeleteUserProfile = false;
    bool NotEnoughSpace = false;
    bool KeepCurrentConfiguration = false;
    // The setup's choices: which source groups are indexed (the two browser groups are set from
    // one check box) and whether the default folders are taken.
    bool IndexFiles = true;
    bool IndexContactsAndEmails = true;
    bool IndexBrowserData = true;
    bool IndexBrowserGroup3 = true;
    bool UseDefaultFolderSettings = true;
    HWND UpgradeProgressWindow = nullptr;
    UINT UpgradeProgressMessage = 0;
    bool DeskbandOption = false;
    bool RestartRequested = false;
    bool StartApplicationAtEnd = false;
    bool StartServiceAtEnd = false;
    std::atomic<bool> FilesReplacedAtRestart = false;
    bool KeepLogs = false;
    bool HasWriteAccess = true;
    bool ToolbarOption = false;
    bool WriteLogBesideProgram = true;
    std::atomic<bool> InstallSucceeded = false;
    std::string InstalledServicePath;
    std::string InstalledServiceClassID;
    std::string InstalledServiceEventName;
    int InstalledBuildNumber = 0;
    std::string InstalledLanguage;
    int BuildNumber = 0;
    std::string Language;
    std::atomic<bool> LegacyInstallationFound = false;
    // The 1.x installation of this branding that the install removes first.
    TMVR1xBrandingInformation LegacyBrandingInformation;
    bool ImportMVR1ProfileAllowed = false;
    bool ExistingUserConfig = false;
    bool Reinstall = false;
    // The install report and the welcome page at the end of the run: asked for by the setup's
    // finished page, and by the silent runs that start the service or the application.
    bool ReportInstall = false;
    bool SaveBuildNumber = false;
    bool NoAddRemove = false;
    bool NoStartMenuShortcut = false;
    bool NoDesktopShortcut = false;
    bool ElevatedPrivileges = false;
    bool ImportMVR1Profile = false;
    bool Bootstrap = false;
    // The command line asked for a silent run (SILENT, S or UPGRADE), whether or not the branding
    // allows it: a run that cannot read its branding shows no dialog when this is set.
    bool SilentRequested = false;
    // The command line holds at least one switch ("-" or "/" and a name).
    bool SwitchesGiven = false;
    bool ShowFinishPage = true;
    std::string OtherEditionId;
    std::string OtherEditionName;
    bool RemoveOtherEditionAtEnd = false;
    bool OtherBrandRemoved = false;
    bool IndexAllEmailStores = false;
    // Further choices of the setup: importing another edition's settings, the integrations
    // installed by the first-time setup, the 1.x version switched off and a default
    // configuration required by policy.
    bool ImportOtherEdition = false;
    bool IntegrationsInstalled = false;
    bool MVR1xDeactivated = false;
    bool PolicyDefaultConfig = false;

    TBrandingManagerInformation& InstalledBrandingInformation()
    {
        return *InstalledBrandingInformation_;
    }

private:
    void StartLog();
    // Writes or keeps the line; the caller holds logLock_.
    void WriteLogLine(const std::string& Line);
    bool OpenLogFile();
    void CloseLogFile();

    std::string InstallerPath_;
    std::string InstallFolder_;
    int64_t RequiredSpace_ = 0;
    bool Silent_ = false;
    bool PreUpgradeRemoval_ = false;
    bool UpgradeFromOlderVersion_ = false;
    bool UninstallCompleted_ = false;
    TInstallerState InstallerState_ = isUnknown;
    std::atomic<int> ErrorCode_ = 0;
    std::atomic<int> LegacyUninstallerErrorCode_ = 0;
    TSetupState SetupState_ = ssNoSetup;
    bool AlternateEvent_ = false;
    bool AutoUninstallOtherBrand_ = false;
    bool DeleteOtherBrandProfile_ = false;

    // The branding records that jobs write.
    mutable std::mutex recordLock_;

    // The log is written from the UI thread and the batch-job worker.
    mutable std::recursive_mutex logLock_;
    rt::TStringList LogLines_;
    bool LogEnabled_ = false;
    bool LogFolderKnown_ = false;
    std::string LogFolder_;
    std::unique_ptr<TTraceFile> LogFile_;
    DWORD LogLockWait_ = 0;
    DWORD LogLockFirstTick_ = 0;
    bool Destroying_ = false;

    std::unique_ptr<rt::TMemoryStream> InstallerCommands_;
    std::unique_ptr<TBrandingManagerInformation> InstalledBrandingInformation_;
};

// The run's record, created on first use.
TInstallerInformation& InstallerInformation();
// Frees it (process end; tests start the next run afresh).
void FreeInstallerInformation();
