#include "foundation/files/ziparchive.h"

#include "runtime/files/files.h"
#include "tests/support.h"
#include "tests/zipentries.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <fstream>
#include <random>
#include <set>

namespace ziparchive_test {

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below folder with its bytes, names relative.
std::set<std::pair<std::string, std::string>> Tree(const std::string& folder,
                                                   const std::string& relative = "")
{
    std::set<std::pair<std::string, std::string>> files;
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((folder + "\\" + relative + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            files.merge(Tree(folder, relative + name + "\\"));
        else
            files.insert({relative + name, ReadAll(folder + "\\" + relative + name)});
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return files;
}

} // namespace

class ZipArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "nexora-zip-" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override { RemoveTree(folder_); }
    std::string folder_;
};

TEST_F(ZipArchive, AFolderPackedAsStoredEntriesUnpacksToTheSameFiles)
{
    const std::string source = folder_ + "\\source";
    CreateDirectoryA(source.c_str(), nullptr);
    CreateDirectoryA((source + "\\content").c_str(), nullptr);
    CreateDirectoryA((source + "\\content\\skin").c_str(), nullptr);
    Write(source + "\\content\\connector.xul", "<window id=\"veltrane\"/>");
    Write(source + "\\content\\skin\\empty.css", "");
    Write(source + "\\install.rdf", std::string(100000, 'x'));
    const std::string archive = folder_ + "\\packed.jar";
    Write(archive, "old archive that must be replaced");
    WriteStoredZipArchive(source, archive);

    unzFile zip = unzOpen64(archive.c_str());
    ASSERT_NE(zip, nullptr);
    std::set<std::string> names;
    for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[256];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        names.insert(name);
        EXPECT_EQ(info.compression_method, 0u) << name;
    }
    unzClose(zip);
    EXPECT_EQ(names, (std::set<std::string>{"content/connector.xul", "content/skin/empty.css",
                                            "install.rdf"}));

    ExtractZipArchive(archive, folder_ + "\\target\\deeper");
    EXPECT_EQ(Tree(folder_ + "\\target\\deeper"), Tree(source));
}

TEST_F(ZipArchive, NamesThatLeaveTheFolderLeaveItUntouched)
{
    const char* names[] = {
        "../evil.txt",    "content/../../evil.txt",  "C:/evil.txt",      "/evil.txt",
        "\\evil.txt",     "\\\\server\\share\\evil", "content/. ./evil", "a/.../evil",
        "file.txt:stream"};
    const std::string target = folder_ + "\\target";
    CreateDirectoryA(target.c_str(), nullptr);
    Write(target + "\\kept.txt", "kept");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string archive = folder_ + "\\bad.zip";
        WriteZipEntries(archive, {{"good.txt", "good"}, {name, "evil"}});
        EXPECT_THROW(ExtractZipArchive(archive, target), EZipArchiveError);
        EXPECT_EQ(Tree(target),
                  (std::set<std::pair<std::string, std::string>>{{"kept.txt", "kept"}}));
        EXPECT_EQ(Tree(folder_).size(), 2u); // the archive and kept.txt
    }
}

TEST_F(ZipArchive, UnreadableArchivesRaise)
{
    Write(folder_ + "\\text.zip", "not an archive at all");
    EXPECT_THROW(ExtractZipArchive(folder_ + "\\text.zip", folder_ + "\\t"), EZipArchiveError);
    EXPECT_THROW(ExtractZipArchive(folder_ + "\\missing.zip", folder_ + "\\t"), EZipArchiveError);
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\t"));
    EXPECT_THROW(WriteStoredZipArchive(folder_, folder_ + "\\no\\such\\folder.zip"),
                 EZipArchiveError);
}

// Damaged archives: bytes and names changed at random end in the files or in the archive's own
// error, and nothing is ever written outside the target folder.
TEST_F(ZipArchive, DamagedArchivesNeverWriteOutsideTheTarget)
{
    const std::string original = folder_ + "\\original.zip";
    for (bool stored : {false, true}) {
        WriteZipEntries(original,
                        {{"install.rdf", std::string(3000, 'r')},
                         {"chrome/connector.jar", "jar bytes"},
                         {"content/contents.rdf", "contents"}},
                        stored);
        const std::string bytes = ReadAll(original);
        std::mt19937 random(stored ? 48 : 4848);
        for (int run = 0; run < 60; ++run) {
            std::string mutated = bytes;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i) {
                const size_t at = random() % mutated.size();
                // Now and then a "." or a slash, so that names turn into ".." and roots.
                const char choices[] = {'.', '/', '\\', ':', static_cast<char>(random())};
                mutated[at] = choices[random() % 5];
            }
            const std::string archive = folder_ + "\\mutated.zip";
            Write(archive, mutated);
            const std::string target = folder_ + "\\stage\\target";
            try {
                ExtractZipArchive(archive, target);
            } catch (const EZipArchiveError&) {
            }
            for (const auto& [name, content] : Tree(folder_))
                EXPECT_TRUE(name == "original.zip" || name == "mutated.zip" ||
                            name.rfind("stage\\target\\", 0) == 0)
                    << "run " << run << " wrote " << name;
            RemoveTree(folder_ + "\\stage");
        }
    }
}

}  // namespace ziparchive_test
