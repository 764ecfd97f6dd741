#include "config/storages/compoundfile.h"

#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <atomic>
#include <mutex>

namespace {

using TOpenCompoundFile = HRESULT(WINAPI*)(const wchar_t* fileName, DWORD mode, IStorage** storage);

constexpr const char* debugLibraryName = "IndrixD-s.dll";
constexpr const char* libraryName = "Indrix-s.dll";
constexpr const char* exportName = "OpenCompoundFile";

struct TLibraryState {
    std::mutex lock;
    std::atomic<long> references{0};
    HMODULE module = nullptr;
    TOpenCompoundFile openCompoundFile = nullptr;
    std::string folder; // guarded by lock
};

TLibraryState& LibraryState()
{
    static TLibraryState state;
    return state;
}

// The long file name of the module that holds this code (the library when linked into one).
std::string GetModuleFileNameLong()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&GetModuleFileNameLong), &module);
    // A name with letters the code page lacks comes in its short form.
    return ModuleFileNameLong(module);
}

// Loads the library and binds its export; the caller holds the lock.
void LoadLibraryLocked(TLibraryState& state)
{
    if (state.module != nullptr)
        return;
    std::string folder = state.folder.empty() ? rt::ExtractFilePath(GetModuleFileNameLong())
                                              : rt::IncludeTrailingBackslash(state.folder);
    std::string path = folder + debugLibraryName;
    if (!rt::FileExists(path))
        path = folder + libraryName;
    rt::TLibraryHandle module(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module) {
        DWORD code = GetLastError();
        throw ELoadIndexingComponentsDLLError(
            rt::Format("Cannot load index DLL \"%s\": %s", {path, rt::SysErrorMessage(code)}));
    }
    auto proc = reinterpret_cast<TOpenCompoundFile>(
        reinterpret_cast<void*>(GetProcAddress(module.Get(), exportName)));
    if (proc == nullptr) {
        DWORD code = GetLastError();
        throw ELoadIndexingComponentsDLLError(
            rt::Format("Cannot load indexing components DLL proc \"%s\": %s",
                       {exportName, rt::SysErrorMessage(code)}));
    }
    // Held until the last reference goes (ReleaseCompoundFileLibrary), not until the process
    // ends: storages the library made may outlive every static object.
    state.module = module.Release();
    state.openCompoundFile = proc;
}

} // namespace

rt::ComPtr<IStorage> TQPXReadOnlyCompoundFileStorage::OpenFile(const std::wstring& fileName,
                                                               DWORD mode)
{
    TLibraryState& state = LibraryState();
    rt::ComPtr<IStorage> storage;
    HRESULT result;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.references;
        LoadLibraryLocked(state);
        result = state.openCompoundFile(fileName.c_str(), mode, storage.GetAddressOf());
    }
    rt::OleCheck(result, "Opening the compound file " + rt::WideToAnsi(fileName));
    return storage;
}

void ReleaseCompoundFileLibrary()
{
    TLibraryState& state = LibraryState();
    long left = state.references.load();
    while (left > 0 && !state.references.compare_exchange_weak(left, left - 1)) {
    }
    if (left > 1)
        return;
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.references.load() == 0 && state.module != nullptr) {
        FreeLibrary(state.module);
        state.module = nullptr;
        state.openCompoundFile = nullptr;
    }
}

void FinalizeCompoundFileAccess()
{
    ReleaseCompoundFileLibrary();
}

void SetCompoundFileLibraryFolder(const std::string& folder)
{
    TLibraryState& state = LibraryState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.folder = folder;
}
