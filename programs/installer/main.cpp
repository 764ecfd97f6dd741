// Entry point of NexoraInstaller: installer, uninstaller, repair tool, file registrar and
// first-run setup wizard.
#include "installer/installerprogram.h"
#include "programs/installer/startup.h"
#include "runtime/core/unitinit.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    RegisterInstallerUnits();
    rt::InitializeUnits();
    HandInServices();
    const int exitCode = RunInstallerProgram(GetCommandLineA());
    ShutdownServices();
    rt::FinalizeUnits();
    // The error level is the exit code; halting here keeps library finalisers from running
    // after the units have gone.
    ExitProcess(static_cast<UINT>(exitCode));
}
