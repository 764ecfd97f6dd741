#include "setup/firefoxconnector.h"

#include "foundation/files/ziparchive.h"
#include "tests/setup/setupfixture.h"

#include <minizip/unzip.h>

#include <map>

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
