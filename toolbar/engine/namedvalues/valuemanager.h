// Named values: the toolbar's whole shared state. A value manager holds named Variants in memory,
// persists them per user in the registry when asked, reports changes to its listeners and hands
// them to the toolbars of the user's other browser windows through the value channel
// (valuechannel.h). It is also the provider of the value actions.
//
// A value manager belongs to the thread that made it (a browser window's user-interface
// thread), which must dispatch messages: its utility window, a top-level window of class
// "TPUtilWindow" that peers find by enumeration, receives the channel's announcements and
// wake-ups there.
#pragma once

#include "config/configsection.h"
#include "runtime/com/com.h"
#include "runtime/threads/threads.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/actionbase/actions.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TQPXCachedGPOConfigStorage;

namespace toolbarengine {

class TValuesCommunicationManager;

// Told of every change of a named value. Used inside the library only; the component engine
// implements it.
struct IValueChangeListener : public IUnknown {
    virtual void ValueChanged(const std::wstring& name, const rt::Variant& oldValue,
                              const rt::Variant& newValue) = 0;
};

// Broadcast levels of a change.
inline constexpr int kBroadcastNone = 0;
inline constexpr int kBroadcastCurrent = 1; // peers in this process
inline constexpr int kBroadcastAll = 2;

// Used inside the library only. No method lets an exception out.
struct IValueManager : public IUnknown {
    // S_FALSE for a policy-managed name (nothing changes); E_FAIL when the store could not be
    // written (the value in memory changed all the same); else S_OK.
    virtual HRESULT SetValue(const std::wstring& name, const rt::Variant& value, int broadcastLevel,
                             bool persist) = 0;
    // S_OK when present; S_FALSE when absent, value then being what the store held (as a rule
    // the empty text).
    virtual HRESULT GetValue(const std::wstring& name, rt::Variant& value) = 0;
    // Appends item to the comma list held by the value, keeping at most maxCount items.
    virtual HRESULT AddValue(const std::wstring& name, const rt::Variant& item, int maxCount,
                             int broadcastLevel, bool persist) = 0;
    virtual HRESULT ClearValue(const std::wstring& name) = 0;
    virtual bool IsValueManaged(const std::wstring& name) = 0;
    virtual HRESULT AddValueChangeListener(IValueChangeListener* listener) = 0;
    // S_FALSE when the listener was not in the list.
    virtual HRESULT RemoveValueChangeListener(IValueChangeListener* listener) = 0;
    // The primary listener (nil for none), called before the others.
    virtual HRESULT SetValueChangeListener(IValueChangeListener* listener) = 0;
    virtual bool GetNotificationsEnabled() = 0;
    virtual void SetNotificationsEnabled(bool enabled) = 0;
};

// The peer link of a value manager (see valuechannel.h). Used inside the library only.
struct IValueManagerPeers : public IUnknown {
    virtual void AddPeer(HWND window) = 0;
    virtual void FindPeers() = 0;
    virtual void RemovePeer(HWND window) = 0;
    virtual void AnnouncePresence() = 0;
    virtual void AnnounceDeparture() = 0;
    virtual void BroadcastValue(const std::wstring& name, const rt::Variant& value,
                                int broadcastLevel) = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IValueChangeListener, "8707C527-D5D1-4B25-97A4-447D6A59C1A0")
RT_DECLARE_UUID(toolbarengine::IValueManager, "69BA907E-2F08-4D9E-94EC-75FB39C7EA2D")
RT_DECLARE_UUID(toolbarengine::IValueManagerPeers, "0525BBB2-24B4-416C-9BCC-1D9E61E65554")

namespace toolbarengine {

// The persistence section: values read and written by name.
class TValueConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
};

// The persistence of one value manager: the section on the key named by keyPath (empty: the
// branding's UserValuePersistenceKeyLocation, and its UserValuePersistenceGPOKeyLocation as
// policy key). With the branding's GPODisable (the default) the section sits on a thread-safe
// storage over the resource override over HKEY_CURRENT_USER\keyPath; otherwise on a policy
// storage over the same, with the browser's protected-mode user key as root when it has one.
class TValueManagerConfig {
public:
    TValueManagerConfig(const std::string& keyPath, const std::string& policyKeyPath);
    ~TValueManagerConfig();
    TValueManagerConfig(const TValueManagerConfig&) = delete;
    TValueManagerConfig& operator=(const TValueManagerConfig&) = delete;

