#include "foundation/system/writeablehkcu.h"
#include "runtime/core/seam.h"
#include "runtime/persistence/propstream.h"
#include "runtime/streams/stream.h"
#include "runtime/text/datetime.h"
#include "tests/toolbar/engine/valuetestsupport.h"
#include "toolbar/lib/properties/propertystream.h"

#include <gtest/gtest.h>

namespace valuemanager_test {

namespace {

using namespace toolbarengine;
using Log = std::shared_ptr<std::vector<std::string>>;

rt::Variant Get(TValueManager* manager, const std::wstring& name, HRESULT* answer = nullptr)
{
    rt::Variant value;
    const HRESULT result = manager->GetValue(name, value);
    if (answer != nullptr)
        *answer = result;
    return value;
}

struct TParam {
    std::wstring name;
    rt::Variant value;
};

HRESULT RunAction(TValueManager* manager, const std::wstring& action,
                  const std::vector<TParam>& params, rt::Variant* result = nullptr)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
    for (const TParam& param : params)
        list->Add(rt::TBStr(param.name).Get(), param.value.ToRaw());
    VARIANT raw;
    VariantInit(&raw);
    const HRESULT answer = manager->ExecuteAction(rt::TBStr(action).Get(), list.Get(), &raw);
    rt::Variant value = rt::Variant::Attach(raw);
    if (result != nullptr)
        *result = value;
    return answer;
}

std::string StoredForm(const rt::Variant& value)
{
    rt::TMemoryStream stream;
    rt::TWriter writer(stream);
    toolbarlib::WritePropertyVariant(writer, value);
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

TEST_F(ValueTest, ChangesAreReportedOnlyWhenTypeOrValueDiffers)
{
    auto manager = NewManager();
    auto log = std::make_shared<std::vector<std::string>>();
    manager->SetValueChangeListener(rt::MakeComObject<TRecordingListener>("p", log).Get());
    EXPECT_EQ(manager->SetValue(L"Count", rt::Variant(5), 0, false), S_OK);
    EXPECT_EQ(manager->SetValue(L"Count", rt::Variant(5), 0, false), S_OK);
    EXPECT_EQ(manager->SetValue(L"Count", rt::Variant(L"5"), 0, false), S_OK);
    EXPECT_EQ(*log, (std::vector<std::string>{"p:Count=->5", "p:Count=5->5"}));
    EXPECT_EQ(Get(manager.Get(), L"count").VType(), rt::varOleStr);
    // Names are matched ignoring case.
    EXPECT_EQ(manager->SetValue(L"COUNT", rt::Variant(L"5"), 0, false), S_OK);
    EXPECT_EQ(log->size(), 2u);
}

TEST_F(ValueTest, PersistedKindsSurviveANewManager)
{
    const std::vector<std::pair<std::wstring, rt::Variant>> cases = {
        {L"Integer", rt::Variant(-42)},
        {L"Boolean", rt::Variant(true)},
        {L"Text", rt::Variant(L"caf\u00e9 \u4e2d")},
        {L"Date", rt::VarFromDateTime(45000.25)},
        // Stored and read back, but not counted as present: the lookup hands them out with
        // S_FALSE.
        {L"Double", rt::Variant(2.5)},
        {L"Int64", rt::Variant(1234567890123LL)},
    };
    {
        auto manager = NewManager();
        for (const auto& [name, value] : cases)
            EXPECT_EQ(manager->SetValue(name, value, 0, true), S_OK);
    }
    auto manager = NewManager();
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(rt::TBStr(name).ToString());
        DWORD type = 0;
        EXPECT_TRUE(RegistryValue(ValuesKey(), rt::TBStr(name).ToString(), &type));
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        HRESULT answer = E_FAIL;
        const rt::Variant read = Get(manager.Get(), name, &answer);
        const bool present = name != L"Double" && name != L"Int64";
        EXPECT_EQ(answer, present ? S_OK : S_FALSE);
        // Integers come back in the smallest integer type that holds them.
        if (name != L"Integer") {
            EXPECT_EQ(read.VType(), value.VType());
        }
        EXPECT_TRUE(read == value);
    }
    // A value without a stored form is traced and removes what was stored.
    EXPECT_EQ(manager->SetValue(L"Integer", rt::Variant(), 0, true), S_OK);
    EXPECT_FALSE(RegistryValue(ValuesKey(), "Integer"));
    EXPECT_NE(Traces().find("trace 0 Unsupported variant to persist."), std::string::npos);
}

TEST_F(ValueTest, StoreIsReadOnFirstLookup)
{
    WriteRegistry(ValuesKey(), "Binary", REG_BINARY, StoredForm(rt::Variant(L"from store")));
    WriteRegistry(ValuesKey(), "ByHand", REG_SZ, std::string("set by hand", 12));
    WriteRegistry(ValuesKey(), "EmptyText", REG_SZ, std::string("", 1));
    WriteRegistry(ValuesKey(), "Broken", REG_BINARY, std::string("\x11\x02", 2));
    auto manager = NewManager();
    HRESULT answer = E_FAIL;
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"Binary", &answer)), "from store");
    EXPECT_EQ(answer, S_OK);
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"ByHand", &answer)), "set by hand");
    EXPECT_EQ(answer, S_OK);
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"EmptyText", &answer)), "");
    EXPECT_EQ(answer, S_FALSE);
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"Broken", &answer)), "");
    EXPECT_EQ(answer, S_FALSE);
    EXPECT_NE(Traces().find("Broken cannot be read"), std::string::npos);
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"Missing", &answer)), "");
    EXPECT_EQ(answer, S_FALSE);
    // Once loaded, the value lives in memory: removing it from the store changes nothing.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, ValuesKey().c_str(), "Binary");
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"Binary", &answer)), "from store");
}

