// The Firefox container: a package built by the tests beside a scratch library folder, branded,
// installed, upgraded around the files a running Firefox holds, registered and removed. Only the
// user's root is redirected: the system keeps operations for the restart in the real machine
// key, so each test takes its own entries off again.
#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/files/ziparchive.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/testpaths.h"
#include "tests/toolbar/host/installfixture.h"
#include "tests/zipentries.h"
#include "toolbar/host/firefoxcontainer.h"
#include "toolbar/host/mozillatools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

namespace firefoxcontainer_test {

using namespace installtest;

namespace {

const char kGuid[] = "{7E1C2B9A-4D3F-4E8B-A1C0-5F2E6D7C8B01}";
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

using TEntries = TZipEntries;

bool ContainsNoCase(const std::string& text, const std::string& part)
{
    return rt::LowerCase(text).find(rt::LowerCase(part)) != std::string::npos;
}

std::string InstallRdf(const std::string& version)
{
    return "<?xml version=\"1.0\"?>\r\n<RDF:RDF>\r\n  <RDF:Description about=\"urn:install\">\r\n"
           "    <em:id>{B1751A6B-6B5F-4179-A3AF-C68D33244D90}</em:id>\r\n"
           "    <em:version>" +
           version +
           "</em:version>\r\n    <em:name>Generic</em:name>\r\n"
           "    <em:creator>Nobody</em:creator>\r\n    <em:description>None</em:description>\r\n"
           "    <em:homepageURL>http://generic/</em:homepageURL>\r\n"
           "    <em:file>chrome/firefoxcontainer.jar</em:file>\r\n"
           "  </RDF:Description>\r\n</RDF:RDF>\r\n";
}

const char kXul[] = "<script>\r\n  var currentNamespace = 'x';\r\n"
                    "VAR toolbarRegistryKey = 'x';\r\nvar moduleName = 'x';\r\n"
                    "var toolbarName = 'x';\r\nvar other = 'veltranetb';\r\n</script>\r\n";

class FirefoxContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Brand();
        bridge_ = ReadAll(NexoraTestPath("NEXORA_STANDINS_BIN") + "\\regtarget.dll");
        ASSERT_FALSE(bridge_.empty());
        SetPackage("1.0");
        target_ = toolbarhost::FirefoxExtensionFolder();
        tempBefore_ = TempLeftovers();
        // The library's folder stands for the installation, where put-offs are allowed.
        installFolder_ = SetRestartInstallationFolder(rt::AnsiToWide(library_.Path()));
    }
    void TearDown() override
    {
        SetRestartInstallationFolder(installFolder_);
        if (bridgeModule_)
            FreeLibrary(bridgeModule_);
        if (jarHandle_ != INVALID_HANDLE_VALUE)
            CloseHandle(jarHandle_);
        DropPending();
    }

    // With a repository, the Firefox definitions for the component engine come from it.
    void Brand(const TDefinitionRepository* repository = nullptr)
    {
        std::map<std::string, std::string> core{
            {"FirefoxContainerExtensionGUID", kGuid},
            {"BrandingID", "VeltraTest"},
            {"IEToolbarModuleName", "Tessaro.dll"},
            {"InstallForAllUsers", "0"},
            {"FirefoxBarConfigFileName", "FirefoxToolbar.xml"},
            {"FirefoxPreferencesConfigFileName", "FirefoxPreferences.xml"},
            {"FirefoxConfigKeyName", "Firefox"}};
        if (repository)
            for (const auto& [name, value] : repository->Branding())
                core[name] = value;
        library_.Brand(core,
                       {{"IEToolbar_SDisplayName", L"Tom's <Bar> & Co\\"},
                        {"FirefoxToolbar_SCreatorName", L"Marlowe & Sons"},
                        {"FirefoxToolbar_SDescription", L"Search \"fast\""},
                        {"ToolbarHomePage_SURL", L"http://home.example.com/?a=1&b=2"},
                        {"CustomHTMLScript", L"brand:script:"}},
                       repository ? &TDefinitionRepository::PublicKey() : nullptr);
    }
    std::string ArchiveBytes(const TEntries& entries)
    {
        const std::string scratch = scratch_.Path() + "scratch.zip";
        DeleteFileA(scratch.c_str());
        WriteZipEntries(scratch, entries);
        return ReadAll(scratch);
    }
    TEntries PackageEntries(const std::string& version, const std::string& jar)
    {
        return {
            {"install.rdf", InstallRdf(version)},
            {"chrome.manifest", "content VeltraNetB jar:chrome/firefoxcontainer.jar!/content/\r\n"},
            {"chrome/firefoxcontainer.jar", jar},
            {"components/CustomScriptProtocol.js", "var scheme = 'MarloweScript';\r\n"},
            {"components/DURQXPCOMBridge.dll", bridge_},
            {"components/DURQXPCOMBridge.xpt", "type library " + version}};
    }
    std::string Jar()
    {
        return ArchiveBytes({{"content/contents.rdf", "urn:mozilla:package:veltranetb\r\n"},
                             {"content/firefoxcontainer.xul", kXul},
                             {"content/DURQConst.js", "var s = 'marlowescript';\r\n"}});
    }
    void SetPackageBytes(const std::string& bytes)
    {
        WriteFileBytes(library_.Path() + "FirefoxContainer.xpi", bytes);
    }
    void SetPackage(const std::string& version)
    {
        SetPackageBytes(ArchiveBytes(PackageEntries(version, Jar())));
    }
    std::string Target(const std::string& relative) const { return target_ + "\\" + relative; }

