#include "config/brandingmanager.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingtexts.h"
#include "config/storages/compoundfile.h"
#include "foundation/system/cmdline.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "tests/brandingpackage.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace brandingmanager_test {

#ifndef NEXORA_STANDINS_BIN
#error "NEXORA_STANDINS_BIN names the folder of the stand-in libraries"
#endif

namespace {

using rt::ComPtr;
using TFiles = TBrandingFiles;

std::string Section(const std::string& name, const std::string& lines = {})
{
    return "[" + name + "]\r\n" + lines;
}

// The four sections every package needs; the brand's id tells the two forms apart.
TFiles BasicPackage(const std::string& brandingId)
{
    return {
        {"ApplicationCore.ini",
         Section("ApplicationCore", "BrandingID=\"" + brandingId + "\"\r\nEdition=\"Pro\"\r\n")},
        {"Config.ini", Section("Config", "Ticker=\"-1\"\r\n")},
        {"DynamicButtons.ini", Section("DynamicButtons")},
        {"InstallerConfig.ini", Section("InstallerConfig", "CreateDesktopShortcut=\"-1\"\r\n")},
    };
}

// A scratch folder beside which a package is built, as a folder, as a compound file, or both;
// the compound-file library is looked for there.
class BrandingPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        folder_ = std::string(temp) + "cfg_bm_" + std::to_string(GetCurrentProcessId()) + "_" +
                  std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        std::string library = std::string(NEXORA_STANDINS_BIN) + "\\Indrix-s.dll";
        ASSERT_TRUE(CopyFileA(library.c_str(), (folder_ + "\\Indrix-s.dll").c_str(), FALSE))
            << library;
        SetCompoundFileLibraryFolder(folder_);
    }

    void TearDown() override
    {
        EXPECT_EQ(GetModuleHandleA("Indrix-s.dll"), nullptr) << "a manager kept the library";
        SetCompoundFileLibraryFolder("");
        RemoveTree(folder_);
    }

    void MakeFolder(const TFiles& files) { WriteBrandingFolder(folder_, files); }
    void MakeCompoundFile(const TFiles& files) { WriteBrandingCompoundFile(folder_, files); }

    std::unique_ptr<TBrandingManager> Open(const std::string& build = "49",
                                           const std::string& language = "ENU",
                                           bool otherBuild = false)
    {
        return TBrandingManager::CreateForBuild(folder_, build, language, otherBuild);
    }

    std::string folder_;
};

