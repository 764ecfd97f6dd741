// The Firefox connector: the extension that comes generic in the branding package and is branded
// (extension id, name, description, home page, namespace, class ids) before it is installed.
// So far: reading and branding a connector folder. Installing, upgrading, registering and
// removing it are still to come.
#pragma once

#include "setup/mozilladetect.h"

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
// From this run's branding (installer/installerenvironment.h).
TConnectorBranding ReadConnectorBranding();

// "install.rdf" and "chrome.manifest" exist, and chrome\connector.jar or chrome\connector(1).jar.
bool IsConnectorFolderComplete(const std::string& folder);
// The "<em:version>" of the folder's "install.rdf"; zero when it is missing.
TFirefoxVersion ReadConnectorVersion(const std::string& folder);

// Brands a complete connector folder in place: the manifest's id, name, description and home
// page (XML-escaped), the namespace in "chrome.manifest", the id in the bridge's ".ini", and the
// jar rebuilt (stored entries) with the namespace and the class ids in its content. Nothing for a
// missing or incomplete folder. Raises EZipArchiveError for a jar that cannot be read.
void BrandConnectorFolder(const std::string& folder, const TConnectorBranding& branding);

} // namespace setup
