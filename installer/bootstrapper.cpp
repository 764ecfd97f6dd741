#include "installer/bootstrapper.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/system/cmdline.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <climits>

std::string RebuildBootstrapParameter(const std::string& Parameter)
{
    const std::string text = rt::Trim(Parameter);
    const size_t separator = text.find_first_of(":=");
    if (separator == std::string::npos)
        return text;
    std::string value = text.substr(separator + 1);
    if (value.find(' ') != std::string::npos)
        value = "\"" + value + "\"";
    return rt::Format("%s:%s", {text.substr(0, separator), value});
}

TNexoraBootstrapper::TNexoraBootstrapper(const std::string& CommandLine)
{
    ProgramPath = GetProgramFileNameLong(true);
    ExitCode = 0;
    ParseParameters(CommandLine);
}

void TNexoraBootstrapper::ParseParameters(const std::string& RawCommandLine)
{
    std::string program;
    SplitCommandLine(RawCommandLine, program, Parameters);
    for (int i = Parameters.Count() - 1; i >= 0; --i) {
        const std::string p = Parameters.Strings(i);
        if (p.size() > 1 && (p[0] == '-' || p[0] == '/') && rt::SameText(p.substr(1), "BOOTSTRAP"))
            Parameters.Delete(i);
    }
    CommandLine.clear();
    for (int i = 0; i < Parameters.Count(); ++i) {
        if (!CommandLine.empty())
            CommandLine += ' ';
        CommandLine += RebuildBootstrapParameter(Parameters.Strings(i));
    }
}

std::string TNexoraBootstrapper::GetVerb()
{
    return IsWindowsVersionAtLeast(OSVersionWindowsVista) ? "runas" : "open";
}

DWORD TNexoraBootstrapper::Run(TInstallerState State)
{
    switch (State) {
    case isInstall:
    case isRegister:
        RunElevatedAndHandOver();
        break;
    case isUninstall:
        RunElevated();
        break;
    case isSetup:
        RunNormal();
        break;
    default:
        ExitCode = 0;
        break;
    }
    return ExitCode;
}

bool TNexoraBootstrapper::Start(const std::string& Verb, const std::string& Program,
                                const std::string& Params, DWORD& Code)
{
    return ShellExecuteAndWaitMessages(nullptr, Verb, Program, Params, "", SW_SHOWNORMAL, Code);
}

void TNexoraBootstrapper::RunNormal()
{
    DWORD code = 0;
    // A setup that could not start has not run: that is no success.
    ExitCode = Start("open", ProgramPath, CommandLine, code) ? code : 1;
}

void TNexoraBootstrapper::RunElevated()
{
    DWORD code = 0;
    ExitCode = Start(GetVerb(), ProgramPath, CommandLine, code) ? code : 1;
}

void TNexoraBootstrapper::RunElevatedAndHandOver()
{
    RunElevated();
    if (ExitCode != 2)
        return;
    const std::string root =
        rt::IncludeTrailingBackslash(InstallerAppConfig().GlobalConfig().RootFolder());
    const std::string setup = root + installer::Core().NexoraInstallerExeName();
    if (CanCreateFolder(root) && rt::FileExists(setup)) {
        const TInstallerInformation& run = InstallerInformation();
        std::string params = "/SETUP";
        if (run.SetupState() == ssShowSetup)
            params += " /SHOWSETUP";
        else if (run.SetupState() == ssDefaultConfig)
            params += " /DEFAULTCONFIG";
        if (run.Silent())
            params += " /SILENT";
        if (run.ImportMVR1Profile)
            params += " /IMPORTMVR1PROFILE";
        DWORD code = 0;
        Start("open", setup, params, code);
    }
    ExitCode = 0;
}

int RunBootstrapper(const std::string& CommandLine)
{
    TNexoraBootstrapper bootstrapper(CommandLine);
    const DWORD code = bootstrapper.Run(InstallerInformation().InstallerState());
    // A code above the signed range (an NTSTATUS of a crashed run) is still a failure.
    return code > static_cast<DWORD>(INT_MAX) ? 1 : static_cast<int>(code);
}
