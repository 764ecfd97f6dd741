#include "toolbar/engine/providers/nexoraactions.h"

#include "runtime/text/sysutils.h"
#include "standins/nexoraapp/contract.h"
#include "tests/support.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "toolbar/engine/actionroad/actionmanager.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/properties/propertyconvert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nexoraactions_test {

namespace {

using namespace toolbarengine;

using TParams = std::vector<std::pair<std::wstring, rt::Variant>>;
using TLines = std::vector<std::string>;

// The stand-in application is registered for the program; each test has its own call record.
class DesktopSearch : public EngineTest {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(
            rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName);
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(registration_->Registered());
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        callLog_ = std::string(temp) + "tb_desktopsearch_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                   std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(callLog_.c_str());
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
        control_ = std::make_unique<nexoraapp::TNexoraAppControl>(
            rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName);
    }
    void TearDown() override
    {
        control_.reset();
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        DeleteFileA(callLog_.c_str());
        EngineTest::TearDown();
    }

    HRESULT Run(const wchar_t* name, const TParams& parameters, rt::Variant& result)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [n, value] : parameters)
            AddProperty(list.Get(), n, value);
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer =
            actions_->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), list.Get(), &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    }
    HRESULT Run(const wchar_t* name, const TParams& parameters)
    {
        rt::Variant ignored;
        return Run(name, parameters, ignored);
    }
    TLines Calls() const { return ReadLines(callLog_); }

    static nexoraapp::TNexoraAppRegistration* registration_;
    std::unique_ptr<nexoraapp::TNexoraAppControl> control_;
    std::string callLog_;
    rt::ComPtr<IActions> actions_ = rt::MakeComObject<TNexoraActions>();
};
nexoraapp::TNexoraAppRegistration* DesktopSearch::registration_ = nullptr;

const rt::Variant Search1x(nexoraapp::kSearch1xClassID);
const rt::Variant Search2x(nexoraapp::kSearch2xClassID);
const rt::Variant KernelMenu(nexoraapp::kKernelMenuClassID);

TEST_F(DesktopSearch, NamesAndWorkerThreads)
{
    BSTR names = SysAllocString(L"A");
    EXPECT_EQ(actions_->GetActionNames(&names), S_OK);
    EXPECT_EQ(std::wstring(names),
              L"A,SearchWithNexora1x,SearchWithNexora2x,GetNexoraCategoryMenu");
    SysFreeString(names);
    EXPECT_EQ(actions_->SupportsAsynchronous(nullptr), S_OK);
    EXPECT_EQ(Run(L"Search", {}), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Unknown Nexora action name: Search\n");

    // Through the action manager on one of its worker threads.
    const auto manager = rt::MakeComObject<TActionManager>();
    ASSERT_EQ(manager->Initialize(), S_OK);
    ASSERT_EQ(manager->RegisterActions(actions_.Get()), S_OK);
    const auto list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), L"ClassID", Search1x);
    AddProperty(list.Get(), L"Query", rt::Variant(L"from a worker"));
    rt::Variant result;
    EXPECT_EQ(manager->ExecuteAction(L"searchwithnexora1x", list.Get(), true, L"", false, result),
              S_OK);
    EXPECT_TRUE(PumpUntil([&] { return !Calls().empty(); }, 10000));
    EXPECT_EQ(Calls(), TLines{"INexoraSearch1x.Command(SEARCH from a worker)"});
    manager->Finalize();
}

TEST_F(DesktopSearch, Search1xHandsOverTheCommand)
{
    EXPECT_EQ(Run(L"SearchWithNexora1x", {{L"ClassID", Search1x}, {L"Query", rt::Variant(L"q w")}}),
              S_OK);
    EXPECT_EQ(Run(L"SearchWithNexora1x", {{L"ClassID", Search1x}}), S_OK);
    EXPECT_EQ(Run(L"SearchWithNexora1x", {{L"ClassID", Search1x}, {L"Query", rt::Variant(5)}}),
              S_OK);
    control_->FailCall(1, E_UNEXPECTED); // the answer is not looked at
    EXPECT_EQ(Run(L"SearchWithNexora1x", {{L"ClassID", Search1x}, {L"Query", rt::Variant(L"x")}}),
              S_OK);
    EXPECT_EQ(Calls(),
              (TLines{"INexoraSearch1x.Command(SEARCH q w)", "INexoraSearch1x.Command(SEARCH )",
                      "INexoraSearch1x.Command(SEARCH )",
                      "INexoraSearch1x.Command(SEARCH x) -> failed 0x8000FFFF"}));
    EXPECT_EQ(Traces(), "trace 0 Parameter Query not specified for SearchWithNexora1x action.\n"
                        "trace 0 Parameter Query should be a string for SearchWithNexora1x "
                        "action.\n");
}

