// Folders: creation, whole trees, searches, copies and the removal of empty parents.
#include "foundation/files/filetools.h"

#include "foundation/core/stringtools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

bool IsDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

// A junction, a volume mount point or a symbolic link to a folder: the folder it stands for
// belongs to someone else, so only the link itself may be removed.
bool IsFolderLink(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void RemoveFolderLink(const std::string& link)
{
    ClearReadOnlyAttribute(link);
    if (!RemoveDirectoryA(link.c_str()))
        throw EDelTreeError::CreateLastError(link);
}

void DeleteTree(const std::string& folder)
{
    const std::string base = rt::IncludeTrailingBackslash(folder);
    rt::TSearchRec entry;
    int result = rt::FindFirst(base + "*.*", rt::faAnyFile, entry);
    if (result != 0 && result != ERROR_NO_MORE_FILES)
        throw EDelTreeError::Create(result, {});
    while (result == 0) {
        const std::string path = base + entry.Name;
        if (entry.FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!IsDotEntry(entry.Name)) {
                if (IsFolderLink(entry.FindData.dwFileAttributes))
                    RemoveFolderLink(path);
                else
                    DeleteTree(path);
            }
        } else if (DWORD code = ForceDeleteFile(path); code != 0) {
            throw EDelTreeError::Create(static_cast<int32_t>(code), path);
        }
        result = rt::FindNext(entry);
    }
    if (result != ERROR_NO_MORE_FILES)
        throw EDelTreeError::Create(result, {});
    rt::FindClose(entry);
    if (!RemoveDirectoryA(folder.c_str()))
        throw EDelTreeError::CreateLastError(folder);
}

struct TCopyOutcome {
    bool copied = false;
    bool failed = false;
};

bool NeedsCopy(int mode, int sourceTime, const std::string& targetFile)
{
    switch (mode) {
    case 0:
        return true;
    case 1: {
        const int targetTime = rt::FileAge(targetFile);
        return targetTime == -1 || targetTime != sourceTime;
    }
    case 2: {
        const int targetTime = rt::FileAge(targetFile);
        return targetTime == -1 || targetTime < sourceTime;
    }
    default:
        return false;
    }
}

void CopyTree(const std::string& source, const std::string& target, bool recursive, int mode,
              TCopyOutcome& outcome)
{
    if (!rt::DirectoryExists(target) && !rt::CreateDir(target)) {
        outcome.failed = true;
        return;
    }
    const std::string sourceBase = rt::IncludeTrailingBackslash(source);
    const std::string targetBase = rt::IncludeTrailingBackslash(target);
    const int attributes = rt::faReadOnly | rt::faArchive | (recursive ? rt::faDirectory : 0);
    rt::TSearchRec entry;
    for (int result = rt::FindFirst(sourceBase + "*.*", attributes, entry); result == 0;
         result = rt::FindNext(entry)) {
        if (entry.Attr & rt::faDirectory) {
            if (!IsDotEntry(entry.Name))
                CopyTree(sourceBase + entry.Name, targetBase + entry.Name, recursive, mode,
                         outcome);
            continue;
        }
        const std::string targetFile = targetBase + entry.Name;
        if (!NeedsCopy(mode, entry.Time, targetFile))
            continue;
        // One file that cannot be copied must not keep the others from their place.
        if (ForceCopyFile(sourceBase + entry.Name, targetFile, false))
            outcome.copied = true;
        else
            outcome.failed = true;
    }
}

} // namespace

bool CreateFolderIfMissing(const std::string& Folder)
{
    return rt::DirectoryExists(Folder) || rt::CreateDir(Folder);
}

bool ForceFolderExists(const std::string& Folder)
{
    if (!rt::DirectoryExists(Folder)) {
        try {
            rt::ForceDirectories(Folder);
        } catch (const rt::Exception&) {
            // The answer is whether the folder is there, not why it is not.
        }
    }
    return rt::DirectoryExists(Folder);
}

void DeleteFolderTree(const std::string& Folder)
{
    if (Folder.empty())
        return;
    const std::string folder = rt::ExcludeTrailingBackslash(Folder);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && IsFolderLink(attributes)) {
        RemoveFolderLink(folder);
        return;
    }
    DeleteTree(folder);
}

void FindFiles(const std::string& Folder, rt::TStrings& List, bool Recursive,
               const std::string& Mask)
{
    const std::string base = rt::IncludeTrailingBackslash(Folder);
    // Sub-folders must be entered whatever their names, so a narrower mask is applied by hand.
    const bool matchByHand = Recursive && Mask != "*.*";
    rt::TSearchRec entry;
    for (int result = rt::FindFirst(base + (matchByHand ? "*.*" : Mask), rt::faAnyFile, entry);
         result == 0; result = rt::FindNext(entry)) {
        if (entry.Attr & rt::faDirectory) {
            if (Recursive && !IsDotEntry(entry.Name))
                FindFiles(base + entry.Name, List, Recursive, Mask);
        } else if (!matchByHand || rt::MatchesMask(entry.Name, Mask)) {
            List.Add(base + entry.Name);
        }
    }
}

bool CopyFolderEx(const std::string& Source, const std::string& Target, bool Recursive, int Mode)
{
    TCopyOutcome outcome;
    CopyTree(Source, Target, Recursive, Mode, outcome);
    return outcome.copied && !outcome.failed;
}

bool CopyFolder(const std::string& Source, const std::string& Target, bool Recursive)
{
    return CopyFolderEx(Source, Target, Recursive, 0);
}

int CountPathLevels(const std::string& Path)
{
    const std::string drive = rt::ExtractFileDrive(Path);
    return CountChar(std::string_view(Path).substr(drive.size()), '\\');
}

bool IsRootFolder(const std::string& Path)
{
    return CountPathLevels(rt::IncludeTrailingBackslash(Path)) < 2;
}

void RemoveEmptyParentFolders(const std::string& Base, const std::string& Folder)
{
    const std::string base = rt::ExcludeTrailingBackslash(ExpandPathName(Base));
    std::string folder = rt::ExcludeTrailingBackslash(ExpandPathName(Folder));
    // "C:\Data" must not pass for a parent of "C:\Database".
    if (!rt::DirectoryExists(base) ||
        !StringStartsWith(folder, rt::IncludeTrailingBackslash(base), true))
        return;
    while (!rt::AnsiSameText(folder, base)) {
        if (rt::DirectoryExists(folder) && !IsRootFolder(folder)) {
            // Each level as itself: one that is a link, or lies behind one, stays.
            const DWORD error = RemoveFolderAsItself(folder);
            if (error == ERROR_CANT_RESOLVE_FILENAME)
                LogNotWhereNamed(folder);
            else if (error != 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                // Best effort: a folder that stays (the restart rule refuses it) is no failure of
                // the whole removal.
                static_cast<void>(TryDeleteFileOnReboot(rt::IncludeTrailingBackslash(folder)));
        }
        const std::string parent = rt::ExcludeTrailingBackslash(rt::ExtractFilePath(folder));
        if (CountPathLevels(parent) >= CountPathLevels(folder))
            break;
        folder = parent;
    }
}
