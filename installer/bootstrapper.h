// The elevation bootstrapper: started with BOOTSTRAP, the installer starts itself again with the
// same switches minus BOOTSTRAP (through "runas" on Windows Vista and later for install,
// register-files and uninstall runs), waits and returns that run's exit code. A relaunched
// install or registration that ends with 2 left the first-run setup to this, non-elevated,
// process: the installed setup program is started with "/SETUP" and the result is 0.
#pragma once

#include "installer/run/installerinformation.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <string>

class TNexoraBootstrapper {
public:
    // Takes the command line the program was started with (the program first, then its
    // parameters), as the program block read it.
    explicit TNexoraBootstrapper(const std::string& CommandLine);

    DWORD Run(TInstallerState State);
    static std::string GetVerb();

    std::string ProgramPath;
    rt::TStringList Parameters;
    std::string CommandLine;
    DWORD ExitCode = 0;

private:
    void ParseParameters(const std::string& RawCommandLine);
    void RunNormal();
    void RunElevated();
    void RunElevatedAndHandOver();
    bool Start(const std::string& Verb, const std::string& Program, const std::string& Parameters,
               DWORD& Code);
};

// One parameter as the relaunch writes it: "NAME:value", the value in double quotes when it
// holds a blank; a parameter without ":" or "=" as it is.
std::string RebuildBootstrapParameter(const std::string& Parameter);

// The exit code of the relaunched run, as the program's own.
int RunBootstrapper(const std::string& CommandLine);
