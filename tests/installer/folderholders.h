// What another account that can read a folder can do to hold it open: the folder itself without
// sharing, without delete sharing while holding the right to delete, or a file in it without
// sharing. A run that must still make its log there is tried against each.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <string>

namespace installertest {

struct TFolderHolder {
    const char* Name;
    DWORD Access;
    DWORD Share;
    const char* File; // held in the folder in place of the folder itself
};

inline constexpr TFolderHolder kFolderHolders[] = {
    {"the folder held without sharing", FILE_LIST_DIRECTORY | SYNCHRONIZE, 0, nullptr},
    {"the folder held without delete sharing, with the right to delete",
     FILE_LIST_DIRECTORY | DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr},
    {"a file in the folder held without sharing", GENERIC_READ | GENERIC_WRITE, 0, "held.txt"},
};

// What Holder holds of Folder: the folder or the file in it.
inline std::string HeldPath(const std::string& Folder, const TFolderHolder& Holder)
{
    return Holder.File ? Folder + "\\" + Holder.File : Folder;
}

// Holds it as Holder says; an empty handle when that could not be done.
inline rt::TKernelHandle HoldFolder(const std::string& Folder, const TFolderHolder& Holder)
{
    return rt::TKernelHandle(CreateFileA(
        HeldPath(Folder, Holder).c_str(), Holder.Access, Holder.Share, nullptr,
        Holder.File ? CREATE_ALWAYS : OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace installertest
