#include "toolbar/engine/system/softwareupdater.h"

#include "network/repository/xmldom.h"
#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace softwareupdater_test {

namespace {

using namespace toolbarengine;

// test_toolbar_engine.rdl beside the test program gives it this build number.
constexpr int32_t kBuild = 301002049;

std::string
UpgradeInfo(const std::string& range, const std::string& notifications,
            const std::string& locations = "UPDATE_PAGE_LOCATION=\"http://example.com/update\" "
                                           "UPDATE_FILE_LOCATION=\"http://example.com/setup.exe\"")
{
    return "<?xml version=\"1.0\"?>\r\n<Software_Update>\r\n  <UPDATE NAME=\"Toolbar 3\" "
           "VERSION=\"3\" " +
           range + " " + locations + ">\r\n    <NOTIFICATIONTYPES>" + notifications +
           "</NOTIFICATIONTYPES>\r\n  </UPDATE>\r\n  <UPDATE NAME=\"second\"/>\r\n"
           "</Software_Update>\r\n";
}

std::string Range(int64_t low, int64_t high)
{
    std::string text = "MIN_BUILD_VERSION=\"" + std::to_string(low) + "\"";
    if (high >= 0)
        text += " MAX_BUILD_VERSION=\"" + std::to_string(high) + "\"";
    return text;
}

class SoftwareUpdate : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        mutexName_ = "UpdateMutex" + brandingId_;
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(folder_,
                            {{"ApplicationCore.ini",
                              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                  ValuesKey() + "\"\r\nBrandingID=\"" + brandingId_ +
                                  "\"\r\nInstallUpdateMutexName=\"" + mutexName_ + "\"\r\n"}});
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    }
    void TearDown() override
    {
        if (manager_)
            manager_->Finalize();
        manager_.Reset();
        KVOTest::TearDown();
    }
    // A system control "Updater" over the file (none when the text is empty).
    void Start(const std::string& upgradeInfo)
    {
        DeleteFileA((folder_ + "\\UpgradeInfo.xml").c_str());
        if (!upgradeInfo.empty())
            WriteFileBytes(folder_ + "\\UpgradeInfo.xml", upgradeInfo);
        if (manager_)
            manager_->Finalize();
        config_ =
            LoadConfig(R"(<CONFIG><SYSTEMCONTROL TYPE="SoftwareUpdater" ID="Updater"/></CONFIG>)");
        manager_ = rt::MakeComObject<TSystemControlManager>();
        ASSERT_EQ(manager_->Initialize(engine_.Get(), config_->GetSystemControls().Get(),
                                       engine_.Get(), live_.Get()),
                  S_OK);
        ASSERT_EQ(manager_->Controls().size(), 1u);
    }
    // "answer|result" of the check.
    std::string Check()
    {
        rt::Variant result;
        const HRESULT answer =
            engine_->Actions()->ExecuteAction(L"Updater.CheckForSoftwareUpdate", nullptr, result);
        return (answer == S_OK ? "S_OK|" : "failed|") + TScriptedActions::Text(result);
    }
    std::string Value(const wchar_t* name)
    {
        rt::Variant value;
        engine_->Values()->GetValue(name, value);
        return TScriptedActions::Text(value);
    }

    std::string mutexName_;
    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<IKVOConfigDefinition> config_;
    rt::ComPtr<TSystemControlManager> manager_;
};

TEST_F(SoftwareUpdate, RunningBuildMustLieInTheRange)
{
    ASSERT_EQ(RunningBuildNumber(), kBuild);
    struct TCase {
        int64_t low, high; // high -1: no MAX_BUILD_VERSION
        bool available;
    };
    const TCase cases[] = {
        {kBuild - 50, kBuild + 50, true},  {kBuild, kBuild, true},
        {kBuild + 1, kBuild + 100, false}, {kBuild - 100, kBuild - 1, false},
        {kBuild - 50, -1, false},
    };
    for (const TCase& c : cases) {
        Start(UpgradeInfo(Range(c.low, c.high), ""));
        EXPECT_EQ(Check(), c.available ? "S_OK|True:Boolean" : "S_OK|False:Boolean")
            << c.low << ".." << c.high;
    }
}

