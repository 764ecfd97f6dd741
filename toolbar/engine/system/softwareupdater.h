// The software-update control: the system control of TYPE "SoftwareUpdater". It reads the update
// description "UpgradeInfo.xml" of the live-content repository once, when the engine starts, and
// its "CheckForSoftwareUpdate" action publishes whether the running build lies in the
// description's build range as named values. Running an update downloads nothing in this
// library: "RunSoftwareUpdate" only takes and gives back the update mutex.
#pragma once

#include "toolbar/engine/definitions/definitionobjects.h"
#include "toolbar/engine/system/systemcontrols.h"
#include "toolbar/lib/definitioncontext.h"

#include <msxml2.h>

#include <string>
#include <vector>

namespace toolbarengine {

// An object of the description, read from its element; false (with a message in the context)
// when the element is invalid.
struct ISoftwareUpdaterFileBaseObject : public IUnknown {
    virtual BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* element,
                                        toolbarlib::IDefinitionContext* context) = 0;
};

// One notification type of the description ("BrowserPopup", "BrowserButton", ...).
struct ISoftwareUpdaterNotification : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
};

// The notification types in document order; GetItem answers E_INVALIDARG outside 0..count-1.
struct ISoftwareUpdaterNotifications : public IUnknown {
    virtual LONG STDMETHODCALLTYPE GetCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetItem(LONG index, ISoftwareUpdaterNotification** item) = 0;
};

// The first UPDATE element of the description.
struct ISoftwareUpdaterUpdate : public ISoftwareUpdaterFileBaseObject {
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
    virtual LONG STDMETHODCALLTYPE GetVersion() = 0;
    virtual LONG STDMETHODCALLTYPE GetMinBuildVersion() = 0;
    virtual LONG STDMETHODCALLTYPE GetMaxBuildVersion() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUpdatePageLocation(BSTR* location) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUpdateFileLocation(BSTR* location) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNotifications(ISoftwareUpdaterNotifications** list) = 0;
};

// Stored by SetUpdateCallback; nothing in this library calls it.
using TSoftwareUpdateCallback = void(STDMETHODCALLTYPE*)(void* object);

// The updater behind the control. Without a description the texts are empty and the numbers 0.
struct ISoftwareUpdater : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetUpdateName(BSTR* name) = 0;
    virtual LONG STDMETHODCALLTYPE GetVersion() = 0;
    virtual LONG STDMETHODCALLTYPE GetMinBuildVersion() = 0;
    virtual LONG STDMETHODCALLTYPE GetMaxBuildVersion() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUpdatePageLocation(BSTR* location) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUpdateFileLocation(BSTR* location) = 0;
    virtual LONG STDMETHODCALLTYPE GetNotificationCount() = 0;
    // An empty text outside 0..count-1.
    virtual HRESULT STDMETHODCALLTYPE GetNotificationName(LONG index, BSTR* name) = 0;
    // Reads "UpgradeInfo.xml" from the repository; S_OK.
    virtual HRESULT STDMETHODCALLTYPE Initialize(ILiveContentEngine* liveContentEngine) = 0;
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
    // available is set when a description exists (the running build within its range); the
    // answer is E_FAIL in every case.
    virtual HRESULT STDMETHODCALLTYPE IsUpdateAvailable(BOOL* available) = 0;
    // S_FALSE without a description or while another holds the update mutex; else E_FAIL (the
    // download and installation steps of this library do nothing).
    virtual HRESULT STDMETHODCALLTYPE RunUpdate() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUpdateCallback(TSoftwareUpdateCallback callback,
                                                        void* object) = 0;
};

// The base of the description's objects: reference-counted and read from an element through
// the virtual DoLoad, which the interface's Load calls. Entries are those of TInterfacedObject;
// the first one's interface must derive from ISoftwareUpdaterFileBaseObject.
template <typename... Entries>
class TSofwareUpdaterFileBaseObject : public rt::TInterfacedObject<Entries...> {
public:
    BOOL STDMETHODCALLTYPE Load(IXMLDOMNode* element,
                                toolbarlib::IDefinitionContext* context) override
    {
        try {
            return DoLoad(element, context) ? TRUE : FALSE;
        } catch (...) {
            // An element that raises did not load; the loader's context says why.
            AddLoadFailureMessage(context);
            return FALSE;
        }
    }

protected:
    virtual bool DoLoad(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) = 0;
};

