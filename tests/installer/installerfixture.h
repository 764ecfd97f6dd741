// A scratch run of the installer engine: a folder of its own, a branding package built there
// from the values a test names, and a fresh run record that reads that package.
#pragma once

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "runtime/core/seam.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#ifndef NEXORA_STANDINS_BIN
#error "NEXORA_STANDINS_BIN names the folder of the stand-in programs"
#endif

namespace installertest {

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    SHCreateDirectoryExA(nullptr, path.substr(0, path.rfind('\\')).c_str(), nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Little-endian UTF-16 with its byte-order mark, as the package's text tables are stored.
inline std::string Utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

inline std::string Unique(const std::string& prefix)
{
    static int counter = 0;
    return prefix + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

inline std::string TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return temp;
}

inline std::string HelperPath()
{
    return std::string(NEXORA_STANDINS_BIN) + "\\installhelper.exe";
}

using TValues = std::map<std::string, std::string>;

class InstallerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        brandingId_ = Unique("InstTest");
        folder_ = TempFolder() + Unique("inst_");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        keyRoot_ = "Software\\NexoraInstallerTests\\" + brandingId_;
    }

    void TearDown() override
    {
        Finish();
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            RegDeleteTreeA(root, keyRoot_.c_str());
            RegDeleteKeyA(root, "Software\\NexoraInstallerTests");
        }
        RemoveTree(folder_);
    }

    // Ends the run: no log beside the program, events closed, the package released.
    void Finish()
    {
        if (started_) {
            InstallerInformation().WriteLogBesideProgram = false;
            FreeInstallerInformation();
        }
        DoneInstallerEvents();
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        started_ = false;
    }

    // The values every package of these tests has, changed or added to by values.
    TValues CoreValues(const TValues& values = {}) const
    {
        TValues core = {
            {"BrandingID", brandingId_},
            {"HighLevelRegistryKeyPart", "Software\\NexoraInstallerTests"},
            {"BrandingRegistryKeyPart", brandingId_},
            {"GlobalNexoraConfigKeyLocation", "Global"},
            {"UserNexoraConfigKey", "User"},
            {"NexoraInstallerEventName", brandingId_ + "_Installer"},
            {"NexoraInstallerUpgradeEventName", brandingId_ + "_Upgrade"},
            {"ApplicationExeName", "Nexora-" + brandingId_ + ".exe"},
            {"NexoraServiceExeName", "NexoraService-" + brandingId_ + ".exe"},
        };
        for (const auto& [name, value] : values)
            core[name] = value;
        return core;
    }

    // Builds the package in the scratch folder and starts a run on it.
    void StartPackage(const TValues& core, const TValues& resourceStrings = {},
                      const std::map<std::string, std::string>& installerFiles = {})
    {
        Finish();
        const std::string package = folder_ + "\\Branding\\";
        RemoveTree(folder_ + "\\Branding");
        std::string lines = "[ApplicationCore]\r\n";
        for (const auto& [name, value] : core)
            lines += name + "=\"" + value + "\"\r\n";
        WriteFileBytes(package + "ApplicationCore.ini", lines);
        WriteFileBytes(package + "Config.ini", "[Config]\r\n");
        WriteFileBytes(package + "DynamicButtons.ini", "[DynamicButtons]\r\n");
        std::string switches = "[InstallerConfig]\r\n";
        for (const auto& [name, value] : installerConfig_)
            switches += name + "=\"" + value + "\"\r\n";
        WriteFileBytes(package + "InstallerConfig.ini", switches);
        std::string strings;
        for (const auto& [name, value] : resourceStrings)
            strings += name + "=\"" + value + "\"\r\n";
        WriteFileBytes(package + "ResourceStrings.txt", Utf16(strings));
        for (const auto& [name, bytes] : installerFiles)
            WriteFileBytes(package + "Installer\\" + name, bytes);
        branding_ = TBrandingManager::CreateForBuild(folder_, "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded());
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
        started_ = true;
        InstallerInformation();
    }

    void StartRun(const TValues& values = {}) { StartPackage(CoreValues(values)); }

    static bool LogHas(const std::string& text)
    {
        for (const std::string& line : InstallerInformation().PendingLogLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The installer switches of the next package built.
    TValues installerConfig_;
    std::string brandingId_;
    std::string folder_;
    std::string keyRoot_;
    std::unique_ptr<TBrandingManager> branding_;
    std::unique_ptr<TAppConfig> config_;
    // The run's package and configuration, given up again by Finish.
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
    bool started_ = false;
};

// A stand-in process started by a test and ended by it.
class THelperProcess {
public:
    explicit THelperProcess(const std::string& arguments)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        std::string command = "\"" + HelperPath() + "\" " + arguments;
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &info_) != 0;
    }
    ~THelperProcess()
    {
        if (!started_)
            return;
        TerminateProcess(info_.hProcess, 0);
        WaitForSingleObject(info_.hProcess, 5000);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    THelperProcess(const THelperProcess&) = delete;
    THelperProcess& operator=(const THelperProcess&) = delete;

    bool Started() const { return started_; }

private:
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// Starts the helper with "/ready=<event>" added and waits until it holds what it was asked to.
inline std::unique_ptr<THelperProcess> StartReadyHelper(const std::string& arguments)
{
    const std::string ready = Unique("InstReady");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    auto helper = std::make_unique<THelperProcess>(arguments + " /ready=" + ready);
    const DWORD wait = WaitForSingleObject(event, 20000);
    CloseHandle(event);
    EXPECT_TRUE(helper->Started());
    EXPECT_EQ(wait, WAIT_OBJECT_0);
    return helper;
}

} // namespace installertest
