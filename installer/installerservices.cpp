#include "installer/installerservices.h"

#include <atomic>

namespace {

std::atomic<IInstallerServices*> services{nullptr};

} // namespace

void SetInstallerServices(IInstallerServices* Services)
{
    services = Services;
}

IInstallerServices* GetInstallerServices()
{
    return services;
}
