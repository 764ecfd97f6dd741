#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/base/filerenamehelper.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/installerfixture.h"

#include <optional>
#include <random>

namespace filerenamehelper_test {

namespace {

using namespace installertest;

constexpr const char* kSessionManager = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kPending = "PendingFileRenameOperations";
constexpr const char* kRunOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct TRawValue {
    DWORD type = 0;
    std::string bytes;
};

std::optional<TRawValue> ReadPending()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    TRawValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, kPending, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.bytes.resize(size);
        result = RegQueryValueExA(key, kPending, nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(value.bytes.data()), &size);
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void WritePending(const std::optional<TRawValue>& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // A byte other than null behind the data: the system would count a null there as the
    // value's own, and a value not ending in a null is one of the cases.
    const std::string guarded = value ? value->bytes + '\x01' : std::string();
    if (value)
        RegSetValueExA(key, kPending, 0, value->type, reinterpret_cast<const BYTE*>(guarded.data()),
                       static_cast<DWORD>(value->bytes.size()));
    else
        RegDeleteValueA(key, kPending);
    RegCloseKey(key);
}

std::string MultiString(std::initializer_list<std::string> names)
{
    std::string bytes;
    for (const std::string& name : names)
        bytes += name + '\0';
    return bytes + '\0';
}

// Every test leaves the system's pending operations as it found them.
class PendingRenames : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        saved_ = ReadPending();
        file_ = folder_ + "\\Long File Name Target.txt";
        WriteFileBytes(file_, "x");
        char shortName[MAX_PATH] = {};
        GetShortPathNameA(file_.c_str(), shortName, MAX_PATH);
        short_ = shortName;
    }
    void TearDown() override
    {
        WritePending(saved_);
        InstallerRun::TearDown();
    }

    std::optional<TRawValue> saved_;
    std::string file_;
    std::string short_;
};

