#include "foundation/expressions/expressions.h"

#include "runtime/text/sysutils.h"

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
    const TExpressionProgram program(tokens_);
    std::vector<rt::Variant> slots(program.SlotCount());
    program.Run(slots, result, onVariable_);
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
    // Data files evaluate the same text many times in a row: the last record found comes first.
    if (lastFound_ < records_.size() && records_[lastFound_]->Text == text) {
        index = lastFound_;
        return true;
    }
    size_t low = 0;
    size_t high = records_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = Compare(records_[middle]->Text, text);
        if (order == 0) {
            index = lastFound_ = middle;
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
        lastFound_ = index;
    }
    if (record->HasResult) {
        result = record->Result;
        return;
    }

    if (!record->Program)
        record->Program = std::make_shared<const TExpressionProgram>(record->Tokens);
    const TExpressionProgram& program = *record->Program;

    rt::Variant value;
    try {
        if (record->Running) {
            // The variable callback evaluates this same text again: the record's values are in
            // use further up.
            std::vector<rt::Variant> slots(program.SlotCount());
            program.Run(slots, value, onVariable);
        } else {
            record->Slots.resize(program.SlotCount());
            record->Running = true;
            struct TDone {
                bool& running;
                ~TDone() { running = false; }
            } done{record->Running};
            program.Run(record->Slots, value, onVariable);
        }
    } catch (const EEvaluateExpressionError&) {
        return;
    }
    if (cacheResults_) {
        record->Result = value;
        record->HasResult = true;
    }
    result = std::move(value);
}
