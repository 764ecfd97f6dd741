// The product's 1.x generation: detection in its two registry layouts (built by the tests in a
// redirected machine hive, with real folders), the removal through the setup package's protocol,
// and the 1.x documentation this generation writes for 1.x-era tools.
#include "installer/legacy/mvr1xappconfig.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/legacy/mvr1xuninstaller.h"

#include "config/appconfig.h"
#include "foundation/system/registry.h"
#include "installerfixture.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"

#include <cstdlib>
#include <functional>
#include <optional>

namespace mvr1x_test {

using namespace installertest;

namespace {

const std::string kLegacyKey = "SOFTWARE\\Nexora\\";

class LegacyVersions : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        machine_.emplace(UniqueTestKey(), std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE});
        dialogs_.emplace(forms::SetDialogHook, UnexpectedDialogHook());
        oldKey_ = "SOFTWARE\\OldNexora" + brandingId_;
        Start();
    }
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
    void TearDown() override
    {
        FreeMVR1xAppConfig();
        dialogs_.reset();
        InstallerRun::TearDown();
        machine_.reset();
    }
    void Start(const TValues& extra = {})
    {
        TValues values = {{"BrandingProductGroup", "Group"},
                          {"LegacyConfigRegistryKeyLocation", oldKey_}};
        for (const auto& [name, value] : extra)
            values[name] = value;
        StartPackage(CoreValues(values), {{"SShortApplicationName", "Nexora"}});
    }

    static void Set(const std::string& key, const std::string& name, const std::string& value)
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.OpenKey(key, true);
        registry.WriteString(name, value);
    }
    static void SetNumber(const std::string& key, const std::string& name, int value)
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.OpenKey(key, true);
        registry.WriteInteger(name, value);
    }
    static bool KeyExists(const std::string& key)
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        return registry.KeyExists(key);
    }
    // A 1.6x entry with its configuration key.
    void Entry(const std::string& id, const std::string& group, const std::string& root,
               int build = 120)
    {
        const std::string config = "SOFTWARE\\Old" + id;
        Set(kLegacyKey + id, "BrandEditionName", id + " 1.6");
        Set(kLegacyKey + id, "ProductGroup", group);
        Set(kLegacyKey + id, "RootFolder", root);
        Set(kLegacyKey + id, "RegistryKey", config);
        Set(kLegacyKey + id, "InstallID", "{ID-" + id + "}");
        SetNumber(config, "LastVersionInstalled", 16);
        SetNumber(config + "\\System", "BuildNumber", build);
    }
    std::string Folder(const std::string& name)
    {
        const std::string path = folder_ + "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
        return path;
    }

    std::optional<TRegistryRedirect> machine_;
    std::string oldKey_;
};

TEST_F(LegacyVersions, FindsTheOwnEntryOrTheGroupsFirstOne)
{
    TMVR1xBrandingInformation info;
    EXPECT_FALSE(FindLegacyInstallation(brandingId_, "Group", "", info));
    EXPECT_FALSE(info.Found);

    // The own entry whose folder is gone is skipped; another of the group is found.
    Entry(brandingId_, "Group", folder_ + "\\Gone");
    Entry("Zeta" + brandingId_, "group", Folder("Zeta"));
    EXPECT_FALSE(FindLegacyInstallation(brandingId_, "Group", "", info));
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.BrandEditionID, "Zeta" + brandingId_);
    EXPECT_EQ(info.LastVersionInstalled, 16);
    EXPECT_EQ(info.BuildNumber, 120);
    EXPECT_EQ(info.InstallID, "{ID-Zeta" + brandingId_ + "}");

    // The own entry in an existing folder.
    Entry(brandingId_, "Group", Folder("Own"));
    TMVR1xBrandingInformation own;
    EXPECT_TRUE(FindLegacyInstallation(brandingId_, "Group", "", own));
    EXPECT_TRUE(own.Found);
    EXPECT_EQ(own.RootFolder, folder_ + "\\Own");
    EXPECT_EQ(GetLegacyInstallID(brandingId_), "{ID-" + brandingId_ + "}");
    EXPECT_EQ(GetLegacyInstallID("Nobody" + brandingId_), "");
}

