// The desktop-search application's source lists, as the setup calls them: thin owners of the
// application's interfaces whose calls raise rt::EOleSysError, with the failing HRESULT, when the
// application answers a failure. Texts are wide; paths end with a backslash.
#pragma once

#include "config/appcominterfaces.h"
#include "foundation/lists/stringlists.h"
#include "runtime/com/com.h"

#include <cstdint>
#include <string>

// One entry of a source list; empty (false) where a lookup found nothing.
class TSourceConfig {
public:
    TSourceConfig() = default;
    explicit TSourceConfig(rt::ComPtr<ISourceConfig> Source) : source_(std::move(Source)) {}

    explicit operator bool() const { return static_cast<bool>(source_); }
    ISourceConfig* Intf() const { return source_.Get(); }

    // On an empty entry these raise E_POINTER.
    std::wstring Category() const;
    std::wstring Path() const;
    int32_t Flags() const;
    bool Include() const;

private:
    ISourceConfig* Checked() const;

    rt::ComPtr<ISourceConfig> source_;
};

// The indexed or the monitored sources, with the list's private side when the application offers
// it; the private calls raise E_NOINTERFACE when it does not.
class TSourcesConfig {
public:
    // A nil list raises E_POINTER.
    explicit TSourcesConfig(rt::ComPtr<ISourcesConfig> Sources);

    ISourcesConfig* Intf() const { return sources_.Get(); }
    bool HasPrivateIntf() const { return static_cast<bool>(private_); }

    int32_t Count() const;
    TSourceConfig Item(int32_t Index) const;

    void RemoveCategory(const std::wstring& Category) const;
    void AddSource(const std::wstring& Category, const std::wstring& Path, bool Include,
                   int32_t Flags) const;
    void RemoveSource(const TSourceConfig& Source) const;
    void RemoveSourceAt(const std::wstring& Category, const std::wstring& Path) const;
    // Empty when the list has no such entry.
    TSourceConfig FindSource(const std::wstring& Category, const std::wstring& Path) const;
    // Appends the paths of the category to Paths, in the application's order: the included ones,
    // and the excluded ones too when WithExcluded.
    void GetPaths(const std::wstring& Category, TWideStringList& Paths, bool WithExcluded) const;
    void BeginRead() const;
    void EndRead() const;
    void BeginUpdate() const;
    void EndUpdate() const;
    bool IsFolderBlocked(const std::wstring& Path) const;

private:
    ISourcesConfigPrivateIntf* Private() const;

    rt::ComPtr<ISourcesConfig> sources_;
    rt::ComPtr<ISourcesConfigPrivateIntf> private_;
};
