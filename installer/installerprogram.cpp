#include "installer/installerprogram.h"

#include "config/appcominstances.h"
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/core/errorlog.h"
#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/browser.h"
#include "foundation/system/cmdline.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/versioninfo.h"
#include "foundation/system/xmldocument.h"
#include "forms/framework/application.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/bootstrapper.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerlog.h"
#include "installer/run/ownfiles.h"
#include "installer/run/packagerule.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "installer/installflows.h"
#include "installer/tools/nsisinstaller.h"
#include "installer/setupflow.h"
#include "installer/silentinstaller.h"
#include "installer/uninstallflow.h"
#include "installer/legacy/uninstallsplash.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"

#include <msxml2.h>
#include <shlobj.h>
#include <objbase.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

rt::TSeam<std::optional<unsigned>> instanceWaitOverride;

// A stop of the start-up: leave through the clean-up steps with the error level as it is.
struct TStop {};

// Set where a run ends with 0 having started nothing (no mode; a mode the bootstrapper does not
// relaunch).

std::string ShortName()
{
    return installer::Text("SShortApplicationName");
}

bool Silent()
{
    return InstallerInformation().Silent();
}

// Asked to be silent on the command line: a branding that cannot be read cannot allow it, yet
// no one may be there to answer a dialog.
bool AskedSilent()
{
    const TInstallerInformation& run = InstallerInformation();
    return run.Silent() || run.SilentRequested;
}

// A command line with switches of which none names a mode: a mistyped mode must not end as a
// run that did its work.
void FailWithoutMode(const std::string& CommandLine)
{
    installer::Log(
        rt::Format("No installer mode given (SETUP, REGISTERFILES, INSTALL, UNINSTALL or "
                   "REPAIR): nothing to do. Command line: %s",
                   {CommandLine}));
    SetInstallerErrorLevel(1);
    throw TStop{};
}

void ErrorMessage(const std::string& Message)
{
    forms::MessageDlg(Message, forms::mtError, forms::MsgDlgBtn(forms::mbOK));
}

void ComponentMessage(int Code)
{
    ErrorMessage(rt::Format("One or more components are missing. Try reinstalling the "
                            "application. If the problem persists, contact our technical "
                            "support. (%.4x)",
                            {Code}));
}

void Fail()
{
    SetInstallerErrorLevel(1);
    throw TStop{};
}

bool InstallRegisterOrSetup()
{
    const TInstallerState state = InstallerInformation().InstallerState();
    return state == isInstall || state == isRegister || state == isSetup;
}

// A decimal number as the switch carries it; False for anything else.
bool ReadDecimal(const std::string& Text, long long& Value)
{
    if (Text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    Value = std::strtoll(Text.c_str(), &end, 10);
    return errno == 0 && end != Text.c_str() && *end == '\0';
}

void TakeInstanceEvents()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.InstallerState() == isRepair)
        return;
    const unsigned wait = instanceWaitOverride.Get().value_or(kInstallerEventWaitMs);
    bool taken = TakeInstallerInstanceEvent(wait);
    if (taken && !run.PreUpgradeRemoval())
        taken = TakeBrandGroupEvent(installer::Core().BrandingID());
    if (taken) {
        SignalInstallerEvent();
        return;
    }
    run.WriteLogBesideProgram = false;
    if (!run.Silent() && (run.InstallerState() == isInstall || run.InstallerState() == isUninstall))
        ErrorMessage(rt::Format(
            "%s setup is already running. Please close the program and try again.", {ShortName()}));
    Fail();
}

void CheckOperatingSystem()
{
    TInstallerInformation& run = InstallerInformation();
    const char* const invalid = "Invalid operating system (%s or later is required)";
    if (!IsWindowsVersionAtLeast(OSVersionWindows2000)) {
        if (!run.Silent())
            ErrorMessage("Your operating system is not supported by Veltrane Nexora.");
        installer::Log(rt::Format(invalid, {std::string("Windows 2000")}));
        Fail();
    }
    if (!IsWindowsVersionAtLeast(OSVersionWindowsXP) && !run.Silent() &&
        run.InstallerState() == isInstall &&
        forms::MessageDlg(rt::Format("%0:s requires %1:s or later.", {ShortName(), "Windows XP"}) +
                              " " + "Do you wish to continue anyway?",
                          forms::mtWarning, forms::mbYesNo) == forms::mrNo) {
        installer::Log(rt::Format(invalid, {std::string("Windows XP")}));
        Fail();
    }
}

