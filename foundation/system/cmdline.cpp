// Command-line switches, program splitting and the small text tools.
#include "foundation/system/cmdline.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

bool ContainsChar(std::string_view set, char c)
{
    return set.find(c) != std::string_view::npos;
}

} // namespace

int FindSwitchInCommandLine(const std::string& text, const std::string& name, std::string& value,
                            bool skipFirstToken, bool caseSensitive,
                            std::string_view valueSeparators, std::string_view switchChars)
{
    value.clear();
    const char* p = text.c_str();
    std::string token;
    if (skipFirstToken) {
        if (text.empty())
            return 0;
        p = GetNextCommandLineToken(p, token);
    }
    for (int index = 1;; ++index) {
        p = GetNextCommandLineToken(p, token);
        if (token.empty())
            return 0;
        if (token.size() < 2 || !ContainsChar(switchChars, token[0]))
            continue;
        std::string rest = token.substr(1);
        size_t separator =
            valueSeparators.empty() ? std::string::npos : rest.find_first_of(valueSeparators);
        std::string switchName = rest.substr(0, separator);
        bool matches = caseSensitive ? switchName == name : rt::SameText(switchName, name);
        if (matches) {
            if (separator != std::string::npos)
                value = rest.substr(separator + 1);
            return index;
        }
    }
}

int FindCommandLineSwitch(const std::string& name, std::string& value, std::string_view switchChars,
                          bool caseSensitive, std::string_view valueSeparators)
{
    return FindSwitchInCommandLine(GetCommandLineA(), name, value, true, caseSensitive,
                                   valueSeparators, switchChars);
}

void SplitCommandLine(const std::string& text, std::string& program, rt::TStrings& list)
{
    list.Clear();
    std::string token;
    const char* p = GetNextCommandLineToken(text.c_str(), program);
    for (p = GetNextCommandLineToken(p, token); !token.empty();
         p = GetNextCommandLineToken(p, token))
        list.Add(token);
}

bool TryAnsiCommandLine(std::wstring_view CommandLine, std::string& Ansi, std::string& Refused)
{
    std::string result;
    size_t at = 0;
    while (at < CommandLine.size()) {
        const size_t start = at;
        while (at < CommandLine.size() && CommandLine[at] <= L' ')
            ++at;
        result += rt::WideToAnsi(CommandLine.substr(start, at - start));
        const size_t tokenStart = at;
        bool quoted = false;
        std::wstring content;
        for (; at < CommandLine.size() && (quoted || CommandLine[at] > L' '); ++at) {
            if (CommandLine[at] == L'"')
                quoted = !quoted;
            else
                content += CommandLine[at];
        }
        const std::wstring_view raw = CommandLine.substr(tokenStart, at - tokenStart);
        std::string token;
        if (TryExactAnsiText(raw, token)) {
            result += token;
            continue;
        }
        size_t valueAt = 0;
        if (!content.empty() && (content[0] == L'/' || content[0] == L'-')) {
            const size_t separator = content.find_first_of(L":=");
            if (separator != std::wstring::npos)
                valueAt = separator + 1;
        }
        std::string name, value;
        if (!TryExactAnsiText(std::wstring_view(content).substr(0, valueAt), name) ||
            !TryAnsiPath(std::wstring_view(content).substr(valueAt), value)) {
            Refused = rt::WideToAnsi(content);
            return false;
        }
        result += "\"" + name + value + "\"";
    }
    Ansi = std::move(result);
    return true;
}

