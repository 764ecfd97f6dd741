#include "foundation/system/versioninfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace versioninfo_test {

namespace {

// The test modules are built beside the test program.
std::string ModulePath(const char* name)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.rfind('\\') + 1) + name;
}

} // namespace

TEST(FileVersionInfo, ReadsTheFixedInformationAndTheFirstTranslation)
{
    TFileVersionInfo info(ModulePath("versioned_module.dll"));
    EXPECT_EQ(info.FixedFileInfo().dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.FixedFileInfo().dwFileVersionMS, 0x00030007u);
    EXPECT_EQ(info.FixedFileInfo().dwFileVersionLS, 0x00010002u);
    EXPECT_EQ(info.FixedFileInfo().dwProductVersionMS, 0x00040000u);
    // The first translation is German; its table is the one read.
    EXPECT_EQ(info.GetValue("FileDescription"), "Modul mit Versionsblock");
    EXPECT_EQ(info.GetValue("filedescription"), "Modul mit Versionsblock");
    EXPECT_EQ(info.GetValue("BuildNumber"), "4711");
    EXPECT_EQ(info.GetValue("ProductName"), "");

    uint32_t version = GetFileMajorMinorVersion(ModulePath("versioned_module.dll"));
    EXPECT_EQ(version, 0x00030007u);
    EXPECT_EQ(GetHighWord(version), 3);
    EXPECT_EQ(GetLowWord(version), 7);
}

TEST(FileVersionInfo, FilesWithoutVersionInformation)
{
    const std::string unversioned = ModulePath("unversioned_module.dll");
    try {
        TFileVersionInfo info(unversioned);
        ADD_FAILURE() << "read a version block that is not there";
    } catch (const EFileVersionInfoNotFound& e) {
        EXPECT_EQ(e.Message(), "No version information.");
    }
    EXPECT_EQ(GetFileMajorMinorVersion(unversioned), 0u);

    const std::string missing = ModulePath("no_such_module.dll");
    try {
        TFileVersionInfo info(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const EFileVersionInfoError& e) {
        EXPECT_EQ(e.ErrorCode(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(e.Message(), "EFileVersionInfoError (Error Code: 2)");
    }
    EXPECT_EQ(GetFileMajorMinorVersion(missing), 0u);
}

}  // namespace versioninfo_test
