// Where the product's processes take system libraries from. The folder a program or library lies
// in may be one its user can write (a setup package unpacks into the user's temporary folder,
// and the elevated run starts from there), so a library of the system is taken from System32
// only, never from the program's folder, the current folder or the PATH.
#pragma once

#include <windows.h>

#include <optional>

namespace rt {

// The process's first call, before the C runtime starts (no static objects, no exceptions):
// System32 becomes the only folder that library names are looked up in, for every later load
// of the process. Where the system lacks the default-folders call (Windows 7 without its
// library-loading update) the current folder leaves the search and SearchPath looks in it last.
// Programs only: a library never changes its host's search.
void RestrictLibrarySearchToSystem() noexcept;

// Loads a system library by its file name (no folder) from System32 only; nullptr with the
// error code of the failed load when it cannot be loaded. Where LoadLibraryEx's search flags
// are missing, the full System32 path is loaded.
HMODULE LoadSystemLibrary(const wchar_t* fileName) noexcept;
// The same for a name in the system's code page.
HMODULE LoadSystemLibrary(const char* fileName) noexcept;

// Test seam: whether LoadLibraryEx takes the search flags (empty: ask the system). Returns what
// it replaced.
std::optional<bool> SetLibrarySearchFlagsOverride(std::optional<bool> available);

} // namespace rt
