// The setup's calls on the desktop-search application, against the stand-in server of this
// process: what each call reaches, what comes back, and how failures surface.
#include "config/appcomobjects.h"
#include "setup/application/appconfiguration.h"
#include "setup/application/appplugins.h"
#include "setup/application/propertylist.h"
#include "setup/folders/sourcecfglist.h"
#include "setup/application/threadinterface.h"

#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "standins/nexoraapp/contract.h"
#include "tests/setup/standinsuite.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace appconfiguration_test {

namespace {

// What a document source reported: each child's name with its property list. Answers the
// source's questions as the setup does.
class TRecordingCallback final : public rt::TInterfacedObject<IDocumentSourceEnumeratorCallback> {
public:
    HRESULT STDMETHODCALLTYPE IsCancelled(VARIANT_BOOL* Cancelled) override
    {
        *Cancelled = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumerationStarted() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ContentWanted(VARIANT_BOOL* Wanted) override
    {
        *Wanted = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DetailLevel(LONG* Level) override
    {
        *Level = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddItem(BSTR Name, IUnknown* Item) override
    {
        rt::ComPtr<nexoracom::IPropertyList> list;
        if (Item)
            Item->QueryInterface(__uuidof(nexoracom::IPropertyList),
                                 reinterpret_cast<void**>(list.GetAddressOf()));
        items.emplace_back(rt::WideToAnsi(Name ? Name : L""), list);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReportError(BSTR, HRESULT, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReportProgress(BSTR, LONG, LONG, LONG, BSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreatePropertyList(nexoracom::IPropertyList** List) override
    {
        if (failLists)
            return E_OUTOFMEMORY;
        *List = setup::NewPropertyList().Detach();
        return S_OK;
    }

    // "name: property=value, ..." in the list's order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& [name, list] : items) {
            std::string text = name + ":";
            LONG count = 0;
            list->GetCount(&count);
            for (LONG i = 0; i < count; ++i) {
                rt::TBStr property;
                VARIANT value;
                VariantInit(&value);
                list->GetName(i, property.Out());
                list->GetValueAt(i, &value);
                text += " " + property.ToString() + "=" + rt::VarToStr(rt::Variant::Attach(value));
            }
            texts.push_back(text);
        }
        return texts;
    }

    bool cancel = false;
    bool failLists = false;
    std::vector<std::pair<std::string, rt::ComPtr<nexoracom::IPropertyList>>> items;
};

// The stand-in is registered for the whole program and scripted afresh for each test; each test
// has its own call record.
class AppConfigurationTest : public TStandInSuite<::testing::Test> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandInReady(control_));
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        callLog_ = GetTempFolder() + "NexoraSetupTest." + info->name() + "." +
                   std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(callLog_.c_str());
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
        application_ = CreateNexoraObject<INexora>("QuillfenSearch.Kernel");
    }

    void TearDown() override
    {
        application_.Reset();
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        DeleteFileA(callLog_.c_str());
    }

    std::vector<std::string> Calls() const { return ReadLines(callLog_); }
    void ForgetCalls() const { DeleteFileA(callLog_.c_str()); }
    TNexoraConfiguration Configuration() const
    {
        return TNexoraConfiguration::Of(application_.Get());
    }

    rt::TComInitGuard com_;
    nexoraapp::TNexoraAppControl control_{StandInPath()};
    std::string callLog_;
    rt::ComPtr<INexora> application_;
};

TEST_F(AppConfigurationTest, SourcesAreReadChangedSavedAndReloaded)
{
    control_.AddSource(false, L"File", L"C:\\Docs\\", true, 1);
    control_.AddSource(false, L"File|Music", L"C:\\Docs\\", true, 1);
    control_.AddSource(true, L"File", L"C:\\Docs\\", true, 1);
    const TNexoraConfiguration configuration = Configuration();
    const TSourcesConfig sources = configuration.GetSources();
    ASSERT_TRUE(sources.HasPrivateIntf());
    ForgetCalls();

    sources.BeginUpdate();
    sources.AddSource(L"OutlookMail", L"0001\\0002\\", false, 1);
    // A present entry (any case) takes the new Include and Flags.
    sources.AddSource(L"file", L"c:\\docs\\", false, 0);
    sources.RemoveSourceAt(L"FILE|MUSIC", L"C:\\DOCS\\");
    sources.EndUpdate();
    EXPECT_EQ(Entries(sources),
              (std::vector<std::string>{"File|C:\\Docs\\|0|0", "OutlookMail|0001\\0002\\|0|1"}));
    EXPECT_EQ(Entries(configuration.GetMonitoredSources()),
              (std::vector<std::string>{"File|C:\\Docs\\|1|1"}));

    const TSourceConfig found = sources.FindSource(L"OUTLOOKMAIL", L"0001\\0002\\");
    ASSERT_TRUE(found);
    EXPECT_FALSE(found.Include());
    EXPECT_FALSE(sources.FindSource(L"OutlookMail", L"0001\\"));
    sources.RemoveSource(found);
    EXPECT_FALSE(sources.FindSource(L"OutlookMail", L"0001\\0002\\"));

    const std::vector<std::string> changes{
        "Sources.BeginUpdate", "Sources.AddSource(OutlookMail, 0001\\0002\\, False, 1)",
        "Sources.AddSource(file, c:\\docs\\, False, 0)",
        "Sources.RemoveSourceAt(FILE|MUSIC, C:\\DOCS\\)", "Sources.EndUpdate"};
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), changes.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), changes);

    // Saved changes survive a reload, unsaved ones do not.
    configuration.Save();
    sources.RemoveCategory(L"File");
    EXPECT_EQ(sources.Count(), 0);
    configuration.Reload();
    EXPECT_EQ(Entries(sources), (std::vector<std::string>{"File|C:\\Docs\\|0|0"}));
}

