// The main paths of the mode handlers and of the program's start-up that the other installer
// tests leave out: the environment checks of the start-up (old Windows, the browser, MSXML) run
// through the whole program block inside this process, the repair and the file registration
// against registration stand-ins, the refusals of the setup mode and of the silent install, the
// required space, and the interactive stop answered "Yes, try again".
#include "forms/framework/application.h"
#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "installer/base/folderchecks.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/sysinfo.h"
#include "installer/installerprogram.h"
#include "installer/installerservices.h"
#include "installer/installflows.h"
#include "installer/run/ownfiles.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/setupflow.h"
#include "installer/silentinstaller.h"
#include "installer/tools/installationfolder.h"
#include "installer/tools/installertools.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"
#include "standins/nexoraapp/contract.h"
#include "tests/forms/dialog_seam.h"
#include "tests/forms/formscript.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/taskfixture.h"

#include <objbase.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

namespace mainpaths_test {

using namespace installertest;

namespace {

// The messages of the run's log, without their times: what the log file holds, then what is
// still held in memory.
std::vector<std::string> LoggedMessages()
{
    std::vector<std::string> lines;
    const std::string file = InstallerInformation().LogFileName();
    std::string text = file.empty() ? std::string() : ReadFileText(file);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    for (const std::string& line : InstallerInformation().PendingLogLines())
        lines.push_back(line);
    std::vector<std::string> messages;
    for (const std::string& line : lines) {
        const size_t cut = line.find(": ");
        if (cut != std::string::npos)
            messages.push_back(line.substr(cut + 2));
    }
    return messages;
}

// How often the message was logged, exactly as given.
int TimesLogged(const std::string& message)
{
    int count = 0;
    for (const std::string& logged : LoggedMessages())
        count += logged == message ? 1 : 0;
    return count;
}

std::string AllLogged()
{
    std::string all;
    for (const std::string& message : LoggedMessages())
        all += message + "\n";
    return all;
}

template <int N> struct TPageTag {
};
template <int N> TSetupPageClass Page()
{
    static const TSetupPageClassInfo info{typeid(TPageTag<N>).name(), nullptr};
    return &info;
}

// Records the wizards the flows show, by their first page; the browser check answers as set.
class TServices : public IInstallerServices {
public:
    TServices()
    {
        pages_.InstallWelcome = Page<1>();
        pages_.InstallFileRegistration = Page<2>();
        pages_.InstallError = Page<3>();
        pages_.SetupFinished = Page<4>();
    }
    const TInstallerPageClasses& PageClasses() override { return pages_; }
    bool ShowWizard(TSetupManager& manager, bool cancelWithoutConfirmation) override
    {
        std::string shown = "?";
        if (manager.PageCount() > 0) {
            const TSetupPageClass first = manager.PageClasses[0];
            shown = first == pages_.InstallWelcome            ? "install"
                    : first == pages_.InstallFileRegistration ? "register files"
                    : first == pages_.InstallError            ? "install error"
                    : first == pages_.SetupFinished           ? "setup"
                                                              : "?";
        }
        Wizards.push_back(shown + (cancelWithoutConfirmation ? " (no confirmation)" : ""));
        return true;
    }
    void PrepareSetupOptions() override {}
    void BuildFirstTimeSetupJobList(TSetupBatchJobList&) override {}
    void SendInstallReport() override {}
    void OpenWelcomePage(bool) override {}
    void UninstallOtherEdition(const std::string&) override {}
    void SetUpErrorReporting() override {}
    bool IsShdocvwVersion5OrLater() override { return Browser; }
    void ReleaseApplicationObjects() override
    {
        if (FailRelease)
            throw std::runtime_error("the application objects cannot be released");
    }

