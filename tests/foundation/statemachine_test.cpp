#include "foundation/core/exceptions.h"
#include "foundation/lists/rangelist.h"
#include "foundation/expressions/statemachine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace statemachine_test {

namespace {

// ---- Range list ------------------------------------------------------------------------------

// Objects in address order A < B < C, so that the sorted lists print in name order.
char objects[3];
void* const A = &objects[0];
void* const B = &objects[1];
void* const C = &objects[2];

std::string Describe(const TRangeList& list)
{
    std::string text;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TRangeItem& item = list.Items(i);
        if (!text.empty())
            text += ' ';
        text += std::to_string(item.Low) + ".." + std::to_string(item.High) + ':';
        for (void* object : item.Objects)
            text += static_cast<char>('A' + (static_cast<char*>(object) - objects));
    }
    return text;
}

struct TRangeStep {
    bool add;
    int32_t low;
    int32_t high;
    void* object;
};

TEST(RangeList, AddAndRemoveSplitAndMerge)
{
    struct TCase {
        const char* name;
        std::vector<TRangeStep> steps;
        const char* expected;
    } cases[] = {
        {"overlap splits", {{true, 10, 20, A}, {true, 15, 30, B}}, "10..14:A 15..20:AB 21..30:B"},
        {"removing the second merges back",
         {{true, 10, 20, A}, {true, 15, 30, B}, {false, 15, 30, B}},
         "10..20:A"},
        {"touching ranges with equal objects merge",
         {{true, 10, 20, A}, {true, 21, 30, A}},
         "10..30:A"},
        {"a gap filled merges both sides",
         {{true, 0, 5, A}, {true, 10, 15, A}, {true, 6, 9, A}},
         "0..15:A"},
        {"covering fills the gaps",
         {{true, 10, 20, A}, {true, 0, 40, B}},
         "0..9:B 10..20:AB 21..40:B"},
        {"an inner range", {{true, 10, 20, A}, {true, 12, 14, B}}, "10..11:A 12..14:AB 15..20:A"},
        {"removing the inner range merges",
         {{true, 10, 20, A}, {true, 12, 14, B}, {false, 12, 14, B}},
         "10..20:A"},
        {"removing a hole", {{true, 10, 20, A}, {false, 13, 15, A}}, "10..12:A 16..20:A"},
        {"removing over the start", {{true, 10, 20, A}, {false, 5, 12, A}}, "13..20:A"},
        {"removing across several ranges",
         {{true, 0, 9, A}, {true, 20, 29, A}, {true, 5, 24, B}, {false, 0, 29, A}},
         "5..24:B"},
        {"an object joins a range once", {{true, 10, 20, A}, {true, 10, 20, A}}, "10..20:A"},
        {"removing an absent object changes nothing",
         {{true, 10, 20, A}, {false, 10, 20, B}, {false, 30, 40, A}},
         "10..20:A"},
        {"three objects keep their order",
         {{true, 0, 9, C}, {true, 0, 9, A}, {true, 0, 9, B}},
         "0..9:ABC"},
        {"an empty interval adds nothing", {{true, 5, 4, A}}, ""},
        {"the whole key space",
         {{true, INT_MIN, INT_MAX, A}, {true, INT_MAX, INT_MAX, B}, {true, INT_MIN, INT_MIN, B}},
         "-2147483648..-2147483648:AB -2147483647..2147483646:A 2147483647..2147483647:AB"},
        {"the whole key space merges back",
         {{true, INT_MIN, INT_MAX, A}, {true, INT_MAX, INT_MAX, B}, {false, INT_MIN, INT_MAX, B}},
         "-2147483648..2147483647:A"},
    };
    for (const TCase& c : cases) {
        TRangeList list;
        for (const TRangeStep& step : c.steps) {
            if (step.add)
                list.Add(step.low, step.high, step.object);
            else
                list.Remove(step.low, step.high, step.object);
        }
        EXPECT_EQ(Describe(list), c.expected) << c.name;
    }
}