TEST_F(DesktopSearch, SearchesWithoutAServerFail)
{
    // A class whose registered server file is gone.
    const std::string gone = "{6C1E7F0A-93B2-4D5E-8A17-2F4B6D8E0C93}";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + gone + "\\InprocServer32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string missing = std::string(NEXORA_STANDINS_BIN) + "\\Deleted.dll";
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                   static_cast<DWORD>(missing.size() + 1));
    RegCloseKey(key);

    const std::string fail1x = "trace 0 SearchDesktop 1x action could not be execute, unable to "
                               "create nexora 1x object\n";
    const std::string fail2x = "trace 0 SearchDesktop 2x action could not be execute, unable to "
                               "create nexora 2x object\n";
    const rt::Variant query(L"q"), category(L"File");
    const struct {
        const wchar_t* action;
        TParams parameters;
        std::string traces;
    } cases[] = {
        {L"SearchWithNexora1x", {{L"Query", query}}, fail1x},
        {L"SearchWithNexora1x", {{L"ClassID", rt::Variant(gone)}, {L"Query", query}}, fail1x},
        // A server without the interface gives no object, silently: only the action's own text.
        {L"SearchWithNexora1x", {{L"ClassID", Search2x}, {L"Query", query}}, fail1x},
        {L"SearchWithNexora2x",
         {{L"ClassID", Search1x}, {L"Query", query}, {L"Category", category}},
         fail2x},
        {L"SearchWithNexora2x",
         {{L"ClassID", rt::Variant(gone)}, {L"Query", query}, {L"Category", category}},
         fail2x},
        {L"SearchWithNexora2x",
         {{L"ClassID", rt::Variant(L"{00000000-0000-0000-0000-00000000ABCD}")},
          {L"Query", query},
          {L"Category", category}},
         fail2x},
        // A malformed class id is no failure of the search actions' own: it reaches the manager.
        {L"SearchWithNexora1x",
         {{L"ClassID", rt::Variant(L"not a class")}, {L"Query", query}},
         "trace 1 An exception has been raised while executing action SearchWithNexora1x: "
         "'not a class' is not a valid GUID value\n"},
        {L"SearchWithNexora2x",
         {{L"ClassID", rt::Variant(L"not a class")}, {L"Query", query}, {L"Category", category}},
         "trace 1 An exception has been raised while executing action SearchWithNexora2x: "
         "'not a class' is not a valid GUID value\n"},
    };
    for (const auto& c : cases) {
        const size_t before = Traces().size();
        EXPECT_EQ(Run(c.action, c.parameters), E_FAIL) << c.traces;
        EXPECT_EQ(WithoutWhere(Traces().substr(before)), c.traces);
    }
    EXPECT_EQ(Calls(), TLines{});
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + gone).c_str());
}

TEST_F(DesktopSearch, Search2xSearchesAndAsksForTheWindow)
{
    EXPECT_EQ(Run(L"SearchWithNexora2x", {{L"ClassID", Search2x},
                                          {L"Query", rt::Variant(L"report")},
                                          {L"Category", rt::Variant(L"Documents")}}),
              S_OK);
    EXPECT_EQ(Run(L"SearchWithNexora2x", {{L"ClassID", Search2x}, {L"Category", rt::Variant(1)}}),
              S_OK);
    control_->FailCall(1, E_FAIL);
    EXPECT_EQ(Run(L"SearchWithNexora2x", {{L"ClassID", Search2x}}), E_FAIL);
    EXPECT_EQ(Calls(),
              (TLines{"INexoraSearch2x.Search(Documents, report)", "INexoraSearch2x.GetWindow",
                      "INexoraSearch2x.Search(, )", "INexoraSearch2x.GetWindow",
                      "INexoraSearch2x.Search(, ) -> failed 0x80004005"}));
    EXPECT_EQ(Traces(),
              "trace 0 Parameter Query not specified for SearchWithNexora2x action.\n"
              "trace 0 Parameter Category for SearchWithNexora2x should be a string.\n"
              "trace 0 Parameter Query not specified for SearchWithNexora2x action.\n"
              "trace 0 Parameter Category not specified for SearchWithNexora2x action.\n"
              "trace 0 SearchDesktop 2x action could not be execute, unable to create nexora 2x "
              "object\n");
    EXPECT_NE(FindWindowW(nexoraapp::kSearchWindowClass, nullptr), nullptr);
}

