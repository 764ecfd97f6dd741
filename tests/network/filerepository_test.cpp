#include "foundation/files/filetools.h"
#include "network/repository/filerepository.h"
#include "network/repository/filerepositoryversion.h"
#include "runtime/core/seam.h"
#include "tests/network/networktest.h"
#include "tests/installer/hostlinks.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace filerepository_test {

namespace {

using rt::ComPtr;

const std::vector<TTestFile> kFiles = {
    {"config.xml", "http://h/config.xml", 1, "<config/>"},
    {"pics\\deep\\logo.png", "http://h/logo", 2, "PNGDATA"},
    {"extra.txt", "http://h/extra", 1, "extra", true},
};

class RepositoryTest : public ::testing::Test {
protected:
    std::string Update() const { return folder.Path() + "update\\"; }
    std::string Base() const { return folder.Path() + "base\\"; }

    ComPtr<IFileRepository> NewRepository(bool withBase = false, bool verify = true)
    {
        ComPtr<IFileRepository> repository =
            rt::MakeComObject<TFileRepository>(verify, TTestSigner::Shared().PublicKey());
        repository->Initialize(withBase ? W(Base()).c_str() : L"", W(Update()).c_str(),
                               L"http://h/def", L"repository.def");
        return repository;
    }

    ComPtr<IFileRepositoryVersion> Current(IFileRepository* repository)
    {
        ComPtr<IFileRepositoryVersion> version;
        repository->GetCurrentVersion(version.GetAddressOf());
        return version;
    }

    static LONG NumberOf(IFileRepositoryVersion* version)
    {
        ComPtr<IFileRepositoryDefinition> definition;
        if (!version || version->GetDefinition(definition.GetAddressOf()) != S_OK)
            return -1;
        return repodef::VersionOf(definition.Get());
    }

    TComScope com;
    TTestFolder folder;
};

TEST_F(RepositoryTest, IncompleteNewestVersionIsDeletedAndTheNextOneServed)
{
    WriteVersion(Update() + "3\\", 3, kFiles);
    WriteVersion(Update() + "5\\", 5, kFiles);
    DeleteFileA((Update() + "5\\config.xml").c_str());
    CreateDirectoryA((Update() + "temp_4").c_str(), nullptr);
    CreateDirectoryA((Update() + "old").c_str(), nullptr);
    auto repository = NewRepository();
    ComPtr<IFileRepositoryVersion> current = Current(repository.Get());
    ASSERT_TRUE(current);
    EXPECT_EQ(NumberOf(current.Get()), 3);
    EXPECT_FALSE(current->IsUnlocked());
    EXPECT_TRUE(Exists(Update() + "3\\VersionSentinel.lck"));
    EXPECT_FALSE(Exists(Update() + "5"));
    EXPECT_FALSE(Exists(Update() + "temp_5"));
    EXPECT_TRUE(Exists(Update() + "temp_4"));
    EXPECT_TRUE(Exists(Update() + "old"));
    EXPECT_EQ(repository->CheckIntegrity(), S_OK);
    EXPECT_EQ(repository->ReloadCurrentVersion(), S_FALSE);
}

TEST_F(RepositoryTest, BaseAndUpdateFoldersCompete)
{
    WriteVersion(Base() + "7\\", 7, kFiles);
    WriteVersion(Update() + "7\\", 7, kFiles);
    {
        auto repository = NewRepository(true);
        ComPtr<IFileRepositoryVersion> current = Current(repository.Get());
        ASSERT_TRUE(current);
        EXPECT_FALSE(current->IsUnlocked()); // the tie goes to the update folder
    }
    RemoveTree(Update() + "7");
    WriteVersion(Update() + "6\\", 6, kFiles);
    auto repository = NewRepository(true);
    ComPtr<IFileRepositoryVersion> current = Current(repository.Get());
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->IsUnlocked());
    EXPECT_EQ(NumberOf(current.Get()), 7);
    EXPECT_FALSE(Exists(Update() + "6")); // purged: older than the current version
    EXPECT_FALSE(Exists(Base() + "7\\VersionSentinel.lck"));
    // Base versions are never moved or deleted.
    EXPECT_EQ(current->Delete(), E_FAIL);
    EXPECT_EQ(current->MoveTo(W(folder.Path() + "moved").c_str()), E_FAIL);
    EXPECT_TRUE(Exists(Base() + "7\\config.xml"));
}

