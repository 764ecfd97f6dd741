#include "installer/legacy/brandingdocumenter.h"
#include "installer/run/brandingmanagerinformation.h"
#include "tests/installer/installerfixture.h"

namespace brandingdocumenter_test {

namespace {

using namespace installertest;

void SetText(const std::string& key, const char* name, const std::string& value,
             DWORD type = REG_SZ)
{
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, type, value.c_str(),
                    static_cast<DWORD>(value.size() + 1));
}

void SetNumber(const std::string& key, const char* name, DWORD value)
{
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_DWORD, &value, sizeof(value));
}

class BrandingDocumentation : public InstallerRun {
protected:
    void TearDown() override
    {
        for (const std::string& id : ids_)
            RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                           (std::string(kBrandingDocumentationKey) + "\\" + id).c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kBrandingDocumentationKey);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE,
                       ("SOFTWARE\\NexoraInstallerTests\\" + brandingId_).c_str());
        InstallerRun::TearDown();
    }

    std::string Document(const std::string& id)
    {
        ids_.push_back(id);
        const std::string key = std::string(kBrandingDocumentationKey) + "\\" + id;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &handle_, nullptr);
        RegCloseKey(handle_);
        return key;
    }

    std::vector<std::string> ids_;
    HKEY handle_ = nullptr;
};

TEST_F(BrandingDocumentation, LoadAndFind)
{
    const std::string base = "SOFTWARE\\NexoraInstallerTests\\" + brandingId_;
    const std::string full = brandingId_ + "Full";
    const std::string doc = Document(full);
    SetText(doc, "GlobalConfigRegKey", base + "\\Global");
    SetText(doc, "GlobalConfigSystemRegKey", base + "\\System");
    SetText(doc, "InstallID", "install-1");
    SetText(doc, "UserConfigRegKey", "Software\\Brand\\User");
    SetText(base + "\\Global", "RootFolder", folder_ + "\\Brand Root\\");
    SetText(base + "\\Global", "ServiceEventName", "%NEXORA_TEST_UNSET%_evt", REG_EXPAND_SZ);
    SetText(base + "\\Global", "ProductGroup", "Group");
    SetNumber(base + "\\Global", "LegacyLastVersionInstalled", 17);
    SetNumber(base + "\\System", "BuildNumber", 2412);

    const std::string bare = brandingId_ + "Bare";
    const std::string bareDoc = Document(bare);
    SetText(bareDoc, "GlobalConfigRegKey", base + "\\Missing");
    Document("Integrations");

    CreateDirectoryA((folder_ + "\\Brand Root").c_str(), nullptr);
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    EXPECT_TRUE(documenter.Loaded());
    EXPECT_EQ(documenter.FindByBrandingID("integrations"), nullptr);

    TMVR2xBrandingInformation* info = documenter.FindByBrandingID(rt::AnsiUpperCase(full));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->BrandingID, full);
    EXPECT_EQ(info->InstallID, "install-1");
    EXPECT_EQ(info->UserConfigRegKey, "Software\\Brand\\User");
    EXPECT_EQ(info->ProductGroup, "Group");
    EXPECT_EQ(info->ServiceEventName, "%NEXORA_TEST_UNSET%_evt");
    EXPECT_EQ(info->LegacyLastVersionInstalled, 17);
    EXPECT_EQ(info->BuildNumber, 2412);
    EXPECT_EQ(info->Language, "ENG") << "the system key has no language";

    TMVR2xBrandingInformation* partial = documenter.FindByBrandingID(bare);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->RootFolder, "");
    EXPECT_EQ(partial->BuildNumber, 0);

    // The folder without trailing backslash and in another letter case names the same folder.
    EXPECT_EQ(documenter.FindByFolder(rt::AnsiLowerCase(folder_ + "\\brand root")), info);
    EXPECT_EQ(documenter.FindByFolder(folder_ + "\\Other"), nullptr);

    TMVR2xBrandingInformation copy;
    copy.Marked = true;
    copy.Assign(*info);
    EXPECT_TRUE(copy.Marked);
    EXPECT_EQ(copy.RootFolder, info->RootFolder);

    documenter.Clear();
    EXPECT_FALSE(documenter.Loaded());
    EXPECT_EQ(documenter.Count(), 0);
}

TEST_F(BrandingDocumentation, TextsOfAnInstalledBuild)
{
    TBrandingManagerInformation none;
    none.Load(folder_ + "\\Nothing", "3000", "ENU");
    EXPECT_FALSE(none.Loaded);
    EXPECT_EQ(none.StartMenuSubFolder, "");
    EXPECT_EQ(none.DesktopShortcutDisplayName, "");

    StartPackage(CoreValues({{"StartMenuSubFolder", "Brand Menu"},
                             {"WindowsAddRemoveProgramID", "BrandARP"}}),
                 {{"DesktopShortcut_DisplayName", "Brand Desktop"},
                  {"StartMenuShortcut_DisplayName", "Brand Start"}});
    TBrandingManagerInformation installed;
    installed.Load(folder_, "3000", "ENU");
    EXPECT_TRUE(installed.Loaded);
    EXPECT_EQ(installed.StartMenuSubFolder, "Brand Menu");
    EXPECT_EQ(installed.WindowsAddRemoveProgramID, "BrandARP");
    EXPECT_EQ(installed.DesktopShortcutDisplayName, "Brand Desktop");
    EXPECT_EQ(installed.StartMenuShortcutDisplayName, "Brand Start");
}

} // namespace

}  // namespace brandingdocumenter_test
