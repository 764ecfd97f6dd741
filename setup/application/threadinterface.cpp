#include "setup/application/threadinterface.h"

#include "runtime/core/exceptions.h"

TThreadSharedObject::TThreadSharedObject(IUnknown* Object, REFIID Interface) : interface_(Interface)
{
    if (!Object)
        return;
    rt::OleCheck(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGlobalInterfaceTable,
                                  reinterpret_cast<void**>(table_.GetAddressOf())),
                 "CoCreateInstance(StdGlobalInterfaceTable)");
    // The table wants the pointer of the interface it is registered under.
    rt::ComPtr<IUnknown> typed;
    rt::OleCheck(Object->QueryInterface(Interface, reinterpret_cast<void**>(typed.GetAddressOf())),
                 "Querying the interface to share between threads");
    rt::OleCheck(table_->RegisterInterfaceInGlobal(typed.Get(), Interface, &cookie_),
                 "Registering an interface in the global interface table");
}

TThreadSharedObject::~TThreadSharedObject()
{
    if (cookie_)
        table_->RevokeInterfaceFromGlobal(cookie_);
}

rt::ComPtr<IUnknown> TThreadSharedObject::Get() const
{
    rt::ComPtr<IUnknown> result;
    if (cookie_)
        rt::OleCheck(table_->GetInterfaceFromGlobal(
                         cookie_, interface_, reinterpret_cast<void**>(result.GetAddressOf())),
                     "Reading an interface from the global interface table");
    return result;
}
