// The Mozilla profile tools over profile folders written by the tests below a scratch
// application-data folder (the user's "Shell Folders" value sent there).
#include "setup/integration/mozilladetect.h"
#include "tests/installer/hostlinks.h"
#include "tests/toolbar/host/installfixture.h"
#include "runtime/files/files.h"
#include "toolbar/host/mozillatools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace mozillatools_test {

using namespace installtest;
using toolbarhost::TMozillaConfigSection;
using toolbarhost::TMozillaRegistry;

namespace {

const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// ---- registry.dat ------------------------------------------------------------------------------

struct TNode {
    std::string name;
    bool key = true;
    std::string value;
    std::vector<TNode> children; // in file order
};

// Writes the nodes as the suite's registry file: records of 32 bytes, each level chained in the
// order given. Offsets holds each node's record offset by its name.
class TRegistryDatWriter {
public:
    std::string Write(const TNode& root)
    {
        bytes_.assign(16, '\0');
        Place(root, 0);
        Put(12, offsets.at(root.name));
        return bytes_;
    }
    std::map<std::string, uint32_t> offsets;
    std::vector<uint32_t> records;

    // Changes the u32 at offset + field of the named node's record.
    static void Patch(std::string& bytes, uint32_t record, uint32_t field, uint32_t value)
    {
        if (uint64_t(record) + field + 4 <= bytes.size())
            std::memcpy(bytes.data() + record + field, &value, 4);
    }

private:
    void Put(size_t at, uint32_t value) { Patch(bytes_, static_cast<uint32_t>(at), 0, value); }
    uint32_t Append(const std::string& data)
    {
        const auto at = static_cast<uint32_t>(bytes_.size());
        bytes_ += data;
        return at;
    }
    // The record and its texts; then the children's chains. Answers the record's offset.
    uint32_t Place(const TNode& node, uint32_t parent)
    {
        const uint32_t at = Append(std::string(32, '\0'));
        offsets[node.name] = at;
        records.push_back(at);
        const uint32_t nameAt = Append(node.name + '\0');
        Put(at, at);
        Put(at + 4, nameAt);
        const uint32_t lengthAndType =
            static_cast<uint32_t>(node.name.size() + 1) | (uint32_t(node.key ? 1 : 4) << 16);
        Put(at + 8, lengthAndType);
        Put(at + 28, parent);
        if (!node.key) {
            Put(at + 20, Append(node.value + '\0'));
            Put(at + 24, static_cast<uint32_t>(node.value.size() + 1));
            return at;
        }
        uint32_t previousValue = 0, previousKey = 0;
        for (const TNode& child : node.children) {
            const uint32_t childAt = Place(child, at);
            uint32_t& previous = child.key ? previousKey : previousValue;
            if (previous)
                Put(previous + 12, childAt);
            else
                Put(at + (child.key ? 16 : 20), childAt);
            previous = childAt;
        }
        return at;
    }