    std::vector<std::string> Wizards;
    bool Browser = true;
    bool FailRelease = false;

private:
    TInstallerPageClasses pages_;
};

// A class object that creates nothing, registered in this process for a class while it lives:
// the class is then as good as not installed.
class TAbsentClass : public IClassFactory {
public:
    explicit TAbsentClass(const CLSID& classID)
    {
        registered_ = SUCCEEDED(CoRegisterClassObject(classID, this, CLSCTX_INPROC_SERVER,
                                                      REGCLS_MULTIPLEUSE, &cookie_));
        EXPECT_TRUE(registered_);
    }
    ~TAbsentClass()
    {
        if (registered_)
            CoRevokeClassObject(cookie_);
    }
    TAbsentClass(const TAbsentClass&) = delete;
    TAbsentClass& operator=(const TAbsentClass&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override
    {
        *object = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    DWORD cookie_ = 0;
    bool registered_ = false;
};

// The MSXML DOM document class the start-up asks for.
const CLSID kDomDocument = {
    0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// ---- start-up checks ----------------------------------------------------------------------------

// The whole program block, in this process, on a scratch package: the start-up's process-wide
// settings (title, trace level, form variable) are put back afterwards.
class ProgramBlock : public InstallerRun {
protected:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        InstallerRun::SetUp();
        title_ = forms::Application().Title();
        hadTraceLevel_ = GetErrorLogTraceLevel(traceLevel_);
        hadAppName_ = GetComponentVars().GetValue("APPNAME", appName_);
        SetInstallerServices(&services_);
        SetInstallerErrorLevel(0);
    }
    void TearDown() override
    {
        SetInstallerServices(nullptr);
        SetInstallerErrorLevel(0);
        forms::Application().SetTitle(title_);
        if (hadTraceLevel_)
            SetErrorLogTraceLevel(traceLevel_);
        if (hadAppName_)
            GetComponentVars().SetValue("APPNAME", appName_);
        else
            GetComponentVars().RemoveValue("APPNAME");
        InstallerRun::TearDown();
        CoUninitialize();
    }

    // A fresh run record on a package that allows silent installs and passes the branding check.
    void StartProgramPackage(const std::string& installerCommands = "[RegisterFiles]\r\n",
                             const std::string& errorLogFolder = {})
    {
        TValues values = {{"AllowSilentInstall", "-1"},
                                 {"MainApplicationSingleInstanceIdentifier",
                                  "{6D1A3C55-0B7E-4F2A-9C61-3E2B8A4D7F10}"},
                                 {"ServiceClassID", "{6D1A3C55-0B7E-4F2A-9C61-3E2B8A4D7F11}"},
                                 {"GlobalNexoraSystemConfigKeyLocation", "System"},
                                 {"SoftwareUpdaterConfigKeyLocation", "System"},
                                 {"WindowsAddRemoveProgramID", "Nx" + brandingId_},
                                 {"NexoraRunningEventName", brandingId_ + "_Running"},
                                 // The toolbar library's values the branding check asks for.
                                 {"RootFolderKeyLocation",
                                  "Software\\NexoraInstallerTests\\Global"},
                                 {"TessaroClassID", "{6D1A3C55-0B7E-4F2A-9C61-3E2B8A4D7F12}"}};
        if (!errorLogFolder.empty())
            values["NexoraErrorLogFolder"] = errorLogFolder;
        StartPackage(CoreValues(values),
                     {{"SShortApplicationName", "Quillfen"}},
                     {{"InstallerCommands.ini", installerCommands}});
        SetInstallerErrorLevel(0);
    }
    // The program block for the arguments on the started package; its exit code.
    static int RunProgram(const std::string& arguments)
    {
        return RunInstallerProgram("setup.exe " + arguments);
    }

    TServices services_;
    std::string title_;
    int traceLevel_ = 0;
    bool hadTraceLevel_ = false;
    std::string appName_;
    bool hadAppName_ = false;
};

const char kNotSupported[] = "Your operating system is not supported by Veltrane Nexora.";
const char kNeedsXP[] = "Quillfen requires Windows XP or later. Do you wish to continue anyway?";
const char kNeedsIE[] = "Quillfen requires Internet Explorer 5.0 or later.";
const char kBelow2000[] = "Invalid operating system (Windows 2000 or later is required)";
const char kBelowXP[] = "Invalid operating system (Windows XP or later is required)";
const char kNoIE[] =
    "Internet Explorer version is invalid or not installed (IE 5.0 or later required)";
const char kNoMsxml[] = "Microsoft XML Parser version is invalid or not installed.";

// Below Windows 2000 every run is refused; below Windows XP only an interactive install asks,
// and a Yes goes on to the next check (here the browser's, which fails to end the run).
TEST_F(ProgramBlock, OldWindowsIsRefusedOrWarnedAbout)
{
    struct TCase {
        const char* name;
        TWindowsVersion version;
        const char* arguments;
        std::vector<forms::TModalResult> answers;
        std::vector<std::string> asked;
        std::vector<std::string> logged;
        std::vector<std::string> notLogged;
    };
    const TCase cases[] = {
        {"NT 4, interactive",
         OSVersionWindowsNT4,
         "/INSTALL",
         {forms::mrOk},
         {kNotSupported},
         {kBelow2000},
         {kBelowXP, kNoIE}},
        {"NT 4, silent", OSVersionWindowsNT4, "/INSTALL /SILENT", {}, {}, {kBelow2000}, {kNoIE}},
        {"NT 4, file registration",
         OSVersionWindowsNT4,
         "/REGISTERFILES",
         {forms::mrOk},
         {kNotSupported},
         {kBelow2000},
         {kNoIE}},
        {"2000, interactive install, No",
         OSVersionWindows2000,
         "/INSTALL",
         {forms::mrNo},
         {kNeedsXP},
         {kBelowXP},
         {kBelow2000, kNoIE}},
        {"2000, interactive install, Yes",
         OSVersionWindows2000,
         "/INSTALL",
         {forms::mrYes, forms::mrOk},
         {kNeedsXP, kNeedsIE},
         {kNoIE},
         {kBelowXP}},
        {"2000, silent install",
         OSVersionWindows2000,
         "/INSTALL /SILENT",
         {},
         {},
         {kNoIE},
         {kBelowXP}},
        {"2000, interactive file registration",
         OSVersionWindows2000,
         "/REGISTERFILES",
         {forms::mrOk},
         {kNeedsIE},
         {kNoIE},
         {kBelowXP}},
    };
    services_.Browser = false;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto version = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                            TRunningWindowsVersion{c.version, true});
        TDialogSeam dialogs;
        for (forms::TModalResult answer : c.answers)
            dialogs.Answer(answer);
        StartProgramPackage();
        EXPECT_EQ(RunProgram(c.arguments), 1);
        std::vector<std::string> asked;
        for (const forms::TDialogRequest& request : dialogs.Asked)
            asked.push_back(request.Text);
        EXPECT_EQ(asked, c.asked);
        if (!dialogs.Asked.empty() && dialogs.Asked.front().Text == kNeedsXP) {
            EXPECT_EQ(dialogs.Asked.front().Type, forms::mtWarning);
            EXPECT_EQ(dialogs.Asked.front().Buttons, forms::mbYesNo);
        } else if (!dialogs.Asked.empty()) {
            EXPECT_EQ(dialogs.Asked.front().Type, forms::mtError);
            EXPECT_EQ(dialogs.Asked.front().Buttons, forms::MsgDlgBtn(forms::mbOK));
        }
        const std::string log = AllLogged();
        for (const std::string& line : c.logged)
            EXPECT_EQ(TimesLogged(line), 1) << line << "\n" << log;
        for (const std::string& line : c.notLogged)
            EXPECT_EQ(TimesLogged(line), 0) << line << "\n" << log;
        // The mode's handler never ran.
        EXPECT_EQ(log.find("Starting application"), std::string::npos) << log;
    }
}

// Without a browser engine of version 5 or without MSXML the run ends with 1 and its log line;
// the message (for MSXML the offer to download it) only when not silent.
TEST_F(ProgramBlock, AMissingBrowserOrMsxmlEndsTheRun)
{
    const std::string msxmlQuestion =
        "The Microsoft XML Parser is a system component that is required by Quillfen.\r\n"
        "Would you like to download and install this component?\r\n\r\n"
        "Note: You will have to restart the installation program manually after installing this "
        "software.";
    ASSERT_TRUE(IsMsxmlAvailable());
    struct TCase {
        const char* name;
        bool browser;
        bool msxml;
        const char* arguments;
        std::optional<forms::TModalResult> answer;
        std::string asked;
        forms::TMsgDlgButtons buttons;
        const char* logged;
        const char* notLogged;
    };
    const TCase cases[] = {
        {"no browser", false, true, "/INSTALL", forms::mrOk, kNeedsIE,
         forms::MsgDlgBtn(forms::mbOK), kNoIE, kNoMsxml},
        {"no browser, silent", false, true, "/INSTALL /SILENT", std::nullopt, "", 0, kNoIE,
         kNoMsxml},
        {"no MSXML", true, false, "/INSTALL", forms::mrNo, msxmlQuestion, forms::mbYesNo, kNoMsxml,
         kNoIE},
        {"no MSXML, silent", true, false, "/INSTALL /SILENT", std::nullopt, "", 0, kNoMsxml, kNoIE},
        {"no MSXML, setup", true, false, "/SETUP", forms::mrNo, msxmlQuestion, forms::mbYesNo,
         kNoMsxml, kNoIE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        services_.Browser = c.browser;
        std::optional<TAbsentClass> absent;
        if (!c.msxml) {
            absent.emplace(kDomDocument);
            ASSERT_FALSE(IsMsxmlAvailable());
        }
        TDialogSeam dialogs;
        if (c.answer)
            dialogs.Answer(*c.answer);
        StartProgramPackage();
        EXPECT_EQ(RunProgram(c.arguments), 1);
        if (c.answer) {
            ASSERT_EQ(dialogs.Asked.size(), 1u);
            EXPECT_EQ(dialogs.Asked[0].Text, c.asked);
            EXPECT_EQ(dialogs.Asked[0].Type, forms::mtError);
            EXPECT_EQ(dialogs.Asked[0].Buttons, c.buttons);
        }
        const std::string log = AllLogged();
        EXPECT_EQ(TimesLogged(c.logged), 1) << log;
        EXPECT_EQ(TimesLogged(c.notLogged), 0) << log;
        EXPECT_EQ(log.find("Starting application"), std::string::npos) << log;
    }
    EXPECT_TRUE(IsMsxmlAvailable());
}

// A file registration that waits for a restart is no failure: the run ends with 0 and the
// end-of-run steps still follow (here the start of the service the run was asked for). A repair
// has no end-of-run steps.
TEST_F(ProgramBlock, ARegistrationWaitingForARestartStillEndsItsRun)
{
    static std::vector<std::string> started;
    const auto shell =
        rt::ScopedSeam(SetShellExecuteHook, [](const std::string&, const std::string& file,
                                               const std::string& parameters, int) {
            started.push_back(rt::ExtractFileName(file) + " " + parameters);
        });
    const std::string root = folder_ + "\\Root\\";
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    const std::string service = "NexoraService-" + brandingId_ + ".exe";
    WriteFileBytes(root + service, "MZ");
    WriteFileBytes(root + "NexoraStartup.lck", "");
    const struct {
        const char* arguments;
        const char* logged;
        std::vector<std::string> started;
    } cases[] = {
        {"/REGISTERFILES /SILENT /NOFINISHPAGE",
         "File registration aborted. System needs to be restarted.",
         {service + " /tray /NOREGLCKCHK /silentinstall"}},
        {"/REPAIR /SILENT /NOFINISHPAGE", "Application registration repair succeeded", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        started.clear();
        StartProgramPackage("[RegisterFiles]\r\n[RepairFileRegistration]\r\n");
        InstallerAppConfig().GlobalConfig().SetRootFolder(root);
        if (std::string(c.arguments).rfind("/REPAIR", 0) == 0)
            DeleteFileA((root + "NexoraStartup.lck").c_str());
        EXPECT_EQ(RunProgram(c.arguments), 0) << AllLogged();
        EXPECT_EQ(TimesLogged(c.logged), 1) << AllLogged();
        EXPECT_EQ(started, c.started);
    }
}

// An error that escapes after the run had reached a success (a silent file registration's 2, which
// would make the bootstrapper start the setup) still ends the run as a failure, logged, also as a
// file in the branding's error-log folder.
TEST_F(ProgramBlock, AnErrorAfterASuccessfulRunEndsWithOne)
{
    const std::string root = folder_ + "\\Root\\";
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    const std::string errorLogs = folder_ + "\\ErrorLogs\\";
    StartProgramPackage("[RegisterFiles]\r\n", errorLogs);
    InstallerAppConfig().GlobalConfig().SetRootFolder(root);
    services_.FailRelease = true;
    EXPECT_EQ(RunProgram("/REGISTERFILES /SILENT"), 1) << AllLogged();
    services_.FailRelease = false;
    EXPECT_EQ(TimesLogged("Installer error level changed to: 2"), 1) << AllLogged();
    const std::string logged = AllLogged();
    EXPECT_NE(logged.find("Unexpected error: "), std::string::npos) << logged;
    EXPECT_NE(logged.find("the application objects cannot be released"), std::string::npos)
        << logged;
    // Also where support looks for the files of fatal errors.
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((errorLogs + "ErrorLog*.err").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const std::string entry = ReadFileText(errorLogs + found.cFileName);
    EXPECT_NE(entry.find("the application objects cannot be released"), std::string::npos)
        << entry;
}

// A run whose folder lies on a drive that is not fixed, as the start step's check found it, ends
// with 1 before the mode's first step, whatever the mode, and its log (in the temporary folder,
// as nothing is written into the refused folder) names the folder, the cause and where to copy
// the setup; the repair never starts.
TEST_F(ProgramBlock, ARunFromADriveThatIsNotFixedEndsWithItsCause)
{
    StartProgramPackage();
    const std::string temp = folder_ + "\\Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    char savedTmp[MAX_PATH] = {};
    const bool hadTmp = GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH) != 0;
    SetEnvironmentVariableA("TMP", temp.c_str());
    struct TRestore {
        bool hadTmp;
        const char* savedTmp;
        ~TRestore()
        {
            ReleaseOwnFiles();
            SetEnvironmentVariableA("TMP", hadTmp ? savedTmp : nullptr);
        }
    } restore{hadTmp, savedTmp};
    const auto drives =
        rt::ScopedSeam(SetDriveTypeHook, [](const std::string&) { return UINT(DRIVE_REMOVABLE); });
    ASSERT_FALSE(HoldOwnFiles(false));
    const std::string folder = rt::WideToAnsi(OwnFilesRefusal().Folder);
    const std::string refused = rt::WideToAnsi(OwnFilesRefusal().Object);
    for (const char* arguments : {"/REPAIR", "/INSTALL /SILENT /SPACEREQUIRED=10"}) {
        SCOPED_TRACE(arguments);
        DeleteFileA((temp + "\\NexoraInstaller.log").c_str());
        EXPECT_EQ(RunProgram(arguments), 1);
        const std::string log = ReadFileText(temp + "\\NexoraInstaller.log");
        EXPECT_NE(log.find("The setup cannot run from " + folder +
                           ": it lies on a removable, CD or network drive, whose owners and rights "
                           "another computer's administrators gave (" +
                           refused +
                           "). Copy the setup to a folder on a fixed drive of this computer that "
                           "keeps rights on its files (NTFS), and run it from there."),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Starting file registration repair"), std::string::npos) << log;
        EXPECT_EQ(log.find("Starting application installation"), std::string::npos) << log;
    }
    DeleteFileA((temp + "\\NexoraInstaller.log").c_str());
    RemoveDirectoryA(temp.c_str());
}

// The error-log folder lies where the user's own programs can write: through a link at its place
// or on its way no folder and no file is made. The run ends as it would have.
TEST_F(ProgramBlock, AnEscapedErrorWritesNothingThroughALink)
{
    const std::string root = folder_ + "\\Root\\";
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    const std::string victim = folder_ + "\\Victim";
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    const std::string linked = folder_ + "\\Linked";
    ASSERT_TRUE(MakeHostLink(victim, linked)) << "no link of the host could be made";
    const auto victimEntries = [&victim] {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA((victim + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
                names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    };
    for (const std::string& errorLogs : {linked + "\\", linked + "\\ErrorLogs\\"}) {
        SCOPED_TRACE(errorLogs);
        StartProgramPackage("[RegisterFiles]\r\n", errorLogs);
        InstallerAppConfig().GlobalConfig().SetRootFolder(root);
        services_.FailRelease = true;
        EXPECT_EQ(RunProgram("/REGISTERFILES /SILENT"), 1) << AllLogged();
        services_.FailRelease = false;
        EXPECT_NE(AllLogged().find("Unexpected error: "), std::string::npos) << AllLogged();
        EXPECT_EQ(victimEntries(), std::vector<std::string>{});
    }
    RemoveHostLink(linked);
}

// The escaped-error file's name reads as free but cannot be made (a link to nothing, today's and
// tomorrow's, should the run pass midnight): the file goes under the next name; with no name to
// be made there is none, and the run ends as it would have, its log holding the error.
TEST_F(ProgramBlock, AnEscapedErrorFileTakesTheFirstNameItCanMake)
{
    const std::string root = folder_ + "\\Root\\";
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    const struct {
        const char* name;
        int refused;
        bool written;
    } cases[] = {{"its first name refused", 1, true},
                 {"every name refused", kNumberedNameTries, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string errorLogs = folder_ + "\\ErrorLogs" + std::to_string(++n) + "\\";
        ASSERT_TRUE(CreateDirectoryA(errorLogs.c_str(), nullptr));
        for (int day = 0; day < 2; ++day)
            ASSERT_TRUE(MakeHostLinksToNothingAtNumberedNames(
                errorLogs, "ErrorLog" + rt::FormatDateTime("yy-mm-dd", rt::Date() + day), ".err",
                c.refused));
        StartProgramPackage("[RegisterFiles]\r\n", errorLogs);
        InstallerAppConfig().GlobalConfig().SetRootFolder(root);
        services_.FailRelease = true;
        EXPECT_EQ(RunProgram("/REGISTERFILES /SILENT"), 1) << AllLogged();
        services_.FailRelease = false;
        EXPECT_NE(AllLogged().find("Unexpected error: "), std::string::npos) << AllLogged();
        ASSERT_TRUE(RemoveHostLinksIn(errorLogs, "ErrorLog*"));
        std::vector<std::string> written;
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA((errorLogs + "*.err").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                written.push_back(found.cFileName);
            while (FindNextFileA(search, &found));
            FindClose(search);
        }
        if (!c.written) {
            EXPECT_EQ(written, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].substr(written[0].size() - 7), "(1).err") << written[0];
        EXPECT_NE(
            ReadFileText(errorLogs + written[0]).find("the application objects cannot be released"),
            std::string::npos);
    }
}

// ---- repair and file registration ---------------------------------------------------------------

const char kRecordKey[] = "Software\\NexoraInstallerTests\\RegTargets";

// What the registration stand-in last recorded; empty when nothing was registered.
std::string RecordedDll()
{
    char value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, kRecordKey, "Dll", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

// An installation at root_ holding a copy of the registration stand-in, a package whose repair
// and registration sections register it, and the wizards recorded.
class RepairAndRegistration : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        RegDeleteTreeA(HKEY_CURRENT_USER, kRecordKey);
        root_ = folder_ + "\\Installed App\\";
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll").c_str(),
                              (root_ + "a.dll").c_str(), FALSE));
        SetInstallerServices(&services_);
        SetInstallerErrorLevel(0);
    }
    void TearDown() override
    {
        SetInstallerServices(nullptr);
        SetInstallerErrorLevel(0);
        RegDeleteTreeA(HKEY_CURRENT_USER, kRecordKey);
        InstallerRun::TearDown();
    }
    void Start(const std::string& repairCommand)
    {
        StartPackage(
            CoreValues(), {{"SShortApplicationName", "Quillfen"}},
            {{"InstallerCommands.ini", "[RepairFileRegistration]\r\n" + repairCommand +
                                           "\r\n[RegisterFiles]\r\nREGISTERDLL=a.dll\r\n"}});
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
        InstallerAppConfig().GlobalConfig().SetRootFolder(root_);
        RegDeleteTreeA(HKEY_CURRENT_USER, kRecordKey);
        SetInstallerErrorLevel(0);
    }

    TServices services_;
    std::string root_;
};

TEST_F(RepairAndRegistration, RepairRunsItsCommandsUnlessARestartIsPending)
{
    const std::string dll = ExpandPathName(root_) + "a.dll";
    struct TCase {
        const char* name;
        const char* command;
        bool restartPending;
        int level;
        const char* logged;
        std::string recorded;
    };
    const TCase cases[] = {
        {"registered", "REGISTERDLL=a.dll", false, 0, "Application registration repair succeeded",
         "registered " + dll},
        {"restart pending", "REGISTERDLL=a.dll", true, 1, "Application registration repair failed",
         ""},
        {"a command fails", "REGISTERDLL=missing.dll", false, 1,
         "Application registration repair failed", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.command);
        DeleteFileA((root_ + "NexoraStartup.lck").c_str());
        if (c.restartPending)
            WriteFileBytes(root_ + "NexoraStartup.lck", "");
        RepairApplicationRegistration();
        EXPECT_EQ(GetInstallerErrorLevel(), c.level);
        const std::string log = AllLogged();
        EXPECT_EQ(TimesLogged("Starting file registration repair"), 1) << log;
        EXPECT_EQ(TimesLogged(c.logged), 1) << log;
        EXPECT_EQ(log.find(c.level == 0 ? "repair failed" : "repair succeeded"), std::string::npos)
            << log;
        EXPECT_EQ(RecordedDll(), c.recorded);
    }
    EXPECT_TRUE(services_.Wizards.empty());
}

// A pending restart ends the file registration with one line and level 0: no wizard, nothing
// registered. Without it the silent registration does register (so the check above can fail).
TEST_F(RepairAndRegistration, FileRegistrationWaitsForThePendingRestart)
{
    const auto windowsXP = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                          TRunningWindowsVersion{OSVersionWindowsXP, true});
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "interactive");
        Start("REGISTERDLL=a.dll");
        InstallerInformation().SetSilent(silent);
        WriteFileBytes(root_ + "NexoraStartup.lck", "");
        RegisterApplicationFiles();
        EXPECT_EQ(GetInstallerErrorLevel(), 0);
        EXPECT_EQ(TimesLogged("File registration aborted. System needs to be restarted."), 1)
            << AllLogged();
        EXPECT_TRUE(services_.Wizards.empty());
        EXPECT_EQ(RecordedDll(), "");
    }
    DeleteFileA((root_ + "NexoraStartup.lck").c_str());
    Start("REGISTERDLL=a.dll");
    InstallerInformation().SetSilent(true);
    InstallerAppConfig().UserConfig().SetAppConfigured(true);
    RegisterApplicationFiles();
    EXPECT_EQ(GetInstallerErrorLevel(), 0) << AllLogged();
    EXPECT_EQ(RecordedDll(), "registered " + ExpandPathName(root_) + "a.dll");
}

// ---- the flows on a scratch installation
// ----------------------------------------------------------

// A setup package beside the running test program, the only place an install starts one from.
std::string PackageBesideTheProgram()
{
    char program[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, program, MAX_PATH) == 0)
        return {};
    const std::string package = rt::ExtractFilePath(program) + Unique("setup_") + ".exe";
    return CopyFileA(HelperPath().c_str(), package.c_str(), FALSE) ? package : std::string();
}

struct TRemoveFile {
    std::string path;
    ~TRemoveFile() { DeleteFileA(path.c_str()); }
};

class MainPathFlows : public TaskRun {
protected:
    void SetUp() override
    {
        TaskRun::SetUp();
        SetInstallerServices(&services_);
        SetInstallerErrorLevel(0);
        StartInstall();
    }
    void TearDown() override
    {
        SetInstallerServices(nullptr);
        SetInstallerErrorLevel(0);
        TaskRun::TearDown();
    }
    TServices services_;