void CheckInternetExplorer()
{
    IInstallerServices* services = GetInstallerServices();
    const bool shdocvw = services == nullptr || services->IsShdocvwVersion5OrLater();
    // By its full path: a name alone is loaded to be read, which a disabled engine refuses.
    if (shdocvw && GetFileMajorMinorVersion(GetSystemFolder() + "mshtml.dll") >= 0x50000)
        return;
    if (!Silent())
        ErrorMessage(rt::Format("%s requires Internet Explorer 5.0 or later.", {ShortName()}));
    installer::Log(
        "Internet Explorer version is invalid or not installed (IE 5.0 or later required)");
    Fail();
}

void CheckMsxml()
{
    if (IsMsxmlAvailable())
        return;
    if (!Silent() &&
        forms::MessageDlg(
            rt::Format("The Microsoft XML Parser is a system component that is required by "
                       "%s.\r\nWould you like to download and install this component?\r\n\r\n"
                       "Note: You will have to restart the installation program manually after "
                       "installing this software.",
                       {ShortName()}),
            forms::mtError, forms::mbYesNo) == forms::mrYes)
        OpenUrl(rt::Variant(installer::Text("MSXMLParserDownload_URL")), false, false);
    installer::Log("Microsoft XML Parser version is invalid or not installed.");
    Fail();
}

void CheckRestartPending()
{
    if (InstallerInformation().InstallerState() != isUninstall)
        return;
    const std::string path = GetProgramFileNameLong(false);
    if (path.empty() || !rt::FileExists(rt::ExtractFilePath(path) + kStartupLockFileName))
        return;
    if (!Silent())
        ErrorMessage(rt::Format("Please restart your computer to complete the installation of %s.",
                                {ShortName()}));
    installer::Log("Installer cannot continue current process, system must restart.");
    Fail();
}

void CheckBranding()
{
    std::string reason;
    if (CheckBrandingForInstaller(&reason) && InstallerInformation().LoadInstallerCommands())
        return;
    if (!AskedSilent())
        ComponentMessage(0xC9);
    installer::Log("Application branding is corrupted. Installation cannot continue.");
    installer::LogReason(reason);
    SendUpgradeProgress(1, 1);
    Fail();
}

// Whether the narrow calls can take the folder; false when it holds letters the code page lacks
// and has no short form, with Shown naming it for the log.
bool FolderUsable(std::wstring_view Folder, std::string& Shown)
{
    std::string usable;
    if (Folder.empty() || TryAnsiPath(Folder, usable))
        return true;
    Shown = PathForDisplay(Folder);
    return false;
}

// The program's own, the temporary and the profile folders, and the command line's paths, can
// be handed to the narrow calls; a run that would act on a path with "?" in place of letters
// the code page lacks refuses instead.
void CheckFoldersUsable(const std::string& UnusableArgument)
{
    std::string refused;
    std::string shown;
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!UnusableArgument.empty()) {
        refused = "command line's path";
        shown = UnusableArgument;
    } else if (!FolderUsable(WideModuleFileName(nullptr), shown)) {
        refused = "program's folder";
    } else if (const DWORD length = GetTempPathW(MAX_PATH, buffer);
               length > 0 && length < MAX_PATH && !FolderUsable(buffer, shown)) {
        refused = "temporary folder";
    } else {
        for (const int csidl : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA}) {
            buffer[0] = L'\0';
            if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) &&
                !FolderUsable(buffer, shown)) {
                refused = "profile folder";
                break;
            }
        }
    }
    if (refused.empty())
        return;
    InstallerInformation().EnableLog();
    installer::Log(rt::Format("Cannot use the %s %s: its name holds letters outside the system's "
                              "code page and it has no short name.",
                              {refused, shown}));
    Fail();
}


// Whether Folder lies below Temporary, both full names (no trailing backslash).
bool LiesBelow(const std::wstring& Folder, const std::wstring& Temporary)
{
    const std::wstring folder = ExtendedPathName(Folder);
    std::wstring below = ExtendedPathName(Temporary);
    if (folder.empty() || below.empty())
        return false;
    below += L"\\";
    return _wcsnicmp(folder.c_str(), below.c_str(), below.size()) == 0;
}

