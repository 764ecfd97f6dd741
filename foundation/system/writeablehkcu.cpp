#include "foundation/system/writeablehkcu.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"

#include <atomic>

namespace {

void* volatile ieframeLibrary = nullptr;
void* volatile ieGetWriteableHKCU = nullptr;
std::atomic<TIEGetWriteableHKCUHook> hook{nullptr};

} // namespace

HKEY GetIEWriteableHKCU()
{
    if (!IsWindowsVersionAtLeast(OSVersionWindowsVista))
        return nullptr;
    TIEGetWriteableHKCUHook getKey = hook.load();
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

void SetIEGetWriteableHKCUHook(TIEGetWriteableHKCUHook value)
{
    hook.store(value);
}
