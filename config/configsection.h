// Configuration sections: a class whose published, indexed properties are the settings. The
// property name is the value name in the store, the declared default is what a read gives when
// nothing is stored, and the property kind selects the typed read and write of the storage the
// section owns. A store never holds a value equal to its default: writing the default deletes
// the value. Nothing is cached: every read goes to the storage.
// docs/config-sections.md shows how to declare a section.
#pragma once

#include "config/storages/configstorage.h"
#include "foundation/encoders/encoders.h"
#include "runtime/lists/collection.h"
#include "runtime/persistence/typinfo.h"
#include "runtime/streams/stream.h"
#include "runtime/variants/variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TBaseConfigSection : public rt::TPersistent {
    RT_PUBLISHED

protected:
    // Registers the section's string defaults (RegisterStringDefault). Runs once, before the
    // first access to a setting, so that it reaches the override of the actual class.
    virtual void InitDefaults() {}

public:
    // Takes ownership of the storage (and so of the decorator stack under it); it must not be nil.
    explicit TBaseConfigSection(std::unique_ptr<TBaseConfigStorageEx> storage);
    ~TBaseConfigSection() override;
    TBaseConfigSection(const TBaseConfigSection&) = delete;
    TBaseConfigSection& operator=(const TBaseConfigSection&) = delete;

    // One line "Name = text" CR LF per property, in property order, as 8-bit bytes; the values
    // are read through the accessors and so come from the storage.
    virtual void WriteValuesToStream(rt::TStream& stream);

    TBaseConfigStorageEx& Storage() const { return *storage_; }
    // The encoder that WriteCollectionValue runs over the streamed items (a new one per call).
    TEncoderClass EncoderClass() const { return encoderClass_; }
    void SetEncoderClass(TEncoderClass encoderClass) { encoderClass_ = encoderClass; }

    // The default of a string or wide-string setting. A name registered twice keeps its first
    // text.
    void RegisterStringDefault(const std::string& name, const std::string& text);

    // Accessors by property index.
    bool GetBooleanValue(int32_t index) const;
    void SetBooleanValue(int32_t index, bool value);
    int32_t GetIntegerValue(int32_t index) const;
    void SetIntegerValue(int32_t index, int32_t value);
    double GetDoubleValue(int32_t index) const;
    void SetDoubleValue(int32_t index, double value);
    std::string GetStringValue(int32_t index) const;
    void SetStringValue(int32_t index, const std::string& value);
    std::wstring GetWideStringValue(int32_t index) const;
    void SetWideStringValue(int32_t index, const std::wstring& value);

    // Values by name, outside the published properties.
    bool ReadBinaryValue(const std::string& name, rt::TMemoryStream& stream);
    bool WriteBinaryValue(const std::string& name, rt::TMemoryStream* stream);
    // Streams the collection's items, encodes them with a new encoder of EncoderClass and writes
    // the result as a binary value. Without an encoder class it raises EInvalidOperation.
    bool WriteCollectionValue(const std::string& name, rt::TCollection& collection);
    std::wstring ReadWideStringValue(const std::string& name, const std::wstring& defaultValue);
    void DeleteValue(const std::string& name);
    // False unless the storage is a policy storage that reports the name as set by policy.
    bool IsPolicyValueDefined(const std::string& name);
    // The property of that name (ignoring case): an Integer gives an integer variant, a string
    // or wide string a string variant; other kinds and unknown names give an empty variant.
    rt::Variant GetValueAsVariant(const std::string& name) const;

protected:
    rt::TPropValue GetIndexedProp(const rt::TPropInfo& prop) const override;
    void SetIndexedProp(const rt::TPropInfo& prop, const rt::TPropValue& value) override;

private:
    struct TNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    void EnsureDefaults() const;
    const std::wstring* FindStringDefault(const std::string& name) const;

    bool ReadBoolean(const rt::TPropInfo& prop) const;
    void WriteBoolean(const rt::TPropInfo& prop, bool value);
    int32_t ReadInteger(const rt::TPropInfo& prop) const;
    void WriteInteger(const rt::TPropInfo& prop, int32_t value);
    double ReadDouble(const rt::TPropInfo& prop) const;
    void WriteDouble(const rt::TPropInfo& prop, double value);
    std::string ReadString(const rt::TPropInfo& prop) const;
    void WriteString(const rt::TPropInfo& prop, const std::string& value);
    std::wstring ReadWideString(const rt::TPropInfo& prop) const;
    void WriteWideString(const rt::TPropInfo& prop, const std::wstring& value);

    TEncoderClass encoderClass_ = nullptr;
    std::unique_ptr<TBaseConfigStorageEx> storage_;
    // Registered string defaults: name -> position of its text.
    std::map<std::string, size_t, TNameLess> stringDefaultNames_;
    std::vector<std::wstring> stringDefaultTexts_;
    mutable std::once_flag defaultsInitialized_;
};

// A section whose storage may be a policy storage.
class TGPOConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
};
