#include "config/storages/overridestorage.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace storages2_override_test {

namespace {

// The key the test program's override resource names (storages2_override_test.rc).
const std::string kKeyPath = "Software\\NexoraTests\\Storages2Override";

class OverrideStorageTest : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKeyPath.c_str()); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKeyPath.c_str()); }

    static std::unique_ptr<TRessourceOverridenRegistryConfigStorage>
    Make(HKEY root, const std::string& path, const std::string& resource = "CONFIGOVERRIDE")
    {
        return std::make_unique<TRessourceOverridenRegistryConfigStorage>(
            std::make_unique<TRegistryConfigStorage>(root, path, true), resource);
    }
};

} // namespace

TEST_F(OverrideStorageTest, TheOverrideWinsOverTheRegistryAndWritesGoToTheRegistry)
{
    TRegistryConfigStorage registry(HKEY_CURRENT_USER, kKeyPath, true);
    ASSERT_TRUE(registry.WriteString("Caption", "Registry"));
    ASSERT_TRUE(registry.WriteInteger("Count", 5));
    ASSERT_TRUE(registry.WriteInteger("Other", 3));
    auto storage = Make(HKEY_CURRENT_USER, kKeyPath);
    ASSERT_NE(storage->Override(), nullptr);

    std::string caption;
    EXPECT_TRUE(storage->ReadString("caption", caption));
    EXPECT_EQ(caption, "Overridden");
    bool enabled = false;
    EXPECT_TRUE(storage->ReadBool("Enabled", enabled));
    EXPECT_TRUE(enabled);
    int32_t value = 0;
    EXPECT_TRUE(storage->ReadInteger("Other", value));
    EXPECT_EQ(value, 3);

    // Writes and deletes reach the registry; the override still answers.
    EXPECT_TRUE(storage->WriteInteger("Count", 9));
    EXPECT_TRUE(registry.ReadInteger("Count", value));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(storage->ReadInteger("Count", value));
    EXPECT_EQ(value, 42);
    storage->DeleteValue("Count");
    EXPECT_FALSE(registry.ReadInteger("Count", value));
    EXPECT_TRUE(storage->ReadInteger("Count", value));
    EXPECT_EQ(value, 42);
}

TEST_F(OverrideStorageTest, TheSectionIsNamedAfterTheRootAndKeyPath)
{
    TRegistryConfigStorage registry(HKEY_CURRENT_USER, kKeyPath, true);
    ASSERT_TRUE(registry.WriteInteger("Count", 5));

    struct TCase {
        HKEY root;
        std::string path;
        std::string resource;
        std::optional<int32_t> expected;
    } cases[] = {
        {HKEY_CURRENT_USER, kKeyPath, "CONFIGOVERRIDE", 42},
        {HKEY_CURRENT_USER, kKeyPath + "\\", "CONFIGOVERRIDE", 42},
        {HKEY_CURRENT_USER, "SOFTWARE\\nexoratests\\STORAGES2OVERRIDE", "CONFIGOVERRIDE", 42},
        {HKEY_LOCAL_MACHINE, kKeyPath, "CONFIGOVERRIDE", 7},
        {HKEY_CURRENT_USER, kKeyPath + "\\Sub", "CONFIGOVERRIDE", std::nullopt},
        {HKEY_CURRENT_USER, kKeyPath, "NOSUCHOVERRIDE", 5},
    };
    for (const TCase& c : cases) {
        auto storage = Make(c.root, c.path, c.resource);
        int32_t value = -1;
        EXPECT_EQ(storage->ReadInteger("Count", value), c.expected.has_value()) << c.path;
        EXPECT_EQ(value, c.expected.value_or(-1)) << c.path;
    }
    EXPECT_EQ(Make(HKEY_CURRENT_USER, kKeyPath, "NOSUCHOVERRIDE")->Override(), nullptr);
}

}  // namespace storages2_override_test
