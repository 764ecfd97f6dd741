// The installed brandings of the current generation. Each documents itself under
// HKEY_LOCAL_MACHINE "SOFTWARE\Nexora2\<BrandingID>" (key parts of its configuration), with its
// global key (folder, service, legacy links) and system key (build number, language). The flows
// use this to find another branding of the group, refuse a folder another branding occupies and
// stop or remove what an installed branding runs.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kBrandingDocumentationKey = "SOFTWARE\\Nexora2";

// One installed branding; missing strings read empty, missing numbers 0.
class TMVR2xBrandingInformation {
public:
    // Copies every field read from the registry; Marked stays.
    void Assign(const TMVR2xBrandingInformation& Other);

    std::string BrandingID;
    std::string BrandEditionName;
    std::string ProductGroup;
    std::string RootFolder;
    std::string GlobalConfigRegKey;
    std::string GlobalConfigSystemRegKey;
    std::string GlobalConfigPluginsRegKey;
    std::string GlobalConfigSoftwareUpdaterRegKey;
    std::string UserConfigRegKey;
    std::string UserConfigServiceRegKey;
    std::string UserConfigSourcesRegKey;
    std::string UserConfigMonitoredSourcesRegKey;
    std::string UserConfigKnownExtensionsRegKey;
    std::string UserConfigPersistentSearchFieldRegKey;
    std::string UserTempFilesRegKey;
    std::string UserConfigSearchHistoryRegKey;
    std::string UserDisplayRegKey;
    int BuildNumber = 0;
    std::string Language;
    std::string ServicePath;
    std::string ServiceClassID;
    std::string ServiceEventName;
    std::string LegacyRegistryKey;
    int LegacyLastVersionInstalled = 0;
    std::string InstallID;
    // For the users of the list; never read from the registry.
    bool Marked = false;
};

class TMVR2xBrandingDocumenter {
public:
    TMVR2xBrandingDocumenter() = default;
    TMVR2xBrandingDocumenter(const TMVR2xBrandingDocumenter&) = delete;
    TMVR2xBrandingDocumenter& operator=(const TMVR2xBrandingDocumenter&) = delete;

    // Reads every documented branding (a sub-key "Integrations" is none); registry errors are
    // ignored and a branding read only in part is listed all the same.
    void LoadBrandings();
    void Clear();
    bool Loaded() const { return loaded_; }

    // Case-insensitive; nil when absent.
    TMVR2xBrandingInformation* FindByBrandingID(const std::string& ID) const;
    // The first entry whose RootFolder names the same folder (full, long, any letter case,
    // with or without trailing backslash); nil when none.
    TMVR2xBrandingInformation* FindByFolder(const std::string& Folder) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TMVR2xBrandingInformation& Items(int Index) const { return *items_.at(Index).second; }

private:
    // Sorted by identifier, ignoring case.
    std::vector<std::pair<std::string, std::unique_ptr<TMVR2xBrandingInformation>>> items_;
    bool loaded_ = false;
};
