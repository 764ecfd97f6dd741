// Running a process with a time limit, and starting programs without the shell where it adds
// nothing.
#include "installer/tools/installertools.h"

#include "runtime/handles.h"
#include "runtime/seam.h"
#include "runtime/sysutils.h"

namespace {

rt::TSeam<std::optional<bool>> elevatedRightsOverride;

// A token's elevation does not change while the process runs.
bool TokenHoldsElevatedRights()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const rt::TKernelHandle owner(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size))
        return GetLastError() == ERROR_INVALID_PARAMETER;  // no elevation before Vista
    return elevation.TokenIsElevated != 0;
}

// The command line the shell would build for a program: its quoted path and the parameters.
std::string ProgramCommandLine(const SHELLEXECUTEINFOA& info)
{
    std::string command = "\"" + std::string(info.lpFile) + "\"";
    if (info.lpParameters && *info.lpParameters)
        command += std::string(" ") + info.lpParameters;
    return command;
}

bool CreateProgramProcess(SHELLEXECUTEINFOA& info)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(info.nShow);
    PROCESS_INFORMATION process{};
    std::string command = ProgramCommandLine(info);
    const char* folder = info.lpDirectory && *info.lpDirectory ? info.lpDirectory : nullptr;
    // A console program gets a console of its own, as the shell gives it.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                        nullptr, folder, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    info.hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    if (info.fMask & SEE_MASK_NOCLOSEPROCESS)
        info.hProcess = process.hProcess;
    else
        CloseHandle(process.hProcess);
    return true;
}

} // namespace

std::optional<bool> SetElevatedRightsOverride(std::optional<bool> Elevated)
{
    return elevatedRightsOverride.Set(Elevated);
}

bool HoldsElevatedRights()
{
    if (const std::optional<bool> elevated = elevatedRightsOverride.Get())
        return *elevated;
    static const bool elevated = TokenHoldsElevatedRights();
    return elevated;
}

bool StartProgram(SHELLEXECUTEINFOA& Info)
{
    Info.hProcess = nullptr;
    const bool plainStart = (!Info.lpVerb || !*Info.lpVerb || _stricmp(Info.lpVerb, "open") == 0) &&
                            Info.lpFile && *Info.lpFile;
    if (plainStart && HoldsElevatedRights() && CreateProgramProcess(Info))
        return true;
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
                          WORD ShowWindow, DWORD TimeLimitMs)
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