    // The extraction's temporary folders left in the temporary folder.
    static std::set<std::string> TempLeftovers()
    {
        rt::TStringList found;
        std::set<std::string> names;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA((std::string(temp) + "*").c_str(), &data);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::string name = data.cFileName;
            if (ContainsNoCase(name, "firefoxcontainer"))
                names.insert(name);
        } while (FindNextFileA(search, &data));
        FindClose(search);
        return names;
    }
    // The restart operations naming the library folder, relative to it ("source -> target").
    std::vector<std::string> Pending() const { return PendingRenamesBelow(library_.Path()); }
    void DropPending() const { DropPendingRenamesBelow(library_.Path()); }
    // Holds the files as a running Firefox does: a loaded library, an open jar.
    void HoldBridge()
    {
        bridgeModule_ = LoadLibraryA(Target("components\\DURQXPCOMBridge.dll").c_str());
        ASSERT_NE(bridgeModule_, nullptr);
    }
    void HoldJar()
    {
        jarHandle_ = CreateFileA(Target("chrome\\firefoxcontainer.jar").c_str(), GENERIC_READ,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(jarHandle_, INVALID_HANDLE_VALUE);
    }
    // Firefox with one profile below the scratch application-data folder.
    std::string InstallFirefox(const std::string& version)
    {
        const std::string appData = scratch_.Path() + "AppData";
        SetText(HKEY_CURRENT_USER, kShellFolders, "AppData", appData);
        const std::string firefox = appData + "\\mozilla\\firefox\\";
        WriteFileBytes(firefox + "profiles.ini",
                       "[Profile0]\r\nIsRelative=1\r\nPath=Profiles/p.default\r\n");
        WriteFileBytes(scratch_.Path() + "firefox.exe", "MZ");
        SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox " + version + "\\bin",
                "PathToExe", scratch_.Path() + "firefox.exe");
        SetText(HKEY_CURRENT_USER, "software\\mozilla\\Mozilla Firefox", "CurrentVersion", version);
        const std::string profile = firefox + "Profiles\\p.default\\";
        WriteFileBytes(profile + "prefs.js",
                       "user_pref(\"firefoxcontainer_veltratest.hidetoolbar\", \"true\");\r\n"
                       "user_pref(\"FirefoxContainer_VeltraTest.other\", \"1\");\r\n"
                       "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n");
        return profile;
    }

    TRegistryRedirect redirect_{UniqueTestKey(), {HKEY_CURRENT_USER}};
    TLibraryFolder library_;
    std::wstring installFolder_;
    TTestFolder scratch_;
    std::string bridge_;
    std::string target_;
    std::set<std::string> tempBefore_;
    HMODULE bridgeModule_ = nullptr;
    HANDLE jarHandle_ = INVALID_HANDLE_VALUE;
};

TEST_F(FirefoxContainer, FirstExtractionBrandsAndCopiesTheContainer)
{
    toolbarhost::ExtractFirefoxContainer(target_);

    const std::vector<std::string> rdf = ReadLines(Target("install.rdf"));
    EXPECT_EQ(rdf[3], std::string("<em:id>") + kGuid + "</em:id>");
    EXPECT_EQ(rdf[4], "    <em:version>1.0</em:version>");
    EXPECT_EQ(rdf[5], "<em:name>Tom's &lt;Bar&gt; &amp; Co\\</em:name>");
    EXPECT_EQ(rdf[6], "<em:creator>Marlowe &amp; Sons</em:creator>");
    EXPECT_EQ(rdf[7], "<em:description>Search &quot;fast&quot;</em:description>");
    EXPECT_EQ(rdf[8], "<em:homepageURL>http://home.example.com/?a=1&amp;b=2</em:homepageURL>");
    EXPECT_EQ(ReadAll(Target("chrome.manifest")),
              "content veltratest jar:chrome/firefoxcontainer.jar!/content/\r\n");
    EXPECT_EQ(ReadAll(Target("components\\CustomScriptProtocol.js")),
              "var scheme = 'brandscript';\r\n");
    EXPECT_EQ(ReadAll(Target("components\\DURQXPCOMBridge.dll")), bridge_);
    EXPECT_FALSE(Exists(Target("FirefoxContainer.xpi")));

    // The jar was written again, stored, with the branded content.
    const std::string jar = ReadAll(Target("chrome\\firefoxcontainer.jar"));
    EXPECT_NE(jar.find("var toolbarName = 'Tom\\'s <Bar> & Co\\\\';"), std::string::npos);
    EXPECT_NE(jar.find("var currentNamespace = 'veltratest';"), std::string::npos);
    EXPECT_NE(jar.find("var toolbarRegistryKey = 'Software\\\\BrandTest\\\\Toolbar';"),
              std::string::npos);
    EXPECT_NE(jar.find("var moduleName = 'Tessaro.dll';"), std::string::npos);
    EXPECT_NE(jar.find("var other = 'veltranetb';"), std::string::npos);
    EXPECT_NE(jar.find("urn:mozilla:package:veltratest"), std::string::npos);
    EXPECT_NE(jar.find("var s = 'brandscript';"), std::string::npos);
    EXPECT_EQ(TempLeftovers(), tempBefore_);
    EXPECT_TRUE(Pending().empty());
}

