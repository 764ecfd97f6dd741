#include "foundation/expressions.h"

#include "runtime/sysutils.h"

namespace {

constexpr int32_t loosestLevel = 5;

constexpr const char* noValueMessage = "Unknown token type: don't know what to push on the stack";

[[noreturn]] void RaiseNoValue()
{
    throw EEvaluateExpressionError(noValueMessage);
}

[[noreturn]] void RaiseMissingOperand(const TOperatorToken& op, const char* side)
{
    throw EEvaluateExpressionError(std::string("Expression required ") + side + ' ' +
                                   op.OperationName() + " operator");
}

} // namespace

// ---- Node list -------------------------------------------------------------------------------

TTokenNode& TTokenLinkedList::NewNode(const TTokenNode& node)
{
    // Growing would move the nodes the chain points at.
    if (nodes_.size() == nodes_.capacity())
        throw rt::EListError("Token node list capacity exceeded");
    return nodes_.emplace_back(node);
}

TTokenNode* TTokenLinkedList::Append(const TToken* token)
{
    TTokenNode& node = NewNode(TTokenNode{last_, nullptr, token});
    if (last_ != nullptr)
        last_->Next = &node;
    else
        first_ = &node;
    last_ = &node;
    return &node;
}

TTokenNode* TTokenLinkedList::Replace(TTokenNode* first, TTokenNode* last, const TToken* token)
{
    TTokenNode& node = NewNode(TTokenNode{first->Previous, last->Next, token});
    if (node.Previous != nullptr)
        node.Previous->Next = &node;
    else
        first_ = &node;
    if (node.Next != nullptr)
        node.Next->Previous = &node;
    else
        last_ = &node;
    return &node;
}

void TTokenLinkedList::Clear(size_t capacity)
{
    nodes_.clear();
    nodes_.reserve(capacity);
    first_ = last_ = nullptr;
}

// ---- Evaluator -------------------------------------------------------------------------------

TExpressionEvaluator::TExpressionEvaluator(const TTokenList& tokens,
                                           TExpressionVariableEvent onVariable)
    : tokens_(tokens), onVariable_(std::move(onVariable))
{
}

void TExpressionEvaluator::Evaluate(rt::Variant& result)
{
    // Every reduction step adds one node (the value in place of an operator and its operands,
    // or of a group with its parentheses) and at most one value: a step per operator and per
    // group, plus one value for a segment of a single token. So a list of n tokens needs at
    // most 2n nodes and n + 1 values.
    const size_t count = static_cast<size_t>(tokens_.Count());
    nodes_.Clear(2 * count + 1);
    values_.clear();
    values_.reserve(count + 1);
    for (int32_t i = 0; i < tokens_.Count(); ++i)
        nodes_.Append(&tokens_.Items(i));

    // Groups are reduced as their ")" is reached, innermost first. The open groups are kept on
    // a stack of their own rather than the call stack, so that deep nesting cannot overflow it.
    std::vector<TTokenNode*> open;
    for (TTokenNode* node = nodes_.First(); node != nullptr; node = node->Next) {
        const TTokenKind kind = node->Token->Kind();
        if (kind == tkParenOpen) {
            open.push_back(node);
        } else if (kind == tkParenClose) {
            // A ")" that closes no group, or a "(" never closed, would be a parenthesis left
            // where a value belongs.
            if (open.empty())
                RaiseNoValue();
            TTokenNode* const opening = open.back();
            open.pop_back();
            const TValueToken& value = ReduceSegment(opening, node);
            node = nodes_.Replace(opening, node, &value);
        }
    }
    if (!open.empty())
        RaiseNoValue();
    result = ReduceSegment(nullptr, nullptr).Value();
}

// Reduces the nodes between before and after (exclusive; nullptr: the ends of the list).
const TValueToken& TExpressionEvaluator::ReduceSegment(TTokenNode* before, TTokenNode* after)
{
    const auto start = [&] { return before != nullptr ? before->Next : nodes_.First(); };
    TTokenNode* const first = start();
    if (first == after)
        RaiseNoValue();
    if (first->Next == after) {
        if (first->Token->Kind() == tkValue)
            return static_cast<const TValueToken&>(*first->Token);
        return NewValue(OperandValue(*first));
    }

    const TValueToken* last = nullptr;
    for (int32_t level = 0; level <= loosestLevel; ++level) {
        for (TTokenNode* node = start(); node != after; node = node->Next) {
            const TToken& token = *node->Token;
            if (token.Kind() == tkOperator &&
                static_cast<const TOperatorToken&>(token).Priority() == level)
                last = &ApplyOperator(node, before, after);
        }
    }
    // Several tokens and no operator to join them.
    if (last == nullptr)
        RaiseNoValue();
    return *last;
}

