#include "toolbar/engine/actionroad/actionmanager.h"

#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"
#include "runtime/threads/hiddenwindow.h"
#include "toolbar/lib/branding/tracesink.h"

#include <algorithm>
#include <utility>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

// ---- TActionObject -----------------------------------------------------------------------------

std::wstring TActionObject::GetName()
{
    try {
        return name_;
    } catch (...) {
        return {}; // only a failed copy gets here; getters answer "" rather than raise
    }
}

HRESULT TActionObject::SetName(const std::wstring& name)
{
    try {
        name_ = name;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY; // only the copy can fail, for want of memory
    }
}

// ---- TAsynchronousActionThread -----------------------------------------------------------------

TAsynchronousActionThread::TAsynchronousActionThread(IActionObject* entry,
                                                     toolbarlib::IPropertyList* parameters,
                                                     std::wstring resultValueName, HWND window,
                                                     bool persist)
    : rt::TThread(true), actions_(entry->GetActions()), name_(entry->GetName()),
      parameters_(parameters), resultValueName_(std::move(resultValueName)), window_(window),
      persist_(persist)
{
}

void TAsynchronousActionThread::Execute()
{
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        VARIANT raw;
        VariantInit(&raw);
        rt::TBStr name(name_);
        // The provider's own answer is not looked at: its result is what gets stored.
        actions_->ExecuteAction(name.Get(), parameters_.Get(), &raw);
        result_ = rt::Variant::Attach(raw);
        PostMessageW(window_, WM_ASYNCACTIONDONE, reinterpret_cast<WPARAM>(this), 0);
    } catch (...) {
        SendTraceMessage(1, L"Asynchronous Action Thread raised an exception for action " + name_ +
                                L" with message: " + rt::AnsiToWide(rt::CurrentExceptionMessage()));
    }
    if (SUCCEEDED(initialized))
        CoUninitialize();
}

// ---- TActionManager ----------------------------------------------------------------------------

TActionManager::TActionManager()
{
    window_ = rt::AllocateMessageHWnd(
        [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != TAsynchronousActionThread::WM_ASYNCACTIONDONE)
                return std::nullopt;
            ActionDone(reinterpret_cast<TAsynchronousActionThread*>(wParam));
            return 0;
        });
}

TActionManager::~TActionManager()
{
    StopThreads();
    registry_.clear();
    rt::DeallocateHWnd(window_);
}

rt::ComPtr<IActionObject> TActionManager::Find(const std::wstring& name)
{
    for (const rt::ComPtr<IActionObject>& entry : registry_)
        if (SameActionName(entry->GetName(), name))
            return entry;
    return nullptr;
}

bool TActionManager::ActionNames(IActions* provider, const wchar_t* failureText,
                                 std::vector<std::wstring>& names)
{
    rt::TBStr text;
    HRESULT result = E_FAIL;
    try {
        result = provider == nullptr ? E_POINTER : provider->GetActionNames(text.Out());
    } catch (...) {
        result = rt::ResultFromCaughtException(E_FAIL);
    }
    if (FAILED(result)) {
        SendTraceMessage(1, std::wstring(failureText));
        return false;
    }
    names = SplitActionNames(text.ToWString());
    return true;
}