TEST_F(DesktopSearch, CategoryMenu)
{
    const std::string errorPath = "trace 0 GetNexoraCategoryMenu action could not be execute, "
                                  "unable to create nexora kernel object. Error: ";
    const struct {
        const char* what;
        TParams parameters;
        HRESULT answer;
        std::string menu;
        std::string traces;
    } cases[] = {
        {"types 3",
         {{L"ClassID", KernelMenu}, {L"CategoryTypes", rt::Variant(3)}},
         S_OK,
         "<MENU TYPES=\"3\"/>",
         ""},
        {"types 255",
         {{L"ClassID", KernelMenu}, {L"CategoryTypes", rt::Variant(255)}},
         S_OK,
         "<MENU TYPES=\"255\"/>",
         ""},
        {"no types",
         {{L"ClassID", KernelMenu}},
         S_OK,
         "<MENU TYPES=\"0\"/>",
         "trace 0 CategoryTypes parameter not set for action GetNexoraCategoryMenu\n"},
        {"types 256",
         {{L"ClassID", KernelMenu}, {L"CategoryTypes", rt::Variant(256)}},
         E_FAIL,
         "",
         errorPath + "Range check error\n"},
        {"types -1",
         {{L"ClassID", KernelMenu}, {L"CategoryTypes", rt::Variant(-1)}},
         E_FAIL,
         "",
         errorPath + "Range check error\n"},
        {"no class",
         {{L"CategoryTypes", rt::Variant(1)}},
         E_FAIL,
         "",
         "trace 0 Wrong ClassID for action GetNexoraCategoryMenu.\n"},
        {"malformed class",
         {{L"ClassID", rt::Variant(L"{1234")}, {L"CategoryTypes", rt::Variant(1)}},
         E_FAIL,
         "",
         "trace 0 GetKernelInstance action could not be execute, unable to create nexora kernel "
         "object. Error: '{1234' is not a valid GUID value\n"
         "trace 0 Wrong ClassID for action GetNexoraCategoryMenu.\n"},
    };
    for (const auto& c : cases) {
        const size_t before = Traces().size();
        rt::Variant menu;
        EXPECT_EQ(Run(L"GetNexoraCategoryMenu", c.parameters, menu), c.answer) << c.what;
        EXPECT_EQ(rt::VarToStr(menu), c.menu) << c.what;
        EXPECT_EQ(Traces().substr(before), c.traces) << c.what;
    }
    control_->FailCall(1, E_ACCESSDENIED);
    const size_t before = Traces().size();
    EXPECT_EQ(Run(L"GetNexoraCategoryMenu",
                  {{L"ClassID", KernelMenu}, {L"CategoryTypes", rt::Variant(2)}}),
              E_FAIL);
    EXPECT_EQ(Traces().substr(before, errorPath.size()), errorPath);
    EXPECT_EQ(Calls(), (TLines{"INexoraKernelMenu.GetCategoryMenu(1, 3, 2)",
                               "INexoraKernelMenu.GetCategoryMenu(1, 255, 2)",
                               "INexoraKernelMenu.GetCategoryMenu(1, 0, 2)",
                               "INexoraKernelMenu.GetCategoryMenu(1, 2, 2) -> failed 0x80070005"}));
}

// Bringing the application's window to the front takes the display's focus: this runs alone.
TEST_F(DesktopSearch, Search2xBringsTheWindowToTheFront)
{
    if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
        GTEST_SKIP() << "runs alone as test_toolbar_engine_focus";
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300,
                                 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    PumpFor(100);
    EXPECT_EQ(Run(L"SearchWithNexora2x", {{L"ClassID", Search2x},
                                          {L"Query", rt::Variant(L"q")},
                                          {L"Category", rt::Variant(L"c")}}),
              S_OK);
    EXPECT_TRUE(PumpUntil([] {
        const HWND window = FindWindowW(nexoraapp::kSearchWindowClass, nullptr);
        return window != nullptr && GetForegroundWindow() == window;
    }));
    DestroyWindow(other);
}

} // namespace

}  // namespace nexoraactions_test
