#include "runtime/persistence/typinfo.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>

namespace rt {

namespace {

const char* const booleanNames[] = {"False", "True"};

// Property and value names are identifiers, so case folding stays within ASCII.
const char* KindName(TPropKind kind)
{
    switch (kind) {
    case pkBoolean:
        return "Boolean";
    case pkInteger:
        return "Integer";
    case pkInt64:
        return "Int64";
    case pkFloat:
        return "Float";
    case pkEnumeration:
        return "Enumeration";
    case pkSet:
        return "Set";
    case pkString:
        return "String";
    case pkWideString:
        return "WideString";
    case pkClass:
        return "Class";
    }
    return "Unknown";
}

[[noreturn]] void RaiseInvalidType(const TPropInfo& prop)
{
    throw EPropertyError(std::string("Invalid property type: ") + KindName(prop.Kind));
}

void RequireKind(const TPropInfo& prop, std::initializer_list<TPropKind> kinds)
{
    if (std::find(kinds.begin(), kinds.end(), prop.Kind) == kinds.end())
        RaiseInvalidType(prop);
}

[[noreturn]] void RaiseInvalidElement(std::string_view name)
{
    throw EPropertyConvertError("Invalid property element: " + std::string(name));
}

bool IsOrdinal(TPropKind kind)
{
    return kind == pkBoolean || kind == pkInteger || kind == pkInt64 || kind == pkEnumeration ||
           kind == pkSet;
}

}  // namespace

const TEnumInfo BooleanEnumInfo{"Boolean", booleanNames};

namespace detail {

TPropValue IndexedGet(const TPersistent& instance, const TPropInfo& prop)
{
    return instance.GetIndexedProp(prop);
}

void IndexedSet(TPersistent& instance, const TPropInfo& prop, const TPropValue& value)
{
    instance.SetIndexedProp(prop, value);
}

void RaiseValueTypeError(const TPropInfo& prop)
{
    RaiseInvalidType(prop);
}

}  // namespace detail

// --- TClassInfo -------------------------------------------------------------------------------

TClassInfo::TClassInfo(const char* className, const TClassInfo* parent,
                       std::initializer_list<TPropInfo> ownProps, TNewInstanceFunc newInstance)
    : className_(className), parent_(parent), ownProps_(ownProps), newInstance_(newInstance)
{
    if (parent_)
        props_.assign(parent_->props_.begin(), parent_->props_.end());
    size_t inherited = props_.size();
    for (const TPropInfo& prop : ownProps_) {
        auto same = [&](const TPropInfo* other) { return SameText(other->Name, prop.Name); };
        auto it = std::find_if(props_.begin(), props_.end(), same);
        if (it == props_.end())
            props_.push_back(&prop);
        else if (static_cast<size_t>(it - props_.begin()) < inherited)
            *it = &prop;  // declared again: keeps the ancestor's place
        else
            throw EPropertyError("Duplicate property " + std::string(prop.Name) + " in " +
                                 className_);
    }

    byName_ = props_;
    std::sort(byName_.begin(), byName_.end(), [](const TPropInfo* a, const TPropInfo* b) {
        return CompareText(a->Name, b->Name) < 0;
    });
    for (const TPropInfo* prop : props_)
        if (prop->Index != kNoIndex)
            byIndex_.push_back(prop);
    std::sort(byIndex_.begin(), byIndex_.end(),
              [](const TPropInfo* a, const TPropInfo* b) { return a->Index < b->Index; });
    auto twin = std::adjacent_find(
        byIndex_.begin(), byIndex_.end(),
        [](const TPropInfo* a, const TPropInfo* b) { return a->Index == b->Index; });
    if (twin != byIndex_.end())
        throw EPropertyError("Duplicate property index " + std::to_string((*twin)->Index) + " in " +
                             className_);
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const
{
    for (const TClassInfo* info = this; info; info = info->parent_)
        if (info == &ancestor)
            return true;
    return false;
}

const TPropInfo* TClassInfo::FindProp(std::string_view name) const
{
    auto it = std::lower_bound(byName_.begin(), byName_.end(), name,
                               [](const TPropInfo* prop, std::string_view key) {
                                   return CompareText(prop->Name, key) < 0;
                               });
    return it != byName_.end() && SameText((*it)->Name, name) ? *it : nullptr;
}

const TPropInfo* TClassInfo::PropByIndex(int32_t index) const
{
    auto it =
        std::lower_bound(byIndex_.begin(), byIndex_.end(), index,
                         [](const TPropInfo* prop, int32_t key) { return prop->Index < key; });
    return it != byIndex_.end() && (*it)->Index == index ? *it : nullptr;
}

std::unique_ptr<TPersistent> TClassInfo::NewInstance() const
{
    return std::unique_ptr<TPersistent>(newInstance_ ? newInstance_() : nullptr);
}

// --- TPersistent ------------------------------------------------------------------------------

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo info("TPersistent", nullptr, {}, nullptr);
    return info;
}

void TPersistent::Assign(const TPersistent* source)
{
    if (source == nullptr)
        throw EConvertError("Cannot assign a nil to a " + ClassName());
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const
{
    throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                        (dest ? dest->ClassName() : std::string("nil")));
}

void TPersistent::DefineProperties(TFiler&)
{
}

TPropValue TPersistent::GetIndexedProp(const TPropInfo& prop) const
{
    throw EPropertyError("Property " + std::string(prop.Name) + " cannot be read");
}

void TPersistent::SetIndexedProp(const TPropInfo& prop, const TPropValue&)
{
    throw EPropertyError("Property " + std::string(prop.Name) + " cannot be written");
}

// --- access -----------------------------------------------------------------------------------

const TPropInfo* GetPropInfo(const TPersistent& instance, std::string_view name)
{
    return instance.ClassInfo().FindProp(name);
}

const TPropInfo& GetPropInfoByIndex(const TPersistent& instance, int32_t index)
{
    if (const TPropInfo* prop = instance.ClassInfo().PropByIndex(index))
        return *prop;
    throw EPropertyError("Property index " + std::to_string(index) + " does not exist in " +
                         instance.ClassName());
}

TPropValue GetPropValue(const TPersistent& instance, const TPropInfo& prop)
{
    return prop.Getter(instance, prop);
}

void SetPropValue(TPersistent& instance, const TPropInfo& prop, const TPropValue& value)
{
    if (prop.Setter == nullptr)
        throw EPropertyError("Property " + std::string(prop.Name) + " is read-only");
    prop.Setter(instance, prop, value);
}

int64_t GetOrdProp(const TPersistent& instance, const TPropInfo& prop)
{
    if (!IsOrdinal(prop.Kind))
        RaiseInvalidType(prop);
    return detail::FromPropValue<int64_t>(prop, GetPropValue(instance, prop));
}

void SetOrdProp(TPersistent& instance, const TPropInfo& prop, int64_t value)
{
    if (!IsOrdinal(prop.Kind))
        RaiseInvalidType(prop);
    SetPropValue(instance, prop, value);
}

double GetFloatProp(const TPersistent& instance, const TPropInfo& prop)
{
    RequireKind(prop, {pkFloat});
    return detail::FromPropValue<double>(prop, GetPropValue(instance, prop));
}

void SetFloatProp(TPersistent& instance, const TPropInfo& prop, double value)
{
    RequireKind(prop, {pkFloat});
    SetPropValue(instance, prop, value);
}

std::string GetStrProp(const TPersistent& instance, const TPropInfo& prop)
{
    RequireKind(prop, {pkString, pkWideString});
    TPropValue value = GetPropValue(instance, prop);
    if (prop.Kind == pkWideString)
        return WideToAnsi(detail::FromPropValue<std::wstring>(prop, value));
    return detail::FromPropValue<std::string>(prop, value);
}

void SetStrProp(TPersistent& instance, const TPropInfo& prop, const std::string& value)
{
    RequireKind(prop, {pkString, pkWideString});
    if (prop.Kind == pkWideString)
        SetPropValue(instance, prop, AnsiToWide(value));
    else
        SetPropValue(instance, prop, value);
}

std::wstring GetWideStrProp(const TPersistent& instance, const TPropInfo& prop)
{
    RequireKind(prop, {pkString, pkWideString});
    TPropValue value = GetPropValue(instance, prop);
    if (prop.Kind == pkString)
        return AnsiToWide(detail::FromPropValue<std::string>(prop, value));
    return detail::FromPropValue<std::wstring>(prop, value);
}

void SetWideStrProp(TPersistent& instance, const TPropInfo& prop, const std::wstring& value)
{
    RequireKind(prop, {pkString, pkWideString});
    if (prop.Kind == pkString)
        SetPropValue(instance, prop, WideToAnsi(value));
    else
        SetPropValue(instance, prop, value);
}

TPersistent* GetObjectProp(const TPersistent& instance, const TPropInfo& prop)
{
    RequireKind(prop, {pkClass});
    return detail::FromPropValue<TPersistent*>(prop, GetPropValue(instance, prop));
}

void SetObjectProp(TPersistent& instance, const TPropInfo& prop, TPersistent* value)
{
    RequireKind(prop, {pkClass});
    if (value != nullptr && prop.PropClass != nullptr && !value->InheritsFrom(prop.PropClass()))
        throw EPropertyConvertError("Invalid property value");
    SetPropValue(instance, prop, value);
}

std::string GetEnumProp(const TPersistent& instance, const TPropInfo& prop)
{
    RequireKind(prop, {pkBoolean, pkEnumeration});
    return GetEnumName(*prop.EnumInfo, GetOrdProp(instance, prop));
}

void SetEnumProp(TPersistent& instance, const TPropInfo& prop, std::string_view name)
{
    RequireKind(prop, {pkBoolean, pkEnumeration});
    int value = GetEnumValue(*prop.EnumInfo, name);
    if (value < 0)
        RaiseInvalidElement(name);
    SetOrdProp(instance, prop, value);
}

std::string GetSetProp(const TPersistent& instance, const TPropInfo& prop, bool brackets)
{
    RequireKind(prop, {pkSet});
    return SetToString(*prop.EnumInfo, static_cast<uint32_t>(GetOrdProp(instance, prop)), brackets);
}

void SetSetProp(TPersistent& instance, const TPropInfo& prop, std::string_view text)
{
    RequireKind(prop, {pkSet});
    SetOrdProp(instance, prop, StringToSet(*prop.EnumInfo, text));
}

bool IsStoredProp(const TPersistent& instance, const TPropInfo& prop)
{
    return prop.StoredProc ? prop.StoredProc(instance, prop) : prop.StoredValue;
}

bool IsDefaultPropValue(const TPersistent& instance, const TPropInfo& prop)
{
    switch (prop.Kind) {
    case pkBoolean:
    case pkInteger:
    case pkEnumeration:
    case pkSet:
        return prop.HasDefault && GetOrdProp(instance, prop) == prop.Default;
    case pkInt64:
        return GetOrdProp(instance, prop) == 0;
    case pkFloat:
        return GetFloatProp(instance, prop) == 0;
    case pkString:
        return GetStrProp(instance, prop).empty();
    case pkWideString:
        return GetWideStrProp(instance, prop).empty();
    case pkClass:
        return false;
    }
    return false;
}

std::string GetEnumName(const TEnumInfo& info, int64_t value)
{
    if (value < 0 || static_cast<uint64_t>(value) >= info.Names.size())
        return {};
    return info.Names[static_cast<size_t>(value)];
}

int GetEnumValue(const TEnumInfo& info, std::string_view name)
{
    for (size_t i = 0; i < info.Names.size(); ++i)
        if (SameText(info.Names[i], name))
            return static_cast<int>(i);
    return -1;
}

std::string SetToString(const TEnumInfo& elements, uint32_t value, bool brackets)
{
    std::string result;
    for (size_t i = 0; i < elements.Names.size() && i < 32; ++i) {
        if (value & (uint32_t(1) << i)) {
            if (!result.empty())
                result += ',';
            result += elements.Names[i];
        }
    }
    return brackets ? "[" + result + "]" : result;
}

uint32_t StringToSet(const TEnumInfo& elements, std::string_view text)
{
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ')
            s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    };
    text = trim(text);
    if (!text.empty() && text.front() == '[' && text.back() == ']')
        text = trim(text.substr(1, text.size() - 2));
    uint32_t result = 0;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view name = trim(text.substr(0, comma));
        int value = GetEnumValue(elements, name);
        if (value < 0 || value >= 32)
            RaiseInvalidElement(name);
        result |= uint32_t(1) << value;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return result;
}

}  // namespace rt
