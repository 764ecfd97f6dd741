// The process's COM server: the table of class factories that an in-process server hands out
// (DllGetClassObject looks a class up here), with the counts of live objects and server locks
// that decide whether the module may be unloaded (DllCanUnloadNow).
#pragma once

#include "runtime/com/com.h"
#include "runtime/threads/threads.h"

#include <unknwn.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace rt {

// How clients get instances: internal classes are made by the module itself only; a single
// instance class serves one client per object, a multi-instance class many.
enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
// The "ThreadingModel" a class is registered with.
enum TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

// "Apartment", "Free", "Both", "Neutral"; empty for tmSingle (no value is written for it).
std::wstring ThreadingModelText(TThreadingModel model);

// Makes one new object and answers its IUnknown (nil when it cannot).
using TComObjectCreator = std::function<ComPtr<IUnknown>()>;

// One class of the table. CreateInstance refuses aggregation and answers the creator's object
// asked for the interface; LockServer counts the server's locks.
class TComObjectFactory final : public TInterfacedObject<IClassFactory> {
public:
    TComObjectFactory(const CLSID& classID, std::wstring className, std::wstring description,
                      TClassInstancing instancing, TThreadingModel threadingModel,
                      TComObjectCreator creator);

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    const CLSID& ClassID() const { return classID_; }
    const std::wstring& ClassName() const { return className_; }
    const std::wstring& Description() const { return description_; }
    TClassInstancing Instancing() const { return instancing_; }
    TThreadingModel ThreadingModel() const { return threadingModel_; }

private:
    CLSID classID_;
    std::wstring className_;
    std::wstring description_;
    TClassInstancing instancing_;
    TThreadingModel threadingModel_;
    TComObjectCreator creator_;
};

class TComServer {
public:
    TComServer() = default;
    TComServer(const TComServer&) = delete;
    TComServer& operator=(const TComServer&) = delete;

    // Adds a factory for the class id and answers it. A class id already registered for the same
    // class name keeps its factory, which is answered (several toolbars of one process register
    // the same class); one registered for another class raises EOleSysError (E_INVALIDARG).
    ComPtr<TComObjectFactory> RegisterFactory(const CLSID& classID, const std::wstring& className,
                                              const std::wstring& description,
                                              TClassInstancing instancing,
                                              TThreadingModel threadingModel,
                                              TComObjectCreator creator);
    // The factory of the class id, or nil.
    ComPtr<TComObjectFactory> FindFactory(const CLSID& classID);
    // Every factory, in the order of registration.
    std::vector<ComPtr<TComObjectFactory>> Factories();
    // Removes the class id's factory; false when it had none.
    bool UnregisterFactory(const CLSID& classID);

    // Live objects made for clients, and the clients' locks of the server.
    LONG ObjectCount() const { return objects_.load(); }
    LONG LockCount() const { return locks_.load(); }
    void ObjectCreated() { ++objects_; }
    void ObjectDestroyed() { --objects_; }
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    // True when neither objects nor locks are left.
    bool CanUnload() const { return ObjectCount() <= 0 && LockCount() <= 0; }

private:
    TCriticalSection lock_;
    std::vector<ComPtr<TComObjectFactory>> factories_;
    std::atomic<LONG> objects_{0};
    std::atomic<LONG> locks_{0};
};

// The process's server, made on first use (the initialisation of a function's static object is
// serialised between threads) and freed when the module unloads.
TComServer& ComServer();

// An object of class T that counts itself among the server's live objects while it lives.
template <typename T> class TServerComObject final : public T {
public:
    TServerComObject() { ComServer().ObjectCreated(); }
    ~TServerComObject() override { ComServer().ObjectDestroyed(); }
};

// Registers T (a TInterfacedObject with a default constructor) under the class id; its objects
// are counted by the server.
template <typename T>
ComPtr<TComObjectFactory>
RegisterComObjectClass(const CLSID& classID, const std::wstring& className,
                       const std::wstring& description, TClassInstancing instancing,
                       TThreadingModel threadingModel)
{
    return ComServer().RegisterFactory(
        classID, className, description, instancing, threadingModel, []() -> ComPtr<IUnknown> {
            const ComPtr<TServerComObject<T>> object = MakeComObject<TServerComObject<T>>();
            return ComPtr<IUnknown>(object->GetUnknown());
        });
}

} // namespace rt
