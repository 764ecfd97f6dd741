// The record of one installer run (InstallerInformation()), in parts by who writes them: the
// mode, switches and paths (ParseCommandLine and the flows), what the install found installed
// (Installed), the pages' and flows' choices (Choices), and the run's outcome (error codes and
// the flags the jobs set, behind accessors). The jobs themselves work from a TInstallPlan
// (installplan.h) made from this record when their list is built.
//
// The log is a plain-text file "NexoraInstaller.log" in the installation folder (in setup mode the
// user's data folder; an install's only once the copy job has made or protected it). Lines are
// kept in memory until that folder is known, the log is enabled and the file can be opened; a file
// another process holds costs at most 2000 ms of retries (measured across log calls) before a
// numbered name is used. The file is opened without following a link and written only where its
// name says. The log never raises, and it may be written from the UI thread and the batch-job
// worker at once.
//
// Threads: the pages and flows set the record up on the main thread before the batch jobs start;
// the jobs run on the wizard's worker and write only these, which the main thread may read at any
// time:
//   - InstallSucceeded, FilesReplacedAtRestart, LegacyInstallationFound, and the setup's
//     IntegrationsInstalled and SaveBuildNumber (atomic flags behind accessors);
//   - the error codes, through SetErrorCode and SetLegacyUninstallerErrorCode (atomic);
//   - the 1.x branding found and the installed build's branding, through
//     SetLegacyBrandingInformation and SetInstalledBrandingInformation, under the record's lock;
//     the other thread reads them with LegacyBrandingInformationCopy and
//     InstalledBrandingInformationCopy (InstalledBrandingInformation() is for the thread that
//     writes);
//   - the log (its own lock).
// A job only reads every other field; the main thread does not write them while jobs run.
#pragma once

#include "installer/base/folderchecks.h"
#include "installer/run/brandingmanagerinformation.h"
#include "installer/run/installercommandline.h"
#include "installer/run/mvr1xbrandinginformation.h"
#include "runtime/core/handles.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// What the wizard's pages and the flows chose for this run (a few are seeded by switches and
// policies). Written on the main thread before the jobs start; the jobs and the end-of-run steps
// only read it. The setup's own names for these are in docs/installer.md.
struct TInstallerChoices {
    // The installation folder page's findings.
    bool NotEnoughSpace = false;
    bool HasWriteAccess = true;
    // The setup's choices: which source groups are indexed (the two browser groups are set from
    // one check box), whether the default folders are taken, the integrations, the imports.
    bool KeepCurrentConfiguration = false;
    bool IndexFiles = true;
    bool IndexContactsAndEmails = true;
    bool IndexBrowserData = true;
    bool IndexBrowserGroup3 = true;
    bool UseDefaultFolderSettings = true;
    bool DeskbandOption = false;
    bool ToolbarOption = false;
    bool ExistingUserConfig = false;
    bool ImportMVR1ProfileAllowed = false;
    // Importing another edition's settings, the 1.x version switched off and a default
    // configuration required by policy.
    bool ImportOtherEdition = false;
    bool MVR1xDeactivated = false;
    bool PolicyDefaultConfig = false;
    std::string OtherEditionId;
    std::string OtherEditionName;
    // What ends the run. ReportInstall: the install report and the welcome page, asked for by the
    // setup's finished page, and by the silent runs that start the service or the application.
    bool RestartRequested = false;
    bool StartApplicationAtEnd = false;
    bool StartServiceAtEnd = false;
    bool ReportInstall = false;
    bool RemoveOtherEditionAtEnd = false;
};

