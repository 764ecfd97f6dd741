// The services the installer engine asks of this layer, handed in once at start-up.
#include "setup/firstrun/setupservices.h"

#include "installer/jobs/applicationstopper.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerintegration.h"
#include "setup/integration/firefoxconnector.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/mozilladetect.h"
#include "setup/integration/searchprotocolhandler.h"
#include "setup/firstrun/firsttimesetupjobs.h"

namespace setup {

namespace {

class TInstallerIntegration : public IInstallerIntegration {
public:
    void ShutdownDeskband(bool Flag) override { setup::ShutdownDeskband(Flag); }
    // The engine knows its own exception class only: the handler's error goes on as that.
    void RegisterSearchProtocolHandler() override
    {
        try {
            TWindowsSearchProtocolHandler::Register();
        } catch (const setup::EWindowsSearchProtocolHandlerException& error) {
            throw ::EWindowsSearchProtocolHandlerException(error.Message());
        }
    }
    void UnregisterSearchProtocolHandler() override
    {
        try {
            TWindowsSearchProtocolHandler::Unregister();
        } catch (const setup::EWindowsSearchProtocolHandlerException& error) {
            throw ::EWindowsSearchProtocolHandlerException(error.Message());
        }
    }
};

class TApplicationStopperProbes : public IApplicationStopperProbes {
public:
    bool IsFirefoxRunning() override { return setup::IsFirefoxRunning(); }
    bool ComServerFileExists(const std::string& ClassID, int Kinds) override
    {
        return setup::ComServerFileExists(ClassID, Kinds);
    }
};

class TFirefoxConnectorInstaller : public IFirefoxConnectorInstaller {
public:
    bool InstallFirefoxConnector(const std::string& Folder) override
    {
        return setup::InstallFirefoxConnector(Folder);
    }
    bool UninstallFirefoxConnector() override { return setup::UninstallFirefoxConnector(); }
};

class TFirefoxConnectorRegistrar : public IFirefoxConnectorRegistrar {
public:
    bool RegisterFirefoxConnector(const std::string& InstallFolder) override
    {
        return setup::RegisterFirefoxConnector(InstallFolder);
    }
};

} // namespace

void InstallSetupServices()
{
    // Process-wide, as long as the engine may call them.
    static TInstallerIntegration integration;
    static TApplicationStopperProbes probes;
    static TFirefoxConnectorInstaller connector;
    static TFirefoxConnectorRegistrar registrar;
    SetInstallerIntegration(&integration);
    SetApplicationStopperProbes(&probes);
    SetFirefoxConnectorInstaller(&connector);
    SetFirefoxConnectorRegistrar(&registrar);
}

} // namespace setup