    // A silent install of the package into Folder, with the record the install clears first set,
    // whose refusal before its first change the tests below look for: exit 1, the line logged
    // once, the record as it was and no wizard.
    void ExpectSilentInstallRefused(const std::string& Package, const std::string& Folder,
                                    const std::string& Logged)
    {
        StartInstall();
        services_.Wizards.clear();
        SetInstallerErrorLevel(0);
        InstallerAppConfig().GlobalConfig().SetMVR1xUninstalled(true);
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallerPath(Package);
        run.SetSilent(true);
        InstallApplication(ParseInstallerCommandLine(
            "setup.exe /INSTALL /SILENT /SPACEREQUIRED=10 \"/INSTALLFOLDER=" + Folder + "\""));
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_EQ(TimesLogged(Logged), 1) << AllLogged();
        EXPECT_TRUE(InstallerAppConfig().GlobalConfig().MVR1xUninstalled());
        EXPECT_TRUE(services_.Wizards.empty());
    }
};

// SPACEREQUIRED is a signed number of KB; below zero it asks for nothing.
TEST_F(MainPathFlows, ANegativeRequiredSpaceCountsAsNone)
{
    const struct {
        const char* value;
        int64_t space;
    } cases[] = {{"2048", 2048}, {"-5", 0}, {"-9223372036854775808", 0}, {"0", 0}};
    // The install starts only a setup package beside the running program: this test's.
    const std::string package = PackageBesideTheProgram();
    const TRemoveFile remove{package};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        StartInstall();
        services_.Wizards.clear();
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallerPath(package);
        run.SetRequiredSpace(77);
        InstallApplication(
            ParseInstallerCommandLine(std::string("setup.exe /INSTALL /SPACEREQUIRED=") + c.value));
        EXPECT_EQ(run.RequiredSpace(), c.space);
        EXPECT_EQ(services_.Wizards, std::vector<std::string>{"install"}) << AllLogged();
        EXPECT_EQ(GetInstallerErrorLevel(), 0);
    }
}