TEST_F(SoftwareUpdate, CheckPublishesTheDescription)
{
    Start(UpgradeInfo(Range(kBuild - 1, kBuild + 1),
                      "<NOTIFICATIONTYPE NAME=\"BrowserButton\"/><NOTIFICATIONTYPE/>"
                      "<OTHER NAME=\"Ignored\"/>"));
    EXPECT_EQ(Check(), "S_OK|True:Boolean");
    EXPECT_EQ(Value(L"Updater.UpdatePageLocation"), "http://example.com/update:OleStr");
    EXPECT_EQ(Value(L"Updater.UpdateFileLocation"), "http://example.com/setup.exe:OleStr");
    EXPECT_EQ(Value(L"Updater.UpdateName"), "Toolbar 3:OleStr");
    EXPECT_EQ(Value(L"UpdateAvailable"), "-1:OleStr");
    EXPECT_EQ(Value(L"Updater.Notifications.BrowserButton"), "True:Boolean");
    EXPECT_EQ(Value(L"Updater.Notifications.BrowserPopup"), "False:Boolean");
    EXPECT_EQ(Value(L"Updater.Notifications.Ignored"), ":OleStr");
    const auto* control = static_cast<TSoftwareUpdaterControl*>(manager_->Controls()[0].Get());
    EXPECT_EQ(control->Updater()->GetNotificationCount(), 1);
    EXPECT_EQ(control->Updater()->GetVersion(), 3);
    EXPECT_TRUE(static_cast<TSoftwareUpdater*>(control->Updater())->Initialized());
}

TEST_F(SoftwareUpdate, WithoutAUsableDescriptionNothingIsOffered)
{
    const std::string cases[] = {
        "",
        "<Software_Update><UPDATE",
        "<OTHER><UPDATE MIN_BUILD_VERSION=\"0\" MAX_BUILD_VERSION=\"2000000000\"/></OTHER>",
        "<Software_Update><NOUPDATE/></Software_Update>",
    };
    for (const std::string& file : cases) {
        Start(file);
        EXPECT_EQ(Check(), "S_OK|False:Boolean") << file;
        EXPECT_EQ(Value(L"UpdateAvailable"), "0:OleStr") << file;
        EXPECT_EQ(Value(L"Updater.UpdatePageLocation"), ":OleStr") << file;
        EXPECT_EQ(Value(L"Updater.UpdateName"), ":OleStr") << file;
        EXPECT_EQ(Value(L"Updater.Notifications.BrowserButton"), "False:Boolean") << file;
    }
    // An incomplete UPDATE is held all the same; a missing or unreadable number reads as -1.
    Start("<SOFTWARE_UPDATE><UPDATE MIN_BUILD_VERSION=\"x\" MAX_BUILD_VERSION=\"2000000000\"/>"
          "</SOFTWARE_UPDATE>");
    const auto* control = static_cast<TSoftwareUpdaterControl*>(manager_->Controls()[0].Get());
    ASSERT_NE(static_cast<TSoftwareUpdater*>(control->Updater())->Description(), nullptr);
    EXPECT_EQ(control->Updater()->GetMinBuildVersion(), -1);
    EXPECT_EQ(control->Updater()->GetVersion(), -1);
    EXPECT_EQ(Check(), "S_OK|True:Boolean");
}

