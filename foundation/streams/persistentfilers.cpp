#include "foundation/streams/persistentfilers.h"

#include "runtime/persistence/classes.h"

#include <vector>

using namespace rt;

RT_PUBLISH(TStreamingPersistent, TPersistent)
RT_PUBLISH(TPersistentEx, TPersistent)

namespace {

const char* const kInvalidValue = "Invalid property value";

// Hands a sub-object's defined properties to the writer under the sub-object's path, the way
// its published properties are named.
class TPathFiler : public TFiler {
public:
    TPathFiler(TWriter& writer, std::string path)
        : TFiler(writer.Stream()), writer_(writer), path_(std::move(path))
    {
    }

    void DefineProperty(const std::string& name, const TReaderProc& readData,
                        const TWriterProc& writeData, bool hasData) override
    {
        writer_.DefineProperty(path_ + name, readData, writeData, hasData);
    }
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override
    {
        writer_.DefineBinaryProperty(path_ + name, readData, writeData, hasData);
    }

private:
    TWriter& writer_;
    std::string path_;
};

// Steps over the value of a property that cannot be read, so the stream stays in step.
[[noreturn]] void SkipAndRaise(TReader& reader, const std::string& message)
{
    reader.SkipValue();
    throw EReadError(message);
}

std::vector<std::string> SetElementNames(const TEnumInfo& elements, uint32_t value)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < elements.Names.size() && i < 32; ++i)
        if (value & (uint32_t(1) << i))
            names.emplace_back(elements.Names[i]);
    return names;
}

} // namespace

// --- TPersistentWriter ------------------------------------------------------------------------

void TPersistentWriter::WritePersistent(TPersistent& instance)
{
    if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
        WriteCollectionItems(*collection);
        collection->DefineProperties(*this);
        return;
    }
    WriteListBegin();
    WriteProperties(instance, {});
    WriteListEnd();
}

void TPersistentWriter::WriteProperties(TPersistent& instance, const std::string& path)
{
    for (const TPropInfo* prop : instance.ClassInfo().Props())
        if (IsStoredProp(instance, *prop))
            WriteProperty(instance, *prop, path);
    if (path.empty()) {
        instance.DefineProperties(*this);
    } else {
        TPathFiler filer(*this, path);
        instance.DefineProperties(filer);
    }
}

void TPersistentWriter::WriteProperty(TPersistent& instance, const TPropInfo& prop,
                                      const std::string& path)
{
    const std::string name = path + prop.Name;
    if (prop.Kind == pkClass) {
        TPersistent* value = GetObjectProp(instance, prop);
        if (!value)
            return;
        WriteProperties(*value, name + ".");
        if (auto* collection = dynamic_cast<TCollection*>(value)) {
            WritePropName(name);
            WriteCollectionItems(*collection);
        }
        return;
    }
    if (prop.IsReadOnly() || IsDefaultPropValue(instance, prop))
        return;

    WritePropName(name);
    switch (prop.Kind) {
    case pkBoolean:
        WriteBoolean(GetOrdProp(instance, prop) != 0);
        break;
    case pkInteger:
    case pkInt64:
        WriteInteger(GetOrdProp(instance, prop));
        break;
    case pkEnumeration:
        WriteIdent(GetEnumName(*prop.EnumInfo, GetOrdProp(instance, prop)));
        break;
    case pkSet:
        WriteSet(
            SetElementNames(*prop.EnumInfo, static_cast<uint32_t>(GetOrdProp(instance, prop))));
        break;
    case pkFloat: {
        double value = GetFloatProp(instance, prop);
        switch (prop.FloatType) {
        case ftSingle:
            WriteSingle(static_cast<float>(value));
            break;
        case ftCurr:
            WriteCurrency(value);
            break;
        case ftDateTime:
            WriteDate(value);
            break;
        case ftDouble:
        case ftExtended:
            WriteFloat(value);
            break;
        }
        break;
    }
    case pkString:
        WriteString(GetStrProp(instance, prop));
        break;
    case pkWideString:
        WriteWideString(GetWideStrProp(instance, prop));
        break;
    case pkClass:
        break; // handled above
    }
}

void TPersistentWriter::WriteCollectionItems(TCollection& collection)
{
    WriteCollection(collection.Count(),
                    [&](int32_t index) { WriteProperties(*collection.Items(index), {}); });
}

// --- TPersistentReader ------------------------------------------------------------------------

void TPersistentReader::ReadPersistent(TPersistent& instance)
{
    // Objects that read sub-objects (composite filters) come back here through a reader of their
    // own on the same thread; a crafted stream must not nest them until the stack runs out.
    static thread_local int depth = 0;
    if (depth >= kMaxNesting)
        throw EReadError("Objects nested too deeply");
    struct TDepth {
        TDepth() { ++depth; }
        ~TDepth() { --depth; }
    } level;

    if (auto* collection = dynamic_cast<TCollection*>(&instance)) {
        ReadCollectionItems(*collection);
        return;
    }
    ReadListBegin();
    while (!EndOfList())
        ReadProperty(instance);
    ReadListEnd();
}