TEST_F(RepositoryTest, IncompleteOlderVersionsAreLeftAlone)
{
    WriteVersion(Update() + "2\\", 2, kFiles);
    DeleteFileA((Update() + "2\\config.xml").c_str());
    WriteVersion(Update() + "4\\", 4, kFiles);
    auto repository = NewRepository();
    EXPECT_EQ(NumberOf(Current(repository.Get()).Get()), 4);
    EXPECT_TRUE(Exists(Update() + "2\\repository.def"));
}

TEST_F(RepositoryTest, NoVersions)
{
    EXPECT_EQ(NewRepository(false)->CheckIntegrity(), S_OK);
    EXPECT_EQ(NewRepository(true)->CheckIntegrity(), E_FAIL);
    ComPtr<IStream> stream;
    EXPECT_EQ(NewRepository()->OpenFile(L"config.xml", stream.GetAddressOf()), E_FAIL);
    EXPECT_EQ(NewRepository()->ReloadCurrentVersion(), E_FAIL);
}

TEST_F(RepositoryTest, OpensListedFilesOnly)
{
    std::vector<TTestFile> files = kFiles;
    files.push_back({"packed.txt", "http://h/p", 1, Compress("inflated text")});
    // Up to 1 MiB a file is read into memory, beyond it mapped: both sides and an empty file.
    const std::string big((1 << 20) + 1, 'b');
    files.push_back({"big.bin", "http://h/b", 1, big});
    files.push_back({"limit.bin", "http://h/l", 1, big.substr(1)});
    files.push_back({"empty.txt", "http://h/e", 1, ""});
    WriteVersion(Update() + "1\\", 1, files);
    WriteBytes(Update() + "1\\unlisted.txt", "secret");
    auto repository = NewRepository();
    struct Case {
        const wchar_t* name;
        HRESULT result;
        std::string content;
    };
    for (const Case& c :
         {Case{L"CONFIG.XML", S_OK, "<config/>"}, Case{L"pics\\deep\\logo.png", S_OK, "PNGDATA"},
          Case{L"packed.txt", S_OK, "inflated text"}, Case{L"big.bin", S_OK, big},
          Case{L"limit.bin", S_OK, big.substr(1)}, Case{L"empty.txt", S_OK, ""},
          Case{L"unlisted.txt", E_FAIL, ""}, Case{L"extra.txt", E_FAIL, ""},
          Case{L"..\\..\\repository.def", E_FAIL, ""}}) {
        SCOPED_TRACE(rt::WideToAnsi(c.name));
        ComPtr<IStream> stream;
        EXPECT_EQ(repository->OpenFile(c.name, stream.GetAddressOf()), c.result);
        if (c.result == S_OK) {
            ASSERT_TRUE(stream);
            EXPECT_EQ(ReadStream(stream.Get()), c.content);
        } else {
            EXPECT_FALSE(stream);
        }
    }
}

// A compressed file that does not inflate whole is refused like one that fails its digest, with
// checks on or off: its digest matches the file as stored, which says nothing of its zlib stream.
TEST_F(RepositoryTest, ACompressedFileThatDoesNotInflateWholeIsRefused)
{
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "line " + std::to_string(i * 7919 % 100003) + "\r\n";
    const std::string packed = Compress(text);
    std::string damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    const std::vector<TTestFile> files = {
        {"damaged.txt", "http://h/d", 1, damaged},
        {"truncated.txt", "http://h/t", 1, packed.substr(0, packed.size() / 2)},
        {"checksum.txt", "http://h/c", 1, packed.substr(0, packed.size() - 1)},
        {"header.txt", "http://h/h", 1, packed.substr(0, 4)},
        // Bytes after the stream's end are not part of it: the content is whole.
        {"trailing.txt", "http://h/r", 1, packed + "more"},
    };
    for (const bool verify : {true, false}) {
        RemoveTree(Update());
        WriteVersion(Update() + "1\\", 1, files, verify);
        auto repository = NewRepository(false, verify);
        for (const TTestFile& file : files) {
            SCOPED_TRACE(file.name + (verify ? " checked" : " unchecked"));
            ComPtr<IStream> stream;
            const bool whole = file.name == "trailing.txt";
            EXPECT_EQ(repository->OpenFile(W(file.name).c_str(), stream.GetAddressOf()),
                      whole ? S_OK : E_FAIL);
            if (whole)
                EXPECT_EQ(stream ? ReadStream(stream.Get()) : "", text);
            else
                EXPECT_FALSE(stream);
        }
    }
}

