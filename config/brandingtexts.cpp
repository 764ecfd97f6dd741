#include "config/brandingtexts.h"

#include "foundation/lists/stringlists.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr size_t kStartLength = sizeof(kTranslationBlockStart) - 1;

// The position of what, ignoring ASCII case, in text from start; npos when absent.
size_t FindIgnoringCase(const std::string& text, std::string_view what, size_t start)
{
    const std::string upperText = rt::UpperCase(text);
    return upperText.find(rt::UpperCase(what), start);
}

// Every occurrence of name replaced by value, left to right. The size of the result is known
// before it is built, so a line that would grow the text past the limit costs nothing.
std::string ReplaceBounded(const std::string& text, const std::string& name,
                           const std::string& value)
{
    size_t count = 0;
    for (size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + name.size()))
        ++count;
    if (count == 0)
        return text;
    const size_t size = text.size() - count * name.size();
    if (value.size() > 0 &&
        count > (kMaxTranslatedSize - std::min(size, kMaxTranslatedSize)) / value.size())
        throw EBrandingTranslationError("The translated text would exceed " +
                                        std::to_string(kMaxTranslatedSize) + " bytes");
    std::string result;
    result.reserve(size + count * value.size());
    size_t from = 0;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, from)) {
        result.append(text, from, at - from);
        result += value;
        from = at + name.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

} // namespace

bool StartsTranslationBlock(const std::string& content)
{
    return content.size() > kStartLength &&
           rt::SameText(std::string_view(content).substr(0, kStartLength), kTranslationBlockStart);
}

std::string ApplyTranslationBlock(const std::string& content)
{
    // Files are written by hand: the closing line is found in any letter case, like the opening.
    const size_t end = FindIgnoringCase(content, kTranslationBlockEnd, kStartLength);
    std::string block;
    std::string result;
    if (end == std::string::npos) {
        result = content.substr(kStartLength);
    } else {
        block = content.substr(kStartLength, end - kStartLength);
        result = content.substr(end + sizeof(kTranslationBlockEnd) - 1);
    }

    rt::TStringList lines;
    lines.SetTextStr(block);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Get(i);
        if (line.compare(0, 2, "//") == 0)
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        result = ReplaceBounded(result, line.substr(0, equals), line.substr(equals + 1));
    }
    return result;
}

std::string UnescapeBrandingText(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == 'n' || next == 'r') {
                result += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

void LoadBrandingTextTable(rt::TStream& stream, TQPXWideStringValueMap& map,
                           const std::function<std::wstring(const std::wstring&)>& expand,
                           const std::string& tableName)
{
    TWideStringList lines;
    lines.LoadFromStream(stream, true);
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::wstring line = lines.GetString(i);
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        const std::string name = rt::WideToAnsi(line.substr(0, equals));
        // The value sits between the quote after "=" and the last character of the line.
        const size_t first = equals + 2;
        std::wstring quoted;
        if (line.size() > first)
            quoted = line.substr(first, line.size() - first - 1);
        const std::wstring value =
            expand(rt::AnsiToWide(UnescapeBrandingText(rt::WideToAnsi(quoted))));
        int32_t index = 0;
        if (map.Find(name, index)) {
            // A repeated entry must not cost the entries after it: the first one stays.
            OutputDebugStringA(rt::Format("Branding text table %s names %s more than once; the "
                                          "first entry is kept",
                                          {tableName, name})
                                   .c_str());
            continue;
        }
        map.Add(name, value);
    }
}
