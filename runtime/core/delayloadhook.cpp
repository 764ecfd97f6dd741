// The product's binaries import the system libraries that Windows does not keep among its known
// libraries (common controls, themes, version records, ...) delay-loaded (see
// cmake/DelayImports.cmake): this hook loads each from System32 when it is first called, so a
// library of that name beside the program or library is never taken. Linked into each binary
// as an object file, so that it, not the C runtime's empty hook, is the binary's notify hook.
#include "runtime/core/systemlibraries.h"

#include <windows.h>

#include <delayimp.h>

namespace {

FARPROC WINAPI LoadDelayedLibrary(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr)
        return nullptr;
    // The system's own libraries are always in System32. Were one missing, the helper's own
    // load by name would follow: in the installer its search is System32 alone.
    return reinterpret_cast<FARPROC>(rt::LoadSystemLibrary(info->szDll));
}

} // namespace

// Declared with C linkage by delayimp.h.
PfnDliHook __pfnDliNotifyHook2 = &LoadDelayedLibrary;
