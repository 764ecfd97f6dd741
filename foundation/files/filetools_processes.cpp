// Starting programs through the shell and waiting for them, and calling exports of libraries the
// way the system's own runners do.
#include "foundation/files/filetools.h"

#include "foundation/system/dllproc.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/handles.h"

#include <shellapi.h>

namespace {

// The rundll form of an export: window, instance, command line, show state.
using TRunDllEntry = int(WINAPI*)(HWND, HINSTANCE, LPSTR, int);
using TDllRegisterEntry = HRESULT(WINAPI*)();

const char* OptionalText(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Starts the file and hands back its process handle, or nullptr when it could not start. The
// shell is asked not to show error boxes: callers report failures themselves, and silent runs must
// not stop at a dialog.
HANDLE ShellStart(HWND window, const std::string& verb, const std::string& fileName,
                  const std::string& parameters, const std::string& folder, int showCommand,
                  bool& started)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = window;
    info.lpVerb = OptionalText(verb);
    info.lpFile = fileName.c_str();
    info.lpParameters = OptionalText(parameters);
    info.lpDirectory = OptionalText(folder);
    info.nShow = showCommand;
    started = ShellExecuteExA(&info) != FALSE;
    return started ? info.hProcess : nullptr;
}

using TProcessHandle = rt::TKernelHandle;

} // namespace

bool ShellExecuteAndWait(const std::string& FileName, const std::string& Parameters,
                         int ShowCommand, const std::string& Folder, int WaitMode)
{
    // Checked first: a call that is bound to report failure must not leave a program running.
    if (WaitMode < 0 || WaitMode > 2)
        return false;
    bool started = false;
    TProcessHandle process(
        ShellStart(nullptr, {}, FileName, Parameters, Folder, ShowCommand, started));
    if (!started)
        return false;
    switch (WaitMode) {
    case 1:
        return WaitForInputIdle(process.Get(), INFINITE) != WAIT_FAILED;
    case 2:
        return WaitForSingleObject(process.Get(), INFINITE) != WAIT_FAILED;
    default:
        return true;
    }
}

bool ShellExecuteAndWaitMessages(HWND Window, const std::string& Verb, const std::string& FileName,
                                 const std::string& Parameters, const std::string& Folder,
                                 int ShowCommand, DWORD& ExitCode)
{
    ExitCode = 0;
    bool started = false;
    TProcessHandle process(
        ShellStart(Window, Verb, FileName, Parameters, Folder, ShowCommand, started));
    if (!started || !process.Get())
        return false;
    const HANDLE handle = process.Get();
    bool quit = false;
    WPARAM quitCode = 0;
    bool ended = false;
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = message.wParam;
                continue;
            }
            DispatchMessageA(&message);
        }
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        ended = result == WAIT_OBJECT_0;
        // A wait that fails would fail again: give up on the process rather than spin.
        if (ended || result == WAIT_FAILED)
            break;
    }
    // The thread's own message loop still has to see that it was asked to end.
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return ended && GetExitCodeProcess(handle, &ExitCode) != FALSE;
}

bool RunDllEntryPoint(const std::string& Library, const std::string& Export, int& Result,
                      const std::string& CommandLine)
{
    void* volatile library = nullptr;
    void* volatile entry = nullptr;
    const bool bound = LoadDllProcOnce(Library.c_str(), library, Export.c_str(), entry);
    const rt::TLibraryHandle release(static_cast<HMODULE>(library));
    if (bound) {
        std::string commandLine = CommandLine;
        Result = reinterpret_cast<TRunDllEntry>(entry)(
            reinterpret_cast<HWND>(GetCurrentModuleHandle()), nullptr, commandLine.data(), 0);
    }
    return bound;
}

bool RegisterComServerDll(const std::string& Library, bool Register)
{
    const rt::TLibraryHandle module(LoadLibraryA(ExpandLongPathName(Library).c_str()));
    if (!module)
        return false;
    bool succeeded = false;
    try {
        const FARPROC entry =
            GetProcAddress(module.Get(), Register ? "DllRegisterServer" : "DllUnregisterServer");
        if (entry)
            succeeded =
                SUCCEEDED(reinterpret_cast<TDllRegisterEntry>(reinterpret_cast<void*>(entry))());
    } catch (...) {
        // A failing server is a failed registration, whatever it threw.
        succeeded = false;
    }
    return succeeded;
}

uint32_t ByteSwap32(uint32_t Value)
{
    return (Value >> 24) | ((Value >> 8) & 0x0000FF00u) | ((Value << 8) & 0x00FF0000u) |
           (Value << 24);
}