TEST_F(ValueTest, PolicyManagedNamesCannotChange)
{
    WriteBranding(false);
    WriteRegistry(PolicyKey(), "Managed", REG_SZ, std::string("admin", 6));
    WriteRegistry(ValuesKey(), "Managed", REG_BINARY, StoredForm(rt::Variant(L"user copy")));
    auto manager = NewManager();
    auto log = std::make_shared<std::vector<std::string>>();
    manager->AddValueChangeListener(rt::MakeComObject<TRecordingListener>("l", log).Get());
    EXPECT_TRUE(manager->IsValueManaged(L"Managed"));
    EXPECT_FALSE(manager->IsValueManaged(L"Free"));
    EXPECT_EQ(manager->SetValue(L"Managed", rt::Variant(L"x"), 0, true), S_FALSE);
    EXPECT_EQ(manager->AddValue(L"Managed", rt::Variant(L"x"), 5, 0, true), S_FALSE);
    EXPECT_EQ(manager->ClearValue(L"Managed"), S_FALSE);
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(RegistryValue(ValuesKey(), "Managed"));
    rt::Variant result;
    EXPECT_EQ(RunAction(manager.Get(), L"IsValueManaged", {{L"ValueName", rt::Variant(L"Managed")}},
                        &result),
              S_OK);
    EXPECT_TRUE(result.AsBoolean());

    // With policy off nothing is managed.
    manager = nullptr;
    WriteBranding(true);
    manager = NewManager();
    EXPECT_FALSE(manager->IsValueManaged(L"Managed"));
    EXPECT_EQ(manager->SetValue(L"Managed", rt::Variant(L"x"), 0, false), S_OK);
}

HKEY protectedRoot = nullptr;
HRESULT WINAPI ProtectedModeRoot(HKEY* key)
{
    return RegOpenKeyExA(protectedRoot, nullptr, 0, KEY_ALL_ACCESS, key) == 0 ? S_OK : E_FAIL;
}

TEST_F(ValueTest, PolicyStackWritesBelowTheProtectedModeRoot)
{
    const std::string low = key_ + "\\Low";
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, low.c_str(), &protectedRoot), 0);
    const auto protectedMode = rt::ScopedSeam(SetIEGetWriteableHKCUHook, &ProtectedModeRoot);
    WriteBranding(false);
    {
        auto manager = NewManager();
        EXPECT_EQ(manager->SetValue(L"Where", rt::Variant(1), 0, true), S_OK);
    }
    // With policy off the stack stays on HKEY_CURRENT_USER whatever the browser answers.
    WriteBranding(true);
    {
        auto manager = NewManager();
        EXPECT_EQ(manager->SetValue(L"Plain", rt::Variant(1), 0, true), S_OK);
    }
    RegCloseKey(protectedRoot);
    EXPECT_TRUE(RegistryValue(low + "\\" + ValuesKey(), "Where"));
    EXPECT_FALSE(RegistryValue(ValuesKey(), "Where"));
    EXPECT_TRUE(RegistryValue(ValuesKey(), "Plain"));
}

