// The reduction of a token list worked out once. Which operator takes which operands, and in
// which order, depends only on the tokens, never on the values: so the evaluator's reduction is
// run once over the tokens without values, and what it did is kept as a list of steps. Running
// the steps computes the same operations in the same order (variables asked in the same order,
// the same errors at the same points) as reducing the tokens every time, without rescanning
// segments, parsing numbers or allocating nodes and values per evaluation.
#pragma once

#include "foundation/expressions/expressiontokens.h"
#include "runtime/variants/variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Gives the value of the named variable (the name as written); a value left alone is Empty.
using TExpressionVariableEvent = std::function<void(const std::string& name, rt::Variant& value)>;

class TExpressionProgram {
public:
    // Reduces the tokens, which must outlive the program.
    explicit TExpressionProgram(const TTokenList& tokens);

    // The number of values a run needs: the program's intermediates and two for variables.
    size_t SlotCount() const { return slotCount_ + 2; }

    // Computes the value into result, or raises EEvaluateExpressionError. slots must hold
    // SlotCount() values; they are left empty.
    void Run(std::vector<rt::Variant>& slots, rt::Variant& result,
             const TExpressionVariableEvent& onVariable) const;

private:
    enum TOperandKind : uint8_t {
        okNone,     // no left operand (NOT)
        okConstant, // a number or a quoted literal, held in constants_
        okVariable, // asked of the variable callback
        okSlot,     // an intermediate value, given up when taken
        okNoValue,  // a token that has no value: the run fails when it gets here
    };
    struct TOperand {
        TOperandKind Kind = okNone;
        uint32_t Index = 0; // constant or slot
        const std::string* Name = nullptr;
    };
    // Computes Operator over the operands into slot Target; without an operator, Target gets the
    // right operand.
    struct TStep {
        const TOperatorToken* Operator;
        TOperand Left;
        TOperand Right;
        uint32_t Target;
    };
    struct TNode;
    class TCompiler;

    const rt::Variant& Fetch(const TOperand& operand, std::vector<rt::Variant>& slots,
                             rt::Variant& scratch,
                             const TExpressionVariableEvent& onVariable) const;

    std::vector<TStep> steps_;
    std::vector<rt::Variant> constants_;
    uint32_t slotCount_ = 0;
    // After the steps: the slot that holds the value, or the error the reduction ended in.
    uint32_t resultSlot_ = 0;
    bool failed_ = false;
    std::string error_;
};
