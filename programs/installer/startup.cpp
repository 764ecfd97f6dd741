#include "programs/installer/startup.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/compoundfile.h"
#include "config/tempfilesclerk.h"
#include "foundation/core/errorlog.h"
#include "foundation/core/notifier.h"
#include "foundation/expressions/querywords.h"
#include "foundation/expressions/filters.h"
#include "foundation/files/filetools.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/browser.h"
#include "foundation/system/browser_dde.h"
#include "foundation/system/pages.h"
#include "foundation/system/productversion.h"
#include "foundation/system/redirectionguard.h"
#include "foundation/system/sysinfo.h"
#include "foundation/windows/methodthunks.h"
#include "foundation/windows/subclass.h"
#include "foundation/windows/uihooks.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/run/installerevents.h"
#include "installer/run/installercommandline.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/run/ownfiles.h"
#include "installer/run/installerintegration.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "mail/mapieventlogger.h"
#include "mail/mapithreads.h"
#include "network/errors/errormanager.h"
#include "network/errors/errorreport.h"
#include "network/transfer/urlmoniker.h"
#include "programs/installer/programservices.h"
#include "runtime/core/unitinit.h"
#include "runtime/text/sysutils.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/wizard/installpages.h"
#include "setup/integration/integrationcalls.h"
#include "setup/firstrun/savedsearches.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/wizard/setuppages.h"
#include "setup/firstrun/setupservices.h"
#include "setup/integration/toolbarbridge.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/controls/dialogcontrols.h"
#include "ui/skinning/brandingskin.h"

#include <memory>
#include <optional>

namespace {

// The toolbar library's band registrations, which the setup's deskband shutdown removes.
class TIEBandRegistrar : public setup::IIEBandRegistrar {
public:
    void UnregisterIEBand(const std::string& classID) override
    {
        toolbarlib::UnregisterIEBand(classID);
    }
};

// What the first step's redirection guard came to, until it is logged.
std::optional<TRedirectionGuardResult> redirectionGuard;

// The modes whose run may be elevated; the first-run setup runs as the user, among the user's own
// links.
bool MayRunElevated(const std::string& CommandLine)
{
    switch (ParseInstallerCommandLine(CommandLine).Mode) {
    case isInstall:
    case isUninstall:
    case isRegister:
    case isRepair:
        return true;
    case isSetup:
    case isUnknown:
        break;
    }
    return false;
}

std::string RedirectionGuardLine(const TRedirectionGuardResult& Result)
{
    switch (Result.State) {
    case TRedirectionGuardState::InForce:
        return "Redirection guard in force: links that users other than administrators made are "
               "not followed";
    case TRedirectionGuardState::Refused:
        return rt::Format("Redirection guard not in force: the system refused it (error %d)",
                          {static_cast<int64_t>(Result.Error)});
    case TRedirectionGuardState::ReadBackOff:
        return Result.Error == 0
                   ? std::string("Redirection guard not in force: the system reads it back as off")
                   : rt::Format("Redirection guard not in force: the system cannot read it back "
                                "(error %d)",
                                {static_cast<int64_t>(Result.Error)});
    case TRedirectionGuardState::Missing:
        break;
    }
    return "Redirection guard not in force: the system does not offer it";
}

TProgramServices* programServices = nullptr;
TMapiRegistrar mapiRegistrar;
TRepositoryDeleter repositoryDeleter;
ui::TStopperControls stopperControls;
ui::TErrorDialogControls errorDialogControls;

} // namespace