TEST_F(PendingRenames, PairsNamingTheFileGo)
{
    const std::string other1 = "\\??\\C:\\other\\a.txt";
    const std::string other2 = "\\??\\C:\\other\\b.txt";
    struct TCase {
        const char* what;
        std::string before;
        std::optional<std::string> after; // nullopt: the value is deleted
    } cases[] = {
        {"a delete of the file in another letter case",
         MultiString({other1, "", "\\??\\" + rt::AnsiUpperCase(file_), "", other2, other1}),
         MultiString({other1, "", other2, other1})},
        {"a move onto the file", MultiString({other1, "!\\??\\" + file_, other2, ""}),
         MultiString({other2, ""})},
        {"the file by its short name", MultiString({"\\??\\" + short_, "", other1, other2}),
         MultiString({other1, other2})},
        {"the last pair", MultiString({"\\??\\" + file_, ""}), std::nullopt},
        {"other files only", MultiString({other1, "", other2, other1}),
         MultiString({other1, "", other2, other1})},
        {"a name without the prefix never matches", MultiString({file_, ""}),
         MultiString({file_, ""})},
        // Names match trimmed; what stays is written back as it was, blanks and the text after
        // the last null included.
        {"other programs' pieces kept byte for byte",
         MultiString({" " + other1 + " ", "", "\\??\\" + file_ + " ", "", other2 + "\t", other1}) +
             "\\??\\C:\\tail.txt",
         MultiString({" " + other1 + " ", "", other2 + "\t", other1}) + "\\??\\C:\\tail.txt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        WritePending(TRawValue{REG_MULTI_SZ, c.before});
        ClearPendingFileOperations(file_);
        const std::optional<TRawValue> now = ReadPending();
        ASSERT_EQ(now.has_value(), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(now->type, static_cast<DWORD>(REG_MULTI_SZ));
            EXPECT_EQ(now->bytes, *c.after);
        }
    }
    // An empty path does nothing.
    const std::string kept = MultiString({"\\??\\" + file_, ""});
    WritePending(TRawValue{REG_MULTI_SZ, kept});
    ClearPendingFileOperations("");
    EXPECT_EQ(ReadPending()->bytes, kept);
}

// Clearing a folder takes every operation naming the folder or anything below it, as source or
// target, never one naming a sibling whose name begins the same way.
TEST_F(PendingRenames, OperationsBelowAFolderGo)
{
    const std::string below = "\\??\\" + folder_ + "\\Sub\\Tessaro.dll";
    const std::string itself = "\\??\\" + folder_;
    const std::string sibling = "\\??\\" + folder_ + "Two\\Tessaro.dll";
    const std::string other = "\\??\\C:\\other\\a.txt";
    WritePending(TRawValue{REG_MULTI_SZ, MultiString({below, "", sibling, "", other, "!" + below,
                                                      itself, "", other, ""})});
    ClearPendingOperationsBelow(rt::AnsiUpperCase(folder_) + "\\");
    EXPECT_EQ(ReadPending()->bytes, MultiString({sibling, "", other, ""}));
    WritePending(TRawValue{REG_MULTI_SZ, MultiString({itself, ""})});
    ClearPendingOperationsBelow(folder_);
    EXPECT_FALSE(ReadPending().has_value());
}

// Names of other files that do not fit the code page come back unchanged.
TEST_F(PendingRenames, OtherNamesOutsideTheCodePageSurvive)
{
    const std::wstring other = L"\\??\\C:\\\x65E5\x672C\x8A9E.txt";
    const std::wstring file = rt::AnsiToWide(file_);
    std::wstring before = other + L'\0' + L'\0' + L"\\??\\" + file + L'\0' + L'\0' + L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE,
                              L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                              L"PendingFileRenameOperations", REG_MULTI_SZ, before.data(),
                              static_cast<DWORD>(before.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ClearPendingFileOperations(file_);
    wchar_t after[MAX_PATH] = {};
    DWORD size = sizeof(after);
    DWORD type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE,
                           L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                           L"PendingFileRenameOperations", RRF_RT_ANY, &type, after, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(std::wstring(after, size / sizeof(wchar_t)), other + L'\0' + L'\0' + L'\0');
}

TEST_F(PendingRenames, SplitAndStrip)
{
    rt::TStringList list;
    SplitMultiStringValue(std::string(" a \0b\0\0rest", 11), list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Strings(0), "a");
    EXPECT_EQ(list.Strings(1), "b");
    EXPECT_EQ(list.Strings(2), "");
    EXPECT_EQ(StripNtPathPrefix("!\\??\\C:\\x"), "C:\\x");
    EXPECT_EQ(StripNtPathPrefix("C:\\x"), "");
}

// The 9x family keeps delayed operations in WININIT.INI and in RunOnce entries of the cleaner.
TEST_F(PendingRenames, WininitAndSetupCleanerOnThe9xFamily)
{
    const auto version = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                        TRunningWindowsVersion{{1, 4, 10, 0}, false});
    const auto windowsFolder = rt::ScopedSeam(SetFileToolsWindowsFolderOverride, folder_ + "\\");
    const std::string wininit = folder_ + "\\wininit.ini";
    const std::string content = "[Other]\r\nNUL=" + file_ +
                                "\r\n"
                                "[rename]\r\n"
                                "NUL=" +
                                short_ +
                                "\r\n"
                                "NUL=C:\\keep.txt\r\n"
                                "C:\\dest.txt=" +
                                file_ +
                                "\r\n"
                                "C:\\keep2.txt=C:\\src.txt\r\n"
                                "[Later]\r\nNUL=" +
                                file_ + "\r\n";
    WriteFileBytes(wininit, content);
    ClearWininitDeleteEntries(file_);
    EXPECT_EQ(ReadAll(wininit), "[Other]\r\nNUL=" + file_ +
                                    "\r\n[rename]\r\nNUL=C:\\keep.txt\r\n"
                                    "C:\\dest.txt=" +
                                    file_ +
                                    "\r\nC:\\keep2.txt=C:\\src.txt\r\n"
                                    "[Later]\r\nNUL=" +
                                    file_ + "\r\n");
    WriteFileBytes(wininit, content);
    const std::string cleanerId = "C:\\No Such Folder\\cleaner id";
    const std::string from = Unique("SetupCleanerFrom");
    const std::string id = Unique("setupcleanerId");
    const std::string other = Unique("SetupCleanerOther");
    const std::string notCleaner = Unique("OtherProgram");
    auto setRunOnce = [](const std::string& name, const std::string& text) {
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, kRunOnce, name.c_str(), REG_SZ, text.c_str(),
                        static_cast<DWORD>(text.size() + 1));
    };
    setRunOnce(from, "C:\\SetupCleaner.exe /renamefrom=\"" + rt::AnsiUpperCase(file_) +
                         "\" /renameto=\"C:\\x.txt\"");
    setRunOnce(other, "C:\\SetupCleaner.exe /renamefrom=\"C:\\a.txt\" /renameto=\"C:\\x.txt\"");
    setRunOnce(notCleaner, "C:\\SetupCleaner.exe /renamefrom=\"" + file_ + "\"");
    ClearPendingFileOperations(file_);
    setRunOnce(id, "C:\\SetupCleaner.exe /p=\"" + cleanerId + "\"");
    ClearPendingFileOperations(cleanerId);

    EXPECT_EQ(ReadAll(wininit), "[Other]\r\nNUL=" + file_ +
                                    "\r\n[rename]\r\nNUL=C:\\keep.txt\r\n"
                                    "C:\\keep2.txt=C:\\src.txt\r\n[Later]\r\nNUL=" +
                                    file_ + "\r\n");
    auto exists = [](const std::string& name) {
        return RegGetValueA(HKEY_LOCAL_MACHINE, kRunOnce, name.c_str(), RRF_RT_ANY, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
    };
    EXPECT_FALSE(exists(from));
    EXPECT_FALSE(exists(id));
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(exists(notCleaner));
    for (const std::string& name : {other, notCleaner})
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRunOnce, name.c_str());
}

// Stored values are outside input: random data ends in some value, never in a crash.
TEST_F(PendingRenames, RandomValues)
{
    std::mt19937 random(1213);
    const std::string pieces[] = {"\\??\\", file_, short_, std::string(1, '\0'), "!", " ", "C:\\"};
    const auto windowsFolder = rt::ScopedSeam(SetFileToolsWindowsFolderOverride, folder_ + "\\");
    for (int run = 0; run < 200; ++run) {
        std::string bytes;
        const int count = static_cast<int>(random() % 10);
        for (int i = 0; i < count; ++i)
            bytes += random() % 4 == 0 ? std::string(1, static_cast<char>(random() % 256))
                                       : pieces[random() % std::size(pieces)];
        const DWORD type = random() % 3 == 0 ? REG_BINARY : REG_MULTI_SZ;
        WritePending(TRawValue{type, bytes});
        ClearPendingRenameOperations(file_);
        WriteFileBytes(folder_ + "\\wininit.ini", "[Rename]\r\n" + bytes);
        ClearWininitRenameEntries(file_);
    }
}

} // namespace

} // namespace filerenamehelper_test
