#include "setup/integration/firefoxconnector.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "foundation/files/ziparchive.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerintegration.h"
#include "installer/run/ownfiles.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/firsttimesetupjobs.h"
#include "setup/firstrun/setupservices.h"
#include "tests/setup/setupservicesscope.h"
#include "tests/setup/setupfixture.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"

#include "tests/zipentries.h"

#include <minizip/unzip.h>

#include <map>
#include <set>
#include <random>

namespace firefoxconnector_test {

using namespace setup;

namespace {

const char genericInstallRdf[] = "<?xml version=\"1.0\"?>\r\n"
                                 "<RDF>\r\n"
                                 "  <Description about=\"urn:mozilla:install-manifest\">\r\n"
                                 "    <em:id>{0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}</em:id>\r\n"
                                 "    <em:version>2.1.0</em:version>\r\n"
                                 "    <EM:NAME>Generic connector</EM:NAME>\r\n"
                                 "    <em:description>Generic text</em:description>\r\n"
                                 "    <em:homepageURL>http://example.invalid/</em:homepageURL>\r\n"
                                 "    <em:creator>veltrane</em:creator>\r\n"
                                 "  </Description>\r\n"
                                 "</RDF>\r\n";

const char genericXul[] = "<script>\r\n"
                          "  var currentNamespace = 'veltrane';\r\n"
                          "  VAR currentBrandingManagerCOMBridgeCLSID = '';\r\n"
                          "  var currentNexora2MainAppCLSID = '';\r\n"
                          "  var other = 'veltrane';\r\n"
                          "</script>\r\n";

// Entry name -> bytes of a ZIP archive, and whether every entry is stored.
std::map<std::string, std::string> ReadArchive(const std::string& path, bool& allStored)
{
    std::map<std::string, std::string> entries;
    allStored = true;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return entries;
    for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[256];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        allStored = allStored && info.compression_method == 0;
        std::string bytes(static_cast<size_t>(info.uncompressed_size), '\0');
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        entries[name] = bytes;
    }
    unzClose(zip);
    return entries;
}

} // namespace

// A generic connector folder as the package brings it.
class FirefoxConnector : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        connector_ = Folder("FirefoxConnector");
        File("FirefoxConnector\\install.rdf", genericInstallRdf);
        File("FirefoxConnector\\chrome.manifest",
             "content veltrane jar:chrome/connector.jar!/content/\r\n"
             "overlay chrome://browser/content/browser.xul chrome://Veltrane/content/"
             "connector.xul\r\n");
        File("FirefoxConnector\\components\\WKTXPCOMBridge.ini",
             "[Bridge]\r\nID={0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}\r\n");
        File("jarsource\\content\\contents.rdf", "urn:mozilla:package:VELTRANE\r\n");
        File("jarsource\\content\\connector.xul", genericXul);
        Folder("FirefoxConnector\\chrome");
        WriteStoredZipArchive(folder_ + "\\jarsource", connector_ + "\\chrome\\connector.jar");

        branding_.ConnectorGUID = "{AAAAAAAA-1111-2222-3333-444444444444}";
        branding_.Name = "Quillfen Search & <More> Connector";
        branding_.Description = "Connects Quillfen";
        branding_.HomePage = "http://127.0.0.1/home?a=1&b=2";
        branding_.Namespace = "quillfen";
        branding_.BrandingManagerCOMBridgeClassID = "{BBBBBBBB-0000-0000-0000-000000000001}";
        branding_.Nexora2MainApplicationClassID = "{CCCCCCCC-0000-0000-0000-000000000002}";
    }

    std::string connector_;
    TConnectorBranding branding_;
};

TEST_F(FirefoxConnector, BrandingRewritesTheManifestsTheIniAndTheJar)
{
    ASSERT_TRUE(IsConnectorFolderComplete(connector_));
    BrandConnectorFolder(connector_, branding_);

    EXPECT_EQ(ReadAll(connector_ + "\\install.rdf"),
              "<?xml version=\"1.0\"?>\r\n"
              "<RDF>\r\n"
              "  <Description about=\"urn:mozilla:install-manifest\">\r\n"
              "<em:id>{AAAAAAAA-1111-2222-3333-444444444444}</em:id>\r\n"
              "    <em:version>2.1.0</em:version>\r\n"
              "<em:name>Quillfen Search &amp; &lt;More&gt; Connector</em:name>\r\n"
              "<em:description>Connects Quillfen</em:description>\r\n"
              "<em:homepageURL>http://127.0.0.1/home?a=1&amp;b=2</em:homepageURL>\r\n"
              "    <em:creator>veltrane</em:creator>\r\n"
              "  </Description>\r\n"
              "</RDF>\r\n");
    EXPECT_EQ(ReadAll(connector_ + "\\chrome.manifest"),
              "content quillfen jar:chrome/connector.jar!/content/\r\n"
              "overlay chrome://browser/content/browser.xul chrome://quillfen/content/"
              "connector.xul\r\n");
    EXPECT_EQ(ReadAll(connector_ + "\\components\\WKTXPCOMBridge.ini"),
              "[Bridge]\r\nID={AAAAAAAA-1111-2222-3333-444444444444}\r\n");

    bool stored = false;
    const auto jar = ReadArchive(connector_ + "\\chrome\\connector.jar", stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(jar, (std::map<std::string, std::string>{
                       {"content/contents.rdf", "urn:mozilla:package:quillfen\r\n"},
                       {"content/connector.xul", "<script>\r\n"
                                                 "var currentNamespace = 'quillfen';\r\n"
                                                 "var currentBrandingManagerCOMBridgeCLSID = "
                                                 "'{BBBBBBBB-0000-0000-0000-000000000001}';\r\n"
                                                 "var currentNexora2MainAppCLSID = "
                                                 "'{CCCCCCCC-0000-0000-0000-000000000002}';\r\n"
                                                 "  var other = 'veltrane';\r\n"
                                                 "</script>\r\n"}}));
}

TEST_F(FirefoxConnector, AnIncompleteFolderIsLeftAsItIs)
{
    DeleteFileA((connector_ + "\\chrome\\connector.jar").c_str());
    EXPECT_FALSE(IsConnectorFolderComplete(connector_));
    BrandConnectorFolder(connector_, branding_);
    EXPECT_EQ(ReadAll(connector_ + "\\install.rdf"), genericInstallRdf);

    File("FirefoxConnector\\chrome\\connector(1).jar", "x");
    EXPECT_TRUE(IsConnectorFolderComplete(connector_));
}

TEST_F(FirefoxConnector, VersionFromTheManifest)
{
    const struct {
        const char* rdf; // nullptr: no manifest
        TFirefoxVersion version;
    } cases[] = {
        {genericInstallRdf, {2, 1, 0, 0}},
        {"<x/>\n   <EM:VERSION>3.0.1.5</EM:VERSION>  \n<em:version>9</em:version>\n", {3, 0, 1, 5}},
        {"<em:version>4.2", {}}, // no closing tag on the line
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rdf ? c.rdf : "(none)");
        DeleteFileA((connector_ + "\\install.rdf").c_str());
        if (c.rdf)
            File("FirefoxConnector\\install.rdf", c.rdf);
        EXPECT_EQ(ReadConnectorVersion(connector_), c.version);
    }
}

