#include "foundation/system/registry.h"

#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace registry_test {

namespace {

// A key of its own below HKEY_CURRENT_USER for every test, removed afterwards.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = std::string("Software\\NexoraTests\\") + info->test_suite_name() + "." +
                info->name() + "." + std::to_string(GetCurrentProcessId());
        RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str()); }

    // Writes a value below the test key, bypassing the code under test.
    void Put(const std::string& name, DWORD type, const void* data, DWORD size,
             const std::string& subKey = {})
    {
        HKEY key = nullptr;
        std::string path = subKey.empty() ? base_ : base_ + "\\" + subKey;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    void MakeKey(const std::string& subKey) { Put("", REG_SZ, "", 1, subKey); }

    bool Exists(const std::string& subKey) const
    {
        HKEY key = nullptr;
        std::string path = subKey.empty() ? base_ : base_ + "\\" + subKey;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    std::string base_;
};

// What a read did: its result, or the class and message of what it raised.
std::string Outcome(const std::function<std::string()>& read)
{
    try {
        return read();
    } catch (const rt::Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

std::string Text(bool value)
{
    return value ? "true" : "false";
}

} // namespace

TEST_F(RegistryTest, ReadFamiliesFailAsTheirFamilyPromises)
{
    const DWORD zero = 0, five = 5, minusFive = static_cast<DWORD>(-5);
    const double half = 2.5;
    const BYTE bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Put("dword0", REG_DWORD, &zero, 4);
    Put("dword5", REG_DWORD, &five, 4);
    Put("dwordMinus5", REG_DWORD, &minusFive, 4);
    Put("short", REG_SZ, "abc", 4);
    Put("long", REG_SZ, "a text longer than eight bytes", 31);
    Put("multi", REG_MULTI_SZ, "a\0b\0", 5);
    Put("bin2", REG_BINARY, bytes, 2);
    Put("bin4", REG_BINARY, bytes, 4);
    Put("bin12", REG_BINARY, bytes, 12);
    Put("double", REG_BINARY, &half, 8);
    // Seven bytes a 0 b 0 c 0 d: the last byte is half a character. (0x7878 after it keeps the
    // registry from adding a null character to the data.)
    const wchar_t sevenBytes[] = {L'a', L'b', L'c', 0x7864, 0x7878, 0};
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, KEY_SET_VALUE, &key), 0);
    RegSetValueExW(key, L"seven", 0, REG_SZ, reinterpret_cast<const BYTE*>(sevenBytes), 7);
    RegCloseKey(key);

    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_, false);
    const std::string missing = "EQPXRegistryWindowsError: Registry Windows error (ErrorCode: 2)";
    const std::string tooSmall =
        "EQPXRegistryWindowsError: Registry Windows error (ErrorCode: 234)";
    auto mismatch = [](const char* type) {
        return std::string(
                   "EQPXRegistryTypeMismatch: Registry value type mismatch (Actual type: ") +
               type + ")";
    };
    int32_t i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    rt::TMemoryStream stream;

    struct Case {
        std::string what;
        std::function<std::string()> read;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ReadInteger missing", [&] { return std::to_string(reg.ReadInteger("none")); }, missing},
        {"TryReadInteger missing", [&] { return Text(reg.TryReadInteger("none", i)); }, "false"},
        {"ReadIntegerDef missing", [&] { return std::to_string(reg.ReadIntegerDef("none", 7)); },
         "7"},
        {"ReadIntegerSafe missing", [&] { return std::to_string(reg.ReadIntegerSafe("none", 7)); },
         "7"},
        {"ReadInteger", [&] { return std::to_string(reg.ReadInteger("dwordMinus5")); }, "-5"},
        {"ReadIntegerDef string", [&] { return std::to_string(reg.ReadIntegerDef("short", 7)); },
         mismatch("rtString")},
        {"ReadIntegerSafe string", [&] { return std::to_string(reg.ReadIntegerSafe("short", 7)); },
         "7"},
        {"ReadIntegerSafe long string",
         [&] { return std::to_string(reg.ReadIntegerSafe("long", 7)); }, "7"},
        {"ReadInteger long string", [&] { return std::to_string(reg.ReadInteger("long")); },
         tooSmall},
        {"ReadInteger 2-byte binary", [&] { return std::to_string(reg.ReadInteger("bin2")); },
         mismatch("rtBinary")},
        {"TryReadInteger 2-byte binary", [&] { return Text(reg.TryReadInteger("bin2", i)); },
         mismatch("rtBinary")},
        {"ReadBool missing", [&] { return Text(reg.ReadBool("none")); }, missing},
        {"TryReadBool missing", [&] { return Text(reg.TryReadBool("none", b)); }, "false"},
        {"ReadBoolDef missing", [&] { return Text(reg.ReadBoolDef("none", true)); }, "true"},
        {"ReadBool 0", [&] { return Text(reg.ReadBool("dword0")); }, "false"},
        {"ReadBool 5", [&] { return Text(reg.ReadBool("dword5")); }, "true"},
        {"ReadBool binary", [&] { return Text(reg.ReadBool("bin4")); }, mismatch("rtBinary")},
        {"ReadFloat", [&] { return rt::FloatToStr(reg.ReadFloat("double")); }, "2.5"},
        {"ReadFloat missing", [&] { return rt::FloatToStr(reg.ReadFloat("none")); }, missing},
        {"TryReadFloat missing", [&] { return Text(reg.TryReadFloat("none", d)); }, "false"},
        {"ReadFloat 4-byte binary", [&] { return rt::FloatToStr(reg.ReadFloat("bin4")); },
         mismatch("rtBinary")},
        {"ReadFloat 12-byte binary", [&] { return rt::FloatToStr(reg.ReadFloat("bin12")); },
         tooSmall},
        {"TryReadFloat 12-byte binary", [&] { return Text(reg.TryReadFloat("bin12", d)); },
         tooSmall},
        {"ReadFloat dword", [&] { return rt::FloatToStr(reg.ReadFloat("dword5")); },
         mismatch("rtInteger")},
        {"ReadString missing", [&] { return reg.ReadString("none"); }, missing},
        {"TryReadString missing", [&] { return Text(reg.TryReadString("none", s)); }, "false"},
        {"ReadStringDef missing", [&] { return reg.ReadStringDef("none", "def"); }, "def"},
        {"ReadStringDef dword", [&] { return reg.ReadStringDef("dword5", "def"); },
         mismatch("rtInteger")},
        {"ReadStringSafe dword", [&] { return reg.ReadStringSafe("dword5", "def"); }, "def"},
        {"ReadString multi", [&] { return reg.ReadString("multi"); }, mismatch("rtStringList")},
        {"ReadWideString missing", [&] { return rt::WideToAnsi(reg.ReadWideString("none")); },
         missing},
        {"ReadWideString dword", [&] { return rt::WideToAnsi(reg.ReadWideString("dword5")); },
         mismatch("rtInteger")},
        {"ReadWideString 7 bytes", [&] { return rt::WideToAnsi(reg.ReadWideString("seven")); },
         "abc"},
        {"TryReadBinaryData missing", [&] { return Text(reg.TryReadBinaryData("none", stream)); },
         "false"},
        {"ReadBinaryData missing",
         [&] {
             reg.ReadBinaryData("none", stream);
             return std::string("read");
         },
         missing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.read), c.expected) << c.what;

    // The mismatch keeps the actual type, and the Safe forms catch only registry errors.
    try {
        reg.ReadInteger("bin2");
        ADD_FAILURE() << "no mismatch";
    } catch (const EQPXRegistryTypeMismatch& e) {
        EXPECT_EQ(e.ActualType(), rtBinary);
    }
    try {
        reg.ReadFloat("bin12");
        ADD_FAILURE() << "no Windows error";
    } catch (const EQPXRegistryWindowsError& e) {
        EXPECT_EQ(e.ErrorCode(), 234);
    }
}

