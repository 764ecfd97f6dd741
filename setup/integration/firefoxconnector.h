// The Firefox connector: the extension that comes generic in the branding package and is branded
// (extension id, name, description, home page, namespace, class ids) before it is installed into
// the installation folder's "FirefoxConnector", upgraded around the files a running Firefox keeps
// open, registered for Firefox and removed again.
#pragma once

#include "foundation/files/ziparchive.h"
#include "setup/integration/mozilladetect.h"

#include <windows.h>

#include <functional>
#include <string>

namespace setup {

// The generic package's extension id, replaced by the branded one.
inline constexpr char ConnectorPlaceholderID[] = "{0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}";

// What branding puts into the connector.
struct TConnectorBranding {
    std::string ConnectorGUID;
    std::string Name;        // "SName_Connector" with "%1" = the long application name
    std::string Description; // "SDescription_Connector" with "%1" = the short application name
    std::string HomePage;    // "ApplicationHomePage_URL"
    std::string Namespace;   // BrandingID in lower case
    std::string BrandingManagerCOMBridgeClassID;
    std::string Nexora2MainApplicationClassID;
};
// From this run's branding (installer/run/installerenvironment.h).
TConnectorBranding ReadConnectorBranding();

// "install.rdf" and "chrome.manifest" exist, and chrome\connector.jar or chrome\connector(1).jar.
bool IsConnectorFolderComplete(const std::string& folder);
// The "<em:version>" of the folder's "install.rdf"; zero when it is missing.
TFirefoxVersion ReadConnectorVersion(const std::string& folder);

// Brands a complete connector folder in place: the manifest's id, name, description and home
// page (XML-escaped), the namespace in "chrome.manifest", the id in the bridge's ".ini", and the
// jar rebuilt (stored entries) with the namespace and the class ids in its content, from the files
// it gave in a work folder of the run's own (CreateOwnUniqueFolder) and only those. Nothing for a
// missing or incomplete folder. Raises EZipArchiveError for a jar that cannot be read.
void BrandConnectorFolder(const std::string& folder, const TConnectorBranding& branding);

// Every occurrence of From, ignoring case; nothing when the file is missing.
void ReplaceInFile(const std::string& FileName, const std::string& From, const std::string& To);

// ---- deleting ----------------------------------------------------------------------------------
// The connector's and the container's files lie in the temporary folder, in Firefox profiles and
// in the installation folder: each is deleted or renamed through the deletion gate (filetools.h),
// so that nothing is reached through a link at any level of its path. What the gate refuses stays
// and the run's log names it ("Not deleted, not where named: <path>").

// The gate's answer for Path, logged when Path is not where its name says.
DWORD LoggedWhereNamed(const std::string& Path, DWORD Error);
// A file, or a folder once it is empty, deleted now as itself; what is in use or not empty is put
// off to the next restart where the restart rule allows. True when it went, goes at the restart,
// or was not there.
bool DeleteNowOrOnRestartAsItself(const std::string& Path);
// The folder with everything in it (DeleteFolderTreeAsItself, nothing put off): true when nothing
// stays. A folder not where its name says is logged.
bool DeleteFolderTreeWhereNamed(const std::string& Folder);
// A file moved to Target in the same folder through the gate (an existing Target replaced); the
// gate's answer, logged when not where named.
DWORD RenameWhereNamed(const std::string& Source, const std::string& Target);

// ---- installing and removing -------------------------------------------------------------------

// Writes the branding's "Resources\FirefoxConnector.xpi" new into Folder, a folder the run made
// new as its own (CreateOwnUniqueFolder), and unpacks it there as its own
// (ExtractZipArchiveAsOwn); the package file goes once entries came out. Unpacked gets what the
// unpacking made, all that may be taken from Folder. False when the branding has no package (or an
// empty one); a package that cannot be written there, read or unpacked (a damaged entry, a name
// that would leave Folder: nothing of such an archive is written; a file or folder there that the
// run did not make) raises EQPXException saying which.
bool ExtractConnectorPackage(const std::string& Folder, TUnpackedEntries& Unpacked);

// Unpacks and brands the package in a staging folder of its own in the temporary folder (made
// new with the run's own rights as "FirefoxConnector" or the first free "FirefoxConnector(n)"),
// then copies what the unpacking made there, and nothing else, over Target unless Target holds a
// complete connector of the same or a newer version.
// An upgrade copes with a running Firefox: a locked bridge library is moved aside to
// ".uninstalled" (deleted now or at the next restart) and a locked jar makes the new one arrive
// as "connector(1).jar", named so in both manifests. The restart operations an earlier removal
// left for the connector's files are cleared in every case. A branding without the package does
// nothing; a package that cannot be staged, unpacked or found complete raises EQPXException and
// leaves Target untouched.
void InstallOrUpgradeConnector(const std::string& Target);

// Deletes the connector's files and folders now or at the next restart, in a fixed order; the
// first that can be neither ends the removal without an error. A locked bridge library is moved
// aside first. Nothing for a missing folder.
void RemoveConnectorFiles(const std::string& Folder);

// Takes the folder, its manifests, "components" with the bridge's library and type library,
// "chrome" and "chrome\" + JarName off the operations waiting for the next restart.
void ClearConnectorPendingOperations(const std::string& Folder, const std::string& JarName);

// What the removal calls to delete a file or an empty folder now or at the next restart (false
// when neither worked), so that tests can make a step fail. Empty restores the real one.
using TConnectorDeleteHook = std::function<bool(const std::string& Path)>;
TConnectorDeleteHook SetConnectorDeleteHook(TConnectorDeleteHook Hook);

// The file registration's calls: into Folder + "FirefoxConnector", and out of "FirefoxConnector"
// beside the running program. False when anything failed (the error log and, for the install, the
// run's log say why); they never raise.
bool InstallFirefoxConnector(const std::string& Folder);
bool UninstallFirefoxConnector();

// ---- registering -------------------------------------------------------------------------------

// With Firefox 3.0 or later installed, and unless Firefox knows the connector and its endpoint is
// installed: registers the bridge library of Folder (the program's folder when empty) +
// "FirefoxConnector" as a COM server (its result is the answer) and writes the branding's ports
// into an existing endpoint key. True when there is nothing to do; false on any failure, and when
// the check of the run's own files refuses the library (HoldOwnLibrary: a line says why, nothing is
// loaded).
bool RegisterFirefoxConnector(const std::string& Folder);
// HKCU "Software\Mozilla\Firefox\Extensions" has a value named ExtensionID.
bool IsConnectorRegisteredInFirefox(const std::string& ExtensionID);
// The endpoint key of the branding's connector id names an existing file in "InstallPath".
bool IsConnectorEndpointInstalled();

} // namespace setup