// ---- installing, upgrading, removing and registering --------------------------------------------

namespace {

using TEntries = TZipEntries;

const char brandedID[] = "{E54E72FB-7DE1-4FA9-820E-3763EA03CC9D}"; // the sample's connector id
const char registrationKey[] = "Software\\NexoraInstallerTests\\RegTargets";
const char endpointKey[] =
    "SOFTWARE\\Veltrane\\Indrix\\Endpoints\\{E54E72FB-7DE1-4FA9-820E-3763EA03CC9D}";
const char extensionsKey[] = "Software\\Mozilla\\Firefox\\Extensions";

std::string InstallRdf(const std::string& version)
{
    return "<?xml version=\"1.0\"?>\r\n"
           "<RDF>\r\n"
           "  <Description about=\"urn:mozilla:install-manifest\">\r\n"
           "    <em:id>{0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}</em:id>\r\n"
           "    <em:version>" +
           version +
           "</em:version>\r\n"
           "    <EM:NAME>Generic connector</EM:NAME>\r\n"
           "    <em:description>Generic text</em:description>\r\n"
           "    <em:homepageURL>http://example.invalid/</em:homepageURL>\r\n"
           "    <em:file about=\"urn:mozilla:extension:file:Connector.JAR\"/>\r\n"
           "  </Description>\r\n"
           "</RDF>\r\n";
}

std::string BrandedInstallRdf(const std::string& version, const std::string& jar)
{
    return "<?xml version=\"1.0\"?>\r\n"
           "<RDF>\r\n"
           "  <Description about=\"urn:mozilla:install-manifest\">\r\n"
           "<em:id>{E54E72FB-7DE1-4FA9-820E-3763EA03CC9D}</em:id>\r\n"
           "    <em:version>" +
           version +
           "</em:version>\r\n"
           "<em:name>Quillfen Desktop Search Connector</em:name>\r\n"
           "<em:description>Lets Quillfen Search index the web pages you visit in "
           "Firefox.</em:description>\r\n"
           "<em:homepageURL>http://127.0.0.1:8080/?a=1&amp;b=2</em:homepageURL>\r\n"
           "    <em:file about=\"urn:mozilla:extension:file:" +
           jar +
           "\"/>\r\n"
           "  </Description>\r\n"
           "</RDF>\r\n";
}

const std::map<std::string, std::string> brandedJar = {
    {"content/contents.rdf", "urn:mozilla:package:quillfen\r\n"},
    {"content/connector.xul", "<script>\r\n"
                              "var currentNamespace = 'quillfen';\r\n"
                              "var currentBrandingManagerCOMBridgeCLSID = "
                              "'{3A2C9F78-5E4E-43DD-B40D-3116021FF81C}';\r\n"
                              "var currentNexora2MainAppCLSID = "
                              "'{D5203D62-395C-41AF-8BF9-3D541D80C9B3}';\r\n"
                              "  var other = 'veltrane';\r\n"
                              "</script>\r\n"}};

} // namespace

