#include "toolbar/lib/properties/propertylist.h"

#include "foundation/core/exceptions.h"
#include "foundation/core/stringtools.h"
#include "foundation/lists/stringlists.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/properties/propertyconvert.h"

#include <algorithm>
#include <iterator>

namespace toolbarlib {

namespace {

std::string NameOf(BSTR name)
{
    return rt::WideToAnsi(std::wstring_view(name ? name : L"", SysStringLen(name)));
}

// The name as the list compares it: ASCII letters in one case, every other byte as it is.
std::string FoldedName(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

bool IsRefused(const rt::Variant& value)
{
    const rt::TVarType type = value.VType();
    return type == rt::varEmpty || type == rt::varNull ||
           ((type == rt::varUnknown || type == rt::varDispatch) && value.AsUnknown() == nullptr);
}

bool IsText(rt::TVarType type)
{
    return type == rt::varOleStr || type == rt::varString;
}

bool IsOrdinal(rt::TVarType type)
{
    switch (type) {
    case rt::varSmallint:
    case rt::varInteger:
    case rt::varShortInt:
    case rt::varByte:
    case rt::varWord:
    case rt::varLongWord:
    case rt::varInt64:
    case rt::varBoolean:
        return true;
    default:
        return false;
    }
}

// Every getter: output cleared first, exceptions become E_FAIL.
template <typename F> HRESULT Guard(F&& body)
{
    try {
        return body();
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

} // namespace

TPropertyList::TPropertyList()
{
    map_.SetCaseSensitive(false);
}

rt::Variant* TPropertyList::Lookup(BSTR name)
{
    const std::string key = NameOf(name);
    if (!pending_.empty())
        if (const auto at = pendingIndex_.find(FoldedName(key)); at != pendingIndex_.end())
            return &pending_[at->second].Value;
    int32_t index = 0;
    if (!map_.FindName(key, index))
        return nullptr;
    return &map_.GetItem(index)->Value;
}

void TPropertyList::Flush()
{
    if (pending_.empty())
        return;
    std::vector<TStringVariantPair> pairs = std::move(pending_);
    pending_.clear();
    pendingIndex_.clear();
    const auto less = [](const TStringVariantPair& a, const TStringVariantPair& b) {
        return CompareStringKeys(a.Name, b.Name, false) < 0;
    };
    std::sort(pairs.begin(), pairs.end(), less);
    if (map_.Count() > 0) {
        // Merged with the stored pairs; the map is then refilled in order, each add an append.
        std::vector<TStringVariantPair> stored;
        stored.reserve(static_cast<size_t>(map_.Count()));
        for (int32_t i = 0; i < map_.Count(); ++i)
            stored.push_back(std::move(*map_.GetItem(i)));
        std::vector<TStringVariantPair> merged;
        merged.reserve(stored.size() + pairs.size());
        std::merge(std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()),
                   std::make_move_iterator(pairs.begin()), std::make_move_iterator(pairs.end()),
                   std::back_inserter(merged), less);
        pairs = std::move(merged);
        map_.Clear();
    }
    for (const TStringVariantPair& pair : pairs)
        map_.AddPair(pair.Name, pair.Value);
}

HRESULT TPropertyList::Add(BSTR name, VARIANT value)
{
    return Guard([&] {
        const rt::Variant copy = rt::Variant::FromRaw(value);
        if (IsRefused(copy))
            return E_INVALIDARG;
        std::string key = NameOf(name);
        int32_t index = 0;
        std::string folded = FoldedName(key);
        if (pendingIndex_.count(folded) != 0 || map_.FindName(key, index))
            return E_FAIL;
        pending_.push_back(TStringVariantPair{std::move(key), copy});
        auto unqueue = rt::ScopeExit([this] { pending_.pop_back(); });
        pendingIndex_.emplace(std::move(folded), pending_.size() - 1);
        unqueue.Release();
        return S_OK;
    });
}

HRESULT TPropertyList::GetValue(BSTR name, VARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    VariantInit(value);
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        *value = stored->ToRaw();
        return S_OK;
    });
}

HRESULT TPropertyList::GetBoolean(BSTR name, BOOL* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = FALSE;
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        const rt::TVarType type = stored->VType();
        bool result = false;
        if (type == rt::varBoolean)
            result = stored->AsBoolean();
        else if (!IsText(type) || !TryStrToBool(stored->AsString(), result))
            return PROPERTY_E_WRONGTYPE;
        *value = result ? TRUE : FALSE;
        return S_OK;
    });
}

