#include "toolbar/engine/providers/usagereporting.h"

#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/writeablehkcu.h"
#include "network/reportingmanager.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/core/seam.h"
#include "runtime/text/datetime.h"
#include "tests/network/httpserver.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/usagereportingactions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace usagereporting_test {

namespace {

using namespace toolbarengine;

// A branding with the toolbar's keys below the test's scratch key, the machine key redirected,
// and the process-wide configuration and manager made afresh for the test.
class UsageReportTest : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        redirect_ = std::make_unique<TRegistryRedirect>(
            UniqueTestKey(), std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE});
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(
            folder_,
            {{"ApplicationCore.ini",
              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" + ValuesKey() +
                  "\"\r\nBrandingID=\"BR42\"\r\n"
                  "BaseToolbarKeyLocation=\"" +
                  ToolbarKey() + "\"\r\nUserToolbarConfigKeyLocation=\"" + key_ + "\\User\"\r\n"}});
        ReleaseIEToolbarReportingManager();
        ReleaseToolbarConfig();
    }
    void TearDown() override
    {
        ReleaseIEToolbarReportingManager();
        ReleaseToolbarConfig();
        redirect_.reset();
        KVOTest::TearDown();
    }

    std::string ToolbarKey() const { return key_ + "\\Toolbar"; }
    std::string StoreKey() const { return ToolbarKey() + "\\SUD"; }

    // Config\ApplicationConfig.ini of the repository folder.
    void WriteApplicationConfig(const std::string& lines)
    {
        CreateDirectoryA((folder_ + "\\Config").c_str(), nullptr);
        WriteFileBytes(folder_ + "\\Config\\ApplicationConfig.ini",
                       "[ApplicationConfig]\r\n" + lines);
    }
    // Reporting on with the three switches, to the loopback server.
    void WriteReportingOn(const TTestHttpServer& server, bool activation = true)
    {
        WriteApplicationConfig(
            "SUDReportingAddress=\"" + server.Url("") +
            "\"\r\nSUDReportingPage=\"report\"\r\nSUDUsageReportingEnabled=\"-1\"\r\n"
            "SUDUserSearchCountReporting=\"-1\"\r\nSUDUserActivationReporting=\"" +
            (activation ? "-1" : "0") + "\"\r\n");
    }
    // The engine's providers, the usage-reporting one among them.
    void StartProviders()
    {
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live.Get(), engine_.Get()), S_OK);
    }
    HRESULT Log(const wchar_t* id, const wchar_t* value = nullptr, bool trigger = true)
    {
        const auto list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), L"Id", rt::Variant(std::wstring(id)));
        if (value != nullptr)
            AddProperty(list.Get(), L"Value", rt::Variant(std::wstring(value)));
        if (!trigger)
            AddProperty(list.Get(), L"TriggerActivation", rt::Variant(false));
        rt::Variant result;
        return engine_->Actions()->ExecuteAction(L"UsageReportLog", list.Get(), result);
    }
    HRESULT Upload(const rt::Variant& delay)
    {
        const auto list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), L"HourDelay", delay);
        rt::Variant result;
        return engine_->Actions()->ExecuteAction(L"UsageReportUpload", list.Get(), result);
    }
    // The report pairs of the store, without the URL around them.
    std::string Store()
    {
        toolbarengine::TReportingManager store;
        store.SetStoreKey(StoreKey());
        store.SetScrambleParameter(ToolbarReportScrambleParameter);
        return store.GetScopeReport("SEARCH");
    }
    // Waits for the upload's end on this thread.
    bool WaitForUpload()
    {
        const auto manager = GetIEToolbarReportingManager();
        return PumpUntil([&] { return !manager->Moniker().Running(); });
    }

    std::unique_ptr<TRegistryRedirect> redirect_;
};

// The request target as sent: the HTTP stack escapes some characters of the query on the wire.
std::string Unescaped(const std::string& target)
{
    std::string text;
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size()) {
            text += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += target[i];
        }
    }
    return text;
}

