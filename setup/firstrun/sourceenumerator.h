// Collects the children of one folder of a document source, as the source reports them through
// the enumeration callback: each child's name and the property list the source filled for it.
// The source runs the enumeration synchronously, inside Create.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"
#include "setup/application/appplugins.h"

#include <cstdint>
#include <string>
#include <vector>

namespace setup {

class TDocumentSourceEnumeratorCallback final
    : public rt::TInterfacedObject<IDocumentSourceEnumeratorCallback> {
public:
    // Asks Source for the children of Path ("" for the root, else each level's name followed by
    // a backslash). What EnumerateChildren answers is not looked at: a source that reports
    // nothing simply has no children here.
    static rt::ComPtr<TDocumentSourceEnumeratorCallback> Create(const TDocumentSource& Source,
                                                                const std::wstring& Path);

    int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // In the system code page.
    std::string GetName(int32_t Index) const;
    // As the source reported it: the name that paths inside the source are made of.
    const std::wstring& GetWideName(int32_t Index) const;
    // Nil when the child came without a property list.
    rt::ComPtr<nexoracom::IPropertyList> GetProperties(int32_t Index) const;
    // The "displayname" property when there is one, else the name.
    std::string GetDisplayName(int32_t Index) const;
    // The property as a number; Default when it is missing or not a number.
    int32_t GetIntegerProperty(int32_t Index, const std::wstring& Name, int32_t Default) const;

    // What the source asks: not cancelled, no content, detail level 2; each child comes with a
    // new empty property list, which the source fills before it hands the child over.
    HRESULT STDMETHODCALLTYPE IsCancelled(VARIANT_BOOL* Cancelled) override;
    HRESULT STDMETHODCALLTYPE EnumerationStarted() override;
    HRESULT STDMETHODCALLTYPE ContentWanted(VARIANT_BOOL* Wanted) override;
    HRESULT STDMETHODCALLTYPE DetailLevel(LONG* Level) override;
    HRESULT STDMETHODCALLTYPE AddItem(BSTR Name, IUnknown* Item) override;
    HRESULT STDMETHODCALLTYPE ReportError(BSTR Path, HRESULT Error, BSTR Message) override;
    HRESULT STDMETHODCALLTYPE ReportProgress(BSTR Path, LONG Done, LONG Total, LONG Kind,
                                             BSTR Text) override;
    HRESULT STDMETHODCALLTYPE CreatePropertyList(nexoracom::IPropertyList** List) override;

private:
    bool GetValue(int32_t Index, const std::wstring& Name, VARIANT& Value) const;

    struct TItem {
        std::string Name;
        std::wstring WideName;
        rt::ComPtr<IUnknown> Item;
    };
    std::vector<TItem> items_;
};

} // namespace setup
