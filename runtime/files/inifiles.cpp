#include "runtime/files/inifiles.h"

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rt {

namespace {

// Removes blanks and control characters at both ends.
std::string Trim(const std::string& s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ')
        --end;
    return s.substr(begin, end - begin);
}

// Integer text as the Pascal runtime reads it: leading blanks, a sign, then decimal digits or
// hexadecimal ones after "$", "x" or "0x". Hexadecimal covers the full 32 bits ("$FFFFFFFF" is
// -1); decimal must fit a signed 32-bit integer. Anything else gives the default.
int StrToIntDef(const std::string& text, int defaultValue)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return defaultValue;
    uint64_t value = 0;
    const uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    for (; i < text.size(); ++i) {
        int digit =
            hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return defaultValue;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (value > limit)
            return defaultValue;
    }
    auto bits = static_cast<uint32_t>(value);
    if (negative)
        bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

bool IniFileExists(const std::string& fileName)
{
    DWORD attributes = GetFileAttributesA(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Growing buffers: the profile functions cut what does not fit, and a cut value is lost data.
constexpr DWORD FirstBufferSize = 2048;
constexpr DWORD LastBufferSize = 1u << 24;

// The null-separated names that GetPrivateProfileStringA gives for a missing section or key.
void ReadProfileNames(const char* section, const std::string& fileName, TStrings& strings)
{
    std::vector<char> buffer(FirstBufferSize * 8);
    DWORD length;
    for (;;) {
        auto size = static_cast<DWORD>(buffer.size());
        length = GetPrivateProfileStringA(section, nullptr, nullptr, buffer.data(), size,
                                          fileName.c_str());
        // A list that did not fit comes back as size - 2 characters.
        if (length + 2 < size || size >= LastBufferSize)
            break;
        buffer.resize(buffer.size() * 2);
    }
    UpdateStrings(strings, [&] {
        strings.Clear();
        const char* p = buffer.data();
        const char* end = p + length;
        while (p < end && *p) {
            std::string name(p);
            strings.Add(name);
            p += name.size() + 1;
        }
    });
}

}  // namespace

// --- TCustomIniFile ---------------------------------------------------------------------------

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident,
                                int defaultValue)
{
    std::string text = ReadString(section, ident, std::string());
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    return StrToIntDef(text, defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident,
                              bool defaultValue)
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const std::string& section)
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident)
{
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// --- TIniFile ---------------------------------------------------------------------------------

TIniFile::~TIniFile()
{
    UpdateFile();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue)
{
    std::vector<char> buffer(FirstBufferSize);
    for (;;) {
        auto size = static_cast<DWORD>(buffer.size());
        DWORD length =
            GetPrivateProfileStringA(section.c_str(), ident.c_str(), defaultValue.c_str(),
                                     buffer.data(), size, FileName().c_str());
        // A value that did not fit comes back as size - 1 characters.
        if (length + 1 < size || size >= LastBufferSize)
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value)
{
    if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(),
                                    FileName().c_str()))
        throw EIniFileException("Unable to write to " + FileName());
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings)
{
    ReadProfileNames(section.c_str(), FileName(), strings);
}

void TIniFile::ReadSections(TStrings& strings)
{
    ReadProfileNames(nullptr, FileName(), strings);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& strings)
{
    TStringList keys;
    ReadSection(section, keys);
    UpdateStrings(strings, [&] {
        strings.Clear();
        for (int i = 0; i < keys.Count(); ++i)
            strings.Add(keys.Get(i) + "=" + ReadString(section, keys.Get(i), std::string()));
    });
}

void TIniFile::EraseSection(const std::string& section)
{
    if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FileName().c_str()))
        throw EIniFileException("Unable to write to " + FileName());
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FileName().c_str());
}

void TIniFile::UpdateFile()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, FileName().c_str());
}

// --- TMemIniFile ------------------------------------------------------------------------------

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName))
{
    if (!FileName().empty() && IniFileExists(FileName())) {
        TStringList lines;
        lines.LoadFromFile(FileName());
        SetStrings(lines);
    }
}

void TMemIniFile::Clear()
{
    sections_.Clear();
}

TStringList* TMemIniFile::FindSection(const std::string& section) const
{
    int index = sections_.IndexOf(section);
    return index < 0 ? nullptr : static_cast<TStringList*>(sections_.GetObject(index));
}

TStringList* TMemIniFile::AddSection(const std::string& section)
{
    auto lines = std::make_unique<TStringList>();
    sections_.AddObject(section, lines.get());
    return lines.release();
}

void TMemIniFile::GetStrings(TStrings& list) const
{
    UpdateStrings(list, [&] {
        for (int i = 0; i < sections_.Count(); ++i) {
            list.Add("[" + sections_.Get(i) + "]");
            list.AddStrings(*static_cast<TStringList*>(sections_.GetObject(i)));
            list.Add(std::string());
        }
    });
}

void TMemIniFile::SetStrings(const TStrings& list)
{
    Clear();
    TStringList* lines = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        std::string s = Trim(list.Get(i));
        if (s.empty() || s[0] == ';')
            continue;
        if (s.size() >= 2 && s.front() == '[' && s.back() == ']') {
            lines = AddSection(Trim(s.substr(1, s.size() - 2)));
        } else if (lines) {
            size_t p = s.find('=');
            if (p == std::string::npos)
                lines->Add(s);
            else
                lines->Add(Trim(s.substr(0, p)) + "=" + Trim(s.substr(p + 1)));
        }
    }
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue)
{
    if (TStringList* lines = FindSection(section)) {
        int index = lines->IndexOfName(ident);
        if (index >= 0)
            return lines->ValueFromIndex(index);
    }
    return defaultValue;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value)
{
    TStringList* lines = FindSection(section);
    if (!lines)
        lines = AddSection(section);
    std::string line = ident + "=" + value;
    int index = lines->IndexOfName(ident);
    if (index >= 0)
        lines->Put(index, line);
    else
        lines->Add(line);
}

void TMemIniFile::ReadSection(const std::string& section, TStrings& strings)
{
    UpdateStrings(strings, [&] {
        strings.Clear();
        if (TStringList* lines = FindSection(section))
            for (int i = 0; i < lines->Count(); ++i)
                strings.Add(lines->Names(i));
    });
}

void TMemIniFile::ReadSections(TStrings& strings)
{
    UpdateStrings(strings, [&] {
        strings.Clear();
        for (int i = 0; i < sections_.Count(); ++i)
            strings.Add(sections_.Get(i));
    });
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStrings& strings)
{
    UpdateStrings(strings, [&] {
        strings.Clear();
        if (TStringList* lines = FindSection(section))
            strings.AddStrings(*lines);
    });
}

void TMemIniFile::EraseSection(const std::string& section)
{
    int index = sections_.IndexOf(section);
    if (index >= 0)
        sections_.Delete(index);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    if (TStringList* lines = FindSection(section)) {
        int index = lines->IndexOfName(ident);
        if (index >= 0)
            lines->Delete(index);
    }
}

void TMemIniFile::UpdateFile()
{
    if (FileName().empty())
        return;
    TStringList lines;
    GetStrings(lines);
    lines.SaveToFile(FileName());
}

}  // namespace rt