    std::string bytes_;
};

TNode Key(const std::string& name, std::vector<TNode> children = {})
{
    return {name, true, {}, std::move(children)};
}

TNode Value(const std::string& name, const std::string& value)
{
    return {name, false, value, {}};
}

std::string Shape(const TMozillaConfigSection* node)
{
    if (!node)
        return "<none>";
    std::string text = node->Name + (node->IsValue ? "=" + node->Value : "");
    if (!node->Children.empty()) {
        text += "(";
        for (size_t i = 0; i < node->Children.size(); ++i)
            text += (i ? " " : "") + Shape(node->Children[i].get());
        text += ")";
    }
    return text;
}

TEST(MozillaRegistryFile, ValuesBeforeSubKeysAndEachLevelReversed)
{
    TRegistryDatWriter writer;
    const std::string bytes = writer.Write(
        Key("/", {Key("k1", {Value("a", "1")}), Value("v1", "x"), Key("k2"), Value("v2", "y")}));
    TMozillaRegistry registry;
    registry.LoadFromBytes(bytes);
    EXPECT_EQ(Shape(registry.Root()), "/(v2=y v1=x k2 k1(a=1))");
    EXPECT_EQ(registry.Root()->Children[3]->Parent, registry.Root());
}

TEST(MozillaRegistryFile, AWrongParentEndsItsLevel)
{
    TRegistryDatWriter writer;
    std::string bytes = writer.Write(Key("/", {Key("k1"), Key("k2"), Key("k3"), Value("v", "1")}));
    TRegistryDatWriter::Patch(bytes, writer.offsets["k2"], 28, 12345);
    TMozillaRegistry registry;
    registry.LoadFromBytes(bytes);
    EXPECT_EQ(Shape(registry.Root()), "/(v=1 k1)");

    // A record whose location field is wrong, and a next-node cycle back to the first key.
    bytes = writer.Write(Key("/", {Key("k1"), Key("k2"), Key("k3")}));
    TRegistryDatWriter::Patch(bytes, writer.offsets["k3"], 12, writer.offsets["k1"]);
    registry.LoadFromBytes(bytes);
    EXPECT_EQ(Shape(registry.Root()), "/(k3 k2 k1)");
    TRegistryDatWriter::Patch(bytes, writer.offsets["k2"], 0, 7);
    registry.LoadFromBytes(bytes);
    EXPECT_EQ(Shape(registry.Root()), "/(k1)");
}

TEST(MozillaRegistryFile, RandomInput)
{
    TRegistryDatWriter writer;
    const std::string valid = writer.Write(
        Key("/", {Key("Common", {Key("Profiles", {Value("CurrentProfile", "a"),
                                                  Key("a", {Value("directory", "C:\\a")}),
                                                  Key("b", {Value("directory", "C:\\b")})})}),
                  Key("Version", {Value("x", "1")})}));
    const std::vector<uint32_t> records = writer.records;
    std::mt19937 random(67);
    const auto count = [](const TMozillaConfigSection* node) {
        std::function<size_t(const TMozillaConfigSection*)> walk =
            [&walk](const TMozillaConfigSection* n) {
                size_t total = 1;
                for (const auto& child : n->Children)
                    total += walk(child.get());
                return total;
            };
        return node ? walk(node) : 0;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = valid;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && bytes.size() > valid.size() / 2; ++e) {
            const uint32_t record = records[random() % records.size()];
            switch (random() % 4) {
            case 0: // a link to any record, itself included: cycles
                TRegistryDatWriter::Patch(bytes, record, 12 + 4 * (random() % 3),
                                          records[random() % records.size()]);
                break;
            case 1: // a random field
                TRegistryDatWriter::Patch(bytes, record, 4 * (random() % 8),
                                          static_cast<uint32_t>(random()));
                break;
            case 2: // a random byte anywhere
                bytes[random() % bytes.size()] = static_cast<char>(random());
                break;
            default: // cut short
                bytes.resize(bytes.size() - 1 - random() % (bytes.size() / 4));
            }
        }
        TMozillaRegistry registry;
        registry.LoadFromBytes(bytes);
        EXPECT_LE(count(registry.Root()), records.size()) << round;
    }
}

// ---- profiles ----------------------------------------------------------------------------------

class MozillaProfiles : public ::testing::Test {
protected:
    void SetUp() override { SetText(HKEY_CURRENT_USER, kShellFolders, "AppData", AppData()); }
    std::string AppData() const { return folder_.Path() + "AppData"; }
    std::string Firefox() const { return AppData() + "\\mozilla\\firefox\\"; }
    // A Firefox profile folder below "Profiles\" listed in profiles.ini under the section name.
    std::string AddProfiles(const std::vector<std::string>& folderNames)
    {
        std::string ini = "[General]\r\nStartWithLastProfile=1\r\n";
        for (size_t i = 0; i < folderNames.size(); ++i) {
            ini += "\r\n[Profile" + std::to_string(i) + "]\r\nName=p" + std::to_string(i) +
                   "\r\nIsRelative=1\r\nPath=Profiles/" + folderNames[i] + "\r\n";
            ForceFolder(Firefox() + "Profiles\\" + folderNames[i]);
        }
        WriteFileBytes(Firefox() + "profiles.ini", ini);
        return Firefox() + "Profiles\\";
    }
    static void ForceFolder(const std::string& folder)
    {
        SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    }
    std::map<std::string, std::string> Profiles(toolbarhost::TMozillaProfileKind kind,
                                                std::string* current = nullptr)
    {
        TQPXStringValueMap profiles;
        std::string currentName;
        toolbarhost::GetMozillaProfiles(kind, profiles, currentName);
        if (current)
            *current = currentName;
        std::map<std::string, std::string> result;
        for (int32_t i = 0; i < profiles.Count(); ++i)
            result[profiles.GetName(i)] = profiles.GetValue(i);
        return result;
    }

    TRegistryRedirect redirect_{UniqueTestKey()};
    TTestFolder folder_;
};

