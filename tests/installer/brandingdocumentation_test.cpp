// The installed branding's documentation, and what the flows do with other documented brandings:
// a machine hive redirected to a scratch key, uninstallers and repair programs that are copies of
// the install helper recording their command lines.
#include "installer/legacy/brandingdocumentation.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/legacy/uninstallsplash.h"
#include "installer/tools/recordedprograms.h"

#include "config/appconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "installerfixture.h"
#include "runtime/core/seam.h"
#include "tests/adminonly_seam.h"
#include "tests/forms/dialog_seam.h"

#include <optional>

namespace brandingdocumentation_test {

using namespace installertest;

namespace {

class OtherBrandings : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        machine_.emplace(UniqueTestKey(), std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE});
        dialogs_.emplace(forms::SetDialogHook, UnexpectedDialogHook());
        // The other brandings' programs lie in the test's folder, which Wine reads as the user's:
        // they count as ones only administrators change unless a test answers otherwise.
        adminOnly_.emplace(SetOwnerAndDaclReadOverride, AdministratorsOnlyReader());
        StartPackage(
            CoreValues({{"BrandingProductGroup", "Group"},
                        {"NexoraKernelClassID", "Test.Kernel"},
                        {"GlobalNexoraSystemConfigKeyLocation", "Global\\System"},
                        {"UserSourcesConfigKeyLocation", "User\\Sources"},
                        {"NexoraInstallerExeName", "NexoraInstaller.exe"},
                        {"ServiceClassID", "{11111111-2222-3333-4444-555555555555}"},
                        {"NexoraRunningEventName", "RunningEvent"}}),
            {{"SLongApplicationName", "Nexora Long"}, {"SShortApplicationName", "Nexora"}});
    }
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
    std::optional<rt::TScopedSeam<TOwnerAndDaclReader>> adminOnly_;
    void TearDown() override
    {
        HideUninstallSplash();
        adminOnly_.reset();
        dialogs_.reset();
        InstallerRun::TearDown();
        machine_.reset();
    }

    static std::string Value(const std::string& key, const std::string& name)
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(key))
            return "<no key>";
        std::string value;
        return registry.TryReadString(name, value) ? value : "<none>";
    }
    static void Set(const std::string& key, const std::string& name, const std::string& value)
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.OpenKey(key, true);
        registry.WriteString(name, value);
    }
    // Documents another branding with its global key and root folder.
    void Document(const std::string& id, const std::string& group, const std::string& root,
                  const std::string& repair = {})
    {
        const std::string global = "Software\\NexoraInstallerTests\\" + brandingId_ + "\\" + id;
        Set("SOFTWARE\\Nexora2\\" + id, "GlobalConfigRegKey", global);
        Set(global, "ProductGroup", group);
        Set(global, "RootFolder", root);
        Set(global, "BrandEditionName", id + " Product");
        if (!repair.empty())
            Set(global, "RepairCommandLine", repair);
    }
    // A copy of the helper that records its command lines and ends with the exit code.
    std::string Program(const std::string& path, int exitCode)
    {
        EXPECT_TRUE(SHCreateDirectoryExA(nullptr, path.substr(0, path.rfind('\\')).c_str(),
                                         nullptr) == ERROR_SUCCESS ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        EXPECT_TRUE(CopyFileA(HelperPath().c_str(), path.c_str(), FALSE)) << path;
        WriteFileBytes(path + ".calls", "");
        WriteFileBytes(path + ".exit", std::to_string(exitCode));
        return path;
    }

    std::optional<TRegistryRedirect> machine_;
};