// A silent install into a folder behind a link, or holding one, is refused before its first change:
// the record the install clears first stays as it was, and no wizard or job runs.
TEST_F(MainPathFlows, AFolderTheInstallRefusesIsRefusedBeforeItsFirstChange)
{
    const std::string package = PackageBesideTheProgram();
    const TRemoveFile remove{package};
    const std::string elsewhere = folder_ + "\\Elsewhere";
    const std::vector<TLinkedFolderCase> cases = MakeLinkedFolderCases(folder_, "Link");
    ASSERT_FALSE(cases.empty());
    for (const TLinkedFolderCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Inside.empty()) {
            ASSERT_TRUE(MakeHostLink(elsewhere, c.Inside));
        }
        ExpectSilentInstallRefused(package, c.Folder, c.Logged);
        if (!c.Inside.empty()) {
            EXPECT_TRUE(RemoveHostLink(c.Inside));
        }
    }
    EXPECT_TRUE(RemoveHostLink(folder_ + "\\Link"));
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\Quillfen"));
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\Inner\\Quillfen"));
}

// A silent install into a folder the checks of its name refuse (on a drive that is not fixed, a
// network name) is refused with the install's own line before its first change, and so is one on
// a volume that keeps no rights on its files (the product's removal could not run from it), asked
// of the volume of its deepest existing level: the record the install clears first stays as it
// was, nothing is made and no wizard or job runs.
TEST_F(MainPathFlows, AFolderOnADriveOrVolumeThatKeepsNoRightsIsRefusedBeforeItsFirstChange)
{
    const std::string package = PackageBesideTheProgram();
    const TRemoveFile remove{package};
    const std::string missing = folder_ + "\\NotYet\\Quillfen";
    constexpr DWORD kFat = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    const struct {
        const char* name;
        std::string folder;
        UINT drive; // what drive Q: is
        DWORD flags;
        std::string logged;
    } cases[] = {
        {"a removable drive", "Q:\\Quillfen", DRIVE_REMOVABLE, FILE_PERSISTENT_ACLS,
         "Invalid installation folder: Q:\\Quillfen\\"},
        {"a network drive", "Q:\\Quillfen", DRIVE_REMOTE, FILE_PERSISTENT_ACLS,
         "Invalid installation folder: Q:\\Quillfen\\"},
        {"a network name", "\\\\server\\share\\Quillfen", DRIVE_REMOTE, FILE_PERSISTENT_ACLS,
         "Invalid installation folder: \\\\server\\share\\Quillfen\\"},
        {"a volume without rights", missing, DRIVE_FIXED, kFat,
         "The installation folder lies on a volume that keeps no rights on its files (such as "
         "FAT32 or exFAT), from which the installation could be neither repaired nor removed: " +
             missing + ". Pick a folder on a drive that keeps them (NTFS)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drives = rt::ScopedSeam(SetDriveTypeHook, [&](const std::string& root) {
            return rt::UpperCase(root) == "Q:\\" ? c.drive : GetDriveTypeA(root.c_str());
        });
        std::vector<std::wstring> asked;
        const auto volumes = rt::ScopedSeam(SetVolumeFlagsOverride, [&](const std::wstring& path) {
            asked.push_back(path);
            return std::optional<DWORD>(c.flags);
        });
        ExpectSilentInstallRefused(package, c.folder, c.logged);
        if (c.flags == kFat) {
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(rt::LowerCase(rt::WideToAnsi(asked.front())), rt::LowerCase(folder_));
        }
    }
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\NotYet"));
}

