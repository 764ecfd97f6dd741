#include "toolbar/engine/namedvalues/valuemanager.h"

#include "config/storages/gpostorage.h"
#include "config/storages/overridestorage.h"
#include "config/storages/registrystorage.h"
#include "config/storages/threadsafestorage.h"
#include "foundation/system/writeablehkcu.h"
#include "runtime/text/datetime.h"
#include "runtime/core/exceptions.h"
#include "runtime/threads/hiddenwindow.h"
#include "runtime/core/scopeexit.h"
#include "runtime/streams/stream.h"
#include "runtime/lists/stringlist.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/namedvalues/loadedtoolbars.h"
#include "toolbar/engine/namedvalues/valuechannel.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/properties/propertystream.h"
#include "toolbar/lib/branding/tracesink.h"

#include <algorithm>

namespace toolbarengine {

using toolbarlib::SendTraceMessage;

RT_PUBLISH(TValueConfigSection, TGPOConfigSection)

namespace {

constexpr const char* kOverrideResource = "CONFIGOVERRIDE";
constexpr const wchar_t* kContainerValue = L"IsContainerAlreadyExist";
constexpr int kDefaultMaxValue = 500;

std::string Narrow(const std::wstring& text)
{
    return rt::TBStr(text).ToString();
}

// Present values: an interface, a Boolean, an integer, a date, or a text that is not empty.
bool IsPresent(const rt::Variant& value)
{
    const rt::TVarType type = value.VType() & rt::varTypeMask;
    if (type == rt::varUnknown || type == rt::varDate || toolbarlib::VarIsBooleanValue(value) ||
        toolbarlib::VarIsIntegerValue(value))
        return true;
    return toolbarlib::VarIsStringValue(value) && !rt::VarToWideStr(value).empty();
}

bool SameValue(const rt::Variant& stored, const rt::Variant& value)
{
    if ((value.VType() & rt::varTypeMask) == rt::varUnknown || stored.VType() != value.VType())
        return false;
    try {
        return stored == value;
    } catch (const rt::Exception&) {
        return false;
    }
}

// A copy of a value for a COM call, freed after the call.
class TRawVariant {
public:
    explicit TRawVariant(const rt::Variant& value) : raw_(value.ToRaw()) {}
    ~TRawVariant() { VariantClear(&raw_); }
    TRawVariant(const TRawVariant&) = delete;
    TRawVariant& operator=(const TRawVariant&) = delete;
    VARIANT Get() const { return raw_; }

private:
    VARIANT raw_;
};

class TBranding {
public:
    TBranding() : manager_(toolbarlib::GetBrandingManager()) {}
    toolbarlib::TApplicationCoreConfig* Core() const
    {
        return manager_ ? manager_->Section() : nullptr;
    }

private:
    std::shared_ptr<toolbarlib::TBrandingManager> manager_;
};

} // namespace

// ---- persistence
// ---------------------------------------------------------------------------------

TValueManagerConfig::TValueManagerConfig(const std::string& keyPath,
                                         const std::string& policyKeyPath)
{
    const TBranding branding;
    std::string policyKey = policyKeyPath;
    keyPath_ = keyPath;
    if (keyPath_.empty() && branding.Core() != nullptr) {
        keyPath_ = branding.Core()->UserValuePersistenceKeyLocation();
        policyKey = branding.Core()->UserValuePersistenceGPOKeyLocation();
    }
    const bool gpoDisable = branding.Core() == nullptr || branding.Core()->GPODisable();
    root_ = GetIEWriteableHKCU();

    auto registry = std::make_unique<TRegistryConfigStorage>(
        gpoDisable || root_ == nullptr ? HKEY_CURRENT_USER : root_, keyPath_, true);
    auto overridden = std::make_unique<TRessourceOverridenRegistryConfigStorage>(
        std::move(registry), kOverrideResource);
    std::unique_ptr<TBaseConfigStorageEx> storage;
    if (gpoDisable) {
        storage = std::make_unique<TThreadSafeConfigStorage>(overridden.get(), true);
    } else {
        auto policy =
            std::make_unique<TQPXCachedGPOConfigStorage>(overridden.get(), policyKey, true);
        policy_ = policy.get();
        storage = std::move(policy);
    }
    overridden.release(); // owned by the storage above it now
    section_ = std::make_unique<TValueConfigSection>(std::move(storage));
}

TValueManagerConfig::~TValueManagerConfig()
{
    section_.reset();
    if (root_ != nullptr)
        RegCloseKey(root_);
}

// ---- the value manager
// ---------------------------------------------------------------------------

TValueManager::TValueManager(const std::string& keyPath, const std::string& instanceName,
                             const std::string& policyKeyPath)
    : instanceName_(instanceName)
{
    channels_ = std::make_unique<TValuesCommunicationManager>();
    std::string brandingId;
    {
        const TBranding branding;
        if (branding.Core() != nullptr)
            brandingId = branding.Core()->BrandingID();
    }
    channelMessage_ =
        RegisterWindowMessageA(("NotifToolbarValueManager" + brandingId + instanceName_).c_str());
    propertyName_ = "ValueManager" + brandingId + instanceName_;
    values_ = toolbarlib::NewPropertyList();
    FindPeers();
    window_ = rt::AllocateHWnd([this](UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
    });
    // A manager that is not made must leave no window behind for its peers to find.
    auto unmake = rt::ScopeExit([this] {
        RemovePropA(window_, propertyName_.c_str());
        rt::DeallocateHWnd(window_);
    });
    SetPropA(window_, propertyName_.c_str(), reinterpret_cast<HANDLE>(1));
    config_ = std::make_unique<TValueManagerConfig>(keyPath, policyKeyPath);
    AnnouncePresence();
    unmake.Release();
}

TValueManager::~TValueManager()
{
    primaryListener_ = nullptr;
    try {
        AnnounceDeparture();
    } catch (...) {
        SendTraceMessage(1, L"Exception while announcing the departure of a value manager: " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
    }
    RemovePropA(window_, propertyName_.c_str());
    rt::DeallocateHWnd(window_);
    window_ = nullptr;
    listeners_.clear();
    config_.reset();
    channels_.reset();
}

bool TValueManager::IsValueManaged(const std::wstring& name)
{
    try {
        return config_->Section().IsPolicyValueDefined(Narrow(name));
    } catch (...) {
        return false; // a probe: a policy that cannot be read defines nothing
    }
}

rt::Variant TValueManager::ReadStored(const std::string& name)
{
    TValueConfigSection& section = config_->Section();
    rt::TMemoryStream stream;
    if (section.ReadBinaryValue(name, stream)) {
        try {
            stream.SetPosition(0);
            rt::TReader reader(stream);
            rt::Variant value;
            toolbarlib::ReadPropertyVariant(reader, value);
            return value;
        } catch (const rt::Exception& error) {
            SendTraceMessage(1, "The stored value " + name +
                                    " cannot be read and counts as absent: " + error.Message());
            return rt::Variant(std::wstring());
        }
    }
    return rt::Variant(section.ReadWideStringValue(name, std::wstring()));
}

HRESULT TValueManager::GetValue(const std::wstring& name, rt::Variant& value)
{
    value.Clear();
    try {
        DispatchPendingChannelMessages();
        const rt::TBStr key(name);
        VARIANT raw;
        VariantInit(&raw);
        if (values_->GetValue(key.Get(), &raw) == S_OK) {
            value = rt::Variant::Attach(raw);
            return S_OK;
        }
        rt::Variant stored = ReadStored(Narrow(name));
        if (IsPresent(stored)) {
            values_->Add(key.Get(), TRawVariant(stored).Get());
            value = stored;
            return S_OK;
        }
        value = stored;
        return S_FALSE;
    } catch (...) {
        SendTraceMessage(1, L"Exception while reading the value " + name + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TValueManager::SetValue(const std::wstring& name, const rt::Variant& value,
                                int broadcastLevel, bool persist)
{
    try {
        return DoSetValue(name, value, broadcastLevel, persist, nullptr);
    } catch (...) {
        SendTraceMessage(1, L"Exception while setting the value " + name + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TValueManager::DoSetValue(const std::wstring& name, const rt::Variant& value, int level,
                                  bool persist, bool* reported)
{
    if (reported != nullptr)
        *reported = false;
    if (IsValueManaged(name))
        return S_FALSE;
    rt::Variant stored;
    const rt::TBStr key(name);
    rt::Variant oldValue;
    if (GetValue(name, stored) != S_OK) {
        values_->Add(key.Get(), TRawVariant(value).Get());
        oldValue = rt::Variant(std::wstring());
    } else {
        if (SameValue(stored, value))
            return S_OK;
        rt::ComPtr<toolbarlib::IEditablePropertyList> editable;
        if (rt::Supports(values_.Get(), editable))
            editable->SetValue(key.Get(), TRawVariant(value).Get());
        oldValue = stored;
    }
    if (reported != nullptr)
        *reported = notificationsEnabled_;
    return ReportChange(name, oldValue, value, level, persist) ? S_OK : E_FAIL;
}

bool TValueManager::Persist(const std::wstring& name, const rt::Variant& value)
{
    try {
        rt::TMemoryStream stream;
        {
            rt::TWriter writer(stream);
            if (!toolbarlib::WritePropertyVariant(writer, value))
                SendTraceMessage(0, L"Unsupported variant to persist.");
        }
        const bool empty = stream.Size() == 0;
        stream.SetPosition(0);
        const bool written = config_->Section().WriteBinaryValue(Narrow(name), &stream);
        if (written || empty)
            return true;
        SendTraceMessage(1, L"The value " + name + L" could not be written to the store.");
    } catch (...) {
        SendTraceMessage(1, L"Exception while writing the value " + name + L" to the store: " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
    }
    return false;
}

void TValueManager::Notify(const std::wstring& name, const rt::Variant& oldValue,
                           const rt::Variant& newValue)
{
    if (primaryListener_)
        primaryListener_->ValueChanged(name, oldValue, newValue);
    // A listener may remove itself or another while it is called.
    const std::vector<rt::ComPtr<IValueChangeListener>> listeners = listeners_;
    for (const auto& listener : listeners) {
        try {
            listener->ValueChanged(name, oldValue, newValue);
        } catch (...) {
            SendTraceMessage(1, L"Exception while calling handle value change. AName: " + name);
        }
    }
}

bool TValueManager::ReportChange(const std::wstring& name, const rt::Variant& oldValue,
                                 const rt::Variant& newValue, int level, bool persist)
{
    const bool stored = !persist || Persist(name, newValue);
    if (notificationsEnabled_) {
        Notify(name, oldValue, newValue);
        if (persist || level != kBroadcastNone)
            BroadcastValue(name, newValue, level);
    }
    return stored;
}

HRESULT TValueManager::AddValue(const std::wstring& name, const rt::Variant& item, int maxCount,
                                int broadcastLevel, bool persist)
{
    try {
        if (IsValueManaged(name))
            return S_FALSE;
        if (!toolbarlib::VarIsStringValue(item))
            SendTraceMessage(0, L"Only string variant concatenation is allowed.");
        const std::string itemText = rt::VarToStr(item);
        rt::Variant current;
        rt::TStringList list;
        const rt::TBStr key(name);
        if (GetValue(name, current) != S_OK) {
            list.Add(itemText);
            const rt::Variant text(rt::TBStr(list.CommaText()).ToWString());
            values_->Add(key.Get(), TRawVariant(text).Get());
            return ReportChange(name, rt::Variant(std::wstring()), text, broadcastLevel, persist)
                       ? S_OK
                       : E_FAIL;
        }
        if (!toolbarlib::VarIsStringValue(current))
            SendTraceMessage(0, L"Only string variant concatenation is allowed.");
        if (maxCount > 0) {
            toolbarlib::AssignCommaDelimitedText(rt::VarToStr(current), list);
            const int found = list.IndexOf(itemText);
            if (found >= 0)
                list.Delete(found);
            while (list.Count() > 0 && list.Count() >= maxCount)
                list.Delete(0);
            list.Add(itemText);
        }
        const rt::Variant text(rt::TBStr(list.CommaText()).ToWString());
        rt::ComPtr<toolbarlib::IEditablePropertyList> editable;
        if (rt::Supports(values_.Get(), editable))
            editable->SetValue(key.Get(), TRawVariant(text).Get());
        return ReportChange(name, current, text, broadcastLevel, persist) ? S_OK : E_FAIL;
    } catch (...) {
        SendTraceMessage(1, L"Exception while adding to the value " + name + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TValueManager::ClearValue(const std::wstring& name)
{
    try {
        if (IsValueManaged(name))
            return S_FALSE;
        rt::ComPtr<toolbarlib::IEditablePropertyList> editable;
        if (rt::Supports(values_.Get(), editable))
            editable->Remove(rt::TBStr(name).Get());
        config_->Section().DeleteValue(Narrow(name));
        const rt::Variant empty{std::wstring()};
        Notify(name, empty, empty);
        BroadcastValue(name, rt::Null(), kBroadcastAll);
        return S_OK;
    } catch (...) {
        SendTraceMessage(1, L"Exception while clearing the value " + name + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

void TValueManager::ReceiveValue(const std::wstring& name, const rt::Variant& value)
{
    try {
        rt::ComPtr<toolbarlib::IEditablePropertyList> editable;
        if (rt::Supports(values_.Get(), editable))
            editable->Remove(rt::TBStr(name).Get());
        bool reported = false;
        if (!rt::VarIsNull(value))
            DoSetValue(name, value, kBroadcastNone, false, &reported);
        // Every listener hears of a received value once: here when setting it reported nothing
        // (a value the sender persisted is found unchanged in the store).
        if (!reported)
            Notify(name, rt::Variant(std::wstring()), value);
    } catch (...) {
        SendTraceMessage(1, L"Exception while applying the received value " + name + L": " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
    }
}

HRESULT TValueManager::AddValueChangeListener(IValueChangeListener* listener)
{
    if (listener == nullptr)
        return E_INVALIDARG;
    listeners_.emplace_back(listener);
    return S_OK;
}

HRESULT TValueManager::RemoveValueChangeListener(IValueChangeListener* listener)
{
    const auto found =
        std::find_if(listeners_.begin(), listeners_.end(),
                     [listener](const auto& held) { return held.Get() == listener; });
    if (found == listeners_.end())
        return S_FALSE;
    listeners_.erase(found);
    return S_OK;
}

HRESULT TValueManager::SetValueChangeListener(IValueChangeListener* listener)
{
    primaryListener_ = listener;
    return S_OK;
}

// ---- actions
// -------------------------------------------------------------------------------------

namespace {

enum class TValueAction { SetValue, GetValue, AddValue, ClearValue, IsValueManaged, Now, Unknown };

const TActionTable<TValueAction> kValueActions = {
    {L"SetValue", TValueAction::SetValue},
    {L"GetValue", TValueAction::GetValue},
    {L"AddValue", TValueAction::AddValue},
    {L"ClearValue", TValueAction::ClearValue},
    {L"IsValueManaged", TValueAction::IsValueManaged},
    {L"Now", TValueAction::Now},
};

} // namespace

HRESULT STDMETHODCALLTYPE TValueManager::GetActionNames(BSTR* names)
{
    if (names == nullptr)
        return E_POINTER;
    rt::TBStr text;
    text.Attach(*names);
    std::wstring list = text.ToWString();
    kValueActions.AppendNames(list);
    *names = rt::TBStr(list).Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TValueManager::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE TValueManager::ExecuteAction(BSTR name,
                                                       toolbarlib::IPropertyList* parameters,
                                                       VARIANT* result)
{
    if (result != nullptr)
        VariantClear(result);
    try {
        rt::Variant value;
        const HRESULT answer = RunAction(
            rt::TBStr(std::wstring_view(name ? name : L"")).ToWString(), parameters, value);
        if (result != nullptr)
            *result = value.Detach();
        return answer;
    } catch (...) {
        SendTraceMessage(1, L"Exception in the value actions: " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

namespace {

// A text parameter: S_OK with the text, S_FALSE when missing, PROPERTY_E_WRONGTYPE.
HRESULT TextParameter(toolbarlib::IPropertyList* parameters, const wchar_t* name,
                      std::wstring& text)
{
    text.clear();
    if (parameters == nullptr)
        return S_FALSE;
    rt::TBStr value;
    const HRESULT answer =
        parameters->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out());
    if (answer == S_OK)
        text = value.ToWString();
    return answer;
}

int BroadcastLevel(toolbarlib::IPropertyList* parameters)
{
    std::wstring text;
    if (TextParameter(parameters, L"BroadcastLevel", text) != S_OK)
        return kBroadcastNone;
    if (SameActionName(text, L"Current"))
        return kBroadcastCurrent;
    if (SameActionName(text, L"All"))
        return kBroadcastAll;
    return kBroadcastNone;
}

bool PersistParameter(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (parameters == nullptr || !rt::Supports(parameters, typed))
        return false;
    return typed->GetBooleanDef(rt::TBStr(std::wstring_view(L"Persist")).Get(), FALSE) != FALSE;
}

int MaxValueParameter(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (parameters == nullptr || !rt::Supports(parameters, typed))
        return kDefaultMaxValue;
    return typed->GetIntegerDef(rt::TBStr(std::wstring_view(L"MaxValue")).Get(), kDefaultMaxValue);
}

// The "ValueName" of GetValue, ClearValue and IsValueManaged; false after tracing.
bool ValueNameParameter(toolbarlib::IPropertyList* parameters, const std::wstring& action,
                        std::wstring& name)
{
    const HRESULT answer = TextParameter(parameters, L"ValueName", name);
    if (answer == S_OK)
        return true;
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE)
        SendTraceMessage(0, L"Invalid parameters type for action " + action);
    else
        SendTraceMessage(0, L"Missing mandatory parameters for action " + action + L".");
    return false;
}

} // namespace

HRESULT TValueManager::RunAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                 rt::Variant& result)
{
    HRESULT answer = E_FAIL;
    using Action = TValueAction;
    switch (kValueActions.Find(name, Action::Unknown)) {
    case Action::SetValue: {
        const int level = BroadcastLevel(parameters);
        const bool persist = PersistParameter(parameters);
        LONG count = 0;
        if (parameters != nullptr)
            parameters->GetCount(&count);
        bool any = false;
        for (LONG index = 0; index < count; ++index) {
            rt::TBStr valueName;
            if (parameters->GetName(index, valueName.Out()) != S_OK)
                continue;
            const std::wstring text = valueName.ToWString();
            if (SameActionName(text, L"Persist") || SameActionName(text, L"BroadcastLevel"))
                continue;
            any = true;
            VARIANT raw;
            VariantInit(&raw);
            parameters->GetValueAt(index, &raw);
            const rt::Variant value = rt::Variant::Attach(raw);
            if (rt::VarIsEmpty(value) || rt::VarIsNull(value)) {
                SendTraceMessage(0, L"Empty parameter value for action SetValue with '" + text +
                                        L"' parameter name.");
                continue;
            }
            answer = SetValue(text, value, level, persist);
        }
        if (!any)
            SendTraceMessage(0, L"Missing mandatory parameters for action SetValue.");
        break;
    }
    case Action::GetValue: {
        std::wstring valueName;
        if (ValueNameParameter(parameters, L"GetValue", valueName))
            answer = GetValue(valueName, result);
        break;
    }
    case Action::AddValue: {
        std::wstring valueName, item;
        if (TextParameter(parameters, L"ValueName", valueName) != S_OK ||
            TextParameter(parameters, L"Value", item) != S_OK) {
            SendTraceMessage(0, L"Invalid parameters type for action AddValue");
        } else {
            answer = AddValue(valueName, rt::Variant(item), MaxValueParameter(parameters),
                              BroadcastLevel(parameters), PersistParameter(parameters));
        }
        break;
    }
    case Action::ClearValue: {
        std::wstring valueName;
        if (ValueNameParameter(parameters, L"ClearValue", valueName))
            answer = ClearValue(valueName);
        break;
    }
    case Action::IsValueManaged: {
        std::wstring valueName;
        if (ValueNameParameter(parameters, L"IsValueManaged", valueName)) {
            result = rt::Variant(IsValueManaged(valueName));
            answer = S_OK;
        }
        break;
    }
    case Action::Now: {
        result = rt::VarFromDateTime(rt::Now());
        answer = S_OK;
        break;
    }
    case Action::Unknown:
        SendTraceMessage(0, L"Unknown action name.");
        break;
    }
    return answer;
}

// ---- the peer link
// -------------------------------------------------------------------------------

std::vector<HWND> TValueManager::Peers() const
{
    rt::TLockGuard guard(peersLock_);
    return peers_;
}

void TValueManager::AddPeer(HWND window)
{
    rt::TLockGuard guard(peersLock_);
    peers_.push_back(window);
}

void TValueManager::RemovePeer(HWND window)
{
    rt::TLockGuard guard(peersLock_);
    const auto found = std::find(peers_.begin(), peers_.end(), window);
    if (found != peers_.end())
        peers_.erase(found);
}

bool TValueManager::IsPeerWindow(HWND window) const
{
    char className[64] = {};
    if (GetClassNameA(window, className, sizeof className) == 0 ||
        lstrcmpiA(className, "TPUtilWindow") != 0)
        return false;
    return GetPropA(window, propertyName_.c_str()) != nullptr;
}

void TValueManager::FindPeers()
{
    struct TSearch {
        TValueManager* manager;
    } search{this};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            TValueManager* manager = reinterpret_cast<TSearch*>(data)->manager;
            if (window != manager->window_ && manager->IsPeerWindow(window))
                manager->AddPeer(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
}

void TValueManager::AnnouncePresence()
{
    const std::vector<HWND> peers = Peers();
    for (HWND peer : peers)
        PostMessageA(peer, channelMessage_, 2, reinterpret_cast<LPARAM>(window_));
    SetValue(kContainerValue, rt::Variant(!peers.empty()), kBroadcastNone, true);
}

void TValueManager::AnnounceDeparture()
{
    const std::vector<HWND> peers = Peers();
    for (HWND peer : peers)
        PostMessageA(peer, channelMessage_, 3, reinterpret_cast<LPARAM>(window_));
    SetValue(kContainerValue, rt::Variant(peers.size() >= 2), kBroadcastNone, true);
}

void TValueManager::BroadcastValue(const std::wstring& name, const rt::Variant& value,
                                   int broadcastLevel)
{
    const DWORD process = GetCurrentProcessId();
    for (HWND peer : Peers()) {
        if (broadcastLevel == kBroadcastCurrent) {
            DWORD owner = 0;
            GetWindowThreadProcessId(peer, &owner);
            if (owner != process)
                continue;
        }
        channels_->Post(ChannelNameOf(peer), name, value);
        PostMessageA(peer, channelMessage_, 0, 0);
    }
}

std::optional<LRESULT> TValueManager::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != channelMessage_ || channelMessage_ == 0)
        return std::nullopt;
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 2) {
        if (sender != window_ && IsPeerWindow(sender))
            AddPeer(sender);
        else
            SendTraceMessage(1, "A window that is no toolbar instance announced itself: " +
                                    WindowHandleText(sender));
    } else if (wParam == 3) {
        RemovePeer(sender);
    } else {
        channels_->Read(ChannelNameOf(window_),
                        [this](const std::wstring& name, const rt::Variant& value) {
                            ReceiveValue(name, value);
                        });
    }
    return 0;
}

void TValueManager::DispatchPendingChannelMessages()
{
    if (window_ == nullptr || channelMessage_ == 0)
        return;
    MSG message;
    while (PeekMessageW(&message, window_, channelMessage_, channelMessage_, PM_REMOVE))
        DispatchMessageW(&message);
}

} // namespace toolbarengine
