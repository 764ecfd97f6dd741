#include "installer/base/folderchecks.h"

#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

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
    const std::string deepest = FindDeepestExistingFolder(longPath);
    const bool created = ForceFolderExists(longPath);
    // Leave the disk as it was: remove what the trial created, deepest first. A trial that
    // failed half way (a path too long for its last levels) made the levels that fit.
    std::string folder = rt::ExcludeTrailingBackslash(longPath);
    while (!folder.empty() && !rt::SameText(folder, deepest)) {
        // A level the trial never reached is passed by its name alone: checking each level of a
        // very long path for links would cost as many listings as it has levels, every time.
        // Only what is where its name says goes: a level swapped for a link meanwhile stays.
        if (GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES &&
            RemoveFolderAsItself(folder) != 0 && rt::DirectoryExists(folder))
            break;
        const std::string parent = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(folder));
        if (parent == folder)
            break;
        folder = parent;
    }
    return created;
}