TEST_F(MozillaProfiles, ProfilesIniSections)
{
    const std::string absolute = folder_.Path() + "elsewhere";
    ForceFolder(absolute);
    ForceFolder(Firefox() + "Profiles\\abc.default");
    WriteFileBytes(Firefox() + "profiles.ini",
                   "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\n"
                   "IsRelative=1\r\nPath=Profiles/abc.default\r\n\r\n[Profile1]\r\nPath=" +
                       absolute +
                       "\r\n[PROFILE2]\r\nIsRelative=1\r\nPath=Profiles/missing\r\n"
                       "[Other]\r\nIsRelative=1\r\nPath=Profiles/abc.default\r\n");
    EXPECT_EQ(Profiles(toolbarhost::mpkFirefox),
              (std::map<std::string, std::string>{{"Profile0", Firefox() + "Profiles\\abc.default"},
                                                  {"Profile1", absolute}}));

    // Netscape: NSAE when it holds the file, else NSB.
    const std::string nsb = AppData() + "\\netscape\\NSB\\";
    ForceFolder(nsb + "Profiles\\n.default");
    WriteFileBytes(nsb + "profiles.ini",
                   "[Profile0]\r\nIsRelative=1\r\nPath=Profiles/n.default\r\n");
    EXPECT_EQ(Profiles(toolbarhost::mpkNetscape),
              (std::map<std::string, std::string>{{"Profile0", nsb + "Profiles\\n.default"}}));
    const std::string nsae = AppData() + "\\netscape\\NSAE\\";
    WriteFileBytes(nsae + "profiles.ini", "[Profile9]\r\nPath=" + absolute + "\r\n");
    EXPECT_EQ(Profiles(toolbarhost::mpkNetscape),
              (std::map<std::string, std::string>{{"Profile9", absolute}}));
}

TEST_F(MozillaProfiles, SuiteProfilesFromTheRegistryFile)
{
    TRegistryDatWriter writer;
    WriteFileBytes(
        AppData() + "\\mozilla\\registry.dat",
        writer.Write(Key(
            "/", {Key("Common", {Key("Profiles", {Value("CurrentProfile", "work"),
                                                  Key("default", {Value("directory", "C:\\d")}),
                                                  Key("Work", {Value("directory", "C:\\w")})})}),
                  Key("Version", {Value("directory", "C:\\no")})})));
    std::string current;
    EXPECT_EQ(Profiles(toolbarhost::mpkMozillaSuite, &current),
              (std::map<std::string, std::string>{{"default", "C:\\d"}, {"Work", "C:\\w"}}));
    EXPECT_EQ(current, "Work");
    // Only the suite has a current profile.
    AddProfiles({"x.default"});
    Profiles(toolbarhost::mpkFirefox, &current);
    EXPECT_EQ(current, "");
}

TEST_F(MozillaProfiles, SetGetAndFindPreferences)
{
    const std::string profiles = AddProfiles({"one.default", "two.default"});
    const std::string first = profiles + "one.default\\prefs.js";
    const std::string second = profiles + "two.default\\prefs.js";
    WriteFileBytes(first, "# Mozilla User Preferences\n"
                          "user_pref(\"FirefoxContainer_Brand.HideToolbar\", \"true\");\n"
                          "user_pref(\"keyword.URL\", \"http://a/\");\n\"keyword.URL\"\n");
    WriteFileBytes(second, "user_pref(\"keyword.URL\", \"http://b/?q=\");\n");

    toolbarhost::SetFirefoxPref("firefoxcontainer_brand.hidetoolbar", "false", false);
    EXPECT_EQ(ReadLines(first)[1], "user_pref(\"firefoxcontainer_brand.hidetoolbar\", \"false\");");
    EXPECT_EQ(ReadLines(second).back(),
              "user_pref(\"firefoxcontainer_brand.hidetoolbar\", \"false\");");
    EXPECT_TRUE(toolbarhost::FirefoxPrefExists("FIREFOXCONTAINER_BRAND.HIDETOOLBAR", "FALSE"));
    EXPECT_FALSE(toolbarhost::FirefoxPrefExists("firefoxcontainer_brand.hidetoolbar", "true"));

    // The later profile wins; a line too short for the value's place gives nothing.
    EXPECT_EQ(toolbarhost::GetFirefoxPref("keyword.URL"), "http://b/?q=");
    WriteFileBytes(second, "\"keyword.URL\"\n");
    EXPECT_EQ(toolbarhost::GetFirefoxPref("keyword.URL"), "");
    EXPECT_EQ(toolbarhost::GetFirefoxPref("absent"), "");

    toolbarhost::SetFirefoxPref("firefoxcontainer_brand.hidetoolbar", "", true);
    EXPECT_EQ(ReadLines(first).size(), 3u);
    EXPECT_FALSE(toolbarhost::FirefoxPrefExists("firefoxcontainer_brand.hidetoolbar", "false"));
    // Deleting what is not there still writes the file (its line ends become CR LF).
    WriteFileBytes(second, "user_pref(\"a\", \"b\");\n");
    toolbarhost::SetFirefoxPref("firefoxcontainer_brand.hidetoolbar", "", true);
    EXPECT_EQ(ReadAll(second), "user_pref(\"a\", \"b\");\r\n");
}

