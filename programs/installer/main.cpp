// Entry point of NexoraInstaller: installer, uninstaller, repair tool, file registrar and
// first-run setup wizard.
#include "foundation/system/cmdline.h"
#include "installer/installerprogram.h"
#include "programs/installer/startup.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/systemlibraries.h"
#include "runtime/core/unitinit.h"

#include <windows.h>

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> terminating{false};

// The last net: an exception that escapes where no catch can take it (a destructor, a noexcept
// function) ends the program as a failure with its reason logged, not through abort()'s 3,
// which a caller would read as "installed, restart needed".
[[noreturn]] void EndOnTerminate()
{
    if (!terminating.exchange(true)) {
        std::string description = "the program ended abnormally";
        try {
            if (const std::exception_ptr error = std::current_exception())
                description = rt::DescribeException(error);
        } catch (...) {
        }
        EndWithEscapedError(description);
    }
    ExitProcess(1);
}

} // namespace

// The C runtime's start-up, which ends in WinMain.
extern "C" int WinMainCRTStartup();

// The program's entry (the linker's --entry): the elevated run starts from the folder the setup
// package unpacked it into, which its user can write. Before anything else runs, not even the C
// runtime's start-up and the static objects, library names are looked up in System32 alone; the
// libraries Windows does not know by name are delay-loaded, so none is resolved before this.
extern "C" int NexoraInstallerEntry()
{
    rt::RestrictLibrarySearchToSystem();
    return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    std::set_terminate(&EndOnTerminate);
    int exitCode = 1;
    try {
        // The command line as the system gives it is enough to tell the mode by.
        RegisterInstallerUnits(GetCommandLineA());
        rt::InitializeUnits();
        HandInServices();
        LogRedirectionGuard();
        // Paths the code page cannot hold come in their short form; one without is refused.
        std::string commandLine;
        std::string unusable;
        if (!TryAnsiCommandLine(GetCommandLineW(), commandLine, unusable))
            commandLine = GetCommandLineA();
        exitCode = RunInstallerProgram(commandLine, unusable);
        ShutdownServices();
        rt::FinalizeUnits();
    } catch (...) {
        // The start or the end of the program failed: whatever the run reached, it failed.
        exitCode = EndWithEscapedError(rt::DescribeException(std::current_exception()));
    }
    // The error level is the exit code; halting here keeps library finalisers from running
    // after the units have gone.
    ExitProcess(static_cast<UINT>(exitCode));
}
