#include "runtime/com/comserver.h"

#include "runtime/core/exceptions.h"

#include <utility>

namespace rt {

std::wstring ThreadingModelText(TThreadingModel model)
{
    switch (model) {
    case tmApartment:
        return L"Apartment";
    case tmFree:
        return L"Free";
    case tmBoth:
        return L"Both";
    case tmNeutral:
        return L"Neutral";
    case tmSingle:
        break;
    }
    return {};
}

// ---- TComObjectFactory -------------------------------------------------------------------------

TComObjectFactory::TComObjectFactory(const CLSID& classID, std::wstring className,
                                     std::wstring description, TClassInstancing instancing,
                                     TThreadingModel threadingModel, TComObjectCreator creator)
    : classID_(classID), className_(std::move(className)), description_(std::move(description)),
      instancing_(instancing), threadingModel_(threadingModel), creator_(std::move(creator))
{
}

HRESULT STDMETHODCALLTYPE TComObjectFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                            void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    try {
        const ComPtr<IUnknown> made = creator_ ? creator_() : ComPtr<IUnknown>();
        if (!made)
            return E_OUTOFMEMORY;
        return made->QueryInterface(iid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return ResultFromCaughtException(E_UNEXPECTED);
    }
}

HRESULT STDMETHODCALLTYPE TComObjectFactory::LockServer(BOOL lock)
{
    if (lock)
        ComServer().Lock();
    else
        ComServer().Unlock();
    return S_OK;
}

// ---- TComServer --------------------------------------------------------------------------------

ComPtr<TComObjectFactory>
TComServer::RegisterFactory(const CLSID& classID, const std::wstring& className,
                            const std::wstring& description, TClassInstancing instancing,
                            TThreadingModel threadingModel, TComObjectCreator creator)
{
    TLockGuard guard(lock_);
    for (const ComPtr<TComObjectFactory>& factory : factories_) {
        if (factory->ClassID() != classID)
            continue;
        if (factory->ClassName() == className)
            return factory;
        throw EOleSysError("The class id " + GUIDToString(classID) +
                               " is registered for another class",
                           E_INVALIDARG);
    }
    const ComPtr<TComObjectFactory> factory = MakeComObject<TComObjectFactory>(
        classID, className, description, instancing, threadingModel, std::move(creator));
    factories_.push_back(factory);
    return factory;
}

ComPtr<TComObjectFactory> TComServer::FindFactory(const CLSID& classID)
{
    TLockGuard guard(lock_);
    for (const ComPtr<TComObjectFactory>& factory : factories_)
        if (factory->ClassID() == classID)
            return factory;
    return nullptr;
}

std::vector<ComPtr<TComObjectFactory>> TComServer::Factories()
{
    TLockGuard guard(lock_);
    return factories_;
}

bool TComServer::UnregisterFactory(const CLSID& classID)
{
    TLockGuard guard(lock_);
    for (auto it = factories_.begin(); it != factories_.end(); ++it) {
        if ((*it)->ClassID() == classID) {
            factories_.erase(it);
            return true;
        }
    }
    return false;
}

TComServer& ComServer()
{
    static TComServer server;
    return server;
}

} // namespace rt
