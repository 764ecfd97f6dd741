// What the process-wide branding decides: the error-log folder, the application's objects and the
// temporary-files clerk's key. The branding manager reads the package beside the running program,
// so the test program runs a copy of itself in a folder that holds the sample branding, with the
// error-log folder and the registry key parts made unique to this run.
#include "config/appcominstances.h"
#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "config/customconfigcache.h"
#include "config/errorlogfiles.h"
#include "config/tempfilesclerk.h"

#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "standins/nexoraapp/contract.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace appcom_branding_test {

namespace {

constexpr char kChildVariable[] = "NEXORA_APPCOM_BRANDED_CHILD";

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Replaces the value lines of a section text ("Name="text"" lines, CR LF).
void SetSectionValue(const std::string& file, const std::string& name, const std::string& value)
{
    std::string text = ReadAll(file);
    const std::string start = "\r\n" + name + "=\"";
    const size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << name;
    const size_t end = text.find("\r\n", at + start.size());
    text.replace(at, end - at, start + value + "\"");
    std::ofstream(file, std::ios::binary) << text;
}

std::string ReadRegistryString(const std::string& key, const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return "<none>";
    return value;
}

// Takes the pending deletions (no target) of paths below Folder off the machine's list, and
// gives their paths in order.
std::vector<std::string> TakePendingDeletions(const std::string& folder)
{
    std::vector<std::string> taken;
    std::vector<TPendingRename> kept;
    for (const TPendingRename& pending : ReadPendingRenamePairs()) {
        std::string source = pending.first;
        if (source.rfind("\\??\\", 0) == 0)
            source.erase(0, 4);
        if (pending.second.empty() && rt::AnsiSameText(source.substr(0, folder.size()), folder))
            taken.push_back(source);
        else
            kept.push_back(pending);
    }
    WritePendingRenamePairs(kept);
    return taken;
}

TEST(BrandedProcess, ErrorLogFolderObjectsAndClerkFollowTheBranding)
{
    const std::string tag = "NexoraAppComTest." + std::to_string(GetCurrentProcessId());
    const std::string folder = GetTempFolder() + tag;
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string temp = folder + "\\temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));

    ASSERT_TRUE(CopyFolder(std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding",
                           folder + "\\Branding", true));
    const std::string core = folder + "\\Branding\\ApplicationCore.ini";
    SetSectionValue(core, "NexoraErrorLogFolder", "%LocalAppData%\\" + tag + "\\ErrorLogs");
    SetSectionValue(core, "HighLevelRegistryKeyPart", "Software\\NexoraTests");
    SetSectionValue(core, "BrandingRegistryKeyPart", tag);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string child = folder + "\\brandedchild.exe";
    ASSERT_TRUE(CopyFileA(program, child.c_str(), FALSE));

    const nexoraapp::TNexoraAppRegistration registration(
        rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName);
    ASSERT_TRUE(registration.Registered());
    const std::string calls = folder + "\\calls.log";
    char oldTmp[MAX_PATH * 2] = {};
    const DWORD oldTmpLength = GetEnvironmentVariableA("TMP", oldTmp, sizeof(oldTmp));
    SetEnvironmentVariableA("TMP", (temp + "\\").c_str());
    SetEnvironmentVariableA(kChildVariable, tag.c_str());
    SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(calls).c_str());
    const std::string data = folder + "\\Quillfen Data";
    const std::string cache = data + "\\CustomConfigCache";
    for (const std::string& sub : {cache, cache + "\\Views", cache + "\\Views\\Old",
                                   cache + "\\Views-2"}) {
        ASSERT_TRUE(ForceFolderExists(sub));
        std::ofstream(sub + "\\settings.xml") << "<Settings/>";
    }
    SetFileAttributesA((cache + "\\Views\\Old").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((cache + "\\Views\\settings.xml").c_str(), FILE_ATTRIBUTE_READONLY);
    std::ofstream(cache + "\\Views\\held.dat") << "in use";
    // The cache is moved aside as a whole first; a file held open there stays: below the user's
    // own folders nothing is put off to the restart, which would find the name again.
    SetEnvironmentVariableW(nexoraapp::kDataFolderVariable, rt::AnsiToWide(data).c_str());

    const std::string output = folder + "\\output.txt";
    const std::string held = data + "\\Temp_CustomConfigCache\\Views\\held.dat";
    HANDLE holder = CreateFileA((cache + "\\Views\\held.dat").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const int code =
        RunChildProcess("\"" + child + "\" --gtest_filter=BrandedProcess.Child", output);
    CloseHandle(holder);

    SetEnvironmentVariableA("TMP",
                            oldTmpLength > 0 && oldTmpLength < sizeof(oldTmp) ? oldTmp : nullptr);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
    SetEnvironmentVariableW(nexoraapp::kDataFolderVariable, nullptr);

    EXPECT_EQ(code, 0) << ReadAll(output);
    // The clerk of the ended run removed its file and its record at its end.
    const std::string clerkKey =
        "Software\\NexoraTests\\" + tag + "\\User\\TempFiles\\brandedchild.exe";
    EXPECT_FALSE(Exists(temp + "\\nx0000.tmp"));
    EXPECT_EQ(ReadRegistryString(clerkKey, "ActiveFiles"), "<none>");
    std::ifstream log(calls);
    std::string line;
    int dataFolderCalls = 0;
    while (std::getline(log, line))
        dataFolderCalls += line.rfind("INexoraConfiguration.GetDataFolder", 0) == 0;
    // Once for the child's own check, once for each cache deletion.
    EXPECT_EQ(dataFolderCalls, 5);

    // The cache went but for the held file and the folders above it, which stay as they are.
    EXPECT_FALSE(Exists(cache));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Exists(data + "\\Temp_CustomConfigCache\\Views"));
    EXPECT_FALSE(Exists(data + "\\Temp_CustomConfigCache\\settings.xml"));
    EXPECT_FALSE(Exists(data + "\\Temp_CustomConfigCache\\Views-2"));
    EXPECT_FALSE(Exists(data + "\\Temp_CustomConfigCache\\Views\\Old"));
    EXPECT_FALSE(Exists(data + "\\Temp_CustomConfigCache\\Views\\settings.xml"));
    const std::vector<std::string> pending = TakePendingDeletions(folder);
    EXPECT_EQ(pending, std::vector<std::string>{});

    RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\NexoraTests\\" + tag).c_str());
    RemoveTree(GetShellFolderPath(sfAppData, false) + "\\" + tag);
    RemoveTree(GetLocalAppDataFolder() + "\\" + tag);
    RemoveTree(folder);
}

// The child of the test above.
TEST(BrandedProcess, Child)
{
    const std::string tag = Variable(kChildVariable);
    if (tag.empty())
        GTEST_SKIP() << "runs in the child process of the test above";
    rt::TComInitGuard com;

    // The error-log folder: the placeholder in mixed case is expanded, a backslash ends it.
    const std::string local = GetLocalAppDataFolder();
    const std::string logs = local + "\\" + tag + "\\ErrorLogs\\";
    EXPECT_EQ(GetErrorLogFolder(), logs);
    rt::TStringList files;
    EXPECT_FALSE(ListErrorLogFiles(files));
    ASSERT_TRUE(ForceFolderExists(logs));
    for (const char* name : {"ErrorLog20240131.err", "ErrorLog7.err", "Other.err", "ErrorLog.txt"})
        std::ofstream(logs + name) << "report";
    SetFileAttributesA((logs + "ErrorLog7.err").c_str(), FILE_ATTRIBUTE_HIDDEN);
    files.Add("kept");
    EXPECT_TRUE(ListErrorLogFiles(files));
    std::vector<std::string> listed;
    for (int i = 0; i < files.Count(); ++i)
        listed.push_back(files.Strings(i));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{logs + "ErrorLog20240131.err",
                                                logs + "ErrorLog7.err", "kept"}));
    DeleteErrorLogFiles();
    EXPECT_FALSE(Exists(logs + "ErrorLog20240131.err"));
    EXPECT_FALSE(Exists(logs + "ErrorLog7.err"));
    EXPECT_TRUE(Exists(logs + "Other.err"));
    EXPECT_FALSE(ListErrorLogFiles(files));
    DeleteFileA((logs + "Other.err").c_str());
    DeleteFileA((logs + "ErrorLog.txt").c_str());
    RemoveEmptyErrorLogFolders();
    EXPECT_FALSE(Exists(local + "\\" + tag));
    EXPECT_TRUE(Exists(local));

    // The user's folder above the error-log folder made a link to someone else's folder: what the
    // names find there stays, the error-log file and, once emptied, the folder as well.
    const std::string victim = GetTempFolder() + "victim";
    ASSERT_TRUE(ForceFolderExists(victim + "\\ErrorLogs\\deep"));
    const std::vector<std::string> victims = {victim + "\\ErrorLogs\\ErrorLog01.err",
                                              victim + "\\ErrorLogs\\precious.txt",
                                              victim + "\\ErrorLogs\\deep\\also-precious.txt"};
    for (const std::string& file : victims)
        std::ofstream(file) << "precious";
    ASSERT_TRUE(installertest::MakeHostLink(victim, local + "\\" + tag));
    DeleteErrorLogFiles();
    RemoveEmptyErrorLogFolders();
    for (const std::string& file : victims)
        EXPECT_TRUE(Exists(file)) << file;
    for (const std::string& file : victims)
        DeleteFileA(file.c_str());
    RemoveDirectoryA((victim + "\\ErrorLogs\\deep").c_str());
    RemoveEmptyErrorLogFolders();
    EXPECT_TRUE(Exists(victim + "\\ErrorLogs"));
    installertest::RemoveHostLink(local + "\\" + tag);

    // The application's objects from the branding's ProgIDs.
    const std::wstring data = GetNexoraDataFolder(CreateNexoraApplicationObject().Get());
    EXPECT_EQ(data.substr(data.size() - 14), L"\\Quillfen Data");
    EXPECT_TRUE(CreatePluginHelperObject());

    // The kept objects: one of each until released; a server that no longer answers the probe
    // gets a new object.
    rt::ComPtr<INexora> first;
    rt::ComPtr<INexora> again;
    EXPECT_FALSE(GetNexoraApplicationObjectEx(first, false));
    EXPECT_FALSE(first);
    ASSERT_TRUE(GetNexoraApplicationObject(first));
    ASSERT_TRUE(GetNexoraApplicationObjectEx(again, false));
    EXPECT_EQ(first.Get(), again.Get());
    {
        nexoraapp::TNexoraAppControl control(
            rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName);
        ASSERT_TRUE(control.Loaded());
        control.FailCall(1, RPC_E_DISCONNECTED);
        ASSERT_TRUE(GetNexoraApplicationObject(again));
        EXPECT_NE(first.Get(), again.Get());
    }
    EXPECT_EQ(GetPluginHelperObject().Get(), GetPluginHelperObject().Get());
    ReleaseNexoraObjects();
    EXPECT_FALSE(GetNexoraApplicationObjectEx(again, false));

    // Hidden search categories: comma text, any letter case.
    GetAppConfig()->GPOEnabledUserConfig().SetGPOHiddenSearchCategories("Web,email,\"Local Files\"");
    EXPECT_TRUE(IsSearchCategoryHiddenByPolicy("Email"));
    EXPECT_TRUE(IsSearchCategoryHiddenByPolicy("local files"));
    EXPECT_FALSE(IsSearchCategoryHiddenByPolicy("Local"));

    // The custom-configuration cache below the data folder (prepared by the parent).
    // A file the parent holds there stays, so the deletion fails; the rest is gone.
    EXPECT_EQ(DeleteCustomConfigCache(false), E_FAIL);
    EXPECT_EQ(DeleteCustomConfigCache(false), E_FAIL); // gone now

    // A data folder reached through a link, one level above the cache or two: the cache the names
    // find is someone else's and is neither renamed nor deleted.
    const std::string elsewhere = GetTempFolder() + "elsewhere";
    for (const std::string& data : {elsewhere, elsewhere + "\\inner"}) {
        ASSERT_TRUE(ForceFolderExists(data + "\\CustomConfigCache"));
        std::ofstream(data + "\\CustomConfigCache\\settings.xml") << "<Settings/>";
    }
    const std::string linked = GetTempFolder() + "linked";
    ASSERT_TRUE(installertest::MakeHostLink(elsewhere, linked));
    for (const char* inner : {"", "\\inner"}) {
        SCOPED_TRACE(inner);
        SetEnvironmentVariableW(nexoraapp::kDataFolderVariable,
                                rt::AnsiToWide(linked + inner).c_str());
        EXPECT_EQ(DeleteCustomConfigCache(false), E_FAIL);
        EXPECT_TRUE(Exists(elsewhere + inner + "\\CustomConfigCache\\settings.xml"));
        EXPECT_FALSE(Exists(elsewhere + inner + "\\Temp_CustomConfigCache"));
    }
    installertest::RemoveHostLink(linked);

    // The clerk keeps its records under the branding's key for this program.
    TTempFilesClerk& clerk = GetTempFilesClerk();
    ASSERT_TRUE(clerk.IsBound());
    EXPECT_EQ(&clerk, &GetTempFilesClerkInstance());
    const std::string file = clerk.CreateTempFile("nx", ".tmp");
    EXPECT_EQ(file, GetTempFolder() + "nx0000.tmp");
    EXPECT_EQ(
        ReadRegistryString("Software\\NexoraTests\\" + tag + "\\User\\TempFiles\\brandedchild.exe",
                           "ActiveFiles"),
        "nx0000.tmp");
    // The end of the process frees the clerk, which cleans once more (checked by the parent).
    DoneTempFilesClerk();
}

} // namespace

}  // namespace appcom_branding_test
