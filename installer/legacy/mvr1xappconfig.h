// The 1.x registry layout as this generation writes it for 1.x-era tools: the branding's 1.6x key
// "SOFTWARE\Nexora\<BrandingID>" and the older global key the branding names, both marked with
// build number 99999 so that the detection of 1.x products passes over them.
#pragma once

#include "config/configsection.h"

#include <memory>
#include <string>

#define MVR1X_APP_GLOBAL_CONFIG_PROPS(P)                                                           \
    P(String, RootFolder, 0)                                                                       \
    P(String, EditionName, 1)                                                                      \
    P(String, BrandEditionID, 2)                                                                   \
    P(String, BrandEditionName, 3)                                                                 \
    P(Integer, LastVersionInstalled, 4)

class TMVR1xAppGlobalConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    MVR1X_APP_GLOBAL_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define MVR1X_APP_GLOBAL_SYSTEM_CONFIG_PROPS(P) P(Integer, BuildNumber, 0)

class TMVR1xAppGlobalSystemConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    MVR1X_APP_GLOBAL_SYSTEM_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define MVR1X_APP_BRANDING_CONFIG_PROPS(P)                                                         \
    P(String, RootFolder, 0)                                                                       \
    P(String, BrandEditionName, 1)                                                                 \
    P(String, ProductGroup, 2)                                                                     \
    P(String, RegistryKey, 3)

class TMVR1xAppBrandingConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    MVR1X_APP_BRANDING_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// The three sections over the local machine's registry. The global sections exist only when the
// branding names an older-layout key.
class TMVR1xAppConfig {
public:
    TMVR1xAppConfig();
    TMVR1xAppGlobalConfigSection* GlobalConfig() const { return global_.get(); }
    TMVR1xAppGlobalSystemConfigSection* GlobalSystemConfig() const { return globalSystem_.get(); }
    TMVR1xAppBrandingConfigSection& BrandingConfig() const { return *branding_; }

private:
    std::unique_ptr<TMVR1xAppGlobalConfigSection> global_;
    std::unique_ptr<TMVR1xAppGlobalSystemConfigSection> globalSystem_;
    std::unique_ptr<TMVR1xAppBrandingConfigSection> branding_;
};

// The process-wide instance, built on first use for the branding the installer reads (and built
// anew when a run switched to another branding).
TMVR1xAppConfig& GetMVR1xAppConfig();
void FreeMVR1xAppConfig();

// Post-install: documents the installation in Folder in the 1.x layout with build number 99999.
void WriteLegacyRegistryKeys(const std::string& Folder);
// Pre-uninstall (and after a 1.x removal): removes that documentation and the keys it leaves empty.
void DeleteLegacyRegistryKeys();
// The removed 1.x installation's key and version, kept in the global configuration.
void StoreLegacyKeyInfo();
void DeleteLegacyKeyInfo();
// The 1.x explorer bar's class and registration.
void RemoveLegacyExplorerBar();
