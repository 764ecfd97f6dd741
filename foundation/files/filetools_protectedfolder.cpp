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
// above it, while the levels below are made.
constexpr DWORD kProtectedShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;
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

bool ForceProtectedFolderExists(const std::wstring& Folder, std::vector<std::wstring>& Made)
{
    Made.clear();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(Folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return false;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    const std::wstring folder = WithoutTrailingSeparatorsOf(full);
    if (folder.empty())
        return false;
    // The names of the missing levels, from the deepest up to the first level that exists.
    std::wstring existing = folder;
    std::vector<std::wstring> missing;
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
    std::vector<rt::TKernelHandle> held;
    held.emplace_back(
        OpenProtectedFolderItself(existing, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kProtectedShareNoDelete));
    if (!held.back() || !IsWhereNamed(held.back().Get(), existing))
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
        const std::wstring parent = WithoutTrailingSeparatorsOf(FinalPathOfHandle(held.back().Get()));
        if (parent.empty())
            return false;
        const std::wstring made = parent + L"\\" + *name;
        rights.Announce(level);
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), rights.Descriptor(), FALSE};
        // A level that appeared since it was found missing was made by someone else, with rights
        // of theirs: the folder is refused.
        if (!CreateDirectoryW(made.c_str(), &attributes))
            return false;
        Made.push_back(level);
        held.emplace_back(
            OpenProtectedFolderItself(made, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kProtectedShareNoDelete));
        if (!held.back() || !IsWhereNamed(held.back().Get(), made))
            return false;
    }
    return true;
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
        const rt::TKernelHandle folder(
            OpenProtectedFolderItself(*level, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kProtectedShareAll));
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
