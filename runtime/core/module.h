// The module these libraries are linked into.
#pragma once

#include <windows.h>

namespace rt {

// The program or library that holds this code: its resources are the ones built in with it.
HMODULE ThisModule();

} // namespace rt