// A scratch copy of the sample branding (home page with "&") whose "Resources" gets a generic
// connector package; the bridge library in it is the registration stand-in. Only the user's root
// is redirected: operations for the restart are kept by the system in the real machine key,
// which the cleaner reads, so each test takes its own entries off again.
class ConnectorInstall : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        redirect_.reset();
        redirect_ = std::make_unique<TRegistryRedirect>(
            UniqueTestKey(), std::initializer_list<HKEY>{HKEY_CURRENT_USER});
        ASSERT_TRUE(CopyFolder(std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding",
                               folder_ + "\\Branding", true));
        SetHomePage(L"http://127.0.0.1:8080/?a=1&b=2");
        bridge_ = ReadAll(std::string(NEXORA_STANDINS_BIN) + "\\regtarget.dll");
        ASSERT_FALSE(bridge_.empty());
        SetPackage("2.1.0");
        LoadBranding();
        app_ = Folder("app");
        target_ = app_ + "\\FirefoxConnector";
        // The application's folder stands for the installation, where put-offs are allowed.
        installFolder_ = SetRestartInstallationFolder(rt::AnsiToWide(app_));
    }
    void TearDown() override
    {
        SetRestartInstallationFolder(installFolder_);
        if (library_)
            FreeLibrary(library_);
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        DropPending();
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        TSetupFixture::TearDown();
    }

    // The scratch package as it is now, for this run's branding.
    void LoadBranding()
    {
        brandingSeam_.reset();
        config_.reset();
        branding_ = TBrandingManager::CreateForBuild(folder_, "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded());
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
    }
    void SetHomePage(const std::wstring& url)
    {
        const std::string path = folder_ + "\\Branding\\ResourceStrings.txt";
        const std::string bytes = ReadAll(path);
        std::wstring text(bytes.size() / 2, L'\0');
        memcpy(text.data(), bytes.data(), text.size() * 2);
        const std::wstring old = L"ApplicationHomePage_URL=\"http://127.0.0.1:8080/\"";
        const size_t at = text.find(old);
        ASSERT_NE(at, std::wstring::npos);
        text.replace(at, old.size(), L"ApplicationHomePage_URL=\"" + url + L"\"");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(text.data()),
                   static_cast<std::streamsize>(text.size() * 2));
    }
    static TEntries JarEntries()
    {
        return {{"content/contents.rdf", "urn:mozilla:package:veltrane\r\n"},
                {"content/connector.xul", genericXul}};
    }
    std::string ArchiveBytes(const TEntries& entries)
    {
        const std::string scratch = folder_ + "\\scratch.zip";
        DeleteFileA(scratch.c_str());
        WriteZipEntries(scratch, entries);
        return ReadAll(scratch);
    }
    TEntries PackageEntries(const std::string& version, const std::string& jar)
    {
        return {{"install.rdf", InstallRdf(version)},
                {"chrome.manifest", "content veltrane jar:chrome/connector.jar!/content/\r\n"},
                {"chrome/connector.jar", jar},
                {"components/WKTXPCOMBridge.dll", bridge_},
                {"components/WKTXPCOMBridge.xpt", "type library"},
                {"components/WKTXPCOMBridge.ini",
                 "[Bridge]\r\nID={0FCDE38F-E5A1-4C42-B77C-DC5BAA73C56A}\r\n"},
                {"components/WKTXPCOMBridge.clf", "bridge file " + version}};
    }
    void SetPackageBytes(const std::string& bytes)
    {
        File("Branding\\Resources\\FirefoxConnector.xpi", bytes);
    }
    void SetPackage(const std::string& version)
    {
        SetPackageBytes(ArchiveBytes(PackageEntries(version, ArchiveBytes(JarEntries()))));
    }
    std::string Target(const std::string& relative) const { return target_ + "\\" + relative; }
    // The run's log lines that say the connector is not installed, since Since of them.
    static std::vector<std::string> NotInstalledLines(size_t Since = 0)
    {
        std::vector<std::string> lines;
        for (const std::string& line : InstallerInformation().PendingLogLines())
            if (line.find("The Firefox connector is not installed: ") != std::string::npos)
                lines.push_back(line);
        return std::vector<std::string>(lines.begin() + std::min(Since, lines.size()), lines.end());
    }
    // The operations for the restart that name something below the test's folder, as
    // "source -> target" relative to it.
    std::vector<std::string> Pending() const { return PendingRenamesBelow(folder_ + "\\"); }
    // Other test programs may schedule operations at the same time: only ours go.
    void DropPending() const { DropPendingRenamesBelow(folder_ + "\\"); }
    static void ScheduleDelete(const std::string& path)
    {
        ASSERT_TRUE(MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    }
    // Holds the file as a running Firefox does: a loaded library, an open jar.
    void LoadInstalledBridge()
    {
        library_ = LoadLibraryA(Target("components\\WKTXPCOMBridge.dll").c_str());
        ASSERT_NE(library_, nullptr);
    }
    void OpenInstalledJar()
    {
        file_ = CreateFileA(Target("chrome\\connector.jar").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file_, INVALID_HANDLE_VALUE);
    }

    std::unique_ptr<TBrandingManager> branding_;
    std::unique_ptr<TAppConfig> config_;
    std::string bridge_;
    std::string app_;
    std::string target_;
    std::wstring installFolder_;
    HMODULE library_ = nullptr;
    HANDLE file_ = INVALID_HANDLE_VALUE;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
};

TEST_F(ConnectorInstall, AFreshInstallCopiesTheBrandedPackage)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_ + "\\"));

    EXPECT_EQ(ReadAll(Target("install.rdf")), BrandedInstallRdf("2.1.0", "Connector.JAR"));
    EXPECT_EQ(ReadAll(Target("chrome.manifest")),
              "content quillfen jar:chrome/connector.jar!/content/\r\n");
    EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.ini")),
              std::string("[Bridge]\r\nID=") + brandedID + "\r\n");
    EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.dll")), bridge_);
    EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.clf")), "bridge file 2.1.0");
    bool stored = false;
    EXPECT_EQ(ReadArchive(Target("chrome\\connector.jar"), stored), brandedJar);
    EXPECT_TRUE(stored);
    EXPECT_FALSE(Exists(Target("FirefoxConnector.xpi")));
    EXPECT_FALSE(Exists(Target("chrome\\connector(1).jar")));
    EXPECT_TRUE(Pending().empty());
}

// TEMP and TMP name a folder that does not exist: the package is unpacked in it all the same,
// and the folders made for that go with it. Where they cannot be made (a file stands in the way),
// the connector the branding ships is not installed and the call says so; a branding that ships
// none has nothing to stage and no failure.
TEST_F(ConnectorInstall, AMissingTemporaryFolderIsMadeOnlyForTheUnpackingAndTakenBack)
{
    const std::string missing = folder_ + "\\Missing";
    File("AFile", "in the way");
    const struct {
        const char* name;
        std::string temp;
        bool package, installed;
    } cases[] = {
        {"can be made", missing + "\\Temp", true, true},
        {"cannot be made", folder_ + "\\AFile\\Temp", true, false},
        {"cannot be made, no package", folder_ + "\\AFile\\Temp", false, true},
    };
    char temp[MAX_PATH] = {};
    char tmp[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, MAX_PATH), 0u);
    ASSERT_GT(GetEnvironmentVariableA("TMP", tmp, MAX_PATH), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        if (!c.package)
            DeleteFileA((folder_ + "\\Branding\\Resources\\FirefoxConnector.xpi").c_str());
        const size_t said = NotInstalledLines().size();
        SetEnvironmentVariableA("TEMP", c.temp.c_str());
        SetEnvironmentVariableA("TMP", c.temp.c_str());
        const bool installed = InstallFirefoxConnector(app_ + "\\");
        SetEnvironmentVariableA("TEMP", temp);
        SetEnvironmentVariableA("TMP", tmp);

        EXPECT_EQ(installed, c.installed);
        EXPECT_EQ(Exists(target_), c.installed && c.package);
        if (c.installed && c.package) {
            EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.clf")), "bridge file 2.1.0");
        }
        EXPECT_FALSE(Exists(missing));
        const std::vector<std::string> lines = NotInstalledLines(said);
        ASSERT_EQ(lines.size(), c.installed ? 0u : 1u);
        if (!c.installed) {
            EXPECT_NE(lines[0].find("The Firefox connector is not installed: EQPXException: The "
                                    "connector's staging folder cannot be made: " +
                                    c.temp + "\\FirefoxConnector."),
                      std::string::npos)
                << lines[0];
        }
    }
}

