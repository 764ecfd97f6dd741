#include "foundation/system/productversion.h"

#include "foundation/core/exceptions.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace productversion_test {

namespace {

// The test modules are built beside the test program, and so is test_foundation.rdl, the record
// that stands in for the test program's own version block.
std::string BesideProgram(const std::string& name)
{
    char path[MAX_PATH];
    const std::string program(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return program.substr(0, program.rfind('\\') + 1) + name;
}

} // namespace

TEST(ProductVersion, ParseBuildNumber)
{
    const struct {
        const char* text;
        TBuildParts parts;
    } cases[] = {
        {"301000049", {3, 1, 0, 0, 49}},
        {"301002049", {3, 1, 0, 2, 49}},
        {"1205010007", {12, 5, 1, 0, 7}},
        {"1234", {0, 0, 0, 0, 1234}},
        {"100000000", {0, 0, 0, 0, 100000000}},
        {"100000001", {1, 0, 0, 0, 1}},
        {"0301000049", {3, 1, 0, 0, 49}},
        {"build 7", {0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0}},
        {"4294967296", {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TBuildParts parts = ParseBuildNumber(c.text);
        EXPECT_EQ(parts.Major, c.parts.Major) << c.text;
        EXPECT_EQ(parts.Minor, c.parts.Minor) << c.text;
        EXPECT_EQ(parts.Release, c.parts.Release) << c.text;
        EXPECT_EQ(parts.Patch, c.parts.Patch) << c.text;
        EXPECT_EQ(parts.Build, c.parts.Build) << c.text;
    }
}

TEST(ProductVersion, ReadsTheRecordOfAModule)
{
    const TVeltraneVersionInfo info(BesideProgram("product_module.dll"));
    EXPECT_EQ(info.CompanyName, "Nexora Test Company");
    EXPECT_EQ(info.FileDescription, "Product module");
    EXPECT_EQ(info.InternalName, "product_module");
    EXPECT_EQ(info.LegalCopyright, "(c) Nexora tests");
    EXPECT_EQ(info.OriginalFileName, "product_module.dll");
    EXPECT_EQ(info.ProductName, "Nexora Desktop");
    EXPECT_EQ(info.ProductVersion, "NXD 3.1.0 ENU");
    EXPECT_EQ(info.ProductCode, "NXD");
    EXPECT_EQ(info.VersionText, "3.1.0");
    EXPECT_EQ(info.LanguageCode, "ENU");
    EXPECT_EQ(info.FileVersion, "31049");
    EXPECT_EQ(info.BuildNumber, "301002049");
    EXPECT_EQ(info.BuildParts.Major, 3);
    EXPECT_EQ(info.BuildParts.Patch, 2);
    EXPECT_EQ(info.BuildParts.Build, 49);
    EXPECT_EQ(info.DisplayBuild, "2.49");
}

TEST(ProductVersion, ProductVersionWords)
{
    const struct {
        const char* module;
        const char* productCode;
        const char* versionText;
        const char* languageCode;
        const char* displayBuild;
    } cases[] = {
        {"product_module.dll", "NXD", "3.1.0", "ENU", "2.49"},
        {"oneword_module.dll", "", "", "", "1234"},
        {"twoword_module.dll", "NXD", "", "", "0"},
    };
    for (const auto& c : cases) {
        const TVeltraneVersionInfo info(BesideProgram(c.module));
        EXPECT_EQ(info.ProductCode, c.productCode) << c.module;
        EXPECT_EQ(info.VersionText, c.versionText) << c.module;
        EXPECT_EQ(info.LanguageCode, c.languageCode) << c.module;
        EXPECT_EQ(info.DisplayBuild, c.displayBuild) << c.module;
    }
}

TEST(ProductVersion, AnRdlFileReplacesTheModulesOwnBlock)
{
    const TVeltraneVersionInfo info(BesideProgram("rdl_module.dll"));
    EXPECT_EQ(info.CompanyName, "Replacement block");
    EXPECT_EQ(info.ProductVersion, "NXR 12.5.1 FRA");
    EXPECT_EQ(info.VersionText, "12.5.1");
    EXPECT_EQ(info.LanguageCode, "FRA");
    EXPECT_EQ(info.FileVersion, "12517");
    EXPECT_EQ(info.BuildParts.Major, 12);
    EXPECT_EQ(info.BuildParts.Minor, 5);
    EXPECT_EQ(info.BuildParts.Release, 1);
    EXPECT_EQ(info.DisplayBuild, "7");
}

TEST(ProductVersion, TheRunningModuleAndTheProcessRecord)
{
    // An empty name reads the running module, here through test_foundation.rdl.
    const TVeltraneVersionInfo own;
    EXPECT_EQ(own.ProductVersion, "NXD 3.1.0 ENU");

    EXPECT_EQ(VeltraneVersionInfo(), nullptr);
    InitVeltraneVersionInfo();
    ASSERT_NE(VeltraneVersionInfo(), nullptr);
    EXPECT_EQ(VeltraneVersionInfo()->BuildNumber, "301002049");
    DoneVeltraneVersionInfo();
    EXPECT_EQ(VeltraneVersionInfo(), nullptr);
}

TEST(ProductVersion, ModulesWithoutVersionInformation)
{
    EXPECT_THROW(TVeltraneVersionInfo(BesideProgram("unversioned_module.dll")),
                 EFileVersionInfoNotFound);
    EXPECT_THROW(TVeltraneVersionInfo(BesideProgram("missing_module.dll")), EFileVersionInfoError);
}

}  // namespace productversion_test
