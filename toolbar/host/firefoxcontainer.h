// The toolbar in Firefox: the extension "container" built from the package
// "FirefoxContainer.xpi" beside the library, branded, copied into the extension folder (the
// library's folder + "FirefoxContainer"), registered as an extension location and removed again
// by the procedure the installed Firefox version needs. Zip and jar work goes through the
// foundation's ZIP layer, which refuses entries that would leave their folder.
#pragma once

#include "foundation/files/ziparchive.h"
#include "setup/integration/mozilladetect.h"
#include "toolbar/engine/providers/firefoxactions.h"

#include <windows.h>

#include <string>

namespace toolbarhost {

inline constexpr char kContainerPlaceholderID[] = "{B1751A6B-6B5F-4179-A3AF-C68D33244D90}";
inline constexpr char kContainerJar[] = "firefoxcontainer.jar";
inline constexpr char kContainerAlternateJar[] = "firefoxcontainer(1).jar";
inline constexpr char kContainerBridge[] = "DURQXPCOMBridge.dll";

// The library's folder + "FirefoxContainer" (no trailing backslash), and its package.
std::string FirefoxExtensionFolder();
std::string FirefoxContainerPackage();

// The operations the exports call; the HRESULT ones catch everything (E_FAIL).
void ExtractFirefoxContainer(const std::string& target);
void DeleteFirefoxContainer(const std::string& folder);
HRESULT InstallFirefoxContainer();
HRESULT UninstallFirefoxContainer();
void ResetFirefoxComponentRegistry();

// ---- the steps ----

// Copies the named file of the library's folder new into folder, a folder of the run's own
// (CreateOwnUniqueFolder), and unpacks it there as the run's own (ExtractZipArchiveAsOwn; the copy
// goes once entries came out); unpacked gets what the unpacking made, all that may be taken from
// the folder. False when a file of that name is there already or the archive is damaged, names an
// entry outside the folder or finds an entry's file or folder there; true without entries when
// there is no such file.
bool CopyAndUnzip(const std::string& folder, const std::string& fileName,
                  TUnpackedEntries& unpacked);
// install.rdf, chrome.manifest and chrome\firefoxcontainer.jar (or firefoxcontainer(1).jar).
bool IsContainerFolderComplete(const std::string& folder);
// The <em:version> of install.rdf; all zero without one.
setup::TFirefoxVersion ReadExtensionVersion(const std::string& folder);
// Brands a complete container in place; raises EZipArchiveError for a jar it refuses.
void CustomiseFirefoxContainer(const std::string& folder);
// Every value is XML-escaped where it goes into the manifest.
void CustomiseInstallRdf(const std::string& file, const std::string& guid, const std::string& name,
                         const std::string& creator, const std::string& homePage,
                         const std::string& description);
// The four constants of the toolbar's XUL as JavaScript string literals.
void CustomiseJsConstants(const std::string& file, const std::string& nameSpace,
                          const std::string& registryKey, const std::string& toolbarName,
                          const std::string& module);
// Every occurrence in any letter case; nothing when the file is missing.
void ReplaceInTextFile(const std::string& file, const std::string& oldText,
                       const std::string& newText);
void ClearContainerPendingOperations(const std::string& folder, const std::string& jarName);
void RegisterFirefoxExtension(const std::string& guid);
void ResetExtensionCacheEntries(const std::string& guid);
void RemovePrefsContaining(const std::string& text);
void MarkComponentsChanged(const std::string& profileFolder);
void UninstallFirefoxContainerV15(const std::string& guid);
void UninstallFirefoxContainerV10(const std::string& guid);

// The Firefox operations of the Firefox actions (toolbarengine::SetFirefoxIntegration takes it).
class TFirefoxIntegration final : public toolbarengine::IFirefoxIntegration {
public:
    HRESULT InstallFirefoxContainer() override { return toolbarhost::InstallFirefoxContainer(); }
    HRESULT UninstallFirefoxContainer() override
    {
        return toolbarhost::UninstallFirefoxContainer();
    }
    bool IsFirefoxInstalled() override;
    std::array<int32_t, 4> GetFirefoxVersionFromMachineKey() override;
};

} // namespace toolbarhost
