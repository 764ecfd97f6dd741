// The load and unload test's measure for Tessaro.dll: a library that carries only what every
// loaded copy of Tessaro costs the process without any code of ours running (the statically
// linked C++ runtime's thread object and reader-writer lock, and the print-dialog library, whose
// spooler keeps a mutex, an event and a thread of every load under Wine).
#include <windows.h>

#include <commdlg.h>

#include <mutex>
#include <shared_mutex>
#include <thread>

extern "C" __declspec(dllexport) int BaselineUse()
{
    static std::shared_mutex lock;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
    }
    std::unique_lock<std::shared_mutex> writing(lock);
    return std::this_thread::get_id() != std::thread::id() && CommDlgExtendedError() == 0 ? 1 : 0;
}
