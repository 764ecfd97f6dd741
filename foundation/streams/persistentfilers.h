// Streaming of one object's published state without a component tree, the persistent bases
// whose classes can be created from a class reference, and deep copies made by streaming.
#pragma once

#include "runtime/lists/collection.h"
#include "runtime/persistence/propstream.h"
#include "runtime/persistence/typinfo.h"
#include "runtime/streams/stream.h"

#include <functional>
#include <memory>
#include <string>

// Writes an object as the binary property format holds it: a list of name-value pairs of its
// stored published properties (ancestors first) and its defined properties; a collection as the
// collection value of its items. Properties equal to their default, scalar properties without
// write access and nil object properties are left out, as a reader could not set them back or
// would set them to what a new object holds anyway. A persistent sub-object's properties are
// written under "Property.SubProperty" names.
class TPersistentWriter : public rt::TWriter {
public:
    using TWriter::TWriter;

    void WritePersistent(rt::TPersistent& instance);

private:
    void WriteProperties(rt::TPersistent& instance, const std::string& path);
    void WriteProperty(rt::TPersistent& instance, const rt::TPropInfo& prop,
                       const std::string& path);
    void WriteCollectionItems(rt::TCollection& collection);
};

// Reads what TPersistentWriter writes into an existing object. A name that neither a published
// property nor the object's DefineProperties claims raises EReadError
// "Property <name> does not exist"; a value of the wrong type raises EReadError
// "Invalid property value". An unknown name or a read-only property has its value skipped first.
// Objects read inside objects (through the readers of their defined properties) may nest
// kMaxNesting deep; a deeper one raises EReadError "Objects nested too deeply".
class TPersistentReader : public rt::TReader {
public:
    using TReader::TReader;
    static constexpr int kMaxNesting = 100;

    void ReadPersistent(rt::TPersistent& instance);

private:
    void ReadProperty(rt::TPersistent& instance);
    void ReadPropValue(rt::TPersistent& instance, const rt::TPropInfo& prop);
    void ReadObjectValue(rt::TPersistent& instance, const rt::TPropInfo& prop);
    // The collection marker and the items; the old items go only when the stream holds one.
    void ReadCollectionItems(rt::TCollection& collection);
};

// The filers write and read the stream directly, so after either call the stream's position is
// just behind the object.
void SavePersistentToStream(rt::TPersistent& instance, rt::TStream& stream);
void LoadPersistentFromStream(rt::TPersistent& instance, rt::TStream& stream, bool rewind);

// Persistent bases for classes that are created from their class alone
// (instance.ClassInfo().NewInstance(), the class's default constructor): a descendant that
// publishes its table and can be default-constructed is recreated as itself when read back.
class TStreamingPersistent : public rt::TPersistent {
    RT_PUBLISHED
public:
    TStreamingPersistent() = default;
};

class TPersistentEx : public rt::TPersistent {
    RT_PUBLISHED
public:
    TPersistentEx() = default;
};

// Creates an object of a class that is neither a TPersistentEx nor a TStreamingPersistent; nil
// lets the reader construct it itself.
using TObjectFactory = std::function<std::unique_ptr<rt::TPersistent>(const rt::TClassInfo& cls)>;

// The class name as a string value, then the object as TPersistentWriter writes it.
void WriteObjectToStream(rt::TPersistent& instance, rt::TStream& stream);
// Reads what WriteObjectToStream wrote. The class must be registered (rt::RegisterClass): an
// unknown name raises EClassNotFound "Class <name> not found".
std::unique_ptr<rt::TPersistent> ReadObjectFromStream(rt::TStream& stream,
                                                      const TObjectFactory& factory = nullptr);

// A new memory stream holding the whole of source, at position 0; nil for nil.
std::unique_ptr<rt::TMemoryStream> CloneByStreaming(rt::TStream* source);
// A new object of source's class with its published state, made by writing source to a scratch
// stream and reading it back; nil for nil.
std::unique_ptr<rt::TPersistent> CloneByStreaming(rt::TPersistent* source);