TEST_F(ValueTest, AddValueKeepsARecentList)
{
    struct Case {
        const char* title;
        const wchar_t* current; // nullptr: absent
        const wchar_t* item;
        int maxCount;
        const char* expected;
    };
    const Case cases[] = {
        {"existing item moves last", L"a,b,c", L"B", 3, "a,c,B"},
        {"oldest dropped", L"a,b,c", L"d", 3, "b,c,d"},
        {"no maximum empties", L"a,b,c", L"d", 0, ""},
        {"absent, item with space", nullptr, L"x y", 3, "\"x y\""},
        {"absent ignores maximum", nullptr, L"z", 0, "z"},
        {"quoted items read back", L"\"p q\",\"r\"\"s\"", L"t", 5, "\"p q\",\"r\"\"s\",t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RegDeleteTreeA(HKEY_CURRENT_USER, ValuesKey().c_str());
        auto manager = NewManager();
        auto log = std::make_shared<std::vector<std::string>>();
        if (c.current != nullptr)
            manager->SetValue(L"List", rt::Variant(c.current), 0, false);
        manager->SetValueChangeListener(rt::MakeComObject<TRecordingListener>("p", log).Get());
        EXPECT_EQ(manager->AddValue(L"List", rt::Variant(c.item), c.maxCount, 0, true), S_OK);
        EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"List")), c.expected);
        ASSERT_EQ(log->size(), 1u);
        EXPECT_EQ(log->front(),
                  std::string("p:List=") +
                      (c.current ? rt::TBStr(std::wstring(c.current)).ToString() : "") + "->" +
                      c.expected);
        manager = nullptr;
        auto reread = NewManager();
        EXPECT_EQ(rt::VarToStr(Get(reread.Get(), L"List")), c.expected);
    }
}

