// The Firefox connector: unpacking the branding's package, installing and upgrading it around the
// files a running Firefox holds, removing it, and registering its bridge for Firefox.
#include "setup/integration/firefoxconnector.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/core/errorlog.h"
#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "foundation/files/ziparchive.h"
#include "foundation/system/registry.h"
#include "installer/base/filerenamehelper.h"
#include "installer/installerprogram.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/run/ownfiles.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <vector>

namespace setup {

namespace {

constexpr char packageName[] = "FirefoxConnector.xpi";
constexpr char connectorFolderName[] = "FirefoxConnector";
constexpr char jarName[] = "connector.jar";
constexpr char secondJarName[] = "connector(1).jar";
constexpr char bridgeLibrary[] = "components\\WKTXPCOMBridge.dll";
constexpr char asideSuffix[] = ".uninstalled";
constexpr char extensionsKey[] = "Software\\Mozilla\\Firefox\\Extensions";
constexpr char endpointsKey[] = "SOFTWARE\\Veltrane\\Indrix\\Endpoints\\";

rt::TSeam<TConnectorDeleteHook> deleteHook;

std::string Path(const std::string& folder, const std::string& relative)
{
    return rt::IncludeTrailingPathDelimiter(folder) + relative;
}

std::string TempFolder()
{
    return TempFolderOrRaise();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file, or a folder once it is empty; a folder that is not is left for the restart too.
bool DeleteNowOrOnReboot(const std::string& path)
{
    if (const TConnectorDeleteHook hook = deleteHook.Get())
        return hook(path);
    return DeleteNowOrOnRestartAsItself(path);
}

// A library that a running program has loaded can still be renamed: moved to ".uninstalled",
// which goes now or at the next restart, it frees its name. The gate's answer: 0 when moved.
DWORD MoveLockedFileAside(const std::string& file, bool& deleted)
{
    const std::string aside = file + asideSuffix;
    const DWORD error = RenameAsItself(rt::AnsiToWide(file), rt::AnsiToWide(aside), true);
    if (error == 0)
        deleted = DeleteNowOrOnReboot(aside);
    return error;
}

// The folders that making Folder would create, deepest first: a temporary folder that TEMP names
// but that does not exist is made for the staging and must go with it.
std::vector<std::string> MissingFolders(const std::string& Folder)
{
    std::vector<std::string> missing;
    std::string folder = rt::ExcludeTrailingPathDelimiter(Folder);
    while (!folder.empty() && !rt::DirectoryExists(folder)) {
        missing.push_back(folder);
        const std::string parent = rt::ExcludeTrailingPathDelimiter(rt::ExtractFilePath(folder));
        if (parent.size() >= folder.size())
            break;
        folder = parent;
    }
    return missing;
}

// The staging folder (none when it could not be made), then the folders made for it while they
// are empty. What stays is left in the temporary folder: no reason to fail the installation.
void RemoveStagingFolder(const std::string& folder, const std::vector<std::string>& made)
{
    if (!folder.empty())
        DeleteFolderTreeWhereNamed(folder);
    for (const std::string& parent : made)
        if (LoggedWhereNamed(parent, RemoveFolderAsItself(parent)) != 0)
            break;
}

// "Resources" holds the package, found as the branding's reader finds its files; an empty file is
// no package.
bool BrandingShipsConnector()
{
    const rt::ComPtr<IStorage> resources = InstallerBranding().OpenSubStorage("Resources");
    rt::ComPtr<IStream> stream;
    STATSTG stat{};
    return resources &&
           SUCCEEDED(resources->OpenStream(rt::AnsiToWide(packageName).c_str(), nullptr, 0, 0,
                                           stream.GetAddressOf())) &&
           stream && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart > 0;
}

} // namespace

TConnectorDeleteHook SetConnectorDeleteHook(TConnectorDeleteHook Hook)
{
    return deleteHook.Set(std::move(Hook));
}

DWORD LoggedWhereNamed(const std::string& Path, DWORD Error)
{
    if (Error == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(Path);
    return Error;
}

bool DeleteNowOrOnRestartAsItself(const std::string& Path)
{
    const std::string path = rt::ExcludeTrailingPathDelimiter(Path);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    switch (LoggedWhereNamed(path, folder ? RemoveFolderAsItself(path) : DeleteFileAsItself(path))) {
    case 0:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return true;
    case ERROR_CANT_RESOLVE_FILENAME:
        return false;
    default: // in use, or a folder not empty
        return TryDeleteFileOnReboot(path);
    }
}

bool DeleteFolderTreeWhereNamed(const std::string& Folder)
{
    const std::wstring folder = rt::AnsiToWide(rt::ExcludeTrailingPathDelimiter(Folder));
    if (DeleteFolderTreeAsItself(folder, false))
        return true;
    // Only the reason of the folder's own path is told here: what stays inside it for being in
    // use is told by the restart rule.
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES &&
        _wcsicmp(LinkFreeFinalPath(folder).c_str(), ExtendedPathName(folder).c_str()) != 0)
        LogNotWhereNamed(folder);
    return false;
}

DWORD RenameWhereNamed(const std::string& Source, const std::string& Target)
{
    return LoggedWhereNamed(Source,
                            RenameAsItself(rt::AnsiToWide(Source), rt::AnsiToWide(Target), true));
}

bool ExtractConnectorPackage(const std::string& Folder, TUnpackedEntries& Unpacked)
{
    Unpacked = {};
    const std::string package = Path(Folder, packageName);
    bool read = false;
    {
        // Made new, the run's own, as everything else there.
        TOwnFileRights rights;
        const rt::TKernelHandle file(CreateFileA(package.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                 rights.Attributes(), CREATE_NEW,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = GetLastError();
        if (!file || !rights.Attributes()) {
            if (!BrandingShipsConnector())
                return false;
            throw EQPXException("The connector's package cannot be written in " + Folder + ": " +
                                (file ? std::string("the run's own rights cannot be given to it.")
                                      : rt::SysErrorMessage(error)));
        }
        rt::THandleStream stream(file.Get());
        read = InstallerBranding().ReadBrandingFileToStream("Resources", packageName, stream) &&
               stream.Size() > 0;
    }
    if (!read) {
        LoggedWhereNamed(package, DeleteFileAsItself(package));
        if (!BrandingShipsConnector())
            return false;
        throw EQPXException(std::string("The connector's package ") + packageName +
                            " cannot be read from the branding.");
    }
    try {
        ExtractZipArchiveAsOwn(package, Folder, Unpacked);
    } catch (const EZipArchiveError& error) {
        // Not an archive, or a damaged or hostile one: what came out of it is not used.
        Unpacked = {};
        throw EQPXException("The connector's package cannot be unpacked: " + error.Message());
    }
    if (!Unpacked.Files.empty() || !Unpacked.Folders.empty())
        LoggedWhereNamed(package, DeleteFileAsItself(package));
    return true;
}

void InstallOrUpgradeConnector(const std::string& Target)
{
    const std::string target = rt::ExcludeTrailingPathDelimiter(Target);
    // A branding without the connector has nothing to install: no staging, no failure.
    if (!BrandingShipsConnector())
        return;
    const std::string wanted = TempFolder() + connectorFolderName;
    // The levels above, made as any folder there when TEMP names one that is missing; the staging
    // folder itself is made new as the run's own and held, so that its name stays with it.
    const std::vector<std::string> made = MissingFolders(rt::ExtractFilePath(wanted));
    rt::TKernelHandle held;
    std::string staging;
    const auto removeStaging = rt::ScopeExit([&] {
        held.Reset();
        RemoveStagingFolder(staging, made);
    });
    // A connector the branding ships that cannot be staged, unpacked whole or found complete
    // is not installed: the installation fails and says why.
    if (!made.empty() && !ForceFolderExists(made.front()))
        throw EQPXException("The connector's staging folder cannot be made: " + wanted + ".");
    staging = rt::ExcludeTrailingPathDelimiter(CreateOwnUniqueFolder(wanted, &held));
    // No name could be made, or the folder made is not the run's own.
    if (staging.empty())
        throw EQPXException("The connector's staging folder cannot be made: " + wanted + ".");
    TUnpackedEntries unpacked;
    if (!ExtractConnectorPackage(staging, unpacked))
        return;
    if (!IsConnectorFolderComplete(staging))
        throw EQPXException("The connector's package unpacked in " + staging +
                            " is not a complete connector.");
    BrandConnectorFolder(staging, ReadConnectorBranding());

    bool copy = true;
    std::string jar = jarName;
    if (IsConnectorFolderComplete(target)) {
        copy = CompareVersionNumbers(ReadConnectorVersion(staging),
                                     ReadConnectorVersion(target)) == 1;
        if (copy) {
            const std::string library = Path(target, bridgeLibrary);
            bool deleted = false;
            // When it cannot be moved, copying over it fails below and the old one stays.
            if (rt::FileExists(library) && IsFileLocked(library))
                LoggedWhereNamed(library, MoveLockedFileAside(library, deleted));
            const std::string installedJar = Path(target, std::string("chrome\\") + jarName);
            if (rt::FileExists(installedJar) && IsFileLocked(installedJar)) {
                if (RenameWhereNamed(Path(staging, std::string("chrome\\") + jarName),
                                     Path(staging, std::string("chrome\\") + secondJarName)) != 0)
                    throw EQPXException("The connector's jar cannot be renamed in " + staging +
                                        ".");
                ReplaceInFile(Path(staging, "chrome.manifest"), jarName, secondJarName);
                ReplaceInFile(Path(staging, "install.rdf"), jarName, secondJarName);
                jar = secondJarName;
                for (std::string& file : unpacked.Files)
                    if (rt::AnsiSameText(file, std::string("chrome\\") + jarName))
                        file = std::string("chrome\\") + secondJarName;
            }
        }
    }
    if (copy) {
        ForceFolderExists(target);
        // A file that cannot be overwritten keeps its old version, as a locked one would.
        CopyUnpacked(staging, unpacked, target);
    }
    ClearConnectorPendingOperations(target, jar);
}

void RemoveConnectorFiles(const std::string& Folder)
{
    const std::string folder = rt::ExcludeTrailingPathDelimiter(Folder);
    if (!rt::DirectoryExists(folder))
        return;
    // What is already gone needs nothing, and leaves no operation for the restart behind.
    const auto remove = [&](const std::string& relative) {
        const std::string path = relative.empty() ? folder : Path(folder, relative);
        return !Exists(path) || DeleteNowOrOnReboot(path);
    };
    if (!remove(std::string("chrome\\") + jarName) ||
        !remove(std::string("chrome\\") + secondJarName) || !remove("chrome"))
        return;
    const std::string library = Path(folder, bridgeLibrary);
    if (Exists(library)) {
        bool deleted = false;
        // When it cannot be moved, the deletion of the library itself tells why.
        if (!(IsFileLocked(library) && MoveLockedFileAside(library, deleted) == 0))
            deleted = DeleteNowOrOnReboot(library);
        if (!deleted)
            return;
    }
    for (const char* relative :
         {"components\\WKTXPCOMBridge.xpt", "components\\WKTXPCOMBridge.ini",
          "components\\WKTXPCOMBridge.clf", "components", "install.rdf", "chrome.manifest", ""})
        if (!remove(relative))
            return;
}

void ClearConnectorPendingOperations(const std::string& Folder, const std::string& JarName)
{
    const std::string folder = rt::ExcludeTrailingPathDelimiter(GetFullPath(Folder));
    for (const std::string& relative :
         {std::string(), std::string("install.rdf"), std::string("chrome.manifest"),
          std::string("components"), std::string("components\\WKTXPCOMBridge.xpt"),
          std::string(bridgeLibrary), std::string("chrome"), "chrome\\" + JarName}) {
        const std::string path = relative.empty() ? folder : Path(folder, relative);
        try {
            ClearPendingFileOperations(path);
            ClearWininitDeleteEntries(path);
        } catch (...) {
            // Best effort: a leftover operation is no reason to fail the installation.
        }
    }
}

bool InstallFirefoxConnector(const std::string& Folder)
{
    try {
        InstallOrUpgradeConnector(Path(Folder, connectorFolderName));
        return true;
    } catch (...) {
        LogUnexpectedException("Installing the Firefox connector");
        installer::Log("The Firefox connector is not installed: " +
                       rt::DescribeException(std::current_exception()));
        return false;
    }
}

bool UninstallFirefoxConnector()
{
    try {
        RemoveConnectorFiles(
            Path(rt::ExtractFilePath(GetProgramFileNameLong(true)), connectorFolderName));
        return true;
    } catch (...) {
        LogUnexpectedException("Removing the Firefox connector");
        return false;
    }
}

// ---- registering --------------------------------------------------------------------------------

bool IsConnectorRegisteredInFirefox(const std::string& ExtensionID)
{
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        return registry.TryOpenKey(extensionsKey) && registry.ValueExists(ExtensionID);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsConnectorEndpointInstalled()
{
    try {
        const std::string id = InstallerBranding().ApplicationCore()->FirefoxConnectorGUID();
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        std::string path;
        return registry.TryOpenKey(endpointsKey + id) &&
               registry.TryReadString("InstallPath", path) && !path.empty() && rt::FileExists(path);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool RegisterFirefoxConnector(const std::string& Folder)
{
    try {
        if (!IsFirefoxInstalled() || !IsFirefoxVersionAtLeast(MakeVersionNumber(3, 0, 0, 0)))
            return true;
        const TApplicationCoreConfig& core = *InstallerBranding().ApplicationCore();
        const std::string id = core.FirefoxConnectorGUID();
        if (IsConnectorRegisteredInFirefox(id) && IsConnectorEndpointInstalled())
            return true;
        const std::string folder =
            Folder.empty() ? rt::ExtractFilePath(GetProgramFileNameLong(true)) : Folder;
        const std::string library = Path(Path(folder, connectorFolderName), bridgeLibrary);
        if (!rt::FileExists(library))
            return true;
        // The setup registers it from the installation folder, its own: only as the check of the
        // run's own files holds it and the folders it lies in.
        const TOwnFilesRefusal refusal = HoldOwnLibrary(rt::AnsiToWide(library));
        if (refusal.Cause != TOwnFilesCause::None) {
            installer::Log(rt::Format("The library %s is not loaded, since %s.",
                                      {library, OwnFilesCause(refusal)}));
            return false;
        }
        const bool registered = RegisterComServerDll(library, true);
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
        if (registry.TryOpenKey(endpointsKey + id))
            registry.WriteString("Ports", core.FirefoxConnectorPorts());
        return registered;
    } catch (...) {
        LogUnexpectedException("Registering the Firefox connector");
        return false;
    }
}

} // namespace setup
