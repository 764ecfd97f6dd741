// Whether a program and its folder can be changed by no one but administrators, read through
// handles opened as the objects themselves.
#include "foundation/files/adminonly.h"

#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>
#include <sddl.h>

#include <vector>

#include <cstring>
#include <cwctype>
#include <memory>
#include <utility>

namespace {

rt::TSeam<TOwnerAndDaclReader> ownerAndDaclReader;

struct TLocalFree {
    void operator()(void* memory) const { LocalFree(memory); }
};
using TLocalMemory = std::unique_ptr<void, TLocalFree>;

// What others than the trusted owners may hold: reading and running, nothing that writes,
// appends, deletes or changes the rights or the owner.
constexpr ACCESS_MASK kReadAndRun = FILE_READ_DATA | FILE_READ_EA | FILE_EXECUTE |
                                    FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE |
                                    GENERIC_READ | GENERIC_EXECUTE;

// The Administrators group, SYSTEM and TrustedInstaller, and Account when one is given.
bool IsTrustedSid(PSID Sid, PSID Account)
{
    if (Sid == nullptr || !IsValidSid(Sid))
        return false;
    if (Account != nullptr && IsValidSid(Account) && EqualSid(Sid, Account))
        return true;
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(Sid, &text))
        return false;
    const TLocalMemory owned(text);
    for (const wchar_t* trusted :
         {L"S-1-5-32-544", L"S-1-5-18",
          L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"})
        if (_wcsicmp(text, trusted) == 0)
            return true;
    return false;
}

bool IsAdministratorsOnlyDescriptor(PSECURITY_DESCRIPTOR Descriptor, PSID Account)
{
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    if (!GetSecurityDescriptorOwner(Descriptor, &owner, &ownerDefaulted) ||
        !IsTrustedSid(owner, Account))
        return false;
    BOOL present = FALSE, daclDefaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(Descriptor, &present, &dacl, &daclDefaulted) || !present ||
        dacl == nullptr)
        return false;
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation))
        return false;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            return false;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;
        switch (header->AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            continue;
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            // Both kinds keep the mask and the SID at the same places.
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            if ((allowed->Mask & ~kReadAndRun) != 0 &&
                !IsTrustedSid(const_cast<DWORD*>(&allowed->SidStart), Account))
                return false;
            continue;
        }
        default:
            // A kind of entry not known here may grant anything.
            return false;
        }
    }
    return true;
}

