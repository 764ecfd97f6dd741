#include "installer/jobs/userprofilecleaner.h"
#include "tests/installer/hostlinks.h"
#include "tests/installer/installerfixture.h"

namespace userprofilecleaner_test {

namespace {

using namespace installertest;

class ProfileCleaner : public InstallerRun {
protected:
    void TearDown() override
    {
        for (const std::string& key : keys_)
            RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
        InstallerRun::TearDown();
    }

    std::string ProfileKey(const std::string& key, const std::string& dataFolder)
    {
        keys_.push_back(key);
        RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), "UserDataFolder", REG_SZ,
                        dataFolder.c_str(), static_cast<DWORD>(dataFolder.size() + 1));
        return key;
    }

    bool KeyExists(const std::string& key)
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return false;
        RegCloseKey(handle);
        return true;
    }

    std::vector<std::string> keys_;
};

TEST_F(ProfileCleaner, IndexFilesGoUserFilesStay)
{
    const std::string data = folder_ + "\\Profile";
    const std::string main = data + "\\Index\\MainChunk\\";
    const std::string temp = data + "\\Index\\TempChunk\\";
    for (const std::string& file :
         {main + "Documents.did", main + "Documents.did~", main + "Documents.dur",
          main + "Documents.dur~", main + "Documents.dur!", main + "Keywords.kdb",
          main + "Chunk.cif!", main + "Chunk.cvf", main + "mine.txt", temp + "Keywords.kdi",
          temp + "Documents.dif~", data + "\\Logs\\a.log", data + "\\Logs\\b.LOG",
          data + "\\Operations.dat", data + "\\user.doc"})
        WriteFileBytes(file, "x");
    const std::string key =
        ProfileKey("SOFTWARE\\NexoraInstallerTests\\" + brandingId_ + "\\Profile", data + "\\");

    DeleteUserProfileData(key);

    for (const char* gone : {"Documents.did", "Documents.dur", "Documents.dur~", "Documents.dur!",
                             "Keywords.kdb", "Chunk.cif!", "Chunk.cvf"})
        EXPECT_FALSE(Exists(main + gone)) << gone;
    EXPECT_TRUE(Exists(main + "Documents.did~")) << "only marked files have their variants go";
    EXPECT_TRUE(Exists(main + "mine.txt"));
    EXPECT_FALSE(Exists(data + "\\Index\\TempChunk"));
    EXPECT_FALSE(Exists(data + "\\Logs"));
    EXPECT_FALSE(Exists(data + "\\Operations.dat"));
    EXPECT_TRUE(Exists(data + "\\user.doc"));
    EXPECT_FALSE(KeyExists(key));
}

TEST_F(ProfileCleaner, OnlyKeysBelowSoftwareAreDeleted)
{
    const std::string data = folder_ + "\\Console Profile";
    WriteFileBytes(data + "\\Operations.dat", "x");
    const std::string console = ProfileKey("Console\\" + brandingId_, data);
    DeleteUserProfileData(console);
    EXPECT_FALSE(Exists(data)) << "the data go";
    EXPECT_TRUE(KeyExists(console)) << "the key stays";

    // An empty data folder deletes nothing on disk, the key all the same.
    const std::string empty = ProfileKey("SOFTWARE\\NexoraInstallerTests\\" + brandingId_, "");
    DeleteUserProfileData(empty);
    EXPECT_FALSE(KeyExists(empty));
    // "SOFTWARE" itself never goes.
    DeleteUserProfileData("SOFTWARE\\");
    EXPECT_TRUE(KeyExists("SOFTWARE"));
}

// The recorded data folder reached through a link one level above it, or two: the index files,
// logs and folders the names find are someone else's and stay, each named in the log.
TEST_F(ProfileCleaner, DataBehindALinkStays)
{
    StartRun();
    const std::string victim = folder_ + "\\Victim";
    const std::vector<std::string> kept = {"\\Profile\\Index\\MainChunk\\Keywords.kdb",
                                           "\\Profile\\Logs\\a.log", "\\Profile\\Operations.dat"};
    for (const char* data : {"", "\\Deep"})
        for (const std::string& file : kept)
            WriteFileBytes(victim + data + file, "x");
    ASSERT_TRUE(MakeHostLink(victim, folder_ + "\\Linked"));
    for (const char* data : {"\\Linked\\Profile", "\\Linked\\Deep\\Profile"}) {
        SCOPED_TRACE(data);
        DeleteUserProfileData(ProfileKey(
            "SOFTWARE\\NexoraInstallerTests\\" + brandingId_ + "\\Linked", folder_ + data));
        EXPECT_TRUE(LogHas("Not deleted, not where named: " + folder_ + data + "\\Operations.dat"));
    }
    RemoveHostLink(folder_ + "\\Linked");
    for (const char* data : {"", "\\Deep"})
        for (const std::string& file : kept)
            EXPECT_TRUE(Exists(victim + data + file)) << data << file;
}

} // namespace

} // namespace userprofilecleaner_test
