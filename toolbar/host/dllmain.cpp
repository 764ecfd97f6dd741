// Entry point of Tessaro, the browser toolbar library (an in-process COM server). Nothing starts
// here: the library's start-up runs at the first export call (librarystartup.h).
#include "toolbar/host/librarystartup.h"

#include <windows.h>

static HINSTANCE g_module = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: the process goes on, so the toolbar's process-wide objects go
        // now. At process exit the system takes everything.
        toolbarhost::FinalizeLibrary();
    }
    return TRUE;
}
