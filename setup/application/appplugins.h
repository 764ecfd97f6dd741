// The desktop-search application's document-source plug-ins and their document sources, as the
// setup calls them. Failures raise rt::EOleSysError with the application's HRESULT.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"

#include <cstdint>
#include <string>

// A document source; empty (false) for a plug-in that offers none.
class TDocumentSource {
public:
    TDocumentSource() = default;
    explicit TDocumentSource(rt::ComPtr<IDocumentSource> Source) : source_(std::move(Source)) {}

    explicit operator bool() const { return static_cast<bool>(source_); }
    IDocumentSource* Intf() const { return source_.Get(); }

    // On an empty source these raise E_POINTER.
    bool IsAvailable() const;
    // Path: "" for the root, else each level's name followed by a backslash. The source reports
    // the children synchronously through Callback.
    void EnumerateChildren(const std::wstring& Path,
                           IDocumentSourceEnumeratorCallback* Callback) const;

private:
    rt::ComPtr<IDocumentSource> source_;
};

// One plug-in; empty (false) where a lookup found nothing.
class TDocumentSourcePluginInfo {
public:
    TDocumentSourcePluginInfo() = default;
    explicit TDocumentSourcePluginInfo(rt::ComPtr<IDocumentSourcePluginInfo> Plugin)
        : plugin_(std::move(Plugin))
    {
    }

    explicit operator bool() const { return static_cast<bool>(plugin_); }
    IDocumentSourcePluginInfo* Intf() const { return plugin_.Get(); }

    // On an empty plug-in these raise E_POINTER.
    std::wstring GetSourceID() const;
    std::wstring GetDisplayName() const;
    // 1 files, 2 and 3 browser history and favourites, 4 e-mail, 5 contacts.
    int32_t GetGroup() const;
    // Whether the plug-in can list its documents at all.
    bool OffersDocumentSource() const;
    // A new document source; empty when the plug-in offers none.
    TDocumentSource CreateDocumentSource() const;

private:
    IDocumentSourcePluginInfo* Checked() const;

    rt::ComPtr<IDocumentSourcePluginInfo> plugin_;
};

class TDocumentSourcePlugins {
public:
    // A nil collection raises E_POINTER.
    explicit TDocumentSourcePlugins(rt::ComPtr<IDocumentSourcePlugins> Plugins);

    int32_t Count() const;
    TDocumentSourcePluginInfo Item(int32_t Index) const;
    // Empty when the application has no plug-in of that source id.
    TDocumentSourcePluginInfo FindPlugin(const std::wstring& SourceID) const;

private:
    rt::ComPtr<IDocumentSourcePlugins> plugins_;
};

// The plug-ins of the plug-in helper object; a nil helper raises E_POINTER.
TDocumentSourcePlugins GetDocumentSourcePlugins(IPluginHelper* Helper);
