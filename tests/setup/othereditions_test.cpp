// Another edition of the product group: finding one to import from, copying its settings in
// both documentation forms, its installation folder and its silent removal.
#include "tests/setup/firstrunfixture.h"

#include "setup/firstrun/othereditions.h"
#include "tests/adminonly_seam.h"
#include "tests/testpaths.h"

namespace othereditions_test {

using namespace setup;

namespace {

constexpr const char* kDocumentation = "SOFTWARE\\Nexora2\\";
constexpr const char* kOwnKey = "Software\\Quillfen\\QuillfenSearch\\";

} // namespace

class OtherEditionTest : public TFirstRunFixture {
protected:
    // The sample package, importing from its own product group.
    void UseImportingBranding(bool withGroup)
    {
        // A package folder of its own for each call: the package in use keeps its files open.
        const std::string package = withGroup ? "grouped" : "plain";
        const std::string sample = SampleBrandingFolder() + "\\Branding\\";
        const std::string scratch = Folder(package + "\\Branding") + "\\";
        for (const char* name : {"Config.ini", "DynamicButtons.ini", "InstallerConfig.ini"})
            ASSERT_TRUE(CopyFileA((sample + name).c_str(), (scratch + name).c_str(), FALSE));
        std::string core = ReadAll(sample + "ApplicationCore.ini");
        const std::string line = "ImportSettingsFromProductGroup=\"\"";
        const size_t at = core.find(line);
        ASSERT_NE(at, std::string::npos);
        if (withGroup)
            core.replace(at, line.size(),
                         "ImportSettingsFromProductGroup=\"quillfendesktopsearch\"");
        WriteFileBytes(scratch + "ApplicationCore.ini", core);
        UseBranding(folder_ + "\\" + package);
    }
    // An installed edition documented under its id, with its global key and user key.
    void Document(const std::string& id, const std::string& group, bool configured, int lastRun)
    {
        const std::string global = "SOFTWARE\\Other\\" + id + "\\Global";
        const std::string user = "Software\\Other\\" + id + "\\User";
        SetText(HKEY_LOCAL_MACHINE, kDocumentation + id, "GlobalConfigRegKey", global);
        SetText(HKEY_LOCAL_MACHINE, kDocumentation + id, "UserConfigRegKey", user);
        SetText(HKEY_LOCAL_MACHINE, global, "ProductGroup", group);
        SetText(HKEY_LOCAL_MACHINE, global, "BrandEditionName", id + " Edition");
        SetText(HKEY_LOCAL_MACHINE, global, "RootFolder", Folder(id));
        SetDword(HKEY_CURRENT_USER, user, "AppConfigured", configured ? 1 : 0);
        SetDword(HKEY_CURRENT_USER, user, "LastVersionRun", static_cast<DWORD>(lastRun));
    }
    static void SetBinaryValue(const std::string& key, const std::string& name,
                               const std::string& data)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.c_str(), 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
    static std::string GetBinaryValue(const std::string& key, const std::string& name)
    {
        char buffer[256] = {};
        DWORD size = sizeof buffer;
        if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_BINARY, nullptr,
                         buffer, &size) != ERROR_SUCCESS)
            return "<missing>";
        return std::string(buffer, size);
    }
};

TEST_F(OtherEditionTest, FindsTheFirstConfiguredEditionOfTheGroup)
{
    std::string id = "unset", name = "unset";
    UseImportingBranding(false);
    Document("Alpha", "QuillfenDesktopSearch", true, 5);
    EXPECT_FALSE(FindOtherEditionToImport(id, name)) << "no group named by the branding";
    EXPECT_EQ(id, "unset");

    UseImportingBranding(true);
    Document("Alpha", "QuillfenDesktopSearch", false, 5);
    Document("Beta", "OtherGroup", true, 5);
    Document("Gamma", "QuillfenDesktopSearch", true, 0);
    Document("Delta", "QUILLFENDESKTOPSEARCH", true, 7);
    Document("Epsilon", "QuillfenDesktopSearch", true, 9);
    SetText(HKEY_LOCAL_MACHINE, std::string(kDocumentation) + "Aaron", "GlobalConfigRegKey",
            "SOFTWARE\\Other\\Aaron");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other\\Aaron", "ProductGroup", "QuillfenDesktopSearch");
    SetText(HKEY_LOCAL_MACHINE, std::string(kDocumentation) + "Aaron", "UserConfigRegKey",
            "Software\\Other\\Aaron\\Missing");
    ASSERT_TRUE(FindOtherEditionToImport(id, name));
    EXPECT_EQ(id, "Delta");
    EXPECT_EQ(name, "Delta Edition");
}

