// The one way to delete, rename or empty something where others can write: the path is checked to
// hold no link at any level, the object is opened as itself, checked again to be where its name
// says, and the operation goes through that handle. A level swapped for a link after the check
// shows in the final path of the handle, so nothing is done through it.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <winternl.h>

#include <cwchar>
#include <vector>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kNotWhereNamed = ERROR_CANT_RESOLVE_FILENAME;

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The object's final path when every level of the path lies where it is named; else 0 is not
// answered: not-found when nothing is there, kNotWhereNamed otherwise.
DWORD CheckedFinalPath(const std::wstring& path, std::wstring& final)
{
    final = LinkFreeFinalPath(path);
    if (!final.empty() && SamePath(final, ExtendedPathName(path)) && !IsDriveOrShareRoot(final))
        return 0;
    if (!final.empty() && IsDriveOrShareRoot(final))
        return kNotWhereNamed;
    // A path that leads nowhere holds nothing to delete, wherever it would have led.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError()))
        return GetLastError();
    return kNotWhereNamed;
}

// Opens the object at final (a checked final path) as itself and checks that it is still there
// and no link; info receives its attributes.
DWORD OpenAsItself(const std::wstring& final, DWORD access, rt::TKernelHandle& handle,
                   FILE_ATTRIBUTE_TAG_INFO& info)
{
    handle.Reset(
        CreateFileW(final.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, kAsItself, nullptr));
    if (!handle)
        return GetLastError();
    if (!GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &info, sizeof(info)))
        return GetLastError();
    if (IsLinkReparsePoint(info.FileAttributes, info.ReparseTag) ||
        !SamePath(FinalPathOfHandle(handle.Get()), final))
        return kNotWhereNamed;
    return 0;
}

void SetAttributes(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO basic{}; // times of 0 stay as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
}

// Deletes the object at path when it is a folder (Folder) or a file (!Folder).
DWORD DeleteAsItself(const std::wstring& path, bool folder)
{
    std::wstring final;
    if (const DWORD error = CheckedFinalPath(path, final))
        return error;
    rt::TKernelHandle handle;
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (const DWORD error = OpenAsItself(final, kDeleteAccess, handle, info))
        return error;
    const bool isFolder = (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder != folder)
        return folder ? ERROR_DIRECTORY : ERROR_ACCESS_DENIED;
    return DeleteThroughHandle(handle.Get()) ? 0 : GetLastError();
}

} // namespace

bool IsDriveOrShareRoot(const std::wstring& FinalPath)
{
    if (FinalPath.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        const size_t server = FinalPath.find(L'\\', 8);
        return server == std::wstring::npos ||
               FinalPath.find(L'\\', server + 1) == std::wstring::npos ||
               FinalPath.find(L'\\', server + 1) + 1 == FinalPath.size();
    }
    return !FinalPath.empty() && FinalPath.back() == L'\\';
}

bool DeleteThroughHandle(HANDLE Handle)
{
    FILE_BASIC_INFO basic{};
    const bool readOnly =
        GetFileInformationByHandleEx(Handle, FileBasicInfo, &basic, sizeof(basic)) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetAttributes(Handle, basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY);
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(Handle, FileDispositionInfo, &disposition, sizeof(disposition)))
        return true;
    const DWORD error = GetLastError();
    if (readOnly)
        SetAttributes(Handle, basic.FileAttributes);
    SetLastError(error);
    return false;
}

DWORD DeleteFileAsItself(const std::wstring& FileName)
{
    return DeleteAsItself(FileName, false);
}

DWORD DeleteFileAsItself(const std::string& FileName)
{
    return DeleteAsItself(rt::AnsiToWide(FileName), false);
}

DWORD RemoveFolderAsItself(const std::wstring& Folder)
{
    return DeleteAsItself(Folder, true);
}

DWORD RemoveFolderAsItself(const std::string& Folder)
{
    return DeleteAsItself(rt::AnsiToWide(Folder), true);
}

DWORD RenameAsItself(const std::wstring& Source, const std::wstring& Target, bool ReplaceExisting)
{
    std::wstring source;
    if (const DWORD error = CheckedFinalPath(Source, source))
        return error;
    // The target's folder must be where it is named (a drive root may be); the target's own name
    // is given relative to the folder's handle.
    const std::wstring named = ExtendedPathName(Target);
    const size_t cut = named.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 == named.size())
        return kNotWhereNamed;
    std::wstring parent = named.substr(0, cut);
    if (parent.back() == L':')
        parent += L'\\';
    const std::wstring leaf = named.substr(cut + 1);
    if (leaf.find_first_of(L":*?\"<>|/") != std::wstring::npos)
        return kNotWhereNamed;
    const std::wstring parentFinal = LinkFreeFinalPath(parent);
    if (!SamePath(parentFinal, parent))
        return GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES &&
                       IsMissing(GetLastError())
                   ? ERROR_PATH_NOT_FOUND
                   : kNotWhereNamed;

    rt::TKernelHandle object, folder;
    FILE_ATTRIBUTE_TAG_INFO objectInfo{}, folderInfo{};
    if (const DWORD error =
            OpenAsItself(source, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, object, objectInfo))
        return error;
    if (const DWORD error = OpenAsItself(parentFinal,
                                         FILE_TRAVERSE | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                             FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                         folder, folderInfo))
        return IsMissing(error) ? ERROR_PATH_NOT_FOUND : error;
    if (!(folderInfo.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_PATH_NOT_FOUND;

    // The system's own call: the documented wrapper would take the name for a path of the
    // current folder instead of one relative to the folder's handle.
    using TSetInformationFile =
        NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    using TStatusToError = ULONG(NTAPI*)(NTSTATUS);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto setInformation = reinterpret_cast<TSetInformationFile>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    const auto statusToError = reinterpret_cast<TStatusToError>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
    if (setInformation == nullptr || statusToError == nullptr)
        return ERROR_CALL_NOT_IMPLEMENTED;
    const size_t bytes = leaf.size() * sizeof(wchar_t);
    std::vector<LONGLONG> buffer((sizeof(FILE_RENAME_INFORMATION) + bytes) / sizeof(LONGLONG) + 1);
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = ReplaceExisting ? TRUE : FALSE;
    rename->RootDirectory = folder.Get();
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::wmemcpy(rename->FileName, leaf.data(), leaf.size());
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        setInformation(object.Get(), &io, rename,
                       static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)), FileRenameInformation);
    if (status < 0)
        return statusToError(status);
    return 0;
}

DWORD DeleteFileWhereNamed(const std::wstring& FileName)
{
    const DWORD error = DeleteFileAsItself(FileName);
    if (error == kNotWhereNamed)
        LogNotWhereNamed(FileName);
    return error;
}

DWORD DeleteFileWhereNamed(const std::string& FileName)
{
    return DeleteFileWhereNamed(rt::AnsiToWide(FileName));
}

DWORD RemoveFolderWhereNamed(const std::wstring& Folder)
{
    const DWORD error = RemoveFolderAsItself(Folder);
    if (error == kNotWhereNamed)
        LogNotWhereNamed(Folder);
    return error;
}