std::string ReadFileText(TBrandingManager& manager, const std::string& path)
{
    rt::TMemoryStream stream;
    const ComPtr<IStream> target(new rt::TStreamAdapter(&stream));
    if (!manager.ReadBrandingFileByPath(path, target.Get()))
        return "<not read>";
    if (stream.Position() != 0)
        return "<not at 0>";
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// ---- finding the package -----------------------------------------------------------------------

TEST_F(BrandingPackage, TheFolderWinsOverTheCompoundFile)
{
    const struct {
        const char* name;
        bool folder;
        bool compoundFile;
        bool withApplicationCore;
        bool loaded;
        const char* brandingId;
        bool libraryLoaded;
    } cases[] = {
        {"both", true, true, true, true, "FromFolder", false},
        {"compound file only", false, true, true, true, "FromDat", true},
        {"neither", false, false, true, false, nullptr, false},
        {"folder without ApplicationCore.ini", true, false, false, false, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(folder_ + "\\Branding");
        DeleteFileA((folder_ + "\\Branding.dat").c_str());
        TFiles folderFiles = BasicPackage("FromFolder");
        if (!c.withApplicationCore)
            folderFiles.erase("ApplicationCore.ini");
        folderFiles["ResourceStrings.txt"] = Utf16(L"AppTitle=\"Folder\"\r\n");
        if (c.folder)
            MakeFolder(folderFiles);
        if (c.compoundFile)
            MakeCompoundFile(BasicPackage("FromDat"));

        auto manager = Open();
        EXPECT_EQ(manager->Loaded(), c.loaded);
        EXPECT_EQ(manager->IsCompoundFile(), c.libraryLoaded);
        EXPECT_EQ(GetModuleHandleA("Indrix-s.dll") != nullptr, c.libraryLoaded);
        if (c.brandingId) {
            ASSERT_NE(manager->ApplicationCore(), nullptr);
            EXPECT_EQ(manager->ApplicationCore()->BrandingID(), c.brandingId);
            EXPECT_TRUE(manager->Config()->Ticker());
            EXPECT_TRUE(manager->InstallerConfig()->CreateDesktopShortcut());
        } else {
            EXPECT_EQ(manager->ApplicationCore(), nullptr);
            EXPECT_EQ(manager->InstallerConfig(), nullptr);
            EXPECT_EQ(ReadFileText(*manager, "ApplicationCore.ini"), "<not read>");
        }
        if (!c.folder) {
            EXPECT_EQ(manager->GetResourceString("AppTitle"), "");
        }
    }
}

// Managers that share the compound-file library each give back their own reference: the
// library stays while one of them reads through it and goes with the last.
TEST_F(BrandingPackage, OverlappingManagersOfTheCompoundFile)
{
    MakeCompoundFile(BasicPackage("FromDat"));
    auto first = Open();
    auto second = Open();
    first.reset();
    EXPECT_NE(GetModuleHandleA("Indrix-s.dll"), nullptr);
    EXPECT_EQ(second->ApplicationCore()->BrandingID(), "FromDat");
    second.reset();
    EXPECT_EQ(GetModuleHandleA("Indrix-s.dll"), nullptr);
}

// Builds up to 2324 of another installation have no InstallerConfig.ini; the running build
// always reads it; another build's number must be a number.
TEST_F(BrandingPackage, InstallerConfigOfOtherBuilds)
{
    MakeFolder(BasicPackage("Brand"));
    const struct {
        const char* build;
        bool otherBuild;
        bool installerConfig;
    } cases[] = {
        {"2324", true, false},
        {"2325", true, true},
        {"100", false, true},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        auto manager = Open(c.build, "ENU", c.otherBuild);
        EXPECT_TRUE(manager->Loaded());
        EXPECT_EQ(manager->IsOtherBuild(), c.otherBuild);
        EXPECT_EQ(manager->InstallerConfig() != nullptr, c.installerConfig);
    }
    EXPECT_THROW(Open("23x", "ENU", true), rt::EConvertError);
}

// ---- files and their translation block ------------------------------------------------------

TEST_F(BrandingPackage, FilesAndTranslationBlocks)
{
    const struct {
        const char* content;
        const char* read;
    } cases[] = {
        {"[translation]\r\n//Brand=Nothing\r\nBrand=Other\r\n[/TRANSLATION]\r\nBrand, Brand.",
         "Other, Other."},
        {"[TRANSLATION]\r\nA=B\r\nB=C\r\nnot a pair\r\n[/translation]\r\nA b", "C b"},
        {"[TRANSLATION]\r\nA=B\r\nno closing line", "A=B\r\nno closing line"},
        {"[TRANSLATION]\r\n", "[TRANSLATION]\r\n"},
        {"plain\r\n[TRANSLATION]\r\nA=B\r\n[/TRANSLATION]\r\nA", nullptr},
        {"", ""},
        {nullptr, "<not read>"}, // 30 lines doubling the text: refused, not 480 MB
    };
    std::string doubling = "[TRANSLATION]\r\n";
    for (int i = 0; i < 30; ++i)
        doubling += "a=aa\r\n";
    doubling += "[/TRANSLATION]\r\na";
    TFiles files = BasicPackage("Brand");
    for (size_t i = 0; i < std::size(cases); ++i)
        files["Data\\file" + std::to_string(i) + ".txt"] =
            cases[i].content ? cases[i].content : doubling;
    MakeFolder(files);
    MakeCompoundFile(files);

    for (bool compound : {false, true}) {
        SCOPED_TRACE(compound ? "Branding.dat" : "Branding folder");
        if (compound)
            RemoveTree(folder_ + "\\Branding");
        auto manager = Open();
        ASSERT_EQ(manager->IsCompoundFile(), compound);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const std::string name = "file" + std::to_string(i) + ".txt";
            const std::string expected = cases[i].read ? cases[i].read : cases[i].content;
            EXPECT_EQ(ReadFileText(*manager, "Data\\" + name), expected) << name;
            EXPECT_EQ(ReadFileText(*manager, "\\\\Data\\\\" + name), expected) << name;
        }
        rt::TMemoryStream stream;
        EXPECT_TRUE(manager->ReadBrandingFileToStream("\\Data\\", "file0.txt", stream));
        EXPECT_EQ(stream.Size(), 13);
        EXPECT_EQ(ReadFileText(*manager, "Data\\missing.txt"), "<not read>");
        EXPECT_EQ(ReadFileText(*manager, "Nowhere\\file0.txt"), "<not read>");
        EXPECT_TRUE(manager->OpenSubStorage(""));
        EXPECT_TRUE(manager->OpenSubStorage("Data"));
        EXPECT_FALSE(manager->OpenSubStorage("Data\\Nowhere"));
    }
}

// A file stream that stops short of the size it reports, as a damaged or changing file does.
class TShortStream : public rt::TMemoryStream {
public:
    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t left = std::max<int64_t>(0, Size() - kMissing - Position());
        return TMemoryStream::Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, left)));
    }
    static constexpr int64_t kMissing = 100;
};