TEST_F(MozillaProfiles, DefaultProfileKeepsTheLetterCaseOfDefault)
{
    const std::string profiles = AddProfiles({"a.work", "b.Default"});
    EXPECT_EQ(toolbarhost::GetDefaultFirefoxProfileFolder(), profiles + "a.work");
    AddProfiles({"a.work", "b.Default", "c.default"});
    EXPECT_EQ(toolbarhost::GetDefaultFirefoxProfileFolder(), profiles + "c.default");
}

TEST(MozillaNames, SearchPluginFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"My Search: Web & Images", "my-search-web--images"},
        {"\xC9t\xE9 2007!", "t-2007"},
        {"", ""}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(toolbarhost::MakeSearchPluginFileName(name), expected) << name;
    EXPECT_EQ(toolbarhost::MakeSearchPluginFileName(std::string(70, 'A') + " b").size(), 60u);
}

TEST_F(MozillaProfiles, FirefoxProgramUnderBothKeyLayouts)
{
    const std::string exe = folder_.Path() + "firefox.exe";
    WriteFileBytes(exe, "MZ");
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> values;
        bool registered;
    } cases[] = {
        {"nothing", {}, false},
        {"a product key with bin",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox 2.0.0.1\\bin", {"PathToExe", exe}}},
         true},
        {"a product key naming a missing program",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox 2.0.0.1\\bin", {"PathToExe", exe + ".gone"}}},
         false},
        {"the current version's Main",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox", {"CurrentVersion", "1.5 (en-US)"}},
          {"SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5 (en-US)\\Main", {"PathToExe", exe}}},
         true},
        {"a leftover product key without PathToExe before a good one",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox 3.0\\bin", {"Other", "x"}},
          {"SOFTWARE\\Mozilla\\Mozilla Firefox 2.0\\bin", {"PathToExe", exe}}},
         false},
        {"a leftover product key without PathToExe, and the current version's Main",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox 3.0\\bin", {"Other", "x"}},
          {"SOFTWARE\\Mozilla\\Mozilla Firefox", {"CurrentVersion", "1.5 (en-US)"}},
          {"SOFTWARE\\Mozilla\\Mozilla Firefox\\1.5 (en-US)\\Main", {"PathToExe", exe}}},
         false},
        {"a current version without its key",
         {{"SOFTWARE\\Mozilla\\Mozilla Firefox", {"CurrentVersion", "1.5 (en-US)"}},
          {"SOFTWARE\\Mozilla\\Mozilla Firefox\\1.0\\Main", {"PathToExe", exe}}},
         false}};
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const auto& c : cases) {
            RegDeleteTreeA(root, "SOFTWARE\\Mozilla");
            for (const auto& [key, value] : c.values)
                SetText(root, key, value.first, value.second);
            EXPECT_EQ(toolbarhost::IsFirefoxExeRegistered(root), c.registered) << c.what;
        }
    // Installed: profiles and a program.
    EXPECT_FALSE(toolbarhost::IsFirefoxInstalled());
    AddProfiles({"a.default"});
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox 2.0\\bin", "PathToExe", exe);
    EXPECT_TRUE(toolbarhost::IsFirefoxInstalled());
    // A leftover key walked first ends the library's check; the installer's goes on past it.
    SetText(HKEY_CURRENT_USER, "SOFTWARE\\Mozilla\\Mozilla Firefox 3.0\\bin", "Other", "x");
    EXPECT_FALSE(toolbarhost::IsFirefoxInstalled());
    EXPECT_TRUE(setup::IsFirefoxExeInstalled());
}

TEST_F(MozillaProfiles, MachineKeyVersionAndInstallFolder)
{
    EXPECT_EQ(toolbarhost::GetFirefoxVersionFromMachineKey(), setup::TFirefoxVersion{});
    SetText(HKEY_CURRENT_USER, "software\\mozilla\\Mozilla Firefox", "CurrentVersion", "3.0");
    EXPECT_EQ(toolbarhost::GetFirefoxVersionFromMachineKey(), setup::TFirefoxVersion{});
    SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox", "CurrentVersion",
            "2.0.0.4 (en-GB)");
    EXPECT_EQ(toolbarhost::GetFirefoxVersionFromMachineKey(), (setup::TFirefoxVersion{2, 0, 0, 4}));
    EXPECT_EQ(toolbarhost::GetFirefoxInstallDirectory(), "");
    SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox\\2.0.0.4 (en-GB)\\Main",
            "Install Directory", "C:\\Firefox");
    EXPECT_EQ(toolbarhost::GetFirefoxInstallDirectory(), "C:\\Firefox");
}