// Whether the refused folder lies in this account's temporary folder (named in Temporary as TEMP
// gives it). Told by where both really lie, whichever name the program was started by: the
// folder's final path as the check resolved it, the temporary folder's as its links resolve
// (GetTempFolder's rule). Where a link another account can change stands on either way, that link
// decides where the path leads, so only the names as given count.
bool LiesInOwnTemporaryFolder(const TOwnFilesRefusal& Refusal, std::wstring& Temporary)
{
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return false;
    Temporary.assign(temp, length);
    while (Temporary.size() > 3 && Temporary.back() == L'\\')
        Temporary.pop_back();
    if (LiesBelow(Refusal.Folder, Temporary))
        return true;
    const std::vector<BYTE> account = RunningAccount();
    TLinkResolution resolution;
    return !Refusal.FinalFolder.empty() && !account.empty() &&
           ResolveTrustedLinks(Temporary, const_cast<BYTE*>(account.data()), resolution) &&
           LiesBelow(Refusal.FinalFolder, resolution.Final);
}

// What the user can do about it, for the way the run was started: an install from where its
// package unpacked it (the temporary folder of the account that started the package), the other
// modes from the installation folder.
std::string OwnFilesAdvice(const TInstallerCommandLine& Command, const TOwnFilesRefusal& Refusal)
{
    // No rights set there can keep others out: only another place helps (the package unpacks
    // into the temporary folder wherever it is started from).
    if (Refusal.Cause == TOwnFilesCause::NotFixedDrive ||
        Refusal.Cause == TOwnFilesCause::VolumeWithoutRights) {
        std::wstring temporary;
        if (Command.Mode == isInstall && LiesInOwnTemporaryFolder(Refusal, temporary))
            return rt::Format("Set your temporary folder (%s) to a folder on a fixed drive of this "
                              "computer that keeps rights on its files (NTFS), then run the setup "
                              "package again.",
                              {PathForDisplay(temporary)});
        return "Copy the setup to a folder on a fixed drive of this computer that keeps rights on "
               "its files (NTFS), and run it from there.";
    }
    if (Command.Mode != isInstall)
        return "Let only administrators change that folder and its files, then run it again.";
    // The account's own temporary folder, which others can change (or reach through a link they
    // can change): the package unpacks there every time, wherever it is started from.
    std::wstring temporary;
    if (LiesInOwnTemporaryFolder(Refusal, temporary))
        return rt::Format("Let only your account and the administrators change your temporary "
                          "folder (%s) and what it holds, then run the setup package again.",
                          {PathForDisplay(temporary)});
    // Another account's folder: a standard user's package elevated with an administrator's
    // password, or a program copied elsewhere.
    return "Sign in with the administrator's own account and run the setup package there: it "
           "unpacks into that account's own temporary folder.";
}

// A run whose own files (its folder, the branding, the package there) an account other than its
// own and the administrators' can change ends before its first change, and says why and what to
// do (in a message box too where the run has windows). The branding stayed unread, so the texts
// are the installer's own; nothing is written into the refused folder: the log goes into the
// account's temporary folder, where the setup package keeps it for the user.
void CheckOwnFiles(const TInstallerCommandLine& Command)
{
    if (!OwnFilesRuleApplies(Command))
        return;
    if (!OwnFilesRefused())
        HoldOwnPackage(rt::AnsiToWide(InstallerInformation().InstallerPath()));
    if (!OwnFilesRefused())
        return;
    const TOwnFilesRefusal& refusal = OwnFilesRefusal();
    const std::string message =
        rt::Format("The setup cannot run from %s: %s. %s",
                   {PathForDisplay(refusal.Folder), OwnFilesCause(refusal),
                    OwnFilesAdvice(Command, refusal)});
    TInstallerInformation& run = InstallerInformation();
    run.LogIntoTemporaryFolder(refusal.Folder);
    run.EnableLog();
    installer::Log(message);
    // The modes with windows of their own; a repair shows none.
    if (!AskedSilent() && Command.Mode != isRepair)
        ErrorMessage(message);
    Fail();
}

