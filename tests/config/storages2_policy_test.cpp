#include "config/storages/gpostorage.h"
#include "config/storages/memorystorage.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace storages2_policy_test {

namespace {

std::string Bytes(rt::TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}

// A policy key of its own below both roots for every test, removed afterwards. The storage's
// base is a memory storage the test can look into.
class PolicyStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::string("Software\\NexoraTests\\Policies\\") + info->name() + "." +
                std::to_string(GetCurrentProcessId());
        Clear();
    }
    void TearDown() override
    {
        // The shared parents stay: deleting them once empty races with other test programs
        // creating their own keys below them at the same moment.
        Clear();
    }

    void Clear()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, path_.c_str());
    }

    void Set(HKEY root, const std::string& name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const std::wstring wideName = rt::AnsiToWide(name);
        EXPECT_EQ(
            RegSetValueExW(key, wideName.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetDword(HKEY root, const std::string& name, DWORD value)
    {
        Set(root, name, REG_DWORD, &value, sizeof value);
    }
    void SetText(HKEY root, const std::string& name, const std::wstring& text, DWORD type = REG_SZ)
    {
        Set(root, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
    }

    std::unique_ptr<TQPXCachedGPOConfigStorage> MakeStorage()
    {
        base_ = new TMemoryConfigStorageEx;
        return std::make_unique<TQPXCachedGPOConfigStorage>(base_, path_, true);
    }

    std::string path_;
    TMemoryConfigStorageEx* base_ = nullptr; // owned by the storage
};

} // namespace

TEST_F(PolicyStorageTest, MachineOverUserOverBaseEvenAfterWrites)
{
    struct TCase {
        std::optional<DWORD> user;
        std::optional<DWORD> machine;
        int32_t expected;
        bool policy;
    } cases[] = {
        {std::nullopt, 7, 7, true},
        {3, 7, 7, true},
        {3, std::nullopt, 3, true},
        {3, 0, 0, true},
        {std::nullopt, std::nullopt, 9, false},
    };
    for (const TCase& c : cases) {
        Clear();
        if (c.user)
            SetDword(HKEY_CURRENT_USER, "DeskbandItemsPerGroup", *c.user);
        if (c.machine)
            SetDword(HKEY_LOCAL_MACHINE, "DeskbandItemsPerGroup", *c.machine);
        auto storage = MakeStorage();
        const std::string label = "user " + (c.user ? std::to_string(*c.user) : std::string("-")) +
                                  ", machine " +
                                  (c.machine ? std::to_string(*c.machine) : std::string("-"));

        // The user's own setting goes to the base storage and does not beat the policy.
        EXPECT_TRUE(storage->WriteInteger("DeskbandItemsPerGroup", 9)) << label;
        int32_t stored = 0;
        EXPECT_TRUE(base_->ReadInteger("DeskbandItemsPerGroup", stored));
        EXPECT_EQ(stored, 9);

        int32_t value = -1;
        EXPECT_TRUE(storage->ReadInteger("deskbanditemspergroup", value)) << label;
        EXPECT_EQ(value, c.expected) << label;
        bool flag = !c.expected;
        EXPECT_TRUE(storage->ReadBool("DeskbandItemsPerGroup", flag)) << label;
        EXPECT_EQ(flag, c.expected != 0) << label;
        EXPECT_EQ(storage->IsPolicyValue("DeskbandItemsPerGroup"), c.policy) << label;

        // A delete reaches the base only.
        storage->DeleteValue("DeskbandItemsPerGroup");
        EXPECT_FALSE(base_->ReadInteger("DeskbandItemsPerGroup", stored));
        EXPECT_EQ(storage->ReadInteger("DeskbandItemsPerGroup", value), c.policy) << label;
    }
}

// Plain strings are expanded as well as expandable ones.
TEST_F(PolicyStorageTest, StringPoliciesHaveAWideTwinAndAreExpanded)
{
    SetEnvironmentVariableW(L"NEXORA_POLICY_ROOT", L"C:\\Policy \u0416");
    const std::wstring caption = L"Machine \u0416";
    SetText(HKEY_CURRENT_USER, "Caption", L"User");
    SetText(HKEY_LOCAL_MACHINE, "Caption", caption);
    SetText(HKEY_CURRENT_USER, "DataFolder", L"%NEXORA_POLICY_ROOT%\\Data", REG_EXPAND_SZ);
    SetText(HKEY_LOCAL_MACHINE, "CacheFolder", L"%NEXORA_POLICY_ROOT%\\Cache");
    auto storage = MakeStorage();
    base_->WriteString("Caption", "base");
    base_->WriteWideString("Caption", L"base");

    struct TCase {
        const char* name;
        std::wstring expected;
    } cases[] = {
        {"Caption", caption},
        {"DataFolder", L"C:\\Policy \u0416\\Data"},
        {"CacheFolder", L"C:\\Policy \u0416\\Cache"},
    };
    for (const TCase& c : cases) {
        std::string text;
        EXPECT_TRUE(storage->ReadString(c.name, text)) << c.name;
        EXPECT_EQ(text, rt::WideToAnsi(c.expected)) << c.name;
        std::wstring wide;
        EXPECT_TRUE(storage->ReadWideString(c.name, wide)) << c.name;
        EXPECT_EQ(wide, c.expected) << c.name;
        EXPECT_TRUE(storage->IsPolicyValue(c.name)) << c.name;
        int32_t number = -1;
        EXPECT_FALSE(storage->ReadInteger(c.name, number)) << c.name;
    }
    SetEnvironmentVariableW(L"NEXORA_POLICY_ROOT", nullptr);
}

TEST_F(PolicyStorageTest, BinariesComeFromThePolicyAndOtherTypesAreSkipped)
{
    Set(HKEY_LOCAL_MACHINE, "Blob", REG_BINARY, "\x01\x02\x03", 3);
    Set(HKEY_LOCAL_MACHINE, "List", REG_MULTI_SZ, L"a\0b\0", 10);
    auto storage = MakeStorage();
    rt::TMemoryStream bytes;
    bytes.WriteBuffer("xyz", 3);
    storage->WriteBinary("Other", &bytes);
    storage->WriteString("List", "base");

    rt::TMemoryStream policy;
    EXPECT_TRUE(storage->ReadBinary("Blob", policy));
    EXPECT_EQ(Bytes(policy), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(policy.Position(), 0);
    rt::TMemoryStream other;
    EXPECT_TRUE(storage->ReadBinary("Other", other));
    EXPECT_EQ(Bytes(other), "xyz");
    EXPECT_EQ(other.Position(), 0);

    EXPECT_FALSE(storage->IsPolicyValue("List"));
    std::string text;
    EXPECT_TRUE(storage->ReadString("List", text));
    EXPECT_EQ(text, "base");
}

// A policy answers every read of its name: read as another kind than it was stored as, it is not
// found (the section takes its default), and the user's own value under the name stays unseen.
TEST_F(PolicyStorageTest, APolicyOfAnotherKindHidesTheBaseValue)
{
    SetText(HKEY_LOCAL_MACHINE, "DeskbandItemsPerGroup", L"7");
    SetDword(HKEY_LOCAL_MACHINE, "Caption", 1);
    Set(HKEY_CURRENT_USER, "Ratio", REG_BINARY, "\x01\x02", 2);
    SetText(HKEY_CURRENT_USER, "ShowHints", L"1");
    SetDword(HKEY_CURRENT_USER, "Logo", 2);
    auto storage = MakeStorage();
    storage->WriteInteger("DeskbandItemsPerGroup", 9);
    storage->WriteString("Caption", "user");
    storage->WriteFloat("Ratio", 0.5);
    storage->WriteBool("ShowHints", false);
    rt::TMemoryStream bytes;
    bytes.WriteBuffer("xyz", 3);
    storage->WriteBinary("Logo", &bytes);

    int32_t number = -1;
    EXPECT_FALSE(storage->ReadInteger("DeskbandItemsPerGroup", number));
    EXPECT_EQ(number, -1);
    std::string text = "untouched";
    EXPECT_FALSE(storage->ReadString("Caption", text));
    EXPECT_EQ(text, "untouched");
    double ratio = -1;
    EXPECT_FALSE(storage->ReadFloat("Ratio", ratio));
    EXPECT_EQ(ratio, -1);
    bool flag = true;
    EXPECT_FALSE(storage->ReadBool("ShowHints", flag));
    EXPECT_TRUE(flag);
    rt::TMemoryStream read;
    EXPECT_FALSE(storage->ReadBinary("Logo", read));
    EXPECT_EQ(read.Size(), 0);
    for (const char* name : {"DeskbandItemsPerGroup", "Caption", "Ratio", "ShowHints", "Logo"})
        EXPECT_TRUE(storage->IsPolicyValue(name)) << name;
}

// Another program can store malformed data: a text of an odd byte count still reads, and a value
// that cannot be read is left out without hiding the policies listed after it.
TEST_F(PolicyStorageTest, MalformedValuesDoNotHideTheRestOfTheHive)
{
    Set(HKEY_CURRENT_USER, "AOddText", REG_SZ, L"abc", 5);
    Set(HKEY_CURRENT_USER, "BShortDword", REG_DWORD, "\x01\x02", 2);
    SetDword(HKEY_CURRENT_USER, "CLimit", 7);
    SetText(HKEY_CURRENT_USER, "DCaption", L"after");
    auto storage = MakeStorage();
    base_->WriteInteger("BShortDword", 3);

    std::wstring wide;
    EXPECT_TRUE(storage->ReadWideString("AOddText", wide));
    EXPECT_EQ(wide, L"ab"); // whole characters only
    EXPECT_FALSE(storage->IsPolicyValue("BShortDword"));
    int32_t number = 0;
    EXPECT_TRUE(storage->ReadInteger("BShortDword", number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(storage->ReadInteger("CLimit", number));
    EXPECT_EQ(number, 7);
    std::string text;
    EXPECT_TRUE(storage->ReadString("DCaption", text));
    EXPECT_EQ(text, "after");
}

TEST_F(PolicyStorageTest, WithoutPolicyKeysEverythingIsTheBaseStorages)
{
    auto storage = MakeStorage();
    EXPECT_TRUE(storage->PolicySectionsAvailable());
    storage->WriteWideString("Caption", L"base \u0416");
    storage->WriteFloat("Ratio", 0.5);
    std::wstring wide;
    EXPECT_TRUE(storage->ReadWideString("Caption", wide));
    EXPECT_EQ(wide, L"base \u0416");
    double ratio = 0;
    EXPECT_TRUE(storage->ReadFloat("Ratio", ratio));
    EXPECT_EQ(ratio, 0.5);
    EXPECT_FALSE(storage->IsPolicyValue("Caption"));
    int32_t untouched = -1;
    EXPECT_FALSE(storage->ReadInteger("Missing", untouched));
    EXPECT_EQ(untouched, -1);
}

TEST_F(PolicyStorageTest, PolicyIsReadOnceForTheLifeOfTheStorage)
{
    SetDword(HKEY_CURRENT_USER, "Before", 1);
    auto storage = MakeStorage();
    EXPECT_TRUE(storage->IsPolicyValue("Before")); // loads

    Clear();
    SetDword(HKEY_LOCAL_MACHINE, "After", 2);
    int32_t value = 0;
    EXPECT_TRUE(storage->ReadInteger("Before", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(storage->IsPolicyValue("After"));

    auto fresh = MakeStorage();
    EXPECT_FALSE(fresh->IsPolicyValue("Before"));
    EXPECT_TRUE(fresh->IsPolicyValue("After"));
}

}  // namespace storages2_policy_test
