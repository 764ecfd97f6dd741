// Entry point of NexoraInstaller: installer, uninstaller, repair tool, file registrar and
// first-run setup wizard.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