TEST_F(SoftwareUpdate, RunSoftwareUpdateSucceedsAndSaysNothingOfTheFailedUpdate)
{
    rt::Variant result;
    Start("");
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"Updater.RunSoftwareUpdate", nullptr, result),
              S_OK);
    EXPECT_EQ(Traces(), "");

    Start(UpgradeInfo(Range(0, 1), ""));
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"Updater.runsoftwareupdate", nullptr, result),
              S_OK);
    EXPECT_EQ(Traces(), ""); // the update's own failure is not looked at
    // The mutex was released and its handle closed: nothing of it is left.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, mutexName_.c_str()), nullptr);
    const auto* control = static_cast<TSoftwareUpdaterControl*>(manager_->Controls()[0].Get());
    EXPECT_EQ(control->Updater()->RunUpdate(), E_FAIL);

    // While another holds the mutex, nothing runs and nothing is traced.
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
        HANDLE held = CreateMutexA(nullptr, TRUE, mutexName_.c_str());
        SetEvent(taken);
        WaitForSingleObject(done, 10000);
        ReleaseMutex(held);
        CloseHandle(held);
    });
    ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(control->Updater()->RunUpdate(), S_FALSE);
    SetEvent(done);
    holder.join();
    CloseHandle(taken);
    CloseHandle(done);

    // A name outside the control's two, asked of the control itself.
    rt::ComPtr<IActions> actions;
    ASSERT_TRUE(rt::Supports(manager_->Controls()[0].Get(), actions));
    VARIANT raw;
    VariantInit(&raw);
    EXPECT_EQ(actions->ExecuteAction(rt::TBStr(std::wstring_view(L"Install")).Get(), nullptr, &raw),
              E_FAIL);
    EXPECT_NE(Traces().find("trace 0 Unknown SoftwareUpdater action: Install\n"),
              std::string::npos);
}