// The query of a report URL and its check value by the installer's rule.
void ExpectCheckValue(const std::string& url)
{
    const size_t question = url.find('?');
    const size_t check = url.rfind("i=");
    ASSERT_NE(question, std::string::npos);
    ASSERT_NE(check, std::string::npos);
    const std::string query = url.substr(question + 1, check - question - 1);
    EXPECT_EQ(url.substr(check + 2), std::to_string(ReportCheckValue(query))) << url;
}

TEST_F(UsageReportTest, ConfigurationSectionsLieInTheirKeysAndDefaultsDelete)
{
    const auto config = GetToolbarConfig();
    EXPECT_EQ(config, GetToolbarConfig());
    TUserUsageReportConfigSection& user = config->UserUsageReportConfig();
    EXPECT_FALSE(user.UserActivated());
    EXPECT_EQ(user.LastUsageReportUpload(), 0.0);
    user.SetUserActivated(true);
    user.SetLastUsageReportUpload(45000.5);
    DWORD type = 0;
    EXPECT_TRUE(RegistryValue(ToolbarKey(), "UserActivated", &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_TRUE(RegistryValue(ToolbarKey(), "LastUsageReportUpload", &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(user.LastUsageReportUpload(), 45000.5);
    user.SetUserActivated(false);
    EXPECT_FALSE(RegistryValue(ToolbarKey(), "UserActivated"));

    config->UserConfig().SetIsToolbarMovedByUser(true);
    EXPECT_TRUE(RegistryValue(key_ + "\\User", "IsToolbarMovedByUser"));
    config->GlobalUsageReportConfig().SetCampaignID("C7");
    TQPXRegistry machine(HKEY_LOCAL_MACHINE, KEY_READ);
    ASSERT_TRUE(machine.TryOpenKey(ToolbarKey()));
    EXPECT_EQ(machine.ReadString("CampaignID"), "C7");
}

TEST_F(UsageReportTest, MalformedIdsAreReplacedByNewGuids)
{
    const auto config = GetToolbarConfig();
    config->UserUsageReportConfig().SetUserID("not a guid");
    const std::string user = GetUserID();
    EXPECT_NO_THROW(rt::StringToGUID(user));
    EXPECT_EQ(config->UserUsageReportConfig().UserID(), user);
    EXPECT_EQ(GetUserID(), user);

    const std::string kept = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    config->GlobalUsageReportConfig().SetInstallID(kept);
    EXPECT_EQ(GetInstallID(), kept);
    config->GlobalUsageReportConfig().SetInstallID("{0123}");
    EXPECT_NE(GetInstallID(), "{0123}");
}

TEST_F(UsageReportTest, ActivationStateIsValidatedOncePerUser)
{
    const auto config = GetToolbarConfig();
    config->GlobalUsageReportConfig().SetInstallIDMissingAtUpgrade(true);
    config->UserUsageReportConfig().SetUserActivated(true);
    StartProviders();
    EXPECT_FALSE(config->UserUsageReportConfig().UserActivated());
    EXPECT_TRUE(config->UserUsageReportConfig().UserActivatedStateValid());

    // Once valid, a later start leaves the state alone.
    config->UserUsageReportConfig().SetUserActivated(true);
    const auto again = rt::MakeComObject<TUsageReportingActions>(nullptr, nullptr);
    EXPECT_TRUE(config->UserUsageReportConfig().UserActivated());
}

TEST_F(UsageReportTest, StoreTranslatesScramblesAndCounts)
{
    TIEToolbarReportingManager manager;
    const struct {
        const char* name;
        const char* stored;
    } names[] = {{"Machine", "m"},       {"User", "u"},    {"date", "d"},   {"Campaign", "cid"},
                 {"machine", "machine"}, {"DATE", "DATE"}, {"WWEB", "WWEB"}};
    for (const auto& n : names)
        EXPECT_EQ(manager.TranslateValueName(n.name), n.stored);
    EXPECT_EQ(toolbarengine::TReportingManager().TranslateValueName("Machine"), "Machine");

    manager.SetValue("SEARCH", "Machine", "M1");
    manager.TReportingManager::IncrementCounter("SEARCH", "WWEB");
    manager.TReportingManager::IncrementCounter("SEARCH", "WWEB");
    // Names are stored scrambled and in hexadecimal.
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    ASSERT_TRUE(registry.TryOpenKey(StoreKey()));
    rt::TStringList scopes;
    registry.GetKeyNames(scopes);
    ASSERT_EQ(scopes.Count(), 1);
    EXPECT_EQ(
        manager.UnscrambleText(toolbarengine::TReportingManager::HexToText(scopes.Strings(0))),
        "SEARCH");
    EXPECT_NE(scopes.Strings(0), toolbarengine::TReportingManager::TextToHex("SEARCH"));

    std::string report = Store();
    int year = 0, month = 0, day = 0;
    rt::DecodeDate(rt::NowUTC(), year, month, day);
    const std::string today = rt::Format("%.4d%.2d%.2d", {year, month, day});
    for (const std::string& pair :
         {std::string("m=M1&"), std::string("WWEB=2&"), "d=" + today + "&"})
        EXPECT_NE(report.find(pair), std::string::npos) << report;

    // A count that is not a number raises; the scope goes with DeleteScope.
    ASSERT_TRUE(registry.TryOpenKey("\\" + StoreKey() + "\\" + scopes.Strings(0)));
    HKEY scope = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (StoreKey() + "\\" + scopes.Strings(0)).c_str(), 0,
                            KEY_WRITE, &scope),
              0);
    const std::string name =
        toolbarengine::TReportingManager::TextToHex(manager.ScrambleText("WWEB"));
    RegSetValueExA(scope, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(scope);
    EXPECT_THROW(manager.TReportingManager::IncrementCounter("SEARCH", "WWEB"), rt::EConvertError);
    manager.DeleteScope("SEARCH");
    EXPECT_EQ(Store(), "");
}

TEST_F(UsageReportTest, ReportsOfStoresNotWrittenByTheStoreEndWithoutACrash)
{
    TIEToolbarReportingManager manager;
    std::mt19937 random(20261214);
    const auto randomText = [&](size_t length, bool hex) {
        static const char hexDigits[] = "0123456789ABCDEF";
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += hex ? hexDigits[random() % 16] : static_cast<char>(32 + random() % 95);
        return text;
    };
    for (int round = 0; round < 60; ++round) {
        RegDeleteTreeA(HKEY_CURRENT_USER, StoreKey().c_str());
        // A scope key under its coded name or under noise, holding coded and noisy values of
        // several types.
        const std::string scopeName =
            round % 3 == 0
                ? randomText(1 + random() % 12, true)
                : toolbarengine::TReportingManager::TextToHex(manager.ScrambleText("SEARCH"));
        HKEY scope = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, (StoreKey() + "\\" + scopeName).c_str(), &scope),
                  0);
        const int values = static_cast<int>(random() % 6);
        for (int v = 0; v < values; ++v) {
            std::string name;
            switch (random() % 3) {
            case 0:
                name = toolbarengine::TReportingManager::TextToHex(
                    manager.ScrambleText(randomText(1 + random() % 8, false)));
                break;
            case 1:
                name = randomText(1 + random() % 9, true);
                break;
            default:
                name = randomText(1 + random() % 9, false);
                break;
            }
            const std::string data = randomText(random() % 40, false);
            const DWORD type = random() % 4 == 0   ? REG_BINARY
                               : random() % 4 == 0 ? REG_DWORD
                                                   : REG_SZ;
            RegSetValueExA(scope, name.c_str(), 0, type,
                           reinterpret_cast<const BYTE*>(data.c_str()),
                           type == REG_DWORD ? 4 : static_cast<DWORD>(data.size() + 1));
        }
        RegCloseKey(scope);
        EXPECT_NO_THROW(manager.TReportingManager::GetScopeReport("SEARCH"));
        EXPECT_NO_THROW(manager.GetScopeReport("SEARCH"));
        EXPECT_NO_THROW(manager.DeleteScope("SEARCH"));
    }
}

TEST_F(UsageReportTest, FirstUploadOnlyRecordsTheTimeAndLaterOnesWaitForTheDelay)
{
    TTestHttpServer server;
    server.Route("/report", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Respond(200, "ok");
    });
    WriteReportingOn(server);
    StartProviders();
    const auto config = GetToolbarConfig();
    EXPECT_EQ(Upload(rt::Variant(1)), S_FALSE);
    const rt::TDateTime first = config->UserUsageReportConfig().LastUsageReportUpload();
    EXPECT_GT(first, 0);
    EXPECT_EQ(Upload(rt::Variant(1)), S_FALSE);
    // Due for a user who is not activated: nothing is sent.
    config->UserUsageReportConfig().SetLastUsageReportUpload(first - 2.0 / 24);
    EXPECT_EQ(Upload(rt::Variant(1)), S_OK);
    // A delay below 1 means a day.
    EXPECT_EQ(Upload(rt::Variant(0)), S_FALSE);
    PumpFor(200);
    EXPECT_TRUE(server.Requests().empty());

    // The parameter's messages.
    EXPECT_EQ(Upload(rt::Variant(std::wstring(L"soon"))), E_FAIL);
    const auto list = toolbarlib::NewPropertyList();
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"UsageReportUpload", list.Get(), result), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Parameter Delay must be an Integer\n"
                        "trace 0 Parameter Delay is mandatory for action usage report upload\n");
}

