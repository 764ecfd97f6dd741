#include "setup/application/appplugins.h"

#include "setup/application/comcalls.h"

using setupcom::CheckObject;
using setupcom::OleBool;
using setupcom::Required;

// ---- TDocumentSource -------------------------------------------------------------------------

bool TDocumentSource::IsAvailable() const
{
    VARIANT_BOOL available = VARIANT_FALSE;
    rt::OleCheck(Required(source_, "Asking whether the document source is available")
                     ->IsAvailable(&available),
                 "Asking whether the document source is available");
    return available != VARIANT_FALSE;
}

void TDocumentSource::EnumerateChildren(const std::wstring& Path,
                                        IDocumentSourceEnumeratorCallback* Callback) const
{
    if (!Callback)
        rt::OleCheck(E_POINTER, "Enumerating a document source's children");
    rt::OleCheck(Required(source_, "Enumerating a document source's children")
                     ->EnumerateChildren(rt::TBStr(Path).Get(), Callback, OleBool(true)),
                 "Enumerating a document source's children");
}

// ---- TDocumentSourcePluginInfo ---------------------------------------------------------------

IDocumentSourcePluginInfo* TDocumentSourcePluginInfo::Checked() const
{
    return Required(plugin_, "Using a document source plug-in");
}

std::wstring TDocumentSourcePluginInfo::GetSourceID() const
{
    rt::TBStr id;
    rt::OleCheck(Checked()->GetSourceID(id.Out()), "Reading a plug-in's source ID");
    return id.ToWString();
}

std::wstring TDocumentSourcePluginInfo::GetDisplayName() const
{
    rt::TBStr name;
    rt::OleCheck(Checked()->GetDisplayName(name.Out()), "Reading a plug-in's display name");
    return name.ToWString();
}

int32_t TDocumentSourcePluginInfo::GetGroup() const
{
    LONG group = 0;
    rt::OleCheck(Checked()->GetGroup(&group), "Reading a plug-in's group");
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
    CheckObject(plugin->CreateDocumentSource(source.GetAddressOf()), source,
                "Creating a plug-in's document source");
    return TDocumentSource(std::move(source));
}

// ---- TDocumentSourcePlugins ------------------------------------------------------------------

TDocumentSourcePlugins::TDocumentSourcePlugins(rt::ComPtr<IDocumentSourcePlugins> Plugins)
    : plugins_(std::move(Plugins))
{
    Required(plugins_, "Using the document source plug-ins");
}

int32_t TDocumentSourcePlugins::Count() const
{
    LONG count = 0;
    rt::OleCheck(plugins_->Count(&count), "Counting the document source plug-ins");
    return count;
}

TDocumentSourcePluginInfo TDocumentSourcePlugins::Item(int32_t Index) const
{
    rt::ComPtr<IDocumentSourcePluginInfo> plugin;
    CheckObject(plugins_->Item(Index, plugin.GetAddressOf()), plugin,
                "Reading a document source plug-in");
    return TDocumentSourcePluginInfo(std::move(plugin));
}

TDocumentSourcePluginInfo TDocumentSourcePlugins::FindPlugin(const std::wstring& SourceID) const
{
    rt::ComPtr<IDocumentSourcePluginInfo> plugin;
    rt::OleCheck(plugins_->FindPlugin(rt::TBStr(SourceID).Get(), plugin.GetAddressOf()),
                 "Finding a document source plug-in");
    return TDocumentSourcePluginInfo(std::move(plugin));
}

TDocumentSourcePlugins GetDocumentSourcePlugins(IPluginHelper* Helper)
{
    if (!Helper)
        rt::OleCheck(E_POINTER, "Reading the document source plug-ins");
    rt::ComPtr<IDocumentSourcePlugins> plugins;
    CheckObject(Helper->GetDocumentSourcePlugins(plugins.GetAddressOf()), plugins,
                "Reading the document source plug-ins");
    return TDocumentSourcePlugins(std::move(plugins));
}