TEST_F(LegacyVersions, OlderLayoutNamesItsProduct)
{
    const std::string root = Folder("Old");
    struct TCase {
        int build;
        const char* id;
        const char* name;
        const char* edition;
        const char* foundId;
        const char* foundName;
    };
    const TCase cases[] = {
        {500, "Mine", "My Name", "Ed", "Brantell", "Brantell Nexora"},
        {120, "Mine", "My Name", "Ed", "Mine", "My Name"},
        {120, "", "ignored", "Ed", "Ed", "Ed Nexora"},
        {120, "", "ignored", "", "Veltrane", "Veltrane Nexora"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.foundId);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, oldKey_.c_str());
        Set(oldKey_, "RootFolder", root);
        Set(oldKey_, "BrandEditionID", c.id);
        Set(oldKey_, "BrandEditionName", c.name);
        Set(oldKey_, "EditionName", c.edition);
        SetNumber(oldKey_, "LastVersionInstalled", 15);
        SetNumber(oldKey_ + "\\System", "BuildNumber", c.build);
        TMVR1xBrandingInformation info;
        EXPECT_EQ(FindLegacyInstallation(c.foundId, "Group", oldKey_, info), true);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.BrandEditionID, c.foundId);
        EXPECT_EQ(info.BrandEditionName, c.foundName);
        EXPECT_EQ(info.RegistryKey, oldKey_);
        EXPECT_EQ(info.ProductGroup, "Group");
        EXPECT_EQ(info.LastVersionInstalled, 15);
        EXPECT_EQ(info.BuildNumber, c.build);
    }
    // A folder that no longer exists finds nothing.
    Set(oldKey_, "RootFolder", folder_ + "\\Gone");
    TMVR1xBrandingInformation info;
    EXPECT_FALSE(FindLegacyInstallation("Veltrane", "Group", oldKey_, info));
    EXPECT_FALSE(info.Found);
}

TEST_F(LegacyVersions, DetectionRecordsAnOlderVersionButNotOurOwnDocumentation)
{
    Entry(brandingId_, "Group", Folder("Own"), kCurrentGenerationBuildNumber);
    TInstallerInformation& run = InstallerInformation();
    EXPECT_TRUE(DetectLegacyInstallation());
    EXPECT_FALSE(run.LegacyInstallationFound());
    EXPECT_FALSE(LogHas("Older version of the application"));
    // The pre-install step takes the search result as it is.
    DetectLegacyInstallationQuietly();
    EXPECT_TRUE(run.LegacyInstallationFound());

    Entry(brandingId_, "Group", folder_ + "\\Own", 130);
    run.SetLegacyInstallationFound(false);
    EXPECT_TRUE(DetectLegacyInstallation());
    EXPECT_TRUE(run.LegacyInstallationFound());
    EXPECT_EQ(run.LegacyBrandingInformationCopy().BrandEditionID, brandingId_);
    EXPECT_TRUE(LogHas("Older version of the application: BrandEditionID: " + brandingId_ +
                       " | BrandEditionName: " + brandingId_ + " 1.6 | RootFolder: " + folder_ +
                       "\\Own | BuildNumber: 130 | RegistryKey: SOFTWARE\\Old" + brandingId_ +
                       " | LastVersionInstalled: 16 | ProductGroup: Group"));

    // Another branding's entry of this generation is left alone.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (kLegacyKey + brandingId_).c_str());
    Entry("Other" + brandingId_, "Group", Folder("Other"), kCurrentGenerationBuildNumber);
    EXPECT_TRUE(DetectLegacyInstallation());
}