TEST_F(RegistryTest, StringReads)
{
    Put("embedded", REG_SZ, "ab\0cd", 6);
    Put("expand", REG_EXPAND_SZ, "%WINDIR%\\x", 11);
    Put("plain", REG_SZ, "%WINDIR%\\x", 11);
    const wchar_t unterminated[] = L"abc";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, base_.c_str(), 0, KEY_SET_VALUE, &key), 0);
    RegSetValueExW(key, L"unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), 6);
    const wchar_t wide[] = L"Gr\u00fc\u00df \u20ac";
    RegSetValueExW(key, L"wide", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide), sizeof wide);
    RegSetValueExW(key, L"zero", 0, REG_SZ, nullptr, 0);
    // Malformed data of an odd byte count, as another program can write them. (The registry adds
    // a null character to data whose next character in memory is one: 0x7800 keeps it out.)
    RegSetValueExW(key, L"odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abc"), 5);
    const wchar_t halfNull[] = {L'a', L'b', L'c', 0x7800, 0};
    RegSetValueExW(key, L"oddnull", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(halfNull), 7);
    RegCloseKey(key);

    char windowsDir[MAX_PATH];
    GetEnvironmentVariableA("WINDIR", windowsDir, MAX_PATH);
    const std::string expanded = std::string(windowsDir) + "\\x";

    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_, false);
    EXPECT_EQ(reg.ReadString("embedded"), "ab");
    EXPECT_EQ(reg.ReadString("expand", true), expanded);
    EXPECT_EQ(reg.ReadString("expand", false), "%WINDIR%\\x");
    EXPECT_EQ(reg.ReadString("plain", true), "%WINDIR%\\x");
    EXPECT_EQ(reg.ReadWideString("expand", true), rt::AnsiToWide(expanded));
    EXPECT_EQ(reg.ReadWideString("plain", true), L"%WINDIR%\\x");

    // The wide read drops the terminating null only; data without one keep every character.
    reg.WriteString("written", "abc");
    EXPECT_EQ(reg.ReadWideString("written"), L"abc");
    EXPECT_EQ(reg.ReadWideString("unterminated"), L"abc");
    EXPECT_EQ(reg.ReadWideString("wide"), L"Gr\u00fc\u00df \u20ac");
    EXPECT_EQ(reg.ReadWideString("zero"), L"");
    EXPECT_EQ(reg.ReadWideString("odd"), L"ab"); // size div 2 characters
    EXPECT_EQ(reg.ReadWideString("oddnull"), L"abc");

    // An empty text is stored as one null character.
    reg.WriteString("empty", "");
    TRegistryValueType type = rtUnknown;
    DWORD size = 0;
    reg.GetDataInfo("empty", type, size);
    EXPECT_EQ(type, rtString);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(reg.ReadString("empty"), "");

    reg.WriteExpandString("written", "%WINDIR%\\x");
    EXPECT_EQ(reg.GetDataType("written"), rtExpandString);
    EXPECT_EQ(reg.ReadStringSafe("written", "def", true), expanded);
}

