// Who created a thread: the creator's call stack, kept per thread id, so that the report of a
// thread that died of an exception says where the thread came from.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The calling thread's stack as text, one frame a line: "module+0xoffset", with the symbol name
// when the debug helper knows it.
std::string CaptureCallStackText(int skipFrames = 0);

void RecordThreadCreatorStack(DWORD threadId);
// The recorded text, or "" when none.
std::string GetThreadCreatorStack(DWORD threadId);
// Index of the thread's entry or -1.
int IndexOfThreadCreatorStack(DWORD threadId);

// The text reporting a thread whose Execute raised.
std::string ThreadDeathText(DWORD threadId, const std::string& message);

// Where the text of a dead thread goes. Without a reporter the text is the message of an
// EAssertionFailed handed to the application's OnException (the exception tracer, when
// installed), else to the debugger.
using TThreadDeathReporter = std::function<void(const std::string& text)>;
void SetThreadDeathReporter(TThreadDeathReporter reporter);

// Makes every thread object record its creator and report its death.
void InstallThreadCreatorHooks();