namespace {

// TEMP and TMP name Folder while it lives.
class TTemporaryFolderScope {
public:
    explicit TTemporaryFolderScope(const std::string& Folder)
    {
        GetEnvironmentVariableA("TEMP", temp_, MAX_PATH);
        GetEnvironmentVariableA("TMP", tmp_, MAX_PATH);
        SetEnvironmentVariableA("TEMP", Folder.c_str());
        SetEnvironmentVariableA("TMP", Folder.c_str());
    }
    ~TTemporaryFolderScope()
    {
        SetEnvironmentVariableA("TEMP", temp_);
        SetEnvironmentVariableA("TMP", tmp_);
    }
    TTemporaryFolderScope(const TTemporaryFolderScope&) = delete;
    TTemporaryFolderScope& operator=(const TTemporaryFolderScope&) = delete;

private:
    char temp_[MAX_PATH] = {};
    char tmp_[MAX_PATH] = {};
};

// The files below Folder, relative to it, in upper case.
std::set<std::string> FilesBelow(const std::string& Folder)
{
    rt::TStringList list;
    FindFiles(Folder, list, true);
    std::set<std::string> files;
    for (int i = 0; i < list.Count(); ++i)
        files.insert(rt::AnsiUpperCase(list.Strings(i).substr(Folder.size() + 1)));
    return files;
}

const std::set<std::string> packageFiles = {"INSTALL.RDF",
                                            "CHROME.MANIFEST",
                                            "CHROME\\CONNECTOR.JAR",
                                            "COMPONENTS\\WKTXPCOMBRIDGE.DLL",
                                            "COMPONENTS\\WKTXPCOMBRIDGE.XPT",
                                            "COMPONENTS\\WKTXPCOMBRIDGE.INI",
                                            "COMPONENTS\\WKTXPCOMBRIDGE.CLF"};

} // namespace