TEST_F(UsageReportTest, ActivationReportCarriesSystemAndBrowserFieldsAndReplaysTheQueue)
{
    TTestHttpServer server;
    std::atomic<int> status{500};
    server.Route("/report", [&](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Respond(status, "answer");
    });
    WriteReportingOn(server);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", &key), 0);
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("7.0.5730.11"), 12);
    RegCloseKey(key);
    GetToolbarConfig()->GlobalUsageReportConfig().SetCampaignID("CAMP");
    StartProviders();
    const auto manager = GetIEToolbarReportingManager();

    // The first activating event starts the activation report; it fails, and the events wait.
    EXPECT_EQ(Log(L"WWEB"), S_OK);
    EXPECT_TRUE(manager->ActivationReportPending());
    // While it runs the library must stay loaded (the system holds its callback).
    EXPECT_TRUE(IEToolbarUploadRunning());
    ASSERT_TRUE(WaitForUpload());
    EXPECT_FALSE(IEToolbarUploadRunning());
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string first = Unescaped(server.Requests()[0].target);
    EXPECT_EQ(first.find("/report?v=3.1.0|301002049|BR42|0&bv=7.0.5730.11&u=" +
                         manager->GetUserID() + "&osp=2&osv="),
              0u)
        << first;
    EXPECT_NE(first.find("&m=" + GetInstallID() + "&"), std::string::npos) << first;
    EXPECT_NE(first.find("&cid=CAMP&"), std::string::npos) << first;
    EXPECT_EQ(first.find("bvf="), std::string::npos) << first;
    ExpectCheckValue(first);
    // The failed activation is over: the next event sends it again (with Firefox 1.5 now).
    EXPECT_FALSE(manager->ActivationReportPending());
    EXPECT_FALSE(manager->UserActivated());
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox", &key), 0);
    RegSetValueExA(key, "CurrentVersion", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>("1.5.0.4 (en-US)"), 16);
    RegCloseKey(key);
    status = 200;
    EXPECT_EQ(Log(L"WSHOP", L"shoes"), S_OK);
    ASSERT_TRUE(WaitForUpload());
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(Unescaped(server.Requests()[1].target).find("&bvf=1.5.0.4&u="), std::string::npos);

    // Delivered: the user is activated, the scope was emptied and the queue replayed.
    EXPECT_TRUE(manager->UserActivated());
    EXPECT_TRUE(GetToolbarConfig()->UserUsageReportConfig().UserActivated());
    const std::string store = Store();
    EXPECT_NE(store.find("WWEB=1&"), std::string::npos) << store;
    EXPECT_NE(store.find("WSHOP=shoes&"), std::string::npos) << store;
    EXPECT_EQ(store.find("m="), std::string::npos) << store;
    EXPECT_EQ(manager->Events().Count(), 0);

    // A later report is due after the delay and carries no system or browser fields.
    GetToolbarConfig()->UserUsageReportConfig().SetLastUsageReportUpload(rt::Now() - 2);
    EXPECT_EQ(Upload(rt::Variant(24)), S_OK);
    ASSERT_TRUE(WaitForUpload());
    ASSERT_EQ(server.Requests().size(), 3u);
    const std::string later = Unescaped(server.Requests()[2].target);
    for (const char* field : {"osp=", "osv=", "bv=", "bvf="})
        EXPECT_EQ(later.find(field), std::string::npos) << later;
    EXPECT_NE(later.find("WWEB=1&"), std::string::npos) << later;
    ExpectCheckValue(later);
    EXPECT_EQ(Store(), "");

    // A failed upload keeps the counts and still sets the time.
    status = 500;
    EXPECT_EQ(Log(L"WWEB"), S_OK);
    GetToolbarConfig()->UserUsageReportConfig().SetLastUsageReportUpload(rt::Now() - 2);
    EXPECT_EQ(Upload(rt::Variant(24)), S_OK);
    ASSERT_TRUE(WaitForUpload());
    EXPECT_NE(Store().find("WWEB=1&"), std::string::npos);
    EXPECT_GT(GetToolbarConfig()->UserUsageReportConfig().LastUsageReportUpload(),
              rt::Now() - 0.01);
}