// Start-up and the mode's handler; True when a handler returned that the end-of-run steps
// follow (never after repair).
bool RunSteps(const std::string& CommandLine, const std::string& UnusableArgument)
{
    try {
        forms::Application().LoadIcon("MAINAPPICON");
    } catch (const rt::Exception&) {
        // A build without the icon resource still installs.
    }
    if (InstallerBranding().Loaded())
        GetComponentVars().SetValue("APPNAME", ShortName());
    if (IInstallerServices* services = GetInstallerServices())
        services->SetUpErrorReporting();

    // The only reading of the command line: everything below gets the parsed value.
    const TInstallerCommandLine command = ParseInstallerCommandLine(CommandLine);
    TInstallerInformation& run = InstallerInformation();
    run.ParseCommandLine(command);
    // First: a refused run writes nothing into its folder, not even another refusal's log.
    CheckOwnFiles(command);
    CheckFoldersUsable(UnusableArgument);
    if (run.Bootstrap) {
        if (run.InstallerState() == isUnknown && run.SwitchesGiven) {
            run.EnableLog();
            FailWithoutMode(command.Text);
        }
        SetInstallerErrorLevel(RunBootstrapper(command.Text));
        throw TStop{};
    }
    run.EnableLog();
    if (run.PreUpgradeRemoval() && !ReadUpgradeProgressParameters(command))
        Fail();
    if (!InstallerBranding().Loaded()) {
        if (!AskedSilent())
            ComponentMessage(1);
        installer::Log("Application branding is missing. Installation cannot continue.");
        SendUpgradeProgress(1, 1);
        Fail();
    }
    if (run.InstallerState() == isUnknown) {
        if (run.SwitchesGiven)
            FailWithoutMode(command.Text);
        run.WriteLogBesideProgram = false;
        throw TStop{};
    }

    forms::TApplication& application = forms::Application();
    application.Initialize();
    application.SetMainFormOnTaskBar(true);
    application.Run();
    SetErrorLogTraceLevel(InstallerAppConfig().UserConfig().ErrorLogTraceLevel());
    application.SetTitle(rt::Format("%s Setup", {ShortName()}));

    TakeInstanceEvents();
    CheckOperatingSystem();
    CheckInternetExplorer();
    CheckMsxml();
    CheckRestartPending();
    CheckBranding();
    SendUpgradeProgress(0, 0);

    switch (run.InstallerState()) {
    case isInstall:
        InstallApplication(command);
        break;
    case isUninstall:
        UninstallApplication();
        break;
    case isRegister:
        RegisterApplicationFiles();
        break;
    case isSetup:
        RunSetup();
        break;
    case isRepair:
        RepairApplicationRegistration();
        return false;
    case isUnknown:
        return false;
    }
    return true;
}

void CleanUp()
{
    if (IInstallerServices* services = GetInstallerServices())
        services->ReleaseApplicationObjects();
    ReleaseNexoraObjects();
    CleanUpInstallerPackage();
}

void ReportInstallAndOpenWelcomePage()
{
    TInstallerInformation& run = InstallerInformation();
    if (!InstallRegisterOrSetup() || !run.Choices.ReportInstall)
        return;
    TAppUserConfigSection& user = InstallerAppConfig().UserConfig();
    if (!user.AppUninstalled() && user.LastVersionRun() == run.BuildNumber &&
        !run.OtherBrandRemoved)
        return;
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr)
        return;
    services->SendInstallReport();
    InstallerBranding().ResetCaches();
    services->OpenWelcomePage(run.OtherBrandRemoved);
}

void SaveLastVersionRun()
{
    TInstallerInformation& run = InstallerInformation();
    if (!InstallRegisterOrSetup() || !run.SaveBuildNumber())
        return;
    TAppUserConfigSection& user = InstallerAppConfig().UserConfig();
    user.SetAppUninstalled(false);
    user.SetLastVersionRun(run.BuildNumber);
}

void RestartIfRequested()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.InstallerState() != isInstall || run.Silent() || !run.Choices.RestartRequested)
        return;
    installer::Log("System restart initiated by user.");
    RestartWindows(EWX_REBOOT);
}

void RemoveOtherEditionIfRequested()
{
    TInstallerInformation& run = InstallerInformation();
    IInstallerServices* services = GetInstallerServices();
    if (!InstallRegisterOrSetup() || !run.Choices.RemoveOtherEditionAtEnd || services == nullptr)
        return;
    ShowUninstallSplash(nullptr, run.Choices.OtherEditionName);
    struct THide {
        ~THide() { HideUninstallSplash(); }
    } hide;
    services->UninstallOtherEdition(run.Choices.OtherEditionId);
}

// A silent run shows no dialog unless the setup wizard was asked for.
bool MayShowDialog()
{
    return !Silent() || InstallerInformation().SetupState() == ssShowSetup;
}

void StartApplicationIfRequested()
{
    if (!InstallRegisterOrSetup() || !InstallerInformation().Choices.StartApplicationAtEnd)
        return;
    if (StartMainApplication())
        return;
    RemoveStartWithWindowsLogged();
    if (MayShowDialog())
        ComponentMessage(0xCA);
    SetInstallerErrorLevel(1);
}

