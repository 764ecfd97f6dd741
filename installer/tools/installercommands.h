// The ten installer commands, one class per command name of InstallerCommands.ini.
#pragma once

#include "installer/tools/installercommandsprocessor.h"

template <class TCommand> std::unique_ptr<TInstallerCommand> NewInstallerCommand()
{
    return std::make_unique<TCommand>();
}

#define NEXORA_INSTALLER_COMMAND(Name)                                                             \
    class Name : public TInstallerCommand {                                                        \
    public:                                                                                        \
        bool Execute(const std::string& Parameters) override;                                      \
    }

// "dll,Function argument[|NoFail]": the export called the way a DLL runner calls it.
NEXORA_INSTALLER_COMMAND(TInstallerCommandCallDllProc);
// "dll": DllRegisterServer.
NEXORA_INSTALLER_COMMAND(TInstallerCommandRegisterDll);
// "dll[|NoFail]": DllUnregisterServer; a missing file succeeds.
NEXORA_INSTALLER_COMMAND(TInstallerCommandUnregisterDll);
// "exe[,VeltraneComServer]": "/regserver".
NEXORA_INSTALLER_COMMAND(TInstallerCommandRegisterExe);
// "exe[,VeltraneComServer][,NoFail]": "/unregserver"; a missing file succeeds.
NEXORA_INSTALLER_COMMAND(TInstallerCommandUnregisterExe);
// "file arguments...": started hidden through the shell and waited for.
NEXORA_INSTALLER_COMMAND(TInstallerCommandExecute);
// "file": a type library deleted now or at the next restart.
NEXORA_INSTALLER_COMMAND(TInstallerCommandDeleteTLB);
// "resource|file": a type library of the branding written into the installation folder.
NEXORA_INSTALLER_COMMAND(TInstallerCommandExtractTLB);
// "HKCU|root|key": the key and its emptied parents below root deleted.
NEXORA_INSTALLER_COMMAND(TInstallerCommandDeleteRegKeyCascade);
// "NONE|path", "APPDATA|sub-path", "LOCAL_APPDATA|sub-path": a folder tree deleted.
NEXORA_INSTALLER_COMMAND(TInstallerCommandDeleteDirectory);

#undef NEXORA_INSTALLER_COMMAND