// Our own documentation (build 99999) whose configuration key cannot be read must not pass for
// a 1.x build 0 and be offered for removal: such an entry is skipped, the others still count.
TEST_F(LegacyVersions, AnEntryWhoseConfigurationKeyCannotBeReadIsSkipped)
{
    const std::string config = "SOFTWARE\\Old" + brandingId_;
    const auto setRaw = [](const std::string& key, const char* name, DWORD type, const void* data,
                           DWORD size) {
        rt::TRegKey opened;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                  nullptr, opened.Put(), nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(opened.Get(), name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    };
    const uint64_t wide = kCurrentGenerationBuildNumber;
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"BuildNumber as text", [&] { Set(config + "\\System", "BuildNumber", "99999"); }},
        {"BuildNumber of 8 bytes",
         [&] { setRaw(config + "\\System", "BuildNumber", REG_QWORD, &wide, sizeof wide); }},
        {"LastVersionInstalled of 2 bytes",
         [&] { setRaw(config, "LastVersionInstalled", REG_DWORD, "\x10", 2); }},
        {"a configuration key that cannot be opened",
         [&] {
             Set(kLegacyKey + brandingId_, "RegistryKey", "SOFTWARE\\" + std::string(300, 'k'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, config.c_str());
        Entry(brandingId_, "Group", Folder("Own"), kCurrentGenerationBuildNumber);
        c.spoil();

        TMVR16xBrandingDocumenter documenter;
        documenter.LoadBrandings();
        EXPECT_EQ(documenter.Count(), 0);
        TMVR1xBrandingInformation info;
        EXPECT_FALSE(FindLegacyInstallation(brandingId_, "Group", "", info));
        EXPECT_FALSE(info.Found);
        InstallerInformation().SetLegacyInstallationFound(false);
        EXPECT_TRUE(DetectLegacyInstallation());
        EXPECT_FALSE(InstallerInformation().LegacyInstallationFound());

        // Another entry of the group beside it is still found.
        Entry("Zeta" + brandingId_, "Group", Folder("Zeta"));
        documenter.LoadBrandings();
        ASSERT_EQ(documenter.Count(), 1);
        EXPECT_EQ(documenter.Items(0).BrandEditionID, "Zeta" + brandingId_);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (kLegacyKey + "Zeta" + brandingId_).c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\OldZeta" + brandingId_).c_str());
    }
}

TEST_F(LegacyVersions, DecliningTheRemovalOfAnotherBrandingStopsTheInstall)
{
    Entry("Other" + brandingId_, "Group", Folder("Other"));
    TDialogSeam seam;
    seam.Answer(forms::mrNo);
    EXPECT_FALSE(DetectLegacyInstallation());
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Text, "Other" + brandingId_ +
                                      " 1.6 must be removed before installing Nexora.\r\nDo you "
                                      "want to uninstall it now?");
    EXPECT_TRUE(LogHas("Other" + brandingId_ + " 1.6 must be removed before installing Nexora"));
}

TEST_F(LegacyVersions, RemovalRunsTheSetupPackageWithTheBrandingAndItsSwitches)
{
    const char* package = std::getenv("NEXORA_TEST_NSIS_PROTOCOL_PACKAGE");
    ASSERT_NE(package, nullptr);
    const std::string packageFolder = TempFolder() + "nexora-protocol-package";
    DeleteFileA((packageFolder + "\\parameters.txt").c_str());
    DeleteFileA((packageFolder + "\\behaviour.txt").c_str());

    const std::string other = "Other" + brandingId_;
    Entry(other, "Group", Folder("Other"));
    TInstallerInformation& run = InstallerInformation();
    run.SetInstallerPath(package);
    run.SetSilent(true);
    run.SetAutoUninstallOtherBrand(true);
    run.SetDeleteOtherBrandProfile(true);
    ASSERT_TRUE(TakeBrandGroupEvent(brandingId_));
    EXPECT_TRUE(DetectLegacyInstallation());
    const std::string parameters = ReadAll(packageFolder + "\\parameters.txt");
    EXPECT_NE(parameters.find("/MESSAGENUMBER=32770 /UNINSTALLMVR1=\"" + other + "\" /REMOVEALL"),
              std::string::npos)
        << parameters;
    EXPECT_EQ(parameters.find("/DELETEGLOBALSETTINGS"), std::string::npos);
    EXPECT_TRUE(LogHas("Starting removal of legacy application. Branding: " + other));
    EXPECT_TRUE(LogHas("Legacy application removal succeeded."));
    // The group's event was given up for the removal and taken again.
    EXPECT_FALSE(TakeBrandGroupEvent(brandingId_));

    // A failing package: the legacy code is logged with the product's name.
    WriteFileBytes(packageFolder + "\\behaviour.txt", "fail");
    TMVR1xBrandingInformation info;
    info.BrandEditionID = other;
    info.BrandEditionName = "Other Product";
    int code = 0;
    EXPECT_FALSE(RemoveLegacyBranding(info, package, false, code, true));
    DeleteFileA((packageFolder + "\\behaviour.txt").c_str());
    EXPECT_EQ(code, 7);
    EXPECT_NE(ReadAll(packageFolder + "\\parameters.txt").find(" /DELETEGLOBALSETTINGS"),
              std::string::npos);
    EXPECT_TRUE(
        LogHas("An unknown error occurred while removing Other Product. Error code: 0x0007"));
    EXPECT_TRUE(LogHas("An error occurred during legacy application removal. Error code 7"));

    EXPECT_FALSE(RemoveLegacyBranding(info, folder_ + "\\none.exe", false, code, false));
    EXPECT_TRUE(LogHas("Legacy application uninstaller file not found: " + folder_ + "\\none.exe"));
    ReleaseBrandGroupEvent();
}

TEST_F(LegacyVersions, RemovalErrorTexts)
{
    TMVR1xBrandingInformation info;
    info.BrandEditionName = "Old";
    EXPECT_EQ(FormatLegacyRemovalError(info, 1),
              "An error occurred while removing Old. Branding ID not found. Error code: 0x0001");
    EXPECT_EQ(FormatLegacyRemovalError(info, 2), "Old could not be closed. Error code: 0x0002");
    EXPECT_EQ(FormatLegacyRemovalError(info, 3),
              "Old setup is already running. Error code: 0x0003");
    EXPECT_EQ(LegacyRemovalErrorMessage(info, 2),
              "Old is already running. Please close the program and try again.");
    EXPECT_EQ(LegacyRemovalErrorMessage(info, 300).substr(
                  LegacyRemovalErrorMessage(info, 300).size() - 20),
              "(Error code: 0x012C)");
}

TEST_F(LegacyVersions, FoldersOccupiedByA1xProductAreRefused)
{
    // A folder that does not exist is free without a look at the registry.
    EXPECT_TRUE(CheckFolderFreeOfLegacyProduct(folder_ + "\\Missing"));

    const std::string documented = Folder("Documented");
    Entry("Doc" + brandingId_, "Else", documented + "\\");
    InstallerInformation().SetSilent(true);
    EXPECT_FALSE(CheckFolderFreeOfLegacyProduct(documented));
    EXPECT_TRUE(LogHas("another application (Doc" + brandingId_ + " 1.6) is already installed"));

    const std::string old = Folder("OldLayout");
    Set(oldKey_, "RootFolder", old);
    std::string name = "x";
    EXPECT_FALSE(IsFolderFreeOfLegacyGlobalKey(old, name));
    EXPECT_EQ(name, "");
    InstallerInformation().SetSilent(false);
    {
        TDialogSeam seam;
        seam.Answer(forms::mrOk);
        EXPECT_FALSE(CheckFolderFreeOfLegacyProduct(old));
        ASSERT_EQ(seam.Asked.size(), 1u);
        EXPECT_EQ(seam.Asked[0].Text, "Veltrane Nexora is already installed in this folder. Please "
                                      "specify a different location.");
    }
    Set(oldKey_, "EditionName", "Pro");
    EXPECT_FALSE(IsFolderFreeOfLegacyGlobalKey(old, name));
    EXPECT_EQ(name, "Pro Nexora");
    EXPECT_TRUE(IsFolderFreeOfLegacyGlobalKey(documented, name));
    EXPECT_TRUE(CheckFolderFreeOfLegacyProduct(folder_));
}

TEST_F(LegacyVersions, ThisGenerationsDocumentationIsWrittenAndRemovedWithItsKeys)
{
    InstallerInformation().SetInstallFolder(folder_ + "\\");
    Set(oldKey_, "Foreign", "kept");
    WriteLegacyRegistryKeys(folder_ + "\\");

    const std::string own = kLegacyKey + brandingId_;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
    ASSERT_TRUE(registry.TryOpenKey(own));
    EXPECT_EQ(registry.ReadString("RootFolder"), folder_ + "\\");
    EXPECT_EQ(registry.ReadString("BrandEditionName"), "Nexora");
    EXPECT_EQ(registry.ReadString("ProductGroup"), "Group");
    const std::string legacy =
        "Software\\NexoraInstallerTests\\" + brandingId_ + "\\Global\\Legacy";
    EXPECT_EQ(registry.ReadString("RegistryKey"), legacy);
    registry.CloseKey();
    ASSERT_TRUE(registry.TryOpenKey(legacy + "\\System"));
    EXPECT_EQ(registry.ReadInteger("BuildNumber"), kCurrentGenerationBuildNumber);
    registry.CloseKey();
    ASSERT_TRUE(registry.TryOpenKey(oldKey_));
    EXPECT_EQ(registry.ReadString("BrandEditionID"), brandingId_);
    EXPECT_EQ(registry.ReadInteger("LastVersionInstalled"), kCurrentGenerationBuildNumber);
    registry.CloseKey();

    // What it wrote is this generation, not a 1.x product.
    EXPECT_TRUE(DetectLegacyInstallation());
    EXPECT_FALSE(InstallerInformation().LegacyInstallationFound());

    DeleteLegacyRegistryKeys();
    EXPECT_FALSE(KeyExists(own));
    EXPECT_FALSE(KeyExists(oldKey_ + "\\System"));
    ASSERT_TRUE(registry.TryOpenKey(oldKey_));
    EXPECT_EQ(registry.ReadStringSafe("RootFolder", "<none>"), "<none>");
    EXPECT_EQ(registry.ReadString("Foreign"), "kept");
}

TEST_F(LegacyVersions, KeyInfoOfTheRemovedVersionAndItsUsersConfiguration)
{
    TInstallerInformation& run = InstallerInformation();
    run.SetLegacyInstallationFound(true);
    TMVR1xBrandingInformation legacy;
    legacy.RegistryKey = "SOFTWARE\\Old";
    legacy.LastVersionInstalled = 14;
    run.SetLegacyBrandingInformation(legacy);
    StoreLegacyKeyInfo();
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().LegacyRegistryKey(), "SOFTWARE\\Old");
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().LegacyLastVersionInstalled(), 14);
    DeleteLegacyKeyInfo();
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().LegacyRegistryKey(), "");

    const std::string user = keyRoot_ + "\\OldUser";
    EXPECT_FALSE(IsPreviousVersionConfigured(user, 5));
    EXPECT_FALSE(IsPreviousVersionConfigured("", 5));
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    registry.OpenKey(user, true);
    registry.WriteInteger("AppConfigured", 1);
    EXPECT_TRUE(IsPreviousVersionConfigured(user, 5));
    EXPECT_FALSE(IsPreviousVersionConfigured(user, 0));
    registry.WriteInteger("LastVersionRun", 3);
    EXPECT_TRUE(IsPreviousVersionConfigured(user, 0));
    registry.WriteInteger("AppConfigured", 0);
    EXPECT_FALSE(IsPreviousVersionConfigured(user, 5));
}

TEST_F(LegacyVersions, ExplorerBarOfThe1xGenerationIsRemoved)
{
    const std::string id = "{6A7B1C2D-3E4F-4A5B-8C9D-0E1F2A3B4C5D}";
    Start({{"LegacyDeskbandClassID", id}});
    const std::string bar = "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + id;
    Set(bar + "\\Sub", "x", "y");
    RemoveLegacyExplorerBar();
    EXPECT_FALSE(KeyExists(bar));
    // Not a class id: nothing is touched.
    Start({{"LegacyDeskbandClassID", "not-a-guid"}});
    Set(bar, "x", "y");
    RemoveLegacyExplorerBar();
    EXPECT_TRUE(KeyExists(bar));
}

} // namespace

}  // namespace mvr1x_test
