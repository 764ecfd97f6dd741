#include "installer/run/packagerule.h"

#include "installer/run/ownfiles.h"

#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

// Where the file the path names really is ("\\?\" form); empty when it cannot be opened or is a
// folder.
std::wstring FinalPathOfFile(const std::wstring& Path)
{
    if (Path.empty())
        return {};
    const rt::TKernelHandle file(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE |
                                                 FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {};
    return FinalPathOfHandle(file.Get());
}

std::wstring RunningProgram()
{
    return WideModuleFileName(nullptr);
}

std::wstring FolderOf(const std::wstring& Path)
{
    const size_t separator = Path.rfind(L'\\');
    return separator == std::wstring::npos ? std::wstring() : Path.substr(0, separator);
}

bool SamePath(const std::wstring& A, const std::wstring& B)
{
    return !A.empty() &&
           CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(),
                                static_cast<int>(B.size()), TRUE) == CSTR_EQUAL;
}

// A final path as the narrow calls take it: without the "\\?\" prefix, in the short form where
// its letters lack a place in the code page; empty when it has no such form.
std::string PlainAnsiPath(const std::wstring& Final)
{
    std::wstring plain = Final;
    if (plain.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        plain = L"\\\\" + plain.substr(8);
    else if (plain.compare(0, 4, L"\\\\?\\") == 0)
        plain = plain.substr(4);
    std::string ansi;
    return TryAnsiPath(plain, ansi) ? ansi : std::string();
}

} // namespace

std::string VouchedPackagePath(TInstallerState State, const std::string& Path,
                               const std::string& InstallationFolder)
{
    const std::wstring package = FinalPathOfFile(rt::AnsiToWide(Path));
    if (package.empty())
        return {};
    switch (State) {
    case isInstall: {
        // The setup package the installer was unpacked beside.
        const std::wstring program = FinalPathOfFile(RunningProgram());
        if (program.empty() || !SamePath(FolderOf(package), FolderOf(program)) ||
            SamePath(package, program))
            return {};
        // Where the run's own files were checked, only the very file checked and held: a name
        // that led elsewhere then (a link changed since) does not lead to another file now.
        if (OwnFilesHeld() && !SamePath(package, HeldOwnPackage()))
            return {};
        return PlainAnsiPath(package);
    }
    case isUninstall: {
        // The uninst.exe of the installation the machine's record names, started by that name.
        if (InstallationFolder.empty())
            return {};
        const std::string own = rt::IncludeTrailingBackslash(InstallationFolder) + "uninst.exe";
        return SamePath(package, FinalPathOfFile(rt::AnsiToWide(own))) ? own : std::string();
    }
    default:
        return {};
    }
}
