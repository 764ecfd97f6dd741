// Call stacks and register dumps for error reports, as text: one line per frame, the module's
// file name and the offset into it ("Setup.exe+0x1A2B"), followed by the function when the
// module's symbols tell it. Offsets stay meaningful when the module loads elsewhere.
#pragma once

#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// The tracer's limit of frames in one call stack.
constexpr int kMaxCallStackDepth = 250;

// "module+0xOFFSET" (and " (function+0xN)" when symbols give it); "0x<address>" outside any
// module.
std::string FormatCodeAddress(uintptr_t address);

// Return addresses of the calling thread, the caller's frame first, skip frames left out.
std::vector<uintptr_t> CaptureStackAddresses(int skip, int maxDepth = kMaxCallStackDepth);
// The frames at the point the context describes (an exception's address first).
std::vector<uintptr_t> WalkContextStack(const CONTEXT& context, int maxDepth = kMaxCallStackDepth);
void RenderCallStack(const std::vector<uintptr_t>& addresses, rt::TStrings& lines);
// "RAX=0000000000000000" ... one line per register of the context.
void RenderRegisters(const CONTEXT& context, rt::TStrings& lines);