// The build found installed when an install starts over it (read from its documentation).
struct TInstalledVersion {
    std::string InstalledServicePath;
    std::string InstalledServiceClassID;
    std::string InstalledServiceEventName;
    int InstalledBuildNumber = 0;
    std::string InstalledLanguage;
};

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
    void ParseCommandLine(const TInstallerCommandLine& Command);
    void ParseCommandLine(const std::string& CommandLine);
    void ApplySetupPolicies();
    void UpdateLogFolder(TInstallerState Mode);

    // ---- log -----------------------------------------------------------------------------------
    // Whether the log's path in the folder is shorter than MAX_PATH.
    static bool LogFitsIn(const std::string& Folder);
    void EnableLog();
    // One line of the log: line breaks and other control characters in the message are written
    // escaped (OneLogLine), so that no value in it makes a line of its own.
    void Log(const std::string& Message);
    // A text whose line breaks are its own (a report of several lines): written as it is; the
    // caller escapes every value it puts in (OneLogLine).
    void LogText(const std::string& Text);
    void CloseLog();
    // A new banner after CloseLog (another installer wrote the same file meanwhile); logging is
    // enabled again.
    void RestartLog();
    // Lines not written to the file yet.
    std::vector<std::string> PendingLogLines() const;
    // A run that refused its own folder (Refused, as the system started the program from it)
    // writes nothing there: its log goes into the account's temporary folder, named by its final
    // path, where a file of that name is written only when it is the log's alone (one name, where
    // named, changeable by none but this account and the administrators), else under a numbered
    // name made new; nowhere when that folder lies at or below the refused one. Nothing goes
    // beside the program then.
    void LogIntoTemporaryFolder(const std::wstring& Refused);
    bool LogEnabled() const;
    bool LogFolderKnown() const;
    std::string LogFolder() const;
    // The open log file's name; empty when none is open.
    std::string LogFileName() const;
    // The install's folder is made or protected (the copy job's TInstallationFolder::Prepare):
    // the log goes there from now on, the lines waiting in memory first. A folder too long for the
    // log's path keeps them for the log beside the program.
    void LogIntoInstallationFolder(const std::string& Folder);
    // Takes the log out of Folder, when it is the log folder: the file's lines go back into
    // memory, before the ones waiting there, and the file is deleted; the log folder is then
    // unknown, so that the lines reach the next one (beside the program at the end).
    void TakeLogBackFrom(const std::string& Folder);

    // Deletes "NexoraInstaller*.log" files of the folder (locked ones at the next restart).
    static void DeleteInstallerLogs(const std::string& Folder);
    // The same in the application's user data folder and the branding's default one, where a
    // locked one is never put off to the restart: it stays, and the log says so.
    static void DeleteUserFolderLogs();

    // ---- installer commands --------------------------------------------------------------------
    // Copies the branding's "Installer\InstallerCommands.ini"; whether it was found.
    bool LoadInstallerCommands();
    // Rewound to position 0; nil before LoadInstallerCommands.
    rt::TMemoryStream* GetInstallerCommands();

    // ---- setters that log ----------------------------------------------------------------------
    // Found: what the first check of the folder found, for the copy to hold to (none: the folder
    // was not checked, and the copy takes it as it finds it).
    void SetInstallFolder(const std::string& Folder, const TFolderFound& Found = {});
    // The upgrade's check of the installed folder, which it keeps.
    void SetInstallFolderFound(const TFolderFound& Found) { InstallFolderFound_ = Found; }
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
    const TFolderFound& InstallFolderFound() const { return InstallFolderFound_; }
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

    // ---- the run's outcome: written by the jobs, safe to read from any thread ------------------
    // Copies every field of Info but Found into the 1.x branding record.
    void SetLegacyBrandingInformation(const TMVR1xBrandingInformation& Info);
    TMVR1xBrandingInformation LegacyBrandingInformationCopy() const;
    void SetInstalledBrandingInformation(const TBrandingManagerInformation& Info);
    TBrandingManagerInformation InstalledBrandingInformationCopy() const;
    bool InstallSucceeded() const { return InstallSucceeded_; }
    void SetInstallSucceeded(bool Value) { InstallSucceeded_ = Value; }
    bool FilesReplacedAtRestart() const { return FilesReplacedAtRestart_; }
    void SetFilesReplacedAtRestart(bool Value) { FilesReplacedAtRestart_ = Value; }
    bool LegacyInstallationFound() const { return LegacyInstallationFound_; }
    void SetLegacyInstallationFound(bool Value) { LegacyInstallationFound_ = Value; }
    // Set by the setup's first-time jobs: the integrations were installed, and the build number
    // is to be saved as the last one run (the setup's SetupCompleted).
    bool IntegrationsInstalled() const { return IntegrationsInstalled_; }
    void SetIntegrationsInstalled(bool Value) { IntegrationsInstalled_ = Value; }
    bool SaveBuildNumber() const { return SaveBuildNumber_; }
    void SetSaveBuildNumber(bool Value) { SaveBuildNumber_ = Value; }

    // ---- the switches and this build: ParseCommandLine and the program block -----------------
    bool DeleteUserProfile = false;
    bool KeepLogs = false;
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
    // Group policy GPOIndexAllEmailStores (setup mode).
    bool IndexAllEmailStores = false;
    HWND UpgradeProgressWindow = nullptr;
    UINT UpgradeProgressMessage = 0;
    bool WriteLogBesideProgram = true;
    int BuildNumber = 0;
    std::string Language;

    // ---- what the install flow found before the jobs run -------------------------------------
    // The installed build is this one.
    bool Reinstall = false;
    // Another branding of the group was removed before this install.
    bool OtherBrandRemoved = false;
    TInstalledVersion Installed;

    // ---- the pages' and flows' choices ---------------------------------------------------------
    TInstallerChoices Choices;

    TBrandingManagerInformation& InstalledBrandingInformation()
    {
        return *InstalledBrandingInformation_;
    }