// A file the storage hands out short is not read, whether or not it carries a translation
// block: no part of a file passes for the whole of it.
TEST_F(BrandingPackage, AFileReadShortIsNotRead)
{
    const std::string tail(1000, 'A');
    const struct {
        std::string content;
        std::string read;
    } cases[] = {
        {"[TRANSLATION]\r\nA=B\r\n[/TRANSLATION]\r\n" + tail, std::string(tail.size(), 'B')},
        {"plain\r\n" + tail, "plain\r\n" + tail},
    };
    TFiles files = BasicPackage("Brand");
    for (size_t i = 0; i < std::size(cases); ++i)
        files["Data\\file" + std::to_string(i) + ".txt"] = cases[i].content;
    MakeFolder(files);
    auto manager = Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "Data\\file" + std::to_string(i) + ".txt";
        EXPECT_EQ(ReadFileText(*manager, name), cases[i].read) << name;
        const auto shortened = rt::ScopedSeam(
            SetBrandingFileStreamHook, [](ComPtr<IStream> stream) -> ComPtr<IStream> {
                auto* copy = new TShortStream();
                const ComPtr<IStream> adapter(new rt::TStreamAdapter(copy, rt::soOwned));
                ULARGE_INTEGER all;
                all.QuadPart = ~0ULL;
                if (FAILED(stream->CopyTo(adapter.Get(), all, nullptr, nullptr)))
                    return nullptr;
                copy->SetPosition(0);
                return adapter;
            });
        EXPECT_EQ(ReadFileText(*manager, name), "<not read>") << name;
    }
}

// Translation blocks are hand-written outside input: random ones end in a text within the limit
// or the branding's error, quickly.
TEST(TranslationBlock, RandomizedBlocksEndInATextOrTheBrandingError)
{
    EXPECT_EQ(ApplyTranslationBlock("[TRANSLATION]\r\nab=x\r\nx=yz\r\n[/TRANSLATION]\r\nabab"),
              "yzyz");
    std::string doubling = kTranslationBlockStart;
    for (int i = 0; i < 30; ++i)
        doubling += "a=aa\r\n";
    EXPECT_THROW(ApplyTranslationBlock(doubling + "[/TRANSLATION]\r\na"),
                 EBrandingTranslationError);
    const char* const pieces[] = {"a", "aa", "b", "=", "\r\n", "//", "[/TRANSLATION]\r\n", "ab"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 2000; ++round) {
        std::string content = kTranslationBlockStart;
        const int count = static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i)
            content += pieces[random() % std::size(pieces)];
        try {
            EXPECT_LE(ApplyTranslationBlock(content).size(), kMaxTranslatedSize);
        } catch (const EBrandingTranslationError&) {
        }
    }
}

