/* A library as the installer calls them: a rundll-style export and the COM registration entries. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Command line "<result> <file>": writes the arguments it got to the file, returns the result. */
__declspec(dllexport) int CALLBACK RecordCall(HWND window, HINSTANCE instance, LPSTR commandLine,
                                              int show)
{
    char path[MAX_PATH] = "";
    int result = 0;
    if (sscanf(commandLine, "%d %259[^\n]", &result, path) == 2) {
        FILE* file = fopen(path, "w");
        if (file) {
            fprintf(file, "%p|%p|%d|%s", (void*)window, (void*)instance, show, commandLine);
            fclose(file);
        }
    }
    return result;
}

/* Registration succeeds, unregistration fails; each leaves a trace in the process environment. */
__declspec(dllexport) HRESULT WINAPI DllRegisterServer(void)
{
    SetEnvironmentVariableA("NEXORA_FILETOOLS_SERVER", "registered");
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer(void)
{
    SetEnvironmentVariableA("NEXORA_FILETOOLS_SERVER", "unregistered");
    return E_FAIL;
}