TEST_F(ValueTest, ActionsCheckTheirParameters)
{
    auto manager = NewManager();
    struct Case {
        const wchar_t* action;
        std::vector<TParam> params;
        HRESULT answer;
        const char* trace; // nullptr: none expected
    };
    const Case cases[] = {
        {L"SetValue",
         {{L"Persist", rt::Variant(true)}, {L"BroadcastLevel", rt::Variant(L"All")}},
         E_FAIL,
         "trace 0 Missing mandatory parameters for action SetValue.\n"},
        {L"SetValue", {{L"A", rt::Variant(1)}, {L"B", rt::Variant(L"two")}}, S_OK, nullptr},
        {L"GetValue", {}, E_FAIL, "trace 0 Missing mandatory parameters for action GetValue.\n"},
        {L"GetValue",
         {{L"ValueName", rt::Variant(static_cast<IUnknown*>(toolbarlib::NewPropertyList().Get()))}},
         E_FAIL,
         "trace 0 Invalid parameters type for action GetValue\n"},
        {L"ClearValue",
         {},
         E_FAIL,
         "trace 0 Missing mandatory parameters for action ClearValue.\n"},
        {L"IsValueManaged",
         {},
         E_FAIL,
         "trace 0 Missing mandatory parameters for action IsValueManaged.\n"},
        {L"AddValue",
         {{L"ValueName", rt::Variant(L"L")}},
         E_FAIL,
         "trace 0 Invalid parameters type for action AddValue\n"},
        {L"AddValue",
         {{L"ValueName", rt::Variant(L"L")}, {L"Value", rt::Variant(L"i")}},
         S_OK,
         nullptr},
        {L"Teleport", {}, E_FAIL, "trace 0 Unknown action name.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::TBStr(std::wstring(c.action)).ToString());
        const size_t before = Traces().size();
        EXPECT_EQ(RunAction(manager.Get(), c.action, c.params), c.answer);
        const std::string traced = Traces().substr(before);
        if (c.trace != nullptr)
            EXPECT_EQ(traced, c.trace);
        else
            EXPECT_EQ(traced, "");
    }
    rt::Variant result;
    EXPECT_EQ(RunAction(manager.Get(), L"GetValue", {{L"ValueName", rt::Variant(L"b")}}, &result),
              S_OK);
    EXPECT_EQ(rt::VarToStr(result), "two");
    EXPECT_EQ(
        RunAction(manager.Get(), L"GetValue", {{L"ValueName", rt::Variant(L"nothing")}}, &result),
        S_FALSE);
    EXPECT_EQ(RunAction(manager.Get(), L"Now", {}, &result), S_OK);
    EXPECT_EQ(result.VType(), rt::varDate);
    EXPECT_NEAR(result.AsDouble(), rt::Now(), 1.0 / 24);
    // Persist is read as a Boolean.
    EXPECT_EQ(RunAction(manager.Get(), L"SetValue",
                        {{L"Kept", rt::Variant(L"v")}, {L"persist", rt::Variant(L"True")}}),
              S_OK);
    EXPECT_TRUE(RegistryValue(ValuesKey(), "Kept"));
    BSTR names = SysAllocString(L"First");
    EXPECT_EQ(manager->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"First,SetValue,GetValue,AddValue,ClearValue,IsValueManaged,Now");
    SysFreeString(names);
}

TEST_F(ValueTest, ListenersAreCalledInOrderAndSurviveExceptions)
{
    auto manager = NewManager();
    auto log = std::make_shared<std::vector<std::string>>();
    auto first = rt::MakeComObject<TRecordingListener>("first", log, true);
    auto second = rt::MakeComObject<TRecordingListener>("second", log);
    manager->AddValueChangeListener(first.Get());
    manager->AddValueChangeListener(second.Get());
    manager->SetValueChangeListener(rt::MakeComObject<TRecordingListener>("primary", log).Get());
    manager->SetValue(L"V", rt::Variant(1), 0, false);
    EXPECT_EQ(*log, (std::vector<std::string>{"primary:V=->1", "first:V=->1", "second:V=->1"}));
    EXPECT_NE(Traces().find("trace 1 Exception while calling handle value change. AName: V"),
              std::string::npos);

    // Notifications off: changes are kept quietly, but clearing is always reported.
    log->clear();
    manager->SetNotificationsEnabled(false);
    EXPECT_FALSE(manager->GetNotificationsEnabled());
    manager->SetValue(L"V", rt::Variant(2), 0, true);
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(RegistryValue(ValuesKey(), "V"));
    EXPECT_EQ(manager->ClearValue(L"V"), S_OK);
    EXPECT_EQ(log->size(), 3u);
    EXPECT_EQ(log->front(), "primary:V=->");
    EXPECT_FALSE(RegistryValue(ValuesKey(), "V"));
    HRESULT answer = S_OK;
    Get(manager.Get(), L"V", &answer);
    EXPECT_EQ(answer, S_FALSE);

    EXPECT_EQ(manager->RemoveValueChangeListener(second.Get()), S_OK);
    EXPECT_EQ(manager->RemoveValueChangeListener(second.Get()), S_FALSE);
}

TEST_F(ValueTest, StoreWriteFailureAnswersFailAndKeepsTheValue)
{
    // A key name longer than the registry allows cannot be created.
    auto manager = rt::MakeComObject<TValueManager>(key_ + "\\" + std::string(300, 'k'), "", "");
    auto log = std::make_shared<std::vector<std::string>>();
    manager->SetValueChangeListener(rt::MakeComObject<TRecordingListener>("p", log).Get());
    EXPECT_EQ(manager->SetValue(L"Lost", rt::Variant(L"v"), 0, true), E_FAIL);
    EXPECT_EQ(rt::VarToStr(Get(manager.Get(), L"Lost")), "v");
    EXPECT_EQ(log->size(), 1u);
    EXPECT_NE(Traces().find("trace 1 The value Lost could not be written"), std::string::npos);
}

} // namespace

}  // namespace valuemanager_test
