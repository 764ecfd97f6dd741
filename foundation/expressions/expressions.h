// The expression language of data files: arithmetic, comparisons and Boolean logic over
// integers, strings and Booleans, with parentheses, over variables the calling code supplies.
//
// Precedence levels, tightest first: NOT; * / mod div; + -; < > <= >=; = <>; AND OR. Binary
// operators are left-associative. "/" divides as integers and "div" as reals. A word that is a
// whole 32-bit integer (decimal, or hexadecimal after "$", "x" or "0x") is a number; any other
// word is a variable name, whose value the variable callback gives on each occurrence.
//
// Whatever the text, evaluating it ends in a value or in EEvaluateExpressionError (exceptions
// of the variable callback excepted, which reach the caller).
#pragma once

#include "foundation/expressions/expressionprogram.h"
#include "foundation/expressions/expressiontokenizer.h"
#include "foundation/expressions/expressiontokens.h"
#include "runtime/variants/variant.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// TExpressionVariableEvent (expressionprogram.h) gives the value of the named variable (the name
// as written); a value left alone is Empty.

struct TTokenNode {
    TTokenNode* Previous;
    TTokenNode* Next;
    const TToken* Token;
};

// The tokens of an expression as it is being reduced. Owns its nodes; a node taken out of the
// chain lives on until the list is cleared. Nodes never move: Clear sets the number of nodes
// the list can hold until it is cleared again.
class TTokenLinkedList {
public:
    TTokenNode* First() const { return first_; }
    TTokenNode* Append(const TToken* token);
    // Puts one node holding token in place of the chain from first to last.
    TTokenNode* Replace(TTokenNode* first, TTokenNode* last, const TToken* token);
    void Clear(size_t capacity);

private:
    TTokenNode& NewNode(const TTokenNode& node);

    std::vector<TTokenNode> nodes_;
    TTokenNode* first_ = nullptr;
    TTokenNode* last_ = nullptr;
};

class TExpressionEvaluator {
public:
    // The tokens must outlive the evaluator; they are only read.
    TExpressionEvaluator(const TTokenList& tokens, TExpressionVariableEvent onVariable);

    // Raises EEvaluateExpressionError for an expression that has no value.
    void Evaluate(rt::Variant& result);

private:
    const TTokenList& tokens_;
    TExpressionVariableEvent onVariable_;
};

// One distinct expression text of the cache.
struct TExpressionEvaluatorRecord {
    std::string Text;
    TTokenList Tokens;
    bool HasResult = false;
    rt::Variant Result;
    // The reduction of the tokens, worked out on the first evaluation, and the values its runs
    // use (kept between runs so that an evaluation allocates nothing of its own).
    std::shared_ptr<const TExpressionProgram> Program;
    std::vector<rt::Variant> Slots;
    bool Running = false;
};

// Tokenizes each distinct expression text once and, when asked to, keeps its result. Used from
// one thread at a time; the variable callback may evaluate other texts through the same cache.
class TExpressionEvaluatorsCache {
public:
    // caseSensitive: texts that differ only in the case of ASCII letters share a record when
    // False.
    TExpressionEvaluatorsCache(bool cacheResults, bool caseSensitive);
    ~TExpressionEvaluatorsCache();

    // The value of text, or defaultValue when it has none (EEvaluateExpressionError); other
    // exceptions, those of the callback for one, propagate. defaultValue may be result itself.
    void Evaluate(std::string_view text, const rt::Variant& defaultValue, rt::Variant& result,
                  const TExpressionVariableEvent& onVariable);

private:
    int Compare(std::string_view a, std::string_view b) const;
    bool Find(std::string_view text, size_t& index) const;

    bool cacheResults_;
    bool caseSensitive_;
    // Sorted by text; records never move, so an evaluation holds on to its record while a
    // nested one adds others.
    std::vector<std::unique_ptr<TExpressionEvaluatorRecord>> records_;
    mutable size_t lastFound_ = 0; // the index Find answered last
};