TEST_F(UsageReportTest, LogCountsEmptyValuesAndStoresOthers)
{
    TTestHttpServer server;
    WriteReportingOn(server, false);
    StartProviders();
    EXPECT_EQ(Log(L"WWEB"), S_OK);
    EXPECT_EQ(Log(L"WWEB", L""), S_OK);
    EXPECT_EQ(Log(L"Query", L"shoes", false), S_OK);
    const std::string store = Store();
    EXPECT_NE(store.find("WWEB=2&"), std::string::npos) << store;
    EXPECT_NE(store.find("Query=shoes&"), std::string::npos) << store;

    const auto list = toolbarlib::NewPropertyList();
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"UsageReportLog", list.Get(), result), E_FAIL);
    AddProperty(list.Get(), L"Id", rt::Variant(4));
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"UsageReportLog", list.Get(), result), E_FAIL);
    EXPECT_EQ(Log(L""), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Parameter Id is mandatory for action usage report\n"
                        "trace 0 Parameter ID must be a string for action usage report\n"
                        "trace 0 Parameter ID cannot be empty\n");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UsageReportTest, WithoutSettingsOrWithAMissingSwitchNothingIsLogged)
{
    // No ApplicationConfig.ini: every switch stays off.
    StartProviders();
    EXPECT_EQ(Log(L"WWEB"), S_OK);
    EXPECT_EQ(Store(), "");
    EXPECT_FALSE(GetIEToolbarReportingManager()->UsageReportingEnabled);

    // A missing switch reads False, not the one read before it.
    WriteApplicationConfig(
        "SUDUsageReportingEnabled=\"-1\"\r\nSUDUserActivationReporting=\"-1\"\r\n");
    const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    LoadUsageReportingSettings(live.Get());
    const auto manager = GetIEToolbarReportingManager();
    EXPECT_TRUE(manager->UsageReportingEnabled);
    EXPECT_TRUE(manager->UserActivationReporting);
    EXPECT_FALSE(manager->UserSearchCountReporting);
    EXPECT_EQ(manager->ContentVersion, "0");
}

