// The desktop-search application's configuration, as the setup changes it: the configuration
// object with its source lists, refresh schedules and file extensions, and the application
// object's own calls. Failures raise rt::EOleSysError with the application's HRESULT.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"
#include "setup/application/appsources.h"

#include <cstdint>
#include <string>

class TRefreshSchedules {
public:
    explicit TRefreshSchedules(rt::ComPtr<IRefreshSchedules> Schedules);

    void Clear() const;
    // With an empty schedule: the application picks the times for the kind.
    void SetSchedule(const std::wstring& SourceID, int32_t Kind) const;

private:
    rt::ComPtr<IRefreshSchedules> schedules_;
};

class TFileExtensionsConfig {
public:
    explicit TFileExtensionsConfig(rt::ComPtr<IFileExtensionsConfig> Extensions);

    void AddExtension(const std::wstring& Extension, const std::wstring& Category) const;
    // True when the application knows the extension; Info (when given) then gets its entry.
    bool FindExtension(const std::wstring& Extension,
                       rt::ComPtr<IFileExtensionInfo>* Info = nullptr) const;

private:
    rt::ComPtr<IFileExtensionsConfig> extensions_;
};

// The configuration object, with its private side when the application offers it.
class TNexoraConfiguration {
public:
    // A nil object raises E_POINTER.
    explicit TNexoraConfiguration(rt::ComPtr<INexoraConfiguration> Configuration);
    // The application's configuration object.
    static TNexoraConfiguration Of(INexora* Application);

    INexoraConfiguration* Intf() const { return configuration_.Get(); }

    TSourcesConfig GetSources() const;
    TSourcesConfig GetMonitoredSources() const;
    TRefreshSchedules GetRefreshSchedules() const;
    TFileExtensionsConfig GetFileExtensions() const;
    // Stores every change.
    void Save() const;
    // Raises E_NOINTERFACE without the private side.
    void Reload() const;
    // False without the private side.
    bool IsSourceTypeLocked(const std::wstring& SourceID) const;

private:
    rt::ComPtr<INexoraConfiguration> configuration_;
    rt::ComPtr<IConfigurationPrivate> private_;
};

// Calls on the application object; a nil object raises E_POINTER.
// Categories: the distinct categories of the sources, joined with commas.
void SetIndexedCategories(INexora* Application, const std::wstring& Categories);
// Only while the application runs; the caller then waits for its service event.
void ApplyConfiguration(INexora* Application);
