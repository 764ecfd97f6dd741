// User Account Control, administrator membership and the logon name.
#include "foundation/system/sysinfo.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/registry.h"
#include "runtime/core/handles.h"
#include "runtime/core/systemlibraries.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Empty: ask the system.
rt::TSeam<std::optional<bool>> uacOverride;
rt::TSeam<std::optional<bool>> administratorOverride;

// The calling thread's token, or the process token when the thread does not impersonate.
rt::TKernelHandle OpenEffectiveToken()
{
    rt::TKernelHandle token;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Put()))
        return token;
    if (GetLastError() != ERROR_NO_TOKEN)
        return {};
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put());
    return token;
}

bool TokenHasGroup(HANDLE token, PSID group)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    if (size == 0)
        return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenGroups, buffer.data(), size, &size))
        return false;
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (EqualSid(groups->Groups[i].Sid, group))
            return true;
    }
    return false;
}

// Asks for the effective token of the calling thread, which honours deny-only groups.
bool CheckMembership(PSID group)
{
    using TCheckTokenMembership = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
    const rt::TLibraryHandle advapi(rt::LoadSystemLibrary(L"advapi32.Dll"));
    if (!advapi)
        return false;
    auto check = reinterpret_cast<TCheckTokenMembership>(
        reinterpret_cast<void*>(GetProcAddress(advapi.Get(), "CheckTokenMembership")));
    if (!check)
        return false;
    BOOL member = FALSE;
    return check(nullptr, group, &member) && member;
}

bool AskUserAdministrator()
{
    if (IsWindows9xFamily())
        return true;
    const rt::TKernelHandle token = OpenEffectiveToken();
    if (!token)
        return false;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    rt::TAllocatedSid administrators;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                  DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, administrators.Put()))
        return false;
    if (IsWindowsVersionAtLeast(OSVersionWindows2000))
        return CheckMembership(administrators.Get());
    // Windows NT 4 has no membership check of its own.
    return TokenHasGroup(token.Get(), administrators.Get());
}

} // namespace

bool IsUACEnabled()
{
    if (const auto forced = uacOverride.Get())
        return *forced;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
        if (!registry.TryOpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"))
            return false;
        return registry.ReadBool("EnableLUA");
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsUserAdministrator()
{
    if (const auto forced = administratorOverride.Get())
        return *forced;
    return AskUserAdministrator();
}

std::optional<bool> SetUACEnabledOverride(const std::optional<bool>& value)
{
    return uacOverride.Set(value);
}

std::optional<bool> SetUserAdministratorOverride(const std::optional<bool>& value)
{
    return administratorOverride.Set(value);
}

std::string GetLogonUserName()
{
    // The bound only guards against a system that never stops asking for more.
    for (DWORD capacity = MAX_PATH; capacity <= 32 * MAX_PATH; capacity += MAX_PATH) {
        std::string name(capacity, '\0');
        DWORD size = capacity;
        if (GetUserNameA(name.data(), &size)) {
            name.resize(std::strlen(name.c_str()));
            return name;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
    }
    return std::string();
}

namespace {

// Bound by name: the two calls are not there before Windows 2000.
using TLookupAccountNameW = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, PSID, LPDWORD, LPWSTR, LPDWORD,
                                          PSID_NAME_USE);
using TConvertSidToStringSidW = BOOL(WINAPI*)(PSID, LPWSTR*);
void* volatile advapiLibrary = nullptr;
void* volatile lookupAccountName = nullptr;
void* volatile convertSidToStringSid = nullptr;

} // namespace

std::string GetCurrentUserSidString()
{
    if (!IsWindowsVersionAtLeast(OSVersionWindows2000))
        return {};
    if (!LoadDllProcOnce("advapi32.dll", advapiLibrary, "LookupAccountNameW", lookupAccountName) ||
        !LoadDllProcOnce("advapi32.dll", advapiLibrary, "ConvertSidToStringSidW",
                         convertSidToStringSid))
        return {};
    const auto lookup = reinterpret_cast<TLookupAccountNameW>(lookupAccountName);
    const auto convert = reinterpret_cast<TConvertSidToStringSidW>(convertSidToStringSid);

    const std::string user = GetLogonUserName();
    if (user.empty())
        return {};
    const std::wstring name = rt::AnsiToWide(user);
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use = SidTypeUnknown;
    lookup(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0)
        return {};
    std::vector<BYTE> sid(sidSize);
    std::vector<wchar_t> domain(domainSize + 1);
    if (!lookup(nullptr, name.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use) ||
        use != SidTypeUser)
        return {};
    LPWSTR text = nullptr;
    if (!convert(sid.data(), &text) || text == nullptr)
        return {};
    const std::string result = rt::WideToAnsi(text);
    LocalFree(text);
    return result;
}