void StartServiceIfRequested()
{
    if (!InstallRegisterOrSetup() || !InstallerInformation().Choices.StartServiceAtEnd)
        return;
    RunVersionCheck();
    if (IsApplicationRunning() || StartServiceApplication())
        return;
    RemoveStartWithWindowsLogged();
    if (MayShowDialog())
        ComponentMessage(0xCB);
    SetInstallerErrorLevel(1);
}

// An escaped error's entry in the branding's error-log folder, where support looks for the
// files of fatal errors; nothing when there is no such folder.
void WriteEscapedErrorFile(const std::string& Description)
{
    try {
        const TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
        const std::string folder =
            core != nullptr ? ExpandErrorLogFolder(core->NexoraErrorLogFolder()) : std::string();
        // The folder lies in the user's profile, which the user's own programs can change: it
        // and the file are made only where they are named, never through a link.
        if (folder.empty() || !ForceFolderExistsWhereNamed(rt::AnsiToWide(folder)))
            return;
        const std::string text =
            rt::Format("Error:\tUnexpected error\r\nTime:\t%s\r\nDescription:\t%s\r\n",
                       {rt::DateTimeToStr(rt::Now()), Description});
        // The run's own from its first byte, as its log: nothing inherited from the folder.
        TOwnFileRights rights;
        if (!rights.Attributes())
            return;
        // A name counts as free only when the file is made there.
        rt::TKernelHandle file;
        const std::wstring name = MakeNumberedName(
            rt::AnsiToWide(folder + rt::Format("ErrorLog%s.err",
                                               {rt::FormatDateTime("yy-mm-dd", rt::Date())})),
            [&](const std::wstring& candidate) -> DWORD {
                file.Reset(
                    CreateFileW(candidate.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0,
                                rights.Attributes(), CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
                return file ? 0 : GetLastError();
            });
        if (name.empty())
            return;
        if (!IsWhereNamed(file.Get(), name)) {
            // The folder was swapped meanwhile: the empty file made elsewhere goes again.
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                       sizeof(disposition));
            return;
        }
        DWORD written = 0;
        WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    } catch (...) {
        // The run's log holds the error already.
    }
}

// A crashed run always fails, whatever level the run had reached (an install that set 2 and
// then crashed must not start the setup), and a silent one shows nothing.
void HandleEscapedException(std::exception_ptr Error)
{
    SetInstallerErrorLevel(1);
    const std::string description = rt::DescribeException(Error);
    installer::Log("Unexpected error: " + description);
    if (AskedSilent()) {
        AddErrorLogEntry("Unexpected error", description);
        WriteEscapedErrorFile(description);
        return;
    }
    try {
        forms::Application().HandleException(Error);
    } catch (...) {
        // The run ends with its error level whatever the handler did; it was logged above.
    }
}

} // namespace

std::string OwnFilesCause(const TOwnFilesRefusal& Refusal)
{
    const std::string object = PathForDisplay(Refusal.Object);
    switch (Refusal.Cause) {
    case TOwnFilesCause::ChangeableLink:
        return rt::Format("its path leads through a link that accounts other than this one and "
                          "the administrators can change (%s)",
                          {object});
    case TOwnFilesCause::EndlessLinks:
        return rt::Format("its path leads through links that lead back into themselves or more "
                          "deeply than the system follows (%s)",
                          {object});
    case TOwnFilesCause::NotWhereNamed:
        return rt::Format("a link or another name stands at the place of one of its files or "
                          "folders (%s)",
                          {object});
    case TOwnFilesCause::WrongKind:
        return rt::Format("a folder stands where a file belongs, or a file where a folder belongs "
                          "(%s)",
                          {object});
    case TOwnFilesCause::Unreadable:
        return rt::Format("its files cannot be opened to be checked (%s: %s)",
                          {object, rt::Trim(rt::SysErrorMessage(Refusal.Error))});
    case TOwnFilesCause::NotFixedDrive:
        return rt::Format("it lies on a removable, CD or network drive, whose owners and rights "
                          "another computer's administrators gave (%s)",
                          {object});
    case TOwnFilesCause::VolumeWithoutRights:
        return rt::Format("it lies on a volume that keeps no rights on its files (such as FAT32 or "
                          "exFAT), so every account can change them (%s)",
                          {object});
    case TOwnFilesCause::Changeable:
    case TOwnFilesCause::None:
        break;
    }
    return rt::Format("accounts other than this one and the administrators can change its files "
                      "there (%s)",
                      {object});
}