class TSofwareUpdaterNotification final
    : public rt::TInterfacedObject<ISoftwareUpdaterNotification> {
public:
    explicit TSofwareUpdaterNotification(std::wstring name) : name_(std::move(name)) {}
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    const std::wstring& Name() const { return name_; }

private:
    std::wstring name_;
};

// Integer attributes that are missing or no integer read as -1, so a description that never
// loaded offers no build. The update is its own notification list.
class TSoftwareUpdaterUpdate final
    : public TSofwareUpdaterFileBaseObject<
          rt::ComChain<ISoftwareUpdaterUpdate, ISoftwareUpdaterFileBaseObject>,
          ISoftwareUpdaterNotifications> {
public:
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override;
    LONG STDMETHODCALLTYPE GetVersion() override { return version_; }
    LONG STDMETHODCALLTYPE GetMinBuildVersion() override { return minBuild_; }
    LONG STDMETHODCALLTYPE GetMaxBuildVersion() override { return maxBuild_; }
    HRESULT STDMETHODCALLTYPE GetUpdatePageLocation(BSTR* location) override;
    HRESULT STDMETHODCALLTYPE GetUpdateFileLocation(BSTR* location) override;
    HRESULT STDMETHODCALLTYPE GetNotifications(ISoftwareUpdaterNotifications** list) override;
    LONG STDMETHODCALLTYPE GetCount() override;
    HRESULT STDMETHODCALLTYPE GetItem(LONG index, ISoftwareUpdaterNotification** item) override;

    // The same for C++ callers.
    const std::wstring& Name() const { return name_; }
    const std::wstring& PageLocation() const { return pageLocation_; }
    const std::wstring& FileLocation() const { return fileLocation_; }
    const std::vector<rt::ComPtr<TSofwareUpdaterNotification>>& Notifications() const
    {
        return notifications_;
    }

protected:
    // False (with a message in the context) when VERSION is negative or a location is empty.
    bool DoLoad(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context) override;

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

class TSoftwareUpdater final : public rt::TInterfacedObject<ISoftwareUpdater> {
public:
    HRESULT STDMETHODCALLTYPE GetUpdateName(BSTR* name) override;
    LONG STDMETHODCALLTYPE GetVersion() override;
    LONG STDMETHODCALLTYPE GetMinBuildVersion() override;
    LONG STDMETHODCALLTYPE GetMaxBuildVersion() override;
    HRESULT STDMETHODCALLTYPE GetUpdatePageLocation(BSTR* location) override;
    HRESULT STDMETHODCALLTYPE GetUpdateFileLocation(BSTR* location) override;
    LONG STDMETHODCALLTYPE GetNotificationCount() override;
    HRESULT STDMETHODCALLTYPE GetNotificationName(LONG index, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE Initialize(ILiveContentEngine* liveContentEngine) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;
    HRESULT STDMETHODCALLTYPE IsUpdateAvailable(BOOL* available) override;
    HRESULT STDMETHODCALLTYPE RunUpdate() override;
    HRESULT STDMETHODCALLTYPE SetUpdateCallback(TSoftwareUpdateCallback callback,
                                                void* object) override;

    bool Initialized() const { return initialized_; }
    ISoftwareUpdaterUpdate* Description() const { return update_.Get(); }

private:
    bool initialized_ = false;
    TSoftwareUpdateCallback callback_ = nullptr;
    void* callbackObject_ = nullptr;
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

    ISoftwareUpdater* Updater() const { return updater_.Get(); }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    bool CheckForSoftwareUpdate();

    rt::ComPtr<ISoftwareUpdater> updater_;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::ISoftwareUpdaterFileBaseObject,
                "23E2A3AD-2580-4F67-9AB3-D0868EEA7C77")
RT_DECLARE_UUID(toolbarengine::ISoftwareUpdaterNotification, "C3B32012-34BF-4C52-A864-7CBF9B9C1841")
RT_DECLARE_UUID(toolbarengine::ISoftwareUpdaterNotifications,
                "3ADA53C5-28ED-4FB9-9B08-9EE9952128FD")
RT_DECLARE_UUID(toolbarengine::ISoftwareUpdaterUpdate, "5401A20E-1000-454A-8EF2-BC179E1F6549")
RT_DECLARE_UUID(toolbarengine::ISoftwareUpdater, "94B4B187-8B3B-41A8-8794-CD860E844C00")
RT_DECLARE_UUID(toolbarengine::TSoftwareUpdateFileContext, "369191CD-CDD0-4458-9BE0-B8A8983D3AAF")
