#include "config/tempfilesclerk.h"

#include "config/storages/registrystorage.h"
#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "tests/adminonly_seam.h"
#include "tests/installer/hostlinks.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tempfilesclerk_test {

namespace {

void MakeFile(const std::string& path)
{
    std::ofstream(path) << "x";
}

// The temporary folder of this process is a scratch folder ("<scratch>\temp\") for each test, so
// that whatever a clerk deletes by mistake lies in the scratch folder; the records are kept in a
// scratch registry key.
class TempFilesClerkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("NexoraClerkTest.") + info->name() + "." +
                                 std::to_string(GetCurrentProcessId());
        key_ = "Software\\NexoraTests\\" + name;
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        scratch_ = GetTempFolder() + name;
        RemoveTree(scratch_);
        ASSERT_TRUE(CreateDirectoryA(scratch_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(Temp().c_str(), nullptr));

        char value[MAX_PATH * 2];
        const DWORD length = GetEnvironmentVariableA("TMP", value, sizeof(value));
        hadTmp_ = length > 0 && length < sizeof(value);
        if (hadTmp_)
            oldTmp_.assign(value, length);
        SetEnvironmentVariableA("TMP", (Temp() + "\\").c_str());
        ASSERT_EQ(GetTempFolder(), Temp() + "\\");
    }

