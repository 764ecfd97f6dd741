// The software-update control: the system control of TYPE "SoftwareUpdater". It reads the update
// description "UpgradeInfo.xml" of the live-content repository once, when the engine starts, and
// its "CheckForSoftwareUpdate" action publishes whether the running build lies in the
// description's build range as named values. Running an update downloads nothing in this
// library: "RunSoftwareUpdate" only takes and gives back the update mutex.
#pragma once

#include "toolbar/engine/systemcontrols.h"
#include "toolbar/lib/definitioncontext.h"

#include <msxml2.h>

#include <functional>
#include <string>
#include <vector>

namespace toolbarengine {

// One notification type of the description ("BrowserPopup", "BrowserButton", ...).
class TSofwareUpdaterNotification final : public rt::TInterfacedObject<IUnknown> {
public:
    explicit TSofwareUpdaterNotification(std::wstring name) : name_(std::move(name)) {}
    const std::wstring& GetName() const { return name_; }

private:
    std::wstring name_;
};

// The first UPDATE element of the description. Integer attributes that are missing or no
// integer read as -1, so a description that never loaded offers no build.
class TSoftwareUpdaterUpdate final : public rt::TInterfacedObject<IUnknown> {
public:
    // Reads the element; false (with a message in the context) when VERSION is negative or a
    // location is empty.
    bool Load(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context);

    const std::wstring& GetName() const { return name_; }
    int32_t GetVersion() const { return version_; }
    int32_t GetMinBuildVersion() const { return minBuild_; }
    int32_t GetMaxBuildVersion() const { return maxBuild_; }
    const std::wstring& GetUpdatePageLocation() const { return pageLocation_; }
    const std::wstring& GetUpdateFileLocation() const { return fileLocation_; }
    const std::vector<rt::ComPtr<TSofwareUpdaterNotification>>& GetNotifications() const
    {
        return notifications_;
    }

private:
    std::wstring name_;
    int32_t version_ = -1;
    int32_t minBuild_ = -1;
    int32_t maxBuild_ = -1;
    std::wstring pageLocation_;
    std::wstring fileLocation_;
    std::vector<rt::ComPtr<TSofwareUpdaterNotification>> notifications_;
};

// The context the description loads in; its messages are not read.
class TSoftwareUpdateFileContext final : public toolbarlib::TContextDefinition {};

class TSoftwareUpdater final : public rt::TInterfacedObject<IUnknown> {
public:
    using TUpdateCallback = std::function<void()>;

    std::wstring GetUpdateName() const;
    int32_t GetVersion() const;
    int32_t GetMinBuildVersion() const;
    int32_t GetMaxBuildVersion() const;
    std::wstring GetUpdatePageLocation() const;
    std::wstring GetUpdateFileLocation() const;
    int GetNotificationCount() const;
    std::wstring GetNotificationName(int index) const;

    // Reads "UpgradeInfo.xml" from the repository; S_OK.
    HRESULT Initialize(ILiveContentEngine* liveContentEngine);
    HRESULT Finalize();
    // available is set when a description exists (the running build within its range); the
    // answer is E_FAIL in every case.
    HRESULT IsUpdateAvailable(bool& available);
    // S_FALSE without a description or while another holds the update mutex; else E_FAIL (the
    // download and installation steps of this library do nothing).
    HRESULT RunUpdate();
    void SetUpdateCallback(TUpdateCallback callback) { callback_ = std::move(callback); }

    bool Initialized() const { return initialized_; }
    TSoftwareUpdaterUpdate* Description() const { return update_.Get(); }

private:
    bool initialized_ = false;
    TUpdateCallback callback_;
    rt::ComPtr<TSoftwareUpdaterUpdate> update_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
};

// Loads the description from the text of the stream; nil when it has no SOFTWARE_UPDATE with
// an UPDATE, else the update (loaded, valid or not).
rt::ComPtr<TSoftwareUpdaterUpdate> LoadSoftwareUpdate(IStream* stream);

// The running library's build number ("BuildNumber" of its version block, ".rdl" file beside it
// first); 0 when it has none or it is no integer.
int32_t RunningBuildNumber();

class TSoftwareUpdaterControl final : public TActionsSystemControlBaseObject {
public:
    TSoftwareUpdaterControl(IKVOSystemControlDefinition* definition, IParameterEvaluator* evaluator,
                            ILiveContentEngine* liveContentEngine, IComponentEngine* engine);

    TSoftwareUpdater* Updater() const { return updater_.Get(); }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    bool CheckForSoftwareUpdate();

    rt::ComPtr<TSoftwareUpdater> updater_;
};

} // namespace toolbarengine
