#include "network/updater/xmlpullparser.h"

#include "runtime/text/sysutils.h"

#include <cstdint>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c)
{
    return !IsBlank(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '\'' && c != '"' &&
           c != '!' && c != '?' && c != '&';
}

// The character of a reference ("#65", "#x41"), in the system code page; empty when the
// reference names no character.
std::string CharacterReference(std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return {};
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return {};
    uint32_t code = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return {};
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    std::wstring wide;
    if (code < 0x10000) {
        wide += static_cast<wchar_t>(code);
    } else {
        code -= 0x10000;
        wide += static_cast<wchar_t>(0xD800 + (code >> 10));
        wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
    return rt::WideToAnsi(wide);
}

} // namespace

std::string DecodeXmlAttributeValue(std::string_view value)
{
    static const std::pair<std::string_view, char> entities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string answer;
    answer.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r') {
            if (i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            answer += ' ';
            continue;
        }
        if (c == '\t' || c == '\n') {
            answer += ' ';
            continue;
        }
        if (c == '&') {
            // The longest reference ("#x" and eight digits) ends within this many characters:
            // looking further would only find text that decodes as itself, at a cost that grows
            // with the value for every '&'.
            constexpr size_t kLongestReference = 10;
            const size_t semicolon = value.substr(i + 1, kLongestReference + 1).find(';');
            if (semicolon != std::string_view::npos) {
                const size_t end = i + 1 + semicolon;
                const std::string_view body = value.substr(i + 1, semicolon);
                std::string replacement;
                for (const auto& [name, character] : entities)
                    if (body == name)
                        replacement = std::string(1, character);
                if (replacement.empty())
                    replacement = CharacterReference(body);
                if (!replacement.empty()) {
                    answer += replacement;
                    i = end;
                    continue;
                }
            }
        }
        answer += c;
    }
    return answer;
}

TXmlPartType TXmlPullParser::Fault()
{
    faulted_ = true;
    at_ = text_.size();
    name_.clear();
    attributes_.clear();
    return xpEnd;
}

void TXmlPullParser::SkipBlanks()
{
    while (at_ < text_.size() && IsBlank(text_[at_]))
        ++at_;
}

bool TXmlPullParser::SkipPast(std::string_view end)
{
    const size_t found = text_.find(end, at_);
    if (found == std::string_view::npos)
        return false;
    at_ = found + end.size();
    return true;
}

bool TXmlPullParser::ReadName(std::string& name)
{
    const size_t start = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_]))
        ++at_;
    name.assign(text_.substr(start, at_ - start));
    return !name.empty();
}

TXmlPartType TXmlPullParser::Next()
{
    name_.clear();
    attributes_.clear();
    for (;;) {
        if (faulted_ || at_ >= text_.size())
            return xpEnd;
        const size_t open = text_.find('<', at_);
        if (open == std::string_view::npos) {
            at_ = text_.size();
            return xpEnd;
        }
        at_ = open;
        const std::string_view rest = text_.substr(at_);
        if (rest.substr(0, 4) == "<!--") {
            at_ += 4;
            if (!SkipPast("-->"))
                return Fault();
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            at_ += 9;
            if (!SkipPast("]]>"))
                return Fault();
            continue;
        }
        // A document type definition could declare entities that grow without bound or name
        // outside files: the document ends there.
        if (rest.substr(0, 2) == "<!")
            return Fault();
        if (rest.substr(0, 2) == "<?") {
            at_ += 2;
            if (!SkipPast("?>"))
                return Fault();
            continue;
        }
        if (rest.substr(0, 2) == "</") {
            at_ += 2;
            if (!ReadName(name_))
                return Fault();
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != '>')
                return Fault();
            ++at_;
            return xpEndTag;
        }
        ++at_;
        if (!ReadName(name_))
            return Fault();
        for (;;) {
            SkipBlanks();
            if (at_ >= text_.size())
                return Fault();
            if (text_[at_] == '>') {
                ++at_;
                return xpStartTag;
            }
            if (text_.substr(at_, 2) == "/>") {
                at_ += 2;
                return xpEmptyTag;
            }
            std::string attribute;
            if (!ReadName(attribute))
                return Fault();
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != '=')
                return Fault();
            ++at_;
            SkipBlanks();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
                return Fault();
            const char quote = text_[at_++];
            const size_t close = text_.find(quote, at_);
            if (close == std::string_view::npos)
                return Fault();
            attributes_.emplace_back(std::move(attribute),
                                     DecodeXmlAttributeValue(text_.substr(at_, close - at_)));
            at_ = close + 1;
        }
    }
}