    TValueConfigSection& Section() { return *section_; }
    // The protected-mode key in use as root; nil for HKEY_CURRENT_USER.
    HKEY OpenedRoot() const { return root_; }
    const std::string& KeyPath() const { return keyPath_; }

private:
    HKEY root_ = nullptr;
    std::string keyPath_;
    TQPXCachedGPOConfigStorage* policy_ = nullptr;
    std::unique_ptr<TValueConfigSection> section_;
};

class TValueManager final
    : public rt::TInterfacedObject<IValueManagerPeers, IActions, IValueManager> {
public:
    // keyPath and policyKeyPath as TValueManagerConfig takes them; instanceName ends the
    // channel's names. Raises when the utility window cannot be made.
    TValueManager(const std::string& keyPath, const std::string& instanceName,
                  const std::string& policyKeyPath);
    ~TValueManager() override;

    // IValueManager
    HRESULT SetValue(const std::wstring& name, const rt::Variant& value, int broadcastLevel,
                     bool persist) override;
    HRESULT GetValue(const std::wstring& name, rt::Variant& value) override;
    HRESULT AddValue(const std::wstring& name, const rt::Variant& item, int maxCount,
                     int broadcastLevel, bool persist) override;
    HRESULT ClearValue(const std::wstring& name) override;
    bool IsValueManaged(const std::wstring& name) override;
    HRESULT AddValueChangeListener(IValueChangeListener* listener) override;
    HRESULT RemoveValueChangeListener(IValueChangeListener* listener) override;
    HRESULT SetValueChangeListener(IValueChangeListener* listener) override;
    bool GetNotificationsEnabled() override { return notificationsEnabled_; }
    void SetNotificationsEnabled(bool enabled) override { notificationsEnabled_ = enabled; }

    // IActions
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

    // IValueManagerPeers
    void AddPeer(HWND window) override;
    void FindPeers() override;
    void RemovePeer(HWND window) override;
    void AnnouncePresence() override;
    void AnnounceDeparture() override;
    void BroadcastValue(const std::wstring& name, const rt::Variant& value,
                        int broadcastLevel) override;

    HWND UtilityWindow() const { return window_; }
    UINT ChannelMessage() const { return channelMessage_; }
    std::vector<HWND> Peers() const;
    TValueManagerConfig& Config() { return *config_; }

    // Applies a value received from a peer.
    void ReceiveValue(const std::wstring& name, const rt::Variant& value);

private:
    // What the store holds for name: the decoded binary value, else the text value, else the
    // empty text.
    rt::Variant ReadStored(const std::string& name);
    // False when the store could not be written.
    bool ReportChange(const std::wstring& name, const rt::Variant& oldValue,
                      const rt::Variant& newValue, int level, bool persist);
    bool Persist(const std::wstring& name, const rt::Variant& value);
    void Notify(const std::wstring& name, const rt::Variant& oldValue, const rt::Variant& newValue);
    HRESULT DoSetValue(const std::wstring& name, const rt::Variant& value, int level, bool persist,
                       bool* reported);
    HRESULT RunAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                      rt::Variant& result);
    std::optional<LRESULT> WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    bool IsPeerWindow(HWND window) const;
    void DispatchPendingChannelMessages();

    bool notificationsEnabled_ = true;
    rt::ComPtr<toolbarlib::ITypedPropertyList> values_;
    std::vector<rt::ComPtr<IValueChangeListener>> listeners_;
    HWND window_ = nullptr;
    UINT channelMessage_ = 0;
    mutable rt::TCriticalSection peersLock_;
    std::vector<HWND> peers_;
    std::unique_ptr<TValueManagerConfig> config_;
    std::unique_ptr<TValuesCommunicationManager> channels_;
    rt::ComPtr<IValueChangeListener> primaryListener_;
    std::string instanceName_;
    std::string propertyName_;
};

} // namespace toolbarengine
