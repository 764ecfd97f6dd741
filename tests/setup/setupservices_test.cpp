#include "setup/firstrun/setupservices.h"

#include "installer/run/installerintegration.h"
#include "foundation/system/registry.h"
#include "runtime/core/seam.h"
#include "setup/integration/searchprotocolhandler.h"
#include "tests/setup/setupfixture.h"
#include "tests/setup/setupservicesscope.h"

namespace setupservices_test {

using namespace setup;

class SetupServices : public TSetupFixture {
protected:
    // Seams the tests set; each comes back when the test ends.
    const rt::TScopedSeam<std::optional<TSearchProtocolSettings>> settingsSeam_{
        SetSearchProtocolSettingsOverride, std::nullopt};
    const rt::TScopedSeam<std::function<void(const std::string& key)>> writeSeam_{
        SetSearchProtocolWriteHook, nullptr};
};

// The engine's tasks reach the protocol handler through what the start-up call hands in, and see
// its failures as the engine's own exception class.
TEST_F(SetupServices, TheIntegrationHandedInRegistersTheProtocolHandler)
{
    TSearchProtocolSettings settings;
    settings.Handler = "Nexora.Search";
    settings.Capabilities = "Software\\Vendor\\Nexora\\Capabilities";
    settings.ProgramPath = "C:\\Program Files\\Nexora\\Nexora.exe";
    settings.LongApplicationName = "Nexora Desktop Search";
    const auto protocolSettings = rt::ScopedSeam(SetSearchProtocolSettingsOverride, settings);
    const TSetupServicesScope services;
    IInstallerIntegration* integration = GetInstallerIntegration();
    ASSERT_NE(integration, nullptr);

    integration->RegisterSearchProtocolHandler();
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Nexora.Search"));
    integration->UnregisterSearchProtocolHandler();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Nexora.Search"));

    const auto failingWrites = rt::ScopedSeam(SetSearchProtocolWriteHook, [](const std::string&) {
        throw EQPXRegistryWindowsError(ERROR_ACCESS_DENIED);
    });
    EXPECT_THROW(integration->RegisterSearchProtocolHandler(),
                 ::EWindowsSearchProtocolHandlerException);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Nexora.Search"));
}

}  // namespace setupservices_test
