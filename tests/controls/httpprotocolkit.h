// The system's HTTP protocol made wrappable under Wine: Wine's protocol object lacks
// IInternetThreadSwitch, one of the six interfaces the session observer's wrapper needs, so the
// tests put it inside an object that adds that interface (answering S_OK) and lets the protocol
// answer the rest through COM aggregation.
#pragma once

#include "runtime/com/com.h"
#include "toolbar/controls/session/sessionwrappers.h"

#include <urlmon.h>

#include <atomic>

class TThreadSwitchAdder : public IInternetThreadSwitch {
public:
    // The platform protocol, created aggregated inside this object; nil on failure.
    static IUnknown* Create(IClassFactory* platform)
    {
        auto* adder = new TThreadSwitchAdder;
        if (FAILED(platform->CreateInstance(adder, IID_IUnknown,
                                            reinterpret_cast<void**>(&adder->inner_))) ||
            adder->inner_ == nullptr) {
            adder->Release();
            return nullptr;
        }
        return adder;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IInternetThreadSwitch) {
            *object = static_cast<IInternetThreadSwitch*>(this);
            AddRef();
            return S_OK;
        }
        return inner_->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refCount_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG count = --refCount_;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE Prepare() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Continue() override { return S_OK; }

private:
    TThreadSwitchAdder() = default;
    virtual ~TThreadSwitchAdder()
    {
        if (inner_ != nullptr)
            inner_->Release();
    }

    std::atomic<ULONG> refCount_{1};
    IUnknown* inner_ = nullptr;
};

class TWrappableHttpFactory : public rt::TInterfacedObject<IClassFactory> {
public:
    TWrappableHttpFactory()
    {
        CoGetClassObject(toolbarcontrols::CLSID_QPXHttpProtocol, CLSCTX_INPROC_SERVER, nullptr,
                         IID_IClassFactory, reinterpret_cast<void**>(platform_.GetAddressOf()));
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer != nullptr || !platform_)
            return CLASS_E_NOAGGREGATION;
        IUnknown* adder = TThreadSwitchAdder::Create(platform_.Get());
        if (adder == nullptr)
            return E_FAIL;
        const HRESULT result = adder->QueryInterface(iid, object);
        adder->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override { return platform_->LockServer(lock); }

private:
    rt::ComPtr<IClassFactory> platform_;
};
