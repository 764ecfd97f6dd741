// Temporary files and names that do not collide with existing files or folders.
#include "foundation/files/filetools.h"

#include "foundation/files/adminonly.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

rt::TSeam<TOwnFolderHook> ownFolderHook;

bool NameTaken(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool NameTaken(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

std::string TempFolderOrRaise()
{
    std::string folder = GetTempFolder();
    if (folder.empty())
        throw EGetTempFileError::CreateError(ERROR_PATH_NOT_FOUND);
    return folder;
}

std::string CreateTempFileName(const std::string& Prefix)
{
    const std::string folder = GetTempFolder();
    if (folder.empty() || !ForceFolderExists(folder))
        return {};
    char name[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), Prefix.c_str(), 0, name) == 0)
        return {};
    return name;
}

std::string CreateUniqueTempFile(const std::string& Prefix, const std::string& Extension)
{
    const std::string base = TempFolderOrRaise() + Prefix;
    // A folder of that name blocks the name as much as a file does: its create fails too.
    const std::string name = MakeNumberedName(
        [&](int counter) { return base + rt::IntToHex(counter, 4) + Extension; },
        [](const std::string& candidate) -> DWORD {
            const rt::TKernelHandle file(CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            return file ? 0 : GetLastError();
        });
    if (name.empty())
        throw EGetTempFileError::CreateError(static_cast<int32_t>(GetLastError()));
    return name;
}

std::string MakeNumberedName(const std::function<std::string(int)>& NameOf, const TMakeName& Make)
{
    DWORD refusal = ERROR_FILE_EXISTS;
    for (int n = 0; n < kNumberedNameTries; ++n) {
        std::string name = NameOf(n);
        refusal = Make(name);
        if (refusal == 0)
            return name;
    }
    SetLastError(refusal);
    return {};
}

namespace {

// Path itself for 0, else "name(n).ext".
std::string NumberedName(const std::string& Path, int n)
{
    if (n == 0)
        return Path;
    return rt::Format("%s(%d)%s", {rt::ChangeFileExt(Path, ""), n, rt::ExtractFileExt(Path)});
}

// CreateOwnFolder's answer as the system's error: 0 when made.
DWORD MakeOwnFolder(const std::string& folder)
{
    TOwnFileRights rights(true);
    if (!rights.Attributes())
        return ERROR_INVALID_SECURITY_DESCR;
    if (!CreateDirectoryA(folder.c_str(), rights.Attributes()))
        return GetLastError();
    if (const TOwnFolderHook hook = ownFolderHook.Get())
        hook(folder, true);
    return 0;
}

} // namespace

std::string GetUniqueFileName(const std::string& Path)
{
    for (int n = 0;; ++n) {
        std::string candidate = NumberedName(Path, n);
        if (!NameTaken(candidate))
            return candidate;
    }
}

TOwnFolderHook SetOwnFolderHook(TOwnFolderHook Hook)
{
    return ownFolderHook.Set(std::move(Hook));
}

bool CreateOwnFolder(const std::string& Folder)
{
    return MakeOwnFolder(rt::ExcludeTrailingBackslash(Folder)) == 0;
}

DWORD MakeNewFolder(const std::string& Name)
{
    return CreateDirectoryA(Name.c_str(), nullptr) ? 0 : GetLastError();
}

DWORD MakeNewFolder(const std::wstring& Name)
{
    return CreateDirectoryW(Name.c_str(), nullptr) ? 0 : GetLastError();
}

std::string MakeNumberedName(const std::string& Path, const TMakeName& Make)
{
    return MakeNumberedName([&](int n) { return NumberedName(Path, n); }, Make);
}

std::string CreateOwnUniqueFolder(const std::string& Path, rt::TKernelHandle* Held)
{
    // Made new or not at all, each name by its creation alone, so no name found free can be taken
    // by another account before the folder is made; one refused for any cause gives the next.
    const std::string folder =
        MakeNumberedName(rt::ExcludeTrailingBackslash(Path), [](const std::string& name) -> DWORD {
            if (const TOwnFolderHook hook = ownFolderHook.Get())
                hook(name, false);
            return MakeOwnFolder(name);
        });
    if (folder.empty())
        return {};
    if (Held != nullptr) {
        // Opened as itself and still the run's own: a folder put in its place by an account that
        // may delete in the level above is not taken either, nor passed over for the next name.
        Held->Reset(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
        std::vector<BYTE> account = RunningAccount();
        if (!*Held || account.empty() ||
            !IsChangeableOnlyByAccountOrAdministrators(Held->Get(), account.data())) {
            Held->Reset();
            return {};
        }
    }
    return rt::IncludeTrailingBackslash(folder);
}

std::string GetUniqueFolderName(const std::string& Path)
{
    return rt::IncludeTrailingBackslash(GetUniqueFileName(rt::ExcludeTrailingBackslash(Path)));
}

namespace {

// Path itself for 0, else the name with "(n)" before the extension, which begins at the last "."
// of the last part.
std::wstring NumberedName(const std::wstring& Path, int n)
{
    if (n == 0)
        return Path;
    const size_t part = Path.find_last_of(L"\\:");
    size_t dot = Path.rfind(L'.');
    if (dot == std::wstring::npos || (part != std::wstring::npos && dot < part))
        dot = Path.size();
    return Path.substr(0, dot) + L"(" + std::to_wstring(n) + L")" + Path.substr(dot);
}

} // namespace

std::wstring GetUniqueFileName(const std::wstring& Path)
{
    for (int n = 0;; ++n) {
        std::wstring candidate = NumberedName(Path, n);
        if (!NameTaken(candidate))
            return candidate;
    }
}

std::wstring MakeNumberedName(const std::wstring& Path, const TMakeWideName& Make)
{
    DWORD refusal = ERROR_FILE_EXISTS;
    for (int n = 0; n < kNumberedNameTries; ++n) {
        std::wstring name = NumberedName(Path, n);
        refusal = Make(name);
        if (refusal == 0)
            return name;
    }
    SetLastError(refusal);
    return {};
}

std::wstring GetUniqueFolderName(const std::wstring& Path)
{
    std::wstring folder = Path;
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return GetUniqueFileName(folder) + L"\\";
}
