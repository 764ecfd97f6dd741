// The toolbar helper server as the toolbar expects it: class {6A1D7E0B-8C3F-4E52-9B1A-
// 2F4C5D6E7A81}, dual interface IToolbarHelper {C50406AF-B3D9-48BC-B255-5ACA043D2D1E} with eight
// operations after the dispatch methods, each handing back one integer. It takes its parameters
// from the named values "COMHelperValue_<name>" that the toolbar persists before a call. Told
// through environment variables of the host process:
//   TBHELPER_LOG        file that receives, per call, "call <operation>" and then one line
//                       "value <name> <hexadecimal bytes>" for each "COMHelperValue_" value
//                       found (in the registry's order);
//   TBHELPER_KEY        the key below HKEY_CURRENT_USER that holds the persisted values;
//   TBHELPER_STATUS     the integer the operations hand back (0 when not set);
//   TBHELPER_SUPPORTED  what IsIESearchEngineSupported hands back (1 when not set);
//   TBHELPER_FAIL       "1": every operation fails with E_FAIL after recording the call; any
//                       other number: with that code.
#include "config/toolbarcominterfaces.h"

#include <windows.h>

#include <objbase.h>
#include <olectl.h>
#include <oleauto.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace {

const CLSID kClassId = {
    0x6A1D7E0B, 0x8C3F, 0x4E52, {0x9B, 0x1A, 0x2F, 0x4C, 0x5D, 0x6E, 0x7A, 0x81}};
const wchar_t kClassKey[] = L"CLSID\\{6A1D7E0B-8C3F-4E52-9B1A-2F4C5D6E7A81}";

HMODULE g_module = nullptr;
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

LONG EnvNumber(const wchar_t* name, LONG fallback)
{
    const std::wstring text = Env(name);
    return text.empty() ? fallback : static_cast<LONG>(std::wcstol(text.c_str(), nullptr, 0));
}

void Append(const std::string& text)
{
    const std::wstring path = Env(L"TBHELPER_LOG");
    if (path.empty())
        return;
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// "call <operation>" and the helper values the key holds now.
void RecordCall(const char* operation)
{
    std::string lines = std::string("call ") + operation + "\n";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Env(L"TBHELPER_KEY").c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD nameSize = sizeof name;
            BYTE data[8192];
            DWORD dataSize = sizeof data;
            if (RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, data, &dataSize) !=
                ERROR_SUCCESS)
                break;
            const std::string text(name, nameSize);
            if (text.rfind("COMHelperValue_", 0) != 0)
                continue;
            static const char digits[] = "0123456789ABCDEF";
            std::string hex;
            for (DWORD i = 0; i < dataSize; ++i) {
                hex += digits[data[i] >> 4];
                hex += digits[data[i] & 15];
            }
            lines += "value " + text + " " + hex + "\n";
        }
        RegCloseKey(key);
    }
    Append(lines);
}

class THelper final : public IToolbarHelper {
public:
    THelper() { ++g_objects; }
    ~THelper() { --g_objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IToolbarHelper)) {
            *object = static_cast<IToolbarHelper*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE AddIESearchEngine(LONG* result) override
    {
        return Answer("AddIESearchEngine", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE RemoveIESearchEngine(LONG* result) override
    {
        return Answer("RemoveIESearchEngine", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE AddIEContextMenuExtension(LONG* result) override
    {
        return Answer("AddIEContextMenuExtension", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE RemoveIEContextMenuExtension(LONG* result) override
    {
        return Answer("RemoveIEContextMenuExtension", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE AddIESearchHook(LONG* result) override
    {
        return Answer("AddIESearchHook", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE RemoveIESearchHook(LONG* result) override
    {
        return Answer("RemoveIESearchHook", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE SetIEHomePage(LONG* result) override
    {
        return Answer("SetIEHomePage", result, EnvNumber(L"TBHELPER_STATUS", 0));
    }
    HRESULT STDMETHODCALLTYPE IsIESearchEngineSupported(LONG* result) override
    {
        return Answer("IsIESearchEngineSupported", result, EnvNumber(L"TBHELPER_SUPPORTED", 1));
    }

private:
    static HRESULT Answer(const char* operation, LONG* result, LONG value)
    {
        RecordCall(operation);
        if (result == nullptr)
            return E_POINTER;
        *result = value;
        const LONG failure = EnvNumber(L"TBHELPER_FAIL", 0);
        return failure == 0 ? S_OK : failure == 1 ? E_FAIL : static_cast<HRESULT>(failure);
    }

    std::atomic<ULONG> refs_{1};
};

class TFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        ++g_locks;
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        --g_locks;
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* helper = new THelper();
        const HRESULT result = helper->QueryInterface(iid, object);
        helper->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }
};

TFactory g_factory;

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (classId != kClassId)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    const std::wstring key = kClassKey;
    if (!SetValue(HKEY_CLASSES_ROOT, key, nullptr, L"ToolbarHelperIntegration") ||
        !SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, path) ||
        !SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", L"Apartment"))
        return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    const LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
