// The refine tokenizer: splits a search text into words, quoted phrases and parentheses, by a
// small state table over character classes. Keyword token classes registered with it may claim
// words of their own.
#pragma once

#include "runtime/core/exceptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolbarcontrols {

class TToken {
public:
    virtual ~TToken() = default;
};

// Kind 0: a plain word; kind 1: a quoted phrase.
class TExpressionToken : public TToken {
public:
    TExpressionToken(std::string text, int kind) : Text(std::move(text)), Kind(kind) {}
    std::string Text;
    int Kind;
};

class TParenOpenToken : public TToken {};
class TParenCloseToken : public TToken {};

using TTokenList = std::vector<std::unique_ptr<TToken>>;

class ERefineTokenizerFailed : public rt::Exception {
public:
    using rt::Exception::Exception;
};

// A keyword token class: whether a word is its keyword, and its token for the word.
struct TKeywordTokenClass {
    std::function<bool(const std::string& word)> IsKeyword;
    std::function<std::unique_ptr<TToken>(const std::string& word)> CreateToken;
};

class TBaseRefineTokenizer {
public:
    // Without a list the tokenizer keeps one of its own; a given list stays its owner's.
    explicit TBaseRefineTokenizer(TTokenList* tokens = nullptr);

    // Clears the token list and fills it from the text.
    void Tokenize(const std::string& text);
    void RegisterKeywordClass(TKeywordTokenClass keywordClass);
    TTokenList& Tokens() { return *tokens_; }

private:
    void AddWord(const std::string& word);

    TTokenList ownTokens_;
    TTokenList* tokens_;
    std::vector<TKeywordTokenClass> keywordClasses_;
};

} // namespace toolbarcontrols
