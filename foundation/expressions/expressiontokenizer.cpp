#include "foundation/expressions/expressiontokenizer.h"

#include <mutex>
#include <vector>

namespace {

enum : int32_t {
    stBetween = 0,     // between tokens (the only final state)
    stWord = 1,        // in a word
    stSingle = 2,      // in '...'
    stAfterSingle = 3, // after a closing ' (a second one makes it a doubled quote)
    stDouble = 4,      // in "..."
    stAfterDouble = 5, // after a closing "
    stOperator = 6,    // in a run of operator characters
};

constexpr char blanks[] = {' ', '\t', '\n', '\r', '\0', '\xA0'};
constexpr std::string_view blankCharacters(blanks, sizeof blanks);
constexpr std::string_view operatorCharacters = "=><+-*/";

} // namespace

TMiniRefineTokenizerMachine::TMiniRefineTokenizerMachine() : operations_(OperationClasses())
{
}

void TMiniRefineTokenizerMachine::SetUp()
{
    const TStateAction none;
    const TStateAction mark = Action(&TMiniRefineTokenizerMachine::MarkTokenStart);
    const TStateAction emitWord = Action(&TMiniRefineTokenizerMachine::EmitWord);
    const TStateAction emitSingle = Action(&TMiniRefineTokenizerMachine::EmitSingleQuoted);
    const TStateAction emitDouble = Action(&TMiniRefineTokenizerMachine::EmitDoubleQuoted);

    SetCapacity(7);
    AddState(stBetween, true);
    for (int32_t state = stWord; state <= stOperator; ++state)
        AddState(state, false);

    AddTransition(stBetween, '(', stBetween, Action(&TMiniRefineTokenizerMachine::AddParenOpen), 1);
    AddTransition(stBetween, ')', stBetween, Action(&TMiniRefineTokenizerMachine::AddParenClose),
                  1);
    AddTransition(stBetween, '\'', stSingle, mark, 1);
    AddTransition(stBetween, '"', stDouble, mark, 1);
    AddTransitions(stBetween, operatorCharacters, stOperator, mark, 1);
    AddTransitions(stBetween, blankCharacters, stBetween, none, 1);
    SetDefaultTransition(stBetween, stWord, mark, 1);

    AddTransitions(stWord, blankCharacters, stBetween, emitWord, 1);
    AddTransitions(stWord, "()'\"", stBetween, emitWord, 0);
    AddTransitions(stWord, operatorCharacters, stBetween, emitWord, 0);
    SetEndTransition(stWord, stBetween, emitWord, 0);
    SetDefaultTransition(stWord, stWord, none, 1);

    AddTransition(stSingle, '\'', stAfterSingle, none, 1);
    SetDefaultTransition(stSingle, stSingle, none, 1);
    AddTransition(stAfterSingle, '\'', stSingle, none, 1);
    SetDefaultTransition(stAfterSingle, stBetween, emitSingle, 0);
    SetEndTransition(stAfterSingle, stBetween, emitSingle, 0);

    AddTransition(stDouble, '"', stAfterDouble, none, 1);
    SetDefaultTransition(stDouble, stDouble, none, 1);
    AddTransition(stAfterDouble, '"', stDouble, none, 1);
    SetDefaultTransition(stAfterDouble, stBetween, emitDouble, 0);
    SetEndTransition(stAfterDouble, stBetween, emitDouble, 0);

    // No end transition: text ending in operator characters fails.
    AddTransitions(stOperator, operatorCharacters, stOperator, none, 1);
    SetDefaultTransition(stOperator, stBetween, emitWord, 0);
}

void TMiniRefineTokenizerMachine::Emit(std::unique_ptr<TToken> token)
{
    if (output_ != nullptr)
        output_->Add(std::move(token));
}

void TMiniRefineTokenizerMachine::AddParenOpen(const char*, const char*, int32_t&, int32_t&,
                                               int32_t, bool, const char*)
{
    Emit(std::make_unique<TParenOpenToken>());
}

void TMiniRefineTokenizerMachine::AddParenClose(const char*, const char*, int32_t&, int32_t&,
                                                int32_t, bool, const char*)
{
    Emit(std::make_unique<TParenCloseToken>());
}

void TMiniRefineTokenizerMachine::EmitWord(const char* text, const char* last, int32_t&, int32_t&,
                                           int32_t, bool, const char* current)
{
    GetTokenText(text, last, token_, current);
    if (token_.empty())
        return;
    for (const TOperationClass& operation : operations_) {
        if (operation.Matches(token_)) {
            Emit(operation.Create());
            return;
        }
    }
    Emit(std::make_unique<TExpressionToken>(token_));
}

void TMiniRefineTokenizerMachine::EmitSingleQuoted(const char* text, const char* last, int32_t&,
                                                   int32_t&, int32_t, bool, const char* current)
{
    EmitString(text, last, current, '\'');
}

void TMiniRefineTokenizerMachine::EmitDoubleQuoted(const char* text, const char* last, int32_t&,
                                                   int32_t&, int32_t, bool, const char* current)
{
    EmitString(text, last, current, '"');
}

void TMiniRefineTokenizerMachine::EmitString(const char* text, const char* last,
                                             const char* current, char quote)
{
    GetTokenText(text, last, token_, current);
    // The token runs from the opening to the closing quote.
    std::string value;
    if (token_.size() >= 2) {
        const std::string_view inner = std::string_view(token_).substr(1, token_.size() - 2);
        value.reserve(inner.size());
        for (size_t i = 0; i < inner.size(); ++i) {
            value += inner[i];
            if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote)
                ++i;
        }
    }
    Emit(std::make_unique<TStringToken>(std::move(value)));
}

namespace {

// Building a machine's table costs far more than a run, so finished machines wait here for the
// next text; each thread takes one of its own for the length of a run.
class TTokenizerPool {
public:
    std::unique_ptr<TMiniRefineTokenizerMachine> Take()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!idle_.empty()) {
                auto machine = std::move(idle_.back());
                idle_.pop_back();
                return machine;
            }
        }
        return std::make_unique<TMiniRefineTokenizerMachine>();
    }

    void Give(std::unique_ptr<TMiniRefineTokenizerMachine> machine)
    {
        machine->SetOutput(nullptr);
        std::lock_guard<std::mutex> guard(lock_);
        idle_.push_back(std::move(machine));
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<TMiniRefineTokenizerMachine>> idle_;
};

TTokenizerPool& Pool()
{
    static TTokenizerPool pool;
    return pool;
}

} // namespace

bool TokenizeExpression(std::string_view text, TTokenList& tokens)
{
    TTokenizerPool& pool = Pool();
    std::unique_ptr<TMiniRefineTokenizerMachine> machine = pool.Take();
    machine->SetOutput(&tokens);
    // A machine whose run raised (out of memory) is not reused.
    const HRESULT result = machine->RunText(text);
    pool.Give(std::move(machine));
    return SUCCEEDED(result);
}
