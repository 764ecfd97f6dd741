// A throw-away registry (HKLM, HKCU and HKCR redirected) and folder for the first-run tests, with
// the user's shell folders pointing into the folder.
#pragma once

#include "config/appconfig.h"
#include "runtime/core/seam.h"
#include "tests/support.h"

#include <windows.h>

#include <optional>
#include <string>

class TSetupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "nexora-setup-" + std::to_string(GetCurrentProcessId()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(folder_);
        CreateDirectoryA(folder_.c_str(), nullptr);
        redirect_ = std::make_unique<TRegistryRedirect>(
            UniqueTestKey(),
            std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT});
        // The process-wide configuration keeps its registry keys open: one made before the
        // redirection would read and write the machine's keys, one kept after it the deleted
        // keys of a test gone by. Each test builds its own on first use.
        FreeAppConfig();
    }
    void TearDown() override
    {
        FreeAppConfig();
        redirect_.reset();
        RemoveTree(folder_);
    }

    // A folder below the test's folder, created with its parents.
    std::string Folder(const std::string& relative)
    {
        std::string path = folder_;
        size_t start = 0;
        while (start <= relative.size()) {
            const size_t slash = relative.find('\\', start);
            path += "\\" + relative.substr(start, slash - start);
            CreateDirectoryA(path.c_str(), nullptr);
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return path;
    }
    std::string File(const std::string& relative, const std::string& content = {})
    {
        const size_t slash = relative.rfind('\\');
        if (slash != std::string::npos)
            Folder(relative.substr(0, slash));
        const std::string path = folder_ + "\\" + relative;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    static void SetText(HKEY root, const std::string& key, const std::string& name,
                        const std::string& value)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    static void SetBytes(HKEY root, const std::string& key, const std::string& name,
                         const std::string& bytes)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.c_str(), 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    static void SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    static std::string GetText(HKEY root, const std::string& key, const std::string& name)
    {
        char buffer[1024] = {};
        DWORD size = sizeof buffer;
        if (RegGetValueA(root, key.c_str(), name.empty() ? nullptr : name.c_str(), RRF_RT_REG_SZ,
                         nullptr, buffer, &size) != ERROR_SUCCESS)
            return "<missing>";
        return buffer;
    }
    static bool KeyExists(HKEY root, const std::string& key)
    {
        rt::TRegKey handle;
        return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.Put()) == ERROR_SUCCESS;
    }
    static void SetShellFolder(const std::string& name, const std::string& path)
    {
        SetText(HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", name,
                path);
    }

    std::string folder_;
    std::unique_ptr<TRegistryRedirect> redirect_;
};
