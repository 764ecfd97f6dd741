// Character escapers: a conversion loop that walks a run of bytes unit by unit and asks one
// virtual step per unit what to write for it. Descendants override EscapeChar only; units that
// pass unchanged are copied in runs.
#pragma once

#include "foundation/lists/memorychunks.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

class TEscapeString;

// A class reference: calling it creates a new escaper of the class it names.
using TEscapeStringClass = std::unique_ptr<TEscapeString> (*)();

template <class T> std::unique_ptr<TEscapeString> CreateEscaper()
{
    static_assert(std::is_base_of_v<TEscapeString, T>);
    return std::make_unique<T>();
}

class TEscapeString {
public:
    TEscapeString();
    virtual ~TEscapeString();
    TEscapeString(const TEscapeString&) = delete;
    TEscapeString& operator=(const TEscapeString&) = delete;

    // Converts length bytes into the output buffer. Returns S_OK, or E_ABORT when abortFlag
    // (which another thread may set) was found set before a unit; the output so far stays.
    HRESULT Convert(const void* input, int32_t length,
                    const std::atomic<bool>* abortFlag = nullptr);
    std::string ConvertBytes(const void* input, int32_t length);
    std::string ConvertText(std::string_view text);

    // The output bytes as 8-bit text, or read as UCS-2 (one character per two bytes).
    std::string GetResult() const;
    std::wstring GetResultWide() const;

    // Converts with a new escaper of the given class, freed after the call. ConvertToWide reads
    // the output as UCS-2; ConvertFromWide gives the escaper the wide text's UCS-2 bytes.
    static std::string ConvertString(TEscapeStringClass escaperClass, std::string_view text);
    static std::wstring ConvertToWide(TEscapeStringClass escaperClass, std::string_view text);
    static std::string ConvertFromWide(TEscapeStringClass escaperClass, std::wstring_view text);

protected:
    virtual int InitialBufferSize() const { return 1; }
    virtual double ExpansionRatio() const { return 1.2; }
    // Converts the unit that begins at input; remaining counts the bytes left from input on.
    // On entry consumed = 1, outputLength = 1, output = nullptr. Set consumed to the input bytes
    // used and outputLength to the bytes to write; point output at them (normally the work
    // buffer from ReserveBuffer). Leaving output null with consumed == outputLength copies the
    // unit unchanged; output null otherwise writes outputLength bytes taken from input.
    virtual void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                            int32_t& outputLength, const uint8_t*& output) = 0;

    // The work buffer, at least size bytes (grown in steps of 64 bytes; earlier content is not
    // kept when it grows).
    uint8_t* ReserveBuffer(int32_t size);

    const uint8_t* InputStart() const { return inputStart_; }
    int32_t InputLength() const { return inputLength_; }
    TQPXMemoryBuffer& Output() { return output_; }

private:
    std::unique_ptr<uint8_t[]> workBuffer_;
    int32_t workBufferSize_ = 0;
    const uint8_t* inputStart_ = nullptr;
    int32_t inputLength_ = 0;
    TQPXMemoryBuffer output_;
};

// UTF-8 to UCS-2 (little-endian). A character beyond U+FFFF becomes a surrogate pair; a
// surrogate written as its own three-byte sequence passes as that unit, so pairs encoded unit by
// unit read back unchanged. Raises EConvertError "Malformed UTF-8 data detected" when the input
// ends inside a sequence.
class TEscapeStringUTF8toUnicode : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// UCS-2 (little-endian) to UTF-8, one unit at a time: a surrogate gets its own three-byte
// sequence. Raises EConvertError "Malformed UCS-2 data detected" on a lone final byte.
class TEscapeStringUnicodeToUTF8 : public TEscapeString {
protected:
    double ExpansionRatio() const override { return 1.5; }
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// Escapes bytes for a URL: letters, digits and !$&'()*+,-./:;=?@[]_ pass; every other byte
// becomes "%" and two upper-case hexadecimal digits.
class TEscapeStringURL : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};
