// The owner and DACL that the check of programs only administrators change reads, answered in
// the system's place: Wine reads every file as the prefix user's, with no DACL, so without an
// answer every such program is refused there.
#pragma once

#include "foundation/files/adminonly.h"
#include "runtime/core/seam.h"

#include <windows.h>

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
