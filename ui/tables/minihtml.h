// A table-driven tokenizer for small HTML-like texts: tag names, the attribute lists of tags and
// the text between tags, handed to DoToken one by one. It knows no tag names and builds no tree.
#pragma once

#include "foundation/core/exceptions.h"

#include <cstdint>
#include <functional>
#include <string>

enum TQPXMiniHtmlTokenKind : uint8_t {
    mhTagName = 0,    // as written, a leading "/" of an end tag included
    mhAttributes = 1, // one entry per attribute, quotes removed, each followed by CR LF
    mhText = 2,       // CR and LF removed, everything else kept
};

// EQPXMiniHtmlParserError, the tokenizer's exception, is declared with the foundation's family.

class TQPXMiniHtmlParser;
// Clearing cont ends Parse after the current character.
using TQPXMiniHtmlTokenEvent = std::function<void(
    TQPXMiniHtmlParser& sender, TQPXMiniHtmlTokenKind kind, const std::string& text, bool& cont)>;

class TQPXMiniHtmlParser {
public:
    TQPXMiniHtmlParser() = default;
    virtual ~TQPXMiniHtmlParser() = default;
    TQPXMiniHtmlParser(const TQPXMiniHtmlParser&) = delete;
    TQPXMiniHtmlParser& operator=(const TQPXMiniHtmlParser&) = delete;

    // Calls OnToken when assigned; descendants call it first.
    virtual void DoToken(TQPXMiniHtmlTokenKind kind, const std::string& text, bool& cont);
    // Tokenizes the whole text. Raises EQPXMiniHtmlParserError "Invalid HTML content" on a
    // misplaced "<", ">" or quote; text after the last tag and an unfinished tag give no token.
    virtual void Parse(const std::string& text);

    TQPXMiniHtmlTokenEvent OnToken;
};
