// The owner and DACL that the check of programs only administrators change reads, answered in
// the system's place: Wine reads every file as the prefix user's, so without an answer every such
// program is refused there. And the DACLs the tests set, which Wine keeps as the host's mode bits.
#pragma once

#include "foundation/files/adminonly.h"
#include "runtime/core/seam.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

// The rights of a folder of programs that only administrators change (those Program Files gives):
// owned by the Administrators group, full control for SYSTEM and Administrators, read and run for
// Users, nothing inherited.
inline constexpr const wchar_t* kAdministratorsOnlySddl =
    L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

// The self-relative descriptor of the system's descriptor text; empty when the text is none.
inline std::vector<BYTE> DescriptorOfText(const std::wstring& Sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, &size))
        return {};
    const BYTE* bytes = static_cast<const BYTE*>(descriptor);
    std::vector<BYTE> result(bytes, bytes + size);
    LocalFree(descriptor);
    return result;
}

// Reads every program and folder as one only administrators change.
inline TOwnerAndDaclReader AdministratorsOnlyReader()
{
    return [](const std::wstring&) { return DescriptorOfText(kAdministratorsOnlySddl); };
}

// The same for the scope:
//     const auto adminOnly = AdministratorsOnlyFiles();
inline rt::TScopedSeam<TOwnerAndDaclReader> AdministratorsOnlyFiles()
{
    return rt::TScopedSeam<TOwnerAndDaclReader>(SetOwnerAndDaclReadOverride,
                                                AdministratorsOnlyReader());
}

// Sets the object's DACL (protected, nothing inherited) from its text form, as "D:P" continues
// it: "(A;;FA;;;SY)(A;;0x1301bf;;;WD)". Wine keeps it as the host file's mode bits: Everyone's
// entry as the others' bits (any right to write gives them write), the prefix user's as the
// owner's; entries for other accounts are dropped.
inline bool SetObjectDacl(const std::string& Path, const std::wstring& Dacl)
{
    std::vector<BYTE> descriptor = DescriptorOfText(L"D:P" + Dacl);
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (descriptor.empty() ||
        !GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted))
        return false;
    const HANDLE handle = CreateFileA(Path.c_str(), READ_CONTROL | WRITE_DAC,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD result = SetSecurityInfo(
        handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, acl, nullptr);
    CloseHandle(handle);
    return result == ERROR_SUCCESS;
}
