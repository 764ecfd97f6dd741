// The source lists: the indexed sources and the monitored ones, each an ISourcesConfig with its
// private side, and their entries. Entries handed out are copies taken when asked for.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/comobject.h"
#include "standins/nexoraapp/objects.h"
#include "standins/nexoraapp/state.h"

#include <algorithm>

namespace nexoraapp {
struct TSourceEntry;
}

// How the lists read an entry of their own without the calls showing in the record.
RT_INTERFACE(IStandInSourceEntry, IUnknown, "8A51C0E3-2F47-4B9D-A6E2-71D04C9B3E58")
{
    virtual const nexoraapp::TSourceEntry& STDMETHODCALLTYPE Entry() = 0;
};

namespace nexoraapp {

namespace {

class TSourceConfig final : public TStandInObject<ISourceConfig, IStandInSourceEntry> {
public:
    explicit TSourceConfig(TSourceEntry entry) : entry_(std::move(entry)) {}

    HRESULT STDMETHODCALLTYPE Category(BSTR* Category) override
    {
        if (const HRESULT fault = EnterCall(L"ISourceConfig.Category"))
            return fault;
        return SetText(Category, entry_.Category);
    }
    HRESULT STDMETHODCALLTYPE Path(BSTR* Path) override
    {
        if (const HRESULT fault = EnterCall(L"ISourceConfig.Path"))
            return fault;
        return SetText(Path, entry_.Path);
    }
    HRESULT STDMETHODCALLTYPE Flags(LONG* Flags) override
    {
        if (const HRESULT fault = EnterCall(L"ISourceConfig.Flags"))
            return fault;
        if (!Flags)
            return E_POINTER;
        *Flags = entry_.Flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Include(VARIANT_BOOL* Include) override
    {
        if (const HRESULT fault = EnterCall(L"ISourceConfig.Include"))
            return fault;
        if (!Include)
            return E_POINTER;
        *Include = entry_.Include ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    const TSourceEntry& STDMETHODCALLTYPE Entry() override { return entry_; }

private:
    TSourceEntry entry_;
};

bool SameEntry(const TSourceEntry& entry, const std::wstring& category, const std::wstring& path)
{
    // Paths differ far more often than categories: they go first.
    return SameText(entry.Path, path) && SameText(entry.Category, category);
}

class TSourcesConfig final : public TStandInObject<ISourcesConfig, ISourcesConfigPrivateIntf> {
public:
    explicit TSourcesConfig(TSourceList list)
        : list_(list), name_(list == slSources ? L"Sources" : L"MonitoredSources")
    {
    }

    HRESULT STDMETHODCALLTYPE Count(LONG* Count) override
    {
        if (const HRESULT fault = EnterCall(name_ + L".Count"))
            return fault;
        if (!Count)
            return E_POINTER;
        WithState([&](TState& s) { *Count = static_cast<LONG>(Entries(s).size()); });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Item(LONG Index, ISourceConfig** Source) override
    {
        if (const HRESULT fault = EnterCall(name_ + L".Item(" + std::to_wstring(Index) + L")"))
            return fault;
        if (!Source)
            return E_POINTER;
        *Source = nullptr;
        TSourceEntry entry;
        bool found = false;
        WithState([&](TState& s) {
            const auto& entries = Entries(s);
            if (Index >= 0 && static_cast<size_t>(Index) < entries.size()) {
                entry = entries[static_cast<size_t>(Index)];
                found = true;
            }
        });
        if (!found)
            return E_INVALIDARG;
        return HandOut(rt::MakeComObject<TSourceConfig>(std::move(entry)), Source);
    }

    HRESULT STDMETHODCALLTYPE RemoveCategory(BSTR Category) override
    {
        const std::wstring category = Text(Category);
        if (const HRESULT fault = EnterCall(name_ + L".RemoveCategory(" + category + L")"))
            return fault;
        WithState([&](TState& s) {
            auto& entries = Entries(s);
            std::erase_if(entries,
                          [&](const TSourceEntry& e) { return SameText(e.Category, category); });
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE AddSource(BSTR Category, BSTR Path, VARIANT_BOOL Include,
                                        LONG Flags) override
    {
        const TSourceEntry added{Text(Category), Text(Path), Include != VARIANT_FALSE, Flags};
        if (const HRESULT fault =
                EnterCall(name_ + L".AddSource(" + added.Category + L", " + added.Path + L", " +
                          BoolText(added.Include) + L", " + std::to_wstring(Flags) + L")"))
            return fault;
        if (added.Category.empty())
            return E_INVALIDARG;
        WithState([&](TState& s) {
            auto& entries = Entries(s);
            const auto present = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
                return SameEntry(e, added.Category, added.Path);
            });
            if (present == entries.end()) {
                entries.push_back(added);
            } else {
                present->Include = added.Include;
                present->Flags = added.Flags;
            }
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RemoveSource(ISourceConfig* Source) override
    {
        rt::ComPtr<IStandInSourceEntry> own;
        if (Source)
            Source->QueryInterface(__uuidof(IStandInSourceEntry),
                                   reinterpret_cast<void**>(own.GetAddressOf()));
        const std::wstring category = own ? own->Entry().Category : std::wstring();
        const std::wstring path = own ? own->Entry().Path : std::wstring();
        if (const HRESULT fault =
                EnterCall(name_ + L".RemoveSource(" + category + L", " + path + L")"))
            return fault;
        // Entries come from this server only.
        if (!own)
            return E_INVALIDARG;
        return Remove(category, path);
    }

    HRESULT STDMETHODCALLTYPE RemoveSourceAt(BSTR Category, BSTR Path) override
    {
        const std::wstring category = Text(Category);
        const std::wstring path = Text(Path);
        if (const HRESULT fault =
                EnterCall(name_ + L".RemoveSourceAt(" + category + L", " + path + L")"))
            return fault;
        return Remove(category, path);
    }

    HRESULT STDMETHODCALLTYPE FindSource(BSTR Category, BSTR Path, ISourceConfig** Source) override
    {
        const std::wstring category = Text(Category);
        const std::wstring path = Text(Path);
        if (const HRESULT fault =
                EnterCall(name_ + L".FindSource(" + category + L", " + path + L")"))
            return fault;
        if (!Source)
            return E_POINTER;
        *Source = nullptr;
        TSourceEntry entry;
        bool found = false;
        WithState([&](TState& s) {
            for (const TSourceEntry& e : Entries(s))
                if (!found && SameEntry(e, category, path)) {
                    entry = e;
                    found = true;
                }
        });
        if (!found)
            return S_FALSE;
        return HandOut(rt::MakeComObject<TSourceConfig>(std::move(entry)), Source);
    }

    HRESULT STDMETHODCALLTYPE GetPaths(BSTR Category, VARIANT_BOOL WithExcluded,
                                       SAFEARRAY** Paths) override
    {
        const std::wstring category = Text(Category);
        if (const HRESULT fault = EnterCall(name_ + L".GetPaths(" + category + L", " +
                                            BoolText(WithExcluded != VARIANT_FALSE) + L")"))
            return fault;
        if (!Paths)
            return E_POINTER;
        *Paths = nullptr;
        std::vector<std::wstring> paths;
        WithState([&](TState& s) {
            for (const TSourceEntry& e : Entries(s))
                if (SameText(e.Category, category) && (e.Include || WithExcluded != VARIANT_FALSE))
                    paths.push_back(e.Path);
        });
        SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(paths.size()));
        if (!array)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < paths.size(); ++i) {
            BSTR path = SysAllocStringLen(paths[i].data(), static_cast<UINT>(paths[i].size()));
            LONG index = static_cast<LONG>(i);
            // The array keeps a copy of the text.
            const HRESULT put = path ? SafeArrayPutElement(array, &index, path) : E_OUTOFMEMORY;
            SysFreeString(path);
            if (FAILED(put)) {
                SafeArrayDestroy(array);
                return put;
            }
        }
        *Paths = array;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE BeginRead() override { return Bracket(L".BeginRead", reading_, 1); }
    HRESULT STDMETHODCALLTYPE EndRead() override { return Bracket(L".EndRead", reading_, -1); }
    HRESULT STDMETHODCALLTYPE BeginUpdate() override
    {
        return Bracket(L".BeginUpdate", updating_, 1);
    }
    HRESULT STDMETHODCALLTYPE EndUpdate() override { return Bracket(L".EndUpdate", updating_, -1); }

    HRESULT STDMETHODCALLTYPE IsFolderBlocked(BSTR Path, VARIANT_BOOL* Blocked) override
    {
        const std::wstring path = WithBackslash(Text(Path));
        if (const HRESULT fault = EnterCall(name_ + L".IsFolderBlocked(" + Text(Path) + L")"))
            return fault;
        if (!Blocked)
            return E_POINTER;
        bool blocked = false;
        WithState([&](TState& s) {
            for (const std::wstring& folder : s.BlockedFolders) {
                const std::wstring top = WithBackslash(folder);
                if (!top.empty() && path.size() >= top.size() &&
                    SameText(path.substr(0, top.size()), top))
                    blocked = true;
            }
        });
        *Blocked = blocked ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    std::vector<TSourceEntry>& Entries(TState& s) const { return s.Working.Sources[list_]; }

    HRESULT Remove(const std::wstring& category, const std::wstring& path)
    {
        bool removed = false;
        WithState([&](TState& s) {
            removed = std::erase_if(Entries(s), [&](const TSourceEntry& e) {
                          return SameEntry(e, category, path);
                      }) > 0;
        });
        return removed ? S_OK : S_FALSE;
    }

    // An end without its begin is the caller's mistake, and the application says so.
    HRESULT Bracket(const wchar_t* call, LONG& depth, LONG step)
    {
        if (const HRESULT fault = EnterCall(name_ + call))
            return fault;
        std::lock_guard<std::mutex> lock(bracketLock_);
        if (depth + step < 0)
            return E_UNEXPECTED;
        depth += step;
        return S_OK;
    }

    const TSourceList list_;
    const std::wstring name_;
    std::mutex bracketLock_;
    LONG reading_ = 0;
    LONG updating_ = 0;
};

} // namespace

ISourcesConfig* NewSourcesConfig(TSourceList list)
{
    return rt::MakeComObject<TSourcesConfig>(list).Detach();
}

} // namespace nexoraapp
