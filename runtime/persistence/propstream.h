// The binary property format: values tagged with a type byte, property names as short strings,
// lists and collections with their end markers. TWriter writes it to a stream and TReader reads
// it back; the bytes are those that stored settings and object streams already hold.
#pragma once

#include "runtime/persistence/extended.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum TValueType : uint8_t {
    vaNull = 0,  // also the end of a list
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,  // 80-bit float
    vaString = 6,   // length byte + 8-bit text
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,  // int32 length + bytes
    vaSet = 11,     // element names, ended by an empty name
    vaLString = 12,  // int32 length + 8-bit text
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,  // int64 scaled by 10000
    vaDate = 17,     // double
    vaWString = 18,  // int32 character count + UTF-16
    vaInt64 = 19,
    vaUTF8String = 20,  // int32 byte count + UTF-8
};

// The 10 bytes of an 80-bit extended float as the x87 stores it (little endian: 64-bit
// mantissa with explicit integer bit, then sign and 15-bit exponent). The conversion is done
// bit by bit so that it does not depend on what long double is on a compiler.
struct TExtended80 {
    uint8_t Bytes[10];
};
// Exact: every double, denormals included, is a normal extended.
inline TExtended80 DoubleToExtended(double value)
{
    TExtended80 result;
    DoubleToExtended(value, result.Bytes);
    return result;
}
// Rounds to nearest even; too large gives infinity, too small zero or a denormal.
inline double ExtendedToDouble(const TExtended80& value)
{
    return ExtendedToDouble(value.Bytes);
}

class TReader;
class TWriter;

// Common base of the reader and the writer; TPersistent::DefineProperties talks to it.
class TFiler {
public:
    using TReaderProc = std::function<void(TReader&)>;
    using TWriterProc = std::function<void(TWriter&)>;
    using TStreamProc = std::function<void(TStream&)>;

    explicit TFiler(TStream& stream) : stream_(stream) {}
    virtual ~TFiler() = default;
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    TStream& Stream() const { return stream_; }

    // A value beyond the published properties under its own name: the writer writes the name
    // and calls writeData when hasData holds; the reader calls readData when the name is the
    // one it is looking for (see TReader::SetPropName).
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData,
                                const TWriterProc& writeData, bool hasData) = 0;
    // The same for a block of bytes, handed over as a stream (at position 0 when read).
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

protected:
    TStream& stream_;
};

// Writes straight to the stream; the stream's position always follows the last value written.
class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream) : TFiler(stream) {}

    void WriteValue(TValueType value);
    void WriteBoolean(bool value);
    // In the smallest form that holds the value: int8, int16, int32, else int64.
    void WriteInteger(int64_t value);
    void WriteFloat(double value);  // as an 80-bit extended
    void WriteSingle(float value);
    // Rounded to 4 decimals; a value outside the currency range raises EInvalidOp.
    void WriteCurrency(double value);
    void WriteDate(double value);
    // 8-bit text: up to 255 bytes as a short string, longer as a long string.
    void WriteString(std::string_view value);
    // As UTF-8 when that takes fewer bytes than UTF-16, else as UTF-16. The UTF-8 form encodes
    // every UTF-16 unit on its own (a surrogate pair as two 3-byte sequences), as stored
    // values always had it.
    void WriteWideString(std::wstring_view value);
    // False, True, nil and Null (any letter case) are written as their own value types.
    void WriteIdent(std::string_view ident);
    // A short string without a type byte; more than 255 bytes raises EWriteError.
    void WriteStr(std::string_view value);
    void WritePropName(std::string_view name) { WriteStr(name); }
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteSet(const std::vector<std::string>& elementNames);
    void WriteBinary(const void* data, int32_t count);
    // The bytes that writeData writes into a scratch stream.
    void WriteBinary(const TStreamProc& writeData);
    // The collection marker, then for each item a list holding what writeItem(index) writes
    // (its properties), then the end of the collection.
    void WriteCollection(int32_t count, const std::function<void(int32_t index)>& writeItem);

    void DefineProperty(const std::string& name, const TReaderProc& readData,
                        const TWriterProc& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;

private:
    void Write(const void* data, size_t count);
};