// The protected-mode key of the test: a scratch key below HKEY_CURRENT_USER.
std::string protectedPath;
HRESULT WINAPI ProtectedKey(HKEY* key)
{
    return RegCreateKeyA(HKEY_CURRENT_USER, protectedPath.c_str(), key) == 0 ? S_OK : E_FAIL;
}

TEST_F(UsageReportTest, ProtectedModeImportCopiesEarlierDataOnce)
{
    protectedPath = key_ + "\\Protected";
    const auto protectedMode = rt::ScopedSeam(SetIEGetWriteableHKCUHook, ProtectedKey);
    const std::string sid = GetCurrentUserSidString();
    ASSERT_FALSE(sid.empty());
    // Data outside protected mode: the store and a value of the toolbar key, and the browser's
    // virtualised copy of the user's key.
    WriteRegistry(StoreKey() + "\\SCOPE", "count", REG_SZ, "3");
    WriteRegistry(ToolbarKey(), "UserID", REG_SZ, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    const std::string virtualized =
        "Software\\Microsoft\\Internet Explorer\\InternetRegistry\\REGISTRY\\USER\\" + sid + "\\" +
        ToolbarKey();
    WriteRegistry(virtualized + "\\SUD\\OTHER\\DEEP", "x", REG_SZ, "1");
    WriteRegistry(virtualized, "CampaignID", REG_SZ, "V");

    StartProviders();
    const std::string target = protectedPath + "\\" + ToolbarKey();
    EXPECT_TRUE(RegistryValue(target + "\\SUD\\SCOPE", "count"));
    EXPECT_TRUE(RegistryValue(target, "UserID"));
    EXPECT_TRUE(RegistryValue(target + "\\SUD\\OTHER\\DEEP", "x"));
    EXPECT_TRUE(RegistryValue(target, "CampaignID"));
    // The usage state lives in the protected-mode key now, and so does the done flag.
    EXPECT_TRUE(RegistryValue(target, "VistaUsageDataImportDone"));
    EXPECT_EQ(GetIEToolbarReportingManager()->GetUserID(),
              "{01234567-89AB-CDEF-0123-456789ABCDEF}");

    // Done once: later data is not copied again.
    WriteRegistry(ToolbarKey(), "Later", REG_SZ, "1");
    ImportProtectedModeUsageData();
    EXPECT_FALSE(RegistryValue(target, "Later"));
}

TEST_F(UsageReportTest, RegistryErrorsEndTheImportButNotTheToolbar)
{
    // A protected-mode key that was deleted under its handle: every write to it fails.
    protectedPath = key_ + "\\Protected";
    const auto protectedMode = rt::ScopedSeam(SetIEGetWriteableHKCUHook, [](HKEY* key) -> HRESULT {
        if (RegCreateKeyA(HKEY_CURRENT_USER, protectedPath.c_str(), key) != 0)
            return E_FAIL;
        RegDeleteTreeA(HKEY_CURRENT_USER, protectedPath.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, protectedPath.c_str());
        return S_OK;
    });
    WriteRegistry(ToolbarKey(), "UserID", REG_SZ, "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    StartProviders();
    EXPECT_NE(Traces().find("trace 1 Importing the protected-mode usage data failed"),
              std::string::npos)
        << Traces();
    // The provider is there.
    EXPECT_TRUE(engine_->Actions()->IsActionRegistered(L"UsageReportLog"));
}

TEST_F(UsageReportTest, TwoThreadsAskingAtOnceShareOneManager)
{
    std::shared_ptr<TIEToolbarReportingManager> first, second;
    std::thread a([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        first = GetIEToolbarReportingManager();
        CoUninitialize();
    });
    std::thread b([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        second = GetIEToolbarReportingManager();
        CoUninitialize();
    });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, GetIEToolbarReportingManager());
}

} // namespace

} // namespace usagereporting_test