// The updater and the description are reached through their interfaces, by their GUIDs.
TEST_F(SoftwareUpdate, TheObjectsAnswerTheirInterfaces)
{
    const auto uuid = [](const char* text) { return rt::StringToGUID(text); };
    EXPECT_EQ(__uuidof(ISoftwareUpdater), uuid("{94B4B187-8B3B-41A8-8794-CD860E844C00}"));
    EXPECT_EQ(__uuidof(ISoftwareUpdaterUpdate), uuid("{5401A20E-1000-454A-8EF2-BC179E1F6549}"));
    EXPECT_EQ(__uuidof(ISoftwareUpdaterNotifications),
              uuid("{3ADA53C5-28ED-4FB9-9B08-9EE9952128FD}"));
    EXPECT_EQ(__uuidof(ISoftwareUpdaterNotification),
              uuid("{C3B32012-34BF-4C52-A864-7CBF9B9C1841}"));
    EXPECT_EQ(__uuidof(ISoftwareUpdaterFileBaseObject),
              uuid("{23E2A3AD-2580-4F67-9AB3-D0868EEA7C77}"));
    EXPECT_EQ(__uuidof(TSoftwareUpdateFileContext), uuid("{369191CD-CDD0-4458-9BE0-B8A8983D3AAF}"));

    Start(UpgradeInfo(Range(kBuild - 1, kBuild + 1), "<NOTIFICATIONTYPE NAME=\"BrowserPopup\"/>"
                                                     "<NOTIFICATIONTYPE NAME=\"BrowserButton\"/>"));
    rt::ComPtr<ISoftwareUpdater> updater;
    ASSERT_TRUE(rt::Supports(
        static_cast<TSoftwareUpdaterControl*>(manager_->Controls()[0].Get())->Updater(), updater));
    rt::TBStr text;
    EXPECT_EQ(updater->GetUpdateName(text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"Toolbar 3");
    EXPECT_EQ(updater->GetNotificationName(1, text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"BrowserButton");
    EXPECT_EQ(updater->GetNotificationName(2, text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"");
    BOOL available = FALSE;
    EXPECT_EQ(updater->IsUpdateAvailable(&available), E_FAIL);
    EXPECT_TRUE(available);
    EXPECT_EQ(updater->SetUpdateCallback(nullptr, nullptr), S_OK);

    // The description: the update, its base object and its notification list are one object.
    rt::ComPtr<ISoftwareUpdaterUpdate> update;
    ASSERT_TRUE(rt::Supports(static_cast<TSoftwareUpdater*>(updater.Get())->Description(), update));
    rt::ComPtr<ISoftwareUpdaterFileBaseObject> base;
    EXPECT_TRUE(rt::Supports(update.Get(), base));
    rt::ComPtr<ISoftwareUpdaterNotifications> list;
    ASSERT_EQ(update->GetNotifications(list.GetAddressOf()), S_OK);
    ASSERT_EQ(list->GetCount(), 2);
    rt::ComPtr<ISoftwareUpdaterNotification> notification;
    ASSERT_EQ(list->GetItem(0, notification.GetAddressOf()), S_OK);
    EXPECT_EQ(notification->GetName(text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"BrowserPopup");
    EXPECT_EQ(list->GetItem(2, notification.ReleaseAndGetAddressOf()), E_INVALIDARG);
    EXPECT_EQ(notification.Get(), nullptr);
    EXPECT_EQ(update->GetUpdatePageLocation(text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"http://example.com/update");
    EXPECT_EQ(update->GetMaxBuildVersion(), kBuild + 1);

    // Loading through the base interface: an UPDATE without locations is invalid and says so in
    // the context.
    const rt::ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    VARIANT_BOOL parsed = VARIANT_FALSE;
    document->loadXML(rt::TBStr(std::wstring_view(L"<UPDATE VERSION=\"1\"/>")).Get(), &parsed);
    ASSERT_EQ(parsed, VARIANT_TRUE);
    rt::ComPtr<IXMLDOMElement> element;
    ASSERT_EQ(document->get_documentElement(element.GetAddressOf()), S_OK);
    const auto context = rt::MakeComObject<TSoftwareUpdateFileContext>();
    const auto fresh = rt::MakeComObject<TSoftwareUpdaterUpdate>();
    rt::ComPtr<ISoftwareUpdaterFileBaseObject> loader;
    ASSERT_TRUE(rt::Supports(fresh->GetUnknown(), loader));
    EXPECT_FALSE(loader->Load(element.Get(), context.Get()));
    ASSERT_EQ(context->Messages().size(), 1u);
    EXPECT_NE(context->Messages()[0].find(L"Name and/or Value are missing."), std::wstring::npos);
}

// Generated and mutated description files: each loads or is refused, none crashes.
TEST_F(SoftwareUpdate, RandomDescriptionsNeverRaise)
{
    const std::string seed = UpgradeInfo(Range(1, 2), "<NOTIFICATIONTYPE NAME=\"BrowserPopup\"/>"
                                                      "<NOTIFICATIONTYPE NAME=\"BrowserButton\"/>");
    const std::string pieces[] = {"<",
                                  ">",
                                  "/",
                                  "\"",
                                  "=",
                                  "UPDATE",
                                  " ",
                                  "&amp;",
                                  "<!--",
                                  "-->",
                                  "NAME=\"x\"",
                                  "\r\n",
                                  "\0",
                                  "\xC3\xA9",
                                  "<![CDATA[",
                                  "]]>",
                                  "MAX_BUILD_VERSION=\"9\""};
    std::mt19937 random(6161);
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text = seed;
        for (int edits = 1 + static_cast<int>(random() % 6); edits > 0 && !text.empty(); --edits) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text.erase(at, 1 + random() % 8);
                break;
            case 1:
                text.insert(at, pieces[random() % std::size(pieces)]);
                break;
            default:
                text[at] = static_cast<char>(random() % 256);
            }
        }
        rt::ComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
        stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        const rt::ComPtr<TSoftwareUpdaterUpdate> update = LoadSoftwareUpdate(stream.Get());
        if (update) {
            ++loaded;
            EXPECT_LE(update->GetCount(), 2);
        }
    }
    EXPECT_GT(loaded, 0);
}

} // namespace

}  // namespace softwareupdater_test
