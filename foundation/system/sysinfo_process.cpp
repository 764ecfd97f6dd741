// Finding running programs in the process snapshot.
#include "foundation/system/sysinfo.h"

#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <tlhelp32.h>

#include <memory>

namespace {

using TCreateSnapshot = HANDLE(WINAPI*)(DWORD, DWORD);
using TProcessWalk = BOOL(WINAPI*)(HANDLE, tagPROCESSENTRY32*);

// The snapshot functions, bound at run time: Windows NT before 2000 has none.
struct TToolhelp {
    TCreateSnapshot CreateSnapshot = nullptr;
    TProcessWalk First = nullptr;
    TProcessWalk Next = nullptr;

    bool Bind()
    {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        if (!kernel)
            return false;
        CreateSnapshot = reinterpret_cast<TCreateSnapshot>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "CreateToolhelp32Snapshot")));
        First = reinterpret_cast<TProcessWalk>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "Process32First")));
        Next = reinterpret_cast<TProcessWalk>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "Process32Next")));
        return CreateSnapshot && First && Next;
    }
};

} // namespace

bool IsProcessRunning(const std::string& exeName, rt::TStrings* processIds)
{
    if (IsWindowsVersion(OSVersionWindowsNT351) || IsWindowsVersion(OSVersionWindowsNT4))
        return false;
    TToolhelp toolhelp;
    if (!toolhelp.Bind())
        return false;
    const rt::TKernelHandle snapshot(toolhelp.CreateSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return false;
    const HANDLE handle = snapshot.Get();

    bool found = false;
    tagPROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = toolhelp.First(handle, &entry); more; more = toolhelp.Next(handle, &entry)) {
        // The 9x family gives the full path of the executable, the NT family its file name.
        if (rt::AnsiCompareText(rt::ExtractFileName(entry.szExeFile), exeName) != 0)
            continue;
        found = true;
        if (!processIds)
            break;
        processIds->Add(rt::IntToStr(entry.th32ProcessID));
    }
    return found;
}