TEST_F(AppConfigurationTest, PathsComeBackCompleteAndAreAppended)
{
    // Long, non-ASCII and many: every path arrives whole and in order.
    std::vector<std::wstring> expected;
    expected.push_back(L"C:\\" + std::wstring(2000, L'x') + L"\\");
    expected.push_back(L"C:\\Donn\u00e9es\\\u65e5\u672c\\");
    for (int i = 0; i < 300; ++i)
        expected.push_back(L"D:\\Folder " + std::to_wstring(i) + L"\\");
    for (size_t i = 0; i < expected.size(); ++i)
        control_.AddSource(false, L"File", expected[i].c_str(), true, 1);
    control_.AddSource(false, L"File", L"E:\\Excluded\\", false, 0);
    control_.AddSource(false, L"File|Music", L"F:\\Music\\", true, 1);

    const TSourcesConfig sources = Configuration().GetSources();
    TWideStringList paths;
    paths.Add(L"kept");
    sources.GetPaths(L"file", paths, false);
    ASSERT_EQ(paths.Count(), static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(paths.GetString(0), L"kept");
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(paths.GetString(static_cast<int32_t>(i + 1)), expected[i]) << i;

    TWideStringList all;
    sources.GetPaths(L"File", all, true);
    ASSERT_EQ(all.Count(), static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(all.GetString(all.Count() - 1), L"E:\\Excluded\\");

    TWideStringList none;
    sources.GetPaths(L"OutlookMail", none, true);
    EXPECT_EQ(none.Count(), 0);
}

// The application's own failures and scripted ones raise with the application's result, and a
// failed call changes nothing.
TEST_F(AppConfigurationTest, FailuresRaiseWithTheApplicationsResult)
{
    control_.AddSource(false, L"File", L"C:\\Docs\\", true, 1);
    const TNexoraConfiguration configuration = Configuration();
    const TSourcesConfig sources = configuration.GetSources();

    struct TCase {
        const char* what;
        LONG failingCall; // 0: no scripted fault
        HRESULT scripted;
        std::function<void()> call;
        HRESULT expected;
    };
    const TCase cases[] = {
        {"item outside the list", 0, S_OK, [&] { sources.Item(5); }, E_INVALIDARG},
        {"end without begin", 0, S_OK, [&] { sources.EndRead(); }, E_UNEXPECTED},
        {"empty category", 0, S_OK, [&] { sources.AddSource(L"", L"C:\\", true, 1); },
         E_INVALIDARG},
        {"empty entry", 0, S_OK, [&] { TSourceConfig().Path(); }, E_POINTER},
        {"first call", 1, E_ACCESSDENIED, [&] { sources.AddSource(L"File", L"D:\\", true, 1); },
         E_ACCESSDENIED},
        // Of.GetConfiguration, GetSources, FindSource: the third fails.
        {"third call", 3, RPC_E_DISCONNECTED,
         [&] { Configuration().GetSources().FindSource(L"File", L"C:\\Docs\\"); },
         RPC_E_DISCONNECTED},
        {"save", 1, E_FAIL, [&] { configuration.Save(); }, E_FAIL},
        {"entry's getter", 2, DISP_E_EXCEPTION,
         [&] { sources.FindSource(L"File", L"C:\\Docs\\").Flags(); }, DISP_E_EXCEPTION},
        {"plug-ins", 1, E_OUTOFMEMORY,
         [&] {
             GetDocumentSourcePlugins(
                 CreateNexoraObject<IPluginHelper>("QuillfenSearch.PluginHelper").Get());
         },
         S_OK}, // creating the helper makes no recorded call: the fault hits the listing
    };
    for (const TCase& c : cases) {
        control_.FailCall(c.failingCall, c.scripted);
        const HRESULT expected = c.expected == S_OK ? c.scripted : c.expected;
        EXPECT_EQ(ErrorCodeOf(c.call), expected) << c.what;
        control_.FailCall(0, S_OK);
    }
    EXPECT_EQ(Entries(sources), (std::vector<std::string>{"File|C:\\Docs\\|1|1"}));

    // The record shows which call the fault hit.
    ForgetCalls();
    control_.FailCall(2, E_ACCESSDENIED);
    EXPECT_EQ(ErrorCodeOf([&] { Entries(sources); }), E_ACCESSDENIED);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Sources.Count", "Sources.Item(0) -> failed 0x80070005"}));
}

TEST_F(AppConfigurationTest, SchedulesExtensionsPoliciesAndTheApplicationsCalls)
{
    control_.AddExtension(L".mp4", L"Video");
    control_.BlockFolder(L"C:\\Secret");
    control_.LockSourceType(L"OutlookMail");
    const TNexoraConfiguration configuration = Configuration();
    const TSourcesConfig sources = configuration.GetSources();
    const TRefreshSchedules schedules = configuration.GetRefreshSchedules();
    const TFileExtensionsConfig extensions = configuration.GetFileExtensions();
    ForgetCalls();

    schedules.Clear();
    schedules.SetSchedule(L"File", 4);
    extensions.AddExtension(L".dif", L"Document");
    SetIndexedCategories(application_.Get(), L"File,OutlookMail");
    ApplyConfiguration(application_.Get());
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "IRefreshSchedules.Clear", "IRefreshSchedules.SetSchedule(File, 4, Empty)",
                  "IFileExtensionsConfig.AddExtension(.dif, Document)",
                  "INexora.SetIndexedCategories(File,OutlookMail)", "INexora.ApplyConfiguration"}));

    rt::ComPtr<IFileExtensionInfo> info;
    EXPECT_TRUE(extensions.FindExtension(L".MP4", &info));
    ASSERT_TRUE(info);
    rt::TBStr category;
    EXPECT_EQ(info->Category(category.Out()), S_OK);
    EXPECT_EQ(category.ToWString(), L"Video");
    EXPECT_TRUE(extensions.FindExtension(L".dif"));
    EXPECT_FALSE(extensions.FindExtension(L".xyz", &info));
    EXPECT_FALSE(info);

    EXPECT_TRUE(configuration.IsSourceTypeLocked(L"outlookmail"));
    EXPECT_FALSE(configuration.IsSourceTypeLocked(L"File"));
    const std::pair<const wchar_t*, bool> folders[] = {
        {L"C:\\Secret", true},         {L"c:\\secret\\", true}, {L"C:\\Secret\\Inner\\", true},
        {L"C:\\SecretPlans\\", false}, {L"C:\\", false},        {L"", false}};
    for (const auto& [folder, blocked] : folders)
        EXPECT_EQ(sources.IsFolderBlocked(folder), blocked) << rt::WideToAnsi(folder);
}

