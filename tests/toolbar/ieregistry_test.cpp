// Internet Explorer registry helpers, on redirected roots: the prefix's real browser keys are
// shared with the other test programs.
#include "toolbar/lib/browser/ieregistry.h"

#include "foundation/system/registry.h"
#include "runtime/core/exceptions.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <vector>

namespace ieregistry_test {

using namespace toolbarlib;

namespace {

const std::string kClassID = "{6A1F3B52-7C0E-4D1A-9B33-0E5D2C4F8A17}";
const std::string kDeskCategory = "{00021492-0000-0000-C000-000000000046}";
const std::string kInfoCategory = "{00021493-0000-0000-C000-000000000046}";
const std::string kCacheRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                               "Discardable\\PostSetup\\Component Categories\\";
const std::array<uint8_t, 8> kBarSize = {0x2c, 0x01, 0, 0, 0x90, 0xff, 0xff, 0x7f};

bool KeyExists(HKEY root, const std::string& path)
{
    rt::TRegKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

void CreateKey(HKEY root, const std::string& path)
{
    rt::TRegKey key;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(),
                              nullptr),
              ERROR_SUCCESS);
}

void SetString(HKEY root, const std::string& path, const std::string& name,
               const std::string& value)
{
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name.empty() ? nullptr : name.c_str(), REG_SZ,
                              value.c_str(), static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
}

// The value's type and bytes; type REG_NONE when it is missing.
std::pair<DWORD, std::string> Value(HKEY root, const std::string& path, const std::string& name)
{
    char data[1024];
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    if (RegGetValueA(root, path.c_str(), name.empty() ? nullptr : name.c_str(),
                     RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS)
        return {REG_NONE, {}};
    if (type == REG_SZ && size > 0)
        --size;
    return {type, std::string(data, size)};
}

std::string String(HKEY root, const std::string& path, const std::string& name)
{
    auto [type, data] = Value(root, path, name);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << path << " " << name;
    return data;
}

std::string SystemFolder()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

std::string ThisProgram()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

// What "reg query" (Wine's own program, in a process of its own) prints for the key.
std::string RegQuery(const std::string& key)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    rt::TKernelHandle reader;
    rt::TKernelHandle writer;
    EXPECT_TRUE(CreatePipe(reader.Put(), writer.Put(), &inherit, 0));
    SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer.Get();
    startup.hStdError = writer.Get();
    PROCESS_INFORMATION process{};
    std::string command = "reg.exe query \"" + key + "\"";
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    writer.Reset();
    EXPECT_TRUE(started);
    if (!started)
        return {};
    const rt::TKernelHandle processHandle(process.hProcess);
    const rt::TKernelHandle threadHandle(process.hThread);
    std::string output;
    char chunk[512];
    DWORD read = 0;
    while (ReadFile(reader.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0)
        output.append(chunk, read);
    WaitForSingleObject(processHandle.Get(), 10000);
    return output;
}

class IERegistryTest : public ::testing::Test {
protected:
    IERegistryTest()
        : redirect_(UniqueTestKey(), {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT})
    {
    }
    void SetVersion(const std::string& version)
    {
        SetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version", version);
    }
    TRegistryRedirect redirect_;
};

} // namespace

TEST(IEVersionTest, ParsesTheVersionTexts)
{
    const struct {
        const char* text;
        TIEVersion version;
    } cases[] = {
        {"6.0.2900.2180", {6, 0, 2900, 2180}},
        {"8.0.6001.18702xyz", {8, 0, 6001, 18702}},
        {"7", {7, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"  9.1  ", {9, 1, 0, 0}},
        {"beta", {0, 0, 0, 0}},
        {"11.0.9600.19036.5", {11, 0, 9600, 19036}},
        {"10.2 (build 7)", {10, 2, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIEVersion(c.text), c.version) << c.text;
    for (const char* broken : {"6..1", "7.", ".5", "99999999999"})
        EXPECT_THROW(ParseIEVersion(broken), rt::EConvertError) << broken;
}

TEST_F(IERegistryTest, ComparesTheInstalledVersionFieldByField)
{
    EXPECT_EQ(GetIEVersion(), TIEVersion{});
    EXPECT_FALSE(IsIEVersionAtLeast({0, 0, 0, 1}));
    EXPECT_FALSE(IsIE7OrLater());

    SetVersion("6.0.2900.2180");
    EXPECT_EQ(GetIEVersion(), (TIEVersion{6, 0, 2900, 2180}));
    const struct {
        TIEVersion required;
        bool atLeast;
    } cases[] = {
        {{6, 0, 2600, 0}, true},    {{6, 0, 2900, 2181}, false}, {{6, 0, 2800, 9999}, true},
        {{6, 0, 2900, 2180}, true}, {{5, 9, 9999, 9999}, true},  {{7, 0, 0, 0}, false},
        {{6, 1, 0, 0}, false},      {{6, 0, 2901, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIEVersionAtLeast(c.required), c.atLeast)
            << c.required.Major << "." << c.required.Minor << "." << c.required.Build << "."
            << c.required.Sub;

    const struct {
        const char* version;
        bool ie7;
    } majors[] = {{"6.0.2900.2180", false}, {"7.0.5730.13", true},
                  {"10.0", true},           {"7", false},
                  {"x.0", false},           {"", false}};
    for (const auto& m : majors) {
        SetVersion(m.version);
        EXPECT_EQ(IsIE7OrLater(), m.ie7) << m.version;
    }
}

TEST(IERegKeyErrorTest, FamilyNamesTheKeyAndTheRoot)
{
    const EIERegKeyOpenFailed open(HKEY_CLASSES_ROOT, "\\CLSID\\{X}");
    const toolbarlib::EIERegKeyDeleteFailed deleted(HKEY_LOCAL_MACHINE, "\\SOFTWARE\\A");
    const EIERegValueDeleteFailed value(HKEY_CURRENT_USER, "\\SOFTWARE\\B", "DefaultScope");
    const toolbarlib::EIERegKeyError base(HKEY_USERS, "X");
    EXPECT_EQ(open.Message(), "Error related to key \\CLSID\\{X} in root key HKEY_CLASSES_ROOT.");
    EXPECT_EQ(deleted.Message(),
              "Error related to key \\SOFTWARE\\A in root key HKEY_LOCAL_MACHINE.");
    EXPECT_EQ(value.Message(), "Error related to key \\SOFTWARE\\B in root key HKEY_CURRENT_USER.");
    EXPECT_EQ(base.Message(), "Error related to key X in root key HKEY_USERS.");
    EXPECT_EQ(value.ValueName(), "DefaultScope");
    EXPECT_EQ(value.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(open.KeyPath(), "\\CLSID\\{X}");
    EXPECT_STREQ(open.ClassName(), "EIERegKeyOpenFailed");
    EXPECT_STREQ(value.ClassName(), "EIERegValueDeleteFailed");
    // Callers that know only the foundation's family still catch them.
    EXPECT_THROW(throw deleted, ::EIERegKeyError);
    EXPECT_THROW(throw value, EIERegValueError);
    EXPECT_THROW(throw value, EQPXException);
}

TEST_F(IERegistryTest, ModuleDeskBandRegistersAndLeavesNothingBehind)
{
    const std::string module = ThisProgram();
    const std::string classKey = "CLSID\\" + kClassID;
    SetString(HKEY_CLASSES_ROOT, "CLSID\\{OTHER}", "", "neighbour");
    CreateKey(HKEY_CLASSES_ROOT, "Component Categories\\" + kDeskCategory + "\\Enum");
    CreateKey(HKEY_CURRENT_USER, kCacheRoot + kDeskCategory + "\\Enum");

    RegisterIEBand(DeskBand, kClassID, "Search Band", module, kBarSize, false);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey, ""), "Search Band");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", ""), module);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32", ""), module);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey + "\\Instance"));
    EXPECT_TRUE(
        KeyExists(HKEY_CLASSES_ROOT, classKey + "\\Implemented Categories\\" + kDeskCategory));
    // A desk band drops only the class registry's category cache.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" + kDeskCategory + "\\Enum"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kCacheRoot + kDeskCategory + "\\Enum"));
    const auto barSize =
        Value(HKEY_LOCAL_MACHINE,
              "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + kClassID, "BarSize");
    EXPECT_EQ(barSize.first, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(barSize.second, std::string(kBarSize.begin(), kBarSize.end()));

    UnregisterIEBand(kClassID);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + kClassID));
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, "CLSID\\{OTHER}", ""), "neighbour");
    EXPECT_TRUE(
        KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars"));
}

