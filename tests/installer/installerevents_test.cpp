#include "installer/run/installerevents.h"
#include "tests/installer/installerfixture.h"

namespace installerevents_test {

namespace {

using namespace installertest;

class InstallerEvents : public InstallerRun {};

TEST_F(InstallerEvents, CreateWaitAndExist)
{
    const std::string name = Unique("InstEvt");
    EXPECT_FALSE(WaitForInstallerEvent(0)) << "no event kept";
    EXPECT_FALSE(InstallerEventExists(name));
    EXPECT_TRUE(CreateInstallerEvent(name));
    EXPECT_TRUE(InstallerEventCreated());
    EXPECT_TRUE(InstallerEventExists(name));
    EXPECT_FALSE(WaitForInstallerEvent(50));
    SignalInstallerEvent();
    EXPECT_TRUE(WaitForInstallerEvent(0));
    // Taken again while this process holds it: not new.
    EXPECT_FALSE(CreateInstallerEvent(name));
    EXPECT_FALSE(InstallerEventCreated());
    DoneInstallerEvents();
    EXPECT_FALSE(InstallerEventExists(name)) << "closing frees the name";
}

// A second installer finds the first one's event and gives up, even when the first signals it
// early; it waits at most the given time for that.
TEST_F(InstallerEvents, SecondInstallerWaitsForTheSignalAndGivesUp)
{
    const std::string name = Unique("InstEvt");
    auto first = StartReadyHelper("/event=" + name + " /signalafter=400 /sleep=forever");
    const DWORD start = GetTickCount();
    EXPECT_FALSE(TryCreateInstallerEvent(name, 60000));
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 300u);
    EXPECT_LT(elapsed, 30000u) << "the signal did not end the wait";

    const std::string silent = Unique("InstEvt");
    auto quiet = StartReadyHelper("/event=" + silent + " /sleep=forever");
    const DWORD start2 = GetTickCount();
    EXPECT_FALSE(TryCreateInstallerEvent(silent, 600));
    EXPECT_GE(GetTickCount() - start2, 550u);
}

// The real start-up wait: 15 seconds for an installer of the same branding that never signals.
TEST_F(InstallerEvents, TheInstanceEventWaitsFifteenSeconds)
{
    StartRun();
    auto first = StartReadyHelper("/event=" + brandingId_ + "_Installer /sleep=forever");
    const DWORD start = GetTickCount();
    EXPECT_FALSE(TakeInstallerInstanceEvent());
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 14900u);
    EXPECT_LT(elapsed, 20000u);
}

TEST_F(InstallerEvents, InstanceEventNames)
{
    struct TCase {
        const char* switches;
        const char* suffix;
    } cases[] = {
        {"/INSTALL", "_Installer"},
        {"/UNINSTALL /UPGRADE", "_Upgrade"},
        {"/UNINSTALL /ALTERNATEEVENT", "_Installer_Alternate"},
        {"/UNINSTALL /ALTERNATEEVENT /UPGRADE", "_Upgrade_Alternate"},
        // The alternate event is a removal's switch only.
        {"/INSTALL /ALTERNATEEVENT", "_Installer"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.switches);
        StartRun();
        InstallerInformation().ParseCommandLine(std::string("prog.exe ") + c.switches);
        EXPECT_EQ(GetInstallerInstanceEventName(), brandingId_ + c.suffix);
    }
}

// A removal started by a newer installer runs while that installer holds both of its events.
TEST_F(InstallerEvents, UpgradeRemovalRunsBesideTheNewerInstaller)
{
    StartRun();
    auto newer = StartReadyHelper("/event=" + brandingId_ + "_Installer /sleep=forever");
    auto group =
        StartReadyHelper("/event=" + GetBrandGroupEventName(brandingId_) + " /sleep=forever");
    InstallerInformation().ParseCommandLine("prog.exe /UNINSTALL /UPGRADE");
    EXPECT_TRUE(TakeInstallerInstanceEvent(100));
    EXPECT_FALSE(TakeBrandGroupEvent(brandingId_)) << "the group is taken";
}

TEST_F(InstallerEvents, GroupEvents)
{
    EXPECT_EQ(GetBrandGroupEventName("veltrane"), "KestrelNexoraInstallEvent");
    EXPECT_EQ(GetBrandGroupEventName("VELTRANE"), "KestrelNexoraInstallEvent");
    EXPECT_EQ(GetBrandGroupEventName("Acme"), "InstallerAcme_NXR_StartupEvent");

    const std::string id = Unique("Grp");
    EXPECT_TRUE(TakeBrandGroupEvent(id));
    EXPECT_TRUE(InstallerEventExists(GetBrandGroupEventName(id)));
    EXPECT_FALSE(TakeBrandGroupEvent(id)) << "held by this process already";
    ReleaseBrandGroupEvent();
    EXPECT_FALSE(InstallerEventExists(GetBrandGroupEventName(id)));
    EXPECT_TRUE(TakeBrandGroupEvent(id));

    InitInstallerEvents();
    EXPECT_TRUE(InstallerEventExists("VeltraneNexoraInstallQuitEvent"));
    DoneInstallerEvents();
    EXPECT_FALSE(InstallerEventExists("VeltraneNexoraInstallQuitEvent"));
}

TEST_F(InstallerEvents, TrayLauncherRunValue)
{
    // shared-state: private registry:Software\Microsoft\Windows\CurrentVersion\Run (a value of its
    // own)
    const std::string valueName = Unique("Nexora Tray ");
    StartPackage(CoreValues(), {{"LoadServiceAtStartupRegistryKey_DisplayName", valueName}});
    ASSERT_TRUE(AddTrayLauncher("C:\\Apps\\Nexora"));
    char data[MAX_PATH] = {};
    DWORD size = sizeof(data);
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           valueName.c_str(), RRF_RT_REG_SZ, nullptr, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(data),
              "\"C:\\Apps\\Nexora\\NexoraService-" + brandingId_ + ".exe\" /tray");
    RemoveTrayLauncher();
    size = sizeof(data);
    EXPECT_NE(RegGetValueA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                           valueName.c_str(), RRF_RT_REG_SZ, nullptr, data, &size),
              ERROR_SUCCESS);
}

// A branding text of blanks only names the Run key's unnamed value, which another program may
// own: the tray launcher neither writes nor deletes it.
TEST_F(InstallerEvents, TrayLauncherWithABlankNameLeavesTheUnnamedValue)
{
    // shared-state: private registry:Software\Microsoft\Windows\CurrentVersion\Run (the user key's
    // unnamed value, which no other test writes)
    const char* runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::string other = "\"C:\\Other\\other.exe\" /start";
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                             static_cast<DWORD>(other.size() + 1)),
              ERROR_SUCCESS);
    const auto unnamed = [key]() {
        char data[MAX_PATH] = {};
        DWORD size = sizeof(data);
        if (RegGetValueA(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, data, &size) !=
            ERROR_SUCCESS)
            return std::string("<missing>");
        return std::string(data);
    };
    StartPackage(CoreValues(), {{"LoadServiceAtStartupRegistryKey_DisplayName", "  \t "}});
    EXPECT_FALSE(AddTrayLauncher("C:\\Apps\\Nexora"));
    EXPECT_EQ(unnamed(), other) << "written over";
    RemoveTrayLauncher();
    EXPECT_EQ(unnamed(), other) << "deleted";
    RegDeleteValueA(key, nullptr);
    RegCloseKey(key);
}

} // namespace

} // namespace installerevents_test