TEST(RangeList, LookupAndFindRange)
{
    TRangeList list;
    list.Add(10, 20, A);
    list.Add(15, 30, B);

    const TRangeObjects* found = list.Lookup(16);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, (TRangeObjects{A, B}));
    EXPECT_EQ(list.Lookup(16), found); // the cached answer
    EXPECT_EQ(list.Lookup(9), nullptr);
    EXPECT_EQ(list.Lookup(31), nullptr);

    int32_t index = -1;
    EXPECT_TRUE(list.FindRange(21, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.FindRange(5, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(list.FindRange(40, index));
    EXPECT_EQ(index, 3);

    // A cached miss must not outlive a change.
    EXPECT_EQ(list.Lookup(50), nullptr);
    list.Add(50, 50, C);
    found = list.Lookup(50);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, (TRangeObjects{C}));
    list.Remove(50, 50, C);
    EXPECT_EQ(list.Lookup(50), nullptr);
}

// ---- State machine ---------------------------------------------------------------------------

// States:
//   0 (final): letters are logged; blank skipped; a digit starts a number (state 1); "!" stops,
//      "#" fails, "?" leads to a missing state, "<" moves 5 back, "+" jumps 5 ahead; anything
//      else has no transition.
//   1 (not final): digits; any other character ends the number with advance 0, so state 0 sees
//      that character again; the end of the input ends the number too.
//   2 (not final, no end transition): "x".
//   3 (final): only an end-of-input transition, to the stop state, logged as "<end>".
//   4 (final): "c" cancels the run through the caller's flag.
class TTestMachine : public TStateMachine {
public:
    std::string log;
    std::atomic<bool> cancel{false};

    HRESULT RunCancellable(int32_t state, std::string_view text)
    {
        return Run(state, text.data(), &cancel, text.size());
    }

protected:
    void SetUp() override
    {
        SetCapacity(5);
        AddState(0, true);
        AddState(1, false);
        AddState(2, false);
        AddState(3, true);
        AddState(4, true);

        AddRangeTransition(0, 'a', 'z', 0, Action(&TTestMachine::LogCharacter), 1);
        AddTransition(0, ' ', 0, nullptr, 1);
        AddRangeTransition(0, '0', '9', 1, Action(&TTestMachine::MarkTokenStart), 1);
        AddTransition(0, '!', SM_STOP_STATE, nullptr, 1);
        AddTransition(0, '#', SM_FAIL_STATE, nullptr, 1);
        AddTransition(0, '?', 99, nullptr, 1);
        AddTransition(0, '<', 0, nullptr, -5);
        AddTransition(0, '+', 0, nullptr, 5);

        AddTransitions(1, "0123456789", 1, nullptr, 1);
        SetDefaultTransition(1, 0, Action(&TTestMachine::EmitNumber), 0);
        SetEndTransition(1, 0, Action(&TTestMachine::EmitNumber), 0);

        AddTransition(2, 'x', 2, nullptr, 1);

        SetEndTransition(3, SM_STOP_STATE, Action(&TTestMachine::LogEnd), 0);

        AddRangeTransition(4, 'a', 'z', 4, Action(&TTestMachine::CancelOnC), 1);
    }

private:
    void LogCharacter(const char*, const char*, int32_t&, int32_t&, int32_t, bool,
                      const char* current)
    {
        log += *current;
    }
    void EmitNumber(const char* text, const char* last, int32_t&, int32_t&, int32_t, bool,
                    const char* current)
    {
        std::string token;
        GetTokenText(text, last, token, current);
        log += '[' + token + ']';
    }
    void LogEnd(const char*, const char*, int32_t&, int32_t&, int32_t, bool atEnd, const char*)
    {
        log += atEnd ? "<end>" : "<not at end>";
    }
    void CancelOnC(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char* current)
    {
        log += *current;
        if (*current == 'c')
            cancel = true;
    }
};

TEST(StateMachine, RunResults)
{
    struct TCase {
        const char* name;
        int32_t state;
        std::string text;
        size_t length; // of text that the machine may read
        HRESULT result;
        const char* log;
    } cases[] = {
        {"empty text in a final state", 0, "", 0, SM_S_END, ""},
        {"empty text still takes the end transition", 3, "", 0, SM_S_END, "<end>"},
        {"whole input in a final state", 0, "ab cd", 5, SM_S_END, "abcd"},
        {"advance 0 sees the character again", 0, "ab 12cd", 7, SM_S_END, "ab[12]cd"},
        {"end transition takes the token to the last character", 0, "ab12", 4, SM_S_END, "ab[12]"},
        {"only the given length is read", 0, "ab12cd", 4, SM_S_END, "ab[12]"},
        {"an advance past the end ends the input", 0, "a+b", 3, SM_S_END, "a"},
        {"an advance skips characters", 0, "a+bcdefg", 8, SM_S_END, "afg"},
        {"stop state mid-text", 0, "ab!cd", 5, SM_S_STOPPED, "ab"},
        {"stop state at the very end", 0, "ab!", 3, SM_S_END, "ab"},
        {"no transition", 0, "a%b", 3, SM_E_NO_TRANSITION, "a"},
        {"a transition to a missing state", 0, "a?b", 3, SM_E_NO_STATE, "a"},
        {"a missing initial state", 99, "ab", 2, SM_E_NO_STATE, ""},
        {"an advance before the start", 0, "ab<", 3, SM_E_BEFORE_START, "ab"},
        {"input ends in a state that is not final", 2, "xx", 2, SM_E_UNEXPECTED_END, ""},
        {"a final state does not need an end transition", 4, "ab", 2, SM_S_END, "ab"},
        {"failure state", 0, "a#b", 3, SM_E_FAILED, "a"},
        {"cancel flag mid-text", 4, "abcde", 5, SM_S_STOPPED, "abc"},
        {"cancel flag on the last character", 4, "abc", 3, SM_S_END, "abc"},
    };
    TTestMachine machine; // built once, run many times
    for (const TCase& c : cases) {
        machine.log.clear();
        machine.cancel = false;
        EXPECT_EQ(machine.RunCancellable(c.state, std::string_view(c.text.data(), c.length)),
                  c.result)
            << c.name;
        EXPECT_EQ(machine.log, c.log) << c.name;
    }
}

TEST(StateMachine, EntryPointsAndCancelBeforeTheStart)
{
    TTestMachine machine;
    EXPECT_EQ(machine.RunText("ab 7"), SM_S_END);
    EXPECT_EQ(machine.log, "ab[7]");

    machine.log.clear();
    const char buffer[] = {'x', '1', '2', 'y', '3'};
    EXPECT_EQ(machine.RunBuffer(buffer + 1, 3), SM_S_END);
    EXPECT_EQ(machine.log, "[12]y");

    machine.log.clear();
    EXPECT_EQ(machine.RunTextFrom(2, "xy"), SM_E_NO_TRANSITION);
    EXPECT_EQ(machine.RunBuffer(nullptr, 0), SM_S_END);

    // A flag set before the run stops it at once, unless there is nothing to read.
    machine.cancel = true;
    EXPECT_EQ(machine.RunCancellable(0, "ab"), SM_S_STOPPED);
    EXPECT_EQ(machine.log, "");
    EXPECT_EQ(machine.RunCancellable(0, ""), SM_S_END);
}

// Changing the next state and the advance from an action; exceptions reach the caller.
class TRedirectMachine : public TStateMachine {
protected:
    void SetUp() override
    {
        AddState(0, true);
        AddState(1, true);
        SetDefaultTransition(0, 0, Action(&TRedirectMachine::Redirect), 1);
        AddTransition(1, 'b', 0, nullptr, 1);
        AddTransition(1, 'x', 0, Action(&TRedirectMachine::Raise), 1);
    }

private:
    // "a" goes on in state 1 with the same character skipped twice.
    void Redirect(const char*, const char*, int32_t& nextState, int32_t& advance, int32_t, bool,
                  const char* current)
    {
        if (*current == 'a') {
            nextState = 1;
            advance = 2;
        }
    }
    void Raise(const char*, const char*, int32_t&, int32_t&, int32_t, bool, const char*)
    {
        throw EQPXException("raised by an action");
    }
};

TEST(StateMachine, ActionsChangeNextStateAndAdvance)
{
    TRedirectMachine machine;
    // "a" goes on in state 1 two characters later: at "b", past the end, at an unknown "Z".
    EXPECT_EQ(machine.RunText("aZb"), SM_S_END);
    EXPECT_EQ(machine.RunText("ab"), SM_S_END);
    EXPECT_EQ(machine.RunText("aZZ"), SM_E_NO_TRANSITION);
    EXPECT_THROW(static_cast<void>(machine.RunText("aZx")), EQPXException);
}

class TBadTableMachine : public TStateMachine {
public:
    int step = 0;

protected:
    void SetUp() override
    {
        AddState(0, true);
        if (step == 1)
            AddState(0, false);
        if (step == 2)
            AddTransition(5, 'a', 0, nullptr, 1);
    }
};

TEST(StateMachine, TableErrors)
{
    TBadTableMachine duplicate;
    duplicate.step = 1;
    EXPECT_THROW(static_cast<void>(duplicate.RunText("")), EQPXListDuplicateError);
    TBadTableMachine missing;
    missing.step = 2;
    EXPECT_THROW(static_cast<void>(missing.RunText("")), EQPXException);
}

} // namespace

}  // namespace statemachine_test
