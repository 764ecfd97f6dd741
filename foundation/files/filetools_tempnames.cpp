// Temporary files and names that do not collide with existing files or folders.
#include "foundation/files/filetools.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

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
    for (uint32_t counter = 0;; ++counter) {
        const std::string name = base + rt::IntToHex(counter, 4) + Extension;
        // A folder of that name blocks the name as much as a file does.
        if (NameTaken(name))
            continue;
        const rt::TKernelHandle file(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file)
            return name;
        const DWORD code = GetLastError();
        // Someone else took the name between the test and the creation.
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            continue;
        throw EGetTempFileError::CreateError(static_cast<int32_t>(code));
    }
}

std::string GetUniqueFileName(const std::string& Path)
{
    if (!NameTaken(Path))
        return Path;
    const std::string stem = rt::ChangeFileExt(Path, "");
    const std::string extension = rt::ExtractFileExt(Path);
    for (int n = 1;; ++n) {
        std::string candidate = rt::Format("%s(%d)%s", {stem, n, extension});
        if (!NameTaken(candidate))
            return candidate;
    }
}

std::string GetUniqueFolderName(const std::string& Path)
{
    return rt::IncludeTrailingBackslash(GetUniqueFileName(rt::ExcludeTrailingBackslash(Path)));
}

std::wstring GetUniqueFileName(const std::wstring& Path)
{
    if (!NameTaken(Path))
        return Path;
    // The extension begins at the last "." of the last part.
    const size_t part = Path.find_last_of(L"\\:");
    size_t dot = Path.rfind(L'.');
    if (dot == std::wstring::npos || (part != std::wstring::npos && dot < part))
        dot = Path.size();
    for (int n = 1;; ++n) {
        std::wstring candidate =
            Path.substr(0, dot) + L"(" + std::to_wstring(n) + L")" + Path.substr(dot);
        if (!NameTaken(candidate))
            return candidate;
    }
}

std::wstring GetUniqueFolderName(const std::wstring& Path)
{
    std::wstring folder = Path;
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return GetUniqueFileName(folder) + L"\\";
}