// The setup mode's refusals: without an installation it fails with code 0x0400 (and the error
// wizard when not silent); a pending restart or files still to be registered end it with one
// line and level 0, nothing shown.
TEST_F(MainPathFlows, SetupRefusesWithoutAnInstallationOrWithALockFile)
{
    const std::string gone = folder_ + "\\Gone\\";
    struct TCase {
        const char* name;
        std::string root;
        const char* lockFile;
        TInstallerState state;
        bool silent;
        int level;
        int code;
        std::string logged;
        std::vector<std::string> wizards;
    };
    const TCase cases[] = {
        {"nothing installed",
         "",
         nullptr,
         isSetup,
         false,
         1,
         kErrorSetupRootInvalid,
         "Cannot start setup. Invalid installation folder: (no installation found)",
         {"install error (no confirmation)"}},
        {"root folder gone, silent",
         gone,
         nullptr,
         isSetup,
         true,
         1,
         kErrorSetupRootInvalid,
         "Cannot start setup. Invalid installation folder: " + gone,
         {}},
        {"restart pending",
         app_,
         "NexoraStartup.lck",
         isSetup,
         false,
         0,
         0,
         "Cannot start setup. System must be restarted to complete the installation.",
         {}},
        {"restart pending, silent",
         app_,
         "NexoraStartup.lck",
         isSetup,
         true,
         0,
         0,
         "Cannot start setup. System must be restarted to complete the installation.",
         {}},
        {"files not registered",
         app_,
         "NexoraRegister.lck",
         isSetup,
         false,
         0,
         0,
         "Cannot start setup. Application files must be registered before allowing application "
         "to run.",
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartInstall();
        services_.Wizards.clear();
        SetInstallerErrorLevel(0);
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallerState(c.state);
        run.SetSilent(c.silent);
        run.SetSetupState(ssShowSetup);
        InstallerAppConfig().GlobalConfig().SetRootFolder(c.root);
        for (const char* name : {"NexoraStartup.lck", "NexoraRegister.lck"})
            DeleteFileA((app_ + name).c_str());
        if (c.lockFile != nullptr)
            WriteFileBytes(app_ + c.lockFile, "");
        RunSetup();
        EXPECT_EQ(GetInstallerErrorLevel(), c.level);
        EXPECT_EQ(run.ErrorCode(), c.code);
        EXPECT_EQ(TimesLogged(c.logged), 1) << AllLogged();
        EXPECT_EQ(TimesLogged("Starting application setup."), 0) << AllLogged();
        EXPECT_EQ(services_.Wizards, c.wizards);
    }
    // Files still to be registered do not stop the setup that follows their registration.
    StartInstall();
    services_.Wizards.clear();
    InstallerInformation().SetInstallerState(isRegister);
    InstallerAppConfig().GlobalConfig().SetRootFolder(app_);
    WriteFileBytes(app_ + "NexoraRegister.lck", "");
    RunSetup();
    EXPECT_EQ(TimesLogged("Starting application setup."), 1) << AllLogged();
    EXPECT_EQ(services_.Wizards, std::vector<std::string>{"setup"});
    DeleteFileA((app_ + "NexoraRegister.lck").c_str());
}

uint64_t freeBytes = 0;

// The silent install's refusals before any file is copied: a folder the user may not write to,
// a folder that cannot be made, a drive without the space. Each logs its line, ends with 1, and
// leaves the folder as it was and the run's installation folder unchanged.
TEST_F(MainPathFlows, SilentInstallRefusesAFolderItCannotUse)
{
    const std::string existing = folder_ + "\\Existing";
    ASSERT_TRUE(CreateDirectoryA(existing.c_str(), nullptr));
    const std::string file = folder_ + "\\file.txt";
    WriteFileBytes(file, "x");
    struct TCase {
        const char* name;
        std::string folder;
        bool writable;
        uint64_t freeKB;
        std::string logged;
    };
    const TCase cases[] = {
        {"no access rights", existing, false, 1 << 20,
         "Cannot install. User does not have access rights to: " + existing},
        {"invalid name", folder_ + "\\Bad|Name", true, 1 << 20,
         "Invalid installation folder: " + folder_ + "\\Bad|Name\\"},
        {"below a file", file + "\\Sub", true, 1 << 20,
         "The installation folder is a file, or lies below one: " + file},
        {"no space", folder_ + "\\New Target", true, 100, "Not enough disk space on C:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rt::UpperCase(folder_.substr(0, 2)), "C:");
        StartInstall();
        SetInstallerErrorLevel(0);
        TInstallerInformation& run = InstallerInformation();
        run.SetSilent(true);
        run.SetRequiredSpace(2048);
        const std::string before = run.InstallFolder();
        static bool writable;
        writable = c.writable;
        freeBytes = c.freeKB * 1024;
        const auto access =
            rt::ScopedSeam(SetWriteAccessHook, [](const std::string&) { return writable; });
        const auto disk =
            rt::ScopedSeam(SetDiskFreeSpaceHook, [](const std::string&, uint64_t& bytes) {
                bytes = freeBytes;
                return true;
            });
        SilentInstall(ParseInstallerCommandLine(
            "setup.exe /INSTALL /SILENT \"/INSTALLFOLDER=" + c.folder + "\""));
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_EQ(TimesLogged(c.logged), 1) << AllLogged();
        EXPECT_EQ(run.InstallFolder(), before);
        EXPECT_EQ(AllLogged().find("Silent install"), std::string::npos) << AllLogged();
    }
    // Nothing was made or left behind.
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\New Target"));
    EXPECT_TRUE(rt::DirectoryExists(existing));
    EXPECT_TRUE(RemoveDirectoryA(existing.c_str())) << "the refused folder is not empty";
}

// What the silent install's first check found is what its copy holds to. Another user of the
// machine acts after the check: makes the folder found missing (holding a file of theirs) or a
// level above it before the copy, or drops a file into the trial's folder while it exists (the
// trial cannot take it back). A file at the folder's name or at a level above is refused by the
// first check. Each ends with 1 and its own line, before the package starts: no Add/Remove entry,
// no record, their files as they were and nothing of the run's left in the scratch folder.
TEST_F(MainPathFlows, ASilentInstallHoldsToWhatItsFirstCheckFound)
{
    const std::string madeSince =
        "The installation folder was made by someone else after it was checked: ";
    const std::string notTakenBack =
        "The installation folder's trial could not take back the levels it made: ";
    const std::string isFile = "The installation folder is a file, or lies below one: ";
    struct TCase {
        const char* Name;
        // Below the case's own folder.
        std::string Folder, MadeAfterCheck, DroppedInTrial, File;
        // The line, naming a path below the case's folder.
        std::string Line, Named;
        // Reached the copy's preparation of the folder.
        bool Prepared;
    };
    const TCase cases[] = {
        {"the folder made after the check", "Quillfen", "Quillfen", "", "", madeSince, "Quillfen",
         true},
        {"a level above made after the check", "Apps\\Quillfen", "Apps", "", "", madeSince, "Apps",
         true},
        {"a file dropped into the trial's folder", "Quillfen", "", "Quillfen", "", notTakenBack,
         "Quillfen", false},
        {"a file at the folder's name", "Quillfen Target.dat", "", "", "Quillfen Target.dat",
         isFile, "Quillfen Target.dat", false},
        {"a file one level up", "Quillfen Target.dat\\Quillfen", "", "", "Quillfen Target.dat",
         isFile, "Quillfen Target.dat", false},
    };
    int round = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string base = folder_ + "\\Case " + std::to_string(++round) + "\\";
        ASSERT_TRUE(CreateDirectoryA(base.c_str(), nullptr));
        if (!c.File.empty())
            WriteFileBytes(base + c.File, "theirs");
        StartInstall();
        SetInstallerErrorLevel(0);
        InstallerAppConfig().GlobalConfig().SetRootFolder("");
        TInstallerInformation& run = InstallerInformation();
        run.SetSilent(true);
        run.ElevatedPrivileges = true;
        run.SetRequiredSpace(10);
        run.SetInstallerPath(SamplePackage());
        int prepared = 0;
        const auto other = rt::ScopedSeam(SetPrepareFolderHook, [&](const std::string&) {
            ++prepared;
            if (!c.MadeAfterCheck.empty()) {
                ASSERT_TRUE(ForceFolderExists(base + c.MadeAfterCheck));
                WriteFileBytes(base + c.MadeAfterCheck + "\\theirs.txt", "theirs");
            }
        });
        const auto trial =
            rt::ScopedSeam(SetTrialFolderHook, [&](const std::vector<std::wstring>& made) {
                if (!c.DroppedInTrial.empty() &&
                    rt::SameText(rt::WideToAnsi(made.back()), base + c.DroppedInTrial))
                    WriteFileBytes(base + c.DroppedInTrial + "\\theirs.txt", "theirs");
            });
        SilentInstall(ParseInstallerCommandLine(
            "setup.exe /INSTALL /SILENT \"/INSTALLFOLDER=" + base + c.Folder + "\""));
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_EQ(TimesLogged(c.Line + base + c.Named), 1) << AllLogged();
        EXPECT_EQ(prepared, c.Prepared ? 1 : 0);
        EXPECT_EQ(TimesLogged("File copy started"), 0) << AllLogged();
        EXPECT_EQ(TimesLogged("Silent install successful."), 0) << AllLogged();
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
        EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), "");
        // Only the other user's folder and file are there, as they left them.
        std::vector<std::string> tree;
        const std::function<void(const std::string&, const std::string&)> list =
            [&](const std::string& folder, const std::string& prefix) {
                ForEachFolderEntry(folder, [&](const std::string& name, bool isFolder) {
                    tree.push_back(prefix + name + (isFolder ? "\\" : ""));
                    if (isFolder)
                        list(folder + "\\" + name, prefix + name + "\\");
                });
            };
        list(rt::ExcludeTrailingBackslash(base), "");
        std::sort(tree.begin(), tree.end());
        const std::string theirs = !c.MadeAfterCheck.empty()   ? c.MadeAfterCheck
                                   : !c.DroppedInTrial.empty() ? c.DroppedInTrial
                                                               : "";
        const std::vector<std::string> expected =
            !c.File.empty() ? std::vector<std::string>{c.File}
                            : std::vector<std::string>{theirs + "\\", theirs + "\\theirs.txt"};
        EXPECT_EQ(tree, expected);
        for (const std::string& file : tree)
            if (file.back() != '\\') {
                EXPECT_EQ(ReadFileText(base + file), "theirs") << file;
            }
    }
}

