#include "config/configsection.h"

#include "foundation/streams/persistentfilers.h"
#include "foundation/core/stringtools.h"
#include "runtime/text/sysutils.h"

#include <variant>

RT_PUBLISH(TBaseConfigSection, rt::TPersistent)
RT_PUBLISH(TGPOConfigSection, TBaseConfigSection)

bool TBaseConfigSection::TNameLess::operator()(const std::string& a, const std::string& b) const
{
    return rt::CompareText(a, b) < 0;
}

TBaseConfigSection::TBaseConfigSection(std::unique_ptr<TBaseConfigStorageEx> storage)
    : storage_(std::move(storage))
{
    if (!storage_)
        throw rt::EInvalidPointer("A configuration section needs a storage");
}

TBaseConfigSection::~TBaseConfigSection() = default;

void TBaseConfigSection::EnsureDefaults() const
{
    // The constructor cannot reach the descendant's InitDefaults; the first access can.
    std::call_once(defaultsInitialized_,
                   [this] { const_cast<TBaseConfigSection*>(this)->InitDefaults(); });
}

void TBaseConfigSection::RegisterStringDefault(const std::string& name, const std::string& text)
{
    if (stringDefaultNames_.contains(name))
        return;
    stringDefaultTexts_.push_back(rt::AnsiToWide(text));
    stringDefaultNames_.emplace(name, stringDefaultTexts_.size() - 1);
}

const std::wstring* TBaseConfigSection::FindStringDefault(const std::string& name) const
{
    EnsureDefaults();
    auto found = stringDefaultNames_.find(name);
    return found == stringDefaultNames_.end() ? nullptr : &stringDefaultTexts_[found->second];
}

// --- typed reads and writes -------------------------------------------------------------------

bool TBaseConfigSection::ReadBoolean(const rt::TPropInfo& prop) const
{
    bool value = false;
    if (storage_->ReadBool(prop.Name, value))
        return value;
    return prop.HasDefault && prop.Default != 0;
}

void TBaseConfigSection::WriteBoolean(const rt::TPropInfo& prop, bool value)
{
    if (value == (prop.HasDefault && prop.Default != 0))
        storage_->DeleteValue(prop.Name);
    else
        storage_->WriteBool(prop.Name, value);
}

int32_t TBaseConfigSection::ReadInteger(const rt::TPropInfo& prop) const
{
    int32_t value = 0;
    if (storage_->ReadInteger(prop.Name, value))
        return value;
    return prop.HasDefault ? static_cast<int32_t>(prop.Default) : 0;
}

void TBaseConfigSection::WriteInteger(const rt::TPropInfo& prop, int32_t value)
{
    if (value == (prop.HasDefault ? static_cast<int32_t>(prop.Default) : 0))
        storage_->DeleteValue(prop.Name);
    else
        storage_->WriteInteger(prop.Name, value);
}

double TBaseConfigSection::ReadDouble(const rt::TPropInfo& prop) const
{
    double value = 0;
    if (storage_->ReadFloat(prop.Name, value))
        return value;
    return 0;
}

void TBaseConfigSection::WriteDouble(const rt::TPropInfo& prop, double value)
{
    if (value == 0)
        storage_->DeleteValue(prop.Name);
    else
        storage_->WriteFloat(prop.Name, value);
}

std::string TBaseConfigSection::ReadString(const rt::TPropInfo& prop) const
{
    std::string value;
    if (storage_->ReadString(prop.Name, value))
        return value;
    const std::wstring* text = FindStringDefault(prop.Name);
    return text ? rt::WideToAnsi(*text) : std::string();
}

void TBaseConfigSection::WriteString(const rt::TPropInfo& prop, const std::string& value)
{
    const std::wstring* text = FindStringDefault(prop.Name);
    if (value == (text ? rt::WideToAnsi(*text) : std::string()))
        storage_->DeleteValue(prop.Name);
    else
        storage_->WriteString(prop.Name, value);
}

std::wstring TBaseConfigSection::ReadWideString(const rt::TPropInfo& prop) const
{
    std::wstring value;
    if (storage_->ReadWideString(prop.Name, value))
        return value;
    const std::wstring* text = FindStringDefault(prop.Name);
    return text ? *text : std::wstring();
}

void TBaseConfigSection::WriteWideString(const rt::TPropInfo& prop, const std::wstring& value)
{
    // Compared and written as the wide text itself: a detour through the code page would lose
    // every character outside it.
    const std::wstring* text = FindStringDefault(prop.Name);
    if (value == (text ? *text : std::wstring()))
        storage_->DeleteValue(prop.Name);
    else
        storage_->WriteWideString(prop.Name, value);
}

// --- accessors by index -----------------------------------------------------------------------

bool TBaseConfigSection::GetBooleanValue(int32_t index) const
{
    return ReadBoolean(rt::GetPropInfoByIndex(*this, index));
}

void TBaseConfigSection::SetBooleanValue(int32_t index, bool value)
{
    WriteBoolean(rt::GetPropInfoByIndex(*this, index), value);
}

int32_t TBaseConfigSection::GetIntegerValue(int32_t index) const
{
    return ReadInteger(rt::GetPropInfoByIndex(*this, index));
}

void TBaseConfigSection::SetIntegerValue(int32_t index, int32_t value)
{
    WriteInteger(rt::GetPropInfoByIndex(*this, index), value);
}

double TBaseConfigSection::GetDoubleValue(int32_t index) const
{
    return ReadDouble(rt::GetPropInfoByIndex(*this, index));
}

