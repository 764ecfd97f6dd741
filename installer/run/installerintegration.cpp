#include "installer/run/installerintegration.h"

#include <atomic>

namespace {

std::atomic<IInstallerIntegration*> integration{nullptr};
std::atomic<IRepositoryDeleter*> repositoryDeleter{nullptr};

} // namespace

void SetInstallerIntegration(IInstallerIntegration* Integration)
{
    integration = Integration;
}

IInstallerIntegration* GetInstallerIntegration()
{
    return integration;
}

void SetRepositoryDeleter(IRepositoryDeleter* Deleter)
{
    repositoryDeleter = Deleter;
}

IRepositoryDeleter* GetRepositoryDeleter()
{
    return repositoryDeleter;
}