private:
    void StartLog();
    enum class TLogOpening { Opened, NotYet, NotWhereNamed, MoreThanOneName, NoNameMade };
    // Writes or keeps the line; the caller holds logLock_.
    void WriteLogLine(const std::string& Line);
    // Writes the lines waiting in memory, in order, when the log's file is or can be opened.
    void WriteWaitingLogLines();
    TLogOpening OpenLogFile(std::string& Name);
    // The program's folder becomes the log's folder, when it exists; the caller holds logLock_.
    bool LogBesideProgram();
    void CloseLogFile();

    std::string InstallerPath_;
    std::string InstallFolder_;
    TFolderFound InstallFolderFound_;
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
    std::atomic<bool> InstallSucceeded_ = false;
    std::atomic<bool> FilesReplacedAtRestart_ = false;
    std::atomic<bool> LegacyInstallationFound_ = false;
    std::atomic<bool> IntegrationsInstalled_ = false;
    std::atomic<bool> SaveBuildNumber_ = false;
    bool AutoUninstallOtherBrand_ = false;
    bool DeleteOtherBrandProfile_ = false;

    // The branding records that jobs write.
    mutable std::mutex recordLock_;
    // The 1.x installation of this branding that the install removes first.
    TMVR1xBrandingInformation LegacyBrandingInformation_;

    // The log is written from the UI thread and the batch-job worker.
    mutable std::recursive_mutex logLock_;
    rt::TStringList LogLines_;
    bool LogEnabled_ = false;
    bool LogFolderKnown_ = false;
    std::string LogFolder_;
    // Opened as the file itself and checked to lie where LogFileName_ says.
    rt::TKernelHandle LogFile_;
    std::string LogFileName_;
    DWORD LogLockWait_ = 0;
    DWORD LogLockFirstTick_ = 0;
    bool Destroying_ = false;
    // The log's folder may be changed by others (a refused run's temporary folder): a file found
    // at the log's name is taken only when no one but the trusted accounts can change it.
    bool LogFolderUntrusted_ = false;

    std::unique_ptr<rt::TMemoryStream> InstallerCommands_;
    std::unique_ptr<TBrandingManagerInformation> InstalledBrandingInformation_;
};

// The text as one line of the log: a line break or another control character in it (a path or
// value from the command line, a text from outside) is shown escaped ("\\r", "\\n", "\\t",
// "\\xNN"), so that no text makes a line of its own.
std::string OneLogLine(const std::string& Text);

// Called with the log's folder each time the log is about to open its file there (tests change
// the folder at that moment); returns the hook it replaces.
using TLogFileOpenHook = std::function<void(const std::string& Folder)>;
TLogFileOpenHook SetLogFileOpenHook(TLogFileOpenHook Hook);

// The run's record, created on first use.
TInstallerInformation& InstallerInformation();
// Frees it (process end; tests start the next run afresh).
void FreeInstallerInformation();
