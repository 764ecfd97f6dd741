// The owner window of the open and save dialogs.
#pragma once

#include <windows.h>

#include <vector>

// Windows that want to own the dialogs shown while they are on top; the last one wins.
std::vector<HWND>& DialogOwnerStack();
// The last window of the stack, else the application window, else 0.
HWND GetDialogOwnerWindow();
void InstallDialogOwnerHook();
