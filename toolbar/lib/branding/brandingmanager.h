// The toolbar's own branding: the package beside the library (a "Branding" folder, else the
// compound file "Branding.dat"), its 43 core settings (ApplicationCore.ini), its texts
// (ResourceStrings.txt), path macros and the install root folder.
//
// The installer carries a larger branding manager and core section under the same names
// (config/). Both link into the toolbar library, so the toolbar's live in namespace toolbarlib;
// toolbar code uses toolbarlib::GetBrandingManager, never the installer's.
#pragma once

#include "config/brandingconfig.h"
#include "foundation/lists/stringmaps.h"
#include "runtime/com/com.h"

#include <objidl.h>

#include <memory>
#include <string>

namespace toolbarlib {

// ApplicationCore.ini, section ApplicationCore: what the toolbar reads of it.
#define TOOLBAR_CORE_PROPS(P)                                                                      \
    P(ModuleName, IEToolbarModuleName, 0)                                                          \
    P(String, UserToolbarConfigKeyLocation, 1)                                                     \
    P(ModuleName, BandContainerModuleName, 2)                                                      \
    P(String, RootFolderKeyLocation, 3)                                                            \
    P(String, FileRepositoryBaseFolder, 4)                                                         \
    P(String, FileRepositoryUpdateBaseFolder, 5)                                                   \
    P(String, FileRepositoryUpdaterMutexName, 6)                                                   \
    P(String, FileRepositoryUpdaterDelay, 7)                                                       \
    P(String, BarConfigFileName, 8)                                                                \
    P(String, PreferencesConfigFileName, 9)                                                        \
    P(String, FirefoxConfigKeyName, 10)                                                            \
    P(String, FirefoxBarConfigFileName, 11)                                                        \
    P(String, FirefoxPreferencesConfigFileName, 12)                                                \
    P(String, UserValuePersistenceKeyLocation, 13)                                                 \
    P(String, UserValuePersistenceGPOKeyLocation, 14)                                              \
    P(String, GlobalToolbarConfigKeyLocation, 15)                                                  \
    P(String, BrandingID, 16)                                                                      \
    P(String, UserTempFilesKeyLocation, 17)                                                        \
    P(String, UserFilesPortalGetFileURL, 18)                                                       \
    P(String, UserFilesPortalPutFileURL, 19)                                                       \
    P(String, InstallUpdateMutexName, 20)                                                          \
    P(String, SoftwareUpdateFileName, 21)                                                          \
    P(String, SearchHistoryConfigToken, 22)                                                        \
    P(String, UninstallToolbarExecutableName, 23)                                                  \
    P(String, IEContainerClassID, 24)                                                              \
    P(String, DeskbandContainerClassID, 25)                                                        \
    P(String, TessaroClassID, 26)                                                                  \
    P(String, CorvaneClassID, 27)                                                                  \
    P(String, ContainerType, 28)                                                                   \
    P(String, BaseToolbarKeyLocation, 29)                                                          \
    P(String, BaseToolbarGPOKeyLocation, 30)                                                       \
    P(String, FirefoxContainerExtensionGUID, 31)                                                   \
    P(Boolean, ImportAndUninstallPreviousMarloweToolbar, 32, false)                                \
    P(Boolean, UsageReportLogUninstall, 33, false)                                                 \
    P(String, UsageReportLogUninstallValue, 34)                                                    \
    P(String, IEExplorerBarClassID, 35)                                                            \
    P(Boolean, InstallForAllUsers, 36, true)                                                       \
    P(Boolean, GPODisable, 37, true)                                                               \
    P(String, ToolbarHelperCOMServerAppID, 38)                                                     \
    P(String, ToolbarHelperExeName, 39)                                                            \
    P(String, ToolbarHelperTypeLibFileName, 40)                                                    \
    P(String, ToolbarHelperIntegrationClassID, 41)                                                 \
    P(Boolean, DisableLCEUpdate, 42, false)

#define TOOLBAR_CORE_ENTRY(Kind, Name, Index, ...)                                                 \
    TOOLBAR_CORE_ENTRY_##Kind(Name, Index __VA_OPT__(, ) __VA_ARGS__)
#define TOOLBAR_CORE_ENTRY_Boolean(...) RT_PROP_ENTRY(Boolean, __VA_ARGS__)
#define TOOLBAR_CORE_ENTRY_String(...) RT_PROP_ENTRY(String, __VA_ARGS__)
#define TOOLBAR_CORE_ENTRY_ModuleName(Name, Index)                                                 \
    ::rt::StringProp(#Name, Index).Read<&Self::GetModuleNameValue>().ReadOnly(),
#define TOOLBAR_CORE_ACCESSORS(Kind, Name, Index, ...)                                             \
    TOOLBAR_CORE_ACCESSORS_##Kind(Name, Index __VA_OPT__(, ) __VA_ARGS__)
#define TOOLBAR_CORE_ACCESSORS_Boolean(...) RT_PROP_ACCESSORS(Boolean, __VA_ARGS__)
#define TOOLBAR_CORE_ACCESSORS_String(...) RT_PROP_ACCESSORS(String, __VA_ARGS__)
#define TOOLBAR_CORE_ACCESSORS_ModuleName(Name, Index)                                             \
    std::string Name() const                                                                       \
    {                                                                                              \
        return GetModuleNameValue(Index);                                                          \
    }

class TApplicationCoreConfig : public ::TBaseBrandingConfigSection {
    RT_PUBLISHED
public:
    using ::TBaseBrandingConfigSection::TBaseBrandingConfigSection;
    TOOLBAR_CORE_PROPS(TOOLBAR_CORE_ACCESSORS)

    // A module name stored with "%BUILDNUMBER%": the numbered name when that file lies beside
    // the library, else the name without the placeholder when that one does, else the numbered
    // name. Only the first placeholder counts (any letter case).
    std::string GetModuleNameValue(int index) const;
};

class TBrandingManager {
public:
    // Reads the package in folder (the library's own folder for the process-wide manager).
    explicit TBrandingManager(const std::string& folder);
    ~TBrandingManager();
    TBrandingManager(const TBrandingManager&) = delete;
    TBrandingManager& operator=(const TBrandingManager&) = delete;

    // Nil when the package or its ApplicationCore section is missing (BrandingAvailable false).
    TApplicationCoreConfig* Section() const { return section_.get(); }
    bool BrandingAvailable() const { return available_; }
    const std::string& BuildNumber() const { return buildNumber_; }
    // No trailing backslash; empty when the registry does not name it.
    const std::wstring& InstallRootFolder() const { return rootFolder_; }

    // The ResourceStrings.txt entry (case-sensitive name); empty when absent.
    std::string GetResourceString(const std::string& name);
    // The root for an empty path; nil when any piece cannot be opened.
    rt::ComPtr<IStorage> OpenSubStorage(const std::string& path) const;
    // Copies one file of the package into target and rewinds target; never raises.
    bool ReadBrandingFile(const std::string& path, const std::string& streamName,
                          IStream* target) const;
    // The user's folder macros ("%desktop%", "%localappdata%", ..., "%rootfolder%") replaced in
    // one pass, ignoring case; a macro whose folder does not exist stays as written. Raises
    // EGetShellFolderPathError when the shell-folders key cannot be opened.
    std::string ExpandPathMacros(const std::string& text) const;

private:
    bool OpenRoot(const std::string& folder);
    void ReadRootFolder();
    void LoadResourceStrings();

    rt::ComPtr<IStorage> root_;
    bool compoundFile_ = false;
    std::unique_ptr<TApplicationCoreConfig> section_;
    bool available_ = false;
    TQPXWideStringValueMap resourceStrings_;
    bool resourceStringsLoaded_ = false;
    std::wstring rootFolder_;
    std::string buildNumber_;
};

// The process-wide manager, created on first use. The pointer keeps the manager alive, so a
// caller on another thread may go on using it after ReleaseBrandingManager.
std::shared_ptr<TBrandingManager> GetBrandingManager();
// Drops the process-wide manager; the next GetBrandingManager reads the package again.
void ReleaseBrandingManager();

// The folder whose package (and module files) the process-wide manager reads in place of the
// library's own folder; empty restores the library's folder. For tests. Returns the override it
// replaces.
std::string SetBrandingFolderOverride(std::string folder);
// The library's folder (or the override), with a trailing backslash.
std::string GetBrandingFolder();

} // namespace toolbarlib
