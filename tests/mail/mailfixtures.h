// Fixtures of the mail-store tests: a fresh folder per test, files written into it, and the
// registry roots of this process sent to scratch keys so that client keys can be written freely.
#pragma once

#include "tests/support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

inline std::string TestFolderName()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(temp) + "nexora_mail_" + info->test_suite_name() + "_" + info->name() + "_" +
           std::to_string(GetCurrentProcessId());
}

// A fresh folder, removed with everything in it at the end.
class TTestFolder {
public:
    TTestFolder() : path_(TestFolderName())
    {
        RemoveTree(path_);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TTestFolder() { RemoveTree(path_); }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path below the folder; the folders on the way are created.
    std::string Folder(const std::string& relative) const
    {
        std::string path = path_;
        size_t start = 0;
        while (start < relative.size()) {
            size_t stop = relative.find('\\', start);
            if (stop == std::string::npos)
                stop = relative.size();
            path += "\\" + relative.substr(start, stop - start);
            CreateDirectoryA(path.c_str(), nullptr);
            start = stop + 1;
        }
        return path;
    }
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const size_t slash = relative.rfind('\\');
        if (slash != std::string::npos)
            Folder(relative.substr(0, slash));
        const std::string path = path_ + "\\" + relative;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        return path;
    }

private:
    std::string path_;
};

inline HKEY CreateScratchKey(HKEY parent, const std::string& path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    return key;
}

// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process lead to scratch keys while it lives.
class TRegistryRoots {
public:
    TRegistryRoots()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = std::string("Software\\NexoraTests\\mail_") + info->test_suite_name() + "_" +
                info->name() + "_" + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        user_ = CreateScratchKey(HKEY_CURRENT_USER, base_ + "\\user");
        machine_ = CreateScratchKey(HKEY_CURRENT_USER, base_ + "\\machine");
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, user_), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_), ERROR_SUCCESS);
    }
    ~TRegistryRoots()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(user_);
        RegCloseKey(machine_);
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    }
    TRegistryRoots(const TRegistryRoots&) = delete;
    TRegistryRoots& operator=(const TRegistryRoots&) = delete;

    // Written through the scratch handles, since the roots themselves are redirected.
    void PutString(bool machine, const std::string& key, const std::string& name,
                   const std::string& value, DWORD type = REG_SZ)
    {
        HKEY handle = CreateScratchKey(machine ? machine_ : user_, key);
        EXPECT_EQ(RegSetValueExA(handle, name.empty() ? nullptr : name.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(handle);
    }
    void PutKey(bool machine, const std::string& key)
    {
        RegCloseKey(CreateScratchKey(machine ? machine_ : user_, key));
    }
    // The user's application-data folder as the shell's folder list names it.
    void SetAppData(const std::string& folder)
    {
        PutString(false, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "AppData", folder);
    }

private:
    std::string base_;
    HKEY user_ = nullptr;
    HKEY machine_ = nullptr;
};

// A file of the tests' own programs beside the test program.
inline std::string ProgramPath(const char* name)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    return self.substr(0, self.rfind('\\') + 1) + name;
}