// Without a temporary folder the system can name (too long a path) the extraction is refused
// with an error the operation reports: nothing is unpacked at the drive's root in its place, and
// nothing is installed.
TEST_F(FirefoxContainer, NoTemporaryFolderIsAnError)
{
    char savedTmp[MAX_PATH * 2] = {}, current[MAX_PATH] = {};
    const DWORD tmpLength = GetEnvironmentVariableA("TMP", savedTmp, sizeof(savedTmp));
    GetCurrentDirectoryA(MAX_PATH, current);
    SetEnvironmentVariableA("TMP", (scratch_.Path() + std::string(MAX_PATH, 'a') + "\\").c_str());
    SetCurrentDirectoryA(scratch_.Path().c_str());
    const std::string root = scratch_.Path().substr(0, 3) + "FirefoxContainer";
    bool refused = false;
    try {
        toolbarhost::ExtractFirefoxContainer(target_);
    } catch (const EGetTempFileError& e) {
        refused = e.ErrorCode() == ERROR_PATH_NOT_FOUND;
    }
    const bool atRoot = Exists(root);
    if (atRoot)
        DeleteFolderTree(root);
    SetCurrentDirectoryA(current);
    SetEnvironmentVariableA("TMP", tmpLength > 0 && tmpLength < sizeof(savedTmp) ? savedTmp
                                                                                   : nullptr);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(atRoot);
    EXPECT_FALSE(Exists(target_));
}

// The extraction may run elevated where the temporary folder lets other accounts add files (the
// test's own process stands in for such an account): a file added to each folder the extraction
// makes, the moment it appears, and a folder made under the staging name after that name was found
// free, never reach the extension folder or the jar, and the other account's folder is left alone.
TEST_F(FirefoxContainer, WhatAnotherAccountAddsToTheTemporaryFoldersIsNeverInstalled)
{
    const std::string temp = scratch_.Path() + "Temp";
    ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
    char savedTemp[MAX_PATH] = {}, savedTmp[MAX_PATH] = {};
    GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH);
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    const std::string theirs = temp + "\\FirefoxContainer";
    std::vector<std::string> made;
    {
        const auto hook = rt::ScopedSeam(
            SetOwnFolderHook, TOwnFolderHook([&](const std::string& folder, bool isMade) {
                if (isMade) {
                    made.push_back(rt::ExtractFileName(folder));
                    std::ofstream(folder + "\\planted.dll") << "theirs";
                } else if (rt::SameText(folder, theirs) && !Exists(theirs)) {
                    CreateDirectoryA(theirs.c_str(), nullptr);
                    CreateDirectoryA((theirs + "\\components").c_str(), nullptr);
                    std::ofstream(theirs + "\\components\\planted.dll") << "theirs";
                }
            }));
        toolbarhost::ExtractFirefoxContainer(target_);
    }
    SetEnvironmentVariableA("TEMP", savedTemp);
    SetEnvironmentVariableA("TMP", savedTmp);

    EXPECT_EQ(made, (std::vector<std::string>{"FirefoxContainer(1)", "chrome", "components",
                                              "firefoxcontainerJAR", "content"}));
    rt::TStringList files;
    FindFiles(target_, files, true);
    std::set<std::string> installed;
    for (int i = 0; i < files.Count(); ++i)
        installed.insert(files.Strings(i).substr(target_.size() + 1));
    EXPECT_EQ(installed, (std::set<std::string>{"install.rdf", "chrome.manifest",
                                                "chrome\\firefoxcontainer.jar",
                                                "components\\CustomScriptProtocol.js",
                                                "components\\DURQXPCOMBridge.dll",
                                                "components\\DURQXPCOMBridge.xpt"}));
    EXPECT_EQ(ReadAll(Target("chrome\\firefoxcontainer.jar")).find("planted"), std::string::npos);
    EXPECT_EQ(ReadAll(theirs + "\\components\\planted.dll"), "theirs");
}