// ---- stopping the application: "Yes, try again"
// ---------------------------------------------------

// Whether a class has a registered server: every class has one here; no Firefox runs.
class TProbes : public IApplicationStopperProbes {
public:
    bool IsFirefoxRunning() override { return false; }
    bool ComServerFileExists(const std::string&, int) override { return true; }
};

// The application installed in the scratch folder and running (its running event held by the
// test), its program file held open by a helper process, its service class the stand-in's,
// which records each close request.
class StopperRetry : public InstallerRun {
protected:
    static void SetUpTestSuite()
    {
        const std::string dll = std::string(NEXORA_STANDINS_BIN) + "\\NexoraApp.dll";
        registration_ = new nexoraapp::TNexoraAppRegistration(std::wstring(dll.begin(), dll.end()));
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(registration_->Registered());
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        InstallerRun::SetUp();
        SetApplicationStopperProbes(&probes_);
        runningEvent_ = Unique("NexoraRunning");
        callLog_ = folder_ + "\\calls.txt";
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", callLog_.c_str());
        StartPackage(CoreValues({{"NexoraRunningEventName", runningEvent_},
                                 {"ServiceClassID", "{9F7F0828-AD91-4C31-A471-BAE17772DDBA}"}}),
                     {{"SShortApplicationName", "Nexora"}});
        SetInstallerErrorLevel(0);
        exe_ = folder_ + "\\NexoraService-" + brandingId_ + ".exe";
        InstallerAppConfig().GlobalConfig().SetRootFolder(folder_ + "\\");
        ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\NexoraAppService.exe").c_str(),
                              exe_.c_str(), FALSE));
        running_ = CreateEventA(nullptr, TRUE, FALSE, runningEvent_.c_str());
        ASSERT_NE(running_, nullptr);
    }
    void TearDown() override
    {
        holder_.reset();
        if (running_ != nullptr)
            CloseHandle(running_);
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", nullptr);
        SetApplicationStopperProbes(nullptr);
        SetInstallerErrorLevel(0);
        InstallerRun::TearDown();
        CoUninitialize();
    }
    int CloseRequests() const
    {
        const std::string calls = ReadAll(callLog_);
        int count = 0;
        for (size_t at = calls.find("INexoraService.CloseNexoraService"); at != std::string::npos;
             at = calls.find("INexoraService.CloseNexoraService", at + 1))
            ++count;
        return count;
    }

    static nexoraapp::TNexoraAppRegistration* registration_;
    TProbes probes_;
    std::string runningEvent_, callLog_, exe_;
    HANDLE running_ = nullptr;
    std::unique_ptr<THelperProcess> holder_;
};

