#include "installer/run/installerevents.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

rt::TKernelHandle instanceEvent;
bool instanceEventCreated = false;
rt::TKernelHandle groupEvent;
rt::TKernelHandle quitEvent;

constexpr const char* kQuitEventName = "VeltraneNexoraInstallQuitEvent";

// Creates or opens the event; created tells whether it was new.
rt::TKernelHandle CreateNamedEvent(const std::string& name, bool& created)
{
    rt::TKernelHandle handle(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    created = handle && GetLastError() != ERROR_ALREADY_EXISTS;
    return handle;
}

} // namespace

bool CreateInstallerEvent(const std::string& Name)
{
    instanceEvent = CreateNamedEvent(Name, instanceEventCreated);
    return instanceEventCreated;
}

bool InstallerEventCreated()
{
    return instanceEvent && instanceEventCreated;
}

void SignalInstallerEvent()
{
    if (instanceEvent)
        SetEvent(instanceEvent.Get());
}

bool WaitForInstallerEvent(unsigned Milliseconds)
{
    if (!instanceEvent)
        return false;
    return WaitForSingleObject(instanceEvent.Get(), Milliseconds) == WAIT_OBJECT_0;
}

bool InstallerEventExists(const std::string& Name)
{
    const rt::TKernelHandle handle(OpenEventA(SYNCHRONIZE, FALSE, Name.c_str()));
    return static_cast<bool>(handle);
}

std::string GetInstallerInstanceEventName()
{
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    TInstallerInformation& info = InstallerInformation();
    std::string name;
    if (core)
        name = info.PreUpgradeRemoval() ? core->NexoraInstallerUpgradeEventName()
                                        : core->NexoraInstallerEventName();
    if (info.AlternateEvent())
        name = rt::Format("%s_Alternate", {name});
    return name;
}

bool TakeInstallerInstanceEvent(unsigned WaitMs)
{
    return TryCreateInstallerEvent(GetInstallerInstanceEventName(), WaitMs);
}

bool TryCreateInstallerEvent(const std::string& Name, unsigned WaitMs)
{
    if (CreateInstallerEvent(Name))
        return true;
    // Let the other installer pass its own check before this one gives up.
    WaitForInstallerEvent(WaitMs);
    return false;
}

std::string GetBrandGroupEventName(const std::string& BrandingID)
{
    if (rt::SameText(BrandingID, "Veltrane"))
        return "KestrelNexoraInstallEvent";
    return rt::Format("Installer%s_NXR_StartupEvent", {BrandingID});
}

bool TakeBrandGroupEvent(const std::string& BrandingID)
{
    const std::string name = GetBrandGroupEventName(BrandingID);
    if (InstallerEventExists(name))
        return false;
    bool created = false;
    groupEvent = CreateNamedEvent(name, created);
    return created;
}

void ReleaseBrandGroupEvent()
{
    groupEvent.Reset();
}

std::string TrayLauncherValueName()
{
    return InstallerBranding().GetResourceString("LoadServiceAtStartupRegistryKey_DisplayName");
}

std::string TrayLauncherCommand(const std::string& InstallFolder)
{
    std::string exe;
    if (TApplicationCoreConfig* core = InstallerBranding().ApplicationCore())
        exe = core->NexoraServiceExeName();
    return rt::Format("\"%s\" /%s",
                      {rt::IncludeTrailingPathDelimiter(InstallFolder) + exe, "tray"});
}

bool AddTrayLauncher(const std::string& InstallFolder)
{
    // The Run key helpers refuse a name of blanks only (the key's unnamed value).
    return WriteRunKeyValue(TrayLauncherValueName(), TrayLauncherCommand(InstallFolder), false);
}

void RemoveTrayLauncher()
{
    DeleteRunKeyValue(TrayLauncherValueName(), false);
}

void InitInstallerEvents()
{
    bool created = false;
    quitEvent = CreateNamedEvent(kQuitEventName, created);
}

void DoneInstallerEvents()
{
    instanceEvent.Reset();
    instanceEventCreated = false;
    groupEvent.Reset();
    quitEvent.Reset();
}
