// Registers the application as a handler of the shell's "search" URL protocol, so that the
// shell's search box can hand queries to it, and removes that registration again, giving the
// user's choice of handler back when the product holds it.
#pragma once

#include "foundation/core/exceptions.h"

#include <functional>
#include <optional>
#include <string>

namespace setup {

RT_DECLARE_EXCEPTION(EWindowsSearchProtocolHandlerException, EQPXException);

// What the registration is made of; taken from the branding and the configurations.
struct TSearchProtocolSettings {
    std::string Handler;      // the protocol class name
    std::string Capabilities; // the capabilities key below HKLM
    std::string ProgramPath;  // the application's program file
    std::string LongApplicationName;
    std::string IntegrationName;
    std::string IntegrationDescription;
    // The user configuration's previous handler: read, and deleted.
    std::function<std::string()> ReadPreviousHandler;
    std::function<void()> DeletePreviousHandler;
};

class TWindowsSearchProtocolHandler {
public:
    // Nothing without a handler or capabilities key. A registry error undoes what was written
    // and raises EWindowsSearchProtocolHandlerException.
    static void Register();
    // Never raises for registry errors.
    static void Unregister();
};

// HKLM "SOFTWARE\Classes\<name>" exists; false for an empty name.
bool IsProtocolClassRegistered(const std::string& className);

// The settings are read from the branding and the configurations unless a test set them.
std::optional<TSearchProtocolSettings>
SetSearchProtocolSettingsOverride(std::optional<TSearchProtocolSettings> settings);
// The registry here never refuses a write: the hook is called before each key Register writes
// and may raise to make that write fail. An empty hook removes it.
std::function<void(const std::string& key)>
SetSearchProtocolWriteHook(std::function<void(const std::string& key)> hook);

} // namespace setup