HRESULT TActionManager::RegisterActions(IActions* provider)
{
    try {
        std::vector<std::wstring> names;
        if (!ActionNames(provider, L"Unable to retrieve available actions for an IActions", names))
            return E_FAIL;
        for (const std::wstring& name : names) {
            if (const rt::ComPtr<IActionObject> entry = Find(name)) {
                SendTraceMessage(0, L"An action is already defined for this action name. The new "
                                    L"action will override the old one. (ActionName: " +
                                        name + L")");
                entry->SetActions(provider);
            } else {
                registry_.push_back(rt::MakeComObject<TActionObject>(provider, name));
            }
        }
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TActionManager::UnregisterActions(IActions* provider)
{
    try {
        std::vector<std::wstring> names;
        if (!ActionNames(provider, L"Unable to retrieve available actions for an IActions.", names))
            return E_FAIL;
        // Interface identity: a name another provider has taken over stays.
        rt::ComPtr<IUnknown> identity;
        provider->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.GetAddressOf()));
        for (const std::wstring& name : names) {
            const rt::ComPtr<IActionObject> entry = Find(name);
            if (!entry)
                continue;
            rt::ComPtr<IUnknown> owner;
            if (const rt::ComPtr<IActions> actions = entry->GetActions())
                actions->QueryInterface(IID_IUnknown,
                                        reinterpret_cast<void**>(owner.GetAddressOf()));
            if (owner.Get() == identity.Get())
                registry_.erase(std::find_if(registry_.begin(), registry_.end(),
                                             [&](const rt::ComPtr<IActionObject>& item) {
                                                 return item.Get() == entry.Get();
                                             }));
        }
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

bool TActionManager::IsActionRegistered(const std::wstring& name)
{
    try {
        return static_cast<bool>(Find(name));
    } catch (...) {
        return false; // a probe: a lookup that fails finds nothing
    }
}

HRESULT TActionManager::Initialize()
{
    return S_OK;
}

HRESULT TActionManager::Finalize()
{
    try {
        StopThreads();
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TActionManager::ExecuteAction(const std::wstring& name,
                                      toolbarlib::IPropertyList* parameters, bool asynchronous,
                                      const std::wstring& resultValueName, bool persist,
                                      rt::Variant& result)
{
    result.Clear();
    try {
        const rt::ComPtr<IActionObject> entry = Find(name);
        if (!entry) {
            const std::wstring text = L"No registered action for action name: " + name;
            SendTraceMessage(0, text);
            SetActionFailureText(text);
            return E_FAIL;
        }
        const rt::ComPtr<IActions> actions = entry->GetActions();
        rt::TBStr spelled(name);
        if (asynchronous) {
            HRESULT supported = S_FALSE;
            try {
                supported = actions->SupportsAsynchronous(spelled.Get());
            } catch (...) {
                supported = rt::ResultFromCaughtException(E_FAIL);
            }
            if (supported != S_OK) {
                const std::wstring text = L"Failed to execute action: " + name +
                                          L". Running asynchronous was specified and action "
                                          L"doesn'nt support it.";
                SendTraceMessage(1, text);
                SetActionFailureText(text);
                return E_FAIL;
            }
            // The provider's S_OK is its promise to bear the worker's calls (actions.h).
            auto* thread = new TAsynchronousActionThread(entry.Get(), parameters, resultValueName,
                                                         window_, persist);
            auto freeThread = rt::ScopeExit([thread] { thread->Free(); });
            threads_.push_back(thread);
            freeThread.Release();
            thread->Start();
            return S_OK;
        }
        try {
            VARIANT raw;
            VariantInit(&raw);
            const HRESULT answer = actions->ExecuteAction(spelled.Get(), parameters, &raw);
            result = rt::Variant::Attach(raw);
            return answer;
        } catch (...) {
            result.Clear();
            SendTraceMessage(1, L"An exception has been raised while executing action " + name +
                                    L": " + rt::AnsiToWide(rt::CurrentExceptionMessage()));
            // The failure's reason keeps the class and the place as well; the answer is the
            // manager's own, whatever code the exception carried.
            SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
            return E_FAIL;
        }
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

void TActionManager::ActionDone(TAsynchronousActionThread* thread)
{
    // A result message can outlive its thread: Finalize may have freed it before the queue was
    // pumped.
    if (std::find(threads_.begin(), threads_.end(), thread) == threads_.end())
        return;
    try {
        const rt::ComPtr<toolbarlib::ITypedPropertyList> values = toolbarlib::NewPropertyList();
        // A property list takes neither Empty nor Null.
        rt::Variant value = thread->Result();
        if (rt::VarIsEmpty(value) || rt::VarIsNull(value))
            value = rt::Variant(std::wstring());
        VARIANT raw = value.Detach();
        values->Add(rt::TBStr(thread->ResultValueName()).Get(), raw);
        VariantClear(&raw);
        if (thread->Persist()) {
            VARIANT persist;
            VariantInit(&persist);
            persist.vt = VT_BOOL;
            persist.boolVal = VARIANT_TRUE;
            values->Add(rt::TBStr(std::wstring_view(L"Persist")).Get(), persist);
        }
        rt::Variant scratch;
        ExecuteAction(L"SetValue", values.Get(), false, std::wstring(), thread->Persist(), scratch);
    } catch (...) {
        // Only a failed allocation gets here; the window procedure must not raise.
    }
}

void TActionManager::StopThreads()
{
    while (!threads_.empty()) {
        TAsynchronousActionThread* thread = threads_.front();
        threads_.erase(threads_.begin());
        rt::ComPtr<IKVOCancellableActions> cancellable;
        if (rt::Supports(thread->Actions(), cancellable)) {
            try {
                cancellable->CancelPendingActions();
            } catch (...) {
                // The wait below still holds.
            }
        }
        thread->Free();
    }
    // Results of the freed threads that were not pumped yet must not meet a new thread that
    // happens to live at a freed one's address.
    if (window_ != nullptr) {
        MSG message;
        while (PeekMessageW(&message, window_, TAsynchronousActionThread::WM_ASYNCACTIONDONE,
                            TAsynchronousActionThread::WM_ASYNCACTIONDONE, PM_REMOVE)) {
        }
    }
}

} // namespace toolbarengine