TEST_F(RegistryTest, WritesAndRawData)
{
    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_, false);
    reg.WriteInteger("int", -7);
    reg.WriteBool("bool", true);
    reg.WriteFloat("float", 0.1);
    const BYTE blob[3] = {0xAA, 0x00, 0xBB};
    reg.WriteData("blob", blob, rtBinary, 3);

    EXPECT_EQ(reg.ReadInteger("int"), -7);
    EXPECT_EQ(reg.ReadInteger("bool"), 1);
    EXPECT_EQ(reg.ReadFloat("float"), 0.1);
    EXPECT_EQ(reg.GetDataType("float"), rtBinary);
    EXPECT_TRUE(reg.ValueExists("blob"));
    EXPECT_FALSE(reg.ValueExists("none"));

    // Binary data are appended at the stream's position.
    rt::TMemoryStream stream;
    stream.WriteBuffer("xy", 2);
    reg.ReadBinaryData("blob", stream);
    ASSERT_EQ(stream.Size(), 5);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 5),
              std::string("xy\xAA\0\xBB", 5));

    // A value of another type is appended before the mismatch is raised.
    rt::TMemoryStream other;
    EXPECT_THROW(reg.ReadBinaryData("int", other), EQPXRegistryTypeMismatch);
    EXPECT_EQ(other.Size(), 4);

    BYTE small[2];
    DWORD size = sizeof small;
    TRegistryValueType type = rtUnknown;
    EXPECT_FALSE(reg.TryGetData("none", small, type, size));
    size = sizeof small;
    EXPECT_THROW(static_cast<void>(reg.TryGetData("blob", small, type, size)),
                 EQPXRegistryWindowsError);

    EXPECT_TRUE(reg.DeleteValue("blob"));
    EXPECT_FALSE(reg.DeleteValue("blob"));
    EXPECT_THROW(reg.GetDataType("blob"), EQPXRegistryWindowsError);

    reg.WriteStringSafe("safe", "text");
    EXPECT_EQ(reg.ReadString("safe"), "text");
    TQPXRegistry readOnly(HKEY_CURRENT_USER, KEY_READ);
    readOnly.OpenKey(base_, false);
    EXPECT_NO_THROW(readOnly.WriteStringSafe("safe", "other"));
    EXPECT_EQ(readOnly.ReadString("safe"), "text");
}