std::optional<unsigned> SetInstanceEventWaitOverride(std::optional<unsigned> WaitMs)
{
    return instanceWaitOverride.Set(WaitMs);
}

bool ReadUpgradeProgressParameters(const TInstallerCommandLine& Command)
{
    TInstallerInformation& run = InstallerInformation();
    const std::string& handle = Command.UpgradeProgressHandle;
    const std::string& message = Command.UpgradeMessageNumber;
    long long window = 0, number = 0;
    if (!ReadDecimal(handle, window) || !ReadDecimal(message, number)) {
        installer::Log(
            rt::Format("Invalid progress parameters provided: Progress handle: %s | Message ID: %s",
                       {handle, message}));
        run.UpgradeProgressWindow = nullptr;
        run.UpgradeProgressMessage = 0;
        return false;
    }
    run.UpgradeProgressWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(window));
    run.UpgradeProgressMessage = static_cast<UINT>(number);
    return window != 0 && number != 0;
}

bool IsMsxmlAvailable()
{
    rt::ComPtr<IXMLDOMDocument> document;
    return SUCCEEDED(CreateXmlDocument(XmlDomDocumentClass, document));
}

void RunVersionCheck()
{
    const std::string commandLine = installer::Core().VersionCheckCmdLine();
    if (commandLine.empty())
        return;
    rt::TStringList tokens;
    std::string program;
    SplitCommandLine(commandLine, program, tokens);
    std::string parameters;
    for (int i = 0; i < tokens.Count(); ++i)
        parameters += (parameters.empty() ? "" : " ") + tokens.Strings(i);
    const std::string path =
        rt::IncludeTrailingBackslash(InstallerAppConfig().GlobalConfig().RootFolder()) + program;
    if (rt::FileExists(path)) {
        if (OwnProgramPasses(path))
            ShellExecuteAndWait(path, rt::TrimLeft(parameters), SW_SHOWNORMAL, "", 0);
        return;
    }
    // A silent run shows no dialog: the first design asked here without looking.
    if (Silent()) {
        installer::Log(rt::Format("Version check program not found: %s", {path}));
        return;
    }
    ErrorMessage(rt::Format("At least one component is missing. Try reinstalling the application. "
                            "If the problem persists, contact our technical support (%.4x).",
                            {0x12}));
}

void RunEndOfRunSteps()
{
    // The report reads the last build run before it is overwritten.
    ReportInstallAndOpenWelcomePage();
    SaveLastVersionRun();
    RestartIfRequested();
    RemoveOtherEditionIfRequested();
    StartApplicationIfRequested();
    StartServiceIfRequested();
}

void CleanUpInstallerPackage()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.InstallerState() != isInstall || OwnFilesRefused() ||
        !rt::FileExists(run.InstallerPath()))
        return;
    // Also a run that stopped before the install checked the package starts none but its own.
    const std::string path = VouchedPackagePath(isInstall, run.InstallerPath(), {});
    if (path.empty())
        return;
    TNSISInstaller package;
    package.PackagePath = path;
    if (!package.RunFinalize(run.Choices.RestartRequested)) {
        installer::Log(
            rt::Format("Could not start the setup package's clean-up: %s | The folder stays: %s",
                       {path, rt::ExtractFilePath(path)}));
        return;
    }
    installer::Log(
        rt::Format("Deleting temporary files located in %s", {rt::ExtractFilePath(path)}));
}

int EndWithEscapedError(const std::string& Description)
{
    // Each step on its own: the error may have come from any of the parts used here.
    try {
        SetInstallerErrorLevel(1);
    } catch (...) {
    }
    try {
        installer::Log("Unexpected error: " + Description);
    } catch (...) {
    }
    try {
        AddErrorLogEntry("Unexpected error", Description);
    } catch (...) {
    }
    WriteEscapedErrorFile(Description);
    OutputDebugStringA(("Unexpected error: " + Description + "\n").c_str());
    return 1;
}

int RunInstallerProgram(const std::string& CommandLine, const std::string& UnusableArgument)
{
    bool cleanedUp = false;
    try {
        bool handled = false;
        try {
            handled = RunSteps(CommandLine, UnusableArgument);
        } catch (const TStop&) {
        }
        cleanedUp = true;
        CleanUp();
        if (handled)
            RunEndOfRunSteps();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!cleanedUp) {
            try {
                CleanUp();
            } catch (...) {
                // The escaped exception is the one to report; the clean-up is best effort.
            }
        }
        HandleEscapedException(error);
    }
    return GetInstallerErrorLevel();
}
