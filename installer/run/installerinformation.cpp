#include "installer/run/installerinformation.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/ownfiles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex instanceLock;
std::atomic<TInstallerInformation*> instance{nullptr};

// The installation folder the product's global configuration records in HKLM (RootFolder). Only
// once a branding is loaded: the configuration is made once, from the branding's keys.
std::wstring RecordedInstallationFolder()
{
    if (!IsBrandingLoaded())
        return {};
    return rt::AnsiToWide(InstallerAppConfig().GlobalConfig().RootFolder());
}

void LogRestartRefusalLine(const std::string& Line)
{
    InstallerInformation().Log(Line);
}

} // namespace

const char* InstallerStateName(TInstallerState State)
{
    static const char* const names[] = {"isUnknown",  "isInstall", "isUninstall",
                                        "isRegister", "isSetup",   "isRepair"};
    return State >= isUnknown && State <= isRepair ? names[State] : "";
}

const char* SetupStateName(TSetupState State)
{
    static const char* const names[] = {"ssNoSetup", "ssShowSetup", "ssDefaultConfig"};
    return State >= ssNoSetup && State <= ssDefaultConfig ? names[State] : "";
}

TInstallerInformation& InstallerInformation()
{
    if (TInstallerInformation* existing = instance.load())
        return *existing;
    const std::lock_guard<std::mutex> guard(instanceLock);
    if (!instance.load())
        instance = new TInstallerInformation();
    return *instance.load();
}

void FreeInstallerInformation()
{
    const std::lock_guard<std::mutex> guard(instanceLock);
    if (instance.load()) {
        SetRestartRefusalLog(nullptr);
        SetRecordedInstallationFolderReader(nullptr);
        SetRestartInstallationFolder({});
    }
    delete instance.exchange(nullptr);
}

TInstallerInformation::TInstallerInformation()
    : InstalledBrandingInformation_(std::make_unique<TBrandingManagerInformation>())
{
    // The restart rule allows put-offs in the installation folders and logs what it refuses.
    SetRestartRefusalLog(&LogRestartRefusalLine);
    SetRecordedInstallationFolderReader(&RecordedInstallationFolder);
    try {
        const TVeltraneVersionInfo* version = VeltraneVersionInfo();
        std::unique_ptr<TVeltraneVersionInfo> own;
        if (!version)
            version = (own = std::make_unique<TVeltraneVersionInfo>()).get();
        // A build number that is not a number leaves the field at 0.
        if (!rt::TryStrToInt(version->BuildNumber, BuildNumber))
            BuildNumber = 0;
        Language = version->LanguageCode;
    } catch (...) {
        // A program without a version block, or one whose folder was refused, has no build number
        // to report.
    }
    StartLog();
}

TInstallerInformation::~TInstallerInformation()
{
    Destroying_ = true;
    bool linesLeft;
    {
        const std::lock_guard<std::recursive_mutex> guard(logLock_);
        linesLeft = LogLines_.Count() > 0;
    }
    // A run that refused its own folder writes nothing there, whatever ended it.
    if (WriteLogBesideProgram && linesLeft && !OwnFilesRefused()) {
        const std::string folder = rt::ExtractFilePath(GetProgramFileNameLong(true));
        SetInstallFolder(folder);
        // Repair, a run without a mode and an install that never reached its folder have no log
        // folder of their own: their lines (the cause of a failure among them) would be lost.
        const std::lock_guard<std::recursive_mutex> guard(logLock_);
        if (!LogFolderKnown_)
            LogBesideProgram();
    }
    CloseLog();
}

bool TInstallerInformation::LoadInstallerCommands()
{
    InstallerCommands_ = std::make_unique<rt::TMemoryStream>();
    bool found = false;
    std::string reason;
    try {
        found = InstallerBranding().ReadBrandingFileToStream("Installer", "InstallerCommands.ini",
                                                             *InstallerCommands_);
    } catch (...) {
        reason = "Installer commands .ini file cannot be read: " + rt::DescribeCurrentException();
        found = false;
    }
    Log(found ? "Installer commands .ini file loaded successfully"
              : "Installer commands .ini file not found in branding");
    if (!reason.empty())
        Log(reason);
    return found;
}

