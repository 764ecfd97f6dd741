#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/resourcestrings.h"

#include "config/storages/compoundfile.h"
#include "config/storages/memorystorage.h"
#include "foundation/core/exceptions.h"
#include "runtime/com/com.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/brandingpackage.h"
#include "tests/growth.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <optional>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace brandingmanager_test {

namespace {

using rt::ComPtr;
using toolbarlib::GetBrandingManager;
using toolbarlib::ReleaseBrandingManager;
using toolbarlib::TBrandingManager;
using TFiles = TBrandingFiles;

std::string Core(const std::string& lines)
{
    return "[ApplicationCore]\r\n" + lines;
}

// A scratch folder that stands for the library's folder.
class ToolbarBranding : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "tb_brand_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        SetCompoundFileLibraryFolder(NEXORA_STANDINS_BIN);
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, folder_);
        ReleaseBrandingManager();
    }

    void TearDown() override
    {
        ReleaseBrandingManager();
        brandingFolder_.reset();
        SetCompoundFileLibraryFolder("");
        EXPECT_EQ(GetModuleHandleA("Indrix-s.dll"), nullptr) << "a manager kept the library";
        RemoveTree(folder_);
    }

    void MakeFolder(const TFiles& files) { WriteBrandingFolder(folder_, files); }
    void MakeCompoundFile(const TFiles& files) { WriteBrandingCompoundFile(folder_, files); }

    std::string folder_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

std::string ReadFile(TBrandingManager& manager, const std::string& path, const std::string& name)
{
    ComPtr<IStream> target;
    CreateStreamOnHGlobal(nullptr, TRUE, target.GetAddressOf());
    if (!manager.ReadBrandingFile(path, name, target.Get()))
        return "<not read>";
    ULARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    target->Seek(zero, STREAM_SEEK_CUR, &position);
    if (position.QuadPart != 0)
        return "<not rewound>";
    char buffer[256];
    ULONG read = 0;
    target->Read(buffer, sizeof buffer, &read);
    return std::string(buffer, read);
}

TEST_F(ToolbarBranding, TheFolderWinsAndAMissingSectionLeavesBrandingUnavailable)
{
    const struct {
        const char* name;
        bool folder, compoundFile, withCore;
        const char* brandingId; // nil: unavailable
    } cases[] = {
        {"both", true, true, true, "FromFolder"},
        {"compound file only", false, true, true, "FromDat"},
        {"neither", false, false, true, nullptr},
        {"folder without ApplicationCore.ini", true, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder_ + "\\Branding");
        DeleteFileA((folder_ + "\\Branding.dat").c_str());
        if (c.folder)
            MakeFolder(c.withCore
                           ? TFiles{{"ApplicationCore.ini", Core("BrandingID=\"FromFolder\"\r\n")}}
                           : TFiles{{"Other.txt", "x"}});
        if (c.compoundFile)
            MakeCompoundFile({{"ApplicationCore.ini", Core("BrandingID=\"FromDat\"\r\n")}});
        {
            const auto manager = GetBrandingManager();
            EXPECT_EQ(manager->BrandingAvailable(), c.brandingId != nullptr);
            if (c.brandingId) {
                ASSERT_NE(manager->Section(), nullptr);
                EXPECT_EQ(manager->Section()->BrandingID(), c.brandingId);
                // Declared defaults where the package says nothing.
                EXPECT_TRUE(manager->Section()->InstallForAllUsers());
                EXPECT_TRUE(manager->Section()->GPODisable());
                EXPECT_FALSE(manager->Section()->DisableLCEUpdate());
            } else {
                EXPECT_EQ(manager->Section(), nullptr);
            }
        }
        ReleaseBrandingManager();
    }
}