TEST_F(AppConfigurationTest, PluginsAndDocumentSourcesReportThroughTheSetupsLists)
{
    control_.AddPlugin(L"File", L"Files", 1, false);
    control_.AddPlugin(L"OutlookMail", L"Outlook", 4);
    control_.AddPlugin(L"ThunderbirdMail", L"Thunderbird", 4, true, false);
    control_.AddFolder({L"OutlookMail", L"", L"0001", L"Personal Folders", -1, 1, 0, -1});
    control_.AddFolder({L"OutlookMail", L"", L"0009", L"Public Folders", -1, 0, 1, 1});
    control_.AddFolder({L"OutlookMail", L"0001", L"00A1", L"Inbox", 1, -1, -1, -1});
    control_.AddFolder({L"OutlookMail", L"0001\\", L"00A2", L"Deleted Items", 14, -1, -1, -1});
    control_.AddFolder({L"OutlookMail", L"0001\\00A1\\", L"00B1", nullptr, -1, -1, -1, -1});
    const rt::ComPtr<IPluginHelper> helper =
        CreateNexoraObject<IPluginHelper>("QuillfenSearch.PluginHelper");
    const TDocumentSourcePlugins plugins = GetDocumentSourcePlugins(helper.Get());

    ASSERT_EQ(plugins.Count(), 3);
    std::vector<std::string> listed;
    for (int32_t i = 0; i < plugins.Count(); ++i) {
        const TDocumentSourcePluginInfo plugin = plugins.Item(i);
        listed.push_back(rt::WideToAnsi(plugin.GetSourceID() + L" " + plugin.GetDisplayName()) +
                         " " + std::to_string(plugin.GetGroup()) +
                         (plugin.OffersDocumentSource() ? " source" : ""));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"File Files 1", "OutlookMail Outlook 4 source",
                                                "ThunderbirdMail Thunderbird 4 source"}));
    EXPECT_FALSE(plugins.Item(0).CreateDocumentSource());
    EXPECT_FALSE(plugins.FindPlugin(L"EudoraMails"));
    EXPECT_FALSE(plugins.FindPlugin(L"thunderbirdmail").CreateDocumentSource().IsAvailable());

    const TDocumentSource outlook = plugins.FindPlugin(L"OUTLOOKMAIL").CreateDocumentSource();
    ASSERT_TRUE(outlook);
    EXPECT_TRUE(outlook.IsAvailable());
    const rt::ComPtr<TRecordingCallback> root = rt::MakeComObject<TRecordingCallback>();
    outlook.EnumerateChildren(L"", root.Get());
    EXPECT_EQ(root->Texts(), (std::vector<std::string>{
                                 "0001: displayname=Personal Folders internal_isdefaultstore=1 "
                                 "internal_ispublicstore=0",
                                 "0009: displayname=Public Folders internal_isdefaultstore=0 "
                                 "internal_isprotected=1 internal_ispublicstore=1"}));
    const rt::ComPtr<TRecordingCallback> store = rt::MakeComObject<TRecordingCallback>();
    outlook.EnumerateChildren(L"0001\\", store.Get());
    EXPECT_EQ(store->Texts(),
              (std::vector<std::string>{"00A1: displayname=Inbox internal_emailfoldertype=1",
                                        "00A2: displayname=Deleted Items "
                                        "internal_emailfoldertype=14"}));
    const rt::ComPtr<TRecordingCallback> inbox = rt::MakeComObject<TRecordingCallback>();
    outlook.EnumerateChildren(L"0001\\00a1\\", inbox.Get());
    EXPECT_EQ(inbox->Texts(), (std::vector<std::string>{"00B1:"}));

    // A cancelled walk reports nothing; a callback that cannot make lists ends it with its error.
    const rt::ComPtr<TRecordingCallback> cancelled = rt::MakeComObject<TRecordingCallback>();
    cancelled->cancel = true;
    outlook.EnumerateChildren(L"", cancelled.Get());
    EXPECT_TRUE(cancelled->items.empty());
    const rt::ComPtr<TRecordingCallback> failing = rt::MakeComObject<TRecordingCallback>();
    failing->failLists = true;
    EXPECT_EQ(ErrorCodeOf([&] { outlook.EnumerateChildren(L"", failing.Get()); }), E_OUTOFMEMORY);
}