// Opens the object as itself: a link at its place is opened, not followed. Its deletion is not
// shared, so that it stays where it was checked while the handle is held; the system keeps to the
// sharing of a handle only when it may read, write or delete (reading its data, or listing the
// folder, here).
HANDLE OpenAsItself(const std::wstring& Path)
{
    return CreateFileW(Path.c_str(),
                       FILE_READ_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The owner and DACL of the open object read through its handle, judged for the trusted owners
// and Account.
bool IsTrustedOnlyHandle(HANDLE Object, PSID Account)
{
    if (const TOwnerAndDaclReader reader = ownerAndDaclReader.Get()) {
        std::vector<BYTE> descriptor = reader(FinalPathOfHandle(Object));
        return !descriptor.empty() && IsValidSecurityDescriptor(descriptor.data()) &&
               IsAdministratorsOnlyDescriptor(descriptor.data(), Account);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(Object, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const TLocalMemory owned(descriptor);
    return IsAdministratorsOnlyDescriptor(descriptor, Account);
}

// Held receives the object's handle when it passes.
bool IsAdministratorsOnlyObject(const std::wstring& Path, bool Folder, rt::TKernelHandle& Held)
{
    rt::TKernelHandle handle(OpenAsItself(Path));
    if (!handle || !IsWhereNamed(handle.Get(), Path))
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.Get(), &info) ||
        ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != Folder)
        return false;
    // The volume of what was opened, which a folder mount point on a fixed drive's name may hide.
    if (DriveTypeOfHandle(handle.Get()) != DRIVE_FIXED)
        return false;
    if (!IsTrustedOnlyHandle(handle.Get(), nullptr))
        return false;
    Held = std::move(handle);
    return true;
}

} // namespace

TOwnerAndDaclReader SetOwnerAndDaclReadOverride(TOwnerAndDaclReader Reader)
{
    return ownerAndDaclReader.Set(std::move(Reader));
}

bool IsAdministratorsOnlyProgram(const std::wstring& Program)
{
    return static_cast<bool>(HoldAdministratorsOnlyProgram(Program));
}

TAdministratorsOnlyProgram HoldAdministratorsOnlyProgram(const std::wstring& Program)
{
    TAdministratorsOnlyProgram held;
    // A full path on a drive of this machine: a relative name would be looked for elsewhere, and
    // an owner on a removable or network drive was given by another machine's administrators.
    if (Program.size() < 4 || !std::iswalpha(Program[0]) || Program[1] != L':' ||
        Program[2] != L'\\' || !IsPathOnFixedDrive(rt::WideToAnsi(Program.substr(0, 3))))
        return held;
    const size_t cut = Program.find_last_of(L'\\');
    if (cut + 1 >= Program.size())
        return held;
    const std::wstring folder = Program.substr(0, cut == 2 ? 3 : cut);
    // The folder first, and held while the program in it is checked.
    if (!IsAdministratorsOnlyObject(folder, true, held.folder_) ||
        !IsAdministratorsOnlyObject(Program, false, held.program_))
        held.Release();
    return held;
}

bool IsChangeableOnlyByAccountOrAdministrators(HANDLE Object, PSID Account)
{
    return Object != nullptr && Object != INVALID_HANDLE_VALUE && Account != nullptr &&
           IsTrustedOnlyHandle(Object, Account);
}

std::vector<BYTE> RunningAccount()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const rt::TKernelHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

TOwnFileRights::TOwnFileRights(bool HandedOn) : account_(RunningAccount())
{
    if (account_.empty())
        return;
    BYTE administrators[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size))
        return;
    size = sizeof(system);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size))
        return;
    const PSID sids[] = {account_.data(), administrators, system};
    DWORD aclSize = sizeof(ACL);
    for (const PSID sid : sids)
        aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    acl_.assign(aclSize, 0);
    const PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, aclSize, ACL_REVISION))
        return;
    const DWORD handedOn = HandedOn ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    for (const PSID sid : sids)
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, handedOn, FILE_ALL_ACCESS, sid))
            return;
    // Protected: no entry of the folder's is inherited.
    valid_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorOwner(&descriptor_, account_.data(), FALSE) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
             SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = {sizeof(attributes_), &descriptor_, FALSE};
}

size_t PathRootEnd(const std::wstring& Path)
{
    if (Path.size() >= 3 && Path[1] == L':' && Path[2] == L'\\')
        return 2;
    if (Path.compare(0, 2, L"\\\\") != 0 || Path.compare(0, 4, L"\\\\?\\") == 0 ||
        Path.compare(0, 4, L"\\\\.\\") == 0)
        return std::wstring::npos;
    const size_t server = Path.find(L'\\', 2);
    return server == std::wstring::npos ? server : Path.find(L'\\', server + 1);
}