    void TearDown() override
    {
        SetEnvironmentVariableA("TMP", hadTmp_ ? oldTmp_.c_str() : nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        RemoveTree(scratch_);
    }

    std::string Temp() const { return scratch_ + "\\temp"; }
    std::string InTemp(const std::string& name) const { return Temp() + "\\" + name; }

    std::unique_ptr<TBaseConfigStorageEx> Storage() const
    {
        return std::make_unique<TRegistryConfigStorage>(HKEY_CURRENT_USER, key_, true);
    }

    // The records as stored, as another run would find them.
    void Record(const std::string& files, const std::string& folders) const
    {
        TTempFilesClerkConfigSection section(Storage());
        section.SetActiveFiles(files);
        section.SetActiveFolders(folders);
    }
    std::string Files() const { return TTempFilesClerkConfigSection(Storage()).ActiveFiles(); }
    std::string Folders() const { return TTempFilesClerkConfigSection(Storage()).ActiveFolders(); }

    std::string key_;
    std::string scratch_;
    bool hadTmp_ = false;
    std::string oldTmp_;
};

TEST_F(TempFilesClerkTest, CreatedFilesAreRecordedAndRemovedAtTheEnd)
{
    std::string first, second;
    {
        TTempFilesClerk clerk;
        clerk.Bind(Storage());
        first = clerk.CreateTempFile("nx", ".dat");
        second = clerk.CreateTempFile("nx", ".dat");
        EXPECT_EQ(first, InTemp("nx0000.dat"));
        EXPECT_EQ(second, InTemp("nx0001.dat"));
        EXPECT_TRUE(rt::FileExists(first));
        EXPECT_EQ(Files(), "nx0000.dat|nx0001.dat");
    }
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_EQ(Files(), "");
}

TEST_F(TempFilesClerkTest, CleanFilesDropsMissingAndKeepsLockedFiles)
{
    MakeFile(InTemp("locked.tmp"));
    TTempFilesClerk clerk;
    clerk.Bind(Storage());
    clerk.AddActiveFile("missing.tmp");
    clerk.AddActiveFile("locked.tmp");
    const HANDLE lock = CreateFileA(InTemp("locked.tmp").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    clerk.CleanFiles();
    EXPECT_EQ(Files(), "locked.tmp");
    EXPECT_TRUE(Exists(InTemp("locked.tmp")));
    CloseHandle(lock);
    clerk.CleanFiles();
    EXPECT_EQ(Files(), "");
    EXPECT_FALSE(Exists(InTemp("locked.tmp")));
}

TEST_F(TempFilesClerkTest, BindCleansWhatAnEarlierRunLeft)
{
    MakeFile(InTemp("left.tmp"));
    ASSERT_TRUE(CreateDirectoryA(InTemp("work").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(InTemp("work\\sub").c_str(), nullptr));
    MakeFile(InTemp("work\\sub\\file.txt"));
    ASSERT_TRUE(CreateDirectoryA(InTemp("busy").c_str(), nullptr));
    MakeFile(InTemp("busy\\open.txt"));
    Record("left.tmp|gone.tmp", "work||busy|gone");

    const HANDLE lock = CreateFileA(InTemp("busy\\open.txt").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    TTempFilesClerk clerk;
    EXPECT_FALSE(clerk.IsBound());
    clerk.Bind(Storage());
    EXPECT_TRUE(clerk.IsBound());
    CloseHandle(lock);

    EXPECT_FALSE(Exists(InTemp("left.tmp")));
    EXPECT_FALSE(Exists(InTemp("work")));
    EXPECT_TRUE(Exists(InTemp("busy")));
    EXPECT_EQ(Files(), "");
    // The empty entry stays where it was; the folder that could not go stays recorded.
    EXPECT_EQ(Folders(), "|busy");
}

// The records are a per-user value that any program of the user may write; only bare names
// inside the temporary folder are ever deleted, the others are forgotten untouched.
TEST_F(TempFilesClerkTest, NamesOutsideTheTemporaryFolderAreForgottenUntouched)
{
    MakeFile(scratch_ + "\\victim.txt");
    ASSERT_TRUE(CreateDirectoryA((scratch_ + "\\victims").c_str(), nullptr));
    MakeFile(scratch_ + "\\victims\\file.txt");
    MakeFile(InTemp("kept.txt"));
    const std::string absolute = scratch_ + "\\victim.txt";
    const std::string files[] = {"..\\victim.txt", "../victim.txt", absolute, "..", "."};
    const std::string folders[] = {
        "..\\victims", "../victims", scratch_ + "\\victims", "..", ".", "...", "C:victims", "\\"};
    for (const std::string& name : folders) {
        Record({}, name);
        TTempFilesClerk clerk;
        clerk.Bind(Storage());
        EXPECT_EQ(Folders(), "") << name;
    }
    for (const std::string& name : files) {
        Record(name, {});
        TTempFilesClerk clerk;
        clerk.Bind(Storage());
        EXPECT_EQ(Files(), "") << name;
    }
    EXPECT_TRUE(Exists(scratch_ + "\\victim.txt"));
    EXPECT_TRUE(Exists(scratch_ + "\\victims\\file.txt"));
    EXPECT_TRUE(Exists(InTemp("kept.txt")));
}

// A temporary folder reached through a link that another account can change (Wine shows a host
// link with the rights of what it leads to), one level above the names or two, leads elsewhere:
// what the names find there stays, and so do the records. Through a link only the account and the
// administrators can change, the temporary folder is the folder it leads to: the recorded names
// there go.
TEST_F(TempFilesClerkTest, ATemporaryFolderBehindALinkOthersCanChangeKeepsWhatItHolds)
{
    const std::string victim = scratch_ + "\\victim";
    const std::vector<std::string> files = {victim + "\\a.tmp", victim + "\\work\\file.txt",
                                            victim + "\\inner\\a.tmp",
                                            victim + "\\inner\\work\\file.txt"};
    for (const std::string& folder :
         {victim, victim + "\\work", victim + "\\inner", victim + "\\inner\\work"})
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    for (const std::string& file : files)
        MakeFile(file);
    const std::string link = scratch_ + "\\linked";
    ASSERT_TRUE(installertest::MakeHostLink(victim, link));
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    ASSERT_TRUE(SetObjectDacl(victim, own + L"(A;;0x1301bf;;;WD)"));
    for (const std::string& temp : {link, link + "\\inner"}) {
        SCOPED_TRACE(temp);
        SetEnvironmentVariableA("TMP", (temp + "\\").c_str());
        Record("a.tmp", "work");
        {
            TTempFilesClerk clerk;
            clerk.Bind(Storage());
        }
        EXPECT_EQ(Files(), "a.tmp");
        EXPECT_EQ(Folders(), "work");
    }
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(file)) << file;

    ASSERT_TRUE(SetObjectDacl(victim, own + L"(A;;0x1200a9;;;WD)"));
    SetEnvironmentVariableA("TMP", (link + "\\").c_str());
    Record("a.tmp", "work");
    {
        TTempFilesClerk clerk;
        clerk.Bind(Storage());
    }
    SetEnvironmentVariableA("TMP", (Temp() + "\\").c_str());
    installertest::RemoveHostLink(link);
    EXPECT_EQ(Files(), "");
    EXPECT_EQ(Folders(), "");
    EXPECT_FALSE(Exists(victim + "\\a.tmp"));
    EXPECT_FALSE(Exists(victim + "\\work"));
    EXPECT_TRUE(Exists(victim + "\\inner\\a.tmp"));
}

TEST_F(TempFilesClerkTest, UnboundClerkRefusesToCreate)
{
    TTempFilesClerk clerk;
    EXPECT_THROW(clerk.CreateTempFile("nx", ".dat"), ETempFilesClerkException);
    EXPECT_FALSE(Exists(InTemp("nx0000.dat")));
    clerk.CleanFiles();
    clerk.CleanFolders();
}

} // namespace

} // namespace tempfilesclerk_test