TEST_F(IERegistryTest, MissingModuleRegistersAWebPageBand)
{
    const std::string url = "C:\\no\\such\\band.htm";
    const std::string classKey = "CLSID\\" + kClassID;
    CreateKey(HKEY_CLASSES_ROOT, "Component Categories\\" + kInfoCategory + "\\Enum");
    CreateKey(HKEY_CURRENT_USER, kCacheRoot + kInfoCategory + "\\Enum");
    CreateKey(HKEY_CURRENT_USER, kCacheRoot + kDeskCategory + "\\Enum");

    RegisterIEBand(InfoBand, kClassID, "Side Bar", url, kBarSize, false);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\Instance", "CLSID"),
              "{4D5C8C2A-D075-11d0-B416-00C04FB90376}");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", ""),
              SystemFolder() + "\\SHDOCVW.DLL");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey + "\\Instance\\InitPropertyBag", "Url"), url);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32"));
    EXPECT_TRUE(
        KeyExists(HKEY_CLASSES_ROOT, classKey + "\\Implemented Categories\\" + kInfoCategory));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "Component Categories\\" + kInfoCategory + "\\Enum"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kCacheRoot + kInfoCategory + "\\Enum"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kCacheRoot + kDeskCategory + "\\Enum"));

    // Wine's own registry tool, in another process, reads the real key behind the redirection.
    const std::string seen =
        RegQuery("HKCU\\" + UniqueTestKey() + "\\2\\" + classKey + "\\Instance\\InitPropertyBag");
    EXPECT_NE(seen.find("Url"), std::string::npos) << seen;
    EXPECT_NE(seen.find(url), std::string::npos) << seen;

    UnregisterIEBand(kClassID);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
}