TEST_F(ToolbarBranding, SampleBrandingInBothForms)
{
    const std::string forms[] = {std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding",
                                 std::string(NEXORA_BUILD_DIR) + "\\samples"};
    for (const std::string& folder : forms) {
        SCOPED_TRACE(folder);
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, folder);
        {
            const auto manager = GetBrandingManager();
            ASSERT_TRUE(manager->BrandingAvailable());
            EXPECT_EQ(manager->Section()->BrandingID(), "Quillfen");
            EXPECT_EQ(manager->Section()->IEToolbarModuleName(), "Tessaro.dll");
            EXPECT_EQ(manager->Section()->RootFolderKeyLocation(),
                      "Software\\Quillfen\\QuillfenSearch\\Global");
            EXPECT_FALSE(manager->Section()->GPODisable());
            EXPECT_EQ(manager->GetResourceString("SShortApplicationName"), "Quillfen Search");
        }
        ReleaseBrandingManager();
    }
}

TEST_F(ToolbarBranding, ModuleNameRule)
{
    const struct {
        const char* name;
        bool numberedFile, plainFile;
        const char* result;
    } cases[] = {
        {"numbered file present", true, false, "Bar77.dll"},
        {"plain file present", false, true, "Bar.dll"},
        {"neither present", false, false, "Bar77.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((folder_ + "\\Bar77.dll").c_str());
        DeleteFileA((folder_ + "\\Bar.dll").c_str());
        if (c.numberedFile)
            WriteFileBytes(folder_ + "\\Bar77.dll", "x");
        if (c.plainFile)
            WriteFileBytes(folder_ + "\\Bar.dll", "x");
        auto storage = std::make_unique<TMemoryConfigStorageEx>();
        storage->WriteString("IEToolbarModuleName", "Bar%buildnumber%.dll");
        storage->WriteString("BandContainerModuleName", "Band.dll");
        toolbarlib::TApplicationCoreConfig section(std::move(storage), "77");
        EXPECT_EQ(section.IEToolbarModuleName(), c.result);
        EXPECT_EQ(section.BandContainerModuleName(), "Band.dll");
        // Callers that ask by index get the rule too.
        EXPECT_EQ(rt::GetIndexedValue<rt::pkString>(section, 0), c.result);
    }
}

TEST_F(ToolbarBranding, ResourceStrings)
{
    const struct {
        const char* name;
        bool bigEndian;
    } cases[] = {{"little-endian", false}, {"big-endian", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFolder({{"ApplicationCore.ini", Core("")},
                    {"ResourceStrings.txt",
                     Utf16(L"Title=\"Quill \\n \"\"fen\"\r\nno equals sign\r\nTitle=\"second\"\r\n"
                           L"Empty=\"\"\nAfter=\"still read\"\r\nWide=\"\u00e9\"",
                           c.bigEndian)}});
        {
            const auto manager = GetBrandingManager();
            EXPECT_EQ(manager->GetResourceString("Title"), "Quill \\n \"\"fen");
            EXPECT_EQ(manager->GetResourceString("title"), "");
            EXPECT_EQ(manager->GetResourceString("Empty"), "");
            // A repeated name keeps its first text and the lines after it still load.
            EXPECT_EQ(manager->GetResourceString("After"), "still read");
            EXPECT_EQ(manager->GetResourceString("Wide"), "\xE9");
            EXPECT_EQ(manager->GetResourceString("no equals sign"), "");
        }
        ReleaseBrandingManager();
    }
}

TEST_F(ToolbarBranding, MissingTextsAreReadAgainAndAReleaseReadsThePackageAgain)
{
    MakeFolder({{"ApplicationCore.ini", Core("BrandingID=\"One\"\r\n")}});
    const auto first = GetBrandingManager();
    EXPECT_EQ(first->GetResourceString("A"), "");
    MakeFolder({{"ResourceStrings.txt", Utf16(L"A=\"a\"")}});
    EXPECT_EQ(first->GetResourceString("A"), "a");

    // The package's section stream stays open with its manager; the texts file does not.
    MakeFolder({{"ResourceStrings.txt", Utf16(L"A=\"changed\"")}});
    EXPECT_EQ(GetBrandingManager(), first);
    EXPECT_EQ(first->GetResourceString("A"), "a");
    ReleaseBrandingManager();
    const auto second = GetBrandingManager();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetResourceString("A"), "changed");
    // The released manager stays usable by whoever still holds it.
    EXPECT_EQ(first->Section()->BrandingID(), "One");
    EXPECT_EQ(first->GetResourceString("A"), "a");
}

TEST_F(ToolbarBranding, FilesAndSubStorages)
{
    MakeCompoundFile(
        {{"ApplicationCore.ini", Core("")}, {"Skins\\Blue\\Skin.txt", "blue"}, {"Top.txt", "top"}});
    const auto manager = GetBrandingManager();
    EXPECT_EQ(ReadFile(*manager, "", "Top.txt"), "top");
    EXPECT_EQ(ReadFile(*manager, "\\Skins\\\\Blue\\", "Skin.txt"), "blue");
    EXPECT_EQ(ReadFile(*manager, "Skins\\Red", "Skin.txt"), "<not read>");
    EXPECT_EQ(ReadFile(*manager, "", "Missing.txt"), "<not read>");
    EXPECT_TRUE(manager->OpenSubStorage(""));
    EXPECT_TRUE(manager->OpenSubStorage("Skins\\Blue"));
    EXPECT_FALSE(manager->OpenSubStorage("Skins\\Red"));
}

// A value of the user's shell folders, set for one test and restored afterwards. Tests set it
// below a redirected HKEY_CURRENT_USER: the prefix's real values are read by other test
// programs running at the same time.
class ShellFolderValue {
public:
    ShellFolderValue(const char* name, const std::string& value) : name_(name)
    {
        RegCreateKeyExA(HKEY_CURRENT_USER,
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                        nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        char buffer[MAX_PATH] = {};
        DWORD size = sizeof buffer;
        had_ = RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                &size) == ERROR_SUCCESS;
        old_ = buffer;
        RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    ~ShellFolderValue()
    {
        if (had_)
            RegSetValueExA(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_.c_str()),
                           static_cast<DWORD>(old_.size() + 1));
        else
            RegDeleteValueA(key_, name_);
        RegCloseKey(key_);
    }

private:
    const char* name_;
    HKEY key_ = nullptr;
    bool had_ = false;
    std::string old_;
};

TEST_F(ToolbarBranding, PathMacros)
{
    const std::string desktop = folder_ + "\\Desk";
    const std::string local = folder_ + "\\Local";
    const std::string roaming = folder_ + "\\Roaming";
    CreateDirectoryA(desktop.c_str(), nullptr);
    CreateDirectoryA(roaming.c_str(), nullptr);
    const TRegistryRedirect userHive(UniqueTestKey(), {HKEY_CURRENT_USER});
    const ShellFolderValue desktopValue("Desktop", desktop);
    const ShellFolderValue templatesValue("Templates", folder_ + "\\Gone");
    const ShellFolderValue localValue("Local AppData", local);
    const ShellFolderValue roamingValue("AppData", roaming);

    const std::string key =
        "Software\\NexoraTests\\tb_root_" + std::to_string(GetCurrentProcessId());
    MakeFolder({{"ApplicationCore.ini", Core("RootFolderKeyLocation=\"" + key + "\"\r\n")}});
    {
        const auto manager = GetBrandingManager();
        EXPECT_EQ(manager->InstallRootFolder(), L"");
        EXPECT_EQ(manager->ExpandPathMacros("%rootfolder%\\x"), "%rootfolder%\\x");
        EXPECT_EQ(manager->ExpandPathMacros("%DESKTOP%\\a;%desktop%"), desktop + "\\a;" + desktop);
        EXPECT_EQ(manager->ExpandPathMacros("%documents%\\%templates%"),
                  "%documents%\\%templates%");
        // The local folder does not exist: the roaming one stands in.
        EXPECT_EQ(manager->ExpandPathMacros("%localappdata%"), roaming);
        CreateDirectoryA(local.c_str(), nullptr);
        EXPECT_EQ(manager->ExpandPathMacros("%LocalAppData%"), local);
        EXPECT_EQ(manager->ExpandPathMacros("100%"), "100%");
    }
    ReleaseBrandingManager();

    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &root, nullptr),
              ERROR_SUCCESS);
    const std::string rootFolder = folder_ + "\\";
    RegSetValueExA(root, "RootFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(rootFolder.c_str()),
                   static_cast<DWORD>(rootFolder.size() + 1));
    RegCloseKey(root);
    {
        const auto manager = GetBrandingManager();
        EXPECT_EQ(manager->InstallRootFolder(), rt::AnsiToWide(folder_));
        EXPECT_EQ(manager->ExpandPathMacros("%ROOTFOLDER%\\bin"), folder_ + "\\bin");
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// Every call reads the user's shell folders, also for a text that names none of them.
TEST_F(ToolbarBranding, PathMacrosNeedTheShellFoldersKey)
{
    const TRegistryRedirect userHive(UniqueTestKey(), {HKEY_CURRENT_USER});
    MakeFolder({{"ApplicationCore.ini", Core("")}});
    const auto manager = GetBrandingManager();
    EXPECT_THROW(manager->ExpandPathMacros("C:\\plain"), EGetShellFolderPathError);
}

// Lines of many names in any order, repeats included (some in another letter case, some of a
// name the map holds already): the first line of a name wins and every repeat is reported, in
// file order, as adding the lines one at a time does; and quickly.
TEST(ResourceStringsParser, ManyLinesInAnyOrderKeepTheFirstOfEachName)
{
    for (const bool caseSensitive : {true, false}) {
        SCOPED_TRACE(caseSensitive);
        std::mt19937 random(120);
        std::wstring text;
        std::vector<std::pair<std::string, std::wstring>> lines;
        for (int i = 0; i < 40000; ++i) {
            std::string name = "S" + std::to_string(random() % 30000);
            if (random() % 4 == 0)
                name[0] = 's';
            const std::wstring value = std::to_wstring(i);
            lines.emplace_back(name, value);
            text += rt::AnsiToWide(name) + L"=\"" + value + L"\"\r\n";
        }
        TQPXWideStringValueMap expected;
        expected.SetCaseSensitive(caseSensitive);
        expected.Add("S7", L"before");
        std::vector<std::string> expectedRepeats;
        for (const auto& [name, value] : lines) {
            int32_t index = 0;
            if (expected.Find(name, index))
                expectedRepeats.push_back(name);
            else
                expected.Add(name, value);
        }

        std::optional<TQPXWideStringValueMap> parsed;
        std::vector<std::string> repeats;
        const double seconds = FastestRun(3.0, [&] {
            parsed.emplace();
            parsed->SetCaseSensitive(caseSensitive);
            parsed->Add("S7", L"before");
            repeats.clear();
            toolbarlib::ParseResourceStrings(
                Utf16(text), *parsed, [&](const std::string& name) { repeats.push_back(name); });
        });
        TQPXWideStringValueMap& map = *parsed;
        EXPECT_EQ(repeats, expectedRepeats);
        ASSERT_EQ(map.Count(), expected.Count());
        for (int32_t i = 0; i < map.Count(); ++i) {
            ASSERT_EQ(map.GetItem(i)->Name, expected.GetItem(i)->Name) << i;
            ASSERT_EQ(map.GetValue(i), expected.GetValue(i)) << i;
        }
        EXPECT_LT(seconds, 3.0);
    }
}

// Random bytes end in a table or nothing, never a crash.
TEST(ResourceStringsParser, RandomInput)
{
    std::mt19937 random(4242);
    const std::string seed = Utf16(L"A=\"a\"\r\nB=\"b\"\nno line\rC=\"\"\r\n");
    for (int i = 0; i < 5000; ++i) {
        std::string bytes = seed;
        for (int e = 0; e < 1 + static_cast<int>(random() % 6) && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            if (random() % 2)
                bytes[at] = static_cast<char>(random());
            else
                bytes.erase(at, 1);
        }
        TQPXWideStringValueMap map;
        int duplicates = 0;
        toolbarlib::ParseResourceStrings(bytes, map, [&](const std::string&) { ++duplicates; });
        EXPECT_LE(map.Count() + duplicates, 6);
    }
}

} // namespace

}  // namespace brandingmanager_test
