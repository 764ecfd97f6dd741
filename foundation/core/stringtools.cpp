#include "foundation/core/stringtools.h"

#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/streams/stringstreams.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

char AsciiLower(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameBytes(std::string_view a, std::string_view b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The part of a text before its first null character.
template <class Char> std::basic_string_view<Char> UpToNull(std::basic_string_view<Char> text)
{
    return text.substr(0, text.find(Char(0)));
}

// Block size of the replacement output, so that long texts are not reallocated per write.
constexpr int32_t kReplaceBlockSize = 65536;

void CheckReplacementTexts(size_t patterns, size_t texts)
{
    if (texts < patterns)
        throw EQPXException("ReplaceMultiple needs a new text for every old pattern");
}

} // namespace

// ---- Prefixes, counting and positions --------------------------------------------------------

bool StringStartsWith(std::string_view text, std::string_view prefix, bool IgnoreCase)
{
    return text.size() >= prefix.size() &&
           SameBytes(text.substr(0, prefix.size()), prefix, IgnoreCase);
}

bool StringEndsWith(std::string_view text, std::string_view suffix, bool IgnoreCase)
{
    return text.size() >= suffix.size() &&
           SameBytes(text.substr(text.size() - suffix.size()), suffix, IgnoreCase);
}

bool WideStringStartsWith(std::wstring_view text, std::wstring_view prefix, bool IgnoreCase)
{
    if (text.size() < prefix.size())
        return false;
    std::wstring_view head = text.substr(0, prefix.size());
    return IgnoreCase ? rt::WideCompareText(head, prefix) == 0 : head == prefix;
}

int CountChar(std::string_view text, char ch)
{
    int count = 0;
    for (char c : UpToNull(text))
        if (c == ch)
            ++count;
    return count;
}

int CountCharInPChar(const char* text, char ch)
{
    return text ? CountChar(text, ch) : 0;
}

const char* FindInPChar(const char* text, const char* sub)
{
    if (!text || !sub || *sub == '\0')
        return nullptr;
    return std::strstr(text, sub);
}

int PosFrom(std::string_view sub, std::string_view text, int start)
{
    text = UpToNull(text);
    if (sub.empty() || text.empty() || start < 1 || static_cast<size_t>(start) > text.size())
        return 0;
    size_t found = text.find(sub, static_cast<size_t>(start - 1));
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

int WidePosFrom(std::wstring_view sub, std::wstring_view text, int skip)
{
    if (skip < 0)
        skip = 0;
    if (sub.empty() || static_cast<size_t>(skip) + 1 > text.size())
        return 0;
    size_t found = text.find(sub, static_cast<size_t>(skip));
    return found == std::wstring_view::npos ? 0 : static_cast<int>(found) + 1;
}

TCharSet MakeCharSet(std::string_view chars)
{
    TCharSet set;
    for (char c : chars)
        set.set(static_cast<unsigned char>(c));
    return set;
}

int PosOfCharInSet(std::string_view text, const TCharSet& set)
{
    text = UpToNull(text);
    for (size_t i = 0; i < text.size(); ++i)
        if (set.test(static_cast<unsigned char>(text[i])))
            return static_cast<int>(i) + 1;
    return 0;
}

// ---- Multi-pattern replacement ---------------------------------------------------------------

std::string ReplaceMultiple(std::string_view text, const std::vector<std::string>& oldPatterns,
                            const std::vector<std::string>& newTexts)
{
    CheckReplacementTexts(oldPatterns.size(), newTexts.size());
    // Only positions that hold the first character of some pattern are tried.
    TCharSet firstChars;
    for (const std::string& pattern : oldPatterns)
        if (!pattern.empty())
            firstChars.set(static_cast<unsigned char>(pattern[0]));

    TQPXBufferedStringStream output({}, kReplaceBlockSize);
    auto write = [&](std::string_view part) {
        output.Write(part.data(), static_cast<int32_t>(part.size()));
    };
    size_t copyStart = 0, scan = 0;
    while (scan < text.size()) {
        bool matched = false;
        if (firstChars.test(static_cast<unsigned char>(text[scan]))) {
            for (size_t i = 0; i < oldPatterns.size(); ++i) {
                const std::string& pattern = oldPatterns[i];
                if (pattern.empty() || text.compare(scan, pattern.size(), pattern) != 0)
                    continue;
                write(text.substr(copyStart, scan - copyStart));
                write(newTexts[i]);
                scan += pattern.size();
                copyStart = scan;
                matched = true;
                break;
            }
        }
        if (!matched)
            ++scan;
    }
    write(text.substr(copyStart));
    return output.DataString();
}

std::wstring WideReplaceMultiple(std::wstring_view text,
                                 const std::vector<std::wstring>& oldPatterns,
                                 const std::vector<std::wstring>& newTexts, bool CaseSensitive)
{
    CheckReplacementTexts(oldPatterns.size(), newTexts.size());
    auto isFirstChar = [&](wchar_t ch) {
        for (const std::wstring& pattern : oldPatterns)
            if (!pattern.empty() && pattern[0] == ch)
                return true;
        return false;
    };
    auto matches = [&](size_t at, const std::wstring& pattern) {
        std::wstring_view candidate = text.substr(at, pattern.size());
        return CaseSensitive ? candidate == pattern : rt::WideCompareText(candidate, pattern) == 0;
    };

    TQPXWideStringStream output({}, kReplaceBlockSize);
    auto write = [&](std::wstring_view part) {
        if (!part.empty())
            output.WriteString(std::wstring(part));
    };
    size_t copyStart = 0, scan = 0;
    while (scan < text.size()) {
        bool matched = false;
        if (isFirstChar(text[scan])) {
            for (size_t i = 0; i < oldPatterns.size(); ++i) {
                const std::wstring& pattern = oldPatterns[i];
                if (pattern.empty() || !matches(scan, pattern))
                    continue;
                write(text.substr(copyStart, scan - copyStart));
                write(newTexts[i]);
                scan += pattern.size();
                copyStart = scan;
                matched = true;
                break;
            }
        }
        if (!matched)
            ++scan;
    }
    write(text.substr(copyStart));
    return output.DataString();
}

// ---- Command-line tokens ---------------------------------------------------------------------

const char* GetNextCommandLineToken(const char* p, std::string& token)
{
    token.clear();
    if (!p)
        return p;
    auto byte = [](const char* at) { return static_cast<unsigned char>(*at); };
    for (;;) {
        while (byte(p) >= 1 && byte(p) <= 32)
            ++p;
        if (p[0] == '"' && p[1] == '"') {
            p += 2;
            continue;
        }
        break;
    }
    bool quoted = false;
    while (*p != '\0') {
        if (!quoted && byte(p) <= 32)
            break;
        if (*p == '"') {
            quoted = !quoted;
            ++p;
        } else if (IsDBCSLeadByte(byte(p)) && p[1] != '\0') {
            token.append(p, 2);
            p += 2;
        } else {
            token += *p++;
        }
    }
    return p;
}

int CountCommandLineTokens(std::string_view commandLine)
{
    const std::string text(commandLine);
    std::string token;
    int count = 0;
    for (const char* p = GetNextCommandLineToken(text.c_str(), token); !token.empty();
         p = GetNextCommandLineToken(p, token))
        ++count;
    return count;
}

std::string GetCommandLineToken(std::string_view commandLine, int index)
{
    if (index < 0)
        return {};
    const std::string text(commandLine);
    std::string token;
    const char* p = text.c_str();
    for (int i = 0; i <= index; ++i) {
        p = GetNextCommandLineToken(p, token);
        if (token.empty())
            break;
    }
    return token;
}

// ---- Lists of texts ----------------------------------------------------------------------------

void SplitStringToList(std::string_view text, char delimiter, rt::TStrings& list)
{
    text = UpToNull(text);
    list.SetCapacity(list.Count() + CountChar(text, delimiter) + 1);
    size_t start = 0;
    for (;;) {
        size_t end = text.find(delimiter, start);
        if (end == std::string_view::npos) {
            list.Add(std::string(text.substr(start)));
            return;
        }
        list.Add(std::string(text.substr(start, end - start)));
        start = end + 1;
    }
}

std::string JoinStringList(const rt::TStrings& list, std::string_view separator)
{
    std::string result;
    for (int i = 0; i < list.Count(); ++i) {
        if (i > 0)
            result += separator;
        result += list.Strings(i);
    }
    return result;
}

// ---- Numbers -----------------------------------------------------------------------------------

double VersionPartsToFloat(int32_t a, int32_t b)
{
    double scale = 1;
    for (int64_t rest = b < 0 ? -int64_t(b) : b; rest != 0; rest /= 10)
        scale *= 10;
    // One division of whole numbers rounds once: 6 and 12 give exactly the double nearest 6.12.
    return (a * scale + b) / scale;
}

int32_t AlignValue(int32_t value, int32_t alignment, int direction)
{
    return static_cast<int32_t>(AlignValue64(value, alignment, direction));
}

int64_t AlignValue64(int64_t value, int64_t alignment, int direction)
{
    if (alignment == 0)
        return value;
    int64_t remainder = alignment == -1 ? 0 : value % alignment;
    int64_t result = value - remainder;
    if (direction == 1 && remainder != 0)
        result =
            static_cast<int64_t>(static_cast<uint64_t>(result) + static_cast<uint64_t>(alignment));
    return result;
}

// ---- Operating-system names ------------------------------------------------------------------

std::string GetSuiteMaskNames(uint16_t suiteMask)
{
    static const struct {
        uint16_t bit;
        const char* name;
    } names[] = {
        {1, "VER_SUITE_SMALLBUSINESS"}, {2, "VER_SUITE_ENTERPRISE"},
        {4, "VER_SUITE_BACKOFFICE"},    {8, "VER_SUITE_COMMUNICATIONS"},
        {16, "VER_SUITE_TERMINAL"},     {64, "VER_SUITE_EMBEDDEDNT"},
        {128, "VER_SUITE_DATACENTER"},  {256, "VER_SUITE_SINGLEUSERTS"},
        {512, "VER_SUITE_PERSONAL"},
    };
    std::string result;
    for (const auto& entry : names) {
        if ((suiteMask & entry.bit) == 0)
            continue;
        if (!result.empty())
            result += ", ";
        result += entry.name;
    }
    return result;
}

std::string GetProductTypeName(uint8_t productType)
{
    switch (productType) {
    case 1:
        return "VER_NT_WORKSTATION";
    case 2:
        return "VER_NT_DOMAIN_CONTROLLER";
    case 3:
        return "VER_NT_SERVER";
    }
    return {};
}

// ---- Binary search -----------------------------------------------------------------------------

namespace {

template <class Key, class Compare>
int BinarySearch(const Key& key, int low, int high, const Compare& compare, bool findFirst,
                 bool returnInsertionPoint)
{
    int result = low - 1;
    while (low <= high) {
        int mid = static_cast<int>((int64_t(low) + high) / 2);
        int c = compare(mid, key);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                result = mid;
                if (!findFirst)
                    low = mid;
            }
        }
    }
    return returnInsertionPoint ? low : result;
}

} // namespace

