#include "foundation/expressions/expressionprogram.h"

#include "runtime/text/sysutils.h"

namespace {

constexpr int32_t loosestLevel = 5;
constexpr int32_t none = -1;

constexpr const char* noValueMessage = "Unknown token type: don't know what to push on the stack";

std::string MissingOperandMessage(const TOperatorToken& op, const char* side)
{
    return std::string("Expression required ") + side + ' ' + op.OperationName() + " operator";
}

// Ends the reduction where the evaluation would fail; what was done before still runs.
struct TReductionEnds {};

} // namespace

// A token of the chain being reduced, or (Token nil) a value computed into Slot.
struct TExpressionProgram::TNode {
    int32_t Previous;
    int32_t Next;
    const TToken* Token;
    uint32_t Slot;
};

// The evaluator's reduction over the tokens, recording steps instead of computing. Groups are
// reduced as their ")" is reached, innermost first; within a segment the operators of each
// precedence level, tightest first, take their neighbours from left to right.
class TExpressionProgram::TCompiler {
public:
    TCompiler(TExpressionProgram& program, const TTokenList& tokens) : program_(program)
    {
        const int32_t count = tokens.Count();
        nodes_.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            nodes_.push_back(TNode{i - 1, i + 1 < count ? i + 1 : none, &tokens.Items(i), 0});
        first_ = count > 0 ? 0 : none;
    }

    void Compile()
    {
        try {
            // The open groups are kept on a stack of their own rather than the call stack, so
            // that deep nesting cannot overflow it.
            std::vector<int32_t> open;
            for (int32_t node = first_; node != none; node = nodes_[node].Next) {
                const TToken* token = nodes_[node].Token;
                if (token == nullptr)
                    continue;
                if (token->Kind() == tkParenOpen) {
                    open.push_back(node);
                } else if (token->Kind() == tkParenClose) {
                    // A ")" that closes no group, or a "(" never closed, would be a parenthesis
                    // left where a value belongs.
                    if (open.empty())
                        End(noValueMessage);
                    const int32_t opening = open.back();
                    open.pop_back();
                    const uint32_t slot = ReduceSegment(opening, node);
                    ReplaceGroup(opening, node, slot);
                    node = opening;
                }
            }
            if (!open.empty())
                End(noValueMessage);
            program_.resultSlot_ = ReduceSegment(none, none);
        } catch (const TReductionEnds&) {
        }
        program_.slotCount_ = slotCount_;
    }

private:
    [[noreturn]] void End(std::string message)
    {
        program_.failed_ = true;
        program_.error_ = std::move(message);
        throw TReductionEnds{};
    }

    int32_t Start(int32_t before) const { return before != none ? nodes_[before].Next : first_; }

    uint32_t ReduceSegment(int32_t before, int32_t after)
    {
        const int32_t first = Start(before);
        if (first == after)
            End(noValueMessage);
        if (nodes_[first].Next == after) {
            if (nodes_[first].Token == nullptr)
                return nodes_[first].Slot;
            const TOperand operand = OperandOf(first);
            if (operand.Kind == okNoValue)
                End(noValueMessage);
            const uint32_t target = NewSlot();
            program_.steps_.push_back(TStep{nullptr, TOperand{}, operand, target});
            return target;
        }

        bool computed = false;
        uint32_t last = 0;
        for (int32_t level = 0; level <= loosestLevel; ++level) {
            for (int32_t node = Start(before); node != after; node = nodes_[node].Next) {
                const TToken* token = nodes_[node].Token;
                if (token != nullptr && token->Kind() == tkOperator &&
                    static_cast<const TOperatorToken*>(token)->Priority() == level) {
                    last = ApplyOperator(node, before, after);
                    computed = true;
                }
            }
        }
        // Several tokens and no operator to join them.
        if (!computed)
            End(noValueMessage);
        return last;
    }

    // Records the operator at node with its neighbours and puts the value in their place; node
    // becomes the value's node.
    uint32_t ApplyOperator(int32_t& node, int32_t before, int32_t after)
    {
        const auto& op = static_cast<const TOperatorToken&>(*nodes_[node].Token);
        int32_t first = node;
        if (op.HasLeftOperand()) {
            first = nodes_[node].Previous;
            if (first == before)
                End(MissingOperandMessage(op, "before"));
        }
        const int32_t right = nodes_[node].Next;
        if (right == after)
            End(MissingOperandMessage(op, "after"));
        TOperand left;
        if (first != node) {
            left = OperandOf(first);
            if (left.Kind == okNoValue)
                End(noValueMessage);
        }
        const TOperand rightOperand = OperandOf(right);
        const uint32_t target = NewSlot();
        program_.steps_.push_back(TStep{&op, left, rightOperand, target});
        // The run fails when it reaches the operand, after asking for the left one.
        if (rightOperand.Kind == okNoValue)
            throw TReductionEnds{};

        TNode& value = nodes_[first];
        value.Token = nullptr;
        value.Slot = target;
        value.Next = nodes_[right].Next;
        if (value.Next != none)
            nodes_[value.Next].Previous = first;
        node = first;
        return target;
    }

