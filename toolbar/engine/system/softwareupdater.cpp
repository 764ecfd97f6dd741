#include "toolbar/engine/system/softwareupdater.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/productversion.h"
#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/definitions/definitionobjects.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

int32_t IntegerAttribute(IXMLDOMNode* element, const wchar_t* name)
{
    int32_t value = -1;
    const std::optional<std::wstring> text = Attribute(element, name);
    if (!text || !rt::TryStrToInt(rt::WideToAnsi(*text), value))
        return -1;
    return value;
}

// The first child of that name (ignoring the case of ASCII letters), or nil.
rt::ComPtr<IXMLDOMNode> FirstNamed(const std::vector<rt::ComPtr<IXMLDOMNode>>& nodes,
                                   const wchar_t* name)
{
    for (const rt::ComPtr<IXMLDOMNode>& node : nodes)
        if (SameAsciiText(XmlNodeName(node.Get()), name))
            return node;
    return nullptr;
}

std::string ReadAll(IStream* stream)
{
    std::string text;
    char buffer[16384];
    for (;;) {
        ULONG read = 0;
        const HRESULT answer = stream->Read(buffer, sizeof buffer, &read);
        if (FAILED(answer) || read == 0)
            break;
        text.append(buffer, read);
        if (answer == S_FALSE)
            break;
    }
    return text;
}

} // namespace

// ---- the description ---------------------------------------------------------------------------

HRESULT TSofwareUpdaterNotification::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = rt::TBStr(name_).Detach();
    return S_OK;
}

namespace {

HRESULT OutText(const std::wstring& text, BSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = rt::TBStr(text).Detach();
    return S_OK;
}

} // namespace

HRESULT TSoftwareUpdaterUpdate::GetName(BSTR* name)
{
    return OutText(name_, name);
}

HRESULT TSoftwareUpdaterUpdate::GetUpdatePageLocation(BSTR* location)
{
    return OutText(pageLocation_, location);
}

HRESULT TSoftwareUpdaterUpdate::GetUpdateFileLocation(BSTR* location)
{
    return OutText(fileLocation_, location);
}

HRESULT TSoftwareUpdaterUpdate::GetNotifications(ISoftwareUpdaterNotifications** list)
{
    if (list == nullptr)
        return E_POINTER;
    *list = this;
    AddRef();
    return S_OK;
}

LONG TSoftwareUpdaterUpdate::GetCount()
{
    return static_cast<LONG>(notifications_.size());
}

HRESULT TSoftwareUpdaterUpdate::GetItem(LONG index, ISoftwareUpdaterNotification** item)
{
    if (item == nullptr)
        return E_POINTER;
    *item = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= notifications_.size())
        return E_INVALIDARG;
    *item = notifications_[static_cast<size_t>(index)].Get();
    (*item)->AddRef();
    return S_OK;
}

bool TSoftwareUpdaterUpdate::DoLoad(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context)
{
    name_ = Attribute(element, L"NAME").value_or(std::wstring());
    version_ = IntegerAttribute(element, L"VERSION");
    minBuild_ = IntegerAttribute(element, L"MIN_BUILD_VERSION");
    maxBuild_ = IntegerAttribute(element, L"MAX_BUILD_VERSION");
    pageLocation_ = Attribute(element, L"UPDATE_PAGE_LOCATION").value_or(std::wstring());
    fileLocation_ = Attribute(element, L"UPDATE_FILE_LOCATION").value_or(std::wstring());
    if (const rt::ComPtr<IXMLDOMNode> types =
            FirstNamed(XmlChildNodes(element), L"NOTIFICATIONTYPES"))
        for (const rt::ComPtr<IXMLDOMNode>& type : XmlChildNodes(types.Get()))
            if (SameAsciiText(XmlNodeName(type.Get()), L"NOTIFICATIONTYPE"))
                if (const std::optional<std::wstring> name = Attribute(type.Get(), L"NAME"))
                    notifications_.push_back(rt::MakeComObject<TSofwareUpdaterNotification>(*name));
    const bool valid = version_ >= 0 && !pageLocation_.empty() && !fileLocation_.empty();
    if (!valid && context != nullptr) {
        rt::TBStr path;
        path.Attach(context->GetElementPath());
        context->AddMessage(rt::TBStr(L"Error: Invalid control definition \"" +
                                      XmlNodeName(element) + L"\" within xml structure \"" +
                                      path.ToWString() + L"\". Name and/or Value are missing.")
                                .Get());
    }
    return valid;
}