void TPersistentReader::ReadProperty(TPersistent& instance)
{
    const std::string path = ReadPropName();

    // "A.B.C": A and B name persistent sub-objects, C the property of the last one.
    TPersistent* target = &instance;
    size_t start = 0;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', start)) {
        std::string part = path.substr(start, dot - start);
        const TPropInfo* prop = GetPropInfo(*target, part);
        if (!prop)
            SkipAndRaise(*this, "Property " + part + " does not exist");
        TPersistent* next = prop->Kind == pkClass ? GetObjectProp(*target, *prop) : nullptr;
        if (!next)
            SkipAndRaise(*this, "Invalid property path");
        target = next;
        start = dot + 1;
    }
    const std::string name = path.substr(start);
    if (name.empty())
        SkipAndRaise(*this, "Invalid property path");

    if (const TPropInfo* prop = GetPropInfo(*target, name)) {
        ReadPropValue(*target, *prop);
        return;
    }
    SetPropName(name);
    target->DefineProperties(*this);
    if (!PropName().empty()) {
        SetPropName({});
        SkipAndRaise(*this, "Property " + name + " does not exist");
    }
}

void TPersistentReader::ReadPropValue(TPersistent& instance, const TPropInfo& prop)
{
    if (prop.Kind == pkClass) {
        ReadObjectValue(instance, prop);
        return;
    }
    if (prop.IsReadOnly())
        SkipAndRaise(*this, "Property " + std::string(prop.Name) + " is read-only");
    switch (prop.Kind) {
    case pkBoolean:
    case pkEnumeration: {
        int value = GetEnumValue(*prop.EnumInfo, ReadIdent());
        if (value < 0)
            throw EReadError(kInvalidValue);
        SetOrdProp(instance, prop, value);
        break;
    }
    case pkInteger:
        SetOrdProp(instance, prop, ReadInteger());
        break;
    case pkInt64:
        SetOrdProp(instance, prop, ReadInt64());
        break;
    case pkSet: {
        uint32_t value = 0;
        for (const std::string& element : ReadSet()) {
            int bit = GetEnumValue(*prop.EnumInfo, element);
            if (bit < 0 || bit >= 32)
                throw EReadError(kInvalidValue);
            value |= uint32_t(1) << bit;
        }
        SetOrdProp(instance, prop, value);
        break;
    }
    case pkFloat:
        switch (prop.FloatType) {
        case ftSingle:
            SetFloatProp(instance, prop, ReadSingle());
            break;
        case ftCurr:
            SetFloatProp(instance, prop, ReadCurrency());
            break;
        case ftDateTime:
            SetFloatProp(instance, prop, ReadDate());
            break;
        case ftDouble:
        case ftExtended:
            SetFloatProp(instance, prop, ReadFloat());
            break;
        }
        break;
    case pkString:
        SetStrProp(instance, prop, ReadString());
        break;
    case pkWideString:
        SetWideStrProp(instance, prop, ReadWideString());
        break;
    case pkClass:
        break; // handled above
    }
}

void TPersistentReader::ReadObjectValue(TPersistent& instance, const TPropInfo& prop)
{
    switch (NextValue()) {
    case vaCollection:
        if (auto* collection = dynamic_cast<TCollection*>(GetObjectProp(instance, prop))) {
            ReadCollectionItems(*collection);
            return;
        }
        break;
    case vaNil:
        ReadValue();
        SetObjectProp(instance, prop, nullptr);
        return;
    default:
        break;
    }
    SkipAndRaise(*this, kInvalidValue);
}

void TPersistentReader::ReadCollectionItems(TCollection& collection)
{
    ReadCollection([&](int32_t index) {
        if (index == 0)
            collection.Clear();
        TCollectionItem* item = collection.Add();
        while (!EndOfList())
            ReadProperty(*item);
    });
}

// --- one object on a stream -------------------------------------------------------------------

void SavePersistentToStream(TPersistent& instance, TStream& stream)
{
    TPersistentWriter writer(stream);
    writer.WritePersistent(instance);
}

void LoadPersistentFromStream(TPersistent& instance, TStream& stream, bool rewind)
{
    if (rewind)
        stream.SetPosition(0);
    TPersistentReader reader(stream);
    reader.ReadPersistent(instance);
}

void WriteObjectToStream(TPersistent& instance, TStream& stream)
{
    TPersistentWriter writer(stream);
    writer.WriteString(instance.ClassName());
    writer.WritePersistent(instance);
}

std::unique_ptr<TPersistent> ReadObjectFromStream(TStream& stream, const TObjectFactory& factory)
{
    TPersistentReader reader(stream);
    const TClassInfo& cls = FindClass(reader.ReadString());

    std::unique_ptr<TPersistent> instance;
    bool virtualConstructor = cls.InheritsFrom(TPersistentEx::StaticClassInfo()) ||
                              cls.InheritsFrom(TStreamingPersistent::StaticClassInfo());
    if (!virtualConstructor && factory)
        instance = factory(cls);
    if (!instance)
        instance = cls.NewInstance();
    if (!instance)
        throw EReadError("Cannot create an instance of " + cls.ClassName());
    reader.ReadPersistent(*instance);
    return instance;
}

// --- cloning ----------------------------------------------------------------------------------

std::unique_ptr<TMemoryStream> CloneByStreaming(TStream* source)
{
    if (!source)
        return nullptr;
    auto copy = std::make_unique<TMemoryStream>();
    copy->LoadFromStream(*source);
    copy->SetPosition(0);
    return copy;
}

std::unique_ptr<TPersistent> CloneByStreaming(TPersistent* source)
{
    if (!source)
        return nullptr;
    TMemoryStream scratch;
    WriteObjectToStream(*source, scratch);
    scratch.SetPosition(0);
    return ReadObjectFromStream(scratch);
}
