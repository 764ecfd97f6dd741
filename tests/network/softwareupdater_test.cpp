// The software updater: the status of offered components and builds, and retrieval of
// update-information files over HTTP.
#include "foundation/core/errorlog.h"
#include "network/updater/softwareupdater.h"
#include "tests/network/networktest.h"
#include "tests/network/updatertest.h"

#include <gtest/gtest.h>

#include <map>

namespace softwareupdater_test {

namespace {

const std::string App = "{AAAAAAAA-0000-0000-0000-00000000000A}";
const std::string Installed = "{10000000-0000-0000-0000-000000000001}";
const std::string Fresh = "{20000000-0000-0000-0000-000000000002}";
const std::string Missing = "{30000000-0000-0000-0000-000000000003}";
const std::string Other = "{40000000-0000-0000-0000-000000000004}";
const std::string Base = "Software\\UpdaterStore";

void WriteApplication(int build)
{
    rt::TRegKey system, component;
    RegCreateKeyExA(HKEY_CURRENT_USER, (Base + "\\app\\System").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, system.Put(), nullptr);
    WriteRegString(system.Get(), "AppId", App);
    WriteRegDWord(system.Get(), "BuildNumber", build);
    RegCreateKeyExA(HKEY_CURRENT_USER, (Base + "\\app\\Components\\" + Installed).c_str(), 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, component.Put(), nullptr);
    WriteRegString(component.Get(), "", "installed component");
    WriteRegDWord(component.Get(), "ComponentVersion", 2);
}

std::string Offer(const std::string& guid, int version, const std::string& extra = {},
                  const std::string& children = {})
{
    return ComponentXml("guid='" + guid + "' version='" + std::to_string(version) + "' " + extra,
                        "<Application GUID='" + App + "'/>" + children);
}

class SoftwareUpdaterTest : public ::testing::Test {
protected:
    SoftwareUpdaterTest() : redirect_(UniqueTestKey(), {HKEY_CURRENT_USER})
    {
        WriteApplication(100);
    }

    // A local (enciphered) source file in the test folder.
    void AddDiskSource(const std::string& name, const std::string& xml)
    {
        WriteBytes(folder_.Path() + "sources\\" + name, EncipherCatalogueText(xml));
        updater_->AddSource(folder_.Path() + "sources\\", ufDisk, name);
    }

    std::map<std::string, std::pair<int, TUpdateStatus>> Result()
    {
        std::map<std::string, std::pair<int, TUpdateStatus>> answer;
        TSoftwareComponentList& result = updater_->GetUpdates();
        for (int i = 0; i < result.Count(); ++i)
            answer[result.Items(i)->GUID] = {result.Items(i)->Version,
                                             result.Items(i)->CurrentStatus};
        return answer;
    }

