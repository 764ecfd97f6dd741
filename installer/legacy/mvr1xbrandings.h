// Installations of the product's 1.x generation. They documented themselves under
// HKEY_LOCAL_MACHINE "SOFTWARE\Nexora\<BrandEditionID>" (1.6x) or only in one global key named by
// the branding (older builds). The installer finds a 1.x installation of its own branding (to
// remove it before installing), one of another branding of the group (to offer its removal), and
// refuses folders a 1.x product occupies. Entries written by this generation carry build number
// 99999 and are no 1.x product.
#pragma once

#include "installer/run/mvr1xbrandinginformation.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kLegacyDocumentationKey = "SOFTWARE\\Nexora";
inline constexpr int kCurrentGenerationBuildNumber = 99999;
inline constexpr int kBrantellBuildNumber = 500;

// The 1.6x documentation: one entry per sub-key of "SOFTWARE\Nexora", sorted ignoring case.
class TMVR16xBrandingDocumenter {
public:
    TMVR16xBrandingDocumenter() = default;
    TMVR16xBrandingDocumenter(const TMVR16xBrandingDocumenter&) = delete;
    TMVR16xBrandingDocumenter& operator=(const TMVR16xBrandingDocumenter&) = delete;

    // Registry errors skip the entry they hit, or end the walk; they never raise.
    void LoadBrandings();
    void Clear();
    bool Loaded() const { return loaded_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TMVR1xBrandingInformation& Items(int Index) const { return *items_.at(Index).second; }
    // The first entry whose RootFolder names the folder (full, long, any case, trailing
    // backslash or not); nil when none.
    TMVR1xBrandingInformation* FindByFolder(const std::string& Folder) const;

private:
    std::vector<std::pair<std::string, std::unique_ptr<TMVR1xBrandingInformation>>> items_;
    bool loaded_ = false;
};

// True when a 1.x installation of exactly this branding exists in a reachable folder; Info.Found
// tells whether anything of the group (or the older layout's key) was found.
bool FindLegacyInstallation(const std::string& BrandingID, const std::string& ProductGroup,
                            const std::string& LegacyRegistryKey, TMVR1xBrandingInformation& Info);

// The install flow's check: records an older version of this branding in the run's record, and
// removes (with the user's consent, or the switches in silent runs) one of another branding.
// False stops the install.
bool DetectLegacyInstallation();
// The pre-install step's check: records what the search found, nothing else.
void DetectLegacyInstallationQuietly();

// "InstallID" of the branding's 1.6x key, not expanded; empty when missing.
std::string GetLegacyInstallID(const std::string& BrandingID);
// Whether the user of a previous version has configured it (HKEY_CURRENT_USER UserKey).
bool IsPreviousVersionConfigured(const std::string& UserKey, int LastInstalledVersion);

// The log text of a removal error code of the setup package, and the message shown for it.
std::string FormatLegacyRemovalError(const TMVR1xBrandingInformation& Info, int Code);
std::string LegacyRemovalErrorMessage(const TMVR1xBrandingInformation& Info, int Code);

// Whether the branding's older-layout global key names another folder (or is absent). When it
// names Folder, ProductName is the product installed there (may be empty).
bool IsFolderFreeOfLegacyGlobalKey(const std::string& Folder, std::string& ProductName);
// True when the folder does not exist or no 1.x product is installed there; otherwise logs
// (silent) or shows why and answers False.
bool CheckFolderFreeOfLegacyProduct(const std::string& Folder);