// Reads straight from the stream. A value of the wrong type raises EReadError
// "Invalid property value"; a stream that ends inside a value raises EReadError
// "Stream read error".
class TReader : public TFiler {
public:
    explicit TReader(TStream& stream) : TFiler(stream) {}

    TValueType ReadValue();
    // The next value type, left unread.
    TValueType NextValue();
    // Reads the value type; when it differs, skips the value it introduces and raises.
    void CheckValue(TValueType expected);
    // True when the next value type is the end of a list (left unread).
    bool EndOfList() { return NextValue() == vaNull; }
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }

    bool ReadBoolean();
    // Any of int8, int16, int32.
    int32_t ReadInteger();
    // Any integer form, int64 included.
    int64_t ReadInt64();
    // Each float reader accepts its own form or an int8/int16/int32 value.
    double ReadFloat();
    float ReadSingle();
    double ReadCurrency();
    double ReadDate();
    // Any string form; wide text converts through the system code page. A descendant may
    // change the text read (the component reader expands variables in it).
    virtual std::string ReadString();
    virtual std::wstring ReadWideString();
    // An identifier, or False, True, nil, Null for their value types.
    std::string ReadIdent();
    // A short string without a type byte.
    std::string ReadStr();
    std::string ReadPropName() { return ReadStr(); }
    // The element names of a set value.
    std::vector<std::string> ReadSet();
    std::vector<uint8_t> ReadBinary();
    // Reads the collection marker and the items: for each item an optional order value and
    // the item's list, inside which readItem(index) reads the properties up to the list's end.
    void ReadCollection(const std::function<void(int32_t index)>& readItem);
    // Skips one value of any type (nested lists and collections included).
    void SkipValue();
    // Skips a property name and its value.
    void SkipProperty();

    // The name of the property being read that no published property claimed; a
    // DefineProperty or DefineBinaryProperty with that name (ignoring case) reads the value and
    // empties it, so an object reader knows afterwards whether anything took the value.
    const std::string& PropName() const { return propName_; }
    void SetPropName(std::string name) { propName_ = std::move(name); }

    void DefineProperty(const std::string& name, const TReaderProc& readData,
                        const TWriterProc& writeData, bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;

private:
    // The texts as stored; the two forms convert into each other without going through a
    // descendant's ReadString or ReadWideString, so nothing is changed twice.
    std::string ReadStringValue();
    std::wstring ReadWideStringValue();
    void Read(void* data, size_t count);
    template <typename T> T ReadRaw()
    {
        T value;
        Read(&value, sizeof value);
        return value;
    }
    // A length field that the rest of the stream must be able to hold.
    size_t ReadLength(int64_t unitSize);
    void Unread() { stream_.Seek(int64_t(-1), soCurrent); }
    void SkipBytes(int64_t count);
    // Skips what follows a value type that opens no list.
    void SkipScalar(TValueType type);

    std::string propName_;
};

class TPersistent;

// Reads one component's published state from a stream. The runtime knows the stream format, not
// how a class's properties are set from it: the layer above brings the reader, through the hook.
class IComponentReader {
public:
    virtual ~IComponentReader() = default;
    virtual void ReadRootComponent(TPersistent& instance) = 0;
};
// Makes the reader for a stream; it reads the stream through a buffer of bufferSize bytes.
using TComponentReaderHook = std::unique_ptr<IComponentReader> (*)(TStream& stream,
                                                                   int32_t bufferSize);
void SetComponentReaderHook(TComponentReaderHook hook);
// Reads a component from the stream into instance with a reader of a 4096-byte buffer, made by
// the hook; the reader is gone before this returns. Without a hook raises EReadError.
void ReadComponent(TStream& stream, TPersistent& instance);

}  // namespace rt