// No folder of the extraction's own can be made under any of its names (another account makes
// each one first): the extraction fails with an error that says which, and installs nothing.
TEST_F(FirefoxContainer, NoFolderOfItsOwnIsAnError)
{
    char savedTemp[MAX_PATH] = {}, savedTmp[MAX_PATH] = {};
    GetEnvironmentVariableA("TEMP", savedTemp, MAX_PATH);
    GetEnvironmentVariableA("TMP", savedTmp, MAX_PATH);
    const struct {
        const char* stem;
        const char* message; // after the temporary folder, when it names it
        bool namesFolder;
    } cases[] = {
        {"FirefoxContainer", "The container's temporary folder cannot be made.", false},
        {"firefoxcontainerJAR", "\\FirefoxContainer\\: no work folder can be made.", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string temp = scratch_.Path() + "Temp" + std::to_string(++n);
        ASSERT_TRUE(CreateDirectoryA(temp.c_str(), nullptr));
        SetEnvironmentVariableA("TEMP", temp.c_str());
        SetEnvironmentVariableA("TMP", temp.c_str());
        const std::string stem = c.stem;
        int taken = 0;
        std::string message = "no error";
        {
            const auto hook = rt::ScopedSeam(
                SetOwnFolderHook, TOwnFolderHook([&](const std::string& folder, bool isMade) {
                    const std::string name = rt::ExtractFileName(folder);
                    if (!isMade && (name == stem || name.rfind(stem + "(", 0) == 0))
                        taken += CreateDirectoryA(folder.c_str(), nullptr) ? 1 : 0;
                }));
            try {
                toolbarhost::ExtractFirefoxContainer(target_);
            } catch (const EQPXException& e) {
                message = e.Message();
            }
        }
        SetEnvironmentVariableA("TEMP", savedTemp);
        SetEnvironmentVariableA("TMP", savedTmp);
        EXPECT_EQ(message, c.namesFolder
                               ? "The container's jar cannot be customised in " + temp + c.message
                               : std::string(c.message));
        EXPECT_EQ(taken, kNumberedNameTries);
        EXPECT_FALSE(Exists(target_));
        if (c.namesFolder) {
            EXPECT_FALSE(Exists(temp + "\\FirefoxContainer"))
                << "the extraction's own folder stays";
        }
    }
}

TEST_F(FirefoxContainer, TheSameVersionAgainCopiesNothingButClearsTheRestartOperations)
{
    toolbarhost::ExtractFirefoxContainer(target_);
    WriteFileBytes(Target("components\\CustomScriptProtocol.js"), "mine");
    for (const char* file :
         {"install.rdf", "chrome\\firefoxcontainer.jar", "components\\DURQXPCOMBridge.xpt"})
        ASSERT_TRUE(MoveFileExA(Target(file).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA(Target("components\\CustomScriptProtocol.js").c_str(), nullptr,
                            MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_EQ(Pending().size(), 4u);

    toolbarhost::ExtractFirefoxContainer(target_);
    EXPECT_EQ(ReadAll(Target("components\\CustomScriptProtocol.js")), "mine");
    // Only the container's own files are cleared.
    EXPECT_EQ(Pending(), (std::vector<std::string>{
                             "FirefoxContainer\\components\\CustomScriptProtocol.js -> "}));
    EXPECT_EQ(TempLeftovers(), tempBefore_);
}

TEST_F(FirefoxContainer, AnUpgradeWhileFirefoxHoldsTheJarAndTheBridge)
{
    toolbarhost::ExtractFirefoxContainer(target_);
    const std::string oldJar = ReadAll(Target("chrome\\firefoxcontainer.jar"));
    HoldBridge();
    HoldJar();
    ASSERT_TRUE(IsFileLocked(Target("chrome\\firefoxcontainer.jar")));
    ASSERT_TRUE(IsFileLocked(Target("components\\DURQXPCOMBridge.dll")));

    SetPackage("1.1");
    toolbarhost::ExtractFirefoxContainer(target_);
    EXPECT_EQ(ReadLines(Target("install.rdf"))[4], "    <em:version>1.1</em:version>");
    EXPECT_EQ(ReadLines(Target("install.rdf"))[9],
              "    <em:file>chrome/firefoxcontainer(1).jar</em:file>");
    EXPECT_EQ(ReadAll(Target("chrome.manifest")),
              "content veltratest jar:chrome/firefoxcontainer(1).jar!/content/\r\n");
    EXPECT_EQ(ReadAll(Target("chrome\\firefoxcontainer.jar")), oldJar);
    EXPECT_NE(ReadAll(Target("chrome\\firefoxcontainer(1).jar")).find("veltratest"),
              std::string::npos);
    EXPECT_EQ(ReadAll(Target("components\\DURQXPCOMBridge.xpt")), "type library 1.1");
    // The loaded library went aside and waits for the restart; the new one took its name.
    EXPECT_EQ(ReadAll(Target("components\\DURQXPCOMBridge.dll")), bridge_);
    EXPECT_EQ(Pending(), (std::vector<std::string>{
                             "FirefoxContainer\\components\\DURQXPCOMBridge.dll.uninstalled -> "}));
    EXPECT_EQ(TempLeftovers(), tempBefore_);

    // An older package changes nothing.
    SetPackage("0.9");
    toolbarhost::ExtractFirefoxContainer(target_);
    EXPECT_EQ(ReadAll(Target("components\\DURQXPCOMBridge.xpt")), "type library 1.1");
}

TEST_F(FirefoxContainer, DeletingRemovesEverythingAndMovesAHeldBridgeAside)
{
    toolbarhost::ExtractFirefoxContainer(target_);
    toolbarhost::DeleteFirefoxContainer(target_);
    EXPECT_FALSE(Exists(target_));
    EXPECT_TRUE(Pending().empty());

    toolbarhost::ExtractFirefoxContainer(target_);
    HoldBridge();
    toolbarhost::DeleteFirefoxContainer(target_);
    EXPECT_FALSE(Exists(Target("install.rdf")));
    EXPECT_FALSE(Exists(Target("chrome")));
    EXPECT_FALSE(Exists(Target("components\\DURQXPCOMBridge.dll")));
    EXPECT_EQ(Pending(), (std::vector<std::string>{
                             "FirefoxContainer\\components\\DURQXPCOMBridge.dll.uninstalled -> ",
                             "FirefoxContainer\\components -> ", "FirefoxContainer -> "}));
}

// The temporary folder behind a link that another account can change (Wine shows a host link with
// the rights of what it leads to), at its parent or at its own place: the container is unpacked
// and branded there as before, but nothing there is deleted. The jar cannot be replaced, so
// nothing is installed, and the log names each thing that stays where the link leads (each
// temporary folder once, as a whole).
TEST_F(FirefoxContainer, NothingIsDeletedThroughALinkAboveTheTemporaryFolders)
{
    const std::string real = scratch_.Path() + "Elsewhere";
    const struct {
        const char* name;
        std::string link, to, temp;
    } cases[] = {
        {"at the temporary folder's parent", scratch_.Path() + "Linked", real,
         scratch_.Path() + "Linked\\Temp"},
        {"at the temporary folder", scratch_.Path() + "LinkedTemp", real + "\\Temp",
         scratch_.Path() + "LinkedTemp"},
    };
    char temp[MAX_PATH] = {}, tmp[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, MAX_PATH), 0u);
    ASSERT_GT(GetEnvironmentVariableA("TMP", tmp, MAX_PATH), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(real);
        ASSERT_TRUE(ForceFolderExists(real + "\\Temp"));
        ASSERT_TRUE(installertest::MakeHostLink(c.to, c.link));
        ASSERT_TRUE(SetObjectDacl(c.to, L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
        std::vector<std::string> logged;
        const auto log = rt::ScopedSeam(
            SetRestartRefusalLog,
            TRestartRefusalLog([&logged](const std::string& line) { logged.push_back(line); }));
        SetEnvironmentVariableA("TEMP", c.temp.c_str());
        SetEnvironmentVariableA("TMP", c.temp.c_str());
        bool raised = false;
        try {
            toolbarhost::ExtractFirefoxContainer(target_);
        } catch (const rt::Exception&) {
            raised = true;
        }
        SetEnvironmentVariableA("TEMP", temp);
        SetEnvironmentVariableA("TMP", tmp);
        ASSERT_TRUE(installertest::RemoveHostLink(c.link));

        EXPECT_TRUE(raised);
        EXPECT_FALSE(Exists(target_));
        for (const char* kept :
             {"FirefoxContainer\\FirefoxContainer.xpi", "FirefoxContainer\\install.rdf",
              "FirefoxContainer\\chrome\\firefoxcontainer.jar",
              "FirefoxContainer\\components\\DURQXPCOMBridge.dll",
              "firefoxcontainerJAR\\content\\firefoxcontainer.xul"})
            EXPECT_TRUE(Exists(real + "\\Temp\\" + kept)) << kept;
        const std::string named = "Not deleted, not where named: " + c.temp + "\\";
        const std::string container = named + "FirefoxContainer";
        EXPECT_EQ(logged, (std::vector<std::string>{container + "\\FirefoxContainer.xpi",
                                                    container + "\\chrome\\firefoxcontainer.jar",
                                                    named + "firefoxcontainerJAR", container}));
    }
}

// The extension folder reached through a link, at its parent or at "components" above the bridge:
// what lies behind the link stays, and a held bridge is not moved aside through it.
TEST_F(FirefoxContainer, DeletingThroughALinkLeavesWhatLiesBehindIt)
{
    toolbarhost::ExtractFirefoxContainer(target_);
    HoldBridge();
    const std::string linked = scratch_.Path() + "Linked";
    ASSERT_TRUE(installertest::MakeHostLink(target_.substr(0, target_.rfind('\\')), linked));
    toolbarhost::DeleteFirefoxContainer(linked + "\\FirefoxContainer");
    ASSERT_TRUE(installertest::RemoveHostLink(linked));
    for (const char* kept : {"chrome\\firefoxcontainer.jar", "components\\DURQXPCOMBridge.dll",
                             "components\\DURQXPCOMBridge.xpt", "install.rdf", "chrome.manifest"})
        EXPECT_TRUE(Exists(Target(kept))) << kept;
    EXPECT_FALSE(Exists(Target("components\\DURQXPCOMBridge.dll.uninstalled")));
    EXPECT_TRUE(Pending().empty());

    FreeLibrary(bridgeModule_);
    bridgeModule_ = nullptr;
    const std::string components = scratch_.Path() + "components";
    ASSERT_TRUE(MoveFileA(Target("components").c_str(), components.c_str()));
    ASSERT_TRUE(installertest::MakeHostLink(components, Target("components")));
    toolbarhost::DeleteFirefoxContainer(target_);
    ASSERT_TRUE(installertest::RemoveHostLink(Target("components")));
    EXPECT_FALSE(Exists(Target("install.rdf")));
    EXPECT_FALSE(Exists(Target("chrome")));
    for (const char* kept :
         {"DURQXPCOMBridge.dll", "DURQXPCOMBridge.xpt", "CustomScriptProtocol.js"})
        EXPECT_TRUE(Exists(components + "\\" + kept)) << kept;
}

// Nothing of a package that cannot be read, is incomplete or names entries outside its folder is
// written, the extension folder stays as it was, and no temporary folder of the extraction stays
// behind, whether the package stops it before branding or the branding fails.
TEST_F(FirefoxContainer, PackagesThatCannotBeInstalledLeaveNothingBehind)
{
    TEntries escaping = PackageEntries("1.0", Jar());
    escaping.push_back({"../escape.txt", "x"});
    TEntries incomplete = PackageEntries("1.0", Jar());
    incomplete.erase(incomplete.begin() + 1); // no chrome.manifest
    incomplete.push_back({"notes/readme.txt", "x"});
    const struct {
        const char* name;
        std::string package;
    } cases[] = {
        {"not an archive", "PK\x03\x04 not really"},
        {"a name leaving the folder", ArchiveBytes(escaping)},
        {"an absolute name", ArchiveBytes({{"install.rdf", "x"}, {"C:/escape.txt", "x"}})},
        {"a jar naming a file outside",
         ArchiveBytes(PackageEntries("1.0", ArchiveBytes({{"..\\..\\escape.txt", "x"}})))},
        {"a jar that is no archive", ArchiveBytes(PackageEntries("1.0", "no jar"))},
        {"an incomplete container", ArchiveBytes(incomplete)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetPackageBytes(c.package);
        try {
            toolbarhost::ExtractFirefoxContainer(target_);
        } catch (const rt::Exception&) {
        }
        EXPECT_FALSE(Exists(target_));
        EXPECT_FALSE(Exists(library_.Path() + "escape.txt"));
        EXPECT_FALSE(Exists(scratch_.Path() + "escape.txt"));
        EXPECT_EQ(TempLeftovers(), tempBefore_);
    }
}

// A step after the branding that raises (the installed version unreadable while another program
// holds its install.rdf) installs nothing and still takes the temporary folder.
TEST_F(FirefoxContainer, AFailureAfterTheBrandingLeavesNoTemporaryFolder)
{
    toolbarhost::ExtractFirefoxContainer(target_);
    SetPackage("1.1");
    const rt::TKernelHandle held(CreateFileA(Target("install.rdf").c_str(), GENERIC_READ, 0,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_THROW(toolbarhost::ExtractFirefoxContainer(target_), rt::Exception);
    EXPECT_EQ(TempLeftovers(), tempBefore_);
    EXPECT_EQ(ReadAll(Target("components\\DURQXPCOMBridge.xpt")), "type library 1.0");
}

// Packages and jars with damaged bytes and odd entry names: each run ends with the container
// installed or the folder untouched, and nothing lands outside the temporary folders.
TEST_F(FirefoxContainer, RandomPackages)
{
    const TEntries good = PackageEntries("1.0", Jar());
    const std::string names[] = {"../x.txt",
                                 "..\\x.txt",
                                 "/x.txt",
                                 "\\\\srv\\share\\x.txt",
                                 "C:x.txt",
                                 "a/../../x.txt",
                                 "chrome/../install.rdf",
                                 "ok.txt"};
    std::mt19937 random(6767);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_FALSE(Exists(target_));
        TEntries entries = good;
        std::string jarEntries = Jar();
        if (random() % 2)
            entries.push_back({names[random() % std::size(names)], "x"});
        else
            entries[2].second = ArchiveBytes({{names[random() % std::size(names)], "x"},
                                              {"content/firefoxcontainer.xul", kXul}});
        std::string bytes = ArchiveBytes(entries);
        for (int flips = static_cast<int>(random() % 3); flips > 0; --flips)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        SetPackageBytes(bytes);
        try {
            toolbarhost::ExtractFirefoxContainer(target_);
        } catch (const rt::Exception&) {
        }
        EXPECT_TRUE(!Exists(target_) || toolbarhost::IsContainerFolderComplete(target_));
        EXPECT_FALSE(Exists(library_.Path() + "x.txt"));
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        EXPECT_FALSE(Exists(std::string(temp) + "x.txt"));
        toolbarhost::DeleteFirefoxContainer(target_);
        // The removal takes only the container's own files: a damaged entry name (say
        // "components/DURQXPCOMBridge.dlX") installs a stray file that stays, so the next round
        // starts from an empty folder again.
        RemoveTree(target_);
        for (const std::string& left : TempLeftovers())
            if (!tempBefore_.count(left))
                RemoveTree(std::string(temp) + left);
    }
}

TEST_F(FirefoxContainer, InstallRegistersOnlyFromFirefoxTwo)
{
    const std::string extensions = "Software\\Mozilla\\Firefox\\Extensions";
    const std::string profile = InstallFirefox("1.5.0.12");
    EXPECT_EQ(toolbarhost::InstallFirefoxContainer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, extensions));
    EXPECT_EQ(ReadLines(profile + "prefs.js").size(), 2u);
    EXPECT_FALSE(ContainsNoCase(ReadAll(profile + "prefs.js"), "hidetoolbar"));

    InstallFirefox("2.0.0.4");
    WriteFileBytes(profile + "extensions.cache",
                   std::string("app-profile\t") + kGuid + "\trel%x\t100\tneeds-install\r\n");
    EXPECT_EQ(toolbarhost::InstallFirefoxContainer(), S_OK);
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, extensions, kGuid), target_ + "\\");
    EXPECT_EQ(ReadAll(profile + "extensions.cache"),
              std::string("app-profile\t") + kGuid + "\trel%x\t100\tneeds-uninstall\r\n");
}

TEST_F(FirefoxContainer, ExtensionCacheLines)
{
    const std::string profile = InstallFirefox("2.0");
    const std::string guid = kGuid;
    const std::string lower = rt::LowerCase(guid);
    const std::pair<std::string, std::string> cases[] = {
        {guid + "\t1\tneeds-install", guid + "\t1\tneeds-uninstall"},
        {lower + "\t1\tNEEDS-DISABLE", lower + "\t1\tneeds-uninstall"},
        {guid + "\t1\tneeds-upgrade", guid + "\t1\tneeds-uninstall"},
        {guid + "\tneeds-enable\tneeds-enable", guid + "\t\tneeds-uninstall"},
        {guid + "\t1\t", guid + "\t1\tneeds-uninstall"},
        {guid + "\t1\tneeds-uninstall", guid + "\t1\tneeds-uninstall"},
        {"{OTHER}\t1\tneeds-install", "{OTHER}\t1\tneeds-install"}};
    std::string before, after;
    for (const auto& [line, expected] : cases) {
        before += line + "\r\n";
        after += expected + "\r\n";
    }
    WriteFileBytes(profile + "extensions.cache", before);
    CreateDirectoryA((profile + "extensions").c_str(), nullptr);
    WriteFileBytes(profile + "extensions\\staged-xpis\\" + guid + "\\x.xpi", "x");
    toolbarhost::ResetExtensionCacheEntries(guid);
    EXPECT_EQ(ReadAll(profile + "extensions.cache"), after);
    EXPECT_FALSE(Exists(profile + "extensions\\staged-xpis\\" + guid));
}

TEST_F(FirefoxContainer, UninstallBelowOnePointFiveEditsExtensionsRdf)
{
    const std::string profile = InstallFirefox("1.0.8");
    const std::string resource = std::string("urn:mozilla:extension:") + kGuid;
    const std::string rdf = profile + "extensions\\Extensions.rdf";
    const std::string lines = "<RDF:Seq RDF:about=\"urn:mozilla:extension:root\">\r\n"
                              "  <RDF:li RDF:resource=\"" +
                              resource +
                              "\"/>\r\n</RDF:Seq>\r\n"
                              "  <RDF:Description RDF:about=\"" +
                              resource +
                              "\" em:toBeInstalled=\"true\"/>\r\n"
                              "  <RDF:Description RDF:about=\"" +
                              resource + "\"\r\n   em:name=\"x\"/>\r\n";
    WriteFileBytes(rdf, lines);
    WriteFileBytes(profile + "extensions\\temp\\" + kGuid + "\\x", "x");

    // Not installed in the profile: the list item and the install description go.
    EXPECT_EQ(toolbarhost::UninstallFirefoxContainer(), S_OK);
    EXPECT_EQ(ReadAll(rdf), "<RDF:Seq RDF:about=\"urn:mozilla:extension:root\">\r\n</RDF:Seq>\r\n"
                            "  <RDF:Description RDF:about=\"" +
                                resource + "\"\r\n   em:name=\"x\"/>\r\n");
    EXPECT_FALSE(Exists(profile + "extensions\\temp\\" + kGuid));
    EXPECT_EQ(ReadAll(profile + "prefs.js"),
              "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n");

    // Installed: marked for removal once, and the component lists are told.
    WriteFileBytes(rdf, lines);
    WriteFileBytes(profile + "extensions\\" + kGuid + "\\install.rdf", "x");
    EXPECT_EQ(toolbarhost::UninstallFirefoxContainer(), S_OK);
    EXPECT_EQ(toolbarhost::UninstallFirefoxContainer(), S_OK);
    EXPECT_EQ(ReadLines(rdf), (std::vector<std::string>{
                                  "<RDF:Seq RDF:about=\"urn:mozilla:extension:root\">",
                                  "  <RDF:li RDF:resource=\"" + resource + "\"/>", "</RDF:Seq>",
                                  "  <RDF:Description RDF:about=\"" + resource + "\"",
                                  "em:toBeUninstalled=\"true\"", "   em:name=\"x\"/>"}));
    EXPECT_NE(ReadAll(profile + "compatibility.ini").find("Components List Changed=1"),
              std::string::npos);
    EXPECT_NE(ReadAll(profile + "components.ini").find("Count=0"), std::string::npos);
}

// From 1.5 on: the registration and the cache entry go, the container's preferences, and the
// search plugin the Firefox definitions name (the engine's "PrepareSearchProviderUrls" group
// prepares the three values).
TEST_F(FirefoxContainer, UninstallFromOnePointFiveRemovesRegistrationPreferencesAndSearchPlugin)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    TDefinitionRepository repository;
    Brand(&repository);
    repository.Publish(
        {{"FirefoxToolbar.xml",
          "<CONFIG><SYSTEMCONTROL TYPE=\"ActionGroup\" ID=\"PrepareSearchProviderUrls\">"
          "<EVENT TYPE=\"OnExecute\">"
          "<ACTION COMMAND=\"SetValue\"><PARAM NAME=\"SearchProviderCaption\" "
          "VALUE=\"My Engine\"/></ACTION>"
          "<ACTION COMMAND=\"SetValue\"><PARAM NAME=\"AddressBarSearchPreparedURL\" "
          "VALUE=\"http://search.example.com/s\"/></ACTION>"
          "<ACTION COMMAND=\"SetValue\"><PARAM "
          "NAME=\"AddressBarSearchPreparedCriticalURLPart\" VALUE=\"/k\"/></ACTION>"
          "</EVENT></SYSTEMCONTROL></CONFIG>"},
         {"FirefoxPreferences.xml", "<CONFIG><VALUE NAME=\"Unused\"/></CONFIG>"}});
    const std::string profile = InstallFirefox("2.0.0.4");
    const std::string extensions = "Software\\Mozilla\\Firefox\\Extensions";
    SetText(HKEY_CURRENT_USER, extensions, kGuid, target_ + "\\");
    SetText(HKEY_CURRENT_USER, extensions, "{OTHER}", "C:\\other\\");
    WriteFileBytes(profile + "extensions.cache",
                   std::string("app-profile\t") + kGuid + "\trel%x\t100\t\r\n");
    WriteFileBytes(profile + "prefs.js",
                   "user_pref(\"firefoxcontainer_veltratest.hidetoolbar\", \"true\");\r\n"
                   "user_pref(\"browser.search.selectedEngine\", \"My Engine\");\r\n"
                   "user_pref(\"keyword.URL\", \"http://search.example.com/k?q=\");\r\n"
                   "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n");
    const std::vector<std::string> plugins{"FFSearchBarEngine.xml", "FFSearchBarEngine.src",
                                           "FFSearchBarEngine.png", "my-engine.xml",
                                           "searchplugins-backup\\FFSearchBarEngine.src"};
    for (const std::string& file : plugins)
        WriteFileBytes(profile + "searchplugins\\" + file, "x");
    WriteFileBytes(profile + "searchplugins\\other.xml", "x");

    EXPECT_EQ(toolbarhost::UninstallFirefoxContainer(), S_OK);
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, extensions, kGuid), "<none>");
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, extensions, "{OTHER}"), "C:\\other\\");
    EXPECT_EQ(ReadAll(profile + "extensions.cache"),
              std::string("app-profile\t") + kGuid + "\trel%x\t100\tneeds-uninstall\r\n");
    EXPECT_EQ(ReadAll(profile + "prefs.js"),
              "user_pref(\"browser.startup.homepage\", \"about:blank\");\r\n");
    for (const std::string& file : plugins)
        EXPECT_FALSE(Exists(profile + "searchplugins\\" + file)) << file;
    EXPECT_TRUE(Exists(profile + "searchplugins\\other.xml"));
    CoUninitialize();
}