rt::TMemoryStream* TInstallerInformation::GetInstallerCommands()
{
    if (InstallerCommands_)
        InstallerCommands_->SetPosition(0);
    return InstallerCommands_.get();
}

void TInstallerInformation::SetInstallFolder(const std::string& Folder, const TFolderFound& Found)
{
    InstallFolderFound_ = Found;
    std::string folder = Folder;
    if (!folder.empty())
        folder = rt::IncludeTrailingPathDelimiter(ExpandLongPathName(folder));
    InstallFolder_ = folder;
    SetRestartInstallationFolder(rt::AnsiToWide(folder));
    UpdateLogFolder(InstallerState_);
    Log(rt::Format("Application installation folder changed to: %s", {InstallFolder_}));
}

void TInstallerInformation::SetInstallerPath(const std::string& Path)
{
    InstallerPath_ = Path;
    Log(rt::Format("Installer path changed to: %s", {Path}));
}

void TInstallerInformation::SetRequiredSpace(int64_t KB)
{
    RequiredSpace_ = KB;
    Log(rt::Format("Required space changed to: %d KB", {KB}));
}

void TInstallerInformation::SetPreUpgradeRemoval(bool Value)
{
    PreUpgradeRemoval_ = Value;
    if (Value)
        Log("Current process is a pre-upgrade removal.");
}

void TInstallerInformation::SetUpgradeFromOlderVersion(bool Value, bool SameBuild)
{
    UpgradeFromOlderVersion_ = Value;
    if (Value)
        Log(SameBuild ? "Current installation is a reinstall of the installed version"
                      : "Current installation is an upgrade from an older version");
}

void TInstallerInformation::SetInstallerState(TInstallerState State)
{
    InstallerState_ = State;
    Log(rt::Format("Installer state changed to: %s", {InstallerStateName(State)}));
}

void TInstallerInformation::SetErrorCode(int Code)
{
    ErrorCode_ = Code;
    Log(rt::Format("Installer error code changed to: 0x%.4x", {Code}));
}

void TInstallerInformation::SetLegacyUninstallerErrorCode(int Code)
{
    LegacyUninstallerErrorCode_ = Code;
    Log(rt::Format("Legacy version uninstaller error code changed to: 0x%.4x", {Code}));
}

void TInstallerInformation::SetSetupState(TSetupState State)
{
    SetupState_ = State;
    Log(rt::Format("Setup state changed to: %s", {SetupStateName(State)}));
}

void TInstallerInformation::SetSilent(bool Value)
{
    Silent_ = Value;
    if (Value)
        Log("Installer set to silent mode.");
}

void TInstallerInformation::SetAlternateEvent(bool Value)
{
    AlternateEvent_ = Value;
    if (Value)
        Log("Installer set to use another event.");
}

void TInstallerInformation::SetAutoUninstallOtherBrand(bool Value)
{
    AutoUninstallOtherBrand_ = Value;
    if (Value)
        Log("Installer set to automatically remove another application from the same branding "
            "group.");
}

void TInstallerInformation::SetDeleteOtherBrandProfile(bool Value)
{
    DeleteOtherBrandProfile_ = Value;
    if (Value)
        Log("Installer is set to automatically delete the user profile of another application "
            "from the same branding group.");
}

void TInstallerInformation::SetLegacyBrandingInformation(const TMVR1xBrandingInformation& Info)
{
    const std::lock_guard<std::mutex> guard(recordLock_);
    LegacyBrandingInformation_.Assign(Info);
}

TMVR1xBrandingInformation TInstallerInformation::LegacyBrandingInformationCopy() const
{
    const std::lock_guard<std::mutex> guard(recordLock_);
    return LegacyBrandingInformation_;
}

void TInstallerInformation::SetInstalledBrandingInformation(const TBrandingManagerInformation& Info)
{
    const std::lock_guard<std::mutex> guard(recordLock_);
    *InstalledBrandingInformation_ = Info;
}

TBrandingManagerInformation TInstallerInformation::InstalledBrandingInformationCopy() const
{
    const std::lock_guard<std::mutex> guard(recordLock_);
    return *InstalledBrandingInformation_;
}