// ---- text tables --------------------------------------------------------------------------------

const std::wstring resourceStrings = L"AppTitle=\"Setup %BUILDNUMBER%\\n\"\r\n"
                                     L"Backslashes=\"a\\\\b\\tc\"\n"
                                     L"Return=\"x\\ry\"\r"
                                     L"Placeholders=\"%LANGUAGE%/%EDITION%/%BUILD%\"\n\r"
                                     L"a comment line without the sign\r\n"
                                     L"Dup=\"first\"\r\n"
                                     L"Dup=\"second\"\r\n"
                                     L"AfterDup=\"still read\"\r\n"
                                     L"Empty=\"\"\r\n"
                                     L"Accent=\"caf\u00e9\"";

// Escapes, placeholders, line ends, both byte orders, and a repeated name that costs nothing but
// its repeat.
TEST_F(BrandingPackage, TextTables)
{
    const struct {
        const char* name;
        const char* value;
    } entries[] = {
        {"AppTitle", "Setup 49\n"},
        {"Backslashes", "a\\b\\tc"},
        {"Return", "x\ry"},
        {"Placeholders", "ENU/Pro/%BUILD%"},
        {"Dup", "first"},
        {"AfterDup", "still read"},
        {"Empty", ""},
        {"Accent", "caf\xe9"},
        {"apptitle", ""},
        {"Missing", ""},
    };
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "FE FF" : "FF FE");
        TFiles files = BasicPackage("Brand");
        files["ResourceStrings.txt"] = Utf16(resourceStrings, bigEndian);
        files["FirefoxConnectorStrings.txt"] = Utf16(L"Caption=\"Fox %LANGUAGE%\"", bigEndian);
        MakeFolder(files);
        auto manager = Open();
        for (const auto& entry : entries)
            EXPECT_EQ(manager->GetResourceString(entry.name), entry.value) << entry.name;
        EXPECT_EQ(manager->GetFirefoxConnectorString("Caption"), "Fox ENU");
        EXPECT_EQ(manager->GetFirefoxConnectorString("AppTitle"), "");
    }

    // Without a byte-order mark the text is still little-endian UTF-16.
    MakeFolder({{"ResourceStrings.txt", Utf16(L"AppTitle=\"Plain\"").substr(2)}});
    EXPECT_EQ(Open()->GetResourceString("AppTitle"), "Plain");
}

// Placeholders are replaced in one pass: a value that holds a placeholder name stays as it is.
TEST_F(BrandingPackage, PlaceholdersInOnePass)
{
    MakeFolder(BasicPackage("Brand"));
    auto manager = Open("%LANGUAGE%", "EN%");
    EXPECT_EQ(manager->ExpandPlaceholders(L"%BUILDNUMBER%-%LANGUAGE%-%EDITION%%"),
              L"%LANGUAGE%-EN%-Pro%");
    EXPECT_EQ(manager->ExpandPlaceholders(L"no sign"), L"no sign");
    EXPECT_EQ(manager->ExpandPlaceholders(L"%buildnumber%"), L"%buildnumber%");
}

// A reset reads the resource strings again; the Firefox connector strings stay as first read.
TEST_F(BrandingPackage, ResetCachesRereadsTheResourceStrings)
{
    TFiles files = BasicPackage("Brand");
    files["ResourceStrings.txt"] = Utf16(L"Text=\"one\"");
    files["FirefoxConnectorStrings.txt"] = Utf16(L"Text=\"fox one\"");
    MakeFolder(files);
    auto manager = Open();
    EXPECT_EQ(manager->GetResourceString("Text"), "one");
    EXPECT_EQ(manager->GetFirefoxConnectorString("Text"), "fox one");

    MakeFolder({{"ResourceStrings.txt", Utf16(L"Text=\"two\"")},
                {"FirefoxConnectorStrings.txt", Utf16(L"Text=\"fox two\"")}});
    EXPECT_EQ(manager->GetResourceString("Text"), "one");
    manager->ResetCaches();
    EXPECT_EQ(manager->GetResourceString("Text"), "two");
    EXPECT_EQ(manager->GetFirefoxConnectorString("Text"), "fox one");
}