TEST_F(OtherEditionTest, CopiesTheThreeSettingsInBothDocumentationForms)
{
    const std::string parts = std::string(kDocumentation) + "Parts";
    SetText(HKEY_LOCAL_MACHINE, parts, "LogicKeyPart", "Software\\Logic");
    SetText(HKEY_LOCAL_MACHINE, parts, "BrandingKeyPart", "Brand");
    SetText(HKEY_LOCAL_MACHINE, parts, "UserConfigKnownExtensionsRegKeyPart", "User\\Ext");
    SetText(HKEY_LOCAL_MACHINE, parts, "UserConfigMonitoredSourcesRegKeyPart", "User\\Mon");
    SetText(HKEY_LOCAL_MACHINE, parts, "UserConfigSourcesRegKeyPart", "User\\Src");
    SetText(HKEY_LOCAL_MACHINE, parts, "UserConfigSourcesRegKey", "Software\\Wrong\\Src");
    SetText(HKEY_CURRENT_USER, "Software\\Logic\\Brand\\User\\Ext", "Extensions", ".a;.b");
    SetBinaryValue("Software\\Logic\\Brand\\User\\Src", "DataStream", std::string("S\0rc", 4));
    SetBinaryValue("Software\\Wrong\\Src", "DataStream", "wrong");

    ImportOtherEditionSettings("Parts", SetupApplication().Get());
    EXPECT_EQ(
        GetText(HKEY_CURRENT_USER, std::string(kOwnKey) + "User\\FileExtensions", "Extensions"),
        ".a;.b");
    EXPECT_EQ(GetBinaryValue(std::string(kOwnKey) + "User\\Sources", "DataStream"),
              std::string("S\0rc", 4));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kOwnKey) + "User\\MonitoredSources"))
        << "a missing value is not written";
    EXPECT_EQ(Calls().back(), "IConfigurationPrivate.Reload");

    const std::string full = std::string(kDocumentation) + "Full";
    SetText(HKEY_LOCAL_MACHINE, full, "UserConfigMonitoredSourcesRegKey", "Software\\Full\\Mon");
    SetBinaryValue("Software\\Full\\Mon", "DataStream", "monitored");
    ImportOtherEditionSettings("Full", SetupApplication().Get());
    EXPECT_EQ(GetBinaryValue(std::string(kOwnKey) + "User\\MonitoredSources", "DataStream"),
              "monitored");

    ForgetCalls();
    ImportOtherEditionSettings("Undocumented", SetupApplication().Get());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(OtherEditionTest, RootFolderAndSilentRemoval)
{
    EXPECT_EQ(GetOtherEditionRootFolder(""), "");
    EXPECT_FALSE(IsOtherEditionInstalled("Alpha"));
    Document("Alpha", "Group", true, 1);
    const std::string root = Folder("Alpha");
    EXPECT_EQ(GetOtherEditionRootFolder("Alpha"), root);
    EXPECT_TRUE(IsOtherEditionInstalled("Alpha"));

    UninstallOtherEdition("Alpha"); // no uninst.exe: nothing to run
    const std::string program = root + "\\uninst.exe";
    ASSERT_TRUE(CopyFileA((NexoraTestPath("NEXORA_STANDINS_BIN") + "\\installhelper.exe").c_str(),
                          program.c_str(), FALSE));
    WriteFileBytes(program + ".calls", "");
    WriteFileBytes(program + ".exit", "5");
    // The folder is the user's, as Wine reads every folder: the program is not started.
    UninstallOtherEdition("Alpha");
    EXPECT_EQ(ReadAll(program + ".calls"), "");
    const auto adminOnly = AdministratorsOnlyFiles();
    UninstallOtherEdition("Alpha"); // a failing exit code is ignored
    const std::vector<std::string> calls = ReadLines(program + ".calls");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "\"" + program + "\" /S");
}

}  // namespace othereditions_test