nexoraapp::TNexoraAppRegistration* StopperRetry::registration_ = nullptr;

// The first stopper form runs out while the file stays held; the user answers "Yes": the close
// request goes again, the program lets go of its file meanwhile, and the second stopper form
// sees it free: the stop succeeds, at level 0, without another question.
TEST_F(StopperRetry, YesAsksAgainAndTheNextWaitSucceeds)
{
    holder_ = StartReadyHelper("/lock=\"" + exe_ + "\" /sleep=60000");
    static std::vector<forms::TDialogRequest> asked;
    static std::unique_ptr<THelperProcess>* holder;
    asked.clear();
    holder = &holder_;
    const auto dialogs =
        rt::ScopedSeam(forms::SetDialogHook, forms::TDialogHook([](const forms::TDialogRequest& r) {
                           asked.push_back(r);
                           holder->reset();
                           return forms::TDialogAnswer{forms::mrYes, {}};
                       }));
    int stopperForms = 0;
    TFormScript script;
    // The first form is cut short; the second one closes by itself once the file is free.
    script.Then([] { return TFormScript::FindForm<TApplicationStopperFrm>() != nullptr; },
                [&stopperForms] {
                    ++stopperForms;
                    TApplicationStopperFrm* form = TFormScript::FindForm<TApplicationStopperFrm>();
                    form->ShutdownDelayTimer->SetEnabled(false);
                    form->Close();
                });
    script.Then(
        [] {
            TApplicationStopperFrm* form = TFormScript::FindForm<TApplicationStopperFrm>();
            return form != nullptr && form->ShutdownDelayTimer->Enabled();
        },
        [&stopperForms] { ++stopperForms; });
    EXPECT_TRUE(StopRunningApplication());
    EXPECT_EQ(stopperForms, 2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "Could not close Nexora.\r\nWould you like to try again?");
    EXPECT_EQ(asked[0].Type, forms::mtWarning);
    EXPECT_EQ(asked[0].Buttons, forms::mbYesNo);
    EXPECT_EQ(CloseRequests(), 2);
    EXPECT_EQ(GetInstallerErrorLevel(), 0);
    EXPECT_EQ(TimesLogged("Could not stop application in required delay."), 0);
    EXPECT_FALSE(IsFileLocked(exe_));
}

} // namespace

} // namespace mainpaths_test