// An empty or missing table is tried again on the next lookup.
TEST_F(BrandingPackage, AMissingTableIsTriedAgain)
{
    MakeFolder(BasicPackage("Brand"));
    auto manager = Open();
    EXPECT_EQ(manager->GetResourceString("Text"), "");
    MakeFolder({{"ResourceStrings.txt", Utf16(L"Text=\"late\"")}});
    EXPECT_EQ(manager->GetResourceString("Text"), "late");
}

// ---- the sample package -----------------------------------------------------------------------

// Every published value of the section, as text, in property order.
std::vector<std::string> ValuesOf(const TBaseConfigSection& section)
{
    std::vector<std::string> values;
    for (const rt::TPropInfo* prop : section.ClassInfo().Props()) {
        const rt::TPropValue value = rt::GetPropValue(section, *prop);
        std::string text = std::string(prop->Name) + "=";
        if (const auto* number = std::get_if<int64_t>(&value))
            text += std::to_string(*number);
        else if (const auto* real = std::get_if<double>(&value))
            text += std::to_string(*real);
        else if (const auto* string = std::get_if<std::string>(&value))
            text += *string;
        values.push_back(text);
    }
    return values;
}

// The sample branding reads the same from its folder and from the packed Branding.dat.
TEST_F(BrandingPackage, SamplePackageFolderAndCompoundFileAgree)
{
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_BUILD_DIR) + "\\samples\\Branding.dat").c_str(),
                          (folder_ + "\\Branding.dat").c_str(), FALSE));
    auto fromFolder = TBrandingManager::CreateForBuild(
        std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding", "49", "ENU", false);
    auto fromFile = Open();
    ASSERT_TRUE(fromFolder->Loaded());
    ASSERT_TRUE(fromFile->Loaded());
    EXPECT_FALSE(fromFolder->IsCompoundFile());
    EXPECT_TRUE(fromFile->IsCompoundFile());

    EXPECT_EQ(ValuesOf(*fromFolder->ApplicationCore()), ValuesOf(*fromFile->ApplicationCore()));
    EXPECT_EQ(ValuesOf(*fromFolder->Config()), ValuesOf(*fromFile->Config()));
    EXPECT_EQ(ValuesOf(*fromFolder->DynamicButtons()), ValuesOf(*fromFile->DynamicButtons()));
    EXPECT_EQ(ValuesOf(*fromFolder->InstallerConfig()), ValuesOf(*fromFile->InstallerConfig()));
    EXPECT_FALSE(fromFolder->ApplicationCore()->BrandingID().empty());
    EXPECT_FALSE(fromFolder->ApplicationCore()->GPODisable());

    for (const char* name :
         {"SShortApplicationName", "WindowsAddRemoveEntry_DisplayName", "Missing"})
        EXPECT_EQ(fromFolder->GetResourceString(name), fromFile->GetResourceString(name)) << name;
    EXPECT_FALSE(fromFolder->GetResourceString("SShortApplicationName").empty());
    const std::string commands = ReadFileText(*fromFolder, "Installer\\InstallerCommands.ini");
    EXPECT_NE(commands, "<not read>");
    EXPECT_EQ(ReadFileText(*fromFile, "Installer\\InstallerCommands.ini"), commands);
}

// ---- the running build's manager, in a process of its own ------------------------------------

const std::string keyParts = "Software\\NexoraTests";