// The application object is taken on this thread and used on workers of either apartment.
TEST_F(AppConfigurationTest, WorkerThreadsOfEitherApartmentUseTheSharedObject)
{
    const TThreadShared<INexora> shared(application_.Get());
    ASSERT_TRUE(shared);
    std::vector<std::string> failures(4);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < failures.size(); ++i)
        workers.emplace_back([&shared, &failures, i] {
            rt::TComInitGuard com(i % 2 ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
            try {
                const rt::ComPtr<INexora> application = shared.Get();
                const TSourcesConfig sources =
                    TNexoraConfiguration::Of(application.Get()).GetSources();
                sources.AddSource(L"File", L"W:\\Worker " + std::to_wstring(i) + L"\\", true, 1);
            } catch (const rt::Exception& e) {
                failures[i] = e.Message();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    TWideStringList paths;
    Configuration().GetSources().GetPaths(L"File", paths, true);
    EXPECT_EQ(paths.Count(), 4);

    const TThreadShared<INexora> empty(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.Get());
}

} // namespace

// The folders list's entries: only file entries are loaded, and saving writes back only what
// is the user's.
TEST_F(AppConfigurationTest, FolderEntriesLoadAndSaveOnlyWhatIsTheUsers)
{
    control_.AddSource(false, L"File", L"C:\\Docs\\", true, 1);
    control_.AddSource(false, L"file|music", L"C:\\Docs\\", true, 1);
    control_.AddSource(false, L"OutlookMail", L"0001\\", true, 1);
    control_.AddSource(false, L"File", L"C:\\Hidden\\", true, 5);
    control_.AddSource(false, L"File", L"C:\\Locked\\", true, 0x81);
    control_.AddSource(false, L"File", L"C:\\Kept\\", true, 0x101);
    const TNexoraConfiguration configuration = Configuration();
    const TSourcesConfig sources = configuration.GetSources();
    TSourceCfgList list;
    ForgetCalls();
    LoadSourceRecords(sources, list);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(Calls().front(), "Sources.BeginRead");
    EXPECT_EQ(Calls().back(), "Sources.EndRead");

    list.MarkRemoved(L"c:\\docs\\");
    list.AddOrMerge(L"File|Video", L"C:\\New\\", 0x41, true, false);
    list.AddOrMerge(L"File", L"C:\\New\\", 0x41, true, false);
    list.MarkRemoved(L"C:\\Locked\\");
    ForgetCalls();
    SaveSourceRecords(list, configuration.GetSources(), configuration.GetMonitoredSources());
    std::vector<std::string> calls;
    for (const std::string& call : Calls())
        if (call.rfind("Sources.", 0) == 0 || call.rfind("MonitoredSources.", 0) == 0)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "Sources.BeginUpdate",
                         "Sources.RemoveSourceAt(File, C:\\Docs\\)",
                         "MonitoredSources.RemoveSourceAt(File, C:\\Docs\\)",
                         "Sources.AddSource(File, C:\\New\\, True, 65)",
                         "MonitoredSources.AddSource(File, C:\\New\\, True, 65)",
                         "Sources.RemoveSourceAt(file|music, C:\\Docs\\)",
                         "Sources.AddSource(File|Video, C:\\New\\, True, 65)",
                         "Sources.EndUpdate",
                     }));
}

}  // namespace appconfiguration_test
