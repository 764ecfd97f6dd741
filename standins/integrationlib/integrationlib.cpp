// The toolbar library's engine exports are in engines.cpp.
// Records each call as "<library file name>|<export>|<command line>|<show mode>" on a line of its
// own in the file NEXORA_INTEGRATION_LOG names; nothing else happens.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE self = nullptr;

} // namespace

// One line "<library file name>|<text>" on the log.
void RecordLine(const std::string& line)
{
    char log[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", log, MAX_PATH))
        return;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(self, module, MAX_PATH);
    std::string name = module;
    name = name.substr(name.find_last_of('\\') + 1);
    if (FILE* file = std::fopen(log, "ab")) {
        std::fprintf(file, "%s|%s\n", name.c_str(), line.c_str());
        std::fclose(file);
    }
}

namespace {

void Record(const char* exportName, const char* commandLine, int show)
{
    RecordLine(std::string(exportName) + "|" + (commandLine ? commandLine : "(nil)") + "|" +
               std::to_string(show));
}

} // namespace

void RecordUnload();

#define RUNDLL_EXPORT(Name)                                                                        \
    extern "C" void CALLBACK Name(HWND, HINSTANCE, LPSTR commandLine, int show)                    \
    {                                                                                              \
        Record(#Name, commandLine, show);                                                          \
    }

RUNDLL_EXPORT(ActivateDeskbar)
RUNDLL_EXPORT(ActivateDeskbarSilent)
RUNDLL_EXPORT(ShowIEToolbar)
RUNDLL_EXPORT(HideIEToolbar)
RUNDLL_EXPORT(InstallFirefoxToolbar)
RUNDLL_EXPORT(UninstallFirefoxToolbar)

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    else if (reason == DLL_PROCESS_DETACH)
        RecordUnload();
    return TRUE;
}
