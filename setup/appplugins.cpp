#include "setup/appplugins.h"

#include "setup/comcalls.h"

using setupcom::CheckObject;
using setupcom::OleBool;
using setupcom::Required;

// ---- TDocumentSource -------------------------------------------------------------------------

bool TDocumentSource::IsAvailable() const
{
    VARIANT_BOOL available = VARIANT_FALSE;
    rt::OleCheck(Required(source_)->IsAvailable(&available));
    return available != VARIANT_FALSE;
}

void TDocumentSource::EnumerateChildren(const std::wstring& Path,
                                        IDocumentSourceEnumeratorCallback* Callback) const
{
    if (!Callback)
        rt::OleCheck(E_POINTER);
    rt::OleCheck(
        Required(source_)->EnumerateChildren(rt::TBStr(Path).Get(), Callback, OleBool(true)));
}

// ---- TDocumentSourcePluginInfo ---------------------------------------------------------------

IDocumentSourcePluginInfo* TDocumentSourcePluginInfo::Checked() const
{
    return Required(plugin_);
}

std::wstring TDocumentSourcePluginInfo::GetSourceID() const
{
    rt::TBStr id;
    rt::OleCheck(Checked()->GetSourceID(id.Out()));
    return id.ToWString();
}

std::wstring TDocumentSourcePluginInfo::GetDisplayName() const
{
    rt::TBStr name;
    rt::OleCheck(Checked()->GetDisplayName(name.Out()));
    return name.ToWString();
}

int32_t TDocumentSourcePluginInfo::GetGroup() const
{
    LONG group = 0;
    rt::OleCheck(Checked()->GetGroup(&group));
    return group;
}

bool TDocumentSourcePluginInfo::OffersDocumentSource() const
{
    return rt::Supports(Checked(), __uuidof(IDocumentSourcePlugin));
}

TDocumentSource TDocumentSourcePluginInfo::CreateDocumentSource() const
{
    rt::ComPtr<IDocumentSourcePlugin> plugin;
    if (!rt::Supports(Checked(), plugin))
        return TDocumentSource();
    rt::ComPtr<IDocumentSource> source;
    CheckObject(plugin->CreateDocumentSource(source.GetAddressOf()), source);
    return TDocumentSource(std::move(source));
}

// ---- TDocumentSourcePlugins ------------------------------------------------------------------

TDocumentSourcePlugins::TDocumentSourcePlugins(rt::ComPtr<IDocumentSourcePlugins> Plugins)
    : plugins_(std::move(Plugins))
{
    Required(plugins_);
}

int32_t TDocumentSourcePlugins::Count() const
{
    LONG count = 0;
    rt::OleCheck(plugins_->Count(&count));
    return count;
}

TDocumentSourcePluginInfo TDocumentSourcePlugins::Item(int32_t Index) const
{
    rt::ComPtr<IDocumentSourcePluginInfo> plugin;
    CheckObject(plugins_->Item(Index, plugin.GetAddressOf()), plugin);
    return TDocumentSourcePluginInfo(std::move(plugin));
}

TDocumentSourcePluginInfo TDocumentSourcePlugins::FindPlugin(const std::wstring& SourceID) const
{
    rt::ComPtr<IDocumentSourcePluginInfo> plugin;
    rt::OleCheck(plugins_->FindPlugin(rt::TBStr(SourceID).Get(), plugin.GetAddressOf()));
    return TDocumentSourcePluginInfo(std::move(plugin));
}

TDocumentSourcePlugins GetDocumentSourcePlugins(IPluginHelper* Helper)
{
    if (!Helper)
        rt::OleCheck(E_POINTER);
    rt::ComPtr<IDocumentSourcePlugins> plugins;
    CheckObject(Helper->GetDocumentSourcePlugins(plugins.GetAddressOf()), plugins);
    return TDocumentSourcePlugins(std::move(plugins));
}
