// What the value manager's tests share: a branding package of the test's own (its BrandingID
// unique to the test, so that no window of another test joins as a peer; values persisted below
// a scratch key) and a recording change listener.
#pragma once

#include "runtime/com/com.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/support.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Writes "<tag>:<name>=<old>-><new>" per change to a shared log.
class TRecordingListener final : public rt::TInterfacedObject<toolbarengine::IValueChangeListener> {
public:
    TRecordingListener(std::string tag, std::shared_ptr<std::vector<std::string>> log,
                       bool raises = false)
        : tag_(std::move(tag)), log_(std::move(log)), raises_(raises)
    {
    }
    void ValueChanged(const std::wstring& name, const rt::Variant& oldValue,
                      const rt::Variant& newValue) override
    {
        log_->push_back(tag_ + ":" + rt::TBStr(name).ToString() + "=" + Text(oldValue) + "->" +
                        Text(newValue));
        if (raises_)
            throw rt::Exception("listener failed");
    }
    static std::string Text(const rt::Variant& value)
    {
        return rt::VarIsNull(value) ? "<null>" : rt::VarToStr(value);
    }

private:
    std::string tag_;
    std::shared_ptr<std::vector<std::string>> log_;
    bool raises_;
};

class ValueTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder_ = std::string(temp) + "tb_values_" + std::to_string(GetCurrentProcessId());
        RemoveTree(folder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        key_ = UniqueTestKey();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        brandingId_ = std::string(info->name()) + std::to_string(GetCurrentProcessId());
        WriteBranding(true);
    }
    void TearDown() override
    {
        // The usage-reporting provider's process-wide objects keep the branding's keys.
        toolbarengine::ReleaseIEToolbarReportingManager();
        toolbarengine::ReleaseToolbarConfig();
        toolbarlib::ReleaseBrandingManager();
        brandingFolder_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
        RemoveTree(folder_);
        EngineTest::TearDown();
    }

    // extraLines: more "Name=\"value\"\r\n" lines of the ApplicationCore section.
    void WriteBranding(bool gpoDisable, const std::string& extraLines = {})
    {
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(folder_,
                            {{"ApplicationCore.ini",
                              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                  ValuesKey() + "\"\r\nUserValuePersistenceGPOKeyLocation=\"" +
                                  PolicyKey() + "\"\r\nBrandingID=\"" + brandingId_ +
                                  "\"\r\nGPODisable=\"" + (gpoDisable ? "1" : "0") + "\"\r\n" +
                                  extraLines}});
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, folder_);
    }

    std::string ValuesKey() const { return key_ + "\\Values"; }
    std::string PolicyKey() const { return key_ + "\\Policy"; }

    rt::ComPtr<toolbarengine::TValueManager> NewManager(const std::string& instance = "")
    {
        return rt::MakeComObject<toolbarengine::TValueManager>("", instance, "");
    }

    void WriteRegistry(const std::string& key, const std::string& name, DWORD type,
                       const std::string& data)
    {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &opened), 0);
        RegSetValueExA(opened, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
        RegCloseKey(opened);
    }
    // Whether the value exists below the key, with its type.
    bool RegistryValue(const std::string& key, const std::string& name, DWORD* type = nullptr)
    {
        DWORD found = 0;
        const bool exists = RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_ANY,
                                         &found, nullptr, nullptr) == 0;
        if (type != nullptr)
            *type = found;
        return exists;
    }

    std::string folder_;
    std::string key_;
    std::string brandingId_;
    // The package folder the tests brand; given back in TearDown.
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};