TEST_F(FirefoxContainer, WithoutFirefoxNothingIsTouched)
{
    WriteFileBytes(scratch_.Path() + "AppData\\mozilla\\firefox\\Profiles\\p.default\\compreg.dat",
                   "x");
    EXPECT_EQ(toolbarhost::InstallFirefoxContainer(), S_OK);
    EXPECT_EQ(toolbarhost::UninstallFirefoxContainer(), S_OK);
    toolbarhost::ResetFirefoxComponentRegistry();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Mozilla"));

    const std::string profile = InstallFirefox("2.0");
    WriteFileBytes(profile + "compreg.dat", "x");
    WriteFileBytes(profile + "xpti.dat", "x");
    toolbarhost::ResetFirefoxComponentRegistry();
    EXPECT_FALSE(Exists(profile + "compreg.dat"));
    EXPECT_FALSE(Exists(profile + "xpti.dat"));
    EXPECT_TRUE(Exists(profile + "prefs.js"));
}

// A profile reached through a link, at the profile folder's parent or at its "extensions" above
// the extension's folders: the staged package, the extension's temporary folder and the component
// registry behind the link stay.
TEST_F(FirefoxContainer, ProfileFilesBehindALinkStay)
{
    const std::string guid = kGuid;
    const std::string firefox = scratch_.Path() + "AppData\\mozilla\\firefox\\";
    const std::string real = scratch_.Path() + "Elsewhere";
    const struct {
        const char* name;
        std::string link, moved; // moved: below the profiles' folder, to real
        bool registryKept;
    } cases[] = {
        {"at the profile folder's parent", firefox + "Profiles", "", true},
        {"at the profile's extensions", firefox + "Profiles\\p.default\\extensions", "p.default\\extensions", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(firefox + "Profiles");
        RemoveTree(real);
        const std::string profile = InstallFirefox("1.0.8");
        for (const std::string& file :
             {std::string("compreg.dat"), std::string("xpti.dat"),
              std::string("extensions\\Extensions.rdf"),
              "extensions\\staged-xpis\\" + guid + "\\x.xpi", "extensions\\temp\\" + guid + "\\x"})
            WriteFileBytes(profile + file, "x");
        const std::string behind = c.moved.empty() ? real : real + "\\" + c.moved;
        ASSERT_TRUE(ForceFolderExists(behind.substr(0, behind.rfind('\\'))));
        ASSERT_TRUE(MoveFileA(c.link.c_str(), behind.c_str()));
        ASSERT_TRUE(installertest::MakeHostLink(behind, c.link));

        toolbarhost::ResetExtensionCacheEntries(guid);
        toolbarhost::UninstallFirefoxContainerV10(guid);
        toolbarhost::ResetFirefoxComponentRegistry();
        ASSERT_TRUE(installertest::RemoveHostLink(c.link));
        const std::string extensions = c.moved.empty() ? real + "\\p.default\\extensions\\" : behind + "\\";
        EXPECT_TRUE(Exists(extensions + "staged-xpis\\" + guid + "\\x.xpi"));
        EXPECT_TRUE(Exists(extensions + "temp\\" + guid + "\\x"));
        const std::string registry = c.moved.empty() ? real + "\\p.default\\" : profile;
        for (const char* file : {"compreg.dat", "xpti.dat"})
            EXPECT_EQ(Exists(registry + file), c.registryKept) << file;
    }
}

TEST_F(FirefoxContainer, TheIntegrationAnswersForTheFirefoxActions)
{
    toolbarhost::TFirefoxIntegration integration;
    EXPECT_FALSE(integration.IsFirefoxInstalled());
    InstallFirefox("2.0");
    EXPECT_TRUE(integration.IsFirefoxInstalled());
    EXPECT_EQ(integration.GetFirefoxVersionFromMachineKey(), (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(integration.InstallFirefoxContainer(), S_OK);
}

} // namespace

}  // namespace firefoxcontainer_test
