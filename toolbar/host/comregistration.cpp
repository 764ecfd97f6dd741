#include "toolbar/host/comregistration.h"

#include "foundation/files/filetools.h"
#include "runtime/com/comserver.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"

#include <windows.h>
#include <olectl.h>

namespace toolbarhost {

namespace {

using toolbarlib::SendTraceMessage;

std::wstring ClassKey(const CLSID& classID)
{
    return L"CLSID\\" + rt::AnsiToWide(rt::GUIDToString(classID));
}

LONG SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    return RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

HRESULT RegisterFactory(const rt::TComObjectFactory& factory, const std::wstring& modulePath)
{
    const std::wstring key = ClassKey(factory.ClassID());
    LONG result = SetText(HKEY_CLASSES_ROOT, key, nullptr, factory.Description());
    if (result == ERROR_SUCCESS)
        result = SetText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr, modulePath);
    const std::wstring model = rt::ThreadingModelText(factory.ThreadingModel());
    if (result == ERROR_SUCCESS && !model.empty())
        result = SetText(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel", model);
    return HRESULT_FROM_WIN32(result);
}

// A missing key is no failure: there is nothing to remove.
HRESULT UnregisterFactory(const rt::TComObjectFactory& factory)
{
    const std::wstring key = ClassKey(factory.ClassID());
    const std::wstring server = key + L"\\InprocServer32";
    LONG result = RegDeleteKeyValueW(HKEY_CLASSES_ROOT, server.c_str(), L"ThreadingModel");
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
        result = RegDeleteKeyW(HKEY_CLASSES_ROOT, server.c_str());
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
        result = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    // Sub-keys of someone else keep the class key; only our description goes.
    if (result == ERROR_ACCESS_DENIED)
        result = RegDeleteKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr);
    if (result == ERROR_FILE_NOT_FOUND)
        result = ERROR_SUCCESS;
    return HRESULT_FROM_WIN32(result);
}

template <class Step> HRESULT ForEachClass(Step step)
{
    HRESULT first = S_OK;
    for (const auto& factory : rt::ComServer().Factories()) {
        if (factory->Instancing() == rt::ciInternal)
            continue;
        const HRESULT result = step(*factory.Get());
        if (FAILED(result)) {
            SendTraceMessage(1, "The registration of the class " +
                                    rt::GUIDToString(factory->ClassID()) +
                                    " failed: " + rt::SysErrorMessage(HRESULT_CODE(result)));
            if (SUCCEEDED(first))
                first = result;
        }
    }
    return first;
}

} // namespace

HRESULT GetClassObject(REFCLSID classID, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const rt::ComPtr<rt::TComObjectFactory> factory = rt::ComServer().FindFactory(classID);
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->GetUnknown()->QueryInterface(iid, object);
}

HRESULT CreatePluginFactory(const CLSID& classID, IClassFactory** factory)
{
    if (factory == nullptr)
        return E_POINTER;
    const HRESULT result =
        GetClassObject(classID, IID_IClassFactory, reinterpret_cast<void**>(factory));
    return result == E_NOINTERFACE || result == CLASS_E_CLASSNOTAVAILABLE || SUCCEEDED(result)
               ? result
               : E_NOINTERFACE;
}

HRESULT RegisterServer()
{
    // The band's class comes from the branding beside the library: without it there is nothing
    // to register, which must not be reported as a registration.
    bool anyClass = false;
    for (const auto& factory : rt::ComServer().Factories())
        anyClass = anyClass || factory->Instancing() != rt::ciInternal;
    if (!anyClass) {
        SendTraceMessage(1, "Nothing registered: no class to register (the branding beside the "
                            "library cannot be read or names no TessaroClassID).");
        return SELFREG_E_CLASS;
    }
    const std::wstring modulePath = rt::AnsiToWide(GetModuleFileNameLong(true));
    return ForEachClass([&modulePath](const rt::TComObjectFactory& factory) {
        return RegisterFactory(factory, modulePath);
    });
}

HRESULT UnregisterServer()
{
    return ForEachClass(UnregisterFactory);
}

} // namespace toolbarhost
