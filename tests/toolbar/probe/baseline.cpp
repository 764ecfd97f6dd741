// The floor for the load and unload test: a library built and linked like the toolbar's that
// uses only what the platform and the C++ runtime bring along (a guarded static, an exception,
// two threads, COM on one of them, each thread once waiting for a lock the other holds) and none of
// the toolbar library. What they keep of each loaded copy shows up here too (the static
// runtime's synchronisation objects; under Wine, something of every thread that waited for a
// lock), so the test can tell it from what our own code leaves behind.
#include <windows.h>

#include <objbase.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

int Tick()
{
    return static_cast<int>(GetTickCount() & 1);
}

} // namespace

extern "C" __declspec(dllexport) int ProbeToolbarLibrary(const char* folder)
{
    static const int once = Tick();
    static SRWLOCK firstLock = SRWLOCK_INIT;
    static SRWLOCK secondLock = SRWLOCK_INIT;
    bool ok = false;
    std::thread first([&] {
        AcquireSRWLockExclusive(&firstLock);
        Sleep(20);
        ReleaseSRWLockExclusive(&firstLock);
        Sleep(10);
        AcquireSRWLockExclusive(&secondLock); // held by the second thread now
        ReleaseSRWLockExclusive(&secondLock);
        try {
            throw std::runtime_error(folder);
        } catch (const std::exception& error) {
            ok = !std::string(error.what()).empty();
        }
    });
    std::thread second([] {
        Sleep(5);
        AcquireSRWLockExclusive(&firstLock); // held by the first thread
        ReleaseSRWLockExclusive(&firstLock);
        AcquireSRWLockExclusive(&secondLock);
        Sleep(25);
        ReleaseSRWLockExclusive(&secondLock);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    });
    first.join();
    second.join();
    return ok ? 1 + once * 0 : 0;
}
