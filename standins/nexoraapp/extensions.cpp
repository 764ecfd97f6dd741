// Refresh schedules and file extensions. The schedules keep nothing: the call record is what
// tests read of them.
#include "config/appcominterfaces.h"
#include "standins/nexoraapp/comobject.h"
#include "standins/nexoraapp/objects.h"
#include "standins/nexoraapp/state.h"

namespace nexoraapp {

namespace {

std::wstring VariantText(const VARIANT& value)
{
    if (value.vt == VT_EMPTY)
        return L"Empty";
    VARIANT text;
    VariantInit(&text);
    std::wstring result = L"?";
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        result = Text(text.bstrVal);
    VariantClear(&text);
    return result;
}

class TRefreshSchedules final : public TStandInObject<IRefreshSchedules> {
public:
    HRESULT STDMETHODCALLTYPE Clear() override { return EnterCall(L"IRefreshSchedules.Clear"); }

    HRESULT STDMETHODCALLTYPE SetSchedule(BSTR SourceID, LONG Kind, VARIANT Schedule) override
    {
        return EnterCall(L"IRefreshSchedules.SetSchedule(" + Text(SourceID) + L", " +
                         std::to_wstring(Kind) + L", " + VariantText(Schedule) + L")");
    }
};

class TFileExtensionInfo final : public TStandInObject<IFileExtensionInfo> {
public:
    explicit TFileExtensionInfo(TExtensionEntry entry) : entry_(std::move(entry)) {}

    HRESULT STDMETHODCALLTYPE Extension(BSTR* Extension) override
    {
        if (const HRESULT fault = EnterCall(L"IFileExtensionInfo.Extension"))
            return fault;
        return SetText(Extension, entry_.Extension);
    }
    HRESULT STDMETHODCALLTYPE Category(BSTR* Category) override
    {
        if (const HRESULT fault = EnterCall(L"IFileExtensionInfo.Category"))
            return fault;
        return SetText(Category, entry_.Category);
    }

private:
    TExtensionEntry entry_;
};

class TFileExtensionsConfig final : public TStandInObject<IFileExtensionsConfig> {
public:
    HRESULT STDMETHODCALLTYPE AddExtension(BSTR Extension, BSTR Category) override
    {
        const TExtensionEntry added{Text(Extension), Text(Category)};
        if (const HRESULT fault = EnterCall(L"IFileExtensionsConfig.AddExtension(" +
                                            added.Extension + L", " + added.Category + L")"))
            return fault;
        if (added.Extension.empty())
            return E_INVALIDARG;
        WithState([&](TState& s) {
            for (TExtensionEntry& e : s.Working.Extensions)
                if (SameText(e.Extension, added.Extension)) {
                    e.Category = added.Category;
                    return;
                }
            s.Working.Extensions.push_back(added);
        });
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE FindExtension(BSTR Extension, IFileExtensionInfo** Info,
                                            VARIANT_BOOL* Found) override
    {
        const std::wstring extension = Text(Extension);
        if (const HRESULT fault =
                EnterCall(L"IFileExtensionsConfig.FindExtension(" + extension + L")"))
            return fault;
        if (!Info || !Found)
            return E_POINTER;
        *Info = nullptr;
        *Found = VARIANT_FALSE;
        TExtensionEntry entry;
        bool found = false;
        WithState([&](TState& s) {
            for (const TExtensionEntry& e : s.Working.Extensions)
                if (!found && SameText(e.Extension, extension)) {
                    entry = e;
                    found = true;
                }
        });
        if (!found)
            return S_OK;
        *Found = VARIANT_TRUE;
        return HandOut(rt::MakeComObject<TFileExtensionInfo>(std::move(entry)), Info);
    }
};

} // namespace

IRefreshSchedules* NewRefreshSchedules()
{
    return rt::MakeComObject<TRefreshSchedules>().Detach();
}

IFileExtensionsConfig* NewFileExtensionsConfig()
{
    return rt::MakeComObject<TFileExtensionsConfig>().Detach();
}

} // namespace nexoraapp
