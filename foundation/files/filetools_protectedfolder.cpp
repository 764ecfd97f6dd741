// Folders made and given the rights only administrators change, through handles that never follow
// a link.
#include "foundation/files/protectedfolder.h"

#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"

#include <aclapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

rt::TSeam<TFolderDescriptorHook> descriptorHook;

// No FILE_SHARE_DELETE: a folder held so cannot be renamed or deleted, and neither can the folders
// above it, while the levels below are made. The system keeps a handle's sharing only when it may
// read, write or delete: a handle for attributes alone would let the folder move.
constexpr DWORD kProtectedShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kHeldLevelAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kProtectedShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenProtectedFolderItself(const std::wstring& Path, DWORD Access, DWORD Share)
{
    return CreateFileW(Path.c_str(), Access, Share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::wstring WithoutTrailingSeparatorsOf(std::wstring Path)
{
    while (!Path.empty() && (Path.back() == L'\\' || Path.back() == L'/'))
        Path.pop_back();
    return Path;
}

// A folder name the system takes as it is: no stream, wildcard or separator, not "." or "..".
bool IsPlainFolderName(const std::wstring& Name)
{
    if (Name.empty() || Name == L"." || Name == L"..")
        return false;
    for (const wchar_t c : Name)
        if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr)
            return false;
    return true;
}

// The security descriptor of an installation folder, in absolute form.
class TInstallationFolderDescriptor {
public:
    TInstallationFolderDescriptor()
    {
        struct TEntry {
            WELL_KNOWN_SID_TYPE Sid;
            DWORD Access;
        };
        const TEntry entries[] = {
            {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
            {WinLocalSystemSid, FILE_ALL_ACCESS},
            {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
        };
        BYTE sids[3][SECURITY_MAX_SID_SIZE];
        DWORD aclSize = sizeof(ACL);
        for (int i = 0; i < 3; ++i) {
            DWORD size = SECURITY_MAX_SID_SIZE;
            if (!CreateWellKnownSid(entries[i].Sid, nullptr, sids[i], &size))
                return;
            aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sids[i]);
        }
        acl_.assign(aclSize, 0);
        PACL acl = reinterpret_cast<PACL>(acl_.data());
        if (!InitializeAcl(acl, aclSize, ACL_REVISION))
            return;
        for (int i = 0; i < 3; ++i)
            if (!AddAccessAllowedAceEx(acl, ACL_REVISION,
                                       OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                       entries[i].Access, sids[i]))
                return;
        // The owner too: an owner may always change the rights, so a folder a user made and
        // planted an installation's marker in becomes the administrators' own.
        std::copy(sids[0], sids[0] + GetLengthSid(sids[0]), owner_);
        valid_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                 SetSecurityDescriptorOwner(&descriptor_, owner_, FALSE) &&
                 SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
                 SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    TInstallationFolderDescriptor(const TInstallationFolderDescriptor&) = delete;
    TInstallationFolderDescriptor& operator=(const TInstallationFolderDescriptor&) = delete;

    bool Valid() const { return valid_; }
    PSECURITY_DESCRIPTOR Descriptor() { return &descriptor_; }
    PACL Acl() { return reinterpret_cast<PACL>(acl_.data()); }
    PSID Owner() { return owner_; }

    // Tells the hook, if one is set, that Folder gets the descriptor now.
    void Announce(const std::wstring& Folder)
    {
        if (const TFolderDescriptorHook hook = descriptorHook.Get())
            hook(Folder, Descriptor());
    }

private:
    std::vector<BYTE> acl_;
    BYTE owner_[SECURITY_MAX_SID_SIZE] = {};
    SECURITY_DESCRIPTOR descriptor_{};
    bool valid_ = false;
};

} // namespace

TFolderDescriptorHook SetFolderDescriptorHook(TFolderDescriptorHook Hook)
{
    return descriptorHook.Set(std::move(Hook));
}

namespace {

std::wstring FullPathOf(const std::wstring& Folder)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(Folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            full = WithoutTrailingSeparatorsOf(full);
            // A drive root keeps its separator: "C:" alone names the drive's current folder.
            if (!full.empty() && full.back() == L':')
                full += L'\\';
            return full;
        }
        full.resize(length + 1);
    }
}

std::wstring Joined(const std::wstring& Folder, const std::wstring& Name)
{
    return Folder + (!Folder.empty() && Folder.back() == L'\\' ? L"" : L"\\") + Name;
}

// Splits the full path folder into the deepest level that exists and the names of the missing
// levels below it, deepest first; false when a level cannot be read or a name is no plain name.
bool SplitAtDeepestExisting(const std::wstring& folder, std::wstring& existing,
                            std::vector<std::wstring>& missing)
{
    existing = folder;
    missing.clear();
    while (GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const size_t cut = existing.find_last_of(L'\\');
        if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
            cut == std::wstring::npos || cut == 0)
            return false;
        const std::wstring name = existing.substr(cut + 1);
        if (!IsPlainFolderName(name))
            return false;
        missing.push_back(name);
        existing.resize(cut + (existing[cut - 1] == L':' ? 1 : 0));
    }
    return true;
}