// Computes the operator at node with its neighbours and puts the value in their place; node
// becomes the value's node.
const TValueToken& TExpressionEvaluator::ApplyOperator(TTokenNode*& node, TTokenNode* before,
                                                       TTokenNode* after)
{
    const auto& op = static_cast<const TOperatorToken&>(*node->Token);
    TTokenNode* first = node;
    rt::Variant left;
    if (op.HasLeftOperand()) {
        first = node->Previous;
        if (first == before)
            RaiseMissingOperand(op, "before");
    }
    TTokenNode* const right = node->Next;
    if (right == after)
        RaiseMissingOperand(op, "after");
    if (first != node)
        left = OperandValue(*first);
    const rt::Variant rightValue = OperandValue(*right);

    rt::Variant value;
    try {
        value = op.Compute(left, rightValue);
    } catch (const EEvaluateExpressionError&) {
        throw;
    } catch (const rt::Exception&) {
        // Type mismatch, division by zero, overflow.
        throw EEvaluateExpressionError("Invalid Expression Value");
    }
    const TValueToken& result = NewValue(std::move(value));
    node = nodes_.Replace(first, right, &result);
    return result;
}

rt::Variant TExpressionEvaluator::OperandValue(const TTokenNode& node)
{
    const TToken& token = *node.Token;
    switch (token.Kind()) {
    case tkValue:
        return static_cast<const TValueToken&>(token).Value();
    case tkString:
        return static_cast<const TStringToken&>(token).Text();
    case tkExpression: {
        const std::string& text = static_cast<const TExpressionToken&>(token).Text();
        int32_t number;
        if (rt::TryStrToInt(text, number))
            return number;
        rt::Variant value;
        if (onVariable_)
            onVariable_(text, value);
        return value;
    }
    default:
        RaiseNoValue();
    }
}

const TValueToken& TExpressionEvaluator::NewValue(rt::Variant value)
{
    // Growing would move the values the nodes point at.
    if (values_.size() == values_.capacity())
        throw rt::EListError("Expression value list capacity exceeded");
    return values_.emplace_back(std::move(value));
}

// ---- Cache -----------------------------------------------------------------------------------

TExpressionEvaluatorsCache::TExpressionEvaluatorsCache(bool cacheResults, bool caseSensitive)
    : cacheResults_(cacheResults), caseSensitive_(caseSensitive)
{
}

TExpressionEvaluatorsCache::~TExpressionEvaluatorsCache() = default;

int TExpressionEvaluatorsCache::Compare(std::string_view a, std::string_view b) const
{
    return caseSensitive_ ? rt::CompareStr(a, b) : rt::CompareText(a, b);
}

bool TExpressionEvaluatorsCache::Find(std::string_view text, size_t& index) const
{
    size_t low = 0;
    size_t high = records_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = Compare(records_[middle]->Text, text);
        if (order == 0) {
            index = middle;
            return true;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    index = low;
    return false;
}

void TExpressionEvaluatorsCache::Evaluate(std::string_view text, const rt::Variant& defaultValue,
                                          rt::Variant& result,
                                          const TExpressionVariableEvent& onVariable)
{
    result = defaultValue;
    size_t index;
    TExpressionEvaluatorRecord* record;
    if (Find(text, index)) {
        record = records_[index].get();
    } else {
        auto created = std::make_unique<TExpressionEvaluatorRecord>();
        created->Text = text;
        // A text the tokenizer gives up on keeps the tokens it read so far.
        TokenizeExpression(text, created->Tokens);
        record = created.get();
        records_.insert(records_.begin() + static_cast<ptrdiff_t>(index), std::move(created));
    }
    if (record->HasResult) {
        result = record->Result;
        return;
    }

    rt::Variant value;
    try {
        TExpressionEvaluator evaluator(record->Tokens, onVariable);
        evaluator.Evaluate(value);
    } catch (const EEvaluateExpressionError&) {
        return;
    }
    if (cacheResults_) {
        record->Result = value;
        record->HasResult = true;
    }
    result = std::move(value);
}
