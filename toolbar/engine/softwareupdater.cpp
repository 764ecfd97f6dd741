#include "toolbar/engine/softwareupdater.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/productversion.h"
#include "network/xmldom.h"
#include "runtime/sysutils.h"
#include "toolbar/engine/definitionobjects.h"
#include "toolbar/lib/brandingmanager.h"
#include "toolbar/lib/tracesink.h"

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

bool TSoftwareUpdaterUpdate::Load(IXMLDOMNode* element, toolbarlib::IDefinitionContext* context)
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
    const rt::ComPtr<IXMLDOMDocument> document = NewXmlDocument();
    VARIANT_BOOL parsed = VARIANT_FALSE;
    const rt::TBStr text(rt::AnsiToWide(ReadAll(stream)));
    if (FAILED(document->loadXML(text.Get(), &parsed)) || parsed != VARIANT_TRUE)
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
        return 0;
    }
}

// ---- TSoftwareUpdater --------------------------------------------------------------------------

std::wstring TSoftwareUpdater::GetUpdateName() const
{
    return update_ ? update_->GetName() : std::wstring();
}

int32_t TSoftwareUpdater::GetVersion() const
{
    return update_ ? update_->GetVersion() : 0;
}

int32_t TSoftwareUpdater::GetMinBuildVersion() const
{
    return update_ ? update_->GetMinBuildVersion() : 0;
}

int32_t TSoftwareUpdater::GetMaxBuildVersion() const
{
    return update_ ? update_->GetMaxBuildVersion() : 0;
}

std::wstring TSoftwareUpdater::GetUpdatePageLocation() const
{
    return update_ ? update_->GetUpdatePageLocation() : std::wstring();
}

std::wstring TSoftwareUpdater::GetUpdateFileLocation() const
{
    return update_ ? update_->GetUpdateFileLocation() : std::wstring();
}

int TSoftwareUpdater::GetNotificationCount() const
{
    return update_ ? static_cast<int>(update_->GetNotifications().size()) : 0;
}

std::wstring TSoftwareUpdater::GetNotificationName(int index) const
{
    if (!update_ || index < 0 || static_cast<size_t>(index) >= update_->GetNotifications().size())
        return {};
    return update_->GetNotifications()[static_cast<size_t>(index)]->GetName();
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

HRESULT TSoftwareUpdater::IsUpdateAvailable(bool& available)
{
    if (update_) {
        const int32_t build = RunningBuildNumber();
        available =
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

HRESULT TSoftwareUpdaterControl::DoGetActionNames(std::wstring& names)
{
    names = AppendToCommaText(names, {L"CheckForSoftwareUpdate", L"RunSoftwareUpdate"});
    return S_OK;
}

bool TSoftwareUpdaterControl::CheckForSoftwareUpdate()
{
    bool available = false;
    updater_->IsUpdateAvailable(available);
    const std::wstring id = definition_ ? definition_->GetId() : std::wstring();
    SetEngineValue(id + L".UpdatePageLocation", rt::Variant(updater_->GetUpdatePageLocation()),
                   false, 0);
    SetEngineValue(id + L".UpdateFileLocation", rt::Variant(updater_->GetUpdateFileLocation()),
                   false, 0);
    SetEngineValue(id + L".UpdateName", rt::Variant(updater_->GetUpdateName()), false, 0);
    SetEngineValue(L"UpdateAvailable", rt::Variant(rt::AnsiToWide(BoolToStr(available))), true, 0);
    SetEngineValue(id + L".Notifications.BrowserPopup", rt::Variant(false), true, 0);
    SetEngineValue(id + L".Notifications.BrowserButton", rt::Variant(false), true, 0);
    for (int index = 0; index < updater_->GetNotificationCount(); ++index)
        SetEngineValue(id + L".Notifications." + updater_->GetNotificationName(index),
                       rt::Variant(available), true, 0);
    return available;
}

HRESULT TSoftwareUpdaterControl::DoExecuteAction(const std::wstring& name,
                                                 toolbarlib::IPropertyList*, rt::Variant& result)
{
    result.Clear();
    if (SameActionName(name, L"CheckForSoftwareUpdate")) {
        result = rt::Variant(CheckForSoftwareUpdate());
        return S_OK;
    }
    if (SameActionName(name, L"RunSoftwareUpdate")) {
        // Definitions rely on the action succeeding; a failed update is only traced.
        const HRESULT ran = updater_->RunUpdate();
        if (FAILED(ran))
            SendTraceMessage(1, L"The software update could not be run (error 0x" +
                                    rt::AnsiToWide(rt::IntToHex(static_cast<uint32_t>(ran), 8)) +
                                    L").");
        return S_OK;
    }
    SendTraceMessage(0, L"Unknown SoftwareUpdater action: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