TEST_F(RepositoryTest, DigestsAndSignaturesAreChecked)
{
    WriteVersion(Update() + "1\\", 1, kFiles);
    WriteVersion(Update() + "2\\", 2, kFiles);
    // Version 2's definition no longer matches its signature: it is passed over.
    std::string definition = ReadAll(Update() + "2\\repository.def");
    definition[definition.size() - 10] ^= 1;
    WriteBytes(Update() + "2\\repository.def", definition);
    WriteBytes(Update() + "1\\config.xml", "<changed/>");
    {
        auto repository = NewRepository();
        ComPtr<IFileRepositoryVersion> current = Current(repository.Get());
        EXPECT_EQ(NumberOf(current.Get()), 1);
        ComPtr<IStream> stream;
        EXPECT_EQ(repository->OpenFile(L"config.xml", stream.GetAddressOf()), E_FAIL);
        EXPECT_EQ(repository->OpenFile(L"pics\\deep\\logo.png", stream.GetAddressOf()), S_OK);
    }
    EXPECT_TRUE(Exists(Update() + "2\\repository.def")); // not deletable without a definition

    RemoveTree(Update() + "2");
    WriteVersion(Update() + "1\\", 1, kFiles, false);
    WriteBytes(Update() + "1\\config.xml", "<changed/>");
    auto unchecked = NewRepository(false, false);
    ComPtr<IStream> stream;
    EXPECT_EQ(unchecked->OpenFile(L"config.xml", stream.GetAddressOf()), S_OK);
    EXPECT_EQ(ReadStream(stream.Get()), "<changed/>");
}

