// The installer's own installation report: the program's services send it through the
// process-wide reporting manager and update controller, made from a branding beside the
// program, to a loopback reporting server. It runs in a child process of its own, since both are
// made once per process.
#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/cmdline.h"
#include "programs/installer/programservices.h"
#include "tests/brandingpackage.h"
#include "tests/network/networktest.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace installreport_test {

namespace {

const char* const Kernel = "{C0000000-0000-0000-0000-00000000000C}";

std::string Section(const std::string& name, const std::string& lines)
{
    return "[" + name + "]\r\n" + lines;
}

} // namespace

TEST(InstallReport, TheInstallersReportCarriesTheSystemVersion)
{
    TTestHttpServer server;
    const std::string keyParts = UniqueTestKey();
    const std::string brandingPart = "IR" + std::to_string(GetCurrentProcessId());
    const std::string store = keyParts + "\\Store";
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "installreport_" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string core;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HighLevelRegistryKeyPart", keyParts},
             {"BrandingRegistryKeyPart", brandingPart},
             {"GlobalNexoraConfigKeyLocation", "Global"},
             {"UserNexoraConfigKey", "User"},
             {"BrandingID", "BRAND7"},
             {"NexoraKernelClassID", Kernel},
             {"SoftwareUpdaterConfigKeyLocation", "Global\\System"},
             {"SoftwareUpdaterConfigKeyBase", store},
             {"GPOSoftwareUpdaterConfigKeyLocation", keyParts + "\\Policy"},
             {"SUDUsageReportingEnabled", "-1"},
             {"SUDUserActivationReporting", "-1"},
             {"SUDReportingPage", "report.aspx"},
             {"SUDReportingAdress", server.Url("/")},
         })
        core += name + "=\"" + value + "\"\r\n";
    WriteBrandingFolder(
        folder,
        {{"ApplicationCore.ini", Section("ApplicationCore", core)},
         {"Config.ini", Section("Config", "")},
         {"DynamicButtons.ini", Section("DynamicButtons", "")},
         {"InstallerConfig.ini", Section("InstallerConfig", "")},
         {"ResourceStrings.txt",
          Utf16(L"SoftwareUpdaterDefaultUpdateAddress=\"" + rt::AnsiToWide(server.Url("/files/")) +
                L"\"\r\nSoftwareUpdaterDefaultUpdateFile=\"info.ruf\"\r\n")}});
    // The installed application whose update source the controller registers.
    rt::TRegKey system;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (store + "\\kernel\\System").c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, system.Put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(system.Get(), "AppId", 0, REG_SZ, reinterpret_cast<const BYTE*>(Kernel),
                   static_cast<DWORD>(strlen(Kernel) + 1));
    const DWORD build = 100;
    RegSetValueExA(system.Get(), "BuildNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&build),
                   sizeof build);
    system = rt::TRegKey();

    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string child = folder + "\\child.exe";
    ASSERT_TRUE(CopyFileA(program, child.c_str(), FALSE));
    const std::string output = folder + "\\output.txt";
    const int code = RunChildProcess(
        "\"" + child + "\" --gtest_filter=InstallReport.Child /REPORTCHILD", output);
    EXPECT_EQ(code, 0) << ReadAll(output);

    const std::vector<TTestHttpRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty()) << ReadAll(output);
    EXPECT_EQ(requests[0].path, "/report.aspx");
    EXPECT_NE(requests[0].target.find("&osp=2&osv=6.1.7601&"), std::string::npos)
        << requests[0].target;
    EXPECT_NE(requests[0].target.find("m=unknown%20install%20id&"), std::string::npos)
        << requests[0].target;

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        RegDeleteTreeA(root, keyParts.c_str());
    wchar_t appData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        RemoveTree(rt::WideToAnsi(appData) + "\\" + brandingPart);
    RemoveTree(folder);
}

// The child: the program's services send the report and wait for the check that carries it.
TEST(InstallReport, Child)
{
    std::string value;
    if (FindCommandLineSwitch("REPORTCHILD", value) == 0)
        GTEST_SKIP() << "runs in the child process of TheInstallersReportCarriesTheSystemVersion";
    InitBrandingManagerLock();
    InitAppConfigLock();
    TComScope com;
    ASSERT_TRUE(IsBrandingLoaded());
    TProgramServices services;
    services.SendInstallReport();
}

} // namespace installreport_test