TEST_F(RegistryTest, KeyPathsAreRelativeToTheCurrentKeyUnlessTheyBeginWithABackslash)
{
    MakeKey("A\\Sub");
    MakeKey("Sub");
    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_ + "\\A", false);
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\A");

    reg.OpenKey("Sub", false);
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\A\\Sub");
    reg.WriteInteger("here", 1);
    reg.OpenKey("\\" + base_ + "\\Sub", false);
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\Sub");
    EXPECT_FALSE(reg.ValueExists("here"));
    reg.OpenKey("", false);
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\Sub");

    // A missing key: OpenKey raises code 2, TryOpenKey and KeyExists say false; the current key
    // stays as it was.
    try {
        reg.OpenKey("Missing", false);
        ADD_FAILURE() << "opened a missing key";
    } catch (const EQPXRegistryWindowsError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
    }
    EXPECT_FALSE(reg.TryOpenKey("Missing"));
    EXPECT_FALSE(reg.KeyExists("Missing"));
    EXPECT_TRUE(reg.KeyExists("\\" + base_ + "\\A\\Sub"));
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\Sub");

    // CreateKey creates without making the key current.
    EXPECT_TRUE(reg.CreateKey("New"));
    EXPECT_FALSE(reg.CreateKey("New"));
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\Sub");
    EXPECT_TRUE(Exists("Sub\\New"));

    reg.OpenKey("Created\\Deeper", true);
    EXPECT_EQ(reg.CurrentPath(), base_ + "\\Sub\\Created\\Deeper");
    EXPECT_TRUE(Exists("Sub\\Created\\Deeper"));

    reg.CloseKey();
    EXPECT_FALSE(reg.IsKeyOpen());
    EXPECT_EQ(reg.CurrentPath(), "");
    // With no key open every path is taken from the root.
    EXPECT_TRUE(reg.TryOpenKey(base_ + "\\A"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.IsKeyOpen());
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.IsKeyOpen());
}

TEST_F(RegistryTest, DeleteKeyRemovesNestedKeysAndClosesTheCurrentKeyInside)
{
    MakeKey("Tree\\One\\Two\\Three");
    MakeKey("Tree\\Other");
    Put("v", REG_SZ, "x", 2, "Tree\\One");
    MakeKey("Sibling");

    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_ + "\\Tree\\One\\Two", false);
    EXPECT_TRUE(reg.DeleteKey("\\" + base_ + "\\Tree"));
    EXPECT_FALSE(reg.IsKeyOpen());
    EXPECT_FALSE(Exists("Tree"));
    EXPECT_TRUE(Exists("Sibling"));
    EXPECT_FALSE(reg.DeleteKey(base_ + "\\Tree"));

    // Relative to an open key outside it, which stays open.
    MakeKey("Inner\\Deep");
    reg.OpenKey(base_, false);
    EXPECT_TRUE(reg.DeleteKey("Inner"));
    EXPECT_TRUE(reg.IsKeyOpen());
    EXPECT_FALSE(Exists("Inner"));

    // The root itself is never deleted.
    reg.CloseKey();
    EXPECT_THROW(reg.DeleteKey(""), EQPXRegistryWindowsError);
    EXPECT_TRUE(Exists("Sibling"));
}

