// A scratch installation for the install and uninstall tasks: machine and user keys redirected to
// scratch keys, the shell's Programs, Desktop and application-data folders in the scratch folder,
// the desktop-search stand-in registered for the application's COM object, and recording doubles
// of the setup wizard's integration, the live-content engine and the MAPI registrar.
#pragma once

#include "config/appconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerintegration.h"
#include "installer/run/installplan.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "standins/nexoraapp/contract.h"
#include "tests/installer/installerfixture.h"

#include <objbase.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace installertest {

inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr const char* kUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class TRecordingIntegration : public IInstallerIntegration {
public:
    void ShutdownDeskband(bool) override { Calls.push_back("ShutdownDeskband"); }
    void RegisterSearchProtocolHandler() override
    {
        Calls.push_back("Register");
        if (!Failure.empty())
            throw EWindowsSearchProtocolHandlerException(Failure);
    }
    void UnregisterSearchProtocolHandler() override { Calls.push_back("Unregister"); }
    bool Called(const std::string& call) const
    {
        for (const std::string& c : Calls)
            if (c == call)
                return true;
        return false;
    }
    std::vector<std::string> Calls;
    std::string Failure;
};

class TRecordingRepositoryDeleter : public IRepositoryDeleter {
public:
    TRepositoryDeletion DeleteRepository() override
    {
        ++Calls;
        return Result;
    }
    TRepositoryDeletion Result = rdDeleted;
    int Calls = 0;
};

class TRecordingMapi : public IMapiApplicationRegistrar {
public:
    bool RegisterMapiApplication(const std::string& ExeFileName) override
    {
        Names.push_back(ExeFileName);
        return true;
    }
    std::vector<std::string> Names;
};