TEST_F(IERegistryTest, UrlFlagWinsOverAnExistingFile)
{
    RegisterIEBand(CommBand, kClassID, "Bottom Bar", ThisProgram(), kBarSize, true);
    EXPECT_EQ(
        String(HKEY_CLASSES_ROOT, "CLSID\\" + kClassID + "\\Instance\\InitPropertyBag", "Url"),
        ThisProgram());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassID +
                                                 "\\Implemented Categories\\"
                                                 "{00021494-0000-0000-C000-000000000046}"));
}

TEST_F(IERegistryTest, ToolbarKindWritesTheToolbarValueAndTheBarSize)
{
    const std::string toolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
    SetString(HKEY_LOCAL_MACHINE, toolbarKey, "{OTHER}", "kept");

    RegisterIEBand(IEToolbar, kClassID, "Toolbar", ThisProgram(), kBarSize, false);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, toolbarKey, kClassID),
              (std::pair<DWORD, std::string>{REG_BINARY, std::string(1, '\0')}));
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + kClassID, "BarSize")
                  .first,
              static_cast<DWORD>(REG_BINARY));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClassID + "\\Implemented Categories"));

    UnregisterIEBand(kClassID);
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, toolbarKey, kClassID).first, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(String(HKEY_LOCAL_MACHINE, toolbarKey, "{OTHER}"), "kept");
    // Removing it again finds nothing to remove and is no error.
    EXPECT_NO_THROW(UnregisterIEBand(kClassID));
}

TEST_F(IERegistryTest, EmptyClassIDUnregistersNothing)
{
    SetString(HKEY_CLASSES_ROOT, "CLSID\\{OTHER}", "", "neighbour");
    CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\{OTHER}");
    UnregisterIEBand("");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, "CLSID\\{OTHER}", ""), "neighbour");
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\{OTHER}"));
}

TEST_F(IERegistryTest, KeyThatCannotBeCreatedRaisesOpenFailed)
{
    // A key name longer than the registry allows.
    const std::string classID(300, 'A');
    try {
        RegisterIEBand(DeskBand, classID, "x", ThisProgram(), kBarSize, false);
        FAIL() << "no exception";
    } catch (const EIERegKeyOpenFailed& error) {
        EXPECT_EQ(error.RootKey(), HKEY_CLASSES_ROOT);
        EXPECT_EQ(error.KeyPath(), "\\CLSID\\" + classID);
        EXPECT_EQ(error.Message(),
                  "Error related to key \\CLSID\\" + classID + " in root key HKEY_CLASSES_ROOT.");
    }
}