TEST_F(RepositoryTest, AVersionInUseIsNeitherMovedNorDeleted)
{
    WriteVersion(Update() + "3\\", 3, kFiles);
    const std::string key = TTestSigner::Shared().PublicKey();
    ComPtr<IFileRepositoryVersion> mine = rt::MakeComObject<TFileRepositoryVersion>(true, key);
    ComPtr<IFileRepositoryVersion> other = rt::MakeComObject<TFileRepositoryVersion>(true, key);
    ASSERT_EQ(mine->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
    ASSERT_EQ(other->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
    EXPECT_EQ(mine->Delete(), E_FAIL);
    EXPECT_TRUE(Exists(Update() + "3\\config.xml"));
    EXPECT_FALSE(Exists(Update() + "temp_3"));
    other.Reset();
    ComPtr<IFileRepositoryVersion> again = rt::MakeComObject<TFileRepositoryVersion>(true, key);
    ASSERT_EQ(again->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
    EXPECT_EQ(again->Delete(), S_OK);
    EXPECT_FALSE(Exists(Update() + "3"));
    EXPECT_FALSE(Exists(Update() + "temp_3"));
}

// The update folder made a link to another folder: the version found through it is neither
// deleted nor moved, down to the files two levels below it, and the run's log names the refusal.
TEST_F(RepositoryTest, AVersionBehindALinkIsNeitherDeletedNorMoved)
{
    const std::string outside = folder.Path() + "outside";
    WriteVersion(outside + "\\3\\", 3, kFiles);
    ASSERT_TRUE(installertest::MakeHostLink(outside, folder.Path() + "update"));
    const std::string key = TTestSigner::Shared().PublicKey();
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "MoveTo" : "Delete");
        std::vector<std::string> lines;
        const auto log = rt::ScopedSeam(
            SetRestartRefusalLog,
            TRestartRefusalLog([&lines](const std::string& line) { lines.push_back(line); }));
        ComPtr<IFileRepositoryVersion> version =
            rt::MakeComObject<TFileRepositoryVersion>(true, key);
        ASSERT_EQ(version->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
        EXPECT_EQ(move ? version->MoveTo(W(folder.Path() + "moved").c_str()) : version->Delete(),
                  E_FAIL);
        for (const char* name : {"repository.def", "config.xml", "pics\\deep\\logo.png"})
            EXPECT_TRUE(Exists(outside + "\\3\\" + name)) << name;
        EXPECT_FALSE(Exists(folder.Path() + "moved"));
        EXPECT_EQ(lines, std::vector<std::string>{"Not deleted, not where named: " + Update() + "3"});
    }
    EXPECT_TRUE(installertest::RemoveHostLinkByHost(folder.Path() + "update"));
}

// A folder of the version made a link: the deletion, now or at the restart, keeps what lies
// behind it and logs each such file and folder as not where named, never as held (nothing behind
// a link is put off).
TEST_F(RepositoryTest, FilesBehindALinkInAVersionStayAndAreLoggedAsNotWhereNamed)
{
    const std::string outside = folder.Path() + "outside\\";
    const std::string key = TTestSigner::Shared().PublicKey();
    const auto noInstallation = rt::ScopedSeam(SetRestartInstallationFolder, std::wstring());
    for (const bool onReboot : {false, true}) {
        SCOPED_TRACE(onReboot ? "DeleteOnReboot" : "Delete");
        WriteVersion(outside, 3, kFiles);
        WriteVersion(Update() + "3\\", 3, kFiles);
        ASSERT_TRUE(DeleteFileA((Update() + "3\\pics\\deep\\logo.png").c_str()));
        ASSERT_TRUE(RemoveDirectoryA((Update() + "3\\pics\\deep").c_str()));
        ASSERT_TRUE(RemoveDirectoryA((Update() + "3\\pics").c_str()));
        ASSERT_TRUE(installertest::MakeHostLink(outside + "pics", Update() + "3\\pics"));
        std::vector<std::string> lines;
        const auto log = rt::ScopedSeam(
            SetRestartRefusalLog,
            TRestartRefusalLog([&lines](const std::string& line) { lines.push_back(line); }));
        {
            ComPtr<IFileRepositoryVersion> version =
                rt::MakeComObject<TFileRepositoryVersion>(true, key);
            ASSERT_EQ(version->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
            EXPECT_EQ(onReboot ? version->DeleteOnReboot() : version->Delete(), E_FAIL);
        }
        EXPECT_EQ(ReadAll(outside + "pics\\deep\\logo.png"), "PNGDATA");
        const std::string behind = Update() + "temp_3\\pics\\deep\\logo.png";
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Not deleted, not where named: " + behind),
                  lines.end());
        for (const std::string& line : lines)
            EXPECT_EQ(line.find("Not deleted, in use: " + Update() + "temp_3\\pics"),
                      std::string::npos)
                << line;
        EXPECT_TRUE(installertest::RemoveHostLinkByHost(Update() + "temp_3\\pics"));
        DeleteFolderTree(folder.Path() + "update");
        DeleteFolderTree(folder.Path() + "outside");
    }
}

// Tests whose deletions put things off to the next restart (their entry holds the machine's list
// of delayed operations).
class RepositoryRestartTest : public RepositoryTest {};

// The version's lock file made a link to a file elsewhere: it stays (and is logged), and although
// everything else went or was put off to the restart (in the installation folder), the deletion,
// now or at the restart, answers that not all went.
TEST_F(RepositoryRestartTest, ALockFileThatStaysFailsTheDeletion)
{
    // shared-state: uses shared:pending_renames (the version's folder goes at the next restart)
    const std::string key = TTestSigner::Shared().PublicKey();
    const std::string moved = Update() + "temp_3\\";
    const auto installed = rt::ScopedSeam(SetRestartInstallationFolder, folder.WPath());
    WriteBytes(folder.Path() + "outside\\held.lck", "");
    for (const bool onReboot : {false, true}) {
        SCOPED_TRACE(onReboot ? "DeleteOnReboot" : "Delete");
        WriteVersion(Update() + "3\\", 3, kFiles);
        ASSERT_TRUE(installertest::MakeHostLink(folder.Path() + "outside\\held.lck",
                                                Update() + "3\\VersionSentinel.lck"));
        std::vector<std::string> lines;
        const auto log = rt::ScopedSeam(
            SetRestartRefusalLog,
            TRestartRefusalLog([&lines](const std::string& line) { lines.push_back(line); }));
        {
            ComPtr<IFileRepositoryVersion> version =
                rt::MakeComObject<TFileRepositoryVersion>(true, key);
            ASSERT_EQ(version->Initialize(W(Update() + "3").c_str(), L"repository.def"), S_OK);
            EXPECT_EQ(onReboot ? version->DeleteOnReboot() : version->Delete(), E_FAIL);
        }
        EXPECT_EQ(lines, std::vector<std::string>{"Not deleted, not where named: " + moved +
                                                  "VersionSentinel.lck"});
        EXPECT_EQ(Exists(moved + "config.xml"), onReboot);
        const std::vector<std::string> pending = PendingRenamesBelow(Update());
        EXPECT_NE(std::find(pending.begin(), pending.end(), "temp_3 -> "), pending.end());
        DropPendingRenamesBelow(Update());
        EXPECT_TRUE(installertest::RemoveHostLink(moved + "VersionSentinel.lck"));
        DeleteFolderTree(folder.Path() + "update");
    }
    EXPECT_TRUE(Exists(folder.Path() + "outside\\held.lck"));
}

TEST_F(RepositoryTest, NewerVersionIsServedAfterReloadAndTheOldOnePurged)
{
    WriteVersion(Update() + "1\\", 1, kFiles);
    auto repository = NewRepository();
    EXPECT_EQ(NumberOf(Current(repository.Get()).Get()), 1);
    // Staged elsewhere, then moved into place as the updater does.
    std::string staging = Update() + "Temp\\";
    WriteVersion(staging, 2, kFiles);
    const std::string key = TTestSigner::Shared().PublicKey();
    {
        ComPtr<IFileRepositoryVersion> staged =
            rt::MakeComObject<TFileRepositoryVersion>(true, key);
        ASSERT_EQ(staged->Initialize(W(staging).c_str(), L"repository.def"), S_OK);
        EXPECT_EQ(staged->CheckIntegrity(), S_OK);
        EXPECT_EQ(staged->MoveTo(W(Update() + "1").c_str()), E_FAIL); // taken
        EXPECT_EQ(staged->MoveTo(W(Update() + "2").c_str()), S_OK);
    }
    EXPECT_EQ(repository->ReloadCurrentVersion(), S_OK);
    EXPECT_EQ(NumberOf(Current(repository.Get()).Get()), 2);
    EXPECT_FALSE(Exists(Update() + "1"));
    EXPECT_FALSE(Exists(staging));
}

TEST_F(RepositoryTest, CopiesFilesIntoSubFolders)
{
    WriteVersion(Update() + "1\\", 1, kFiles);
    auto repository = NewRepository();
    ComPtr<IFileRepositoryVersion> current = Current(repository.Get());
    std::wstring target = folder.WPath() + L"stage";
    EXPECT_EQ(CopyFileFromVersion(L"pics\\deep\\logo.png", current.Get(), target), S_OK);
    EXPECT_EQ(ReadAll(folder.Path() + "stage\\pics\\deep\\logo.png"), "PNGDATA");
    EXPECT_EQ(CopyFileFromVersion(L"extra.txt", current.Get(), target), E_FAIL);
}

TEST_F(RepositoryTest, DeleteRepositoryRemovesTheUpdateFolder)
{
    // shared-state: private shared:pending_renames (nothing holds the update folder: it goes at once)
    WriteVersion(Update() + "1\\", 1, kFiles);
    auto repository = NewRepository();
    EXPECT_EQ(repository->DeleteRepository(), S_OK);
    EXPECT_FALSE(Exists(Update()));
}

} // namespace

}  // namespace filerepository_test
