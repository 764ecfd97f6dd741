#include "foundation/system/writeablehkcu.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"

#include "runtime/core/seam.h"

namespace {

void* volatile ieframeLibrary = nullptr;
void* volatile ieGetWriteableHKCU = nullptr;
rt::TSeam<TIEGetWriteableHKCUHook> hook;

} // namespace

HKEY GetIEWriteableHKCU()
{
    if (!IsWindowsVersionAtLeast(OSVersionWindowsVista))
        return nullptr;
    TIEGetWriteableHKCUHook getKey = hook.Get();
    if (getKey == nullptr) {
        if (!LoadDllProcOnce("ieframe.dll", ieframeLibrary, "IEGetWriteableHKCU",
                             ieGetWriteableHKCU))
            return nullptr;
        getKey = reinterpret_cast<TIEGetWriteableHKCUHook>(ieGetWriteableHKCU);
    }
    HKEY key = nullptr;
    if (FAILED(getKey(&key)))
        return nullptr;
    return key;
}

TIEGetWriteableHKCUHook SetIEGetWriteableHKCUHook(TIEGetWriteableHKCUHook value)
{
    return hook.Set(value);
}
