// The installer's Add/Remove Programs entry in a machine hive redirected to a scratch key.
#include "installer/jobs/addremoveprograms.h"

#include "installerfixture.h"

#include <algorithm>
#include <map>
#include <optional>

namespace addremoveprograms_test {

using namespace installertest;

namespace {

const std::string kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class AddRemoveEntries : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        StartPackage(CoreValues());
        machine_.emplace(UniqueTestKey(), std::initializer_list<HKEY>{HKEY_LOCAL_MACHINE});
        id_ = Unique("ArpTest");
    }
    void TearDown() override
    {
        machine_.reset();
        InstallerRun::TearDown();
    }

    // The value's type and text (or decimal number); type 0 when missing.
    std::pair<DWORD, std::string> Query(const std::string& id, const std::string& name)
    {
        char data[1024] = {};
        DWORD size = sizeof(data) - 1, type = 0;
        if (RegGetValueA(HKEY_LOCAL_MACHINE, (kUninstall + id).c_str(), name.c_str(),
                         RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS)
            return {0, {}};
        if (type == REG_DWORD)
            return {type, std::to_string(*reinterpret_cast<DWORD*>(data))};
        return {type, data};
    }
    bool KeyExists(const std::string& id)
    {
        rt::TRegKey key;
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kUninstall + id).c_str(), 0, KEY_READ,
                             key.Put()) == ERROR_SUCCESS;
    }

    std::optional<TRegistryRedirect> machine_;
    std::string id_;
};

TEST_F(AddRemoveEntries, WritesTheFiveValuesAndKeepsForeignOnes)
{
    WriteAddRemoveEntry(id_, "Old Name", "old", "", "old.ico", "Old Maker");
    // Someone else adds a size and turns the icon into an expandable text.
    const std::string key = kUninstall + id_;
    DWORD size = 1234;
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "EstimatedSize", REG_DWORD, &size,
                              sizeof(size)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "DisplayIcon", REG_EXPAND_SZ,
                              "%ProgramFiles%\\x.ico", 21),
              ERROR_SUCCESS);

    const std::string uninstall = AddRemoveUninstallString("C:\\Program Files\\Nexora\\");
    EXPECT_EQ(uninstall, "\"C:\\Program Files\\Nexora\\uninst.exe\"");
    WriteAddRemoveEntry(id_, "Nexora Search", uninstall, "http://example.invalid/about",
                        "C:\\Program Files\\Nexora\\Nexora.exe", "Nexora");

    EXPECT_EQ(Query(id_, "DisplayName"),
              std::make_pair(DWORD(REG_SZ), std::string("Nexora Search")));
    EXPECT_EQ(Query(id_, "UninstallString"), std::make_pair(DWORD(REG_SZ), uninstall));
    EXPECT_EQ(Query(id_, "Publisher"), std::make_pair(DWORD(REG_SZ), std::string("Nexora")));
    EXPECT_EQ(
        Query(id_, "DisplayIcon"),
        std::make_pair(DWORD(REG_EXPAND_SZ), std::string("C:\\Program Files\\Nexora\\Nexora.exe")));
    EXPECT_EQ(Query(id_, "URLInfoAbout"),
              std::make_pair(DWORD(REG_SZ), std::string("http://example.invalid/about")));
    EXPECT_EQ(Query(id_, "EstimatedSize"), std::make_pair(DWORD(REG_DWORD), std::string("1234")));
    EXPECT_TRUE(LogHas("Add/Remove entry created: ProgramID: " + id_ +
                       " | DisplayName: Nexora Search | UninstallString: " + uninstall +
                       " | Publisher: Nexora | IconPath: C:\\Program Files\\Nexora\\Nexora.exe"
                       " | URLInfoAbout: http://example.invalid/about"));
}

TEST_F(AddRemoveEntries, EmptyTextIsWrittenAsAnEmptyString)
{
    WriteAddRemoveEntry(id_, "Name", "u", "", "", "");
    EXPECT_EQ(Query(id_, "URLInfoAbout"), std::make_pair(DWORD(REG_SZ), std::string()));
}

