// A COM server library as the installer registers it; records each call.
#include "record.h"

namespace {
HMODULE self = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

extern "C" HRESULT __stdcall DllRegisterServer()
{
    if (ShouldFail(self))
        return E_FAIL;
    RecordValue("Dll", "registered " + ModulePath(self));
    return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    if (ShouldFail(self))
        return E_FAIL;
    RecordValue("Dll", "unregistered " + ModulePath(self));
    return S_OK;
}

// Called the way a command-line DLL runner calls an export.
extern "C" int __stdcall RecordCall(HWND, HINSTANCE, LPSTR commandLine, int)
{
    RecordValue("Call", commandLine);
    return 42;
}
