#include "setup/integration/mozilladetect.h"

#include "tests/setup/setupfixture.h"
#include "tests/testpaths.h"

#include <random>
#include <tuple>
#include <vector>

namespace mozilladetect_test {

using namespace setup;

namespace {

const char firefoxKey[] = "software\\mozilla\\Mozilla Firefox";

struct TParseCase {
    const char* text;
    TFirefoxVersion expected;
};

} // namespace

TEST(FirefoxVersion, ParsesTrimmedTextUpToItsFirstForeignCharacter)
{
    const TParseCase cases[] = {
        {"2.0.0.4 (en-US)", {2, 0, 0, 4}},
        {"  2.0.0.20 (en-US)  ", {2, 0, 0, 20}},
        {"3.5", {3, 5, 0, 0}},
        {"1.5.0.12", {1, 5, 0, 12}},
        {"", {0, 0, 0, 0}},
        {"beta", {0, 0, 0, 0}},
        {"3..1", {3, 0, 1, 0}},
        {"4.", {4, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"99999999999.1", {0, 1, 0, 0}},
    };
    for (const TParseCase& c : cases)
        EXPECT_EQ(ParseVersionNumber(c.text), c.expected) << c.text;
}

TEST(FirefoxVersion, TextAndComparison)
{
    EXPECT_EQ(VersionToText(MakeVersionNumber(3, 0, 0, 0)), "3.0.0");
    EXPECT_EQ(VersionToText(MakeVersionNumber(3, 0, 0, 1)), "3.0.0.1");
    struct {
        TFirefoxVersion a, b;
        int expected;
    } cases[] = {
        {{2, 0, 0, 0}, {2, 0, 0, 0}, 0}, {{1, 5, 0, 12}, {2, 0, 0, 0}, -1},
        {{2, 0, 0, 1}, {2, 0, 0, 0}, 1}, {{2, 0, 1, 0}, {2, 0, 0, 9}, 1},
        {{3, 0, 0, 0}, {2, 9, 9, 9}, 1}, {{0, 0, 0, 0}, {2, 0, 0, 0}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersionNumbers(c.a, c.b), c.expected)
            << VersionToText(c.a) << " vs " << VersionToText(c.b);
}

TEST(FirefoxVersion, RandomTextsEndInAVersion)
{
    std::mt19937 random(4711);
    const std::string alphabet = "0123456789.... -xa\t";
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        const TFirefoxVersion version = ParseVersionNumber(text);
        EXPECT_GE(version.Major, 0) << text;
        EXPECT_GE(version.Build, 0) << text;
    }
}

TEST(MozillaEscapes, DecodesDollarHexAndBackslashes)
{
    struct {
        const char* text;
        std::string expected;
    } cases[] = {
        {"$C3$A9", "\xC3\xA9"}, {"a\\$b", "a$b"},   {"line\\\r\nnext", "linenext"},
        {"a\\\\b\\", "a\\b\\"}, {"end$4", "end$4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeMozillaEscapes(c.text), c.expected) << c.text;
}

class MozillaDetection : public TSetupFixture {
protected:
    // A program file and its "bin\PathToExe" under root SOFTWARE\Mozilla\<name>.
    std::string RegisterProgram(HKEY root, const std::string& name, bool fileExists = true)
    {
        const std::string exe = folder_ + "\\" + name + "\\firefox.exe";
        if (fileExists)
            File(name + "\\firefox.exe", "MZ");
        SetText(root, "SOFTWARE\\Mozilla\\" + name + "\\bin", "PathToExe", exe);
        return exe;
    }
    void WriteProfiles()
    {
        SetShellFolder("AppData", Folder("AppData"));
        File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
    }
};

TEST_F(MozillaDetection, VersionFallsBackFromMachineToUser)
{
    TFirefoxVersion version{9, 9, 9, 9};
    EXPECT_FALSE(GetFirefoxVersion(version));
    EXPECT_EQ(version, TFirefoxVersion{});
    EXPECT_FALSE(IsFirefoxVersionAtLeast(MakeVersionNumber(0, 0, 0, 1)));

    SetText(HKEY_CURRENT_USER, firefoxKey, "CurrentVersion", " 2.0.0.20 (en-US) ");
    ASSERT_TRUE(GetFirefoxVersion(version));
    EXPECT_EQ(version, MakeVersionNumber(2, 0, 0, 20));
    EXPECT_TRUE(IsFirefoxVersionAtLeast(MakeVersionNumber(2, 0, 0, 0)));

    SetText(HKEY_LOCAL_MACHINE, firefoxKey, "CurrentVersion", "1.5.0.12 (en-US)");
    ASSERT_TRUE(GetFirefoxVersion(version));
    EXPECT_EQ(version, MakeVersionNumber(1, 5, 0, 12));
    EXPECT_FALSE(IsFirefoxVersionAtLeast(MakeVersionNumber(2, 0, 0, 0)));
}

TEST_F(MozillaDetection, FirefoxNeedsProfilesAndAnExistingRegisteredProgram)
{
    RegisterProgram(HKEY_LOCAL_MACHINE, "Mozilla Firefox 2.0", false);
    WriteProfiles();
    EXPECT_FALSE(IsFirefoxInstalled()) << "the registered program file is missing";

    RegisterProgram(HKEY_CURRENT_USER, "Mozilla Firefox (3.0)");
    EXPECT_TRUE(IsFirefoxInstalled()) << "the user's registration counts";
    EXPECT_FALSE(IsFirefoxRegistered(HKEY_LOCAL_MACHINE));

    RemoveTree(folder_ + "\\AppData\\Mozilla");
    EXPECT_FALSE(IsFirefoxInstalled()) << "no profiles.ini";
}

TEST_F(MozillaDetection, ThunderbirdIsNeverTakenForFirefoxOrTheSuite)
{
    RegisterProgram(HKEY_LOCAL_MACHINE, "Mozilla Thunderbird 2.0");
    RegisterProgram(HKEY_LOCAL_MACHINE, "Firefox Portable");
    EXPECT_FALSE(IsFirefoxRegistered(HKEY_LOCAL_MACHINE)) << "names must start with mozilla";
    EXPECT_FALSE(IsMozillaSuiteInstalled());

    RegisterProgram(HKEY_LOCAL_MACHINE, "Mozilla Firefox Thunderbird Edition");
    EXPECT_TRUE(IsFirefoxRegistered(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(IsMozillaSuiteInstalled());

    RegisterProgram(HKEY_LOCAL_MACHINE, "mozilla 1.7.13");
    EXPECT_TRUE(IsMozillaSuiteInstalled());
}

TEST_F(MozillaDetection, ExeCheckFallsBackToTheVersionedMainKey)
{
    WriteProfiles();
    const std::string exe = File("Firefox\\firefox.exe", "MZ");
    SetText(HKEY_LOCAL_MACHINE, firefoxKey, "CurrentVersion", "3.0 (en-US)");
    SetText(HKEY_LOCAL_MACHINE, std::string(firefoxKey) + "\\3.0 (en-US)\\Main", "PathToExe", exe);
    EXPECT_FALSE(IsFirefoxInstalled());
    EXPECT_TRUE(IsFirefoxExeInstalled());
    // The key "Mozilla Firefox" has no "bin": the versioned key is what names the program.
    DeleteFileA(exe.c_str());
    EXPECT_FALSE(IsFirefoxExeInstalled());
}

// Every qualifying key is tried before the versioned key: a key that names no program, or a
// program that is gone, is passed over.
TEST_F(MozillaDetection, ExeCheckTriesEveryKeyBeforeTheVersionedMainKey)
{
    const std::string exe = File("Firefox\\firefox.exe", "MZ");
    const std::string gone = folder_ + "\\Gone\\firefox.exe";
    // Walked before "Mozilla Firefox 2.0".
    const std::string newer = "SOFTWARE\\Mozilla\\Mozilla Firefox 3.0\\bin";
    const std::string older = "SOFTWARE\\Mozilla\\Mozilla Firefox 2.0\\bin";
    const std::string versioned = std::string(firefoxKey) + "\\3.0 (en-US)\\Main";
    const std::tuple<std::string, std::string, std::string> version{firefoxKey, "CurrentVersion",
                                                                    "3.0 (en-US)"};
    const struct {
        const char* what;
        std::vector<std::tuple<std::string, std::string, std::string>> values;
        bool registered;
    } cases[] = {
        {"a leftover key without PathToExe before a good one",
         {{newer, "Other", "x"}, {older, "PathToExe", exe}},
         true},
        {"a leftover key without PathToExe, then the versioned key",
         {{newer, "Other", "x"}, version, {versioned, "PathToExe", exe}},
         true},
        {"a key naming a missing program, then the versioned key",
         {{newer, "PathToExe", gone}, version, {versioned, "PathToExe", exe}},
         true},
        {"only the versioned key", {version, {versioned, "PathToExe", exe}}, true},
        {"only a leftover key without PathToExe", {{newer, "Other", "x"}}, false},
        {"only a key naming a missing program", {{newer, "PathToExe", gone}}, false},
        {"the versioned key naming a missing program", {version, {versioned, "PathToExe", gone}}, false},
        {"a versioned Main without CurrentVersion", {{versioned, "PathToExe", exe}}, false},
    };
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const auto& c : cases) {
            RegDeleteTreeA(root, "SOFTWARE\\Mozilla");
            for (const auto& [key, name, value] : c.values)
                SetText(root, key, name, value);
            EXPECT_EQ(IsFirefoxExeRegistered(root), c.registered)
                << c.what << (root == HKEY_LOCAL_MACHINE ? " (HKLM)" : " (HKCU)");
        }
}

TEST_F(MozillaDetection, FirefoxRunsWhenAProcessOfThatNameRuns)
{
    WriteProfiles();
    Folder("Mozilla Firefox 3.0");
    const std::string exe = RegisterProgram(HKEY_LOCAL_MACHINE, "Mozilla Firefox 3.0", false);
    // A leftover key of a newer version, walked first, names no program.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox 4.0\\bin", "Other", "x");
    // A copy of a small program of ours under the browser's name.
    const std::string helper = NexoraTestPath("NEXORA_STANDINS_BIN") + "\\installhelper.exe";
    ASSERT_TRUE(CopyFileA(helper.c_str(), exe.c_str(), FALSE)) << helper;
    EXPECT_FALSE(IsFirefoxRunning());

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string command = "\"" + exe + "\" /sleep=20000";
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
    rt::TKernelHandle process(info.hProcess), thread(info.hThread);
    EXPECT_TRUE(IsFirefoxRunning());
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 5000);
}

TEST_F(MozillaDetection, NetscapeProbes)
{
    EXPECT_FALSE(IsNetscapeInstalled());
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6", "CurrentVersion", "7.2 (en)");
    const std::string install = Folder("Netscape7");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape 6\\7.2 (en)\\Main",
            "Install Directory", install);
    EXPECT_FALSE(IsNetscapeInstalled()) << "the folder holds no program";
    File("Netscape7\\netscp.exe", "MZ");
    EXPECT_TRUE(IsNetscapeInstalled());

    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape");
    SetShellFolder("AppData", Folder("AppData"));
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Browser", "CurrentVersion", "8.0.4");
    Folder("AppData\\Netscape");
    EXPECT_FALSE(IsNetscapeInstalled()) << "the browser key needs 8.1";
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Browser", "CurrentVersion", "8.1.3");
    EXPECT_TRUE(IsNetscapeInstalled());
}

}  // namespace mozilladetect_test
