#include "installer/run/installerintegration.h"

#include <atomic>

namespace {

std::atomic<IInstallerIntegration*> integration{nullptr};
std::atomic<IRepositoryDeleter*> repositoryDeleter{nullptr};

} // namespace

IInstallerIntegration* SetInstallerIntegration(IInstallerIntegration* Integration)
{
    return integration.exchange(Integration);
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