// The elevated run's temporary folder may let other accounts add files (SYSTEM's, when a
// deployment tool runs the registration): the test's own process stands in for such an account.
// Whatever it adds to a folder the run stages in, the moment the folder appears, never reaches the
// installation nor the branded jar; a sub-folder it makes, or a file it puts at the package's name,
// before the run does is not taken: then nothing is installed, the call fails and the log says so.
TEST_F(ConnectorInstall, WhatAnotherAccountAddsToTheStagingFoldersIsNeverInstalled)
{
    const TTemporaryFolderScope temp(Folder("Temp"));
    const struct {
        const char* name;
        const char* added; // below each folder as it is made
        bool installed;
    } cases[] = {
        {"a file in each folder", "planted.dll", true},
        {"a sub-folder the package brings", "components\\planted.dll", false},
        {"a file of the package's name", "FirefoxConnector.xpi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        int made = 0;
        const auto hook = rt::ScopedSeam(
            SetOwnFolderHook, TOwnFolderHook([&](const std::string& folder, bool isMade) {
                if (!isMade)
                    return;
                ++made;
                const std::string added = folder + "\\" + c.added;
                CreateDirectoryA(rt::ExtractFileDir(added).c_str(), nullptr);
                std::ofstream(added, std::ios::binary) << "theirs";
            }));
        const size_t said = NotInstalledLines().size();
        EXPECT_EQ(InstallFirefoxConnector(app_), c.installed);
        EXPECT_GE(made, 1);
        // A connector that is not installed is a failure the log names.
        EXPECT_EQ(NotInstalledLines(said).size(), c.installed ? 0u : 1u);
        if (!c.installed) {
            EXPECT_FALSE(Exists(target_));
            continue;
        }
        // The staging folder, "chrome", "components", the jar's work folder and its "content".
        EXPECT_EQ(made, 5);
        EXPECT_EQ(FilesBelow(target_), packageFiles);
        bool stored = false;
        EXPECT_EQ(ReadArchive(Target("chrome\\connector.jar"), stored), brandedJar);
    }
}

// A staging name free when it was looked for but taken by another account before the run made the
// folder (here the moment before): the run takes the next name, and nothing of the other
// account's folder is installed, packed or deleted.
TEST_F(ConnectorInstall, AStagingNameTakenBeforeTheRunMakesItIsNotUsed)
{
    const std::string temp = Folder("Temp");
    const TTemporaryFolderScope scope(temp);
    const struct {
        const char* taken;
        std::vector<std::string> tried;
    } cases[] = {
        {"FirefoxConnector", {"FirefoxConnector", "FirefoxConnector(1)", "spconnectorJAR"}},
        {"spconnectorJAR", {"FirefoxConnector", "spconnectorJAR", "spconnectorJAR(1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        RemoveTree(target_);
        const std::string theirs = temp + "\\" + c.taken;
        std::vector<std::string> tried;
        const auto hook = rt::ScopedSeam(
            SetOwnFolderHook, TOwnFolderHook([&](const std::string& folder, bool made) {
                if (made)
                    return;
                tried.push_back(rt::ExtractFileName(folder));
                if (rt::SameText(tried.back(), c.taken) && !rt::DirectoryExists(theirs)) {
                    CreateDirectoryA(theirs.c_str(), nullptr);
                    CreateDirectoryA((theirs + "\\content").c_str(), nullptr);
                    CreateDirectoryA((theirs + "\\components").c_str(), nullptr);
                    std::ofstream(theirs + "\\content\\planted.xul") << "theirs";
                    std::ofstream(theirs + "\\components\\planted.dll") << "theirs";
                }
            }));
        EXPECT_TRUE(InstallFirefoxConnector(app_));

        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(FilesBelow(target_), packageFiles);
        bool stored = false;
        EXPECT_EQ(ReadArchive(Target("chrome\\connector.jar"), stored), brandedJar);
        EXPECT_EQ(FilesBelow(theirs),
                  (std::set<std::string>{"CONTENT\\PLANTED.XUL", "COMPONENTS\\PLANTED.DLL"}));
        RemoveTree(theirs);
        // The run's own folders went: nothing else is left there.
        EXPECT_TRUE(RemoveDirectoryA(temp.c_str()));
        Folder("Temp");
    }
}

// A staging name refused for a cause other than its being taken (here its level above moved away
// the moment before, so the create finds no path): the run takes the next name; when every name is
// refused, the installation says it failed and nothing is installed.
TEST_F(ConnectorInstall, AStagingNameRefusedForAnotherCauseGivesTheNextOrAFailure)
{
    const std::string temp = Folder("Temp");
    const std::string away = temp + "Away";
    const TTemporaryFolderScope scope(temp);
    const struct {
        const char* name;
        bool back; // the level above is put back before the next name
        bool installed;
    } cases[] = {
        {"refused once", true, true},
        {"every name refused", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(target_);
        std::vector<std::string> tried;
        const auto hook = rt::ScopedSeam(SetOwnFolderHook,
                                         TOwnFolderHook([&](const std::string& folder, bool made) {
                                             if (made)
                                                 return;
                                             tried.push_back(rt::ExtractFileName(folder));
                                             if (tried.size() == 1) {
                                                 EXPECT_TRUE(MoveFileA(temp.c_str(), away.c_str()));
                                             } else if (tried.size() == 2 && c.back) {
                                                 EXPECT_TRUE(MoveFileA(away.c_str(), temp.c_str()));
                                             }
                                         }));
        EXPECT_EQ(InstallFirefoxConnector(app_), c.installed);
        if (!rt::DirectoryExists(temp)) {
            ASSERT_TRUE(MoveFileA(away.c_str(), temp.c_str()));
        }
        EXPECT_EQ(std::vector<std::string>(tried.begin(), tried.begin() + std::min<size_t>(tried.size(), 2)),
                  (std::vector<std::string>{"FirefoxConnector", "FirefoxConnector(1)"}));
        if (c.installed) {
            EXPECT_EQ(FilesBelow(target_), packageFiles);
        } else {
            EXPECT_EQ(tried.size(), static_cast<size_t>(kNumberedNameTries));
            EXPECT_FALSE(Exists(target_));
        }
        // The run's own folders went: nothing is left there.
        EXPECT_TRUE(RemoveDirectoryA(temp.c_str()));
        Folder("Temp");
    }
}

// Same or newer installed: nothing is copied. Older: overwritten. The operations an earlier
// removal left for the restart go either way, except the deletion of a library moved aside.
TEST_F(ConnectorInstall, VersionRuleAndLeftoverRestartOperations)
{
    const struct {
        const char* package;
        bool copied;
    } cases[] = {{"2.1.0", false}, {"2.0.9.9", false}, {"2.1.0.1", true}, {"10.0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        RemoveTree(target_);
        SetPackage("2.1.0");
        ASSERT_TRUE(InstallFirefoxConnector(app_));
        File("app\\FirefoxConnector\\components\\WKTXPCOMBridge.clf", "kept");
        File("app\\FirefoxConnector\\components\\WKTXPCOMBridge.dll.uninstalled", "old");
        for (const char* relative :
             {"install.rdf", "chrome.manifest", "components\\WKTXPCOMBridge.dll",
              "components\\WKTXPCOMBridge.xpt", "components\\WKTXPCOMBridge.dll.uninstalled",
              "chrome\\connector.jar", "chrome", "components", ""})
            ScheduleDelete(*relative ? Target(relative) : target_);

        SetPackage(c.package);
        ASSERT_TRUE(InstallFirefoxConnector(app_));
        EXPECT_EQ(ReadConnectorVersion(target_),
                  ParseVersionNumber(c.copied ? c.package : "2.1.0"));
        EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.clf")),
                  c.copied ? std::string("bridge file ") + c.package : "kept");
        EXPECT_EQ(Pending(),
                  (std::vector<std::string>{"app\\FirefoxConnector\\components\\WKTXPCOMBridge.dll."
                                            "uninstalled -> "}));
        DropPending();
    }
}

TEST_F(ConnectorInstall, AnUpgradeWhileFirefoxHoldsTheJarAndTheBridge)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    const std::string oldJar = ReadAll(Target("chrome\\connector.jar"));
    LoadInstalledBridge();
    OpenInstalledJar();
    ASSERT_TRUE(IsFileLocked(Target("chrome\\connector.jar")));
    ASSERT_TRUE(IsFileLocked(Target("components\\WKTXPCOMBridge.dll")));

    SetPackage("2.2.0");
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    EXPECT_EQ(ReadAll(Target("install.rdf")), BrandedInstallRdf("2.2.0", "connector(1).jar"));
    EXPECT_EQ(ReadAll(Target("chrome.manifest")),
              "content quillfen jar:chrome/connector(1).jar!/content/\r\n");
    EXPECT_EQ(ReadAll(Target("chrome\\connector.jar")), oldJar);
    bool stored = false;
    EXPECT_EQ(ReadArchive(Target("chrome\\connector(1).jar"), stored), brandedJar);
    EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.clf")), "bridge file 2.2.0");
    // The loaded library went aside and waits for the restart; the new one took its name.
    EXPECT_EQ(ReadAll(Target("components\\WKTXPCOMBridge.dll")), bridge_);
    EXPECT_TRUE(Exists(Target("components\\WKTXPCOMBridge.dll.uninstalled")));
    EXPECT_EQ(Pending(), (std::vector<std::string>{
                             "app\\FirefoxConnector\\components\\WKTXPCOMBridge.dll.uninstalled "
                             "-> "}));
}

// A branding without the package (or with an empty one) installs nothing and says nothing. A
// package it ships that does not unpack whole (not an archive, a name leaving the folder, no
// complete connector in it, unreadable) or a jar that breaks after some of its entries came out is
// a failure: the call answers false, the error log and the run's log say why. The target stays
// untouched in every case.
TEST_F(ConnectorInstall, PackagesThatCannotBeInstalledLeaveTheTargetUntouched)
{
    // Stored entries, the second one's bytes changed: the first comes out, the second fails.
    const std::string scratch = folder_ + "\\damaged.jar";
    WriteZipEntries(scratch, JarEntries(), true);
    std::string damaged = ReadAll(scratch);
    const size_t xul = damaged.find("currentNamespace");
    ASSERT_NE(xul, std::string::npos);
    damaged[xul] = 'X';
    const std::string none = "(none)";
    const struct {
        const char* name;
        std::string package; // none: no package in the branding
        const char* reason;  // nullptr: installed nothing, no failure
        bool unreadable = false;
    } cases[] = {
        {"no package", none, nullptr},
        {"an empty package", "", nullptr},
        {"not an archive", "PK\x03\x04 not really", "The connector's package cannot be unpacked: "},
        {"name leaving the folder",
         ArchiveBytes({{"install.rdf", InstallRdf("2.1.0")}, {"../escape.txt", "x"}}),
         "The connector's package cannot be unpacked: "},
        {"no complete connector in it", ArchiveBytes({{"install.rdf", InstallRdf("2.1.0")}}),
         "is not a complete connector."},
        {"unreadable", ArchiveBytes(PackageEntries("2.1.0", ArchiveBytes(JarEntries()))),
         "The connector's package FirefoxConnector.xpi cannot be read from the branding.", true},
        {"jar damaged after its first entry", ArchiveBytes(PackageEntries("2.1.0", damaged)),
         "connector.jar cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((folder_ + "\\Branding\\Resources\\FirefoxConnector.xpi").c_str());
        if (c.package != none)
            SetPackageBytes(c.package);
        std::optional<rt::TScopedSeam<TBrandingFileStreamHook>> unreadable;
        if (c.unreadable)
            unreadable.emplace(SetBrandingFileStreamHook,
                               [](rt::ComPtr<IStream>) { return rt::ComPtr<IStream>(); });
        const int logged = GetErrorLogCount();
        const size_t said = NotInstalledLines().size();
        EXPECT_EQ(InstallFirefoxConnector(app_), c.reason == nullptr);
        EXPECT_FALSE(Exists(target_));
        EXPECT_EQ(GetErrorLogCount(), logged + (c.reason ? 1 : 0));
        const std::vector<std::string> lines = NotInstalledLines(said);
        if (!c.reason) {
            EXPECT_EQ(lines, std::vector<std::string>{});
            continue;
        }
        rt::TStringList log;
        CopyErrorLog(log);
        const std::string entry = log.Get(log.GetCount() - 1);
        EXPECT_EQ(entry.rfind("Error:\tInstalling the Firefox connector\r\n", 0), 0u) << entry;
        EXPECT_NE(entry.find(c.reason), std::string::npos) << entry;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

// A jar from which no entry comes out (no archive, or names that would leave the work folder)
// stays as it is: the rest of the connector is branded and installed.
TEST_F(ConnectorInstall, AJarWithNothingToUnpackIsInstalledUnbranded)
{
    for (const std::string& jar :
         {std::string("no jar"), ArchiveBytes({{"../content/connector.xul", genericXul}})}) {
        SetPackageBytes(ArchiveBytes(PackageEntries("2.1.0", jar)));
        ASSERT_TRUE(InstallFirefoxConnector(app_));
        EXPECT_EQ(ReadAll(Target("chrome\\connector.jar")), jar);
        EXPECT_EQ(ReadAll(Target("install.rdf")), BrandedInstallRdf("2.1.0", "Connector.JAR"));
        EXPECT_EQ(ReadAll(Target("chrome.manifest")),
                  "content quillfen jar:chrome/connector.jar!/content/\r\n");
        RemoveConnectorFiles(target_);
        ASSERT_FALSE(Exists(target_));
    }
}

TEST_F(ConnectorInstall, RemovalDeletesEverythingAndMovesALoadedBridgeAside)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    RemoveConnectorFiles(target_);
    EXPECT_FALSE(Exists(target_));
    EXPECT_TRUE(Pending().empty());

    ASSERT_TRUE(InstallFirefoxConnector(app_));
    LoadInstalledBridge();
    RemoveConnectorFiles(target_);
    EXPECT_FALSE(Exists(Target("install.rdf")));
    EXPECT_FALSE(Exists(Target("chrome")));
    EXPECT_FALSE(Exists(Target("components\\WKTXPCOMBridge.dll")));
    EXPECT_EQ(Pending(),
              (std::vector<std::string>{
                  "app\\FirefoxConnector\\components\\WKTXPCOMBridge.dll.uninstalled -> ",
                  "app\\FirefoxConnector\\components -> ", "app\\FirefoxConnector -> "}));
}

// The order of the removal, and its silent end at the first step that fails.
TEST_F(ConnectorInstall, RemovalOrderStopsAtTheFirstFailure)
{
    const std::vector<std::string> order = {"chrome\\connector.jar",
                                            "chrome\\connector(1).jar",
                                            "chrome",
                                            "components\\WKTXPCOMBridge.dll",
                                            "components\\WKTXPCOMBridge.xpt",
                                            "components\\WKTXPCOMBridge.ini",
                                            "components\\WKTXPCOMBridge.clf",
                                            "components",
                                            "install.rdf",
                                            "chrome.manifest",
                                            ""};
    for (size_t failing : {size_t(0), size_t(2), size_t(3), size_t(8), order.size()}) {
        SCOPED_TRACE(failing);
        RemoveTree(target_);
        ASSERT_TRUE(InstallFirefoxConnector(app_));
        File("app\\FirefoxConnector\\chrome\\connector(1).jar", "second");
        std::vector<std::string> steps;
        const auto hook = rt::ScopedSeam(SetConnectorDeleteHook, [&](const std::string& path) {
            const std::string relative =
                path.size() > target_.size() ? path.substr(target_.size() + 1) : "";
            steps.push_back(relative);
            if (steps.size() == failing + 1)
                return false;
            return DeleteFileA(path.c_str()) || RemoveDirectoryA(path.c_str());
        });
        RemoveConnectorFiles(target_);
        const size_t done = std::min(failing + 1, order.size());
        EXPECT_EQ(steps, std::vector<std::string>(order.begin(), order.begin() + done));
        for (size_t i = done; i < order.size(); ++i)
            EXPECT_TRUE(Exists(order[i].empty() ? target_ : Target(order[i]))) << order[i];
    }
}

// TEMP lies behind a link that another account can change (Wine shows a host link with the rights
// of what it leads to), at its parent or at its own place, so the staging folder one or two levels
// below it is reached through the link. The package is unpacked there as before, but nothing there
// is deleted: the jar cannot be replaced, so nothing is installed, and the log names each thing
// that stays where the link leads. (A link only the account and the administrators can change is
// the folder it leads to: the package tests install through one.)
TEST_F(ConnectorInstall, NothingIsDeletedThroughALinkAboveTheStagingFolder)
{
    const std::string real = folder_ + "\\Elsewhere";
    const struct {
        const char* name;
        std::string link, to, temp;
    } cases[] = {
        {"at the temporary folder's parent", folder_ + "\\Linked", real,
         folder_ + "\\Linked\\Temp"},
        {"at the temporary folder", folder_ + "\\LinkedTemp", real + "\\Temp",
         folder_ + "\\LinkedTemp"},
    };
    char temp[MAX_PATH] = {};
    char tmp[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("TEMP", temp, MAX_PATH), 0u);
    ASSERT_GT(GetEnvironmentVariableA("TMP", tmp, MAX_PATH), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(real);
        Folder("Elsewhere\\Temp");
        ASSERT_TRUE(installertest::MakeHostLink(c.to, c.link));
        ASSERT_TRUE(SetObjectDacl(c.to, L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)"));
        std::vector<std::string> logged;
        const auto log = rt::ScopedSeam(
            SetRestartRefusalLog,
            TRestartRefusalLog([&logged](const std::string& line) { logged.push_back(line); }));
        SetEnvironmentVariableA("TEMP", c.temp.c_str());
        SetEnvironmentVariableA("TMP", c.temp.c_str());
        const bool installed = InstallFirefoxConnector(app_);
        SetEnvironmentVariableA("TEMP", temp);
        SetEnvironmentVariableA("TMP", tmp);
        ASSERT_TRUE(installertest::RemoveHostLink(c.link));

        EXPECT_FALSE(installed);
        EXPECT_FALSE(Exists(target_));
        for (const char* kept :
             {"FirefoxConnector\\FirefoxConnector.xpi", "FirefoxConnector\\chrome\\connector.jar",
              "FirefoxConnector\\install.rdf", "spconnectorJAR\\content\\connector.xul"})
            EXPECT_TRUE(Exists(real + "\\Temp\\" + kept)) << kept;
        const std::string named = "Not deleted, not where named: " + c.temp + "\\";
        EXPECT_EQ(logged,
                  (std::vector<std::string>{named + "FirefoxConnector\\FirefoxConnector.xpi",
                                            named + "FirefoxConnector\\chrome\\connector.jar",
                                            named + "spconnectorJAR", named + "FirefoxConnector"}));
    }
}

// The connector's folder reached through a link, at its parent or at "chrome" above the jar: the
// removal ends at its first step and the log names it; an upgrade does not move a loaded bridge
// aside through the link.
TEST_F(ConnectorInstall, ThroughALinkTheRemovalAndTheMoveAsideLeaveEverything)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    std::vector<std::string> logged;
    const auto log = rt::ScopedSeam(
        SetRestartRefusalLog,
        TRestartRefusalLog([&logged](const std::string& line) { logged.push_back(line); }));
    const std::string linked = folder_ + "\\Linked";
    ASSERT_TRUE(installertest::MakeHostLink(app_, linked));
    RemoveConnectorFiles(linked + "\\FirefoxConnector");
    EXPECT_EQ(logged, (std::vector<std::string>{"Not deleted, not where named: " + linked +
                                                "\\FirefoxConnector\\chrome\\connector.jar"}));

    logged.clear();
    LoadInstalledBridge();
    SetPackage("2.2.0");
    InstallOrUpgradeConnector(linked + "\\FirefoxConnector");
    EXPECT_FALSE(Exists(Target("components\\WKTXPCOMBridge.dll.uninstalled")));
    EXPECT_EQ(logged,
              (std::vector<std::string>{"Not deleted, not where named: " + linked +
                                        "\\FirefoxConnector\\components\\WKTXPCOMBridge.dll"}));
    ASSERT_TRUE(installertest::RemoveHostLink(linked));

    logged.clear();
    ASSERT_TRUE(MoveFileA(Target("chrome").c_str(), (folder_ + "\\chrome").c_str()));
    ASSERT_TRUE(installertest::MakeHostLink(folder_ + "\\chrome", Target("chrome")));
    RemoveConnectorFiles(target_);
    ASSERT_TRUE(installertest::RemoveHostLink(Target("chrome")));
    EXPECT_EQ(logged, (std::vector<std::string>{"Not deleted, not where named: " +
                                                Target("chrome\\connector.jar")}));
    EXPECT_TRUE(Exists(folder_ + "\\chrome\\connector.jar"));
    for (const char* kept : {"install.rdf", "components\\WKTXPCOMBridge.xpt"})
        EXPECT_TRUE(Exists(Target(kept))) << kept;
    EXPECT_TRUE(Pending().empty());
}

TEST_F(ConnectorInstall, UninstallRemovesTheFolderBesideTheProgramAndNeverRaises)
{
    // The program names its folder by the final path its own-files check settled on.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string final = FinalPathOf(program);
    SetCheckedProgramFileName(rt::AnsiToWide(final));
    struct TForget {
        ~TForget() { SetCheckedProgramFileName({}); }
    } forget;
    const std::string folder = rt::ExtractFilePath(final) + "FirefoxConnector";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::ofstream(folder + "\\install.rdf") << "x";
    {
        const auto denied = rt::ScopedSeam(SetConnectorDeleteHook, [](const std::string&) -> bool {
            throw EQPXException("denied");
        });
        EXPECT_FALSE(UninstallFirefoxConnector());
        EXPECT_TRUE(Exists(folder + "\\install.rdf"));
    }
    EXPECT_TRUE(UninstallFirefoxConnector());
    EXPECT_FALSE(Exists(folder));
    RemoveTree(folder);
}

TEST_F(ConnectorInstall, RegistrationForFirefoxThreeAndLater)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    const std::string library = Target("components\\WKTXPCOMBridge.dll");
    const struct {
        const char* name;
        const char* version; // nullptr: no Firefox
        bool known;          // the extension value
        bool endpoint;       // the endpoint key naming the library
        bool failing;        // the library's registration fails
        bool registered;
        const char* ports;
        bool result;
    } cases[] = {
        {"no Firefox", nullptr, false, true, false, false, "<missing>", true},
        {"Firefox 2", "2.0.0.20 (en-US)", false, true, false, false, "<missing>", true},
        {"Firefox 3, nothing known", "3.0 (en-US)", false, false, false, true, "<missing>", true},
        {"known, no endpoint", "3.0.1", true, false, false, true, "<missing>", true},
        {"endpoint, not known", "3.5", false, true, false, true, "27015", true},
        {"known and endpoint", "3.0", true, true, false, false, "<missing>", true},
        {"registration fails", "3.0", false, false, true, false, "<missing>", false},
    };
    const std::string exe = File("firefox\\firefox.exe", "MZ");
    SetShellFolder("AppData", Folder("AppData"));
    File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"Software\\Mozilla", "SOFTWARE\\Veltrane", registrationKey})
            RegDeleteTreeA(HKEY_CURRENT_USER, key);
        DeleteFileA((library + ".fail").c_str());
        if (c.version) {
            SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion",
                    c.version);
            SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox 3\\bin", "PathToExe",
                    exe);
        }
        if (c.known)
            SetText(HKEY_CURRENT_USER, extensionsKey, brandedID, target_);
        if (c.endpoint)
            SetText(HKEY_CURRENT_USER, endpointKey, "InstallPath", library);
        if (c.failing)
            File("app\\FirefoxConnector\\components\\WKTXPCOMBridge.dll.fail");

        EXPECT_EQ(RegisterFirefoxConnector(app_), c.result);
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, registrationKey, "Dll"),
                  c.registered ? "registered " + library : "<missing>");
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, endpointKey, "Ports"), c.ports);
    }
    // Nothing installed in the folder: nothing to do.
    RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Veltrane");
    EXPECT_TRUE(RegisterFirefoxConnector(folder_));
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, registrationKey, "Dll"), "<missing>");
}