namespace {

constexpr DWORD kLevelAccess = FILE_READ_DATA | READ_CONTROL | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

rt::TSeam<TLinkTargetReader> linkTargetReader;

bool RefuseLevel(TLinkResolution& Result, const std::wstring& Level, TLinkRefusal Cause,
                 DWORD Error = 0)
{
    Result.Refused = Level;
    Result.Cause = Cause;
    Result.Error = Error;
    return false;
}

// The reparse data of a junction or symbolic link (the layout the system's headers keep for
// drivers only).
struct TReparseData {
    ULONG Tag;
    USHORT DataLength;
    USHORT Reserved;
    USHORT SubstituteOffset;
    USHORT SubstituteLength;
    USHORT PrintOffset;
    USHORT PrintLength;
};
constexpr ULONG kSymbolicLinkRelative = 1;

enum class TTargetRead { Read, NoLink, Failed };

// What the link Level (opened as itself) holds, as the system reads it: a full path in the plain
// form or one relative to the link's folder. NoLink when the object opened holds no junction or
// symbolic link (another kind of reparse point is the object itself, and Wine shows a host link
// as what it leads to).
TTargetRead ReadLinkTarget(HANDLE Level, const std::wstring& LinkPath, std::wstring& Target)
{
    if (const TLinkTargetReader reader = linkTargetReader.Get()) {
        const std::optional<std::wstring> answer = reader(LinkPath);
        if (!answer)
            return TTargetRead::NoLink;
        Target = *answer;
        return TTargetRead::Read;
    }
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    if (!DeviceIoControl(Level, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &size, nullptr))
        return GetLastError() == ERROR_NOT_A_REPARSE_POINT ? TTargetRead::NoLink
                                                           : TTargetRead::Failed;
    TReparseData header{};
    SetLastError(ERROR_INVALID_REPARSE_DATA);
    if (size < sizeof(header))
        return TTargetRead::Failed;
    memcpy(&header, buffer.data(), sizeof(header));
    size_t names = sizeof(header); // a junction's names follow its four offsets
    ULONG flags = 0;
    if (header.Tag == IO_REPARSE_TAG_SYMLINK) {
        if (size < sizeof(header) + sizeof(flags))
            return TTargetRead::Failed;
        memcpy(&flags, buffer.data() + sizeof(header), sizeof(flags));
        names += sizeof(flags);
    } else if (header.Tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return TTargetRead::NoLink;
    }
    if (names + header.SubstituteOffset + header.SubstituteLength > size ||
        header.SubstituteLength == 0)
        return TTargetRead::Failed;
    Target.assign(reinterpret_cast<const wchar_t*>(buffer.data() + names + header.SubstituteOffset),
                  header.SubstituteLength / sizeof(wchar_t));
    if (header.Tag == IO_REPARSE_TAG_SYMLINK && (flags & kSymbolicLinkRelative) != 0)
        return TTargetRead::Read;
    // "\??\C:\..." or "\??\UNC\server\share\..."; a volume without a letter keeps its
    // "\\?\Volume{...}\" name, whose root the walk opens as it stands.
    if (Target.compare(0, 8, L"\\??\\UNC\\") == 0)
        Target = L"\\\\" + Target.substr(8);
    else if (Target.compare(0, 4, L"\\??\\") == 0)
        Target = Target.substr(4);
    return TTargetRead::Read;
}

// A full path with "." and ".." taken away by name, as the system takes them.
std::wstring FullPathName(const std::wstring& Path)
{
    const DWORD needed = GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::wstring();
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(Path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::wstring();
    full.resize(length);
    return full;
}

bool IsVolumeName(const std::wstring& Path)
{
    return Path.compare(0, 11, L"\\\\?\\Volume{") == 0 ||
           Path.compare(0, 10, L"\\??\\Volume{") == 0;
}

struct TLinkWalk {
    PSID Account;
    std::vector<rt::TKernelHandle>* Held;
    TLinkResolution& Result;
    int Followed = 0;
    std::vector<std::wstring> Way; // the links being followed, each by its own place
};

bool WalkLevels(TLinkWalk& Walk, const std::wstring& Path, std::wstring& Resolved);

// Follows the link that Level holds open as itself, at its own place LinkPath and named Named on
// the way, to the plain final path of what it leads to.
bool FollowLink(TLinkWalk& Walk, rt::TKernelHandle Level, const std::wstring& Named,
                const std::wstring& LinkPath, std::wstring& Resolved)
{
    TLinkResolution& result = Walk.Result;
    if (!IsChangeableOnlyByAccountOrAdministrators(Level.Get(), Walk.Account))
        return RefuseLevel(result, Named, TLinkRefusal::ChangeableLink);
    for (const std::wstring& followed : Walk.Way)
        if (_wcsicmp(followed.c_str(), LinkPath.c_str()) == 0)
            return RefuseLevel(result, Named, TLinkRefusal::Loop);
    if (++Walk.Followed > kMaxLinksOnAWay)
        return RefuseLevel(result, Named, TLinkRefusal::TooDeep);
    std::wstring target;
    std::wstring walked;
    switch (ReadLinkTarget(Level.Get(), LinkPath, target)) {
    case TTargetRead::Failed:
        return RefuseLevel(result, Named, TLinkRefusal::Unreadable, GetLastError());
    case TTargetRead::NoLink:
        break;
    case TTargetRead::Read: {
        // The target's own levels pass the same rule; a relative one starts at the link's folder.
        if (IsVolumeName(target)) {
            walked = target;
        } else {
            const size_t cut = LinkPath.rfind(L'\\');
            const std::wstring full =
                FullPathName(PathRootEnd(target) != std::wstring::npos || cut == std::wstring::npos
                                 ? target
                                 : LinkPath.substr(0, cut + 1) + target);
            if (full.empty())
                return RefuseLevel(result, Named, TLinkRefusal::Unreadable, ERROR_BAD_PATHNAME);
            Walk.Way.push_back(LinkPath);
            const bool passed = WalkLevels(Walk, full, walked);
            Walk.Way.pop_back();
            if (!passed)
                return false;
        }
        break;
    }
    }
    rt::TKernelHandle reached(CreateFileW(Named.c_str(), kLevelAccess,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!reached) {
        const DWORD error = GetLastError();
        return RefuseLevel(result, Named,
                           error == ERROR_CANT_RESOLVE_FILENAME ? TLinkRefusal::Loop
                                                                : TLinkRefusal::Unreadable,
                           error);
    }
    const std::wstring final = FinalPathOfHandle(reached.Get());
    if (final.empty())
        return RefuseLevel(result, Named, TLinkRefusal::Unreadable, GetLastError());
    Resolved = PlainFinalPath(final);
    // What the system reached is what the walk passed: else a link on the way changed meanwhile.
    const auto trimmed = [](std::wstring path) {
        while (path.size() > 3 && path.back() == L'\\')
            path.pop_back();
        return path;
    };
    if (!walked.empty() && !IsVolumeName(walked) &&
        _wcsicmp(trimmed(walked).c_str(), trimmed(Resolved).c_str()) != 0)
        return RefuseLevel(result, Named, TLinkRefusal::ChangeableLink);
    if (Walk.Held != nullptr) {
        Walk.Held->push_back(std::move(Level));
        Walk.Held->push_back(std::move(reached));
    }
    return true;
}

bool WalkLevels(TLinkWalk& Walk, const std::wstring& Path, std::wstring& Resolved)
{
    TLinkResolution& result = Walk.Result;
    const size_t root = PathRootEnd(Path);
    if (root == std::wstring::npos)
        return RefuseLevel(result, Path, TLinkRefusal::Unreadable, ERROR_BAD_PATHNAME);
    std::wstring resolved = Path.substr(0, root + 1);
    std::wstring named = resolved;
    size_t start = root + 1;
    while (start < Path.size()) {
        size_t end = Path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = Path.size();
        const std::wstring name = Path.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (named.back() != L'\\')
            named += L'\\';
        named += name;
        const std::wstring expected = resolved + (resolved.back() == L'\\' ? L"" : L"\\") + name;
        rt::TKernelHandle level(CreateFileW(
            named.c_str(), kLevelAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!level) {
            // The system's answer for a way it found no end of (Wine opens a host link as what it
            // leads to, so a loop of them fails here).
            const DWORD error = GetLastError();
            return RefuseLevel(result, named,
                               error == ERROR_CANT_RESOLVE_FILENAME ? TLinkRefusal::Loop
                                                                    : TLinkRefusal::Unreadable,
                               error);
        }
        if (IsWhereNamed(level.Get(), expected)) {
            const std::wstring final = FinalPathOfHandle(level.Get());
            if (final.empty())
                return RefuseLevel(result, named, TLinkRefusal::Unreadable, GetLastError());
            resolved = PlainFinalPath(final);
        } else if (!FollowLink(Walk, std::move(level), named, expected, resolved)) {
            return false;
        }
    }
    Resolved = resolved;
    return true;
}

} // namespace

TLinkTargetReader SetLinkTargetReadOverride(TLinkTargetReader Reader)
{
    return linkTargetReader.Set(std::move(Reader));
}

bool ResolveTrustedLinks(const std::wstring& Path, PSID Account, TLinkResolution& Result,
                         std::vector<rt::TKernelHandle>* Held)
{
    Result = {};
    TLinkWalk walk{Account, Held, Result, 0, {}};
    std::wstring resolved;
    if (!WalkLevels(walk, Path, resolved))
        return false;
    Result.Final = resolved;
    return true;
}
