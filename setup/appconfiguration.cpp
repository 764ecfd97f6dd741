#include "setup/appconfiguration.h"

#include "config/appcomobjects.h"
#include "setup/comcalls.h"

using setupcom::CheckObject;
using setupcom::Required;

// ---- TRefreshSchedules -----------------------------------------------------------------------

TRefreshSchedules::TRefreshSchedules(rt::ComPtr<IRefreshSchedules> Schedules)
    : schedules_(std::move(Schedules))
{
    Required(schedules_);
}

void TRefreshSchedules::Clear() const
{
    rt::OleCheck(schedules_->Clear());
}

void TRefreshSchedules::SetSchedule(const std::wstring& SourceID, int32_t Kind) const
{
    VARIANT empty;
    VariantInit(&empty);
    rt::OleCheck(schedules_->SetSchedule(rt::TBStr(SourceID).Get(), Kind, empty));
}

// ---- TFileExtensionsConfig -------------------------------------------------------------------

TFileExtensionsConfig::TFileExtensionsConfig(rt::ComPtr<IFileExtensionsConfig> Extensions)
    : extensions_(std::move(Extensions))
{
    Required(extensions_);
}

void TFileExtensionsConfig::AddExtension(const std::wstring& Extension,
                                         const std::wstring& Category) const
{
    rt::OleCheck(extensions_->AddExtension(rt::TBStr(Extension).Get(), rt::TBStr(Category).Get()));
}

bool TFileExtensionsConfig::FindExtension(const std::wstring& Extension,
                                          rt::ComPtr<IFileExtensionInfo>* Info) const
{
    rt::ComPtr<IFileExtensionInfo> info;
    VARIANT_BOOL found = VARIANT_FALSE;
    rt::OleCheck(
        extensions_->FindExtension(rt::TBStr(Extension).Get(), info.GetAddressOf(), &found));
    if (Info)
        *Info = found != VARIANT_FALSE ? info : nullptr;
    return found != VARIANT_FALSE;
}

// ---- TNexoraConfiguration --------------------------------------------------------------------

TNexoraConfiguration::TNexoraConfiguration(rt::ComPtr<INexoraConfiguration> Configuration)
    : configuration_(std::move(Configuration))
{
    Required(configuration_);
    rt::Supports(configuration_.Get(), private_);
}

TNexoraConfiguration TNexoraConfiguration::Of(INexora* Application)
{
    return TNexoraConfiguration(GetNexoraConfiguration(Application));
}

TSourcesConfig TNexoraConfiguration::GetSources() const
{
    rt::ComPtr<ISourcesConfig> sources;
    CheckObject(configuration_->GetSources(sources.GetAddressOf()), sources);
    return TSourcesConfig(std::move(sources));
}

TSourcesConfig TNexoraConfiguration::GetMonitoredSources() const
{
    rt::ComPtr<ISourcesConfig> sources;
    CheckObject(configuration_->GetMonitoredSources(sources.GetAddressOf()), sources);
    return TSourcesConfig(std::move(sources));
}

TRefreshSchedules TNexoraConfiguration::GetRefreshSchedules() const
{
    rt::ComPtr<IRefreshSchedules> schedules;
    CheckObject(configuration_->GetRefreshSchedules(schedules.GetAddressOf()), schedules);
    return TRefreshSchedules(std::move(schedules));
}

TFileExtensionsConfig TNexoraConfiguration::GetFileExtensions() const
{
    rt::ComPtr<IFileExtensionsConfig> extensions;
    CheckObject(configuration_->GetFileExtensions(extensions.GetAddressOf()), extensions);
    return TFileExtensionsConfig(std::move(extensions));
}

void TNexoraConfiguration::Save() const
{
    rt::OleCheck(configuration_->Save());
}

void TNexoraConfiguration::Reload() const
{
    if (!private_)
        rt::OleCheck(E_NOINTERFACE);
    rt::OleCheck(private_->Reload());
}

bool TNexoraConfiguration::IsSourceTypeLocked(const std::wstring& SourceID) const
{
    if (!private_)
        return false;
    VARIANT_BOOL locked = VARIANT_FALSE;
    rt::OleCheck(private_->IsSourceTypeLocked(rt::TBStr(SourceID).Get(), &locked));
    return locked != VARIANT_FALSE;
}

// ---- the application object ------------------------------------------------------------------

void SetIndexedCategories(INexora* Application, const std::wstring& Categories)
{
    if (!Application)
        rt::OleCheck(E_POINTER);
    rt::OleCheck(Application->SetIndexedCategories(rt::TBStr(Categories).Get()));
}

void ApplyConfiguration(INexora* Application)
{
    if (!Application)
        rt::OleCheck(E_POINTER);
    rt::OleCheck(Application->ApplyConfiguration());
}
