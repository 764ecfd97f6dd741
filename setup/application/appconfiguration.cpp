#include "setup/application/appconfiguration.h"

#include "config/appcomobjects.h"
#include "setup/application/comcalls.h"

using setupcom::CheckObject;
using setupcom::Required;

// ---- TRefreshSchedules -----------------------------------------------------------------------

TRefreshSchedules::TRefreshSchedules(rt::ComPtr<IRefreshSchedules> Schedules)
    : schedules_(std::move(Schedules))
{
    Required(schedules_, "Using the refresh schedules");
}

void TRefreshSchedules::Clear() const
{
    rt::OleCheck(schedules_->Clear(), "Clearing the refresh schedules");
}

void TRefreshSchedules::SetSchedule(const std::wstring& SourceID, int32_t Kind) const
{
    VARIANT empty;
    VariantInit(&empty);
    rt::OleCheck(schedules_->SetSchedule(rt::TBStr(SourceID).Get(), Kind, empty),
                 "Setting a refresh schedule");
}

// ---- TFileExtensionsConfig -------------------------------------------------------------------

TFileExtensionsConfig::TFileExtensionsConfig(rt::ComPtr<IFileExtensionsConfig> Extensions)
    : extensions_(std::move(Extensions))
{
    Required(extensions_, "Using the file extensions");
}

void TFileExtensionsConfig::AddExtension(const std::wstring& Extension,
                                         const std::wstring& Category) const
{
    rt::OleCheck(extensions_->AddExtension(rt::TBStr(Extension).Get(), rt::TBStr(Category).Get()),
                 "Adding a file extension");
}

bool TFileExtensionsConfig::FindExtension(const std::wstring& Extension,
                                          rt::ComPtr<IFileExtensionInfo>* Info) const
{
    rt::ComPtr<IFileExtensionInfo> info;
    VARIANT_BOOL found = VARIANT_FALSE;
    rt::OleCheck(
        extensions_->FindExtension(rt::TBStr(Extension).Get(), info.GetAddressOf(), &found),
        "Finding a file extension");
    if (Info)
        *Info = found != VARIANT_FALSE ? info : nullptr;
    return found != VARIANT_FALSE;
}

// ---- TNexoraConfiguration --------------------------------------------------------------------

TNexoraConfiguration::TNexoraConfiguration(rt::ComPtr<INexoraConfiguration> Configuration)
    : configuration_(std::move(Configuration))
{
    Required(configuration_, "Using the application's configuration");
    rt::Supports(configuration_.Get(), private_);
}

TNexoraConfiguration TNexoraConfiguration::Of(INexora* Application)
{
    return TNexoraConfiguration(GetNexoraConfiguration(Application));
}

TSourcesConfig TNexoraConfiguration::GetSources() const
{
    rt::ComPtr<ISourcesConfig> sources;
    CheckObject(configuration_->GetSources(sources.GetAddressOf()), sources,
                "Reading the configured sources");
    return TSourcesConfig(std::move(sources));
}

TSourcesConfig TNexoraConfiguration::GetMonitoredSources() const
{
    rt::ComPtr<ISourcesConfig> sources;
    CheckObject(configuration_->GetMonitoredSources(sources.GetAddressOf()), sources,
                "Reading the monitored sources");
    return TSourcesConfig(std::move(sources));
}

TRefreshSchedules TNexoraConfiguration::GetRefreshSchedules() const
{
    rt::ComPtr<IRefreshSchedules> schedules;
    CheckObject(configuration_->GetRefreshSchedules(schedules.GetAddressOf()), schedules,
                "Reading the refresh schedules");
    return TRefreshSchedules(std::move(schedules));
}

TFileExtensionsConfig TNexoraConfiguration::GetFileExtensions() const
{
    rt::ComPtr<IFileExtensionsConfig> extensions;
    CheckObject(configuration_->GetFileExtensions(extensions.GetAddressOf()), extensions,
                "Reading the file extensions");
    return TFileExtensionsConfig(std::move(extensions));
}

void TNexoraConfiguration::Save() const
{
    rt::OleCheck(configuration_->Save(), "Saving the application's configuration");
}

void TNexoraConfiguration::Reload() const
{
    if (!private_)
        rt::OleCheck(E_NOINTERFACE, "Reloading the application's configuration");
    rt::OleCheck(private_->Reload(), "Reloading the application's configuration");
}

bool TNexoraConfiguration::IsSourceTypeLocked(const std::wstring& SourceID) const
{
    if (!private_)
        return false;
    VARIANT_BOOL locked = VARIANT_FALSE;
    rt::OleCheck(private_->IsSourceTypeLocked(rt::TBStr(SourceID).Get(), &locked),
                 "Asking whether a source type is locked");
    return locked != VARIANT_FALSE;
}

// ---- the application object ------------------------------------------------------------------

void SetIndexedCategories(INexora* Application, const std::wstring& Categories)
{
    if (!Application)
        rt::OleCheck(E_POINTER, "Setting the indexed categories");
    rt::OleCheck(Application->SetIndexedCategories(rt::TBStr(Categories).Get()),
                 "Setting the indexed categories");
}

void ApplyConfiguration(INexora* Application)
{
    if (!Application)
        rt::OleCheck(E_POINTER, "Applying the configuration");
    rt::OleCheck(Application->ApplyConfiguration(), "Applying the configuration");
}
