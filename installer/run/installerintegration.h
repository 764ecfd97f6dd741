// Services the install and uninstall tasks need from layers built after this engine, handed in
// at start-up: the setup wizard's integration operations (the Windows Search protocol handler,
// the deskband) and the live-content engine's repository deletion. Without an integration handed
// in, the tasks skip its operations silently; without a repository deleter, the removal logs
// "No live-content engine: file repository not deleted.".
#pragma once

#include "runtime/core/exceptions.h"

#include <string>

// Raised by the protocol handler's registration; the tasks log its message and go on.
class EWindowsSearchProtocolHandlerException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EWindowsSearchProtocolHandlerException"; }
};

// The setup wizard's integration operations.
class IInstallerIntegration {
public:
    virtual ~IInstallerIntegration() = default;
    // Asks a running deskband to close before its files are removed.
    virtual void ShutdownDeskband(bool Flag) = 0;
    // Both raise EWindowsSearchProtocolHandlerException. Unregistering when nothing is
    // registered must succeed and change nothing.
    virtual void RegisterSearchProtocolHandler() = 0;
    virtual void UnregisterSearchProtocolHandler() = 0;
};
// Returns the integration it replaced.
IInstallerIntegration* SetInstallerIntegration(IInstallerIntegration* Integration);
IInstallerIntegration* GetInstallerIntegration();

enum TRepositoryDeletion { rdNoEngine, rdFailed, rdDeleted };

// The installer's live-content engine, created for one request: deletes its file repository.
// rdNoEngine when the engine cannot be created.
class IRepositoryDeleter {
public:
    virtual ~IRepositoryDeleter() = default;
    virtual TRepositoryDeletion DeleteRepository() = 0;
};
void SetRepositoryDeleter(IRepositoryDeleter* Deleter);
IRepositoryDeleter* GetRepositoryDeleter();
