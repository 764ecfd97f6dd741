#include "config/appcominstances.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "runtime/lists/stringlist.h"

namespace {

// Released by ReleaseNexoraObjects or, at the latest, when the process ends.
struct TCachedObjects {
    rt::ComPtr<INexora> application;
    rt::ComPtr<IPluginHelper> pluginHelper;
};

TCachedObjects& Cached()
{
    static TCachedObjects objects;
    return objects;
}

// A live server answers the configuration call; anything else means it is gone.
bool StillAnswers(INexora* application)
{
    rt::ComPtr<INexoraConfiguration> configuration;
    return SUCCEEDED(application->GetConfiguration(configuration.GetAddressOf()));
}

} // namespace

bool GetNexoraApplicationObject(rt::ComPtr<INexora>& Object)
{
    return GetNexoraApplicationObjectEx(Object, true);
}

bool GetNexoraApplicationObjectEx(rt::ComPtr<INexora>& Object, bool Create)
{
    Object.Reset();
    rt::ComPtr<INexora>& cached = Cached().application;
    if (cached && !StillAnswers(cached.Get()))
        cached.Reset();
    if (!cached && Create)
        cached = CreateNexoraApplicationObject();
    Object = cached;
    return static_cast<bool>(Object);
}

rt::ComPtr<IPluginHelper> GetPluginHelperObject()
{
    rt::ComPtr<IPluginHelper>& cached = Cached().pluginHelper;
    if (!cached)
        cached = CreatePluginHelperObject();
    return cached;
}

void ReleaseNexoraObjects()
{
    Cached().application.Reset();
    Cached().pluginHelper.Reset();
}

bool IsSearchCategoryHiddenByPolicy(const std::string& CategoryName)
{
    const TAppConfig* config = GetAppConfig();
    if (!config)
        return false;
    rt::TStringList hidden;
    hidden.SetCaseSensitive(false);
    hidden.SetCommaText(config->GPOEnabledUserConfig().GPOHiddenSearchCategories());
    return hidden.IndexOf(CategoryName) >= 0;
}