// The first-run setup registers the bridge library from the installation folder, its own: only as
// the check of the run's own files holds it and each sub-folder on its way. A sub-folder another
// account can change refuses it, as the library itself does: nothing is loaded, a line says why.
TEST_F(ConnectorInstall, ABridgeThatOthersCanChangeOrInASubFolderTheyCanChangeIsNotRegistered)
{
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    const std::string library = Target("components\\WKTXPCOMBridge.dll");
    SetShellFolder("AppData", Folder("AppData"));
    File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", "3.0");
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox 3\\bin", "PathToExe",
            File("firefox\\firefox.exe", "MZ"));
    File("app\\NexoraInstaller.exe", "MZ");
    const auto started = rt::ScopedSeam(SetStartedProgramFileNameOverride,
                                        rt::AnsiToWide(app_ + "\\NexoraInstaller.exe"));
    struct TReleaser {
        ~TReleaser() { ReleaseOwnFiles(); }
    } releaser;
    const wchar_t* const loose = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301bf;;;WD)";
    const wchar_t* const own = L"(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)";
    for (const std::string& changeable : {target_, Target("components"), library}) {
        SCOPED_TRACE(changeable);
        ASSERT_TRUE(SetObjectDacl(changeable, loose));
        ASSERT_TRUE(HoldOwnFiles(true)) << rt::WideToAnsi(OwnFilesRefusal().Object);
        EXPECT_FALSE(RegisterFirefoxConnector(app_));
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, registrationKey, "Dll"), "<missing>");
        bool logged = false;
        for (const std::string& line : InstallerInformation().PendingLogLines())
            logged =
                logged || (line.find("The library " + library +
                                     " is not loaded, since accounts other than this one "
                                     "and the administrators can change") != std::string::npos &&
                           line.find(rt::ExtractFileName(changeable) + ")") != std::string::npos);
        EXPECT_TRUE(logged);
        ASSERT_TRUE(SetObjectDacl(changeable, own));
        ReleaseOwnFiles();
    }
    ASSERT_TRUE(HoldOwnFiles(true));
    EXPECT_TRUE(RegisterFirefoxConnector(app_));
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, registrationKey, "Dll"), "registered " + library);
}

