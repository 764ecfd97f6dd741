// Type libraries of the branding put in place, replaced at the next restart when in use.
#include "installer/tools/installercommontools.h"

#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "installer/base/filerenamehelper.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/streams/stream.h"
#include "runtime/text/sysutils.h"

namespace {

// The library's bytes written to Path (created or truncated). TargetPath names the error.
void WriteTypeLibrary(rt::TMemoryStream& Library, const std::string& Path)
{
    rt::TKernelHandle file(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw ETLBCreationError(rt::Format("TLB file creation error: %s", {Path}));
    DWORD written = 0;
    const auto size = static_cast<DWORD>(Library.Size());
    if (!WriteFile(file.Get(), Library.Memory(), size, &written, nullptr) || written != size)
        throw ETLBCreationError(rt::Format("TLB file creation error: %s", {Path}));
}

void ReadTypeLibrary(const std::string& ResourceName, const std::string& Path,
                     rt::TMemoryStream& Library)
{
    if (!InstallerBranding().ReadBrandingFileToStream("TypeLibraries", ResourceName, Library))
        throw ETLBCreationError(rt::Format("TLB file not found in branding: %s", {Path}));
}

bool SameContent(const std::string& A, const std::string& B)
{
    try {
        return CompareFilesContent(A, B);
    } catch (...) {
        return false; // a file that cannot be opened counts as different
    }
}

} // namespace

bool ExtractTypeLibraryFile(const std::string& TargetPath, const std::string& ResourceName)
{
    rt::TMemoryStream library;
    if (!rt::FileExists(TargetPath)) {
        ReadTypeLibrary(ResourceName, TargetPath, library);
        WriteTypeLibrary(library, TargetPath);
        installer::Log(rt::Format("Extracted TLB file: %s", {TargetPath}));
        return false;
    }
    char temp[MAX_PATH] = {};
    if (GetTempFileNameA(rt::ExtractFilePath(TargetPath).c_str(), "NX", 0, temp) == 0)
        throw ETLBCreationError(rt::Format("Temporary TLB file creation error: %0:s | Error: %1:s",
                                           {TargetPath, rt::SysErrorMessage(GetLastError())}));
    const std::string tempPath = temp;
    auto deleteOnFailure = rt::ScopeExit([&tempPath] { DeleteFileA(tempPath.c_str()); });
    ReadTypeLibrary(ResourceName, tempPath, library);
    WriteTypeLibrary(library, tempPath);
    deleteOnFailure.Release();
    if (SameContent(TargetPath, tempPath)) {
        DeleteFileA(tempPath.c_str());
        installer::Log(rt::Format("Current TLB matches with new version. TLB not extracted: %s",
                                  {TargetPath}));
        return false;
    }
    if (ForceMoveFile(tempPath, TargetPath)) {
        installer::Log(rt::Format("Extracted TLB file: %s", {TargetPath}));
        return false;
    }
    // In use: the library is replaced when Windows restarts.
    try {
        ClearReadOnlyAttribute(TargetPath);
        MoveFileOnReboot(tempPath, TargetPath, true);
    } catch (const rt::Exception&) {
        throw ETLBCreationError(
            rt::Format("Failed to create TLB file for next restart: %s", {TargetPath}));
    }
    installer::Log(
        rt::Format("TLB file will be created after next restart: %s | %s", {TargetPath, tempPath}));
    return true;
}

void ExtractTypeLibraryToFolder(const std::string& ResourceName, const std::string& FileName)
{
    const std::string folder = InstallerInformation().InstallFolder();
    if (!IsPlainRelativePath(FileName))
        throw ETLBCreationError(RefusedCommandPathText(FileName, folder));
    const std::string path = rt::IncludeTrailingPathDelimiter(folder) + FileName;
    // An older pending rename or delete must not undo the new file at the next restart.
    ClearPendingFileOperations(path);
    const bool restart = ExtractTypeLibraryFile(path, ResourceName);
    ClearWininitDeleteEntries(path);
    if (restart)
        InstallerInformation().SetFilesReplacedAtRestart(true);
}

void ExtractTypeLibraries(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "ExtractTLBFiles")) {
        InstallerInformation().SetErrorCode(kErrorTypeLibraryExtraction);
        throw ETLBCreationError("TLB files extraction failed");
    }
    if (!InstallerInformation().FilesReplacedAtRestart())
        return;
    StartSetupCleaner(Folder);
    const std::string lockFile = rt::IncludeTrailingPathDelimiter(Folder) + kStartupLockFileName;
    if (rt::FileExists(lockFile))
        return;
    CreateLockFile(lockFile);
    ClearReadOnlyAttribute(lockFile);
    if (TryDeleteFileOnReboot(lockFile))
        installer::Log(rt::Format("Lock file will be deleted at next restart: %s", {lockFile}));
    else
        installer::Log(rt::Format("Lock file cannot be deleted after restart: %s", {lockFile}));
}

bool DeleteTypeLibraryFile(const std::string& Path)
{
    ClearPendingFileOperations(Path);
    if (!rt::FileExists(Path))
        return true;
    bool now = false;
    try {
        now = DeleteFileNowOrOnReboot(Path);
    } catch (const rt::Exception&) {
        installer::Log(rt::Format("Failed to delete TLB: %s", {Path}));
        return false;
    }
    installer::Log(rt::Format(
        now ? "Deleted TLB file: %s" : "TLB file will be deleted after next restart: %s", {Path}));
    return now;
}

void DeleteTypeLibraries(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "DeleteTLBFiles"))
        installer::Log("TLB files deletion failed");
}