TEST_F(MozillaProfiles, SearchPluginRemovalByFirefoxVersion)
{
    const std::string profile = AddProfiles({"a.default"}) + "a.default\\";
    const std::string install = folder_.Path() + "Firefox\\";
    SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox\\1.0\\Main",
            "Install Directory", install);
    const std::vector<std::string> files{
        profile + "searchplugins\\FFSearchBarEngine.src",
        profile + "searchplugins\\FFSearchBarEngine.png",
        profile + "searchplugins\\FFSearchBarEngine.xml",
        profile + "searchplugins\\my-engine.xml",
        profile + "searchplugins\\searchplugins-backup\\FFSearchBarEngine.src",
        profile + "searchplugins\\searchplugins-backup\\FFSearchBarEngine.png",
        install + "searchplugins\\FFSearchBarEngine.src",
        install + "searchplugins\\FFSearchBarEngine.png"};
    const struct {
        const char* version;
        std::vector<bool> removed;
        bool prefsReset;
    } cases[] = {{"0.9", {0, 0, 0, 0, 0, 0, 0, 0}, false},
                 {"1.0", {0, 0, 0, 0, 0, 0, 1, 1}, true},
                 {"1.5.0.12", {1, 1, 1, 0, 0, 0, 0, 0}, true},
                 {"2.0", {1, 1, 1, 1, 1, 1, 0, 0}, true}};
    for (const auto& c : cases) {
        SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox", "CurrentVersion",
                c.version);
        for (const std::string& file : files)
            WriteFileBytes(file, "x");
        WriteFileBytes(profile + "prefs.js",
                       "user_pref(\"browser.search.selectedEngine\", \"My Engine\");\n"
                       "user_pref(\"keyword.URL\", \"http://Search.Example.com/k?q=\");\n");
        toolbarhost::RemoveFirefoxSearchPlugin("My Engine", "http://search.example.com/s?x=1",
                                               "/k?");
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(!Exists(files[i]), c.removed[i]) << c.version << " " << files[i];
        EXPECT_EQ(ReadLines(profile + "prefs.js").size(), c.prefsReset ? 0u : 2u) << c.version;
    }
}

// The profile's plug-in folder made a link to another folder: nothing in it, one or two levels
// below the link, is deleted.
TEST_F(MozillaProfiles, SearchPluginRemovalKeepsWhatLiesBehindALink)
{
    const std::string profile = AddProfiles({"a.default"}) + "a.default\\";
    const std::string outside = folder_.Path() + "outside\\";
    SetText(HKEY_LOCAL_MACHINE, "software\\mozilla\\Mozilla Firefox", "CurrentVersion", "2.0");
    const std::vector<std::string> kept{outside + "FFSearchBarEngine.src",
                                        outside + "my-engine.xml",
                                        outside + "searchplugins-backup\\FFSearchBarEngine.png"};
    for (const std::string& file : kept)
        WriteFileBytes(file, "x");
    ASSERT_TRUE(installertest::MakeHostLink(rt::ExcludeTrailingBackslash(outside),
                                            profile + "searchplugins"));
    toolbarhost::RemoveFirefoxSearchPlugin("My Engine", "http://search.example.com/s?x=1", "/k?");
    for (const std::string& file : kept)
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(installertest::RemoveHostLinkByHost(profile + "searchplugins"));
}

TEST_F(MozillaProfiles, KeywordUrlOfAnotherHostOrWithoutTheCriticalPartStays)
{
    const std::string prefs = AddProfiles({"a.default"}) + "a.default\\prefs.js";
    const struct {
        const char* keyword;
        const char* critical;
        bool removed;
    } cases[] = {{"http://other.example.com/k?q=", "", false},
                 {"http://search.example.com/k?q=", "/K?", false},
                 {"http://search.example.com/k?q=", "", true}};
    for (const auto& c : cases) {
        WriteFileBytes(prefs, std::string("user_pref(\"keyword.URL\", \"") + c.keyword + "\");\n");
        toolbarhost::ResetFirefoxSearchPrefs("Engine", "http://search.example.com/", c.critical);
        EXPECT_EQ(toolbarhost::GetFirefoxPref("keyword.URL").empty(), c.removed) << c.keyword;
    }
}

} // namespace

}  // namespace mozillatools_test
