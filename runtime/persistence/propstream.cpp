#include "runtime/text/sysutils.h"
#include "runtime/persistence/propstream.h"

#include <windows.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace rt {

namespace {

const char* const kInvalidValue = "Invalid property value";

[[noreturn]] void PropValueError()
{
    throw EReadError(kInvalidValue);
}

// Every UTF-16 unit on its own, so a lone surrogate survives the round trip.
std::string EncodeUtf8(std::wstring_view text)
{
    std::string result;
    result.reserve(text.size());
    for (wchar_t unit : text) {
        unsigned c = static_cast<unsigned>(unit);
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

// Standard UTF-8 as well as surrogates encoded one by one; a malformed byte becomes U+FFFD.
std::wstring DecodeUtf8(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    auto continuation = [&](size_t at, size_t count) {
        if (at + count > text.size())
            return false;
        for (size_t k = 0; k < count; ++k)
            if ((byte(at + k) & 0xC0) != 0x80)
                return false;
        return true;
    };
    while (i < text.size()) {
        unsigned b = byte(i);
        if (b < 0x80) {
            result += static_cast<wchar_t>(b);
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && continuation(i + 1, 1)) {
            result += static_cast<wchar_t>(((b & 0x1F) << 6) | (byte(i + 1) & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && continuation(i + 1, 2) &&
                   (b != 0xE0 || byte(i + 1) >= 0xA0)) {
            result += static_cast<wchar_t>(((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) |
                                           (byte(i + 2) & 0x3F));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && continuation(i + 1, 3)) {
            unsigned c = ((b & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) |
                         ((byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF) {
                result += L'\xFFFD';
                ++i;
                continue;
            }
            c -= 0x10000;
            result += static_cast<wchar_t>(0xD800 | (c >> 10));
            result += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
            i += 4;
        } else {
            result += L'\xFFFD';
            ++i;
        }
    }
    return result;
}

}  // namespace

// --- TWriter ----------------------------------------------------------------------------------

void TWriter::Write(const void* data, size_t count)
{
    stream_.WriteBuffer(data, static_cast<int32_t>(count));
}

void TWriter::WriteValue(TValueType value)
{
    Write(&value, 1);
}

void TWriter::WriteBoolean(bool value)
{
    WriteValue(value ? vaTrue : vaFalse);
}

void TWriter::WriteInteger(int64_t value)
{
    if (value >= INT8_MIN && value <= INT8_MAX) {
        int8_t v = static_cast<int8_t>(value);
        WriteValue(vaInt8);
        Write(&v, sizeof v);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        int16_t v = static_cast<int16_t>(value);
        WriteValue(vaInt16);
        Write(&v, sizeof v);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        int32_t v = static_cast<int32_t>(value);
        WriteValue(vaInt32);
        Write(&v, sizeof v);
    } else {
        WriteValue(vaInt64);
        Write(&value, sizeof value);
    }
}

void TWriter::WriteFloat(double value)
{
    TExtended80 extended = DoubleToExtended(value);
    WriteValue(vaExtended);
    Write(extended.Bytes, sizeof extended.Bytes);
}

void TWriter::WriteSingle(float value)
{
    WriteValue(vaSingle);
    Write(&value, sizeof value);
}

void TWriter::WriteCurrency(double value)
{
    double scaled = std::nearbyint(value * 10000.0);
    // 2^63 is the first value out of range; NaN fails the comparison as well.
    if (!(std::fabs(scaled) < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    int64_t units = static_cast<int64_t>(scaled);
    WriteValue(vaCurrency);
    Write(&units, sizeof units);
}

void TWriter::WriteDate(double value)
{
    WriteValue(vaDate);
    Write(&value, sizeof value);
}

void TWriter::WriteString(std::string_view value)
{
    if (value.size() <= 255) {
        uint8_t length = static_cast<uint8_t>(value.size());
        WriteValue(vaString);
        Write(&length, 1);
    } else {
        int32_t length = static_cast<int32_t>(value.size());
        WriteValue(vaLString);
        Write(&length, sizeof length);
    }
    Write(value.data(), value.size());
}

void TWriter::WriteWideString(std::wstring_view value)
{
    std::string utf8 = EncodeUtf8(value);
    if (utf8.size() < value.size() * 2) {
        int32_t length = static_cast<int32_t>(utf8.size());
        WriteValue(vaUTF8String);
        Write(&length, sizeof length);
        Write(utf8.data(), utf8.size());
    } else {
        int32_t length = static_cast<int32_t>(value.size());
        WriteValue(vaWString);
        Write(&length, sizeof length);
        Write(value.data(), value.size() * sizeof(wchar_t));
    }
}

void TWriter::WriteIdent(std::string_view ident)
{
    if (SameText(ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(ident, "Null"))
        WriteValue(vaNull);
    else if (SameText(ident, "nil"))
        WriteValue(vaNil);
    else {
        WriteValue(vaIdent);
        WriteStr(ident);
    }
}

void TWriter::WriteStr(std::string_view value)
{
    // A cut name would read back as another name.
    if (value.size() > 255)
        throw EWriteError("Identifier too long: " + std::string(value.substr(0, 32)) + "...");
    uint8_t length = static_cast<uint8_t>(value.size());
    Write(&length, 1);
    Write(value.data(), value.size());
}

void TWriter::WriteSet(const std::vector<std::string>& elementNames)
{
    WriteValue(vaSet);
    for (const std::string& name : elementNames)
        WriteStr(name);
    WriteStr("");
}

void TWriter::WriteBinary(const void* data, int32_t count)
{
    WriteValue(vaBinary);
    Write(&count, sizeof count);
    Write(data, static_cast<size_t>(count));
}

void TWriter::WriteBinary(const TStreamProc& writeData)
{
    TMemoryStream scratch;
    writeData(scratch);
    WriteBinary(scratch.Memory(), static_cast<int32_t>(scratch.Size()));
}

void TWriter::WriteCollection(int32_t count, const std::function<void(int32_t)>& writeItem)
{
    WriteValue(vaCollection);
    for (int32_t i = 0; i < count; ++i) {
        WriteListBegin();
        writeItem(i);
        WriteListEnd();
    }
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& name, const TReaderProc&,
                             const TWriterProc& writeData, bool hasData)
{
    if (hasData && writeData) {
        WritePropName(name);
        writeData(*this);
    }
}

void TWriter::DefineBinaryProperty(const std::string& name, const TStreamProc&,
                                   const TStreamProc& writeData, bool hasData)
{
    if (hasData && writeData) {
        WritePropName(name);
        WriteBinary(writeData);
    }
}

// --- TReader ----------------------------------------------------------------------------------

void TReader::Read(void* data, size_t count)
{
    stream_.ReadBuffer(data, static_cast<int32_t>(count));
}

size_t TReader::ReadLength(int64_t unitSize)
{
    int32_t length = ReadRaw<int32_t>();
    if (length < 0)
        PropValueError();
    // Checked before anything is allocated for it.
    if (length * unitSize > stream_.Size() - stream_.Position())
        throw EReadError("Stream read error");
    return static_cast<size_t>(length);
}

void TReader::SkipBytes(int64_t count)
{
    if (count > stream_.Size() - stream_.Position())
        throw EReadError("Stream read error");
    stream_.Seek(count, soCurrent);
}

TValueType TReader::ReadValue()
{
    return ReadRaw<TValueType>();
}

TValueType TReader::NextValue()
{
    TValueType value = ReadValue();
    Unread();
    return value;
}

void TReader::CheckValue(TValueType expected)
{
    if (ReadValue() != expected) {
        Unread();
        SkipValue();
        PropValueError();
    }
}

bool TReader::ReadBoolean()
{
    switch (ReadValue()) {
    case vaTrue:
        return true;
    case vaFalse:
        return false;
    default:
        PropValueError();
    }
}

int32_t TReader::ReadInteger()
{
    switch (ReadValue()) {
    case vaInt8:
        return ReadRaw<int8_t>();
    case vaInt16:
        return ReadRaw<int16_t>();
    case vaInt32:
        return ReadRaw<int32_t>();
    default:
        PropValueError();
    }
}

int64_t TReader::ReadInt64()
{
    if (NextValue() == vaInt64) {
        ReadValue();
        return ReadRaw<int64_t>();
    }
    return ReadInteger();
}

double TReader::ReadFloat()
{
    if (ReadValue() == vaExtended) {
        TExtended80 extended;
        Read(extended.Bytes, sizeof extended.Bytes);
        return ExtendedToDouble(extended);
    }
    Unread();
    return ReadInteger();
}

float TReader::ReadSingle()
{
    if (ReadValue() == vaSingle)
        return ReadRaw<float>();
    Unread();
    return static_cast<float>(ReadInteger());
}

double TReader::ReadCurrency()
{
    if (ReadValue() == vaCurrency)
        return static_cast<double>(ReadRaw<int64_t>()) / 10000.0;
    Unread();
    return ReadInteger();
}

double TReader::ReadDate()
{
    if (ReadValue() == vaDate)
        return ReadRaw<double>();
    Unread();
    return ReadInteger();
}

std::string TReader::ReadString()
{
    return ReadStringValue();
}

std::wstring TReader::ReadWideString()
{
    return ReadWideStringValue();
}

std::string TReader::ReadStringValue()
{
    TValueType next = NextValue();
    if (next == vaWString || next == vaUTF8String)
        return WideToAnsi(ReadWideStringValue());
    size_t length = 0;
    switch (ReadValue()) {
    case vaString:
        length = ReadRaw<uint8_t>();
        break;
    case vaLString:
        length = ReadLength(1);
        break;
    default:
        PropValueError();
    }
    std::string result(length, '\0');
    Read(result.data(), length);
    return result;
}

std::wstring TReader::ReadWideStringValue()
{
    TValueType next = NextValue();
    if (next == vaString || next == vaLString)
        return AnsiToWide(ReadStringValue());
    switch (ReadValue()) {
    case vaWString: {
        std::wstring result(ReadLength(sizeof(wchar_t)), L'\0');
        Read(result.data(), result.size() * sizeof(wchar_t));
        return result;
    }
    case vaUTF8String: {
        std::string utf8(ReadLength(1), '\0');
        Read(utf8.data(), utf8.size());
        return DecodeUtf8(utf8);
    }
    default:
        PropValueError();
    }
}

std::string TReader::ReadIdent()
{
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return "False";
    case vaTrue:
        return "True";
    case vaNil:
        return "nil";
    case vaNull:
        return "Null";
    default:
        PropValueError();
    }
}

std::string TReader::ReadStr()
{
    std::string result(ReadRaw<uint8_t>(), '\0');
    Read(result.data(), result.size());
    return result;
}

std::vector<std::string> TReader::ReadSet()
{
    CheckValue(vaSet);
    std::vector<std::string> names;
    for (std::string name = ReadStr(); !name.empty(); name = ReadStr())
        names.push_back(std::move(name));
    return names;
}

std::vector<uint8_t> TReader::ReadBinary()
{
    CheckValue(vaBinary);
    std::vector<uint8_t> data(ReadLength(1));
    Read(data.data(), data.size());
    return data;
}

void TReader::ReadCollection(const std::function<void(int32_t)>& readItem)
{
    CheckValue(vaCollection);
    for (int32_t index = 0; !EndOfList(); ++index) {
        TValueType next = NextValue();
        if (next == vaInt8 || next == vaInt16 || next == vaInt32)
            ReadInteger();  // the item's order value
        ReadListBegin();
        readItem(index);
        ReadListEnd();
    }
    ReadListEnd();
}

void TReader::SkipScalar(TValueType type)
{
    switch (type) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        break;
    case vaInt8:
        SkipBytes(1);
        break;
    case vaInt16:
        SkipBytes(2);
        break;
    case vaInt32:
    case vaSingle:
        SkipBytes(4);
        break;
    case vaExtended:
        SkipBytes(10);
        break;
    case vaInt64:
    case vaCurrency:
    case vaDate:
        SkipBytes(8);
        break;
    case vaString:
    case vaIdent:
        SkipBytes(ReadRaw<uint8_t>());
        break;
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        SkipBytes(static_cast<int64_t>(ReadLength(1)));
        break;
    case vaWString:
        SkipBytes(static_cast<int64_t>(ReadLength(2)) * 2);
        break;
    case vaSet:
        while (!ReadStr().empty()) {
        }
        break;
    default:
        PropValueError(); // not a value type of the format (lists are the caller's)
    }
}

// Without recursion: a stream can nest lists as deep as its size allows, so the open lists are
// kept on a stack of their own (one byte each) instead of the call stack.
void TReader::SkipValue()
{
    enum TOpen : uint8_t { openValues, openItems, openProperties };
    std::vector<TOpen> open;
    bool atValue = true;
    do {
        if (!atValue) {
            if (EndOfList()) {
                ReadValue();
                open.pop_back();
                continue;
            }
            if (open.back() == openItems) {
                TValueType next = NextValue();
                if (next == vaInt8 || next == vaInt16 || next == vaInt32)
                    SkipScalar(ReadValue()); // the item's order value
                ReadListBegin();
                open.push_back(openProperties);
                continue;
            }
            if (open.back() == openProperties)
                ReadPropName();
        }
        atValue = false;
        const TValueType type = ReadValue();
        if (type == vaList)
            open.push_back(openValues);
        else if (type == vaCollection)
            open.push_back(openItems);
        else
            SkipScalar(type);
    } while (!open.empty());
}

void TReader::SkipProperty()
{
    ReadPropName();
    SkipValue();
}

void TReader::DefineProperty(const std::string& name, const TReaderProc& readData,
                             const TWriterProc&, bool)
{
    if (readData && !propName_.empty() && SameText(name, propName_)) {
        readData(*this);
        propName_.clear();
    }
}

void TReader::DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                   const TStreamProc&, bool)
{
    if (readData && !propName_.empty() && SameText(name, propName_)) {
        std::vector<uint8_t> data = ReadBinary();
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
        stream.SetPosition(0);
        readData(stream);
        propName_.clear();
    }
}

// --- components ---------------------------------------------------------------------------------

namespace {
TComponentReaderHook g_componentReaderHook = nullptr;
} // namespace

void SetComponentReaderHook(TComponentReaderHook hook)
{
    g_componentReaderHook = hook;
}

void ReadComponent(TStream& stream, TPersistent& instance)
{
    if (!g_componentReaderHook)
        throw EReadError("No component reader is installed");
    std::unique_ptr<IComponentReader> reader = g_componentReaderHook(stream, 4096);
    reader->ReadRootComponent(instance);
}

}  // namespace rt
