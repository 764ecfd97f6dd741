#include "installer/jobs/userprofilecleaner.h"

#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

struct TIndexFiles {
    const char* BaseName;
    std::initializer_list<const char*> Extensions;
    // "~" and "!" variants of the extension go first.
    bool Variants;
};

const TIndexFiles kChunkFiles[] = {
    {"Documents", {".did", ".dfd", ".dsd"}, false},
    {"Documents", {".dur", ".ddi", ".dif"}, true},
    {"Keywords", {".ksb", ".kib", ".kdb", ".kdl", ".kpf", ".kif", ".kdi"}, false},
    {"Chunk", {".cif", ".cvf"}, true},
};

// The data folder lies in the user's profile: each file and folder goes only where its name
// says, through a handle of itself; what lies behind a link stays, logged.
void DeleteIfExists(const std::string& path)
{
    if (rt::FileExists(path) && DeleteFileAsItself(path) == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(path);
}

void RemoveIfEmpty(const std::string& folder)
{
    if (RemoveFolderAsItself(folder) == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(folder);
}

void CleanChunk(const std::string& folder)
{
    if (!rt::DirectoryExists(folder))
        return;
    for (const TIndexFiles& files : kChunkFiles)
        for (const char* extension : files.Extensions) {
            const std::string file = folder + "\\" + files.BaseName + extension;
            if (files.Variants) {
                DeleteIfExists(file + "~");
                DeleteIfExists(file + "!");
            }
            DeleteIfExists(file);
        }
    RemoveIfEmpty(folder);
}

std::string ReadDataFolder(const std::string& userKey)
{
    std::string folder;
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (registry.TryOpenKey(userKey))
            folder =
                rt::ExcludeTrailingBackslash(registry.ReadStringSafe("UserDataFolder", {}, true));
    } catch (...) {
        // An unreadable profile key names no data folder to remove.
        folder.clear();
    }
    return rt::Trim(folder);
}

} // namespace

void DeleteUserProfileData(const std::string& UserKey)
{
    const std::string dataFolder = ReadDataFolder(UserKey);
    if (!dataFolder.empty() && rt::DirectoryExists(dataFolder)) {
        const std::string index = dataFolder + "\\Index";
        if (rt::DirectoryExists(index)) {
            for (const char* chunk : {"MainChunk", "TempChunk", "TransitChunk"})
                CleanChunk(index + "\\" + chunk);
            RemoveIfEmpty(index);
        }
        const std::string logs = dataFolder + "\\Logs";
        if (rt::DirectoryExists(logs)) {
            rt::TStringList files;
            try {
                FindFiles(logs, files, false, "*.log");
            } catch (...) {
                // An unreadable log folder keeps its files; the rest still goes.
            }
            for (int i = 0; i < files.Count(); ++i)
                DeleteIfExists(files.Strings(i));
            RemoveIfEmpty(logs);
        }
        DeleteIfExists(dataFolder + "\\Operations.dat");
        RemoveIfEmpty(dataFolder);
    }

    const std::string key = rt::ExcludeTrailingBackslash(rt::Trim(UserKey));
    if (key.size() > 9 && rt::SameText(key.substr(0, 9), "SOFTWARE\\") &&
        RegistryKeyExistsBelow(HKEY_CURRENT_USER, "SOFTWARE", key))
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}
