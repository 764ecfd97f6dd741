#include "config/storages/valuetext.h"

#include "foundation/encoders/base64.h"
#include "foundation/encoders/escapers.h"

std::string WideToUtf8Text(std::wstring_view text)
{
    return TEscapeString::ConvertFromWide(CreateEscaper<TEscapeStringUnicodeToUTF8>, text);
}

std::wstring Utf8TextToWide(std::string_view text)
{
    return TEscapeString::ConvertToWide(CreateEscaper<TEscapeStringUTF8toUnicode>, text);
}

std::string StreamToBase64(rt::TStream* stream)
{
    if (stream == nullptr)
        return {};
    return Base64Encoder::TBase64Encoder::EncodeToString(*stream);
}

void Base64ToStream(std::string_view text, rt::TStream& stream)
{
    // The decoder replaces its target's content; the caller's stream only gains bytes.
    rt::TMemoryStream decoded;
    Base64Encoder::TBase64Encoder::DecodeString(text, decoded);
    decoded.SetPosition(0);
    if (decoded.Size() > 0)
        stream.CopyFrom(decoded, decoded.Size());
}