    TComScope com_;
    TRegistryRedirect redirect_;
    TTestFolder folder_;
    std::unique_ptr<TSoftwareUpdater> updater_ = std::make_unique<TSoftwareUpdater>();
};

} // namespace

TEST_F(SoftwareUpdaterTest, StatusOfOfferedComponents)
{
    ASSERT_TRUE(updater_->Initialize("enu", folder_.Path() + "temp", Base, true));
    ASSERT_EQ(updater_->LocalCatalogue().Count(), 1);
    EXPECT_TRUE(updater_->LocalCatalogue().Items(0)->NotShared);
    EXPECT_EQ(updater_->LocalCatalogue().Items(0)->UpdateLocation(), "registry");

    AddDiskSource(
        "a.ruf",
        CatalogueXml(Offer(Fresh, 3) +
                     Offer(Installed, 3, "", "<Dependencies GUID='" + Missing + "'/>") +
                     ComponentXml("guid='" + Other + "' version='9'",
                                  "<Application GUID='" + App + "' MinVersion='101'/>") +
                     Offer(Missing, 1, "updateonly='true'") +
                     ComponentXml("guid='{50000000-0000-0000-0000-000000000005}' version='1'",
                                  "<Application GUID='{99999999-0000-0000-0000-000000000009}'/>")));
    AddDiskSource("b.ruf", CatalogueXml(Offer(Fresh, 4)));
    const auto result = Result();
    ASSERT_EQ(result.size(), 2u) << "out-of-range, unknown-application and update-only "
                                    "offers are ignored";
    EXPECT_EQ(result.at(Fresh), std::make_pair(4, usNotInstalled));
    EXPECT_EQ(result.at(Installed), std::make_pair(3, usInstalledNewVersionNotAvailable));
}

// The local catalogue is read up to a bound: a larger file, even a well-formed one, is refused
// with an error-log entry and reads as none.
TEST_F(SoftwareUpdaterTest, AnOversizeLocalCatalogueIsRefused)
{
    const std::string xml = CatalogueXml(Offer(Fresh, 3));
    const std::string small = folder_.Path() + "small.ruf";
    const std::string large = folder_.Path() + "large.ruf";
    WriteBytes(small, EncipherCatalogueText(xml));
    WriteBytes(large, EncipherCatalogueText(
                          xml + std::string(static_cast<size_t>(kLocalCatalogueSizeLimit), ' ')));
    TSoftwareComponentList list(true);
    ReadLocalCatalogue(small, "enu", list);
    EXPECT_EQ(list.Count(), 1);
    const int logged = GetErrorLogCount();
    ReadLocalCatalogue(large, "enu", list);
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(GetErrorLogCount(), logged + 1);
    rt::TStringList entries;
    CopyErrorLog(entries);
    EXPECT_NE(entries.Text().find("Local catalogue too large"), std::string::npos);
    EXPECT_NE(entries.Text().find("large.ruf"), std::string::npos);
}

TEST_F(SoftwareUpdaterTest, UnblockedNewerVersionOfAnInstalledComponent)
{
    ASSERT_TRUE(updater_->Initialize("enu", folder_.Path() + "temp", Base, false));
    AddDiskSource("a.ruf", CatalogueXml(Offer(Installed, 5) + Offer(Installed, 1)));
    const auto result = Result();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at(Installed), std::make_pair(5, usNewVersionAvailable));
}

TEST_F(SoftwareUpdaterTest, BuildEntriesAndUpdateLocation)
{
    ASSERT_TRUE(updater_->Initialize("enu", folder_.Path() + "temp", Base, true));
    TNotifyRecorder recorder(30044, 30044);
    const std::string newer =
        "<software guid='" + App + "' version='120' minbuildversion='90' maxbuildversion='110'/>";
    const std::string current = "<software guid='" + App +
                                "' version='100' minbuildversion='90' maxbuildversion='110' "
                                "newupdatepath='http://moved.example/' newupdatefile='moved.ruf'/>";
    const std::string outside = "<software guid='" + App + "' version='130' minbuildversion='90'/>";
    const std::string absent = "<software guid='" + Other + "' version='1'/>" + "<software guid='" +
                               Fresh + "' version='1' updateonly='true'/>";
    AddDiskSource("builds.ruf", CatalogueXml("", outside + current + absent + newer));
    const auto result = Result();
    EXPECT_EQ(result.at(App), std::make_pair(120, usNewVersionAvailable));
    EXPECT_EQ(result.at(Other), std::make_pair(1, usNotInstalled));
    EXPECT_EQ(result.count(Fresh), 0u);
    // The build that is not newer still moved the application's update location.
    EXPECT_EQ(recorder.Count(30044), 1);
    TApplicationInfo* record = updater_->FindApplication(App);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetUpdateInformationPath(), "http://moved.example/");
    EXPECT_EQ(record->GetUpdateInformationFile(), "moved.ruf");
    TUpdaterRegKey system(OpenRegKey(HKEY_CURRENT_USER, Base + "\\app\\System", KEY_READ));
    EXPECT_EQ(DecipherCatalogueText(ReadRegString(system.Get(), "UpdateInformationFile")),
              "moved.ruf");
    updater_->GetUpdates();
    EXPECT_EQ(recorder.Count(30044), 1); // unchanged the second time
}

