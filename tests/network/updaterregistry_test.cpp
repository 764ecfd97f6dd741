// The updater's registry routines, variable paths and the store of installed applications.
#include "foundation/files/filetools.h"
#include "network/updater/softwareupdatervarpath.h"
#include "network/updater/updateinformationregistry.h"
#include "tests/network/networktest.h"
#include "tests/network/updatertest.h"

#include <gtest/gtest.h>

namespace updaterregistry_test {

namespace {

const std::string AppA = "{AAAAAAAA-0000-0000-0000-000000000001}";
const std::string AppB = "{BBBBBBBB-0000-0000-0000-000000000002}";
const std::string CompX = "{CCCCCCCC-0000-0000-0000-000000000003}";
const std::string CompY = "{DDDDDDDD-0000-0000-0000-000000000004}";

void SetString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    rt::TRegKey opened;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              opened.Put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened.Get(), name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

void SetDWord(HKEY root, const std::string& key, const std::string& name, DWORD value)
{
    rt::TRegKey opened;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              opened.Put(), nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

// An application record of the store below HKEY_CURRENT_USER\<base>.
void AddApplication(const std::string& base, const std::string& key, const std::string& appId,
                    DWORD build, const std::vector<std::string>& components = {})
{
    const std::string system = base + "\\" + key + "\\System";
    SetString(HKEY_CURRENT_USER, system, "AppId", appId);
    SetString(HKEY_CURRENT_USER, system, "RootFolder", "C:\\Apps\\" + key);
    SetDWord(HKEY_CURRENT_USER, system, "BuildNumber", build);
    for (const std::string& guid : components) {
        const std::string component = base + "\\" + key + "\\Components\\" + guid;
        SetString(HKEY_CURRENT_USER, component, "", "name of " + guid);
        SetString(HKEY_CURRENT_USER, component, "InstalledPath", "C:\\Apps\\" + key);
        SetDWord(HKEY_CURRENT_USER, component, "ComponentVersion", 3);
        TUpdaterRegKey opened(OpenRegKey(HKEY_CURRENT_USER, component, KEY_ALL_ACCESS));
        WriteRegLines(opened.Get(), "InstalledFiles", {"one.dll", "two.exe"});
    }
}

bool KeyExists(const std::string& path)
{
    TUpdaterRegKey key(OpenRegKey(HKEY_CURRENT_USER, path, KEY_READ));
    return key.Valid();
}

} // namespace

TEST(UpdaterRegistry, RoutinesReadMissingValuesAsEmpty)
{
    TRegistryRedirect redirect(UniqueTestKey());
    TUpdaterRegKey key(CreateRegSubKey(HKEY_CURRENT_USER, "\\\\Store\\Values"));
    ASSERT_TRUE(key.Valid());
    EXPECT_EQ(ReadRegString(key.Get(), "none"), "");
    EXPECT_EQ(ReadRegDWord(key.Get(), "none"), -1);
    rt::TMemoryStream stream;
    stream.WriteBuffer("x", 1);
    ReadRegBinary(key.Get(), "none", stream);
    EXPECT_EQ(stream.Size(), 0);
    WriteRegString(key.Get(), "", "default");
    WriteRegDWord(key.Get(), "number", 42);
    EXPECT_EQ(ReadRegString(key.Get(), ""), "default");
    EXPECT_EQ(ReadRegDWord(key.Get(), "number"), 42);
    EXPECT_EQ(ReadRegDWord(key.Get(), ""), -1); // a string is no DWORD
    EXPECT_EQ(OpenRegKey(InvalidRegKey(), "x", KEY_READ), InvalidRegKey());
    EXPECT_FALSE(CloseRegKey(InvalidRegKey()));
    EXPECT_THROW(WriteRegString(InvalidRegKey(), "x", "y"), ERegistryException);
    EXPECT_THROW(CreateRegSubKey(InvalidRegKey(), "x"), ERegistryException);
    try {
        WriteRegDWord(InvalidRegKey(), "x", 1);
    } catch (const ERegistryException& error) {
        EXPECT_EQ(error.Message(), "Could not write string to registry");
    }
}

TEST(UpdaterRegistry, VariablePaths)
{
    TRegistryRedirect redirect(UniqueTestKey());
    TTestFolder folder;
    const std::string common = folder.Path() + "Common Files";
    CreateDirectoryA(common.c_str(), nullptr);
    SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
              common);
    SetString(HKEY_LOCAL_MACHINE, "Software\\Veltrane\\App\\System", "AppId", AppA);
    SetString(HKEY_LOCAL_MACHINE, "Software\\Veltrane\\App\\System", "RootFolder", "C:\\AppRoot");
    SetString(HKEY_CURRENT_USER, "Software\\Test", "FileValue", common + "\\file.txt");
    SetEnvironmentVariableA("UPDATERTESTVAR", "C:\\FromEnvironment");
    const char* const shellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    SetString(HKEY_CURRENT_USER, shellFolders, "AppData", "C:\\Users\\me\\AppData");
    SetString(HKEY_CURRENT_USER, shellFolders, "Common AppData", "C:\\NotForTheUser");
    SetString(HKEY_LOCAL_MACHINE, shellFolders, "Common AppData", "C:\\ProgramData");
    struct TCase {
        std::string text, expanded;
    } cases[] = {
        {"*CommonFilesDir*Veltrane\\VeltraneComponent.ruf",
         common + "\\Veltrane\\VeltraneComponent.ruf"},
        {"C:\\before\\*CommonFilesDir*after.txt", "C:\\before\\" + common + "\\after.txt"},
        {"*commonfilesdir*a;*COMMONFILESDIR*b", common + "\\a;" + common + "\\b"},
        {"*UPDATERTESTVAR*x", "C:\\FromEnvironment\\x"},
        {"*" + AppA + "*bin", "C:\\AppRoot\\bin"},
        {"*HKEY_CURRENT_USER\\Software\\Test\\FileValue*f", common + "\\f"},
        // No root named: the key below HKEY_CURRENT_USER starts at the text's beginning.
        {"*Software\\Test\\FileValue*f", common + "\\f"},
        {"*UserShell-AppData*x", "C:\\Users\\me\\AppData\\x"},
        {"*CommonShell-Common AppData*x", "C:\\ProgramData\\x"},
        {"no masks at all", "no masks at all"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandVarPath(c.text), c.expanded) << c.text;
    SetEnvironmentVariableA("UPDATERTESTVAR", nullptr);
    try {
        ExpandVarPath("C:\\lone*asterisk");
        ADD_FAILURE();
    } catch (const EInvalidMaskException& error) {
        EXPECT_EQ(error.Message(), "Bad mask");
    }
    try {
        ExpandVarPath("*NoSuchVariable*x");
        ADD_FAILURE();
    } catch (const EInvalidPathException& error) {
        EXPECT_EQ(error.Message(), "Unable to Replace Var Path NoSuchVariable");
    }
    EXPECT_THROW(ExpandVarPath("*" + AppB + "*x"), EInvalidPathException);
    // Each column's names only, compared exactly.
    for (const char* name : {"*UserShell-Common AppData*x", "*CommonShell-AppData*x",
                             "*UserShell-appdata*x", "*UserShell-*x"})
        EXPECT_THROW(ExpandVarPath(name), EInvalidPathException) << name;
}

// A shell-folder key that cannot be opened is an error of its own, not an unknown variable.
TEST(UpdaterRegistry, AnUnreadableShellFolderKeyReachesTheCaller)
{
    TRegistryRedirect redirect(UniqueTestKey());
    EXPECT_THROW(ExpandVarPath("*UserShell-AppData*x"), EGetShellFolderPathError);
    EXPECT_THROW(ExpandVarPath("*CommonShell-Common AppData*x"), EGetShellFolderPathError);
}

TEST(UpdaterRegistry, LoadMergesComponentsAndApplications)
{
    TRegistryRedirect redirect(UniqueTestKey());
    const std::string base = "Software\\Store";
    AddApplication(base, "first", AppA, 100, {CompX});
    AddApplication(base, "second", AppB, 200, {CompX, CompY});
    AddApplication(base, "older", AppA, 90);
    AddApplication(base, "zlast", AppB, 200);

    TUpdateInformationRegistry store(base);
    EXPECT_EQ(store.RootKey(), HKEY_CURRENT_USER); // Windows 7 under Wine
    TSoftwareComponentList list(true);
    store.Load(list);
    ASSERT_EQ(list.Count(), 2);
    TSoftwareComponentItem* shared = list.FindByGUID(CompX);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Applications.Count(), 2);
    EXPECT_GE(shared->Applications.IndexOf(AppA), 0);
    EXPECT_GE(shared->Applications.IndexOf(AppB), 0);
    EXPECT_EQ(shared->Version, 3);
    EXPECT_EQ(shared->Name, "name of " + CompX);
    EXPECT_EQ(shared->InstalledFileList.Lines(), (std::vector<std::string>{"one.dll", "two.exe"}));

