#include "installer/base/folderchecks.h"

#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

rt::TSeam<TTrialFolderHook> trialHook;

} // namespace

bool IsValidLocalFolderPath(const std::string& Path)
{
    if (!IsPathOnFixedDrive(Path))
        return false;
    if (Path.size() >= 2 && Path.compare(Path.size() - 2, 2, "\\\\") == 0)
        return false;
    const std::string folder = rt::ExcludeTrailingBackslash(rt::IncludeTrailingBackslash(Path));
    const std::string drive = rt::ExtractFileDrive(folder);
    const std::string rest = folder.substr(drive.size());
    if (rest.empty())
        return true;
    if (rest[0] != '\\')
        return false;
    size_t start = 1;
    while (true) {
        const size_t end = rest.find('\\', start);
        if (!IsValidFileName(rest.substr(start, end == std::string::npos ? end : end - start)))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

std::string FindDeepestExistingFolder(const std::string& Path)
{
    const std::string drive = rt::ExtractFileDrive(Path);
    if (drive.empty() || !rt::DirectoryExists(rt::IncludeTrailingBackslash(drive)))
        return {};
    std::string folder = rt::ExcludeTrailingBackslash(Path);
    while (!folder.empty()) {
        if (rt::DirectoryExists(folder))
            return rt::ExcludeTrailingBackslash(folder);
        const std::string parent = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(folder));
        if (parent == folder)
            break;
        folder = parent;
    }
    return {};
}

TTrialFolderHook SetTrialFolderHook(TTrialFolderHook Hook)
{
    return trialHook.Set(std::move(Hook));
}

std::string MadeAfterTheCheckRefusal(const std::wstring& Level)
{
    return rt::Format("The installation folder was made by someone else after it was checked: %s",
                      {PathForDisplay(Level)});
}

bool CanCreateFolder(const std::string& Path, const TFolderFound& Found, std::string* Refusal)
{
    if (Refusal != nullptr)
        Refusal->clear();
    if (Path.empty() || Path.rfind("\\\\", 0) == 0 || !IsValidLocalFolderPath(Path))
        return false;
    const std::string longPath = ExpandLongPathName(Path);
    if (CountPathLevels(longPath) < 2)
        return false;
    const bool foundMissing = Found.Checked && Found.MissingLevels > 0;
    if (!foundMissing && rt::DirectoryExists(longPath))
        return true;
    // The trial makes the missing levels as the install does, each below the final path of the
    // level above held open, so that it never makes one behind a link, and with the rights the
    // install gives them, so that no other user can put anything into them meanwhile; then it
    // takes back what it made, also when it failed half way (a path too long for its last levels).
    TFolderLevels levels;
    levels.Missing = Found.Checked ? Found.MissingLevels : -1;
    levels.Narrow = true;
    const bool created = ForceProtectedFolderExists(rt::AnsiToWide(longPath), levels);
    if (const TTrialFolderHook hook = trialHook.Get(); hook && !levels.Made.empty())
        hook(levels.Made);
    std::string refusal;
    if (!RemoveMadeFolders(levels.Made))
        refusal =
            rt::Format("The installation folder's trial could not take back the levels it made: %s",
                       {rt::ExcludeTrailingBackslash(longPath)});
    else if (!levels.Appeared.empty())
        refusal = MadeAfterTheCheckRefusal(levels.Appeared);
    if (Refusal != nullptr)
        *Refusal = refusal;
    return created && refusal.empty();
}

std::string InvalidInstallationFolderRefusal(const std::string& Folder)
{
    if (Folder.rfind("\\\\", 0) != 0 && IsValidLocalFolderPath(Folder) && !IsRootFolder(Folder))
        return {};
    return rt::Format("Invalid installation folder: %s", {rt::IncludeTrailingBackslash(Folder)});
}

std::string InstallationFolderRefusal(const std::string& Folder, TFolderFound* Found)
{
    if (Found != nullptr)
        *Found = {};
    // A path that is no valid local folder is refused by the checks of its name, with their own
    // line (CanCreateFolder makes nothing for it): here only where a valid one lies is asked. So
    // is a drive root (no installation folder either), which without its separator would name
    // the drive's current folder, not the root.
    if (!IsValidLocalFolderPath(Folder) || IsRootFolder(Folder))
        return {};
    const std::string folder = rt::ExcludeTrailingBackslash(Folder);
    const std::wstring wide = rt::AnsiToWide(folder);
    const std::string elsewhere =
        rt::Format("The installation folder does not lie where it is named: %s", {folder});
    if (!FolderLiesWhereNamed(wide))
        return elsewhere;
    std::wstring deepest;
    const int missing = CountMissingLevels(wide, deepest);
    const DWORD attributes =
        missing < 0 ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(deepest.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return elsewhere;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return rt::Format("The installation folder is a file, or lies below one: %s",
                          {PathForDisplay(deepest)});
    // The product's own removal, repair and file registration refuse to run from a volume that
    // keeps no rights on its files: an installation there could never be removed. Asked of the
    // volume of the deepest level that exists, opened as itself.
    const rt::TKernelHandle level(
        CreateFileW(deepest.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::optional<DWORD> volume =
        level ? VolumeFlagsOfHandle(level.Get()) : std::optional<DWORD>();
    if (!volume || (*volume & FILE_PERSISTENT_ACLS) == 0)
        return rt::Format("The installation folder lies on a volume that keeps no rights on its "
                          "files (such as FAT32 or exFAT), from which the installation could be "
                          "neither repaired nor removed: %s. Pick a folder on a drive that keeps "
                          "them (NTFS).",
                          {folder});
    std::wstring found;
    switch (missing > 0 ? TFolderTreeLinks::None : FindLinkInFolderTree(wide, found)) {
    case TFolderTreeLinks::None:
        if (Found != nullptr)
            *Found = {true, missing};
        return {};
    case TFolderTreeLinks::Link:
        return rt::Format("The installation folder holds a link, junction or mount point: %s",
                          {PathForDisplay(found)});
    case TFolderTreeLinks::Unlisted:
        break;
    }
    return rt::Format("The installation folder could not be searched for links: %s",
                      {PathForDisplay(found)});
}
