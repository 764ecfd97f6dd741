#include "toolbar/lib/properties/propertystream.h"

#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/stream.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <objidl.h>

#include <cstring>
#include <memory>

namespace toolbarlib {

namespace {

void WriteRaw(rt::TWriter& writer, rt::TValueType type, const void* data, int32_t count)
{
    writer.WriteValue(type);
    writer.Stream().WriteBuffer(data, count);
}

template <typename T> T ReadRaw(rt::TReader& reader)
{
    T value;
    reader.Stream().ReadBuffer(&value, sizeof value);
    return value;
}

// A length read from the stream that what is left of the stream can hold.
int32_t ReadLength(rt::TReader& reader, int64_t unitSize)
{
    const int32_t length = ReadRaw<int32_t>(reader);
    rt::TStream& stream = reader.Stream();
    if (length < 0 || length * unitSize > stream.Size() - stream.Position())
        throw rt::EReadError("Stream read error");
    return length;
}

bool WriteStream(rt::TWriter& writer, IUnknown* unknown)
{
    rt::ComPtr<IStream> stream;
    if (!rt::Supports(unknown, stream))
        return false;
    LARGE_INTEGER start{};
    rt::OleCheck(stream->Seek(start, STREAM_SEEK_SET, nullptr), "Rewinding a stream property");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ULONG read = 0;
        rt::OleCheck(stream->Read(buffer, sizeof buffer, &read), "Reading a stream property");
        if (read == 0)
            break;
        bytes.append(buffer, read);
    }
    writer.WriteIdent("IStream");
    writer.WriteInteger(static_cast<int64_t>(bytes.size()));
    writer.Stream().WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return true;
}

void WriteWide(rt::TWriter& writer, const std::wstring& text)
{
    writer.WriteValue(rt::vaWString);
    const auto count = static_cast<int32_t>(text.size());
    writer.Stream().WriteBuffer(&count, sizeof count);
    writer.Stream().WriteBuffer(text.data(), count * 2);
}

rt::Variant ReadValueToken(rt::TReader& reader)
{
    const rt::TValueType type = reader.ReadValue();
    switch (static_cast<int>(type)) {
    case rt::vaNull:
        return rt::Null();
    case rt::vaNil:
        return {};
    case rt::vaInt8:
        return rt::Variant(ReadRaw<signed char>(reader));
    case rt::vaInt16:
        return rt::Variant(ReadRaw<short>(reader));
    case rt::vaInt32:
        return rt::Variant(static_cast<int>(ReadRaw<int32_t>(reader)));
    case rt::vaInt64:
        return rt::Variant(static_cast<long long>(ReadRaw<int64_t>(reader)));
    case rt::vaSingle:
        return rt::Variant(ReadRaw<float>(reader));
    case rt::vaExtended:
        return rt::Variant(rt::ExtendedToDouble(ReadRaw<rt::TExtended80>(reader)));
    case 21: // IEEE double
        return rt::Variant(ReadRaw<double>(reader));
    case rt::vaCurrency: {
        CY amount;
        amount.int64 = ReadRaw<int64_t>(reader);
        return rt::Variant(amount);
    }
    case rt::vaDate:
        return rt::VarFromDateTime(ReadRaw<double>(reader));
    case rt::vaTrue:
        return rt::Variant(true);
    case rt::vaFalse:
        return rt::Variant(false);
    case rt::vaString: {
        const auto length = ReadRaw<uint8_t>(reader);
        std::string text(length, '\0');
        reader.Stream().ReadBuffer(text.data(), length);
        return rt::Variant(text);
    }
    case rt::vaLString: {
        std::string text(static_cast<size_t>(ReadLength(reader, 1)), '\0');
        reader.Stream().ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
        return rt::Variant(text);
    }
    case rt::vaWString: {
        std::wstring text(static_cast<size_t>(ReadLength(reader, 2)), L'\0');
        reader.Stream().ReadBuffer(text.data(), static_cast<int32_t>(text.size() * 2));
        return rt::Variant(text);
    }
    case rt::vaUTF8String: {
        std::string bytes(static_cast<size_t>(ReadLength(reader, 1)), '\0');
        reader.Stream().ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        return rt::Variant(rt::UTF8Decode(bytes));
    }
    default:
        // Custom variants in binary form (10) need a registered custom type; there are none.
        throw rt::EReadError("Stream read error");
    }
}

} // namespace

bool WritePropertyVariant(rt::TWriter& writer, const rt::Variant& value)
{
    const rt::TVarType type = value.VType();
    if (type == rt::varNull) {
        writer.WriteIdent("NullValue");
        writer.WriteString("");
        return true;
    }
    if (type == rt::varUnknown)
        return WriteStream(writer, value.AsUnknown());
    switch (type) {
    case rt::varSmallint:
    case rt::varInteger:
    case rt::varShortInt:
    case rt::varByte:
    case rt::varWord:
        writer.WriteIdent("Variant");
        writer.WriteInteger(value.AsInteger());
        return true;
    case rt::varLongWord:
    case rt::varInt64:
        writer.WriteIdent("Variant");
        writer.WriteInteger(value.AsInt64());
        return true;
    case rt::varSingle: {
        writer.WriteIdent("Variant");
        const auto single = static_cast<float>(value.AsDouble());
        WriteRaw(writer, rt::vaSingle, &single, sizeof single);
        return true;
    }
    case rt::varDouble: {
        writer.WriteIdent("Variant");
        const rt::TExtended80 extended = rt::DoubleToExtended(value.AsDouble());
        WriteRaw(writer, rt::vaExtended, extended.Bytes, sizeof extended.Bytes);
        return true;
    }
    case rt::varCurrency: {
        writer.WriteIdent("Variant");
        const int64_t amount = value.AsCurrency().int64;
        WriteRaw(writer, rt::vaCurrency, &amount, sizeof amount);
        return true;
    }
    case rt::varDate: {
        writer.WriteIdent("Variant");
        const double date = value.AsDateTime();
        WriteRaw(writer, rt::vaDate, &date, sizeof date);
        return true;
    }
    case rt::varOleStr:
        writer.WriteIdent("Variant");
        WriteWide(writer, value.AsWideString());
        return true;
    case rt::varBoolean:
        writer.WriteIdent("Variant");
        writer.WriteBoolean(value.AsBoolean());
        return true;
    case rt::varString:
        writer.WriteIdent("Variant");
        writer.WriteString(value.AsString());
        return true;
    default:
        return false;
    }
}

bool ReadPropertyVariant(rt::TReader& reader, rt::Variant& value)
{
    if (reader.ReadValue() != rt::vaIdent)
        throw rt::EReadError("Stream read error");
    const auto length = ReadRaw<uint8_t>(reader);
    std::string ident(length, '\0');
    reader.Stream().ReadBuffer(ident.data(), length);
    if (ident == "NullValue") {
        ReadValueToken(reader);
        value = rt::Null();
        return true;
    }
    if (ident == "IStream") {
        const int64_t count = reader.ReadInt64();
        if (count < 1) {
            value = rt::Variant(std::string());
            return true;
        }
        rt::TStream& source = reader.Stream();
        if (count > source.Size() - source.Position())
            throw rt::EReadError("Stream read error");
        auto memory = std::make_unique<rt::TMemoryStream>();
        memory->CopyFrom(source, count);
        memory->SetPosition(0);
        const rt::ComPtr<IStream> stream(new rt::TStreamAdapter(memory.release(), rt::soOwned));
        value = rt::Variant(static_cast<IUnknown*>(stream.Get()));
        return true;
    }
    value = ReadValueToken(reader);
    return true;
}

} // namespace toolbarlib