TEST_F(RegistryTest, KeyAndValueNamesAreAppended)
{
    MakeKey("K\\First");
    MakeKey("K\\Second");
    const DWORD one = 1;
    Put("alpha", REG_DWORD, &one, 4, "K");

    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    reg.OpenKey(base_ + "\\K", false);
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.HasValues());
    rt::TStringList names;
    names.Add("kept");
    reg.GetKeyNames(names);
    reg.GetValueNames(names);
    names.Sort();
    EXPECT_EQ(names.CommaText(), "alpha,First,kept,Second");

    reg.OpenKey("First", false);
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_TRUE(reg.HasValues()); // the default value written by the fixture
    TRegKeyInfo info;
    reg.GetKeyInfo(info);
    EXPECT_EQ(info.NumSubKeys, 0u);
    EXPECT_EQ(info.NumValues, 1u);
}

TEST(RegistryHelpers, SplitRegistryPath)
{
    struct Case {
        const char* text;
        HKEY root;
        const char* path;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\X", HKEY_LOCAL_MACHINE, "Software\\X"},
        {"HKEY_Users\\S", HKEY_USERS, "S"},
        {"hkey_users\\S", HKEY_CURRENT_USER, "hkey_users\\S"},
        {"Software\\X", HKEY_CURRENT_USER, "Software\\X"},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, ""},
        {"HKEY_CLASSES_ROOT\\.txt", HKEY_CLASSES_ROOT, ".txt"},
        {"HKEY_CURRENT_CONFIG\\A\\B", HKEY_CURRENT_CONFIG, "A\\B"},
        {"HKEY_NOWHERE\\A", HKEY_CURRENT_USER, "A"},
        {"", HKEY_CURRENT_USER, ""},
    };
    for (const Case& c : cases) {
        HKEY root = nullptr;
        std::string path = "stale";
        SplitRegistryPath(c.text, root, path);
        EXPECT_EQ(root, c.root) << c.text;
        EXPECT_EQ(path, c.path) << c.text;
    }

    EXPECT_EQ(RootKeyToName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RootKeyToName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
    EXPECT_EQ(RootKeyToName(reinterpret_cast<HKEY>(0x1234)), "UNKNOWN");
    EXPECT_EQ(RegTypeToValueType(REG_QWORD), rtInt64);
    EXPECT_EQ(RegTypeToValueType(REG_LINK), rtUnknown);
    EXPECT_EQ(ValueTypeToRegType(rtStringList), static_cast<DWORD>(REG_MULTI_SZ));
}

TEST_F(RegistryTest, DeleteRegistryKeyCascadeStopsAtTheStopKey)
{
    const std::string v = base_ + "\\V";
    // A holds only B (and a value): both go, V stays although it is left empty.
    MakeKey("V\\A\\B\\Leaf");
    Put("value", REG_SZ, "x", 2, "V\\A");
    EXPECT_TRUE(DeleteRegistryKeyCascade(HKEY_CURRENT_USER, v, v + "\\A\\B"));
    EXPECT_FALSE(Exists("V\\A"));
    EXPECT_TRUE(Exists("V"));

    // A parent with another sub-key ends the walk.
    MakeKey("V\\A\\B");
    MakeKey("V\\A\\C");
    EXPECT_TRUE(DeleteRegistryKeyCascade(HKEY_CURRENT_USER, v, v + "\\A\\B"));
    EXPECT_FALSE(Exists("V\\A\\B"));
    EXPECT_TRUE(Exists("V\\A\\C"));

    // The stop key compares without regard to case; a missing key is a failed deletion.
    MakeKey("V\\X\\Y");
    EXPECT_TRUE(DeleteRegistryKeyCascade(HKEY_CURRENT_USER, rt::UpperCase(v), v + "\\X\\Y"));
    EXPECT_FALSE(Exists("V\\X"));
    EXPECT_TRUE(Exists("V"));
    EXPECT_FALSE(DeleteRegistryKeyCascade(HKEY_CURRENT_USER, v, v + "\\Gone"));
    EXPECT_TRUE(Exists("V"));

    // Stop key equal to the key: only the key goes.
    MakeKey("V\\Only");
    EXPECT_TRUE(DeleteRegistryKeyCascade(HKEY_CURRENT_USER, v + "\\Only", v + "\\Only"));
    EXPECT_FALSE(Exists("V\\Only"));
    EXPECT_TRUE(Exists("V"));
}

