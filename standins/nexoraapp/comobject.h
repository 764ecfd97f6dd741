// What every object of the server shares: the module's object count, the free-threaded marshaler
// (the installer fetches objects on one thread and calls them from others, and the server keeps
// its state under a lock, so a pointer is good in every apartment) and BSTR helpers.
#pragma once

#include "runtime/com/com.h"
#include "standins/nexoraapp/standin.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace nexoraapp {

template <typename... Entries> class TStandInObject : public rt::TInterfacedObject<Entries...> {
protected:
    TStandInObject() { ObjectCreated(); }
    ~TStandInObject() override { ObjectDestroyed(); }

    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IMarshal)
            return E_NOINTERFACE;
        std::lock_guard<std::mutex> lock(marshalerLock_);
        if (!marshaler_) {
            const HRESULT result =
                CoCreateFreeThreadedMarshaler(this->GetUnknown(), marshaler_.GetAddressOf());
            if (FAILED(result))
                return result;
        }
        return marshaler_->QueryInterface(iid, object);
    }

private:
    std::mutex marshalerLock_;
    rt::ComPtr<IUnknown> marshaler_;
};

// A nil BSTR is the empty text.
inline std::wstring Text(BSTR text)
{
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Sets an [out] BSTR; E_POINTER for a nil target.
inline HRESULT SetText(BSTR* target, const std::wstring& text)
{
    if (!target)
        return E_POINTER;
    *target = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *target ? S_OK : E_OUTOFMEMORY;
}

inline const wchar_t* BoolText(bool value)
{
    return value ? L"True" : L"False";
}

// Hands out a new object's first reference through an [out] interface pointer.
template <typename I, typename T> HRESULT HandOut(rt::ComPtr<T> object, I** target)
{
    if (!target)
        return E_POINTER;
    *target = static_cast<I*>(object.Detach());
    return S_OK;
}

} // namespace nexoraapp
