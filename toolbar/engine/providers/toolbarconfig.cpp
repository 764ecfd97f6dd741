#include "toolbar/engine/providers/toolbarconfig.h"

#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/system/writeablehkcu.h"
#include "runtime/com/com.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <mutex>

namespace toolbarengine {

RT_PUBLISH(TUserConfigSection, TBaseConfigSection, TOOLBAR_USER_CONFIG_PROPS(RT_PROP_ENTRY))
RT_PUBLISH(TGlobalUsageReportConfigSection, TBaseConfigSection,
           TOOLBAR_GLOBAL_USAGE_REPORT_PROPS(RT_PROP_ENTRY))
RT_PUBLISH(TUserUsageReportConfigSection, TBaseConfigSection,
           TOOLBAR_USER_USAGE_REPORT_PROPS(RT_PROP_ENTRY))

namespace {

std::mutex configLock;
std::shared_ptr<TToolbarConfig> processConfig;

std::unique_ptr<TBaseConfigStorageEx> Storage(HKEY root, const std::string& key)
{
    return std::make_unique<TThreadSafeConfigStorage>(new TRegistryConfigStorage(root, key, true),
                                                      true);
}

bool IsGuidText(const std::string& text)
{
    try {
        rt::StringToGUID(text);
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

// The stored id when it is a GUID, else a new one written and read back.
template <class Section>
std::string ValidId(Section& section, std::string (Section::*read)() const,
                    void (Section::*write)(const std::string&))
{
    const std::string stored = (section.*read)();
    if (IsGuidText(stored))
        return stored;
    (section.*write)(rt::GUIDToString(rt::CreateGUID()));
    return (section.*read)();
}

} // namespace

HKEY OpenUsageReportRoot(bool& ownsKey)
{
    const HKEY key = GetIEWriteableHKCU();
    ownsKey = key != nullptr;
    return key != nullptr ? key : HKEY_CURRENT_USER;
}

TToolbarConfig::TToolbarConfig()
{
    root_ = OpenUsageReportRoot(ownsRoot_);
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const toolbarlib::TApplicationCoreConfig* core = branding ? branding->Section() : nullptr;
    const std::string userKey = core ? core->UserToolbarConfigKeyLocation() : std::string();
    const std::string baseKey = core ? core->BaseToolbarKeyLocation() : std::string();
    userConfig_ = std::make_unique<TUserConfigSection>(Storage(HKEY_CURRENT_USER, userKey));
    globalConfig_ =
        std::make_unique<TGlobalUsageReportConfigSection>(Storage(HKEY_LOCAL_MACHINE, baseKey));
    userUsageConfig_ = std::make_unique<TUserUsageReportConfigSection>(Storage(root_, baseKey));
}

TToolbarConfig::~TToolbarConfig()
{
    // The sections' storages use the root: they go first.
    userUsageConfig_.reset();
    if (ownsRoot_)
        RegCloseKey(root_);
}

std::shared_ptr<TToolbarConfig> GetToolbarConfig()
{
    std::lock_guard<std::mutex> guard(configLock);
    if (!processConfig)
        processConfig = std::make_shared<TToolbarConfig>();
    return processConfig;
}

void ReleaseToolbarConfig()
{
    std::shared_ptr<TToolbarConfig> config;
    {
        std::lock_guard<std::mutex> guard(configLock);
        config.swap(processConfig);
    }
}

std::string GetInstallID()
{
    const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
    return ValidId(config->GlobalUsageReportConfig(), &TGlobalUsageReportConfigSection::InstallID,
                   &TGlobalUsageReportConfigSection::SetInstallID);
}

std::string GetUserID()
{
    const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
    return ValidId(config->UserUsageReportConfig(), &TUserUsageReportConfigSection::UserID,
                   &TUserUsageReportConfigSection::SetUserID);
}

} // namespace toolbarengine