TEST_F(AddRemoveEntries, DeletesWithoutRegardToCaseAndLogsNothingForAMissingEntry)
{
    WriteAddRemoveEntry(id_, "Name", "u", "", "", "");
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, (kUninstall + id_ + "\\Sub").c_str(), "x", REG_SZ, "y", 2);
    ASSERT_TRUE(KeyExists(id_));

    const size_t before = InstallerInformation().PendingLogLines().size();
    DeleteAddRemoveEntry(id_ + "Missing");
    EXPECT_EQ(InstallerInformation().PendingLogLines().size(), before);

    std::string lower = id_;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    DeleteAddRemoveEntry(lower);
    EXPECT_FALSE(KeyExists(id_));
    EXPECT_TRUE(LogHas("Add/Remove entry deleted: " + lower));
}

TEST_F(AddRemoveEntries, ValuesLoadByTypeAndSetValueFollowsItsRules)
{
    const std::string key = kUninstall + id_;
    DWORD number = 7;
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "VersionMajor", REG_DWORD, &number, 4);
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Readme", REG_EXPAND_SZ, "%TEMP%\\r.txt", 13);
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Comments", REG_BINARY, "ab", 2);

    TRemoveableProgram entry(id_);
    EXPECT_FALSE(entry.Modified());
    EXPECT_EQ(entry.GetValue(24), TRemoveableProgramData(int32_t{7}));
    EXPECT_EQ(entry.GetValue(11), TRemoveableProgramData(std::string("%TEMP%\\r.txt")));
    EXPECT_EQ(entry.Values().GetItem(entry.Values().Find(11))->Expand, true);
    EXPECT_EQ(entry.Values().Find(9), -1); // binary values are not loaded

    entry.SetValue(24, int32_t{7});
    EXPECT_FALSE(entry.Modified()); // equal value
    entry.SetValue(11, int32_t{3});
    EXPECT_TRUE(entry.Modified());
    EXPECT_FALSE(entry.Values().GetItem(entry.Values().Find(11))->Expand);
    entry.SetValue(24, TRemoveableProgramData{});
    entry.Write();
    EXPECT_FALSE(entry.Modified());

    EXPECT_EQ(Query(id_, "VersionMajor").first, 0u);
    EXPECT_EQ(Query(id_, "Readme"), std::make_pair(DWORD(REG_DWORD), std::string("3")));
    EXPECT_EQ(Query(id_, "Comments").first, 0u); // not loaded, so removed on write

    TRemoveableProgram missing(id_ + "None");
    EXPECT_EQ(missing.Values().Count(), 0);
}

TEST_F(AddRemoveEntries, ListIsSortedAndWritesBackOnlyModifiedEntries)
{
    WriteAddRemoveEntry(id_ + "b", "B", "u", "", "", "");
    WriteAddRemoveEntry(id_ + "A", "A", "u", "", "", "");
    {
        TRemoveableProgramList list;
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Items(0)->ProgramID(), id_ + "A");
        EXPECT_EQ(list.Items(1)->ProgramID(), id_ + "b");
        ASSERT_NE(list.Find(id_ + "B"), nullptr);
        list.Find(id_ + "B")->SetValue(rpDisplayVersion, std::string("2.0"));
        EXPECT_EQ(list.Find(id_ + "C"), nullptr);
    }
    EXPECT_EQ(Query(id_ + "b", "DisplayVersion"),
              std::make_pair(DWORD(REG_SZ), std::string("2.0")));
}

// Every value of a key: name, type and bytes.
std::map<std::string, std::pair<DWORD, std::string>> Snapshot(const std::string& key)
{
    std::map<std::string, std::pair<DWORD, std::string>> values;
    rt::TRegKey opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[1024];
        DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
        if (RegEnumValueA(opened.Get(), i, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS)
            break;
        values[name] = {type, std::string(reinterpret_cast<char*>(data), dataSize)};
    }
    return values;
}