TEST_F(RegistryTest, CheckRegistryKeyAccessWalksUpToTheNearestExistingKey)
{
    MakeKey("Parent");
    const std::string parent = base_ + "\\Parent";
    EXPECT_TRUE(CheckRegistryKeyAccess(HKEY_CURRENT_USER, "\\" + parent, KEY_WRITE, false));
    EXPECT_TRUE(
        CheckRegistryKeyAccess(HKEY_CURRENT_USER, parent + "\\New\\Deeper", KEY_WRITE, true));
    try {
        CheckRegistryKeyAccess(HKEY_CURRENT_USER, parent + "\\New", KEY_WRITE, false);
        ADD_FAILURE() << "no error without walking up";
    } catch (const ECheckKeyPermissionsError& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_EQ(e.Message(), "ECheckKeyPermissionsError (Error Code: 2)");
    }
    EXPECT_FALSE(Exists("Parent\\New"));

    // Access rights are not enforced here: the hook stands in for them.
    std::vector<std::string> asked;
    const auto accessRights = rt::ScopedSeam(
        SetRegistryAccessHook, [&](HKEY, const std::string& key, REGSAM access) -> LONG {
            asked.push_back(key + ((access & KEY_CREATE_SUB_KEY) ? " +create" : ""));
            if (key == parent)
                return ERROR_ACCESS_DENIED;
            if (key.ends_with("Broken"))
                return ERROR_KEY_DELETED;
            return ERROR_SUCCESS;
        });
    EXPECT_FALSE(CheckRegistryKeyAccess(HKEY_CURRENT_USER, parent, KEY_READ, true));
    asked.clear();
    EXPECT_FALSE(
        CheckRegistryKeyAccess(HKEY_CURRENT_USER, parent + "\\New\\Deeper", KEY_READ, true));
    EXPECT_EQ(asked, (std::vector<std::string>{parent + "\\New\\Deeper", parent + "\\New +create",
                                               parent + " +create"}));
    try {
        CheckRegistryKeyAccess(HKEY_CURRENT_USER, base_ + "\\Broken", KEY_READ, true);
        ADD_FAILURE() << "no error for another code";
    } catch (const ECheckKeyPermissionsError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_KEY_DELETED);
    }
}

TEST(RegistryHelpers, RunKeyValuesAreTrimmedOnWriteAndDelete)
{
    // shared-state: private registry:Software\Microsoft\Windows\CurrentVersion\Run (a value of its
    // own; the machine key's unnamed value, which no other test writes)
    const std::string name = "NexoraRunTest" + std::to_string(GetCurrentProcessId());
    for (bool allUsers : {false, true}) {
        HKEY root = allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        ASSERT_TRUE(WriteRunKeyValue("  " + name + "\t", " \"C:\\App\\run.exe\" /tray ", allUsers));
        TQPXRegistry reg(root, KEY_READ);
        reg.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", false);
        EXPECT_EQ(reg.ReadString(name), "\"C:\\App\\run.exe\" /tray") << allUsers;

        DeleteRunKeyValue(" " + name + " ", allUsers);
        EXPECT_FALSE(reg.ValueExists(name)) << allUsers;
        EXPECT_NO_THROW(DeleteRunKeyValue(name, allUsers));
    }
    // Blanks only would name the key's unnamed value (the machine's here; an installer test puts
    // the user's there while it runs): nothing written.
    TQPXRegistry machine(HKEY_LOCAL_MACHINE, KEY_READ | KEY_SET_VALUE);
    machine.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Run", false);
    ASSERT_FALSE(machine.ValueExists(""));
    EXPECT_FALSE(WriteRunKeyValue(" \t ", "\"C:\\App\\run.exe\"", true));
    EXPECT_FALSE(machine.ValueExists(""));
    if (machine.ValueExists(""))
        machine.DeleteValue("");
}

