#include "toolbar/engine/providers/firefoxactions.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

namespace firefoxactions_test {

namespace {

using namespace toolbarengine;

// Records the operations asked of it and answers what the test sets.
class TRecordingFirefox final : public IFirefoxIntegration {
public:
    HRESULT InstallFirefoxContainer() override
    {
        calls.push_back("install");
        return installAnswer;
    }
    HRESULT UninstallFirefoxContainer() override
    {
        calls.push_back("uninstall");
        return uninstallAnswer;
    }
    bool IsFirefoxInstalled() override
    {
        calls.push_back("installed?");
        return installed;
    }
    std::array<int32_t, 4> GetFirefoxVersionFromMachineKey() override
    {
        calls.push_back("version?");
        return machineVersion;
    }

    std::vector<std::string> calls;
    HRESULT installAnswer = S_OK;
    HRESULT uninstallAnswer = S_OK;
    bool installed = true;
    std::array<int32_t, 4> machineVersion{};
};

class FirefoxActions : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        firefox_ = std::make_shared<TRecordingFirefox>();
        SetFirefoxIntegration(firefox_);
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live.Get(), engine_.Get()), S_OK);
    }
    void TearDown() override
    {
        SetFirefoxIntegration(nullptr);
        KVOTest::TearDown();
    }
    // Through the engine, as definitions and the installer run it.
    HRESULT Run(const wchar_t* name, rt::Variant& result)
    {
        return engine_->Actions()->ExecuteAction(name, nullptr, result);
    }

    std::shared_ptr<TRecordingFirefox> firefox_;
};

TEST_F(FirefoxActions, SearchEngineNeedsFirefoxFrom107OnTheMachineKey)
{
    const struct {
        const char* what;
        bool installed;
        std::array<int32_t, 4> version;
        bool supported;
    } cases[] = {
        {"1.0.6", true, {1, 0, 6, 0}, false},
        {"1.0.7", true, {1, 0, 7, 0}, true},
        {"2.0", true, {2, 0, 0, 0}, true},
        {"1.0.6.9", true, {1, 0, 6, 9}, false},
        // Registered under HKCU only: the machine key reads as 0.0.0.0.
        {"HKCU only", true, {0, 0, 0, 0}, false},
        {"not installed", false, {3, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        firefox_->installed = c.installed;
        firefox_->machineVersion = c.version;
        rt::Variant result;
        EXPECT_EQ(Run(L"IsFirefoxSearchEngineSupported", result), S_OK) << c.what;
        EXPECT_EQ(TScriptedActions::Text(result), c.supported ? "True:Boolean" : "False:Boolean")
            << c.what;
    }
    EXPECT_EQ(Traces(), "");
}

TEST_F(FirefoxActions, ShowAndHideAnswerTheContainerOperation)
{
    rt::Variant result;
    EXPECT_EQ(Run(L"showfirefoxtoolbar", result), S_OK);
    // Without Firefox the removal itself succeeds.
    firefox_->installed = false;
    EXPECT_EQ(Run(L"HideFirefoxToolbar", result), S_OK);
    EXPECT_TRUE(rt::VarIsEmpty(result));
    EXPECT_EQ(firefox_->calls, (std::vector<std::string>{"install", "uninstall"}));
    EXPECT_EQ(Traces(), "");

    // A failing install is answered, not hidden.
    firefox_->installAnswer = E_FAIL;
    EXPECT_EQ(Run(L"ShowFirefoxToolbar", result), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 ShowFirefoxToolbar failed: 0x80004005\n");
}

TEST_F(FirefoxActions, WithoutTheOperationsNothingIsSupported)
{
    SetFirefoxIntegration(nullptr);
    rt::Variant result;
    EXPECT_EQ(Run(L"ShowFirefoxToolbar", result), E_FAIL);
    EXPECT_EQ(Run(L"HideFirefoxToolbar", result), E_FAIL);
    EXPECT_EQ(Run(L"IsFirefoxSearchEngineSupported", result), S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "False:Boolean");
    EXPECT_EQ(Traces(), "trace 0 No Firefox integration for action name: ShowFirefoxToolbar\n"
                        "trace 0 No Firefox integration for action name: HideFirefoxToolbar\n");

    const auto actions = rt::MakeComObject<TFirefoxActions>(nullptr, nullptr);
    BSTR names = SysAllocString(L"");
    ASSERT_EQ(actions->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"ShowFirefoxToolbar,HideFirefoxToolbar,IsFirefoxSearchEngineSupported");
    SysFreeString(names);
    EXPECT_EQ(actions->SupportsAsynchronous(nullptr), S_FALSE);
    VARIANT raw;
    VariantInit(&raw);
    EXPECT_EQ(actions->ExecuteAction(rt::TBStr(std::wstring_view(L"Other")).Get(), nullptr, &raw),
              E_FAIL);
    EXPECT_EQ(Traces().substr(Traces().rfind("trace")),
              "trace 0 Unknown Firefox integration action name: Other\n");
}

} // namespace

}  // namespace firefoxactions_test
