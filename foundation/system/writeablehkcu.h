// The browser's writable HKEY_CURRENT_USER in protected mode: "IEGetWriteableHKCU" of
// ieframe.dll (Windows Vista and later), bound by name at run time.
#pragma once

#include <windows.h>

// The key the browser hands out, which the caller closes; nil when the system is older than
// Windows Vista, the export is missing or the call fails.
HKEY GetIEWriteableHKCU();

// Stands in for the export (tests); nil restores it.
using TIEGetWriteableHKCUHook = HRESULT(WINAPI*)(HKEY* key);
TIEGetWriteableHKCUHook SetIEGetWriteableHKCUHook(TIEGetWriteableHKCUHook hook);