void TBaseConfigSection::SetDoubleValue(int32_t index, double value)
{
    WriteDouble(rt::GetPropInfoByIndex(*this, index), value);
}

std::string TBaseConfigSection::GetStringValue(int32_t index) const
{
    return ReadString(rt::GetPropInfoByIndex(*this, index));
}

void TBaseConfigSection::SetStringValue(int32_t index, const std::string& value)
{
    WriteString(rt::GetPropInfoByIndex(*this, index), value);
}

std::wstring TBaseConfigSection::GetWideStringValue(int32_t index) const
{
    return ReadWideString(rt::GetPropInfoByIndex(*this, index));
}

void TBaseConfigSection::SetWideStringValue(int32_t index, const std::wstring& value)
{
    WriteWideString(rt::GetPropInfoByIndex(*this, index), value);
}

rt::TPropValue TBaseConfigSection::GetIndexedProp(const rt::TPropInfo& prop) const
{
    switch (prop.Kind) {
    case rt::pkBoolean:
        return static_cast<int64_t>(ReadBoolean(prop));
    case rt::pkInteger:
        return static_cast<int64_t>(ReadInteger(prop));
    case rt::pkFloat:
        return ReadDouble(prop);
    case rt::pkString:
        return ReadString(prop);
    case rt::pkWideString:
        return ReadWideString(prop);
    default:
        return TPersistent::GetIndexedProp(prop);
    }
}

void TBaseConfigSection::SetIndexedProp(const rt::TPropInfo& prop, const rt::TPropValue& value)
{
    switch (prop.Kind) {
    case rt::pkBoolean:
        WriteBoolean(prop, rt::detail::FromPropValue<bool>(prop, value));
        break;
    case rt::pkInteger:
        WriteInteger(prop, rt::detail::FromPropValue<int32_t>(prop, value));
        break;
    case rt::pkFloat:
        WriteDouble(prop, rt::detail::FromPropValue<double>(prop, value));
        break;
    case rt::pkString:
        WriteString(prop, rt::detail::FromPropValue<std::string>(prop, value));
        break;
    case rt::pkWideString:
        WriteWideString(prop, rt::detail::FromPropValue<std::wstring>(prop, value));
        break;
    default:
        TPersistent::SetIndexedProp(prop, value);
    }
}

// --- values by name ---------------------------------------------------------------------------

bool TBaseConfigSection::ReadBinaryValue(const std::string& name, rt::TMemoryStream& stream)
{
    return storage_->ReadBinary(name, stream);
}

bool TBaseConfigSection::WriteBinaryValue(const std::string& name, rt::TMemoryStream* stream)
{
    return storage_->WriteBinary(name, stream);
}

bool TBaseConfigSection::WriteCollectionValue(const std::string& name, rt::TCollection& collection)
{
    if (!encoderClass_)
        throw rt::EInvalidOperation("No encoder class is set for the collection value " + name);
    rt::TMemoryStream items;
    SavePersistentToStream(collection, items);
    items.SetPosition(0);
    rt::TMemoryStream encoded;
    encoderClass_()->Encode(items, encoded);
    return WriteBinaryValue(name, &encoded);
}

std::wstring TBaseConfigSection::ReadWideStringValue(const std::string& name,
                                                     const std::wstring& defaultValue)
{
    std::wstring value;
    return storage_->ReadWideString(name, value) ? value : defaultValue;
}

void TBaseConfigSection::DeleteValue(const std::string& name)
{
    storage_->DeleteValue(name);
}

bool TBaseConfigSection::IsPolicyValueDefined(const std::string& name)
{
    auto* policy = dynamic_cast<TBaseConfigStorageGPO*>(storage_.get());
    return policy != nullptr && policy->IsPolicyValue(name);
}

rt::Variant TBaseConfigSection::GetValueAsVariant(const std::string& name) const
{
    const rt::TPropInfo* prop = ClassInfo().FindProp(name);
    if (prop == nullptr)
        return rt::Variant();
    switch (prop->Kind) {
    case rt::pkInteger:
        return rt::Variant(static_cast<int>(rt::GetOrdProp(*this, *prop)));
    case rt::pkString:
        return rt::Variant(std::get<std::string>(rt::GetPropValue(*this, *prop)));
    case rt::pkWideString:
        return rt::Variant(std::get<std::wstring>(rt::GetPropValue(*this, *prop)));
    default:
        return rt::Variant();
    }
}

// --- dump -------------------------------------------------------------------------------------

namespace {

std::string ValueText(const rt::TPersistent& section, const rt::TPropInfo& prop)
{
    switch (prop.Kind) {
    case rt::pkInteger:
    case rt::pkInt64:
        return rt::IntToStr(rt::GetOrdProp(section, prop));
    case rt::pkBoolean:
        return BoolToStr(rt::GetOrdProp(section, prop) != 0, true);
    case rt::pkEnumeration:
        return rt::GetEnumName(*prop.EnumInfo, rt::GetOrdProp(section, prop));
    case rt::pkSet:
        return rt::GetSetProp(section, prop, true);
    case rt::pkFloat:
        return rt::FloatToStr(rt::GetFloatProp(section, prop));
    case rt::pkString:
    case rt::pkWideString:
        return rt::GetStrProp(section, prop);
    default:
        return {};
    }
}

} // namespace

void TBaseConfigSection::WriteValuesToStream(rt::TStream& stream)
{
    for (const rt::TPropInfo* prop : ClassInfo().Props()) {
        const std::string line = rt::Format("%s = %s\r\n", {prop->Name, ValueText(*this, *prop)});
        stream.WriteBuffer(line.data(), static_cast<int32_t>(line.size()));
    }
}