TEST_F(OtherBrandings, WritesTheKeyAndGlobalValuesAndKeepsTheInstallID)
{
    const std::string key = "SOFTWARE\\Nexora2\\" + brandingId_;
    const std::string parts = "Software\\NexoraInstallerTests\\" + brandingId_;
    // The older generation's id is taken on the first install.
    Set("SOFTWARE\\Nexora\\" + brandingId_, "InstallID", "{LEGACY-ID}");
    DocumentBranding("C:\\Apps\\Nexora\\");
    EXPECT_TRUE(LogHas("Branding information registry key created successfully: " + key));

    EXPECT_EQ(Value(key, "GlobalConfigRegKey"), parts + "\\Global");
    EXPECT_EQ(Value(key, "InstallID"), "{LEGACY-ID}");
    EXPECT_EQ(Value(key, "NexoraKernelClassID"), "Test.Kernel");
    EXPECT_EQ(Value(key, "GlobalConfigSystemRegKey"), parts + "\\Global\\System");
    EXPECT_EQ(Value(key, "UserConfigRegKey"), parts + "\\User");
    EXPECT_EQ(Value(key, "UserConfigSourcesRegKey"), parts + "\\User\\Sources");
    EXPECT_EQ(Value(key, "UserConfigSourcesRegKeyPart"), "User\\Sources");
    EXPECT_EQ(Value(key, "LogicKeyPart"), "Software\\NexoraInstallerTests");
    EXPECT_EQ(Value(key, "BrandingKeyPart"), brandingId_);
    // An empty branding value still names the key parts.
    EXPECT_EQ(Value(key, "UserDisplayRegKey"), parts);

    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    EXPECT_EQ(global.BrandingID(), brandingId_);
    EXPECT_EQ(global.ProductGroup(), "Group");
    EXPECT_EQ(global.BrandEditionName(), "Nexora Long");
    EXPECT_EQ(global.ServicePath(), "C:\\Apps\\Nexora\\NexoraService-" + brandingId_ + ".exe");
    EXPECT_EQ(global.RepairCommandLine(), "\"C:\\Apps\\Nexora\\NexoraInstaller.exe\" /REPAIR");
    EXPECT_EQ(global.ServiceClassID(), "{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(global.ServiceEventName(), "RunningEvent");

    // Documenting again keeps the id; deleting keeps it too.
    Set(key, "InstallID", "{KEPT}");
    DocumentBranding("C:\\Apps\\Nexora\\");
    EXPECT_EQ(Value(key, "InstallID"), "{KEPT}");
    DeleteBrandingDocumentation();
    EXPECT_TRUE(LogHas("Branding information deleted from registry key: " + key));
    EXPECT_EQ(Value(key, "InstallID"), "{KEPT}");
    EXPECT_EQ(Value(key, "GlobalConfigRegKey"), "<none>");
    EXPECT_EQ(Value(key, "UserDisplayRegKey"), "<none>");

    ClearServiceValues();
    EXPECT_EQ(global.ServicePath(), "");
    EXPECT_EQ(global.RepairCommandLine(), "");
    EXPECT_EQ(global.BrandingID(), brandingId_);
}

TEST_F(OtherBrandings, ANewInstallIDIsARegistryGuidAndAMissingKeyIsLogged)
{
    DeleteBrandingDocumentation();
    EXPECT_TRUE(
        LogHas("Failed to delete branding information from registry key: SOFTWARE\\Nexora2\\" +
               brandingId_));
    DocumentBranding(folder_ + "\\");
    const std::string id = Value("SOFTWARE\\Nexora2\\" + brandingId_, "InstallID");
    ASSERT_EQ(id.size(), 38u) << id;
    EXPECT_EQ(id.front(), '{');
    EXPECT_EQ(id.back(), '}');
}

TEST_F(OtherBrandings, FindsAnUpgradeInPlaceOrAnotherBrandingOfTheGroup)
{
    TMVR2xBrandingInformation info;
    EXPECT_FALSE(FindInstalledBranding(info));
    EXPECT_FALSE(info.Marked);

    // The same id under another group is neither an upgrade nor a conflict.
    Document(brandingId_, "OtherGroup", folder_);
    EXPECT_FALSE(FindInstalledBranding(info));
    EXPECT_FALSE(info.Marked);

    // Another branding of the group: not an upgrade, but found.
    Program(folder_ + "\\Other\\uninst.exe", 0);
    Document("AOther" + brandingId_, "group", folder_ + "\\Other");
    EXPECT_FALSE(FindInstalledBranding(info));
    EXPECT_TRUE(info.Marked);
    EXPECT_EQ(info.BrandingID, "AOther" + brandingId_);

    // This branding of the group in a usable folder is an upgrade in place, ahead of the other
    // one only when it comes first in the list.
    Document(brandingId_, "Group", folder_);
    TMVR2xBrandingInformation own;
    Document("ZOther" + brandingId_, "Group", folder_ + "\\Z");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Nexora2\\AOther" + brandingId_).c_str());
    EXPECT_TRUE(FindInstalledBranding(own));
    EXPECT_TRUE(own.Marked);
    EXPECT_EQ(own.RootFolder, folder_);
}

TEST_F(OtherBrandings, FolderOfAnotherBrandingIsRefused)
{
    Document("Other" + brandingId_, "Group", folder_ + "\\");
    EXPECT_TRUE(CheckFolderFreeOfOtherBranding(folder_ + "\\Missing"));
    {
        TDialogSeam seam;
        seam.Answer(forms::mrOk);
        EXPECT_FALSE(CheckFolderFreeOfOtherBranding(folder_));
        ASSERT_EQ(seam.Asked.size(), 1u);
        EXPECT_EQ(seam.Asked[0].Text, "Other" + brandingId_ +
                                          " Product is already installed in this folder. Please "
                                          "specify a different location.");
    }
    InstallerInformation().SetSilent(true);
    EXPECT_FALSE(CheckFolderFreeOfOtherBranding(folder_));
    EXPECT_TRUE(
        LogHas("Cannot install in specified installation folder: another application (Other" +
               brandingId_ + " Product) is already installed there."));
}

TEST_F(OtherBrandings, SilentRemovalRunsTheOtherUninstallerWithTheSwitches)
{
    const std::string root = folder_ + "\\Other Brand\\";
    const std::string uninstaller = Program(root + "uninst.exe", 0);
    const std::string other = "Other" + brandingId_;
    Document(other, "Group", root);
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    const TMVR2xBrandingInformation& info = *documenter.FindByBrandingID(other);

    TInstallerInformation& run = InstallerInformation();
    run.SetSilent(true);
    // Not allowed silently: nothing runs.
    EXPECT_FALSE(RemoveOtherBranding(info));
    EXPECT_TRUE(LogHas(other + " Product must be removed before installing Nexora"));
    EXPECT_EQ(ReadAll(uninstaller + ".calls"), "");

    run.SetAutoUninstallOtherBrand(true);
    run.SetDeleteOtherBrandProfile(true);
    EXPECT_TRUE(RemoveOtherBranding(info));
    EXPECT_TRUE(run.OtherBrandRemoved);
    // The path is quoted: the folder has a blank.
    EXPECT_EQ(ReadAll(uninstaller + ".calls"),
              "\"" + uninstaller + "\" /SILENT /DELETEUSERPROFILE\r\n");
    EXPECT_EQ(Value("SOFTWARE\\Nexora2\\" + other, "GlobalConfigRegKey"), "<none>");
}

// A record can outlive its branding, and a user's program can make the folder it names again: an
// uninstaller or repair program that others than administrators could change is never started.
// Its branding counts as not installed (the install goes on), a removal asked for all the same
// fails as one that cannot start, and the repair walk passes it over. Here the folder is one a
// user's program made below the drive root; the programs in it are administrators' own.
TEST_F(OtherBrandings, ProgramsOthersCanChangeAreNotStarted)
{
    const std::string root = folder_ + "\\OtherSearch\\";
    const std::string uninstaller = Program(root + "uninst.exe", 0);
    const std::string repair = Program(root + "repair.exe", 0);
    const std::string other = "Other" + brandingId_;
    Document(other, "Group", root, "\"" + repair + "\" /REPAIR");
    const std::wstring folder = ExtendedPathName(rt::AnsiToWide(folder_ + "\\OtherSearch"));
    const auto reader =
        rt::ScopedSeam(SetOwnerAndDaclReadOverride, [folder](const std::wstring& path) {
            if (_wcsicmp(path.c_str(), folder.c_str()) != 0)
                return DescriptorOfText(kAdministratorsOnlySddl);
            return DescriptorOfText(L"O:S-1-5-21-1004336348-1177238915-682003330-1001"
                                    L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;OICIID;0x1301BF;;;AU)");
        });
    TInstallerInformation& run = InstallerInformation();
    run.SetSilent(true);
    run.SetAutoUninstallOtherBrand(true);
    const std::string refused =
        "Program not started: users other than administrators can change it or its folder: ";

    TMVR2xBrandingInformation info;
    EXPECT_FALSE(FindInstalledBranding(info));
    EXPECT_FALSE(info.Marked);
    EXPECT_TRUE(LogHas(refused + uninstaller));

    RepairFileRegistrationByOtherBranding();
    EXPECT_TRUE(LogHas(refused + repair));
    EXPECT_TRUE(
        LogHas("Repair of file registration by another currently installed branding failed"));

    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    ASSERT_NE(documenter.FindByBrandingID(other), nullptr);
    EXPECT_FALSE(RemoveOtherBranding(*documenter.FindByBrandingID(other)));
    EXPECT_TRUE(LogHas("An error occurred while starting to remove " + other + " Product: "));

    EXPECT_EQ(ReadAll(uninstaller + ".calls"), "");
    EXPECT_EQ(ReadAll(repair + ".calls"), "");
    EXPECT_EQ(Value("SOFTWARE\\Nexora2\\" + other, "GlobalConfigRegKey"),
              "Software\\NexoraInstallerTests\\" + brandingId_ + "\\" + other);
}

// A recorded program is held with its folder from its check until it has started: another user who
// can change a level above cannot move the checked folder away and put their own program at its
// name meanwhile (theirs here ends with 7).
TEST_F(OtherBrandings, ARecordedProgramStartsAsItWasChecked)
{
    const std::string folder = folder_ + "\\Other Brand";
    const std::string uninstaller = Program(folder + "\\uninst.exe", 0);
    const std::string repair = Program(folder + "\\repair.exe", 0);
    const std::string other = "Other" + brandingId_;
    Document(other, "Group", folder + "\\", "\"" + repair + "\" /REPAIR");
    TInstallerInformation& run = InstallerInformation();
    run.SetSilent(true);
    run.SetAutoUninstallOtherBrand(true);
    std::vector<std::string> told;
    const auto hook = rt::ScopedSeam(SetRecordedProgramHeldHook, [&](const std::string& program) {
        told.push_back(program);
        if (MoveFileA(folder.c_str(), (folder + " moved").c_str()))
            Program(program, 7);
    });

    RepairFileRegistrationByOtherBranding();
    EXPECT_FALSE(
        LogHas("Repair of file registration by another currently installed branding failed"));
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    ASSERT_NE(documenter.FindByBrandingID(other), nullptr);
    EXPECT_TRUE(RemoveOtherBranding(*documenter.FindByBrandingID(other)));

    EXPECT_EQ(told, (std::vector<std::string>{repair, uninstaller}));
    EXPECT_FALSE(Exists(folder + " moved"));
    EXPECT_NE(ReadAll(repair + ".calls").find("/REPAIR"), std::string::npos);
    EXPECT_NE(ReadAll(uninstaller + ".calls").find("/SILENT"), std::string::npos);
}

TEST_F(OtherBrandings, InteractiveRemovalAsksShowsTheSplashAndReportsFailures)
{
    const std::string root = folder_ + "\\Other\\";
    const std::string uninstaller = Program(root + "uninst.exe", 0);
    TMVR2xBrandingInformation info;
    info.BrandingID = "Other" + brandingId_;
    info.BrandEditionName = "Other Product";
    info.RootFolder = root;
    {
        TDialogSeam seam;
        seam.Answer(forms::mrNo);
        EXPECT_FALSE(RemoveOtherBranding(info));
        ASSERT_EQ(seam.Asked.size(), 1u);
        EXPECT_EQ(seam.Asked[0].Text, "Other Product must be removed before installing Nexora "
                                      "Long.\r\nDo you want to uninstall it now?");
        EXPECT_EQ(seam.Asked[0].Type, forms::mtWarning);
    }
    EXPECT_EQ(ReadAll(uninstaller + ".calls"), "");

    // Yes: the branding's default removes the other one quietly behind the splash.
    // The wait dispatches messages, so a timer sees what is shown meanwhile.
    static std::string splashText;
    splashText.clear();
    {
        TDialogSeam seam;
        seam.Answer(forms::mrYes);
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
            if (TUninstallSplashFrm* splash = UninstallSplash(); splash && splash->Visible())
                splashText = splash->MessageLbl->Caption();
        });
        EXPECT_TRUE(RemoveOtherBranding(info));
        KillTimer(nullptr, timer);
    }
    EXPECT_EQ(splashText, "Uninstalling Other Product. Please wait...");
    EXPECT_EQ(ReadAll(uninstaller + ".calls"), "\"" + uninstaller + "\" /S /KEEPPROFILE\r\n");
    EXPECT_EQ(UninstallSplash(), nullptr);

    // An uninstaller that fails, and one that cannot start.
    WriteFileBytes(uninstaller + ".exit", "5");
    {
        TDialogSeam seam;
        seam.Answer(forms::mrYes);
        EXPECT_FALSE(RemoveOtherBranding(info));
    }
    DeleteFileA(uninstaller.c_str());
    {
        TDialogSeam seam;
        seam.Answer(forms::mrYes);
        seam.Answer(forms::mrOk);
        EXPECT_FALSE(RemoveOtherBranding(info));
        ASSERT_EQ(seam.Asked.size(), 2u);
        EXPECT_EQ(seam.Asked[1].Text.rfind("An error occurred while attempting to remove Other "
                                           "Product.\r\n",
                                           0),
                  0u);
    }
    EXPECT_TRUE(LogHas("An error occurred while starting to remove Other Product: "));
}

