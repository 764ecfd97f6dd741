#include "setup/firstrun/firsttimesetupjobs.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/browser.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/jobs/userprofilecleaner.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"
#include "setup/firstrun/extensionsclassifier.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/firstrun/mvr1xmigration.h"
#include "setup/firstrun/othereditions.h"
#include "setup/firstrun/savedsearches.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/setupdefaults.h"
#include "setup/firstrun/sourceconfiguration.h"
#include "setup/integration/toolbarbridge.h"

#include <memory>

namespace setup {

namespace {

// How long the first-time sources wait for the running application to take the configuration.
constexpr DWORD kServiceEventWaitMs = 25000;

const wchar_t* const kBrowserSourceTypes[] = {
    L"IEFavorites",       L"IEHistory",       L"FireFoxFavorites", L"FireFoxHistory",
    L"Firefox3Favorites", L"Firefox3History", L"MozillaFavorites", L"MozillaHistory",
    L"NetscapeFavorites", L"NetscapeHistory"};
const wchar_t* const kContactSourceTypes[] = {L"OutlookContact", L"WAB", L"ThunderbirdContact"};

rt::TSeam<std::optional<TBrowserAnswers>> browserOverride;
rt::TSeam<IFirefoxConnectorRegistrar*> connectorRegistrar;
rt::TSeam<ISetupIntegrationCalls*> integrationsOverride;

TInstallerInformation& Info()
{
    return InstallerInformation();
}

// The setup's name for KeepCurrentConfiguration.
bool CustomConfiguration()
{
    return Info().Choices.KeepCurrentConfiguration;
}

std::string LegacyRegistryKey()
{
    return InstallerAppConfig().GlobalConfig().LegacyRegistryKey();
}

bool LegacyUserKeyExists()
{
    const std::string key = LegacyRegistryKey();
    return !key.empty() && RegistryKeyExistsBelow(HKEY_CURRENT_USER, "SOFTWARE", key);
}

TBrowserAnswers AskBrowsers()
{
    if (const auto forced = browserOverride.Get())
        return *forced;
    TBrowserAnswers answers;
    answers.InternetExplorerAvailable = IsInternetExplorerAvailable();
    if (answers.InternetExplorerAvailable)
        return answers;
    answers.FirefoxInstalled = IsFirefoxInstalled();
    GetFirefoxVersion(answers.FirefoxVersion);
    answers.MozillaInstalled = IsMozillaSuiteInstalled();
    answers.NetscapeInstalled = IsNetscapeInstalled();
    TWebBrowser* first = GetWebBrowserList().GetFirstAvailable();
    if (dynamic_cast<TWebBrowserFirefox*>(first) != nullptr)
        answers.FirstAvailable = fbFirefox;
    else if (dynamic_cast<TWebBrowserMozilla*>(first) != nullptr)
        answers.FirstAvailable = fbMozilla;
    else if (dynamic_cast<TWebBrowserNetscape*>(first) != nullptr)
        answers.FirstAvailable = fbNetscape;
    return answers;
}

// The favourites and history pair of the user's browser, added with an empty path.
void AddBrowserSources(const TSourcesConfig& Sources)
{
    const TBrowserAnswers browsers = AskBrowsers();
    const wchar_t* favorites = L"IEFavorites";
    const wchar_t* history = L"IEHistory";
    if (browsers.InternetExplorerAvailable) {
        // as set
    } else if (browsers.FirefoxInstalled && browsers.FirstAvailable == fbFirefox) {
        InstallerAppConfig().UserConfig().SetLastKnownFirefoxVersion(
            VersionToText(browsers.FirefoxVersion));
        const bool version3 =
            CompareVersionNumbers(browsers.FirefoxVersion, MakeVersionNumber(3, 0, 0, 0)) >= 0;
        favorites = version3 ? L"Firefox3Favorites" : L"FireFoxFavorites";
        history = version3 ? L"Firefox3History" : L"FireFoxHistory";
    } else if (browsers.MozillaInstalled && browsers.FirstAvailable == fbMozilla) {
        favorites = L"MozillaFavorites";
        history = L"MozillaHistory";
    } else if (browsers.NetscapeInstalled && browsers.FirstAvailable == fbNetscape) {
        favorites = L"NetscapeFavorites";
        history = L"NetscapeHistory";
    }
    Sources.AddSource(favorites, L"", true, 1);
    Sources.AddSource(history, L"", true, 0);
}

template <size_t N>
void RemoveCategories(const TSourcesConfig& Sources, const wchar_t* const (&Categories)[N])
{
    for (const wchar_t* category : Categories)
        Sources.RemoveCategory(category);
}

// Every category of the configured sources once, sorted, joined with ",".
std::wstring JoinedCategories(const TSourcesConfig& Sources)
{
    rt::TStringList categories;
    categories.SetSorted(true);
    categories.SetDuplicates(rt::dupIgnore);
    const int32_t count = Sources.Count();
    for (int32_t i = 0; i < count; ++i)
        categories.Add(rt::WideToAnsi(Sources.Item(i).Category()));
    std::string joined;
    for (int i = 0; i < categories.Count(); ++i)
        joined += (i > 0 ? "," : "") + categories.Strings(i);
    return rt::AnsiToWide(joined);
}

class TRealIntegrationCalls : public ISetupIntegrationCalls {
public:
    void ActivateDeskbar(bool Enable, const std::string& InstallFolder, bool Silent) override
    {
        setup::ActivateDeskbar(Enable, InstallFolder, Silent);
    }
    void ApplyFirefoxToolbar(bool Enable, const std::string& InstallFolder) override
    {
        GetToolbarBridge().ApplyFirefoxToolbar(Enable, InstallFolder);
    }
    void ApplyIEToolbar(bool Enable, const std::string& InstallFolder) override
    {
        GetToolbarBridge().ApplyIEToolbar(Enable, InstallFolder);
    }
    void RegisterFirefoxConnector(const std::string& InstallFolder) override
    {
        IFirefoxConnectorRegistrar* const registrar = connectorRegistrar.Get();
        if (registrar == nullptr)
            installer::Log("No Firefox connector installation: connector not registered.");
        else if (!registrar->RegisterFirefoxConnector(InstallFolder))
            installer::Log("Registering the Firefox connector failed.");
    }
};

ISetupIntegrationCalls& IntegrationCalls()
{
    static TRealIntegrationCalls real;
    ISetupIntegrationCalls* const forced = integrationsOverride.Get();
    return forced != nullptr ? *forced : real;
}

} // namespace

std::optional<TBrowserAnswers> SetBrowserAnswersOverride(std::optional<TBrowserAnswers> Answers)
{
    return browserOverride.Set(std::move(Answers));
}

IFirefoxConnectorRegistrar* SetFirefoxConnectorRegistrar(IFirefoxConnectorRegistrar* Registrar)
{
    return connectorRegistrar.Set(Registrar);
}

ISetupIntegrationCalls* SetSetupIntegrationCallsOverride(ISetupIntegrationCalls* Calls)
{
    return integrationsOverride.Set(Calls);
}

// ---- TSetupFirstRunJob -------------------------------------------------------------------------

void TSetupFirstRunJob::GetDescription(uint8_t, std::string& Text)
{
    Text = Description();
}

// ---- 1. preparing ------------------------------------------------------------------------------

const char* TSetupJobPrepareDefaultConfiguration::Description() const
{
    return "Preparing configuration...";
}

bool TSetupJobPrepareDefaultConfiguration::Execute()
{
    const TInstallerInformation& info = Info();
    if (!CustomConfiguration()) {
        PrepareSetupOptions();
    } else if (info.Choices.ImportMVR1ProfileAllowed || info.Choices.ImportOtherEdition) {
        ClearFileCategorySources(false);
        ClearGroupSources(false, 4);
    } else {
        // The folder pages chose the folders when the default ones were not wanted.
        ClearFileCategorySources(info.Choices.IndexFiles && !info.Choices.UseDefaultFolderSettings);
        const bool keepMail =
            info.Choices.IndexContactsAndEmails && !info.Choices.UseDefaultFolderSettings;
        ClearGroupSources(keepMail, 4);
        ClearGroupSources(keepMail, 5);
    }
    return true;
}

// ---- 2. the 1.x import -------------------------------------------------------------------------

const char* TSetupJobImportMVR1xSettings::Description() const
{
    return "Importing configuration from previous version... This may take a few minutes.";
}

bool TSetupJobImportMVR1xSettings::Execute()
{
    const TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    const std::string key = global.LegacyRegistryKey();
    const int32_t version = global.LegacyLastVersionInstalled();
    if (IsPreviousVersionConfigured(key, version)) {
        TMVR1xMigrationHelper helper(version, SetupApplication(), key);
        helper.OnProgress = [this](int Percent) { ReportProgress(Percent); };
        helper.ImportSettings();
    }
    RegisterDefaultExtensions();
    return true;
}

// ---- extensions, files, mail -------------------------------------------------------------------

const char* TSetupAddDefaultExtensions::Description() const
{
    return "Registering default file extensions...";
}

bool TSetupAddDefaultExtensions::Execute()
{
    // Saves the configuration itself.
    AddDefaultExtensions();
    return true;
}

const char* TSetupJobScanExtensions::Description() const
{
    return "Searching for installed application...";
}

bool TSetupJobScanExtensions::Execute()
{
    TExtensionsClassifier().Scan();
    return true;
}

const char* TSetupJobScanFiles::Description() const
{
    return "Configuring file sources...";
}

bool TSetupJobScanFiles::Execute()
{
    const TInstallerInformation& info = Info();
    if (!CustomConfiguration() ||
        (info.Choices.IndexFiles && info.Choices.UseDefaultFolderSettings))
        ConfigureFileSources(false);
    else if (!info.Choices.IndexFiles)
        ConfigureFileSources(true);
    SetupConfiguration().Save();
    return true;
}

const char* TSetupJobScanMailFolders::Description() const
{
    return "Configuring mail sources...";
}

bool TSetupJobScanMailFolders::Execute()
{
    const TInstallerInformation& info = Info();
    if (!CustomConfiguration() ||
        (info.Choices.IndexContactsAndEmails && info.Choices.UseDefaultFolderSettings)) {
        ConfigureMailSources(!info.IndexAllEmailStores);
        SetupConfiguration().Save();
    }
    return true;
}

// ---- 3. the other edition ----------------------------------------------------------------------

const char* TSetupJobImportMVRHomeSettings::Description() const
{
    return "Importing configuration from another edition...";
}

bool TSetupJobImportMVRHomeSettings::Execute()
{
    ImportOtherEditionSettings(Info().Choices.OtherEditionId, SetupApplication().Get());
    return true;
}

// ---- 4. monitoring, schedules, sources, integrations -------------------------------------------

const char* TSetupJobEnableDefaultSourceMonitoring::Description() const
{
    return "Configuring source monitoring...";
}

bool TSetupJobEnableDefaultSourceMonitoring::Execute()
{
    TGPOApplicationUserConfigSection& user = InstallerAppConfig().GPOEnabledUserConfig();
    user.SetFileMonitoringEnabled(true);
    EnableSourceMonitoring(L"File", true);
    user.SetOutlookMonitoringEnabled(true);
    const bool outlook = ProbeMailClient(mpOutlookConfigured);
    EnableSourceMonitoring(L"OutlookMail", outlook);
    EnableSourceMonitoring(L"OutlookContact", outlook);
    return true;
}

const char* TSetupJobInitialIndexRefreshSchedule::Description() const
{
    return "Configuring indexing schedules...";
}

bool TSetupJobInitialIndexRefreshSchedule::Execute()
{
    InstallerAppConfig().GPOEnabledUserConfig().SetSchedulerSetting(1);
    SetDefaultRefreshSchedules();
    return true;
}

const char* TSetupJobFirstTimeSetup::Description() const
{
    return "Configuring sources...";
}

bool TSetupJobFirstTimeSetup::Execute()
{
    const TInstallerInformation& info = Info();
    const rt::ComPtr<INexora> application = SetupApplication();
    const TNexoraConfiguration configuration = TNexoraConfiguration::Of(application.Get());
    const TSourcesConfig sources = configuration.GetSources();
    if (info.Choices.ExistingUserConfig) {
        if (!info.Choices.IndexBrowserData)
            RemoveCategories(sources, kBrowserSourceTypes);
        if (!info.Choices.IndexContactsAndEmails)
            RemoveCategories(sources, kContactSourceTypes);
    } else if (!info.Choices.ImportMVR1ProfileAllowed && !info.Choices.ImportOtherEdition) {
        if (!info.Choices.IndexBrowserData)
            RemoveCategories(sources, kBrowserSourceTypes);
        else
            AddBrowserSources(sources);
    }
    configuration.Save();
    const std::wstring categories = JoinedCategories(sources);
    if (IsApplicationRunning()) {
        ApplyConfiguration(application.Get());
        WaitForServiceEvent(kServiceEventWaitMs);
        configuration.Save();
    }
    SetIndexedCategories(application.Get(), categories);
    return true;
}

const char* TSetupJobIntegrations::Description() const
{
    return "Installing integration...";
}

bool TSetupJobIntegrations::Execute()
{
    TInstallerInformation& info = Info();
    info.SetIntegrationsInstalled(true);
    const std::string folder = rt::IncludeTrailingBackslash(info.InstallFolder());
    ISetupIntegrationCalls& calls = IntegrationCalls();
    calls.ActivateDeskbar(info.Choices.DeskbandOption, folder, true);
    ReportProgress(33);
    const TBrandedInstallerConfig* installer = InstallerBranding().InstallerConfig();
    if (installer == nullptr || !installer->DoNotInstallToolbarDuringInstall()) {
        calls.ApplyFirefoxToolbar(info.Choices.ToolbarOption, folder);
        ReportProgress(66);
        calls.ApplyIEToolbar(info.Choices.ToolbarOption, folder);
    }
    calls.RegisterFirefoxConnector(folder);
    ReportProgress(100);
    return true;
}

// ---- 5. the 1.x profile ------------------------------------------------------------------------

const char* TSetupJobCleanMVR1xUserProfile::Description() const
{
    return "Synchronizing with new configuration...";
}

bool TSetupJobCleanMVR1xUserProfile::Execute()
{
    if (LegacyUserKeyExists())
        DeleteUserProfileData(LegacyRegistryKey());
    return true;
}

// ---- 6. the end --------------------------------------------------------------------------------

const char* TSetupJobPostSetupTasks::Description() const
{
    return "Completing setup...";
}

bool TSetupJobPostSetupTasks::Execute()
{
    TInstallerInformation& info = Info();
    TAppConfig& config = InstallerAppConfig();
    if (info.IntegrationsInstalled())
        config.DeskbandConfig().SetDeskbandEnabled(GetLoadedDeskbandWindow() != nullptr);
    RegisterDefaultSavedSearches(true, false);
    if (config.GPOEnabledUserConfig().LoadServiceAtStartup())
        SetStartWithWindowsLogged();
    else
        RemoveStartWithWindowsLogged();
    config.UserConfig().SetAppConfigured(true);
    info.SetSaveBuildNumber(true);
    return true;
}

// ---- the initial-operations page ---------------------------------------------------------------

const char* TSetupJobInitialSetupOperations::Description() const
{
    return "Preparing configuration, please wait...";
}

bool TSetupJobInitialSetupOperations::Execute()
{
    const TInstallerInformation& info = Info();
    if (info.Choices.IndexFiles)
        ConfigureFileSources(false);
    ReportProgress(50);
    if (info.Choices.IndexContactsAndEmails)
        ConfigureMailSources(!info.IndexAllEmailStores);
    // Every other job stores what it changed; these sources would otherwise be lost with the
    // configuration object.
    SetupConfiguration().Save();
    ReportProgress(100);
    return true;
}

// ---- the lists ---------------------------------------------------------------------------------

namespace {

template <class TJob> void AddJob(TSetupBatchJobList& List, int Weight)
{
    List.Add(std::make_unique<TJob>(), List.GetCount(), Weight);
}

} // namespace

void BuildFirstTimeSetupJobList(TSetupBatchJobList& List)
{
    const TInstallerInformation& info = Info();
    List.Clear();
    AddJob<TSetupJobPrepareDefaultConfiguration>(List, 100);
    if (info.Choices.ImportMVR1ProfileAllowed) {
        AddJob<TSetupJobImportMVR1xSettings>(List, 200);
    } else if (!info.Choices.ImportOtherEdition) {
        AddJob<TSetupAddDefaultExtensions>(List, 100);
        AddJob<TSetupJobScanExtensions>(List, 100);
        AddJob<TSetupJobScanFiles>(List, 100);
        AddJob<TSetupJobScanMailFolders>(List, 100);
    }
    if (info.Choices.ImportOtherEdition)
        AddJob<TSetupJobImportMVRHomeSettings>(List, 1);
    AddJob<TSetupJobEnableDefaultSourceMonitoring>(List, 100);
    AddJob<TSetupJobInitialIndexRefreshSchedule>(List, 100);
    AddJob<TSetupJobFirstTimeSetup>(List, 100);
    AddJob<TSetupJobIntegrations>(List, 100);
    if (LegacyUserKeyExists())
        AddJob<TSetupJobCleanMVR1xUserProfile>(List, 100);
    AddJob<TSetupJobPostSetupTasks>(List, 100);
}

void BuildReconfigurationJobList(TSetupBatchJobList& List)
{
    List.Clear();
    AddJob<TSetupJobPrepareDefaultConfiguration>(List, 100);
    AddJob<TSetupJobScanFiles>(List, 100);
    AddJob<TSetupJobScanMailFolders>(List, 100);
    AddJob<TSetupJobFirstTimeSetup>(List, 100);
    AddJob<TSetupJobIntegrations>(List, 100);
    AddJob<TSetupJobPostSetupTasks>(List, 100);
}

void BuildInitialSetupOperationsJobList(TSetupBatchJobList& List)
{
    List.Clear();
    AddJob<TSetupJobInitialSetupOperations>(List, 100);
}

} // namespace setup
