#include "toolbar/engine/namedvalues/loadedtoolbars.h"

#include "foundation/system/registry.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/support.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace loadedtoolbars_test {

namespace {

using namespace toolbarengine;

HWND Handle(uintptr_t value)
{
    return reinterpret_cast<HWND>(value);
}

// A branding package of the test's own whose toolbar key is a scratch key.
class LoadedToolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "tb_loaded_" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        key_ = UniqueTestKey() + "\\Toolbar";
        WriteBrandingFolder(
            folder_, {{"ApplicationCore.ini",
                       "[ApplicationCore]\r\nUserToolbarConfigKeyLocation=\"" + key_ + "\"\r\n"}});
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, folder_);
        toolbarlib::ReleaseBrandingManager();
    }
    void TearDown() override
    {
        toolbarlib::ReleaseBrandingManager();
        brandingFolder_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, UniqueTestKey().c_str());
        RemoveTree(folder_);
    }

    void CreateKey() { ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key_.c_str(), &opened_), 0); }
    // "absent", "key only", "text:<value>" or "integer:<value>".
    std::string State()
    {
        HKEY opened;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &opened) != 0)
            return "absent";
        char data[256] = {};
        DWORD type = 0, size = sizeof data - 1;
        const LONG read = RegQueryValueExA(opened, "UserLoadedIEToolbar", nullptr, &type,
                                           reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(opened);
        if (read != 0)
            return "key only";
        if (type == REG_DWORD)
            return "integer:" + std::to_string(*reinterpret_cast<int32_t*>(data));
        return "text:" + std::string(data);
    }

    std::string folder_;
    std::string key_;
    HKEY opened_ = nullptr;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

TEST_F(LoadedToolbars, ListOperations)
{
    struct Step {
        bool add;
        uintptr_t handle;
    };
    struct Case {
        const char* title;
        std::optional<std::string> text;
        std::optional<DWORD> integer;
        std::vector<Step> steps;
        std::string expected;
    };
    const Case cases[] = {
        {"two handles, the first again",
         {},
         {},
         {{true, 100}, {true, 200}, {true, 100}},
         "text:100,200"},
        {"integer form grows into a list", {}, 300, {{true, 100}}, "text:300,100"},
        // Removing from the integer form keeps the other toolbar's handle.
        {"integer form, another handle removed", {}, 300, {{false, 100}}, "text:300"},
        {"integer form, its own handle added", {}, 300, {{true, 300}}, "text:300"},
        {"integer form, no handle", {}, 300, {{true, 0}}, "text:300"},
        {"integer form, its own handle removed", {}, 300, {{false, 300}}, "text:"},
        {"integer 0 is no handle", {}, 0, {{true, 0}}, "key only"},
        {"unlisted handle removed", "100,200", {}, {{false, 300}}, "text:100,200"},
        {"listed handle removed", "100,200,300", {}, {{false, 200}}, "text:100,300"},
        {"last handle removed", "100", {}, {{false, 100}}, "text:"},
        {"no handle on an empty list", {}, {}, {{true, 0}, {false, 0}}, "key only"},
        // The low 32 bits as a signed number.
        {"high handle", {}, {}, {{true, 0xFFFFFFFF80000001ull}}, "text:-2147483647"},
        {"high handle removed", "5,-2147483647", {}, {{false, 0x80000001}}, "text:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        CreateKey();
        if (c.text)
            RegSetValueExA(opened_, "UserLoadedIEToolbar", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(c.text->c_str()),
                           static_cast<DWORD>(c.text->size() + 1));
        if (c.integer)
            RegSetValueExA(opened_, "UserLoadedIEToolbar", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&*c.integer), sizeof(DWORD));
        RegCloseKey(opened_);
        for (const Step& step : c.steps)
            (step.add ? AddUserLoadedIEToolbar : RemoveUserLoadedIEToolbar)(Handle(step.handle));
        EXPECT_EQ(State(), c.expected);
    }
}

TEST_F(LoadedToolbars, MissingKeyIsNotCreated)
{
    AddUserLoadedIEToolbar(Handle(100));
    RemoveUserLoadedIEToolbar(Handle(100));
    EXPECT_EQ(State(), "absent");
}

TEST_F(LoadedToolbars, ToolbarsOfConcurrentThreadsAreAllListed)
{
    CreateKey();
    RegCloseKey(opened_);
    std::vector<std::thread> threads;
    for (uintptr_t first : {1000, 2000, 3000})
        threads.emplace_back([first] {
            for (uintptr_t i = 0; i < 20; ++i)
                AddUserLoadedIEToolbar(Handle(first + i));
            for (uintptr_t i = 0; i < 20; i += 2)
                RemoveUserLoadedIEToolbar(Handle(first + i));
        });
    for (std::thread& thread : threads)
        thread.join();
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    ASSERT_TRUE(registry.TryOpenKey(key_));
    const std::string text = registry.ReadString("UserLoadedIEToolbar");
    for (uintptr_t first : {1000, 2000, 3000})
        for (uintptr_t i = 0; i < 20; ++i) {
            const std::string item = "," + std::to_string(first + i) + ",";
            EXPECT_EQ(("," + text + ",").find(item) != std::string::npos, i % 2 == 1) << item;
        }
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 29);
}

} // namespace

}  // namespace loadedtoolbars_test