// This test program, copied beside a package of its own, runs ProcessWide.Child with the values
// the child must see: the campaign from the command line when given, else the stored one.
TEST(ProcessWide, CampaignSwitchAndFirstUse)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string brandingPart = "ProcessWide" + std::to_string(GetCurrentProcessId());
    const std::string folder = std::string(temp) + "cfg_pw_" + brandingPart;
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string package = folder + "\\Branding\\";
    WriteFileBytes(
        package + "ApplicationCore.ini",
        Section("ApplicationCore", "HighLevelRegistryKeyPart=\"" + keyParts + "\"\r\n" +
                                       "BrandingRegistryKeyPart=\"" + brandingPart + "\"\r\n" +
                                       "GlobalNexoraConfigKeyLocation=\"Global\"\r\n"
                                       "UserNexoraConfigKey=\"User\"\r\n"
                                       "Edition=\"Pro\"\r\n"
                                       "DefaultNexoraUserFolder=\"%AppRootFolder%\\Users\"\r\n"));
    WriteFileBytes(package + "Config.ini", Section("Config"));
    WriteFileBytes(package + "DynamicButtons.ini", Section("DynamicButtons"));
    WriteFileBytes(package + "InstallerConfig.ini", Section("InstallerConfig"));
    WriteFileBytes(package + "ResourceStrings.txt",
                   Utf16(L"Title=\"%EDITION%|%CAMPAIGN%|%USERID%\""));

    const std::string brandingKey = keyParts + "\\" + brandingPart;
    auto setString = [](HKEY root, const std::string& key, const char* name, const char* value) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(strlen(value) + 1));
        RegCloseKey(handle);
    };
    setString(HKEY_LOCAL_MACHINE, brandingKey + "\\Global", "Campaign", "stored");
    setString(HKEY_LOCAL_MACHINE, brandingKey + "\\Global", "RootFolder", "C:\\Apps\\Brand\\");

    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const std::string child = folder + "\\child.exe";
    ASSERT_TRUE(CopyFileA(program, child.c_str(), FALSE));

    const struct {
        const char* switches;
        const char* expected;
    } runs[] = {
        {"/CAMPAIGN:abc", "abc"},
        {"-campaign=x y", "x"},
        {"", "stored"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.switches);
        setString(HKEY_CURRENT_USER, brandingKey + "\\User", "UserID", "u1");
        const std::string output = folder + "\\output.txt";
        const int code = RunChildProcess(
            "\"" + child + "\" --gtest_filter=ProcessWide.Child /EXPECT=" + run.expected + " " +
                run.switches,
            output);
        EXPECT_EQ(code, 0) << ReadAll(output);
    }

    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegDeleteTreeA(root, brandingKey.c_str());
        RegDeleteKeyA(root, keyParts.c_str());
    }
    wchar_t appData[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        RemoveTree(rt::WideToAnsi(appData) + "\\" + brandingPart);
    RemoveTree(folder);
}

// The child: several threads use branding and configuration first at once; placeholders and
// folder values reach the configuration; a rebuilt configuration reads the same values.
TEST(ProcessWide, Child)
{
    std::string expected;
    if (FindCommandLineSwitch("EXPECT", expected) == 0)
        GTEST_SKIP() << "runs in the child process of CampaignSwitchAndFirstUse";
    // What the program's start-up does.
    InitBrandingManagerLock();
    InitAppConfigLock();

    std::atomic<bool> go{false};
    std::vector<TAppConfig*> configs(8, nullptr);
    std::vector<char> loaded(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < configs.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            loaded[i] = IsBrandingLoaded();
            configs[i] = GetAppConfig();
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < configs.size(); ++i) {
        EXPECT_TRUE(loaded[i]);
        EXPECT_EQ(configs[i], configs[0]);
    }

    TBrandingManager* branding = GetBrandingManager();
    EXPECT_EQ(branding->GetCampaign(), expected);
    EXPECT_EQ(branding->GetResourceString("Title"), "Pro|" + expected + "|u1");
    EXPECT_EQ(GetAppConfig()->GlobalConfig().Campaign(), "stored");
    EXPECT_EQ(branding->ApplicationCore()->DefaultNexoraUserFolder(), "C:\\Apps\\Brand\\Users");

    FreeAppConfig();
    TAppConfig* rebuilt = GetAppConfig();
    EXPECT_EQ(rebuilt->UserConfig().UserID(), "u1");
    rebuilt->UserConfig().SetUserID("u2");
    EXPECT_EQ(branding->GetResourceString("Title"), "Pro|" + expected + "|u1");
    branding->ResetCaches();
    EXPECT_EQ(branding->GetResourceString("Title"), "Pro|" + expected + "|u2");
}

} // namespace

}  // namespace brandingmanager_test
