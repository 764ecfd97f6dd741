// Starting programs through the shell, and running a process with a time limit.
#include "installer/tools/installertools.h"

#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

bool StartProgram(SHELLEXECUTEINFOA& Info)
{
    Info.hProcess = nullptr;
    return ShellExecuteExA(&Info) != FALSE;
}

void DispatchThreadMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool WaitAndDispatchThreadMessages(DWORD IntervalMs, HANDLE Object)
{
    // Input already in the queue counts too: a message seen but left by an earlier peek would
    // otherwise wait for the whole interval.
    const DWORD result = MsgWaitForMultipleObjectsEx(Object ? 1 : 0, Object ? &Object : nullptr,
                                                     IntervalMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    DispatchThreadMessages();
    return Object && result == WAIT_OBJECT_0;
}

DWORD ExecuteWithExitCode(const std::string& CommandLine, const std::string& WorkingFolder,
                          WORD ShowWindow, DWORD TimeLimitMs, const std::function<void()>& Started)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = ShowWindow;
    PROCESS_INFORMATION info{};
    std::string command = CommandLine;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        WorkingFolder.empty() ? nullptr : WorkingFolder.c_str(), &startup, &info))
        throw EExecuteWithExitCodeError(
            rt::Format("Unable to create a process for %s. Error: %d",
                       {CommandLine, static_cast<int>(GetLastError())}));
    const rt::TKernelHandle process(info.hProcess);
    const rt::TKernelHandle thread(info.hThread);
    if (Started)
        Started();
    const DWORD started = GetTickCount();
    while (true) {
        // At most 55 ms between rounds of messages; the process's end wakes the wait at once.
        WaitAndDispatchThreadMessages(55, process.Get());
        // The process handle, not the exit code, tells whether it ended: a program may well
        // end with code 259 (STILL_ACTIVE).
        if (WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0)
            break;
        const DWORD elapsed = GetTickCount() - started;
        if (TimeLimitMs > 0 && elapsed >= TimeLimitMs) {
            TerminateProcessAfterGrace(info.dwProcessId, 5000);
            throw EExecuteWithExitCodeError(rt::Format(
                "Allowed run time for the '%0:s' process has elapsed. | Delay: %1:d | Elapsed: "
                "%2:d",
                {CommandLine, static_cast<int64_t>(TimeLimitMs), static_cast<int64_t>(elapsed)}));
        }
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.Get(), &exitCode);
    return exitCode;
}

void TerminateProcessAfterGrace(DWORD ProcessId, DWORD GraceMs)
{
    const rt::TKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessId));
    if (!process)
        return;
    if (WaitForSingleObject(process.Get(), GraceMs) == WAIT_TIMEOUT)
        TerminateProcess(process.Get(), 0);
}
