// What a library leaves behind when it is loaded, used and freed again: the process's open
// handles counted around cycles of it (the load and unload tests of the toolbar library and of
// Tessaro.dll).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

// The open handles of the process, found by asking each possible handle value
// (GetProcessHandleCount answers nothing useful under Wine).
inline int CountHandles()
{
    int count = 0;
    for (uintptr_t value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

// Handles left after the cycles. The first rounds let the system set up what it keeps for the
// process (COM, caches) and are not counted.
inline int HandlesLeftBehind(const std::function<void()>& cycle, int cycles)
{
    for (int i = 0; i < 3; ++i)
        cycle();
    const int before = CountHandles();
    for (int i = 0; i < cycles; ++i)
        cycle();
    return CountHandles() - before;
}