TEST_F(OtherBrandings, SplashShowsTheProductOnTopAndGoes)
{
    ShowUninstallSplash(nullptr, "Other Product");
    TUninstallSplashFrm* splash = UninstallSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->Visible());
    EXPECT_EQ(splash->MessageLbl->Caption(), "Uninstalling Other Product. Please wait...");
    RECT client{};
    GetClientRect(splash->Handle(), &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 80);
    EXPECT_NE(GetWindowLongPtrA(splash->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindowLongPtrA(splash->Handle(), GWL_STYLE) & WS_CAPTION, 0);
    // One at a time: showing again reuses it.
    ShowUninstallSplash(nullptr, "Third");
    EXPECT_EQ(UninstallSplash(), splash);
    EXPECT_EQ(splash->MessageLbl->Caption(), "Uninstalling Third. Please wait...");
    const HWND window = splash->Handle();
    HideUninstallSplash();
    EXPECT_EQ(UninstallSplash(), nullptr);
    EXPECT_FALSE(IsWindow(window));
    HideUninstallSplash();
}

TEST_F(OtherBrandings, RepairRunsOtherBrandingsUntilOneSucceeds)
{
    const std::string failing = Program(folder_ + "\\A\\repair.exe", 3);
    const std::string working = Program(folder_ + "\\B\\repair.exe", 0);
    const std::string never = Program(folder_ + "\\C\\repair.exe", 0);
    Document("A" + brandingId_, "Group", folder_, "\"" + failing + "\" /REPAIR");
    Document("B" + brandingId_, "OtherGroup", folder_, "\"" + working + "\" /REPAIR");
    Document("C" + brandingId_, "Group", folder_, "\"" + never + "\" /REPAIR");
    Document(brandingId_, "Group", folder_, "\"" + never + "\" /REPAIR");

    RepairFileRegistrationByOtherBranding();
    EXPECT_NE(ReadAll(failing + ".calls").find("/REPAIR"), std::string::npos);
    EXPECT_NE(ReadAll(working + ".calls").find("/REPAIR"), std::string::npos);
    EXPECT_EQ(ReadAll(never + ".calls"), "");
    EXPECT_FALSE(LogHas("Repair of file registration by another currently installed branding"));

    // Every one fails now: the walk asks each and gives up.
    WriteFileBytes(working + ".exit", "1");
    WriteFileBytes(never + ".exit", "1");
    RepairFileRegistrationByOtherBranding();
    EXPECT_TRUE(
        LogHas("Repair of file registration by another currently installed branding failed"));
}