    // The group from opening to closing becomes one value node holding slot; values computed
    // inside that the group's value does not use are given up.
    void ReplaceGroup(int32_t opening, int32_t closing, uint32_t slot)
    {
        for (int32_t node = nodes_[opening].Next; node != closing; node = nodes_[node].Next)
            if (nodes_[node].Token == nullptr && nodes_[node].Slot != slot)
                free_.push_back(nodes_[node].Slot);
        TNode& value = nodes_[opening];
        value.Token = nullptr;
        value.Slot = slot;
        value.Next = nodes_[closing].Next;
        if (value.Next != none)
            nodes_[value.Next].Previous = opening;
    }

    // What the node gives as an operand; a value's slot is free again once taken.
    TOperand OperandOf(int32_t node)
    {
        TOperand operand;
        const TToken* token = nodes_[node].Token;
        if (token == nullptr) {
            operand.Kind = okSlot;
            operand.Index = nodes_[node].Slot;
            free_.push_back(operand.Index);
            return operand;
        }
        switch (token->Kind()) {
        case tkString:
            operand.Kind = okConstant;
            operand.Index = static_cast<uint32_t>(program_.constants_.size());
            program_.constants_.emplace_back(static_cast<const TStringToken*>(token)->Text());
            break;
        case tkExpression: {
            const std::string& text = static_cast<const TExpressionToken*>(token)->Text();
            int32_t number;
            if (rt::TryStrToInt(text, number)) {
                operand.Kind = okConstant;
                operand.Index = static_cast<uint32_t>(program_.constants_.size());
                program_.constants_.emplace_back(number);
            } else {
                operand.Kind = okVariable;
                operand.Name = &text;
            }
            break;
        }
        default:
            operand.Kind = okNoValue;
            break;
        }
        return operand;
    }

    uint32_t NewSlot()
    {
        if (!free_.empty()) {
            const uint32_t slot = free_.back();
            free_.pop_back();
            return slot;
        }
        return slotCount_++;
    }

    TExpressionProgram& program_;
    std::vector<TNode> nodes_;
    int32_t first_ = none;
    std::vector<uint32_t> free_;
    uint32_t slotCount_ = 0;
};

TExpressionProgram::TExpressionProgram(const TTokenList& tokens)
{
    TCompiler(*this, tokens).Compile();
    steps_.shrink_to_fit();
    constants_.shrink_to_fit();
}

const rt::Variant& TExpressionProgram::Fetch(const TOperand& operand,
                                             std::vector<rt::Variant>& slots, rt::Variant& scratch,
                                             const TExpressionVariableEvent& onVariable) const
{
    switch (operand.Kind) {
    case okConstant:
        return constants_[operand.Index];
    case okVariable:
        scratch.Clear();
        if (onVariable)
            onVariable(*operand.Name, scratch);
        return scratch;
    case okNone: {
        static const rt::Variant empty;
        return empty;
    }
    case okSlot:
        return slots[operand.Index];
    case okNoValue:
        break;
    }
    throw EEvaluateExpressionError(noValueMessage);
}

void TExpressionProgram::Run(std::vector<rt::Variant>& slots, rt::Variant& result,
                             const TExpressionVariableEvent& onVariable) const
{
    // Every value the run leaves behind goes, however it ends.
    struct TClear {
        std::vector<rt::Variant>& slots;
        ~TClear()
        {
            for (rt::Variant& slot : slots)
                slot.Clear();
        }
    } clear{slots};

    rt::Variant& leftScratch = slots[slotCount_];
    rt::Variant& rightScratch = slots[slotCount_ + 1];
    for (const TStep& step : steps_) {
        const rt::Variant& left = Fetch(step.Left, slots, leftScratch, onVariable);
        const rt::Variant& right = Fetch(step.Right, slots, rightScratch, onVariable);
        rt::Variant& target = slots[step.Target];
        if (step.Operator == nullptr) {
            if (step.Right.Kind == okVariable)
                target = std::move(rightScratch);
            else
                target = right;
            continue;
        }
        try {
            // The operands are read before the assignment replaces the target's old value.
            target = step.Operator->Compute(left, right);
        } catch (const EEvaluateExpressionError&) {
            throw;
        } catch (const rt::Exception&) {
            // Type mismatch, division by zero, overflow.
            throw EEvaluateExpressionError("Invalid Expression Value");
        }
        // Intermediates go as soon as they are used.
        if (step.Left.Kind == okSlot && step.Left.Index != step.Target)
            slots[step.Left.Index].Clear();
        if (step.Right.Kind == okSlot && step.Right.Index != step.Target)
            slots[step.Right.Index].Clear();
    }
    if (failed_)
        throw EEvaluateExpressionError(error_);
    result = std::move(slots[resultSlot_]);
}
