#include "mail/mapiapi.h"

#include "foundation/system/dllproc.h"
#include "foundation/core/errorlog.h"
#include "runtime/core/guardedcall.h"
#include "runtime/core/seam.h"

#include <exception>
#include <mutex>

namespace {

struct TMapiBinding {
    std::mutex lock;                        // guards the library swap, not the calls
    rt::TSeam<std::string> libraryOverride; // empty: "mapi32.dll"
    void* volatile library = nullptr;
    void* volatile initialize = nullptr;
    void* volatile uninitialize = nullptr;
    void* volatile logonEx = nullptr;
    void* volatile allocateBuffer = nullptr;
    void* volatile freeBuffer = nullptr;
    void* volatile queryAllRows = nullptr;
    void* volatile freeProws = nullptr;
    void* volatile getOneProp = nullptr;
};

TMapiBinding& Binding()
{
    static TMapiBinding binding;
    return binding;
}

std::string LibraryName()
{
    std::string name = Binding().libraryOverride.Get();
    return name.empty() ? "mapi32.dll" : name;
}

// Some builds export the helpers under their decorated names only, others under the plain ones.
template <typename T>
T Bind(void* volatile& cell, const char* name, const char* plainName = nullptr)
{
    TMapiBinding& binding = Binding();
    const std::string library = LibraryName();
    if (LoadDllProcOnce(library.c_str(), binding.library, name, cell) ||
        (plainName && LoadDllProcOnce(library.c_str(), binding.library, plainName, cell)))
        return reinterpret_cast<T>(cell);
    return nullptr;
}

} // namespace

std::string GetMapiLibraryName()
{
    return LibraryName();
}

std::string SetMapiLibraryOverride(std::string libraryName)
{
    TMapiBinding& binding = Binding();
    std::lock_guard guard(binding.lock);
    std::string previous = binding.libraryOverride.Set(std::move(libraryName));
    for (void* volatile* cell :
         {&binding.initialize, &binding.uninitialize, &binding.logonEx, &binding.allocateBuffer,
          &binding.freeBuffer, &binding.queryAllRows, &binding.freeProws, &binding.getOneProp})
        *cell = nullptr;
    if (void* library = binding.library) {
        binding.library = nullptr;
        FreeLibrary(static_cast<HMODULE>(library));
    }
    return previous;
}

HRESULT MapiInitialize(ULONG flags)
{
    auto proc = Bind<TMAPIInitialize>(Binding().initialize, "MAPIInitialize");
    if (!proc) {
        AddErrorLogEntry("MAPIInitialize proc not found", "");
        return E_NOTIMPL;
    }
    // A fault inside the provider ends the call, not the program.
    try {
        MAPIINIT_0 init{0, flags};
        HRESULT result = E_FAIL;
        if (const DWORD fault = rt::CallGuarded([&] { result = proc(&init); })) {
            LogUnexpectedFault("MAPIInitialize", fault);
            return E_FAIL;
        }
        return result;
    } catch (const std::exception& e) {
        LogUnexpectedException("MAPIInitialize", &e);
        return E_FAIL;
    }
}

void MapiUninitialize()
{
    auto proc = Bind<TMAPIUninitialize>(Binding().uninitialize, "MAPIUninitialize");
    if (!proc) {
        AddErrorLogEntry("MAPIUninitialize proc not found", "");
        return;
    }
    try {
        if (const DWORD fault = rt::CallGuarded([&] { proc(); }))
            LogUnexpectedFault("MAPIUninitialize", fault);
    } catch (const std::exception& e) {
        LogUnexpectedException("MAPIUninitialize", &e);
    }
}

HRESULT MapiLogonEx(ULONG_PTR uiParam, const std::string& profileName, const std::string& password,
                    ULONG flags, IMAPISession** session)
{
    auto proc = Bind<TMAPILogonEx>(Binding().logonEx, "MAPILogonEx");
    if (!proc)
        return E_NOTIMPL;
    // Empty texts, never null pointers: some providers read the profile name unconditionally.
    std::string profile = profileName;
    std::string secret = password;
    return proc(uiParam, profile.data(), secret.data(), flags, session);
}

HRESULT MapiAllocateBuffer(ULONG size, void** buffer)
{
    auto proc = Bind<TMAPIAllocateBuffer>(Binding().allocateBuffer, "MAPIAllocateBuffer");
    return proc ? proc(size, buffer) : E_NOTIMPL;
}

ULONG MapiFreeBuffer(void* buffer)
{
    auto proc = Bind<TMAPIFreeBuffer>(Binding().freeBuffer, "MAPIFreeBuffer");
    return proc ? proc(buffer) : 2;
}

HRESULT MapiHrQueryAllRows(IMAPITable* table, SPropTagArray* columns, LONG maxRows, SRowSet** rows)
{
    auto proc =
        Bind<THrQueryAllRows>(Binding().queryAllRows, "HrQueryAllRows@24", "HrQueryAllRows");
    return proc ? proc(table, columns, nullptr, nullptr, maxRows, rows) : E_NOTIMPL;
}

void MapiFreeProws(SRowSet* rows)
{
    if (auto proc = Bind<TFreeProws>(Binding().freeProws, "FreeProws@4", "FreeProws"))
        proc(rows);
}

HRESULT MapiHrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value)
{
    auto proc = Bind<THrGetOneProp>(Binding().getOneProp, "HrGetOneProp@12", "HrGetOneProp");
    return proc ? proc(object, tag, value) : E_NOTIMPL;
}