rt::ComPtr<TSoftwareUpdaterUpdate> LoadSoftwareUpdate(IStream* stream)
{
    if (stream == nullptr)
        return nullptr;
    // The description comes with the repository, from the network: the definition settings, and
    // the loader refuses a document type.
    const rt::ComPtr<IXMLDOMDocument> document = NewDefinitionXmlDocument();
    if (!LoadXmlText(document.Get(), rt::AnsiToWide(ReadAll(stream))))
        return nullptr;
    const rt::ComPtr<IXMLDOMNode> root =
        FirstNamed(XmlChildNodes(document.Get()), L"SOFTWARE_UPDATE");
    const rt::ComPtr<IXMLDOMNode> element =
        root ? FirstNamed(XmlChildNodes(root.Get()), L"UPDATE") : nullptr;
    if (!element)
        return nullptr;
    const auto context = rt::MakeComObject<TSoftwareUpdateFileContext>();
    const auto update = rt::MakeComObject<TSoftwareUpdaterUpdate>();
    update->Load(element.Get(), context.Get());
    return update;
}

int32_t RunningBuildNumber()
{
    try {
        int32_t build = 0;
        return rt::TryStrToInt(TVeltraneVersionInfo().BuildNumber, build) ? build : 0;
    } catch (...) {
        return 0; // no version information: build 0, as for an unreadable number
    }
}

// ---- TSoftwareUpdater --------------------------------------------------------------------------

HRESULT TSoftwareUpdater::GetUpdateName(BSTR* name)
{
    return OutText(update_ ? update_->Name() : std::wstring(), name);
}

LONG TSoftwareUpdater::GetVersion()
{
    return update_ ? update_->GetVersion() : 0;
}

LONG TSoftwareUpdater::GetMinBuildVersion()
{
    return update_ ? update_->GetMinBuildVersion() : 0;
}

LONG TSoftwareUpdater::GetMaxBuildVersion()
{
    return update_ ? update_->GetMaxBuildVersion() : 0;
}

HRESULT TSoftwareUpdater::GetUpdatePageLocation(BSTR* location)
{
    return OutText(update_ ? update_->PageLocation() : std::wstring(), location);
}

HRESULT TSoftwareUpdater::GetUpdateFileLocation(BSTR* location)
{
    return OutText(update_ ? update_->FileLocation() : std::wstring(), location);
}

LONG TSoftwareUpdater::GetNotificationCount()
{
    return update_ ? update_->GetCount() : 0;
}

HRESULT TSoftwareUpdater::GetNotificationName(LONG index, BSTR* name)
{
    if (!update_ || index < 0 || static_cast<size_t>(index) >= update_->Notifications().size())
        return OutText(std::wstring(), name);
    return OutText(update_->Notifications()[static_cast<size_t>(index)]->Name(), name);
}

HRESULT TSoftwareUpdater::Initialize(ILiveContentEngine* liveContentEngine)
{
    liveContentEngine_ = liveContentEngine;
    try {
        rt::ComPtr<IStream> stream;
        if (liveContentEngine_ &&
            liveContentEngine_->OpenFile(L"UpgradeInfo.xml", stream.GetAddressOf()) == S_OK &&
            stream) {
            LARGE_INTEGER start{};
            stream->Seek(start, STREAM_SEEK_SET, nullptr);
            update_ = LoadSoftwareUpdate(stream.Get());
            stream->Seek(start, STREAM_SEEK_SET, nullptr);
        }
    } catch (...) {
        SendTraceMessage(1, L"Unable to read the software update description: " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        update_.Reset();
    }
    initialized_ = true;
    return S_OK;
}

HRESULT TSoftwareUpdater::Finalize()
{
    liveContentEngine_.Reset();
    initialized_ = false;
    return S_OK;
}

HRESULT TSoftwareUpdater::IsUpdateAvailable(BOOL* available)
{
    if (update_ && available != nullptr) {
        const int32_t build = RunningBuildNumber();
        *available =
            update_->GetMinBuildVersion() <= build && update_->GetMaxBuildVersion() >= build;
    }
    return E_FAIL;
}

HRESULT TSoftwareUpdater::RunUpdate()
{
    if (!update_)
        return S_FALSE;
    std::string mutexName;
    if (const std::shared_ptr<toolbarlib::TBrandingManager> branding =
            toolbarlib::GetBrandingManager())
        if (const toolbarlib::TApplicationCoreConfig* core = branding->Section())
            mutexName = core->InstallUpdateMutexName();
    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName.empty() ? nullptr : mutexName.c_str());
    if (mutex == nullptr)
        return S_FALSE;
    // Creation grants ownership only to a new mutex.
    const bool ownedByCreation = GetLastError() != ERROR_ALREADY_EXISTS;
    HRESULT result = S_FALSE;
    if (WaitForSingleObject(mutex, 1) != WAIT_TIMEOUT) {
        // The download and installation steps of this library do nothing and fail.
        result = E_FAIL;
        ReleaseMutex(mutex);
    }
    if (ownedByCreation)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return result;
}