    TApplicationInfoList applications;
    store.LoadApplications(applications, false);
    ASSERT_EQ(applications.Count(), 2);
    TApplicationInfo* a = applications.FindByAppId(AppA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->BuildNumber, 100); // the higher build wins
    EXPECT_EQ(a->Components.Count(), 1);
    TApplicationInfo* b = applications.FindByAppId(AppB);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->RootFolder, "C:\\Apps\\zlast"); // on a tie the later one
    EXPECT_EQ(applications.FindByAppId(""), nullptr);
    TApplicationInfoList none;
    TUpdateInformationRegistry("Software\\Missing").LoadApplications(none, true);
    EXPECT_EQ(none.Count(), 0);
}

TEST(UpdaterRegistry, UpdateLocationIsStoredEnciphered)
{
    TRegistryRedirect redirect(UniqueTestKey());
    const std::string base = "Software\\Store";
    AddApplication(base, "app", AppA, 100);
    // "{5B7E" matches the start of the key, so its encipherment holds zero bytes.
    const std::string path = "{5B7E19A0-http://updates.example/";
    {
        TApplicationInfoList applications;
        TUpdateInformationRegistry(base).LoadApplications(applications, true);
        ASSERT_EQ(applications.Count(), 1);
        applications.Items(0)->SetUpdateInformationPath(path);
        applications.Items(0)->SetUpdateInformationFile("info.ruf");
        applications.Items(0)->SetUpdateInformationFile("");
    }
    TUpdaterRegKey system(OpenRegKey(HKEY_CURRENT_USER, base + "\\app\\System", KEY_READ));
    EXPECT_EQ(ReadRegString(system.Get(), "UpdateInformationPath"), EncipherCatalogueText(path));
    TApplicationInfoList applications;
    TUpdateInformationRegistry(base).LoadApplications(applications, false);
    ASSERT_EQ(applications.Count(), 1);
    EXPECT_EQ(applications.Items(0)->GetUpdateInformationPath(), path);
    EXPECT_EQ(applications.Items(0)->GetUpdateInformationFile(), "info.ruf");
}

