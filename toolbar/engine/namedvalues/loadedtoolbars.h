// The list of toolbar windows loaded in the user's browser windows, kept in the registry value
// "UserLoadedIEToolbar" (handles as decimal integers separated by commas) under the toolbar's
// user key, so that the installer side can reach every running toolbar. An integer value of
// that name (a single handle, the older form) is turned into a one-item list first.
#pragma once

#include <windows.h>

#include <string>

namespace toolbarengine {

// Both work below HKEY_CURRENT_USER\<UserToolbarConfigKeyLocation> of the toolbar's branding
// and do nothing when that key does not exist (neither creates it). Within the process, the
// read, change and write of the list run one at a time.
void AddUserLoadedIEToolbar(HWND window);
void RemoveUserLoadedIEToolbar(HWND window);

// A window handle as the list writes it: the signed 32-bit decimal of its low 32 bits.
std::string WindowHandleText(HWND window);

} // namespace toolbarengine