// The start-up call also gives the first-run integrations job the connector's registration.
TEST_F(ConnectorInstall, TheIntegrationsJobRegistersTheConnectorHandedInAtStartUp)
{
    const std::string installerConfig = folder_ + "\\Branding\\InstallerConfig.ini";
    File("Branding\\InstallerConfig.ini",
         rt::StringReplace(ReadAll(installerConfig), "DoNotInstallToolbarDuringInstall=\"0\"",
                           "DoNotInstallToolbarDuringInstall=\"-1\"", rt::rfReplaceAll));
    LoadBranding();
    ASSERT_TRUE(InstallFirefoxConnector(app_));
    SetShellFolder("AppData", Folder("AppData"));
    File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", "3.0");
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox 3\\bin", "PathToExe",
            File("firefox\\firefox.exe", "MZ"));
    const TSetupServicesScope services;
    const std::string installFolder = InstallerInformation().InstallFolder();
    InstallerInformation().SetInstallFolder(app_ + "\\");

    TSetupJobIntegrations job;
    EXPECT_TRUE(job.Execute());
    InstallerInformation().SetInstallFolder(installFolder);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, registrationKey, "Dll"),
              "registered " + Target("components\\WKTXPCOMBridge.dll"));
}

// Damaged packages and jars, and entry names that try to leave the folder: nothing lands outside
// the staging folders, and the target ends untouched or holding a complete connector.
TEST_F(ConnectorInstall, RandomizedPackagesNeverEscapeAndNeverHalfInstall)
{
    const std::string escape = "nexora-escape-" + std::to_string(GetCurrentProcessId()) + ".txt";
    const std::string names[] = {"../" + escape, "..\\" + escape, "chrome/../../" + escape,
                                 "/" + escape,   "C:" + escape,   "\\\\server\\share\\" + escape};
    const std::string jar = ArchiveBytes(JarEntries());
    const std::string package = ArchiveBytes(PackageEntries("2.1.0", jar));
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    std::mt19937 random(4807);
    for (int run = 0; run < 48; ++run) {
        SCOPED_TRACE(run);
        std::string bytes;
        switch (run % 4) {
        case 0: { // the package's bytes
            bytes = package;
            for (int i = 0, n = 1 + static_cast<int>(random() % 8); i < n; ++i) {
                const char choices[] = {'.', '/', '\\', ':', static_cast<char>(random())};
                bytes[random() % bytes.size()] = choices[random() % 5];
            }
            break;
        }
        case 1: { // the jar's bytes
            std::string damaged = jar;
            for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i)
                damaged[random() % damaged.size()] = static_cast<char>(random());
            bytes = ArchiveBytes(PackageEntries("2.1.0", damaged));
            break;
        }
        case 2: { // an entry name of the package
            TEntries entries = PackageEntries("2.1.0", jar);
            entries[random() % entries.size()].first = names[random() % std::size(names)];
            bytes = ArchiveBytes(entries);
            break;
        }
        default: { // an entry name of the jar
            TEntries entries = JarEntries();
            entries.push_back({names[random() % std::size(names)], "x"});
            bytes = ArchiveBytes(PackageEntries("2.1.0", ArchiveBytes(entries)));
            break;
        }
        }
        SetPackageBytes(bytes);
        RemoveTree(target_);
        InstallFirefoxConnector(app_);
        EXPECT_TRUE(!Exists(target_) || IsConnectorFolderComplete(target_));
        for (const std::string& place :
             {std::string(temp), std::string(temp) + "..\\", std::string("C:\\"), folder_ + "\\"})
            EXPECT_FALSE(Exists(place + escape)) << place;
    }
}

} // namespace firefoxconnector_test
