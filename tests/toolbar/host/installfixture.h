// What the tests of the installer operations share: a folder that plays the library's folder
// (with the branding package the process-wide branding manager reads), registry helpers that
// read past the code under test, and the browser doubles for the band switch.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/brandingpackage.h"
#include "tests/network/repositorytest.h"
#include "tests/support.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

namespace installtest {

inline const std::string kContainerClassID = "{5C1D0E0A-7F0B-4C55-9E8B-21A7C4D2B001}";

// The library's folder: a branding package whose ApplicationCore section holds the defaults
// below plus what a test adds, and ResourceStrings.txt with the given texts.
class TLibraryFolder {
public:
    TLibraryFolder() : override_(toolbarlib::SetBrandingFolderOverride, folder_.Path())
    {
        toolbarlib::ReleaseBrandingManager();
    }
    // The manager lets go of the package before the folder override is given back.
    ~TLibraryFolder() { toolbarlib::ReleaseBrandingManager(); }
    TLibraryFolder(const TLibraryFolder&) = delete;
    TLibraryFolder& operator=(const TLibraryFolder&) = delete;

    // With a trailing backslash.
    const std::string& Path() const { return folder_.Path(); }

    void Brand(const std::map<std::string, std::string>& core,
               const std::map<std::string, std::wstring>& texts = {},
               const std::string* publicKey = nullptr)
    {
        std::map<std::string, std::string> values{
            {"IEContainerClassID", kContainerClassID},
            {"BandContainerModuleName", "BandContainer.dll"},
            {"BaseToolbarKeyLocation", "Software\\BrandTest\\Toolbar"},
            {"UserToolbarConfigKeyLocation", "Software\\BrandTest\\User"},
            {"UserValuePersistenceKeyLocation", "Software\\BrandTest\\Values"},
            {"ToolbarHelperCOMServerAppID", "{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}"},
            {"ToolbarHelperExeName", "BrandHelper.exe"},
            {"BrandingID", "BrandTest"},
        };
        for (const auto& [name, value] : core)
            values[name] = value;
        std::string ini = "[ApplicationCore]\r\n";
        for (const auto& [name, value] : values)
            ini += name + "=\"" + value + "\"\r\n";
        std::wstring strings;
        for (const auto& [name, value] : texts)
            strings += rt::AnsiToWide(name) + L"=\"" + value + L"\"\r\n";
        TBrandingFiles files{{"ApplicationCore.ini", ini}, {"ResourceStrings.txt", Utf16(strings)}};
        if (publicKey)
            files["Keys\\ContentRepository.key"] = *publicKey;
        WriteBrandingFolder(Path().substr(0, Path().size() - 1), files);
        toolbarlib::ReleaseBrandingManager();
    }

private:
    TTestFolder folder_;
    rt::TScopedSeam<std::string> override_;
};

// A signed content repository for the library's live-content engine: the branding values that
// lead to it (add them to Brand, with the tests' public key) and version 1 with the given
// definition files (name -> content).
class TDefinitionRepository {
public:
    std::map<std::string, std::string> Branding() const
    {
        return {{"FileRepositoryBaseFolder", folder_.Path() + "repository\\"},
                {"FileRepositoryUpdateBaseFolder", folder_.Path() + "update\\"},
                {"FileRepositoryUpdaterMutexName", "NexoraTestHost-" + rt::GUIDToString(id_)},
                {"DisableLCEUpdate", "-1"},
                {"BaseToolbarGPOKeyLocation", "Software\\BrandTest\\Policies"}};
    }
    static const std::string& PublicKey() { return TTestSigner::Shared().PublicKey(); }
    void Publish(const std::map<std::string, std::string>& contents)
    {
        WriteVersion(folder_.Path() + "repository\\1\\", 1, Files(contents), true,
                     "VersionDefinition.xml");
    }
    // A version the updater fetched; unsigned, or signed, for the branding's key.
    void PublishUpdate(int version, const std::map<std::string, std::string>& contents, bool sign)
    {
        WriteVersion(UpdateFolder() + std::to_string(version) + "\\", version, Files(contents),
                     sign, "VersionDefinition.xml");
    }
    std::string BaseFolder() const { return folder_.Path() + "repository\\"; }
    std::string UpdateFolder() const { return folder_.Path() + "update\\"; }

private:
    static std::vector<TTestFile> Files(const std::map<std::string, std::string>& contents)
    {
        std::vector<TTestFile> files;
        for (const auto& [name, content] : contents)
            files.push_back({name, "http://127.0.0.1/" + name, 1, content});
        return files;
    }

    TTestFolder folder_;
    GUID id_ = rt::CreateGUID();
};

inline bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The type and bytes of the value; REG_NONE when missing.
inline std::pair<DWORD, std::string> RawValue(HKEY root, const std::string& path,
                                              const std::string& name)
{
    char data[4096];
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    if (RegGetValueA(root, path.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                     &size) != ERROR_SUCCESS)
        return {REG_NONE, {}};
    return {type, std::string(data, size)};
}

// A text value without its terminating null; "<none>" when missing.
inline std::string TextValue(HKEY root, const std::string& path, const std::string& name)
{
    const auto [type, data] = RawValue(root, path, name);
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return "<none>";
    return std::string(data.c_str());
}

// A DWORD value; -1 when missing.
inline long long DwordValue(HKEY root, const std::string& path, const std::string& name)
{
    const auto [type, data] = RawValue(root, path, name);
    if (type != REG_DWORD || data.size() != 4)
        return -1;
    DWORD value = 0;
    memcpy(&value, data.data(), 4);
    return value;
}

inline void SetText(HKEY root, const std::string& path, const std::string& name,
                    const std::string& value)
{
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name.c_str(), REG_SZ, value.c_str(),
                              static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
}

inline void SetDword(HKEY root, const std::string& path, const std::string& name, DWORD value)
{
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name.c_str(), REG_DWORD, &value, sizeof value),
              ERROR_SUCCESS);
}

inline void MakeKey(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

} // namespace installtest