HRESULT TPropertyList::GetInteger(BSTR name, LONG* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        const rt::TVarType type = stored->VType();
        int32_t result = 0;
        if (IsOrdinal(type)) {
            const int64_t wide = stored->AsInt64();
            if (wide < INT32_MIN || wide > INT32_MAX)
                return PROPERTY_E_WRONGTYPE;
            result = static_cast<int32_t>(wide);
        } else if (!IsText(type) || !rt::TryStrToInt(stored->AsString(), result)) {
            return PROPERTY_E_WRONGTYPE;
        }
        *value = result;
        return S_OK;
    });
}

HRESULT TPropertyList::GetString(BSTR name, BSTR* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = nullptr;
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        if (!IsText(stored->VType()))
            return PROPERTY_E_WRONGTYPE;
        *value = rt::TBStr(stored->AsWideString()).Detach();
        return S_OK;
    });
}

HRESULT TPropertyList::GetDateTime(BSTR name, DATE* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        const rt::TVarType type = stored->VType();
        rt::TDateTime result = 0;
        if (type == rt::varDate)
            result = stored->AsDateTime();
        else if (!IsText(type) || !TryStrToDateTimeInvariant(stored->AsString(), result))
            return PROPERTY_E_WRONGTYPE;
        *value = result;
        return S_OK;
    });
}

HRESULT TPropertyList::GetFloat(BSTR name, double* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = 0;
    return Guard([&] {
        const rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return S_FALSE;
        const rt::TVarType type = stored->VType();
        double result = 0;
        if (type == rt::varSingle || type == rt::varDouble || type == rt::varCurrency ||
            IsOrdinal(type))
            result = stored->AsDouble();
        else if (!IsText(type) || !TryStrToFloatInvariant(stored->AsString(), result))
            return PROPERTY_E_WRONGTYPE;
        *value = result;
        return S_OK;
    });
}

HRESULT TPropertyList::GetCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = map_.Count() + static_cast<LONG>(pending_.size());
    return S_OK;
}

HRESULT TPropertyList::GetName(LONG index, BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = nullptr;
    return Guard([&] {
        Flush();
        if (index < 0 || index >= map_.Count())
            return E_FAIL;
        *name = rt::TBStr(rt::AnsiToWide(map_.GetItem(index)->Name)).Detach();
        return S_OK;
    });
}

HRESULT TPropertyList::GetValueAt(LONG index, VARIANT* value)
{
    if (value == nullptr)
        return E_POINTER;
    VariantInit(value);
    return Guard([&] {
        Flush();
        if (index < 0 || index >= map_.Count())
            return E_FAIL;
        *value = map_.GetItem(index)->Value.ToRaw();
        return S_OK;
    });
}

BOOL TPropertyList::GetBooleanDef(BSTR name, BOOL defaultValue)
{
    BOOL value = FALSE;
    return GetBoolean(name, &value) == S_OK ? value : defaultValue;
}

LONG TPropertyList::GetIntegerDef(BSTR name, LONG defaultValue)
{
    LONG value = 0;
    return GetInteger(name, &value) == S_OK ? value : defaultValue;
}

BSTR TPropertyList::GetStringDef(BSTR name, BSTR defaultValue)
{
    BSTR value = nullptr;
    if (GetString(name, &value) == S_OK)
        return value;
    return SysAllocStringLen(defaultValue, SysStringLen(defaultValue));
}

DATE TPropertyList::GetDateTimeDef(BSTR name, DATE defaultValue)
{
    DATE value = 0;
    return GetDateTime(name, &value) == S_OK ? value : defaultValue;
}

double TPropertyList::GetFloatDef(BSTR name, double defaultValue)
{
    double value = 0;
    return GetFloat(name, &value) == S_OK ? value : defaultValue;
}

HRESULT TPropertyList::Delete(LONG index)
{
    Flush();
    if (index < 0 || index >= map_.Count())
        return E_FAIL;
    map_.Delete(index, 1);
    return S_OK;
}

HRESULT TPropertyList::Remove(BSTR name)
{
    return Guard([&] {
        Flush();
        return map_.RemoveName(NameOf(name)) < 0 ? E_FAIL : S_OK;
    });
}

HRESULT TPropertyList::SetValue(BSTR name, VARIANT value)
{
    return Guard([&] {
        const rt::Variant copy = rt::Variant::FromRaw(value);
        if (IsRefused(copy))
            return E_INVALIDARG;
        rt::Variant* stored = Lookup(name);
        if (stored == nullptr)
            return E_FAIL;
        *stored = copy;
        return S_OK;
    });
}

HRESULT TPropertyList::Clear()
{
    pending_.clear();
    pendingIndex_.clear();
    map_.Clear();
    return S_OK;
}

rt::ComPtr<ITypedPropertyList> NewPropertyList()
{
    rt::ComPtr<ITypedPropertyList> list;
    list.Attach(new TPropertyList());
    return list;
}

} // namespace toolbarlib