void SplitExecutableAndParams(const std::string& text, std::string& program,
                              std::string& parameters)
{
    program.clear();
    parameters.clear();
    if (text.empty())
        return;

    // Length of the program part: through the character after ".exe" (a closing quote), else
    // through the closing quote, else up to the first blank after the last backslash.
    size_t length;
    size_t exe = rt::UpperCase(text).find(".EXE");
    if (exe != std::string::npos) {
        length = std::min(exe + 5, text.size());
    } else if (size_t quote = text.find('"'); quote != std::string::npos) {
        size_t closing = text.find('"', quote + 1);
        length = closing == std::string::npos ? text.size() : closing + 1;
    } else {
        size_t slash = text.rfind('\\');
        size_t blank = text.find(' ', slash == std::string::npos ? 0 : slash);
        length = blank == std::string::npos ? text.size() : blank;
    }

    std::string part = text.substr(0, length);
    if (!part.empty() && part.front() == '"')
        part.erase(0, 1);
    if (!part.empty() && part.back() == '"')
        part.pop_back();
    program = rt::Trim(part);
    parameters = rt::Trim(std::string_view(text).substr(length));
}

std::string GetDelimitedItem(int index, const std::string& text, const std::string& delimiter)
{
    if (index < 1)
        return {};
    std::string rest = text;
    for (int piece = 1;; ++piece) {
        int found = delimiter.empty() ? 0 : rt::Pos(rt::UpperCase(delimiter), rt::UpperCase(rest));
        if (piece == index)
            return found == 0 ? rest : rest.substr(0, found - 1);
        if (found == 0)
            return {};
        rest.erase(0, found - 1 + delimiter.size());
    }
}

int LastPos(std::string_view sub, std::string_view text)
{
    if (sub.empty() || sub.size() > text.size())
        return 0;
    for (size_t start = text.size() - sub.size() + 1; start-- > 0;)
        if (text.compare(start, sub.size(), sub) == 0)
            return static_cast<int>(start) + 1;
    return 0;
}

void TextToEnumSet(std::string_view text, std::span<const std::string_view> valueNames,
                   uint32_t& set)
{
    if (text.size() < 2)
        return;
    std::string inner(text.substr(1, text.size() - 2));
    for (int index = 1;; ++index) {
        std::string piece = GetDelimitedItem(index, inner, ",");
        if (piece.empty())
            return;
        for (size_t ordinal = 0; ordinal < valueNames.size() && ordinal <= 31; ++ordinal)
            if (rt::SameText(piece, valueNames[ordinal])) {
                set |= uint32_t(1) << ordinal;
                break;
            }
    }
}

void InitTokenizer(TTokenizer& tokenizer, std::string_view text, char delimiter)
{
    tokenizer.Text = text;
    tokenizer.Delimiter = delimiter;
    tokenizer.Position = -1;
}

bool GetNextToken(TTokenizer& tokenizer, const char*& token, int& length)
{
    token = nullptr;
    length = 0;
    size_t start = static_cast<size_t>(tokenizer.Position + 1);
    size_t size = tokenizer.Text.size();
    if (start >= size) {
        tokenizer.Position = static_cast<int>(size);
        return false;
    }
    size_t end = tokenizer.Text.find(tokenizer.Delimiter, start);
    bool delimiterMet = end != std::string_view::npos;
    if (!delimiterMet)
        end = size;
    tokenizer.Position = static_cast<int>(end);
    if (end > start) {
        token = tokenizer.Text.data() + start;
        length = static_cast<int>(end - start);
    }
    return delimiterMet;
}

bool GetNextTokenStr(TTokenizer& tokenizer, std::string& token)
{
    const char* start = nullptr;
    int length = 0;
    bool more = GetNextToken(tokenizer, start, length);
    token.assign(start == nullptr ? "" : start, static_cast<size_t>(length));
    return more;
}

bool SkipTokens(TTokenizer& tokenizer, int count)
{
    const char* token = nullptr;
    int length = 0;
    for (int i = 0; i < count; ++i)
        if (!GetNextToken(tokenizer, token, length))
            return false;
    return true;
}

std::string GetDelimitedField(std::string_view text, int fieldNumber, char delimiter)
{
    if (fieldNumber < 1)
        return {};
    TTokenizer tokenizer;
    InitTokenizer(tokenizer, text, delimiter);
    std::string field;
    if (SkipTokens(tokenizer, fieldNumber - 1))
        GetNextTokenStr(tokenizer, field);
    return field;
}