// Registry errors name where they happened, besides their unchanged messages.
TEST_F(RegistryTest, ErrorsCarryRootKeyPathAndValueName)
{
    Put("text", REG_SZ, "abc", 4);
    TQPXRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
    reg.OpenKey(base_, false);
    try {
        reg.ReadInteger("missing");
        ADD_FAILURE();
    } catch (const EQPXRegistryWindowsError& e) {
        EXPECT_EQ(e.Message(), "Registry Windows error (ErrorCode: 2)");
        EXPECT_EQ(e.RootKey(), HKEY_CURRENT_USER);
        EXPECT_EQ(e.KeyPath(), base_);
        EXPECT_EQ(e.ValueName(), "missing");
    }
    try {
        reg.ReadInteger("text");
        ADD_FAILURE();
    } catch (const EQPXRegistryTypeMismatch& e) {
        EXPECT_EQ(e.Message(), "Registry value type mismatch (Actual type: rtString)");
        EXPECT_EQ(e.KeyPath(), base_);
        EXPECT_EQ(e.ValueName(), "text");
    }
    try {
        reg.OpenKey("Absent\\Deeper", false);
        ADD_FAILURE();
    } catch (const EQPXRegistryWindowsError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(e.KeyPath(), base_ + "\\Absent\\Deeper");
        EXPECT_EQ(e.ValueName(), "");
    }
}

TEST_F(RegistryTest, CopyRegistryKeyValuesCopiesNamesTypesAndDataButNoSubKeys)
{
    const DWORD number = 0x12345678;
    const BYTE bytes[] = {0, 1, 2, 0xFF};
    Put("text", REG_SZ, "abc", 4, "source");
    Put("number", REG_DWORD, &number, sizeof number, "source");
    Put("bytes", REG_BINARY, bytes, sizeof bytes, "source");
    Put("", REG_EXPAND_SZ, "%TEMP%", 7, "source");
    Put("inner", REG_SZ, "x", 2, "source\\child");
    Put("kept", REG_SZ, "old", 4, "target");
    Put("text", REG_SZ, "old", 4, "target");

    CopyRegistryKeyValues(HKEY_CURRENT_USER, base_ + "\\source", HKEY_CURRENT_USER,
                          base_ + "\\target");

    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    registry.OpenKey(base_ + "\\target", false);
    EXPECT_EQ(registry.ReadString("text"), "abc");
    EXPECT_EQ(registry.ReadString("kept"), "old");
    EXPECT_EQ(registry.ReadInteger("number"), 0x12345678);
    EXPECT_EQ(registry.GetDataType(""), rtExpandString);
    EXPECT_EQ(registry.ReadString("", false), "%TEMP%");
    rt::TMemoryStream stream;
    registry.ReadBinaryData("bytes", stream);
    EXPECT_EQ(stream.Size(), 4);
    EXPECT_FALSE(registry.HasSubKeys());

    // A key that does not open raises with the Windows code; the destination is not created.
    const auto code = [&](const std::string& source, const std::string& target) {
        try {
            CopyRegistryKeyValues(HKEY_CURRENT_USER, base_ + "\\" + source, HKEY_CURRENT_USER,
                                  base_ + "\\" + target);
        } catch (const ECopyKeyValuesError& e) {
            return e.ErrorCode();
        }
        return 0;
    };
    EXPECT_EQ(code("missing", "target"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(code("source", "missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Exists("missing"));
}

} // namespace registry_test