// Whether the open object is a folder, read from the handle (not again by its name).
bool IsFolderHandle(HANDLE Handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(Handle, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The level Cut levels above the full path Folder.
std::wstring LevelAbove(std::wstring Folder, int Cut)
{
    for (; Cut > 0; --Cut) {
        const size_t cut = Folder.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut == 0)
            break;
        Folder.resize(cut + (Folder[cut - 1] == L':' ? 1 : 0));
    }
    return Folder;
}

} // namespace

bool ForceProtectedFolderExists(const std::wstring& Folder, TFolderLevels& Levels)
{
    Levels.Made.clear();
    Levels.Appeared.clear();
    const std::wstring folder = FullPathOf(Folder);
    if (folder.empty())
        return false;
    // The names of the missing levels, from the deepest up to the first level that exists.
    std::wstring existing;
    std::vector<std::wstring> missing;
    if (!SplitAtDeepestExisting(folder, existing, missing))
        return false;
    // A level the first check found missing was made by someone else since, with rights of
    // theirs: the folder is refused, and nothing is made.
    if (Levels.Missing >= 0 && static_cast<int>(missing.size()) < Levels.Missing) {
        Levels.Appeared = LevelAbove(folder, Levels.Missing - 1);
        return false;
    }
    std::vector<rt::TKernelHandle> held;
    held.emplace_back(
        OpenProtectedFolderItself(existing, kHeldLevelAccess, kProtectedShareNoDelete));
    // A file at the folder's name, or at a level above, is no folder to install into.
    if (!held.back() || !IsWhereNamed(held.back().Get(), existing) ||
        !IsFolderHandle(held.back().Get()))
        return false;
    if (missing.empty())
        return true;
    TInstallationFolderDescriptor rights;
    if (!rights.Valid())
        return false;
    std::wstring level = WithoutTrailingSeparatorsOf(existing);
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        level += L"\\" + *name;
        // Made below the final path of the parent held open: the name cannot lead elsewhere.
        const std::wstring parent =
            WithoutTrailingSeparatorsOf(FinalPathOfHandle(held.back().Get()));
        if (parent.empty())
            return false;
        const std::wstring made = (Levels.Narrow ? PlainFinalPath(parent) : parent) + L"\\" + *name;
        rights.Announce(level);
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), rights.Descriptor(), FALSE};
        // Made new: a level that appeared since it was found missing was made by someone else,
        // with rights of theirs, and is never taken as ours. The narrow call fails where the
        // system's narrow calls would (a name too long for them).
        std::string narrow;
        if (Levels.Narrow && !TryAnsiPath(made, narrow))
            return false;
        if (!(Levels.Narrow ? CreateDirectoryA(narrow.c_str(), &attributes)
                            : CreateDirectoryW(made.c_str(), &attributes))) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                Levels.Appeared = level;
            return false;
        }
        Levels.Made.push_back(level);
        held.emplace_back(
            OpenProtectedFolderItself(made, kHeldLevelAccess, kProtectedShareNoDelete));
        if (!held.back() || !IsWhereNamed(held.back().Get(), made))
            return false;
    }
    return true;
}

