#include "foundation/system/dllproc.h"

#include "foundation/system/systools.h"
#include "runtime/core/systemlibraries.h"

#include <windows.h>

#include <cstring>

namespace {

// A name without a folder is a system library's, taken from System32 alone; a path is loaded as
// it names the file.
HMODULE LoadNamedLibrary(const char* libraryName)
{
    const bool hasFolder = std::strpbrk(libraryName, "\\/:") != nullptr;
    return hasFolder ? LoadLibraryA(libraryName) : rt::LoadSystemLibrary(libraryName);
}

} // namespace

bool LoadDllProcOnce(const char* libraryName, void* volatile& libraryHandle, const char* procName,
                     void* volatile& procAddress)
{
    if (procAddress)
        return true;
    if (!libraryHandle) {
        if (HMODULE loaded = LoadNamedLibrary(libraryName)) {
            // Another thread may have loaded it meanwhile: keep one reference, not two.
            if (void* previous = AtomicExchange(libraryHandle, loaded))
                FreeLibrary(static_cast<HMODULE>(previous));
        }
    }
    HMODULE module = static_cast<HMODULE>(libraryHandle);
    if (!module)
        return false;
    FARPROC proc = GetProcAddress(module, procName);
    if (!proc)
        return false;
    AtomicExchange(procAddress, reinterpret_cast<void*>(proc));
    return true;
}

TDynamicDLLProc::TDynamicDLLProc(std::string libraryName, std::string procName)
    : libraryName_(std::move(libraryName)), procName_(std::move(procName))
{
}

TDynamicDLLProc::~TDynamicDLLProc()
{
    if (libraryHandle_)
        FreeLibrary(static_cast<HMODULE>(libraryHandle_));
    libraryHandle_ = nullptr;
    procAddress_ = nullptr;
}

bool TDynamicDLLProc::Load()
{
    if (!loaded_) {
        LoadDllProcOnce(libraryName_.c_str(), libraryHandle_, procName_.c_str(), procAddress_);
        loaded_ = true;
    }
    return procAddress_ != nullptr;
}

void* TDynamicDLLProc::GetProc()
{
    Load();
    return procAddress_;
}