TEST_F(OtherBrandings, StandaloneToolbarsAreReactivatedThroughTheRecordedCommand)
{
    EXPECT_EQ(GetToolbarReinstallCommand(), "");
    ReactivateStandaloneToolbars();
    EXPECT_FALSE(LogHas("Stand-alone toolbars"));

    const std::string target = "Software\\NexoraInstallerTests\\" + brandingId_ + "\\Toolbars";
    Set("SOFTWARE\\Nexora2\\Integrations\\" + brandingId_, "GlobalConfigRegKey", target);
    Set(target, "ReinstallCommand", "no bar here");
    EXPECT_EQ(GetToolbarReinstallCommand(), "no bar here");
    ReactivateStandaloneToolbars();
    EXPECT_TRUE(LogHas("Invalid stand-alone toolbars reactivation command: no bar here"));

    // By where it really lies: a recorded library reached through a link is refused.
    const std::string library = FinalPathOf(std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll");
    Set(target, "ReinstallCommand", library + "|NoSuchExport");
    ReactivateStandaloneToolbars();
    EXPECT_TRUE(LogHas("Stand-alone toolbars reactivation failed: " + library + "|NoSuchExport"));
    Set(target, "ReinstallCommand", library + "|RecordCall");
    ReactivateStandaloneToolbars();
    EXPECT_TRUE(
        LogHas("Stand-alone toolbars reactivated: " + library + "|RecordCall | Result: 42"));
}

// The toolbar's record can outlive it too: its library is loaded only when no one but
// administrators can change it or its folder, and then by the path that was checked. The planted
// library leaves "<its path>.loaded" when loaded; an export is called only in a loaded library.
TEST_F(OtherBrandings, ToolbarLibrariesOthersCanChangeAreNotLoaded)
{
    const std::string target = "Software\\NexoraInstallerTests\\" + brandingId_ + "\\Toolbars";
    Set("SOFTWARE\\Nexora2\\Integrations\\" + brandingId_, "GlobalConfigRegKey", target);
    const std::string folder = folder_ + "\\OldToolbar";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string planted = std::string(NEXORA_STANDINS_BIN) + "\\plantedlib.dll";
    for (const char* name : {"tbdll.dll", "bare", "bare.dll"})
        ASSERT_TRUE(CopyFileA(planted.c_str(), (folder + "\\" + name).c_str(), FALSE));
    const std::wstring userFolder = ExtendedPathName(rt::AnsiToWide(folder));
    const auto reader =
        rt::ScopedSeam(SetOwnerAndDaclReadOverride, [userFolder](const std::wstring& path) {
            if (_wcsicmp(path.c_str(), userFolder.c_str()) != 0)
                return DescriptorOfText(kAdministratorsOnlySddl);
            return DescriptorOfText(L"O:S-1-5-21-1004336348-1177238915-682003330-1001"
                                    L"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;OICIID;0x1301BF;;;AU)");
        });
    const std::string refused =
        "Program not started: users other than administrators can change it or its folder: ";
    const auto reactivate = [&](const std::string& library) {
        Set(target, "ReinstallCommand", library + "|Reactivate");
        ReactivateStandaloneToolbars();
    };

    // In a folder others can change; by a name the loader would look for.
    for (const std::string& library : {folder + "\\tbdll.dll", std::string("tbdll.dll")}) {
        reactivate(library);
        EXPECT_TRUE(LogHas(refused + library)) << library;
    }
    EXPECT_FALSE(rt::FileExists(folder + "\\tbdll.dll.loaded"));
    EXPECT_FALSE(LogHas("Stand-alone toolbars reactivat"));

    // Only administrators can change the folder now: the library named is the one loaded, never
    // one the loader would add ".dll" to.
    adminOnly_.emplace(SetOwnerAndDaclReadOverride, AdministratorsOnlyReader());
    reactivate(folder + "\\tbdll.dll");
    EXPECT_TRUE(rt::FileExists(folder + "\\tbdll.dll.loaded"));
    EXPECT_TRUE(LogHas("Stand-alone toolbars reactivation failed: " + folder + "\\tbdll.dll|"));
    reactivate(folder + "\\bare");
    EXPECT_TRUE(rt::FileExists(folder + "\\bare.loaded"));
    EXPECT_FALSE(rt::FileExists(folder + "\\bare.dll.loaded"));
    reactivate(folder + "\\missing");
    EXPECT_TRUE(LogHas(refused + folder + "\\missing"));
}

} // namespace

} // namespace brandingdocumentation_test
