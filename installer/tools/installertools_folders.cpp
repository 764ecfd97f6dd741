// Checks of an installation folder.
#include "installer/tools/installertools.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <cwchar>
#include <utility>
#include <vector>

namespace {

rt::TSeam<TDiskFreeSpaceHook> diskFreeSpaceHook;

bool DriveFreeBytes(const std::string& root, uint64_t& freeBytes)
{
    if (TDiskFreeSpaceHook hook = diskFreeSpaceHook.Get())
        return hook(root, freeBytes);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr))
        return false;
    freeBytes = available.QuadPart;
    return true;
}

} // namespace

TDiskFreeSpaceHook SetDiskFreeSpaceHook(TDiskFreeSpaceHook Hook)
{
    return diskFreeSpaceHook.Set(Hook);
}

std::string GetDefaultInstallFolder()
{
    std::string programFiles;
    try {
        programFiles = GetGlobalFolderPath(gfProgramFilesDir);
    } catch (...) {
        // Without the Program Files folder there is no default to offer; callers check for empty.
        return {};
    }
    if (programFiles.empty() || !rt::DirectoryExists(programFiles))
        return {};
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    const std::string subFolder = core ? core->InstallationSubFolder() : std::string();
    if (subFolder.empty())
        return {};
    const std::string folder = rt::IncludeTrailingBackslash(
        rt::ExpandFileName(rt::IncludeTrailingBackslash(programFiles) + subFolder));
    return CanCreateFolder(folder) ? folder : std::string();
}

bool HasEnoughDiskSpace(const std::string& Drive)
{
    if (Drive.size() < 2)
        return false;
    uint64_t freeBytes = 0;
    if (!DriveFreeBytes(Drive.substr(0, 2) + "\\", freeBytes))
        return false;
    const int64_t required = InstallerInformation().RequiredSpace();
    return required < 0 || static_cast<uint64_t>(required) < freeBytes / 1024;
}

namespace {
rt::TSeam<TWriteAccessHook> writeAccessHook;
} // namespace

TWriteAccessHook SetWriteAccessHook(TWriteAccessHook Hook)
{
    return writeAccessHook.Set(Hook);
}

bool CanWriteToFolder(const std::string& Folder)
{
    if (const TWriteAccessHook hook = writeAccessHook.Get())
        return hook(Folder);
    // The probes are written by name: never behind a link.
    if (!FolderLiesWhereNamed(rt::AnsiToWide(Folder)))
        return false;
    const std::string base = rt::IncludeTrailingBackslash(Folder);
    // Each probe's name counts as free only when the probe is made there.
    const std::string testFolder = MakeNumberedName(
        base + "test", [](const std::string& name) { return MakeNewFolder(name); });
    const bool folderCreated = !testFolder.empty();
    // The folder is any the user names: the probes go only where their names say.
    if (folderCreated && RemoveFolderAsItself(testFolder) == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(testFolder);

    const std::string testFile =
        MakeNumberedName(base + "test.tmp", [](const std::string& name) -> DWORD {
            const rt::TKernelHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file ? 0 : GetLastError();
        });
    const bool fileCreated = !testFile.empty();
    // The probe has answered already. Another program holding it keeps it where the user's own
    // programs can write: the system would find it by name at the restart.
    const DWORD error = fileCreated ? DeleteFileAsItself(testFile) : 0;
    if (error == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(testFile);
    else if (error != 0 && (!MayPutOffToRestart(testFile) || !TryDeleteFileOnReboot(testFile)))
        installer::Log(rt::Format("Test file not deleted, in use: %s", {testFile}));
    return folderCreated && fileCreated;
}

namespace {

bool IsInstallerLogName(const std::string& Name)
{
    return Name.size() >= 19 && rt::SameText(Name.substr(0, 15), "NexoraInstaller") &&
           rt::SameText(Name.substr(Name.size() - 4), ".log");
}

// The entries of a folder ("." and ".." left out), each with whether it is a folder.
std::vector<std::pair<std::string, bool>> FolderEntries(const std::string& Folder)
{
    std::vector<std::pair<std::string, bool>> entries;
    WIN32_FIND_DATAA data;
    const HANDLE find =
        FindFirstFileA((rt::IncludeTrailingPathDelimiter(Folder) + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..")
            entries.emplace_back(name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return entries;
}

} // namespace

bool IsFolderFreeForPackage(const std::string& Folder)
{
    if (!rt::DirectoryExists(rt::ExcludeTrailingPathDelimiter(Folder)))
        return true;
    for (const auto& [name, isFolder] : FolderEntries(Folder))
        if (isFolder || !IsInstallerLogName(name))
            return false;
    return true;
}

void RemovePackageLeftovers(const std::string& Folder)
{
    // The folder may be one a user owns (an empty folder of theirs the install went into): it
    // could have been swapped for a link while the package ran, and what it holds goes only where
    // its name says, each entry through a handle of itself.
    const std::wstring folder = rt::AnsiToWide(rt::ExcludeTrailingPathDelimiter(Folder));
    const std::wstring final = LinkFreeFinalPath(folder);
    std::vector<TFolderEntry> entries;
    if (final.empty() || _wcsicmp(final.c_str(), ExtendedPathName(folder).c_str()) != 0) {
        LogNotWhereNamed(folder);
        return;
    }
    if (!ListFolderAsItself(final, entries)) {
        installer::Log(rt::Format("Could not remove: %s", {Folder}));
        return;
    }
    const std::string named = rt::IncludeTrailingPathDelimiter(Folder);
    for (const TFolderEntry& entry : entries) {
        const bool isFolder = (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::string name = rt::WideToAnsi(entry.Name);
        if (!isFolder && IsInstallerLogName(name))
            continue;
        const std::wstring path = final + L"\\" + entry.Name;
        const bool removed =
            isFolder ? DeleteFolderTreeAsItself(path, false) : DeleteFileAsItself(path) == 0;
        if (!removed)
            installer::Log(rt::Format("Could not remove: %s", {named + name}));
    }
}