TEST(UpdaterRegistry, SaveBringsComponentKeysInLine)
{
    TRegistryRedirect redirect(UniqueTestKey());
    const std::string base = "Software\\Store";
    AddApplication(base, "app", AppA, 100, {CompY});
    TSoftwareComponentList list(true);
    auto* chosen = new TSoftwareComponentItem;
    chosen->GUID = CompX;
    chosen->Name = "chosen";
    chosen->Version = 8;
    chosen->NewStatus = usInstall;
    chosen->Applications.Add(AppA);
    chosen->RegisterDllList = {"reg.dll"};
    list.Add(chosen);
    auto* outOfRange = new TSoftwareComponentItem;
    outOfRange->GUID = "{EEEEEEEE-0000-0000-0000-000000000005}";
    outOfRange->NewStatus = usInstall;
    outOfRange->Applications.Add(AppA)->MinVersion = 101;
    list.Add(outOfRange);
    TUpdateInformationRegistry(base).Save(list, false);

    const std::string components = base + "\\app\\Components\\";
    EXPECT_FALSE(KeyExists(components + CompY)); // not in the list any more
    EXPECT_FALSE(KeyExists(components + outOfRange->GUID));
    TUpdaterRegKey key(OpenRegKey(HKEY_CURRENT_USER, components + CompX, KEY_READ));
    ASSERT_TRUE(key.Valid());
    EXPECT_EQ(ReadRegString(key.Get(), ""), "chosen");
    EXPECT_EQ(ReadRegDWord(key.Get(), "ComponentVersion"), 8);
    EXPECT_EQ(ReadRegLines(key.Get(), "ComDLL"), (std::vector<std::string>{"reg.dll"}));
    EXPECT_EQ(ReadRegLines(key.Get(), "AppList"), (std::vector<std::string>{AppA}));
    rt::TMemoryStream files;
    ReadRegBinary(key.Get(), "InstalledFiles", files);
    EXPECT_EQ(files.Size(), 0); // written only when there are some
}

}  // namespace updaterregistry_test
