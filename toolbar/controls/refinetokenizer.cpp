#include "toolbar/controls/refinetokenizer.h"

namespace toolbarcontrols {

namespace {

enum TCharClass { ccOther, ccBlank, ccQuote, ccOpen, ccClose, ccEnd };
enum TState { stBetween, stWord, stPhrase };
enum TAction { taNone, taMarkStart, taOpen, taClose, taWord, taPhrase, taOpenPhrase, taFail };

struct TTransition {
    TAction Action;
    bool Advance;
    TState Next;
    bool Finish;
};

// Rows: the states; columns: the character classes.
constexpr TTransition kTable[3][6] = {
    // between tokens
    {{taMarkStart, true, stWord, false},
     {taNone, true, stBetween, false},
     {taMarkStart, true, stPhrase, false},
     {taOpen, true, stBetween, false},
     {taClose, true, stBetween, false},
     {taNone, false, stBetween, true}},
    // in a word
    {{taNone, true, stWord, false},
     {taWord, true, stBetween, false},
     {taWord, false, stBetween, false},
     {taWord, false, stBetween, false},
     {taWord, false, stBetween, false},
     {taWord, false, stBetween, true}},
    // in a phrase
    {{taNone, true, stPhrase, false},
     {taNone, true, stPhrase, false},
     {taPhrase, true, stBetween, false},
     {taNone, true, stPhrase, false},
     {taNone, true, stPhrase, false},
     {taOpenPhrase, false, stBetween, true}},
};

TCharClass ClassOf(const std::string& text, size_t position)
{
    if (position >= text.size())
        return ccEnd;
    switch (text[position]) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
        return ccBlank;
    case '"':
        return ccQuote;
    case '(':
        return ccOpen;
    case ')':
        return ccClose;
    default:
        return ccOther;
    }
}

} // namespace

TBaseRefineTokenizer::TBaseRefineTokenizer(TTokenList* tokens)
    : tokens_(tokens != nullptr ? tokens : &ownTokens_)
{
}

void TBaseRefineTokenizer::RegisterKeywordClass(TKeywordTokenClass keywordClass)
{
    keywordClasses_.push_back(std::move(keywordClass));
}

void TBaseRefineTokenizer::AddWord(const std::string& word)
{
    for (const TKeywordTokenClass& keywordClass : keywordClasses_) {
        if (keywordClass.IsKeyword(word)) {
            tokens_->push_back(keywordClass.CreateToken(word));
            return;
        }
    }
    tokens_->push_back(std::make_unique<TExpressionToken>(word, 0));
}

void TBaseRefineTokenizer::Tokenize(const std::string& text)
{
    tokens_->clear();
    const auto addPhrase = [&](std::string phrase) {
        if (!phrase.empty())
            tokens_->push_back(std::make_unique<TExpressionToken>(std::move(phrase), 1));
    };
    TState state = stBetween;
    size_t start = 0;
    size_t position = 0;
    for (;;) {
        const TTransition& step = kTable[state][ClassOf(text, position)];
        switch (step.Action) {
        case taNone:
            break;
        case taMarkStart:
            start = position;
            break;
        case taOpen:
            tokens_->push_back(std::make_unique<TParenOpenToken>());
            break;
        case taClose:
            tokens_->push_back(std::make_unique<TParenCloseToken>());
            break;
        case taWord:
            AddWord(text.substr(start, position - start));
            break;
        case taPhrase:
            addPhrase(text.substr(start + 1, position - start - 1));
            break;
        case taOpenPhrase:
            addPhrase(text.substr(start + 1));
            break;
        case taFail:
            tokens_->clear();
            throw ERefineTokenizerFailed("Error tokenizing refine query");
        }
        if (step.Finish)
            return;
        state = step.Next;
        if (step.Advance)
            ++position;
    }
}

} // namespace toolbarcontrols
