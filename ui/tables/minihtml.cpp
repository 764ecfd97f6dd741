#include "ui/tables/minihtml.h"

#include <vector>

namespace {

enum TState : uint8_t {
    sOutside,
    sText,
    sTagStart,
    sTagName,
    sBetweenAttributes,
    sAttribute,
    sQuotedValue,
    sQuotedText,
};
enum TClass : uint8_t { cOther, cBlank, cOpen, cClose, cQuote };
enum TAction : uint8_t { aSkip, aAppend, aFlush, aEndTag, aError };

struct TCell {
    TAction action;
    TState next;
};

// Rows: states; columns: other, blank, "<", ">", quote.
constexpr TCell kTable[8][5] = {
    /* Outside */ {{aSkip, sOutside},
                   {aSkip, sOutside},
                   {aSkip, sTagStart},
                   {aError, sOutside},
                   {aError, sOutside}},
    /* Text */
    {{aAppend, sText},
     {aAppend, sText},
     {aFlush, sTagStart},
     {aAppend, sText},
     {aAppend, sQuotedText}},
    /* TagStart */
    {{aAppend, sTagName},
     {aSkip, sTagStart},
     {aError, sOutside},
     {aSkip, sOutside},
     {aError, sOutside}},
    /* TagName */
    {{aAppend, sTagName},
     {aFlush, sBetweenAttributes},
     {aError, sOutside},
     {aFlush, sText},
     {aError, sOutside}},
    /* BetweenAttributes */
    {{aAppend, sAttribute},
     {aSkip, sBetweenAttributes},
     {aError, sOutside},
     {aEndTag, sText},
     {aError, sOutside}},
    /* Attribute */
    {{aAppend, sAttribute},
     {aFlush, sBetweenAttributes},
     {aError, sOutside},
     {aEndTag, sText},
     {aSkip, sQuotedValue}},
    /* QuotedValue */
    {{aAppend, sQuotedValue},
     {aAppend, sQuotedValue},
     {aAppend, sQuotedValue},
     {aAppend, sQuotedValue},
     {aSkip, sAttribute}},
    /* QuotedText */
    {{aAppend, sQuotedText},
     {aAppend, sQuotedText},
     {aAppend, sQuotedText},
     {aAppend, sQuotedText},
     {aSkip, sText}},
};

TClass ClassOf(char c)
{
    switch (c) {
    case '\n':
    case '\r':
    case ' ':
        return cBlank;
    case '<':
        return cOpen;
    case '>':
        return cClose;
    case '"':
        return cQuote;
    default:
        return cOther;
    }
}

} // namespace

void TQPXMiniHtmlParser::DoToken(TQPXMiniHtmlTokenKind kind, const std::string& text, bool& cont)
{
    if (OnToken)
        OnToken(*this, kind, text, cont);
}

void TQPXMiniHtmlParser::Parse(const std::string& text)
{
    std::string token;
    std::vector<std::string> attributes;
    TState state = sOutside;
    for (const char c : text) {
        bool cont = true;
        const TCell cell = kTable[state][ClassOf(c)];
        switch (cell.action) {
        case aSkip:
            break;
        case aAppend:
            if (c != '\r' && c != '\n')
                token += c;
            break;
        case aFlush:
            if (!token.empty()) {
                if (state == sText)
                    DoToken(mhText, token, cont);
                else if (state == sTagName)
                    DoToken(mhTagName, token, cont);
                else if (state == sAttribute)
                    attributes.push_back(token);
            }
            token.clear();
            break;
        case aEndTag: {
            if (!token.empty())
                attributes.push_back(token);
            if (!attributes.empty()) {
                std::string lines;
                for (const std::string& entry : attributes)
                    lines += entry + "\r\n";
                DoToken(mhAttributes, lines, cont);
            }
            attributes.clear();
            token.clear();
            break;
        }
        case aError:
            throw EQPXMiniHtmlParserError("Invalid HTML content");
        }
        if (!cont)
            return;
        state = cell.next;
    }
}