inline std::wstring WideText(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The sample application's setup package, built by the project.
inline std::string SamplePackage()
{
    char path[MAX_PATH] = {};
    GetEnvironmentVariableA("NEXORA_SAMPLE_PACKAGE", path, MAX_PATH);
    return path;
}

inline std::string ReadFileText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

inline bool KeyExists(HKEY root, const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

inline std::string ReadText(HKEY root, const std::string& key, const std::string& name)
{
    char buffer[2048] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return buffer;
}

inline void WriteText(HKEY root, const std::string& key, const std::string& name,
                      const std::string& value)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
}

// Every folder and file below the folder, one line each ("sub\\" for a folder, a file with its
// size), sorted; names in the skip list are left out at the top level.
inline std::vector<std::string> FolderSnapshot(const std::string& folder,
                                               const std::vector<std::string>& skip = {},
                                               const std::string& prefix = "")
{
    std::vector<std::string> lines;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return lines;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == ".." || std::find(skip.begin(), skip.end(), name) != skip.end())
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            lines.push_back(prefix + name + "\\");
            for (const std::string& inner :
                 FolderSnapshot(folder + "\\" + name, {}, prefix + name + "\\"))
                lines.push_back(inner);
        } else {
            lines.push_back(prefix + name + " (" + std::to_string(found.nFileSizeLow) + ")");
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every key and value below the key, one line each (a value with its type and bytes), sorted.
inline std::vector<std::string> RegistrySnapshot(HKEY root, const std::string& key)
{
    std::vector<std::string> lines;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return lines;
    lines.push_back(key + "\\");
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameSize = sizeof(name);
        BYTE data[65536];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueA(handle, i, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS)
            break;
        std::string line = key + "\\:" + name + " " + std::to_string(type) + " ";
        for (DWORD b = 0; b < dataSize; ++b)
            line += rt::Format("%.2x", {static_cast<int>(data[b])});
        lines.push_back(line);
    }
    std::vector<std::string> subKeys;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyExA(handle, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        subKeys.push_back(name);
    }
    RegCloseKey(handle);
    for (const std::string& sub : subKeys)
        for (const std::string& inner : RegistrySnapshot(root, key + "\\" + sub))
            lines.push_back(inner);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of one snapshot that the other lacks, for a failure's message.
inline std::string SnapshotDifference(const std::vector<std::string>& before,
                                      const std::vector<std::string>& after)
{
    std::string text;
    for (const std::string& line : after)
        if (!std::binary_search(before.begin(), before.end(), line))
            text += "\n  + " + line;
    for (const std::string& line : before)
        if (!std::binary_search(after.begin(), after.end(), line))
            text += "\n  - " + line;
    return text;
}

class TaskRun : public InstallerRun {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(
            WideText(std::string(NEXORA_STANDINS_BIN) + "\\NexoraApp.dll"));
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
        redirect_.emplace(UniqueTestKey());
        programs_ = folder_ + "\\Programs";
        desktop_ = folder_ + "\\Desktop";
        localAppData_ = folder_ + "\\LocalAppData";
        appData_ = folder_ + "\\AppData";
        for (const std::string& f : {programs_, desktop_, localAppData_, appData_})
            ASSERT_TRUE(ForceFolderExists(f));
        WriteText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs", programs_);
        WriteText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Desktop", desktop_);
        WriteText(HKEY_CURRENT_USER, kShellFoldersKey, "Local AppData", localAppData_);
        WriteText(HKEY_CURRENT_USER, kShellFoldersKey, "AppData", appData_);
        // The long name has a blank, so the system gives it a short form as well.
        app_ = folder_ + "\\Quillfen Application\\";
        ASSERT_TRUE(ForceFolderExists(app_));
        dataFolder_ = localAppData_ + "\\Quillfen\\QuillfenSearch\\UserData";
        ASSERT_TRUE(ForceFolderExists(dataFolder_));
        SetEnvironmentVariableA("NEXORAAPP_DATAFOLDER", dataFolder_.c_str());
        callLog_ = folder_ + "\\calls.txt";
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", callLog_.c_str());
        installerConfig_ = {{"CreateAddRemoveEntry", "-1"},
                            {"CreateDesktopShortcut", "-1"},
                            {"CreateStartMenuShortcut", "-1"},
                            {"UseWindowsSearchIntegration", "-1"}};
        SetInstallerIntegration(&integration_);
        SetMapiApplicationRegistrar(&mapi_);
    }

    void TearDown() override
    {
        SetInstallerIntegration(nullptr);
        SetRepositoryDeleter(nullptr);
        SetMapiApplicationRegistrar(nullptr);
        SetEnvironmentVariableA("NEXORAAPP_DATAFOLDER", nullptr);
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", nullptr);
        redirect_.reset();
        ClearPendingOperationsBelow(folder_ + "\\");
        InstallerRun::TearDown();
        CoUninitialize();
    }

    // Takes the delayed operations of the scratch folder off the machine's list again.
    static void ClearPendingOperationsBelow(const std::string& folder)
    {
        const char* key = "System\\CurrentControlSet\\Control\\Session Manager";
        std::vector<char> buffer(1 << 20);
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegGetValueA(HKEY_LOCAL_MACHINE, key, "PendingFileRenameOperations",
                         RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
            return;
        std::vector<std::string> entries;
        for (const char* p = buffer.data(); p < buffer.data() + size;) {
            const std::string entry = p;
            entries.push_back(entry);
            p += entry.size() + 1;
        }
        // Pairs of source and target; the list ends with an empty text.
        const std::string needle = rt::LowerCase(folder);
        std::string kept;
        bool changed = false;
        for (size_t i = 0; i + 1 < entries.size(); i += 2) {
            if (entries[i].empty() && entries[i + 1].empty())
                break;
            if (rt::LowerCase(entries[i]).find(needle) != std::string::npos) {
                changed = true;
                continue;
            }
            kept += entries[i] + '\0' + entries[i + 1] + '\0';
        }
        if (!changed)
            return;
        HKEY handle = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
            return;
        if (kept.empty()) {
            RegDeleteValueA(handle, "PendingFileRenameOperations");
        } else {
            kept += '\0';
            RegSetValueExA(handle, "PendingFileRenameOperations", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(kept.data()),
                           static_cast<DWORD>(kept.size()));
        }
        RegCloseKey(handle);
    }

    TValues AppValues(const TValues& values = {}) const
    {
        TValues all = {{"WindowsAddRemoveProgramID", "Nx" + brandingId_},
                       {"StartMenuSubFolder", "Quillfen Desktop Search"},
                       {"NexoraKernelClassID", "QuillfenSearch.Kernel"},
                       {"ApplicationDataBaseLocation", "Quillfen\\QuillfenSearch"},
                       {"FileRepositoryUpdateBaseFolder", "LiveContentUpdates"}};
        for (const auto& [name, value] : values)
            all[name] = value;
        return CoreValues(all);
    }

    static TValues Texts()
    {
        return {{"SShortApplicationName", "Quillfen"},
                {"WindowsAddRemoveEntry_DisplayName", "Quillfen Desktop Search"},
                {"WindowsAddRemoveEntry_Publisher", "Quillfen Ltd"},
                {"WindowsAddRemoveEntry_InfoAboutURL", "http://quillfen.example/"},
                {"StartMenuShortcut_DisplayName", "Quillfen Search"},
                {"DesktopShortcut_DisplayName", "Quillfen Desktop"}};
    }

    // A run on the package whose installer commands are Commands, installing into app_ (given
    // in its short form) with the application's program in place.
    void StartInstall(const TValues& values = {}, const std::string& commands = {},
                      bool shortForm = true)
    {
        StartPackage(AppValues(values), Texts(), {{"InstallerCommands.ini", commands}});
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
        std::string folder = app_;
        if (shortForm) {
            folder = GetShortPathNameStr(app_);
            ASSERT_FALSE(folder.empty());
        }
        InstallerInformation().SetInstallFolder(folder);
        WriteFileBytes(app_ + "Nexora-" + brandingId_ + ".exe", "MZ");
    }

    // What the tasks are handed: the plan of the run as the record holds it now.
    static TInstallPlan Plan() { return MakeInstallPlan(InstallerInformation()); }

    std::string StartMenuLink() const
    {
        return programs_ + "\\Quillfen Desktop Search\\Quillfen Search.lnk";
    }
    std::string DesktopLink() const { return desktop_ + "\\Quillfen Desktop.lnk"; }
    std::string EntryKey() const { return kUninstallKey + ("Nx" + brandingId_); }
    std::string Target() const { return app_ + "Nexora-" + brandingId_ + ".exe"; }

    static nexoraapp::TNexoraAppRegistration* registration_;
    std::optional<TRegistryRedirect> redirect_;
    TRecordingIntegration integration_;
    TRecordingMapi mapi_;
    std::string programs_, desktop_, localAppData_, appData_, app_, dataFolder_, callLog_;
};

inline nexoraapp::TNexoraAppRegistration* TaskRun::registration_ = nullptr;

} // namespace installertest