TEST_F(SoftwareUpdaterTest, SignedSourcesAndFolderSources)
{
    ASSERT_TRUE(updater_->Initialize("enu", folder_.Path() + "temp", Base, false));
    updater_->UseSignedFiles = true;
    updater_->KeyProvider = TUpdateSigner::Shared().Provider();
    const std::string folder = folder_.Path() + "signed\\";
    WriteBytes(folder + "good.ruf",
               TUpdateSigner::Shared().SignedFile(CatalogueXml(Offer(Fresh, 2))));
    WriteBytes(folder + "plain.ruf", EncipherCatalogueText(CatalogueXml(Offer(Other, 2))));
    WriteBytes(folder + "ignored.txt", "");
    updater_->AddSource(folder, ufDisk, "");
    ASSERT_EQ(updater_->Sources().size(), 2u);
    TNotifyRecorder recorder(30011, 30011);
    const auto result = Result();
    EXPECT_EQ(result.count(Fresh), 1u);
    EXPECT_EQ(result.count(Other), 0u);
    EXPECT_EQ(recorder.Count(30011), 1);
}

TEST_F(SoftwareUpdaterTest, RetrievalWithoutHttpSourcesEndsAtOnce)
{
    ASSERT_TRUE(updater_->Initialize("enu", folder_.Path() + "temp", Base, false));
    TNotifyRecorder recorder(30001, 30012);
    EXPECT_EQ(updater_->Start(), 0);
    EXPECT_FALSE(updater_->RetrievalRunning());
    EXPECT_EQ(recorder.codes, (std::vector<int32_t>{30006}));
}