int BinarySearchByKey(const void* key, int low, int high, const TBinarySearchKeyCompare& compare,
                      bool FindFirst, bool ReturnInsertionPoint)
{
    return BinarySearch(key, low, high, compare, FindFirst, ReturnInsertionPoint);
}

int BinarySearchByInteger(int32_t key, int low, int high,
                          const TBinarySearchIntegerCompare& compare, bool FindFirst,
                          bool ReturnInsertionPoint)
{
    return BinarySearch(key, low, high, compare, FindFirst, ReturnInsertionPoint);
}

int BinarySearchByString(const std::string& key, int low, int high,
                         const TBinarySearchStringCompare& compare, bool FindFirst,
                         bool ReturnInsertionPoint)
{
    return BinarySearch(key, low, high, compare, FindFirst, ReturnInsertionPoint);
}

// ---- Boolean texts -----------------------------------------------------------------------------

// Function-local statics: filled once on first use even when threads race, freed at exit.
const std::vector<std::string>& TrueBoolTexts()
{
    static const std::vector<std::string> texts{"True"};
    return texts;
}

const std::vector<std::string>& FalseBoolTexts()
{
    static const std::vector<std::string> texts{"False"};
    return texts;
}

bool TryStrToBool(std::string_view text, bool& value)
{
    double number;
    if (rt::TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    for (const std::string& t : TrueBoolTexts())
        if (rt::AnsiCompareText(text, t) == 0) {
            value = true;
            return true;
        }
    for (const std::string& t : FalseBoolTexts())
        if (rt::AnsiCompareText(text, t) == 0) {
            value = false;
            return true;
        }
    return false;
}

bool StrToBool(std::string_view text)
{
    bool value;
    if (!TryStrToBool(text, value))
        throw rt::EConvertError("'" + std::string(text) + "' is not a valid boolean value");
    return value;
}

bool StrToBoolDef(std::string_view text, bool defaultValue)
{
    bool value;
    return TryStrToBool(text, value) ? value : defaultValue;
}

std::string BoolToStr(bool value, bool UseBoolTexts)
{
    if (UseBoolTexts)
        return value ? TrueBoolTexts().front() : FalseBoolTexts().front();
    return value ? "-1" : "0";
}

// ---- Environment -------------------------------------------------------------------------------

std::string ExpandEnvironmentString(const std::string& text)
{
    // Expanded wide: a variable naming a folder with letters the code page lacks (a temporary
    // folder, say) gives that folder's short form; a text that names no such folder reads as
    // any 8-bit text does.
    if (!(GetVersion() & 0x80000000)) {
        const std::wstring wide = rt::AnsiToWide(text);
        DWORD size = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
        if (size == 0)
            return {};
        std::wstring expanded(size + 1, L'\0');
        size = ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), size + 1);
        if (size == 0 || size > expanded.size())
            return {};
        expanded.resize(std::wcslen(expanded.c_str()));
        std::string result;
        return TryAnsiPath(expanded, result) ? result : rt::WideToAnsi(expanded);
    }
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::string buffer(needed + 1, '\0');
    DWORD written = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed + 1);
    // A variable that grew between the two calls does not fit: that counts as a failure.
    if (written == 0 || written > needed + 1)
        return {};
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

std::wstring ExpandEnvironmentStringW(const std::wstring& text)
{
    // The Windows 9x family has no working wide form.
    if (GetVersion() & 0x80000000)
        return rt::AnsiToWide(ExpandEnvironmentString(rt::WideToAnsi(text)));
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring buffer(needed + 1, L'\0');
    DWORD written = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed + 1);
    if (written == 0 || written > needed + 1)
        return {};
    buffer.resize(std::wcslen(buffer.c_str()));
    return buffer;
}