bool ForceProtectedFolderExists(const std::wstring& Folder, std::vector<std::wstring>& Made)
{
    TFolderLevels levels;
    const bool made = ForceProtectedFolderExists(Folder, levels);
    Made = std::move(levels.Made);
    return made;
}

int CountMissingLevels(const std::wstring& Folder, std::wstring& Deepest)
{
    Deepest.clear();
    const std::wstring folder = FullPathOf(Folder);
    std::vector<std::wstring> missing;
    if (folder.empty() || !SplitAtDeepestExisting(folder, Deepest, missing)) {
        Deepest.clear();
        return -1;
    }
    return static_cast<int>(missing.size());
}

bool FolderLiesWhereNamed(const std::wstring& Folder)
{
    const std::wstring folder = FullPathOf(Folder);
    std::wstring existing;
    std::vector<std::wstring> missing;
    if (folder.empty() || !SplitAtDeepestExisting(folder, existing, missing))
        return false;
    // The first missing level must be no entry of the level above either: a link that leads
    // nowhere reads as missing, and a level made in its place would follow it. Below a file
    // nothing can be made: only the file's own place is asked.
    std::wstring probe = existing, expected = ExtendedPathName(existing);
    if (!missing.empty() && (GetFileAttributesW(existing.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
        probe = Joined(probe, missing.back());
        expected = Joined(expected, missing.back());
    }
    const std::wstring final = LinkFreeFinalPath(probe);
    return !final.empty() && _wcsicmp(final.c_str(), expected.c_str()) == 0;
}

TFolderTreeLinks FindLinkInFolderTree(const std::wstring& Folder, std::wstring& Found)
{
    Found.clear();
    const std::wstring top = LinkFreeFinalPath(FullPathOf(Folder));
    if (top.empty() || GetFileAttributesW(top.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Found = WithoutTrailingSeparatorsOf(Folder);
        return TFolderTreeLinks::Unlisted;
    }
    // Depth first with a list of its own, so that no depth of the tree can exhaust the stack; each
    // folder is listed through a handle opened as itself at the final path it was found at.
    std::vector<std::wstring> pending{top};
    std::vector<TFolderEntry> entries;
    while (!pending.empty()) {
        const std::wstring folder = std::move(pending.back());
        pending.pop_back();
        if (!ListFolderAsItself(folder, entries)) {
            Found = PlainFinalPath(folder);
            return TFolderTreeLinks::Unlisted;
        }
        for (const TFolderEntry& entry : entries) {
            const std::wstring path = Joined(folder, entry.Name);
            if (IsLinkReparsePoint(entry.Attributes, entry.ReparseTag)) {
                Found = PlainFinalPath(path);
                return TFolderTreeLinks::Link;
            }
            if (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY)
                pending.push_back(path);
        }
    }
    return TFolderTreeLinks::None;
}

bool ProtectExistingFolder(const std::wstring& Folder)
{
    TInstallationFolderDescriptor rights;
    const rt::TKernelHandle folder(OpenProtectedFolderItself(
        Folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        kProtectedShareNoDelete));
    if (!rights.Valid() || !folder || !IsWhereNamed(folder.Get(), Folder))
        return false;
    rights.Announce(WithoutTrailingSeparatorsOf(Folder));
    return SetSecurityInfo(folder.Get(), SE_FILE_OBJECT,
                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                               PROTECTED_DACL_SECURITY_INFORMATION,
                           rights.Owner(), nullptr, rights.Acl(), nullptr) == ERROR_SUCCESS;
}

bool RemoveMadeFolders(const std::vector<std::wstring>& Made)
{
    for (auto level = Made.rbegin(); level != Made.rend(); ++level) {
        const rt::TKernelHandle folder(OpenProtectedFolderItself(
            *level, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kProtectedShareAll));
        if (!folder || !IsWhereNamed(folder.Get(), *level))
            return false;
        // A folder that is not empty refuses its deletion.
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(folder.Get(), FileDispositionInfo, &disposition,
                                        sizeof(disposition)))
            return false;
    }
    return true;
}
