#include "installer/base/folderchecks.h"

#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <vector>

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

bool CanCreateFolder(const std::string& Path)
{
    if (Path.empty() || Path.rfind("\\\\", 0) == 0 || !IsValidLocalFolderPath(Path))
        return false;
    const std::string longPath = ExpandLongPathName(Path);
    if (CountPathLevels(longPath) < 2)
        return false;
    if (rt::DirectoryExists(longPath))
        return true;
    // The trial makes the missing levels as the install does, each below the final path of the
    // level above held open, so that it never makes one behind a link; then it takes back what it
    // made, also when it failed half way (a path too long for its last levels).
    std::vector<std::wstring> made;
    const bool created = ForceFolderExistsWhereNamed(rt::AnsiToWide(longPath), made);
    RemoveMadeFolders(made);
    return created;
}

std::string InstallationFolderRefusal(const std::string& Folder)
{
    // A path that is no valid local folder is refused by the checks of its name, with their own
    // line (CanCreateFolder makes nothing for it): here only where a valid one lies is asked. So
    // is a drive root (no installation folder either), which without its separator would name
    // the drive's current folder, not the root.
    if (!IsValidLocalFolderPath(Folder) || IsRootFolder(Folder))
        return {};
    const std::string folder = rt::ExcludeTrailingBackslash(Folder);
    const std::wstring wide = rt::AnsiToWide(folder);
    if (!FolderLiesWhereNamed(wide))
        return rt::Format("The installation folder does not lie where it is named: %s", {folder});
    if (!rt::DirectoryExists(folder))
        return {};
    std::wstring found;
    switch (FindLinkInFolderTree(wide, found)) {
    case TFolderTreeLinks::None:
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
