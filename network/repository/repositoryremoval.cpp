#include "network/repository/repositoryremoval.h"

#include "network/repository/filerepositoryversion.h"
#include "network/repository/repositorydefinitioninterfaces.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryfiles.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <set>
#include <vector>

namespace {

// Deletes now what it can and puts off until the next restart what is in use, remembering what
// it put off and logging what it could do neither with.
class TRemoval {
public:
    explicit TRemoval(const std::function<void(const std::string&)>& log) : log_(log) {}

    void File(const std::wstring& path)
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (!DeleteFileW(path.c_str()))
            PutOff(path);
    }

    // The folder once it is empty; put off when what keeps it is put off too. True when it is
    // gone or goes at the next restart.
    bool Folder(const std::wstring& path)
    {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return true;
        if (attributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        if (RemoveDirectoryW(path.c_str()))
            return true;
        const std::wstring inside = IncludeTrailingBackslashW(path);
        for (const std::wstring& later : putOff_)
            if (_wcsnicmp(later.c_str(), inside.c_str(), inside.size()) == 0)
                return PutOff(path);
        log_("Could not delete " + rt::WideToAnsi(path));
        return false;
    }

private:
    bool PutOff(const std::wstring& path)
    {
        if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            log_("Could not delete " + rt::WideToAnsi(path));
            return false;
        }
        putOff_.push_back(path);
        log_(rt::WideToAnsi(path) + " is deleted at the next restart");
        return true;
    }

    const std::function<void(const std::string&)>& log_;
    std::vector<std::wstring> putOff_;
};

// A folder that is a link (junction or symbolic link) leads elsewhere: nothing below it is ours.
bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The name's folders inside base, deepest first; false when one of them is a link.
bool NameFolders(const std::wstring& base, const std::wstring& name,
                 std::vector<std::wstring>& folders)
{
    for (std::wstring dir = ExtractFileDirW(name); !dir.empty(); dir = ExtractFileDirW(dir)) {
        if (IsLink(base + dir))
            return false;
        folders.push_back(base + dir);
    }
    return true;
}

// One sub-folder of the update folder. Without a readable definition its files stay, and the
// folder with them.
void RemoveVersionFolder(const std::wstring& folder, const std::wstring& definitionFileName,
                         TRemoval& removal)
{
    const std::wstring base = IncludeTrailingBackslashW(folder);
    rt::ComPtr<IFileRepositoryDefinition> definition;
    if (IsSafeRepositoryFileName(definitionFileName))
        LoadDefinitionFileUnchecked(base + definitionFileName, definition);
    if (definition) {
        std::set<std::wstring> folders;
        rt::ComPtr<IFileRepositoryDefinitionFilesDefinitions> files =
            repodef::FilesOf(definition.Get());
        const LONG count = files ? files->GetCount() : 0;
        for (LONG i = 0; i < count; ++i) {
            rt::ComPtr<IFileRepositoryDefinitionFileDefinition> file;
            files->GetItem(i, file.GetAddressOf());
            const std::wstring name = repodef::NameOf(file.Get());
            // Read already with this check; a deletion checks again.
            if (!IsSafeRepositoryFileName(name))
                continue;
            std::vector<std::wstring> nameFolders;
            if (!NameFolders(base, name, nameFolders))
                continue;
            removal.File(base + name);
            folders.insert(nameFolders.begin(), nameFolders.end());
        }
        // Deepest first: a sub-folder's name sorts after its parent's.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            removal.Folder(*it);
        removal.File(base + definitionFileName);
    }
    removal.File(base + kVersionSentinelName);
    removal.Folder(ExcludeTrailingBackslashW(folder));
}

} // namespace

bool DeleteRepositoryFolder(const std::wstring& updateFolder,
                            const std::wstring& definitionFileName,
                            const std::function<void(const std::string&)>& log)
{
    const std::wstring folder = ExcludeTrailingBackslashW(updateFolder);
    if (folder.empty())
        return false;
    if (!DirectoryExistsW(folder))
        return true;
    if (IsLink(folder)) {
        log("Could not delete " + rt::WideToAnsi(folder) + ": it is a link");
        return false;
    }
    TRemoval removal(log);
    std::vector<std::wstring> subFolders;
    WIN32_FIND_DATAW data;
    if (rt::TFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &data)); search) {
        do {
            const std::wstring name = data.cFileName;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && name != L"." &&
                name != L"..")
                subFolders.push_back(folder + L"\\" + name);
        } while (FindNextFileW(search.Get(), &data));
    }
    for (const std::wstring& subFolder : subFolders)
        RemoveVersionFolder(subFolder, definitionFileName, removal);
    return removal.Folder(folder);
}
