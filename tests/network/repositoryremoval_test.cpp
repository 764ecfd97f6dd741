// The removal of the content repository's update folder: the files its definitions list go,
// signed for any key or for none, in versions, half-deleted versions and staging folders; what no
// readable definition names stays and is logged, and so is what is in use.
#include "network/repository/filerepositoryversion.h"
#include "network/repository/repositoryremoval.h"
#include "runtime/files/files.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace repositoryremoval_test {

namespace {

const wchar_t kDefinition[] = L"VersionDefinition.xml";

const std::vector<TTestFile> kFiles{
    {"Config\\ApplicationConfig.ini", "http://127.0.0.1/a", 1, "[ApplicationConfig]\r\n"},
    {"Pictures\\Small\\Logo.png", "http://127.0.0.1/b", 1, "picture"},
    {"Toolbar.xml", "http://127.0.0.1/c", 1, "<Toolbar/>"},
    {"Optional.txt", "http://127.0.0.1/d", 1, "optional", true},
};

struct TRun {
    bool result;
    std::string log;
};

TRun Delete(const std::string& folder)
{
    TRun run;
    run.result = DeleteRepositoryFolder(
        W(folder), kDefinition, [&run](const std::string& line) { run.log += line + "\n"; });
    return run;
}

} // namespace

TEST(RepositoryRemoval, ListedFilesGoWhateverTheirSignatures)
{
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    const std::string xml = DefinitionXml(1, kFiles);
    // Signed for a key the remover does not have.
    WriteVersion(update + "\\1\\", 1, kFiles, true, "VersionDefinition.xml");
    WriteBytes(update + "\\1\\VersionSentinel.lck", "");
    // Not signed at all.
    WriteVersion(update + "\\2\\", 2, kFiles, false, "VersionDefinition.xml");
    // A signature that fails its check, on a half-deleted version.
    std::string broken = TTestSigner::Shared().Sign(xml);
    broken[10] = static_cast<char>(broken[10] ^ 0x55);
    WriteVersion(update + "\\temp_3\\", 3, kFiles, false, "VersionDefinition.xml");
    WriteBytes(update + "\\temp_3\\VersionDefinition.xml", broken);
    // An update's staging folder: a compressed definition, one file fetched so far.
    WriteBytes(update + "\\Temp1\\VersionDefinition.xml",
               TTestSigner::Shared().Sign(Compress(DefinitionXml(4, kFiles))));
    WriteBytes(update + "\\Temp1\\Toolbar.xml", "<Toolbar/>");
    // A read-only file and an empty folder.
    SetFileAttributesA((update + "\\2\\Toolbar.xml").c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA((update + "\\Temp2").c_str(), nullptr);

    const TRun run = Delete(update);

    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.log, "");
    EXPECT_FALSE(rt::DirectoryExists(update));
    // Nothing there: nothing to do.
    EXPECT_TRUE(Delete(update).result);
}

// Only the names a readable definition lists, each inside its folder: another file, a folder
// without a definition and a definition naming a file outside stay, and the log says what was
// not deleted. A version in use goes at the next restart.
TEST(RepositoryRemoval, WhatNoDefinitionNamesStaysAndIsLogged)
{
    // shared-state: uses shared:pending_renames (a version in use goes at the next restart)
    TComScope com;
    TTestFolder scratch;
    const std::string update = scratch.Path() + "ENU";
    WriteVersion(update + "\\1\\", 1, kFiles, true, "VersionDefinition.xml");
    WriteBytes(update + "\\1\\Config\\Mine.txt", "the user's");
    WriteBytes(update + "\\Lost\\Found.txt", "no definition");
    WriteBytes(scratch.Path() + "Outside.txt", "outside");
    WriteVersion(update + "\\5\\", 5,
                 {{"..\\..\\Outside.txt", "http://127.0.0.1/o", 1, "outside"}, kFiles[2]}, true,
                 "VersionDefinition.xml");

    const TRun run = Delete(update);

    EXPECT_FALSE(run.result);
    EXPECT_TRUE(rt::FileExists(update + "\\1\\Config\\Mine.txt"));
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Config\\ApplicationConfig.ini"));
    EXPECT_FALSE(rt::FileExists(update + "\\1\\Toolbar.xml"));
    EXPECT_FALSE(rt::DirectoryExists(update + "\\1\\Pictures"));
    EXPECT_TRUE(rt::FileExists(update + "\\Lost\\Found.txt"));
    EXPECT_TRUE(rt::FileExists(scratch.Path() + "Outside.txt"));
    EXPECT_TRUE(rt::FileExists(update + "\\5\\Toolbar.xml"));
    EXPECT_TRUE(rt::FileExists(update + "\\5\\VersionDefinition.xml"));
    for (const std::string& kept :
         {update + "\\1\\Config", update + "\\1", update + "\\Lost", update + "\\5", update})
        EXPECT_NE(run.log.find("Could not delete " + kept + "\n"), std::string::npos)
            << kept << "\n"
            << run.log;

    // Another process's browser holds a version open: its files go now, its lock file and
    // folders at the next restart.
    TTestFolder inUse;
    const std::string held = inUse.Path() + "ENU";
    WriteVersion(held + "\\7\\", 7, kFiles, true, "VersionDefinition.xml");
    {
        auto version = rt::MakeComObject<TFileRepositoryVersion>(false, std::string());
        ASSERT_EQ(version->Initialize(W(held + "\\7\\").c_str(), kDefinition), S_OK);
        const TRun later = Delete(held);
        EXPECT_TRUE(later.result) << later.log;
        EXPECT_FALSE(rt::FileExists(held + "\\7\\Toolbar.xml"));
        EXPECT_FALSE(rt::FileExists(held + "\\7\\VersionDefinition.xml"));
        for (const std::string& path : {held + "\\7\\VersionSentinel.lck", held + "\\7", held})
            EXPECT_NE(later.log.find(path + " is deleted at the next restart\n"), std::string::npos)
                << path << "\n"
                << later.log;
    }
    // The machine's list keeps no operation of the test's.
    EXPECT_EQ(PendingRenamesBelow(held).size(), 3u);
    DropPendingRenamesBelow(held);
    EXPECT_TRUE(PendingRenamesBelow(held).empty());
}

} // namespace repositoryremoval_test