void RegisterInstallerUnits(const std::string& CommandLine, rt::TUnitRegistry& Registry)
{
    // Before every other step: from the first file opened on, no junction a user other than an
    // administrator made steers the elevated run (where the system has the guard).
    Registry.Register(
        "redirection guard", 0,
        [CommandLine] {
            redirectionGuard.reset();
            if (MayRunElevated(CommandLine))
                redirectionGuard = TurnOnRedirectionGuard();
        },
        nullptr);
    // Before anything reads the branding or another file of the program's folder: the run's own
    // files are checked and held for the whole run, or nothing more is read there (neither the
    // branding nor the version record, whichever step or log line asks) and the program block
    // refuses the run.
    Registry.Register(
        "own files", 0,
        [CommandLine] {
            const TInstallerCommandLine command = ParseInstallerCommandLine(CommandLine);
            if (OwnFilesRuleApplies(command) && !HoldOwnFiles(OwnFilesLetGoOnceChecked(command))) {
                KeepRunningBrandingUnread();
                KeepRunningModuleRecordUnread();
            }
        },
        &ReleaseOwnFiles);
    // The order of the process start; the end runs backwards. A lock that is a plain mutex exists
    // before any code runs and needs no step here, nor does the bitmap tools' late-bound AlphaBlend
    // (4), a static object of the bitmap unit made before the first step.
    Registry.Register("class repository", 1, &RegisterFilterClasses, nullptr);
    Registry.Register("window subclassing", 2, &InitSubclassLock, nullptr);
    Registry.Register("colour tools", 3, &ClearNamedColors, nullptr);
    Registry.Register("notification bus", 5, nullptr, &DoneNotificationCtrl);
    Registry.Register("compound-file access", 6, nullptr, &FinalizeCompoundFileAccess);
    Registry.Register("application configuration", 7, &InitAppConfigLock, &DoneAppConfig);
    Registry.Register("version information", 9, &InitVeltraneVersionInfo, &DoneVeltraneVersionInfo);
    Registry.Register("branding manager", 10, &InitBrandingManagerLock, &DoneBrandingManager);
    Registry.Register("temporary files", 11, nullptr, &DoneTempFilesClerk);
    Registry.Register("query word tables", 12, &InitWordSeparators, nullptr);
    Registry.Register("URL moniker", 14, &RegisterUrlMonikerClass, nullptr);
    Registry.Register("shell links", 16, &InitShellLinkOle, &DoneShellLinkOle);
    Registry.Register("shell tools", 17, &InitShellToolsOle, &DoneShellToolsOle);
    Registry.Register("web browsers", 18, nullptr, [] {
        FreeBrowserDdeConversation();
        DoneWebBrowserList();
    });
    Registry.Register("in-memory error log", 19, &InitErrorLogLock, nullptr);
    Registry.Register("long path names", 19, nullptr, &ReleaseLongPathNameFunction);
    Registry.Register("Extended MAPI binding", 20, &InitMapiEventLogger, &DoneMapiEventLogger);
    Registry.Register("code pages", 21, &InitCodePageConverters, &DoneCodePageConverters);
    Registry.Register("installer state", 22, nullptr, [] { FreeInstallerInformation(); });
    Registry.Register("mail-store thread list", 25, &InitMapiThreadList, &DoneMapiThreadList);
    Registry.Register("error manager", 26, nullptr, [] {
        DoneErrorManager();
        DoneErrorReport();
    });
    Registry.Register("installer events", 27, &InitInstallerEvents, &DoneInstallerEvents);
    Registry.Register("method thunks", 28, nullptr, &FreeThunkPages);
    // Initialised after the error manager, so the first step of the end: a fault that nothing
    // handles while the units end is still reported (on the main thread).
    Registry.Register("error manager shutdown mark", 29, nullptr, &MarkErrorManagerShuttingDown);
}

void LogRedirectionGuard()
{
    if (!redirectionGuard)
        return;
    const TRedirectionGuardResult result = *redirectionGuard;
    redirectionGuard.reset();
    installer::Log(RedirectionGuardLine(result));
}

void HandInServices()
{
    InstallFormsHooks();
    // A page the elevated run could not give to the desktop's user is a line of the run's log.
    SetPageLog([](const std::string& line) { installer::Log(line); });
    ui::RegisterBrandingGraphicKinds();
    // The setup's integration operations, the stopper's probes and the Firefox connector.
    setup::InstallSetupServices();
    // The toolkit's controls of the stopping dialogs and of the error dialog.
    SetStopperControls(&stopperControls);
    SetErrorDialogControls(&errorDialogControls);
    setup::SetIEBandRegistrar(std::make_shared<TIEBandRegistrar>());
    SetMapiApplicationRegistrar(&mapiRegistrar);
    SetRepositoryDeleter(&repositoryDeleter);

    programServices = new TProgramServices();
    SetInstallerServices(programServices);
}

void ShutdownServices()
{
    FreeToolbarBridge();
    setup::FinishSavedSearchManager();
    setup::ReleaseSetupApplication();
    SetInstallerServices(nullptr);
    SetPageLog(nullptr);
    delete programServices;
    programServices = nullptr;
}
