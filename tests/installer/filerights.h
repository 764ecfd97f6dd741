// The owner and DACL of a file or folder as the system keeps them, read through a handle of the
// object itself (no seam answers here).
#pragma once

#include "foundation/files/adminonly.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace installertest {

struct TFileRights {
    std::vector<BYTE> Owner;
    std::vector<std::vector<BYTE>> Granted; // the SID of each allowing entry, in order
    std::vector<ACCESS_MASK> Access;        // and what it grants
    bool OnlyAllowing = true;               // no entry of another kind (a deny, an audit)
};

inline std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE Type)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(sid);
    if (!CreateWellKnownSid(Type, nullptr, sid, &size))
        return {};
    return std::vector<BYTE>(sid, sid + size);
}

// False when the object cannot be opened or has no DACL.
inline bool ReadFileRights(const std::string& Path, TFileRights& Rights)
{
    Rights = {};
    const HANDLE object = CreateFileA(
        Path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (object == INVALID_HANDLE_VALUE)
        return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(object, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
    CloseHandle(object);
    if (error != ERROR_SUCCESS)
        return false;
    if (owner != nullptr) {
        const BYTE* bytes = static_cast<const BYTE*>(owner);
        Rights.Owner.assign(bytes, bytes + GetLengthSid(owner));
    }
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry))
            continue;
        if (static_cast<const ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            Rights.OnlyAllowing = false;
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const BYTE* sid = reinterpret_cast<const BYTE*>(&allowed->SidStart);
        Rights.Granted.emplace_back(sid,
                                    sid + GetLengthSid(const_cast<DWORD*>(&allowed->SidStart)));
        Rights.Access.push_back(allowed->Mask);
    }
    LocalFree(descriptor);
    return dacl != nullptr;
}

// Whether Everyone may add files (write, for a file).
inline bool OpenToEveryone(const TFileRights& Rights)
{
    const std::vector<BYTE> everyone = WellKnownSid(WinWorldSid);
    for (size_t i = 0; i < Rights.Granted.size(); ++i)
        if (Rights.Granted[i] == everyone && (Rights.Access[i] & FILE_WRITE_DATA) != 0)
            return true;
    return false;
}

// Whether the rights are the run's own: owned by this process's account, and every entry allows
// that account, the Administrators group or SYSTEM (and at least one does).
inline bool AreTheRunsOwn(const TFileRights& Rights)
{
    const std::vector<std::vector<BYTE>> trusted = {RunningAccount(),
                                                    WellKnownSid(WinBuiltinAdministratorsSid),
                                                    WellKnownSid(WinLocalSystemSid)};
    if (Rights.Owner != RunningAccount() || !Rights.OnlyAllowing || Rights.Granted.empty())
        return false;
    return std::all_of(Rights.Granted.begin(), Rights.Granted.end(), [&](const auto& sid) {
        return std::find(trusted.begin(), trusted.end(), sid) != trusted.end();
    });
}

// "owner S-1-...; S-1-...:0x1f01ff ..." for a failure's message.
inline std::string DescribeRights(const TFileRights& Rights)
{
    const auto text = [](const std::vector<BYTE>& sid) {
        char* string = nullptr;
        if (sid.empty() || !ConvertSidToStringSidA(const_cast<BYTE*>(sid.data()), &string))
            return std::string("(none)");
        const std::string result = string;
        LocalFree(string);
        return result;
    };
    std::string description = "owner " + text(Rights.Owner) + ";";
    char mask[16];
    for (size_t i = 0; i < Rights.Granted.size(); ++i) {
        std::snprintf(mask, sizeof(mask), "0x%lx", static_cast<unsigned long>(Rights.Access[i]));
        description += " " + text(Rights.Granted[i]) + ":" + mask;
    }
    return description;
}

} // namespace installertest