TEST_F(IERegistryTest, SearchScopes)
{
    const std::string scopes = "SOFTWARE\\Microsoft\\Internet Explorer\\SearchScopes";
    EXPECT_FALSE(IESearchScopeExists("{Ours}"));
    EXPECT_FALSE(IsIEDefaultSearchScope("{Ours}"));

    SetString(HKEY_CURRENT_USER, scopes, "DefaultScope", "{Ours}");
    SetString(HKEY_CURRENT_USER, scopes, "Other", "kept");
    SetString(HKEY_CURRENT_USER, scopes + "\\{Ours}\\Deeper", "", "x");
    CreateKey(HKEY_CURRENT_USER, scopes + "\\{Theirs}");
    EXPECT_TRUE(IESearchScopeExists("{Ours}"));
    EXPECT_TRUE(IESearchScopeExists("{Theirs}"));
    EXPECT_FALSE(IESearchScopeExists(""));
    EXPECT_TRUE(IsIEDefaultSearchScope("{Ours}"));
    EXPECT_FALSE(IsIEDefaultSearchScope("{OURS}"));

    // Removing another scope keeps the default.
    RemoveIESearchScope("{Theirs}");
    EXPECT_FALSE(IESearchScopeExists("{Theirs}"));
    EXPECT_EQ(String(HKEY_CURRENT_USER, scopes, "DefaultScope"), "{Ours}");

    // Removal matches the default ignoring case.
    RemoveIESearchScope("{OURS}");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, scopes, "DefaultScope").first, static_cast<DWORD>(REG_NONE));
    EXPECT_FALSE(IESearchScopeExists("{Ours}"));
    EXPECT_EQ(String(HKEY_CURRENT_USER, scopes, "Other"), "kept");
    EXPECT_NO_THROW(RemoveIESearchScope(""));
    EXPECT_NO_THROW(RemoveIESearchScope("{Gone}"));
}

// A scope is one key right below the search scopes key, named by a plain key name; any other name
// is neither found, nor the default, nor removed, whatever keys its path would reach.
TEST_F(IERegistryTest, ANameThatIsNoPlainKeyNameIsNoScope)
{
    const std::string ie = "SOFTWARE\\Microsoft\\Internet Explorer";
    const std::string scopes = ie + "\\SearchScopes";
    const std::string guid = "{2C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F}";
    const struct {
        std::string name;
        bool scope;
    } cases[] = {{"", false},    {"\\", false}, {"\\\\", false}, {"\\x", false}, {"x\\y", false},
                 {"x\\", false}, {"..", false}, {".", false},    {guid, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.name + "\"");
        RegDeleteTreeA(HKEY_CURRENT_USER, ie.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, "x");
        for (const std::string& key :
             {scopes + "\\" + guid, scopes + "\\{Other}", scopes + "\\x\\y", std::string("x")})
            SetString(HKEY_CURRENT_USER, key, "DisplayName", key);
        SetString(HKEY_CURRENT_USER, scopes, "DefaultScope", c.name);

        EXPECT_EQ(IESearchScopeExists(c.name), c.scope);
        EXPECT_EQ(IsIEDefaultSearchScope(c.name), c.scope);
        EXPECT_NO_THROW(RemoveIESearchScope(c.name));
        for (const std::string& key :
             {scopes, scopes + "\\{Other}", scopes + "\\x\\y", ie, std::string("x")})
            EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key)) << key;
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, scopes + "\\" + guid), !c.scope);
        EXPECT_EQ(Value(HKEY_CURRENT_USER, scopes, "DefaultScope").first,
                  static_cast<DWORD>(c.scope ? REG_NONE : REG_SZ));
    }
}

TEST_F(IERegistryTest, StartPage)
{
    try {
        GetIEStartPage();
        FAIL() << "no exception";
    } catch (const EIERegKeyOpenFailed& error) {
        EXPECT_EQ(error.Message(), "Error related to key \\SOFTWARE\\Microsoft\\Internet "
                                   "Explorer\\Main in root key HKEY_CURRENT_USER.");
    }
    CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Internet Explorer\\Main");
    EXPECT_EQ(GetIEStartPage(), "");
    SetString(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Internet Explorer\\Main", "Start Page",
              "http://home.example/");
    EXPECT_EQ(GetIEStartPage(), "http://home.example/");
    EXPECT_TRUE(IsIEStartPage("http://home.example/"));
    EXPECT_FALSE(IsIEStartPage("http://HOME.example/"));
}

TEST_F(IERegistryTest, ServicesFolderFollowsTheUsersLocalAppData)
{
    const std::string shellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    EXPECT_THROW(GetIEServicesFolder(), EGetShellFolderPathError);
    CreateKey(HKEY_CURRENT_USER, shellFolders);
    EXPECT_EQ(GetIEServicesFolder(), "");
    SetString(HKEY_CURRENT_USER, shellFolders, "Local AppData", "C:\\Users\\u\\Local");
    EXPECT_EQ(GetIEServicesFolder(),
              "C:\\Users\\u\\Local\\Microsoft\\Internet Explorer\\Services\\");
}

}  // namespace ieregistry_test