// Another product's entry may hold a DWORD of 8 bytes (too long to read) or of 2 (read, then
// refused by its size): neither stops our entry being written or removed, and that entry stays
// byte for byte as it was.
TEST_F(AddRemoveEntries, AnUnreadableValueStopsNothingAndStaysAsItIs)
{
    const std::string other = Unique("ArpOther");
    for (const DWORD size : {DWORD{8}, DWORD{2}}) {
        SCOPED_TRACE(size);
        const BYTE odd[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (kUninstall + other).c_str(), "DisplayName",
                                  REG_SZ, "Other", 6),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (kUninstall + other).c_str(), "EstimatedSize",
                                  REG_DWORD, odd, size),
                  ERROR_SUCCESS);
        const auto before = Snapshot(kUninstall + other);
        const size_t mark = InstallerInformation().PendingLogLines().size();
        const auto logged = [mark](const std::string& text) {
            const auto& lines = InstallerInformation().PendingLogLines();
            return std::any_of(
                lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end(),
                [&text](const std::string& line) { return line.find(text) != std::string::npos; });
        };

        // Beside the other entry, ours is written and removed.
        WriteAddRemoveEntry(id_, "Nexora", "u", "", "", "Maker");
        EXPECT_EQ(Query(id_, "DisplayName"), std::make_pair(DWORD(REG_SZ), std::string("Nexora")));
        EXPECT_TRUE(logged("Add/Remove entry created: ProgramID: " + id_ + " |"));
        DeleteAddRemoveEntry(id_);
        EXPECT_FALSE(KeyExists(id_));
        EXPECT_TRUE(logged("Add/Remove entry deleted: " + id_));

        // Such a value in our own entry is kept by the writing and goes with the removal.
        ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, (kUninstall + id_).c_str(), "VersionMinor",
                                  REG_DWORD, odd, size),
                  ERROR_SUCCESS);
        WriteAddRemoveEntry(id_, "Nexora 2", "u", "", "", "Maker");
        EXPECT_EQ(Query(id_, "DisplayName"),
                  std::make_pair(DWORD(REG_SZ), std::string("Nexora 2")));
        EXPECT_EQ(Snapshot(kUninstall + id_)["VersionMinor"],
                  std::make_pair(DWORD(REG_DWORD),
                                 std::string(reinterpret_cast<const char*>(odd), size)));
        DeleteAddRemoveEntry(id_);
        EXPECT_FALSE(KeyExists(id_));
        EXPECT_FALSE(logged("failed"));
        EXPECT_EQ(Snapshot(kUninstall + other), before);
    }
}

} // namespace

namespace {

// Runs a program of the Wine prefix and returns what it wrote to its output.
std::string RunAndCapture(const std::string& command)
{
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION info{};
    std::string line = command;
    const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            output.append(buffer, read);
        WaitForSingleObject(info.hProcess, 30000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(readEnd);
    return output;
}

// The real machine key, read by the system's own clients of the list of installed programs.
TEST(AddRemoveEntriesSystem, SystemToolsReadTheEntryAndSeeItGo)
{
    InstallerInformation();
    const std::string id = Unique("ArpSystem");
    const std::string uninstall = AddRemoveUninstallString("C:\\Program Files\\Nexora Test\\");
    WriteAddRemoveEntry(id, "Nexora System Test " + id, uninstall, "", "", "Nexora");

    const std::string key = "HKLM\\" + kUninstall + id;
    const std::string query = RunAndCapture("reg.exe query \"" + key + "\" /v UninstallString");
    EXPECT_NE(query.find(uninstall), std::string::npos) << query;
    const std::string list = RunAndCapture("uninstaller.exe --list");
    EXPECT_NE(list.find("Nexora System Test " + id), std::string::npos) << list;

    DeleteAddRemoveEntry(id);
    EXPECT_EQ(RunAndCapture("uninstaller.exe --list").find(id), std::string::npos);
    EXPECT_EQ(RunAndCapture("reg.exe query \"" + key + "\"").find("UninstallString"),
              std::string::npos);
    InstallerInformation().WriteLogBesideProgram = false;
    FreeInstallerInformation();
}

} // namespace

}  // namespace addremoveprograms_test
