// The in-process server: class factories, unloading and registration.
#include "standins/nexoraapp/standin.h"
#include "runtime/com/com.h"

#include <windows.h>

#include <olectl.h>

#include <atomic>
#include <string>

namespace nexoraapp {

namespace {

HMODULE module = nullptr;
std::atomic<long> serverLocks{0};

struct TClassEntry {
    const wchar_t* ClassID;
    const wchar_t* ProgID; // nil: the class has none
    const wchar_t* Description;
    IUnknown* (*Create)();
};

const TClassEntry classes[] = {
    {kKernelClassID, kKernelProgID, L"Stand-in desktop-search application", NewApplication},
    {kPluginHelperClassID, kPluginHelperProgID, L"Stand-in plug-in helper", NewPluginHelper},
    {kServiceClassID, nullptr, L"Stand-in desktop-search service", NewService},
    {kSearch1xClassID, nullptr, L"Stand-in 1.x search object", NewSearch1x},
    {kSearch2xClassID, nullptr, L"Stand-in 2.x search object", NewSearch2x},
    {kKernelMenuClassID, nullptr, L"Stand-in kernel category menu", NewKernelMenu},
};

const TClassEntry* FindClass(REFCLSID classID)
{
    for (const TClassEntry& entry : classes) {
        CLSID own{};
        if (SUCCEEDED(CLSIDFromString(entry.ClassID, &own)) && IsEqualCLSID(own, classID))
            return &entry;
    }
    return nullptr;
}

class TClassFactory final : public rt::TInterfacedObject<IClassFactory> {
public:
    explicit TClassFactory(const TClassEntry& entry) : entry_(entry) { ObjectCreated(); }
    ~TClassFactory() override { ObjectDestroyed(); }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        IUnknown* instance = entry_.Create();
        const HRESULT result = instance->QueryInterface(iid, object);
        instance->Release();
        return result;
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            ++serverLocks;
        else
            --serverLocks;
        return S_OK;
    }

private:
    const TClassEntry& entry_;
};

bool SetKeyValue(const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void DeleteKey(const std::wstring& path)
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
}

} // namespace

} // namespace nexoraapp

using namespace nexoraapp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classID, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const TClassEntry* entry = FindClass(classID);
    if (!entry)
        return CLASS_E_CLASSNOTAVAILABLE;
    const rt::ComPtr<TClassFactory> factory = rt::MakeComObject<TClassFactory>(*entry);
    return factory->QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return LiveObjects() == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

// Writing the same keys again changes nothing, so registering twice is harmless.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    const std::wstring path = ModulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    for (const TClassEntry& entry : classes) {
        const std::wstring classKey = std::wstring(L"CLSID\\") + entry.ClassID;
        bool done = SetKeyValue(classKey, nullptr, entry.Description) &&
                    SetKeyValue(classKey + L"\\InprocServer32", nullptr, path) &&
                    SetKeyValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Both");
        if (done && entry.ProgID)
            done = SetKeyValue(classKey + L"\\ProgID", nullptr, entry.ProgID) &&
                   SetKeyValue(entry.ProgID, nullptr, entry.Description) &&
                   SetKeyValue(std::wstring(entry.ProgID) + L"\\CLSID", nullptr, entry.ClassID);
        if (!done)
            return SELFREG_E_CLASS;
    }
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    for (const TClassEntry& entry : classes) {
        DeleteKey(std::wstring(L"CLSID\\") + entry.ClassID);
        if (entry.ProgID)
            DeleteKey(entry.ProgID);
    }
    return S_OK;
}
