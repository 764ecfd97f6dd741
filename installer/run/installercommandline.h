// The installer's command line as one value: read once by the program block and handed down to
// the run record and the mode handlers, so that nothing else reads the raw text again.
//
// A flag switch is "-NAME" or "/NAME" exactly, compared case-insensitively (so "S" is not found in
// "SILENT"); a valued switch carries its value after ":" or "=".
#pragma once

#include <string>

enum TInstallerState { isUnknown = 0, isInstall, isUninstall, isRegister, isSetup, isRepair };

struct TInstallerCommandLine {
    // The whole command line, for the log lines that quote it.
    std::string Text;
    // The first mode switch found, in the order SETUP, REGISTERFILES, INSTALL, UNINSTALL, REPAIR.
    TInstallerState Mode = isUnknown;
    // At least one switch ("-" or "/" and a name).
    bool SwitchesGiven = false;

    // Flags, by their switch names.
    bool Bootstrap = false;
    bool Silent = false; // SILENT
    bool S = false;
    bool DeleteUserProfile = false;
    bool KeepProfile = false;
    bool AlternateEvent = false;
    bool Upgrade = false;
    bool KeepLogs = false;
    bool NoAddRemove = false;
    bool NoStartMenuShortcut = false;
    bool NoDesktopShortcut = false;
    bool NoFinishPage = false;
    bool ElevatedPrivileges = false;
    bool AutoUninstallOtherBrand = false;
    bool DeleteOtherBrandProfile = false;
    bool ImportMVR1Profile = false;
    bool ShowSetup = false;
    bool DefaultConfig = false;

    // Valued switches as given (empty when absent).
    std::string InstallerPath;         // INSTALLERPATH
    std::string UninstallerPath;       // UNINSTALLERPATH
    std::string InstallFolder;         // INSTALLFOLDER
    std::string SpaceRequired;         // SPACEREQUIRED, decimal KB
    std::string UpgradeProgressHandle; // UPGRADEPROGRESSHANDLE, decimal
    std::string UpgradeMessageNumber;  // UPGRADEMSGNUMBER, decimal
};

// Reads every switch of the command line (its first token is the program).
TInstallerCommandLine ParseInstallerCommandLine(const std::string& CommandLine);