TEST(UpdateFileRetrieverAddress, OwnLocationOrTheDefaultWithOneBackslash)
{
    const struct {
        TFileToRetrieve file;
        std::string defaultLocation, address;
    } cases[] = {
        {{"up.xml", "http://h/dir/"}, "\\\\server\\share\\", "http://h/dir/up.xml"},
        {{"up.xml", ""}, "\\\\server\\share", "\\\\server\\share\\up.xml"},
        {{"up.xml", ""}, "\\\\server\\share\\", "\\\\server\\share\\up.xml"},
        {{"up.xml", ""}, "", "\\up.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RetrievalAddress(c.file, c.defaultLocation), c.address) << c.defaultLocation;
}

TEST_F(SoftwareUpdaterTest, RedirectedDownloadIsFoundUnderItsNewName)
{
    TTestHttpServer server;
    const std::string signedXml = TUpdateSigner::Shared().SignedFile(CatalogueXml(
        Offer(Fresh, 2, "updatefilename='fresh.exe' isonline='true' rsasignaturefile='fresh.sig'"),
        "<software guid='" + App + "' version='150' minbuildversion='1' maxbuildversion='200'/>"));
    server.Route("/report", [&](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Respond(302, "", "Location: " + server.Url("/files/info.ruf") + "\r\n");
    });
    server.Route("/files/info.ruf", [&](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Respond(200, signedXml);
    });
    const std::string temp = folder_.Path() + "temp\\";
    CreateDirectoryA(temp.c_str(), nullptr);
    ASSERT_TRUE(updater_->Initialize("enu", temp, Base, false));
    updater_->UseSignedFiles = true;
    updater_->KeyProvider = TUpdateSigner::Shared().Provider();
    updater_->AddSource(server.Url("/"), ufHttp, "report?v=1&u=x");
    updater_->AddSource(server.Url("/"), ufHttp, "absent.ruf");
    TNotifyRecorder recorder(30001, 30012);
    EXPECT_EQ(updater_->Start(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !updater_->RetrievalRunning(); }));
    EXPECT_EQ(recorder.Count(30012), 1);
    EXPECT_EQ(recorder.Count(30002), 1);
    EXPECT_EQ(recorder.Count(30004), 1);
    ASSERT_GE(recorder.codes.size(), 2u);
    EXPECT_EQ(recorder.codes[recorder.codes.size() - 2], 30007);
    EXPECT_EQ(recorder.codes.back(), 30006);
    ASSERT_EQ(updater_->Sources().size(), 1u); // the failed one is gone
    EXPECT_EQ(updater_->Sources()[0]->File, "info.ruf");
    EXPECT_TRUE(Exists(temp + "info.ruf"));
    const auto result = Result();
    EXPECT_EQ(result.at(App), std::make_pair(150, usNewVersionAvailable));
    EXPECT_EQ(result.at(Fresh), std::make_pair(2, usNotInstalled));

    // Clearing the sources deletes what they downloaded, and only that.
    WriteBytes(temp + "fresh.exe", "package");
    WriteBytes(temp + "keep.txt", "other");
    updater_->ClearSources();
    EXPECT_FALSE(Exists(temp + "info.ruf"));
    EXPECT_FALSE(Exists(temp + "fresh.exe"));
    EXPECT_TRUE(Exists(temp + "keep.txt"));
    EXPECT_FALSE(updater_->DeletionDeferred());
}

// An update file beyond its bound, announced (3,000,000,000 bytes) or sent (more than 4 MB
// without a length), fails its download: nothing of it is written, and no more than the bound
// is ever held.
TEST_F(SoftwareUpdaterTest, UpdateFilesBeyondTheirBoundAreRefused)
{
    TTestHttpServer server;
    const std::string signedXml = TUpdateSigner::Shared().SignedFile(CatalogueXml(
        "<software guid='" + App + "' version='150' minbuildversion='1' maxbuildversion='200'/>"));
    server.Route("/announced.ruf", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\nConnection: close\r\n\r\n" +
               signedXml);
    });
    server.Route("/endless.ruf", [&](const TTestHttpRequest&, TTestHttpConnection& c) {
        if (c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + signedXml))
            c.Send(std::string(size_t(kMaxUpdateFileSize), ' '));
    });
    const std::string temp = folder_.Path() + "temp\\";
    CreateDirectoryA(temp.c_str(), nullptr);
    ASSERT_TRUE(updater_->Initialize("enu", temp, Base, false));
    updater_->UseSignedFiles = true;
    updater_->KeyProvider = TUpdateSigner::Shared().Provider();
    updater_->AddSource(server.Url("/"), ufHttp, "announced.ruf");
    updater_->AddSource(server.Url("/"), ufHttp, "endless.ruf");
    TDataSizeRecorder sizes;
    TNotifyRecorder recorder(30001, 30012);
    EXPECT_EQ(updater_->Start(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !updater_->RetrievalRunning(); }, 20000));
    EXPECT_EQ(recorder.Count(30004), 2);
    EXPECT_TRUE(updater_->Sources().empty());
    EXPECT_FALSE(Exists(temp + "announced.ruf"));
    EXPECT_FALSE(Exists(temp + "endless.ruf"));
    EXPECT_LE(sizes.Largest(), kMaxUpdateFileSize);
}

TEST_F(SoftwareUpdaterTest, NamesFromUpdateInformationStayInTheTemporaryFolder)
{
    const std::string temp = folder_.Path() + "temp\\";
    CreateDirectoryA(temp.c_str(), nullptr);
    WriteBytes(folder_.Path() + "outside.exe", "must stay");
    ASSERT_TRUE(updater_->Initialize("enu", temp, Base, false));
    updater_->AddSource("http://127.0.0.1:1/", ufHttp, "info.ruf");
    WriteBytes(temp + "info.ruf", EncipherCatalogueText(CatalogueXml(
                                      Offer(Fresh, 2,
                                            "isonline='true' updatefilename='..\\outside.exe' "
                                            "rsasignaturefile='C:\\outside.sig'"))));
    EXPECT_EQ(updater_->GetUpdates().Count(), 2);
    updater_->ClearSources();
    EXPECT_TRUE(Exists(folder_.Path() + "outside.exe"));
    EXPECT_FALSE(Exists(temp + "info.ruf"));
}

}  // namespace softwareupdater_test
