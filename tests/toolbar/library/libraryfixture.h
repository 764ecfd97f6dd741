// What the tests of the built Tessaro.dll share: a fresh folder with a copy of the library beside
// a branding package whose run-unique values (key locations, class ids, BrandingID) are new for
// each copy, a dummy band container module, and the programs that drive it from outside.
#pragma once

#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"
#include "tests/brandingpackage.h"
#include "tests/network/repositorytest.h"
#include "tests/support.h"
#include "tests/testpaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <vector>
#include <string>

namespace librarytest {

inline std::string BuiltLibrary()
{
    return std::string(NEXORA_BUILD_DIR) + "\\toolbar\\host\\Tessaro.dll";
}

// The system folder's programs of the Wine prefix (64-bit).
inline std::string SystemProgram(const char* name)
{
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\" + name;
}

// Every file below the folder, as paths relative to it ("Config\\ToolbarConfig.xml").
inline std::vector<std::string> FilesBelow(const std::string& folder,
                                           const std::string& prefix = {})
{
    std::vector<std::string> files;
    ForEachFolderEntry(folder, [&](const std::string& name, bool isFolder) {
        if (!isFolder) {
            files.push_back(prefix + name);
            return;
        }
        for (const std::string& inner : FilesBelow(folder + "\\" + name, prefix + name + "\\"))
            files.push_back(inner);
    });
    return files;
}

class TLibraryCopy {
public:
    // The branding's ApplicationCore values, with extra ones added or replaced.
    // A package of these values only, or the sample branding with them put in.
    explicit TLibraryCopy(const std::map<std::string, std::string>& extra = {},
                          bool sampleBranding = false)
        : id_(rt::GUIDToString(rt::CreateGUID()).substr(1, 8)),
          bandClass_(rt::GUIDToString(rt::CreateGUID())),
          containerClass_(rt::GUIDToString(rt::CreateGUID()))
    {
        EXPECT_TRUE(CopyFileA(BuiltLibrary().c_str(), Dll().c_str(), FALSE)) << BuiltLibrary();
        WriteBytes(Folder() + "TestBand.dll", "module");
        std::map<std::string, std::string> core{
            {"TessaroClassID", bandClass_},
            {"IEContainerClassID", containerClass_},
            {"BandContainerModuleName", "TestBand.dll"},
            {"BaseToolbarKeyLocation", Key("Toolbar")},
            {"UserToolbarConfigKeyLocation", Key("User")},
            {"UserValuePersistenceKeyLocation", Key("Values")},
            {"RootFolderKeyLocation", Key("Global")},
            {"BrandingID", "TessaroTest" + id_},
            {"FileRepositoryBaseFolder", Folder() + "LiveContent"},
            {"FileRepositoryUpdateBaseFolder", Folder() + "LiveContentUpdates"},
            {"FileRepositoryUpdaterMutexName", "TessaroTest" + id_},
            {"DisableLCEUpdate", "-1"},
        };
        for (const auto& [name, value] : extra)
            core[name] = value;
        TBrandingFiles files;
        std::string ini = sampleBranding ? "" : "[ApplicationCore]\r\n";
        if (sampleBranding) {
            const std::string sample =
                std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding";
            for (const std::string& file : FilesBelow(sample))
                files[file] = ReadAll(sample + "\\" + file);
            // The sample's own lines, less those replaced here.
            std::istringstream lines(files["ApplicationCore.ini"]);
            for (std::string line; std::getline(lines, line);) {
                const std::string name = rt::Trim(line.substr(0, line.find('=')));
                if (line.find('=') == std::string::npos || core.count(name) == 0)
                    ini += line + "\n";
            }
        } else {
            files["ResourceStrings.txt"] = Utf16(L"IEToolbar_SDisplayName=\"Test\"\r\n");
        }
        for (const auto& [name, value] : core)
            ini += name + "=\"" + value + "\"\r\n";
        files["ApplicationCore.ini"] = ini;
        WriteBrandingFolder(Folder().substr(0, Folder().size() - 1), files);
    }
    ~TLibraryCopy()
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            RegDeleteTreeA(root, ("Software\\TessaroTest\\" + id_).c_str());
        for (const std::string& classID : {bandClass_, containerClass_})
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + classID).c_str());
    }
    TLibraryCopy(const TLibraryCopy&) = delete;
    TLibraryCopy& operator=(const TLibraryCopy&) = delete;

    // With a trailing backslash.
    const std::string& Folder() const { return folder_.Path(); }
    std::string Dll() const { return Folder() + "Tessaro.dll"; }
    const std::string& BandClass() const { return bandClass_; }
    const std::string& ContainerClass() const { return containerClass_; }
    // A key of this copy below HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
    std::string Key(const std::string& leaf) const
    {
        return "Software\\TessaroTest\\" + id_ + "\\" + leaf;
    }

    // Runs rundll32 on the copy's export with the command-line text; its exit code. (The test's
    // CTest entries switch the platform's browser server off for every child: see CMakeLists.txt.)
    int RunDll(const std::string& exportName, const std::string& text = {}) const
    {
        return RunChildProcess("\"" + SystemProgram("rundll32.exe") + "\" \"" + Dll() + "\"," +
                                   exportName + (text.empty() ? "" : " " + text),
                               Folder() + "rundll32.log");
    }
    // regsvr32 /s (arguments) on the copy; its exit code.
    int Regsvr32(const std::string& arguments = {}) const
    {
        return RunChildProcess("\"" + SystemProgram("regsvr32.exe") + "\" /s " + arguments + " \"" +
                                   Dll() + "\"",
                               Folder() + "regsvr32.log");
    }

private:
    TTestFolder folder_;
    std::string id_;
    std::string bandClass_;
    std::string containerClass_;
};

inline bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// What Wine's "reg query" prints for the key and all below it; empty when the key is missing.
inline std::string RegQuery(const std::string& key)
{
    TTestFolder folder;
    const std::string output = folder.Path() + "reg.txt";
    if (RunChildProcess("\"" + SystemProgram("reg.exe") + "\" query \"" + key + "\" /s", output) !=
        0)
        return {};
    return ReadAll(output);
}

} // namespace librarytest
