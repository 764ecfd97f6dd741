#include "setup/firstrun/setupdefaults.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "installer/installchecks.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/text/sysutils.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/firstrun/setupapplication.h"

#include <vector>

namespace setup {

namespace {

// In the order the options name them.
const wchar_t* const kFileKindCategories[] = {L"File|Document", L"File|Music", L"File|Picture",
                                              L"File|Video", L"File"};

bool ExistingUser()
{
    return InstallerInformation().Choices.ExistingUserConfig;
}

} // namespace

bool IsSourceGroupEnabled(int32_t Group, const std::string& Categories)
{
    const TDocumentSourcePlugins plugins = SetupDocumentSourcePlugins();
    const TSourcesConfig sources = SetupConfiguration().GetSources();
    rt::TStringList wanted;
    wanted.SetSorted(true);
    wanted.SetCaseSensitive(false);
    if (Group == 1)
        wanted.SetCommaText(Categories);
    const int32_t pluginCount = plugins.Count();
    for (int32_t p = 0; p < pluginCount; ++p) {
        const TDocumentSourcePluginInfo plugin = plugins.Item(p);
        if (plugin.GetGroup() != Group)
            continue;
        const std::wstring id = plugin.GetSourceID();
        for (int32_t s = 0; s < sources.Count(); ++s) {
            const TSourceConfig source = sources.Item(s);
            const std::wstring category = source.Category();
            const bool matches =
                Group == 1 ? wanted.IndexOf(rt::WideToAnsi(category)) >= 0 : category == id;
            if (matches && source.Include())
                return true;
        }
    }
    return false;
}

bool IsWindowsMailSourceAvailable()
{
    const TDocumentSourcePluginInfo plugin =
        SetupDocumentSourcePlugins().FindPlugin(L"WindowsMail");
    if (!plugin)
        return false;
    const TDocumentSource source = plugin.CreateDocumentSource();
    if (!source)
        return false;
    // Whatever the source answers besides S_OK counts as not available.
    VARIANT_BOOL available = VARIANT_FALSE;
    return source.Intf()->IsAvailable(&available) == S_OK && available != VARIANT_FALSE;
}

bool IsAnyMailClientAvailable()
{
    for (TMailClientProbe probe :
         {mpOutlookConfigured, mpOutlookExpressMail, mpOutlookExpressWithAddressBook,
          mpThunderbirdMail, mpEudoraMail})
        if (ProbeMailClient(probe))
            return true;
    return IsWindowsMailSourceAvailable();
}

bool IsMailGroupSelected(bool NewUserValue)
{
    if (!IsAnyMailClientAvailable())
        return false;
    return ExistingUser() ? IsSourceGroupEnabled(4) : NewUserValue;
}

bool IsBrowserGroup2Selected(bool NewUserValue)
{
    return ExistingUser() ? IsSourceGroupEnabled(2) : NewUserValue;
}

bool IsBrowserGroup3Selected(bool NewUserValue)
{
    return ExistingUser() ? IsSourceGroupEnabled(3) : NewUserValue;
}

bool IsFileGroupSelected(bool NewUserValue)
{
    if (!ExistingUser())
        return NewUserValue;
    std::string categories;
    for (const wchar_t* category : kFileKindCategories)
        categories += (categories.empty() ? "" : ",") + rt::WideToAnsi(category);
    return IsSourceGroupEnabled(1, categories);
}

void ClearGroupSources(bool Keep, int32_t Group)
{
    if (Keep)
        return;
    const TDocumentSourcePlugins plugins = SetupDocumentSourcePlugins();
    const TSourcesConfig sources = SetupConfiguration().GetSources();
    const int32_t count = plugins.Count();
    for (int32_t p = 0; p < count; ++p) {
        const TDocumentSourcePluginInfo plugin = plugins.Item(p);
        if (plugin.GetGroup() == Group)
            sources.RemoveCategory(plugin.GetSourceID());
    }
}

void ClearFileCategorySources(bool Keep)
{
    if (Keep)
        return;
    const TSourcesConfig sources = SetupConfiguration().GetSources();
    for (const wchar_t* category : kFileKindCategories)
        sources.RemoveCategory(category);
}

void ResetIntegrationSettings()
{
    ::ResetIntegrationSettings();
}

void PrepareSetupOptions()
{
    ClearFileCategorySources(false);
    ClearGroupSources(false, 4);
    ClearGroupSources(false, 5);

    TInstallerInformation& information = InstallerInformation();
    information.Choices.ExistingUserConfig = false;
    information.Choices.IndexFiles = IsFileGroupSelected(true);
    information.Choices.IndexContactsAndEmails = IsAnyMailClientAvailable();
    information.Choices.IndexBrowserData = IsBrowserGroup2Selected(true);
    information.Choices.IndexBrowserGroup3 = IsBrowserGroup3Selected(true);

    ResetIntegrationSettings();
    TAppConfig& config = InstallerAppConfig();
    information.Choices.DeskbandOption = config.DeskbandConfig().DeskbandEnabled();

    const bool browserTakesToolbar =
        (IsIEToolbarAvailable() && GetMshtmlVersion() > 0x4FFFF) || IsFirefoxToolbarAvailable();
    information.Choices.ToolbarOption =
        browserTakesToolbar && config.GPOEnabledToolbarConfig().BrowserTessaroEnabled();
    const TBrandedInstallerConfig* installerConfig = InstallerBranding().InstallerConfig();
    if (installerConfig && installerConfig->DoNotInstallToolbarDuringInstall())
        information.Choices.ToolbarOption = false;
}

} // namespace setup
