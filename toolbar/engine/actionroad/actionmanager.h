// The action manager: the table from action name to provider, and the runs, in the caller's
// thread or on a worker thread whose result comes back to the manager's thread and is stored as
// a named value through the action "SetValue". It knows names, providers and property lists
// only; an ACTION of a definition (CONDITIONs, PARAM texts to evaluate) is run by the engine
// action manager, TKVOActionManager (kvoactionmanager.h), which owns one of these.
//
// A manager belongs to the thread that made it, which must dispatch messages (a browser
// window's user-interface thread, or the installer's thread that drives an engine): its hidden
// window receives the workers' results there. The table, the thread list and the window are
// touched only from that thread.
#pragma once

#include "runtime/com/com.h"
#include "runtime/threads/threads.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/actionbase/actions.h"

#include <windows.h>

#include <string>
#include <vector>

namespace toolbarengine {

// One entry of the table: the provider and the name as the provider first reported it.
struct IActionObject : public IUnknown {
    virtual rt::ComPtr<IActions> GetActions() = 0;
    virtual std::wstring GetName() = 0;
    virtual void SetActions(IActions* actions) = 0;
    virtual HRESULT SetName(const std::wstring& name) = 0;
};

// Used inside the library only. No method lets an exception out.
struct IActionManager : public IUnknown {
    // Asynchronous runs answer S_OK at once with an Empty result; resultValueName and persist
    // say how the worker's result is stored and matter only then.
    virtual HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                  bool asynchronous, const std::wstring& resultValueName,
                                  bool persist, rt::Variant& result) = 0;
    // S_OK, or E_FAIL when the provider's names cannot be had.
    virtual HRESULT RegisterActions(IActions* provider) = 0;
    // Removes only the names the very provider still holds; S_OK, or E_FAIL as above.
    virtual HRESULT UnregisterActions(IActions* provider) = 0;
    virtual bool IsActionRegistered(const std::wstring& name) = 0;
    virtual HRESULT Initialize() = 0;
    // Stops and frees every worker thread (after offering cancellable providers to give up);
    // the table stays as it is.
    virtual HRESULT Finalize() = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IActionObject, "12D969CE-DBFD-4504-9A35-AC5BB2BEA759")
RT_DECLARE_UUID(toolbarengine::IActionManager, "5F9B9F16-D36C-4FAC-BFE5-8435D5EC66C3")

namespace toolbarengine {

class TActionObject final : public rt::TInterfacedObject<IActionObject> {
public:
    TActionObject(IActions* actions, std::wstring name) : actions_(actions), name_(std::move(name))
    {
    }
    rt::ComPtr<IActions> GetActions() override { return actions_; }
    std::wstring GetName() override;
    void SetActions(IActions* actions) override { actions_ = actions; }
    HRESULT SetName(const std::wstring& name) override;

private:
    rt::ComPtr<IActions> actions_;
    std::wstring name_;
};

// Runs one action on its own thread with COM initialised apartment-threaded, then posts
// WM_ASYNCACTIONDONE (wParam: the thread object) to the manager's window. It is not freed when
// it ends: the manager frees it in Finalize or when it is destroyed.
class TAsynchronousActionThread final : public rt::TThread {
public:
    static constexpr UINT WM_ASYNCACTIONDONE = WM_USER + 1;

    // Created suspended. The provider and the registered name are taken from the entry here, in
    // the manager's thread, so the worker never reads the table.
    TAsynchronousActionThread(IActionObject* entry, toolbarlib::IPropertyList* parameters,
                              std::wstring resultValueName, HWND window, bool persist);

    const std::wstring& ResultValueName() const { return resultValueName_; }
    // Read only after the done message arrived.
    const rt::Variant& Result() const { return result_; }
    bool Persist() const { return persist_; }
    IActions* Actions() const { return actions_.Get(); }

protected:
    void Execute() override;

private:
    rt::ComPtr<IActions> actions_;
    std::wstring name_;
    rt::ComPtr<toolbarlib::IPropertyList> parameters_;
    std::wstring resultValueName_;
    rt::Variant result_;
    HWND window_;
    bool persist_;
};

class TActionManager final : public rt::TInterfacedObject<IActionManager> {
public:
    // Makes the hidden window in the calling thread; raises EOSError when it cannot.
    TActionManager();
    ~TActionManager() override;

    HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                          bool asynchronous, const std::wstring& resultValueName, bool persist,
                          rt::Variant& result) override;
    HRESULT RegisterActions(IActions* provider) override;
    HRESULT UnregisterActions(IActions* provider) override;
    bool IsActionRegistered(const std::wstring& name) override;
    HRESULT Initialize() override;
    HRESULT Finalize() override;

    // Worker threads started and not yet freed.
    size_t ThreadCount() const { return threads_.size(); }
    HWND Window() const { return window_; }

private:
    rt::ComPtr<IActionObject> Find(const std::wstring& name);
    // The provider's names; false after tracing failureText at level 1.
    bool ActionNames(IActions* provider, const wchar_t* failureText,
                     std::vector<std::wstring>& names);
    void ActionDone(TAsynchronousActionThread* thread);
    void StopThreads();

    std::vector<rt::ComPtr<IActionObject>> registry_;
    std::vector<TAsynchronousActionThread*> threads_;
    HWND window_ = nullptr;
};

} // namespace toolbarengine