HRESULT TSoftwareUpdater::SetUpdateCallback(TSoftwareUpdateCallback callback, void* object)
{
    callback_ = callback;
    callbackObject_ = object;
    return S_OK;
}

// ---- TSoftwareUpdaterControl -------------------------------------------------------------------

TSoftwareUpdaterControl::TSoftwareUpdaterControl(IKVOSystemControlDefinition* definition,
                                                 IParameterEvaluator* evaluator,
                                                 ILiveContentEngine* liveContentEngine,
                                                 IComponentEngine* engine)
    : TActionsSystemControlBaseObject(definition, evaluator, liveContentEngine, engine),
      updater_(rt::MakeComObject<TSoftwareUpdater>())
{
    updater_->Initialize(liveContentEngine);
}

namespace {

enum class TSoftwareUpdaterAction { CheckForSoftwareUpdate, RunSoftwareUpdate, Unknown };

const TActionTable<TSoftwareUpdaterAction> kSoftwareUpdaterActions = {
    {L"CheckForSoftwareUpdate", TSoftwareUpdaterAction::CheckForSoftwareUpdate},
    {L"RunSoftwareUpdate", TSoftwareUpdaterAction::RunSoftwareUpdate},
};

} // namespace

HRESULT TSoftwareUpdaterControl::DoGetActionNames(std::wstring& names)
{
    kSoftwareUpdaterActions.AppendNames(names);
    return S_OK;
}

bool TSoftwareUpdaterControl::CheckForSoftwareUpdate()
{
    BOOL available = FALSE;
    updater_->IsUpdateAvailable(&available);
    const auto text = [](HRESULT (STDMETHODCALLTYPE ISoftwareUpdater::*get)(BSTR*),
                         ISoftwareUpdater* updater) {
        rt::TBStr value;
        (updater->*get)(value.Out());
        return value.ToWString();
    };
    const std::wstring id = definition_ ? definition_->GetId() : std::wstring();
    SetEngineValue(id + L".UpdatePageLocation",
                   rt::Variant(text(&ISoftwareUpdater::GetUpdatePageLocation, updater_.Get())),
                   false, 0);
    SetEngineValue(id + L".UpdateFileLocation",
                   rt::Variant(text(&ISoftwareUpdater::GetUpdateFileLocation, updater_.Get())),
                   false, 0);
    SetEngineValue(id + L".UpdateName",
                   rt::Variant(text(&ISoftwareUpdater::GetUpdateName, updater_.Get())), false, 0);
    SetEngineValue(L"UpdateAvailable", rt::Variant(rt::AnsiToWide(BoolToStr(available != FALSE))),
                   true, 0);
    SetEngineValue(id + L".Notifications.BrowserPopup", rt::Variant(false), true, 0);
    SetEngineValue(id + L".Notifications.BrowserButton", rt::Variant(false), true, 0);
    for (LONG index = 0; index < updater_->GetNotificationCount(); ++index) {
        rt::TBStr name;
        updater_->GetNotificationName(index, name.Out());
        SetEngineValue(id + L".Notifications." + name.ToWString(), rt::Variant(available != FALSE),
                       true, 0);
    }
    return available != FALSE;
}

HRESULT TSoftwareUpdaterControl::DoExecuteAction(const std::wstring& name,
                                                 toolbarlib::IPropertyList*, rt::Variant& result)
{
    result.Clear();
    using Action = TSoftwareUpdaterAction;
    switch (kSoftwareUpdaterActions.Find(name, Action::Unknown)) {
    case Action::CheckForSoftwareUpdate: {
        result = rt::Variant(CheckForSoftwareUpdate());
        return S_OK;
    }
    case Action::RunSoftwareUpdate:
        // Definitions rely on the action succeeding: the update's own answer is not looked at.
        updater_->RunUpdate();
        return S_OK;
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown SoftwareUpdater action: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
