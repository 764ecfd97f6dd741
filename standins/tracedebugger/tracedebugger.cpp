// The toolbar trace server as a developer would register it: class {3FD80551-...}, interface
// IToolbarDebugger with one call Trace(level, text) after the dispatch methods. This stand-in
// records what it is sent and can be told, through environment variables of the host process,
// to behave like a server in trouble:
//   TRACEDBG_LOG      file that receives one line per event (UTF-8):
//                     "create <epoch>" for each new object, "trace <level> <text>" per call;
//   TRACEDBG_NOCREATE "1": creating an object fails (the server is not running);
//   TRACEDBG_FAIL     "1": Trace fails with E_FAIL after recording the call;
//   TRACEDBG_EPOCH    any text; an object made under another epoch acts as a server that has
//                     ended: its liveness probe answers RPC_E_DISCONNECTED.
#include <windows.h>

#include <objbase.h>
#include <olectl.h>
#include <oleauto.h>

#include <atomic>
#include <string>

namespace {

const CLSID kClassId = {
    0x3FD80551, 0x3DA9, 0x4AF4, {0xBD, 0x4B, 0x9F, 0x32, 0xF6, 0x7F, 0x38, 0xB7}};
const IID kDebuggerId = {
    0x088FDF35, 0x2DC0, 0x46E2, {0x96, 0x16, 0x6B, 0x9D, 0xC5, 0x65, 0x65, 0x60}};
const IID kProbeId = {0xAAB80A65, 0x8403, 0x40CA, {0xB9, 0xD1, 0x5F, 0x7D, 0x5B, 0xAA, 0xD2, 0x35}};
const wchar_t kClassKey[] = L"CLSID\\{3FD80551-3DA9-4AF4-BD4B-9F32F67F38B7}";

HMODULE g_module = nullptr;
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

std::wstring Env(const wchar_t* name)
{
    wchar_t buffer[1024];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

void Record(const std::wstring& line)
{
    const std::wstring path = Env(L"TRACEDBG_LOG");
    if (path.empty())
        return;
    const std::wstring withEnd = line + L"\n";
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, withEnd.data(), static_cast<int>(withEnd.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, withEnd.data(), static_cast<int>(withEnd.size()), bytes.data(),
                        size, nullptr, nullptr);
    // Several threads may trace at once: each line goes out in one appending write.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

struct IToolbarDebugger : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Trace(LONG level, BSTR text) = 0;
};

class TDebugger final : public IToolbarDebugger {
public:
    // Like most in-process servers marked "Both", it aggregates the free-threaded marshaler:
    // every apartment of the process may call it directly.
    TDebugger() : epoch_(Env(L"TRACEDBG_EPOCH"))
    {
        ++g_objects;
        CoCreateFreeThreadedMarshaler(static_cast<IToolbarDebugger*>(this), &marshaler_);
    }
    ~TDebugger()
    {
        if (marshaler_)
            marshaler_->Release();
        --g_objects;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid == kProbeId && Env(L"TRACEDBG_EPOCH") != epoch_)
            return RPC_E_DISCONNECTED;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kDebuggerId) {
            *object = static_cast<IToolbarDebugger*>(this);
            AddRef();
            return S_OK;
        }
        if (iid == IID_IMarshal && marshaler_)
            return marshaler_->QueryInterface(iid, object);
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
    HRESULT STDMETHODCALLTYPE Trace(LONG level, BSTR text) override
    {
        Record(L"trace " + std::to_wstring(level) + L" " +
               std::wstring(text ? text : L"", SysStringLen(text)));
        return Env(L"TRACEDBG_FAIL") == L"1" ? E_FAIL : S_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
    std::wstring epoch_;
    IUnknown* marshaler_ = nullptr;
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
        if (Env(L"TRACEDBG_NOCREATE") == L"1")
            return CO_E_SERVER_EXEC_FAILURE;
        auto* debugger = new TDebugger();
        Record(L"create " + Env(L"TRACEDBG_EPOCH"));
        const HRESULT result = debugger->QueryInterface(iid, object);
        debugger->Release();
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
    if (!SetValue(HKEY_CLASSES_ROOT, key, nullptr, L"CoToolbarDebugger") ||
        !SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, path) ||
        !SetValue(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", L"Both"))
        return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    const LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
