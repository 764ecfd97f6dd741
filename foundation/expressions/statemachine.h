// TStateMachine: a table-driven finite state machine over 8-bit text. A subclass builds its
// table in SetUp (states, transitions on characters or character ranges, a default and an
// end-of-input transition per state) and collects its results in the actions that fire on the
// transitions. Text formats of the system (expressions, mail databases, folder lists) are parsed
// this way instead of by hand-written loops.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Run results, HRESULT style: success codes are not negative.
// The whole input was consumed and the machine ended in a final state.
inline constexpr HRESULT SM_S_END = 0x00040000;
// The stop state was reached, or the run was cancelled, before the end of the input.
inline constexpr HRESULT SM_S_STOPPED = 0x00040001;
// No transition (and no default) for the current character in the current state.
inline constexpr HRESULT SM_E_NO_TRANSITION = static_cast<HRESULT>(0x80040010);
// A transition leads to a state that does not exist.
inline constexpr HRESULT SM_E_NO_STATE = static_cast<HRESULT>(0x80040011);
// An advance moved the position before the start of the text.
inline constexpr HRESULT SM_E_BEFORE_START = static_cast<HRESULT>(0x80040012);
// The input ended in a state that is not final and has no end-of-input transition.
inline constexpr HRESULT SM_E_UNEXPECTED_END = static_cast<HRESULT>(0x80040013);
// The failure state was reached.
inline constexpr HRESULT SM_E_FAILED = static_cast<HRESULT>(0x80040014);

// Target states with a meaning of their own.
inline constexpr int32_t SM_FAIL_STATE = -1;
inline constexpr int32_t SM_STOP_STATE = -2;

// Fires on a transition. text: the start of the text; last: the address of its last character;
// nextState and advance: the transition's values, which the action may change; state: the
// current state; atEnd: the end of the input has been reached; current: the current character
// (at the end: the address just behind the text).
using TStateAction =
    std::function<void(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                       int32_t state, bool atEnd, const char* current)>;

class TStateInfo;
class TStateInfoList;

class TStateMachine {
public:
    virtual ~TStateMachine();
    TStateMachine(const TStateMachine&) = delete;
    TStateMachine& operator=(const TStateMachine&) = delete;

    // Runs over length characters of text from initialState; cancel, when given, is polled
    // before every step. Bad input never raises (the result says what went wrong); exceptions
    // of actions reach the caller. The text is only read within [text, text + length).
    virtual HRESULT Run(int32_t initialState, const char* text, const std::atomic<bool>* cancel,
                        size_t length);
    [[nodiscard]] HRESULT RunText(std::string_view text);
    [[nodiscard]] HRESULT RunTextFrom(int32_t state, std::string_view text);
    [[nodiscard]] HRESULT RunBuffer(const char* buffer, size_t length);

    void SetCapacity(int32_t states);
    // A state id may be added once (EQPXListDuplicateError otherwise); final: a run may end in it.
    void AddState(int32_t id, bool final);
    // Transitions of a state that was not added raise EQPXException.
    void AddTransition(int32_t state, char character, int32_t toState, TStateAction action,
                       int32_t advance);
    void AddRangeTransition(int32_t state, char first, char last, int32_t toState,
                            TStateAction action, int32_t advance);
    // The same transition for each character.
    void AddTransitions(int32_t state, std::string_view characters, int32_t toState,
                        TStateAction action, int32_t advance);
    // Taken when no character transition matches.
    void SetDefaultTransition(int32_t state, int32_t toState, TStateAction action, int32_t advance);
    // Taken when the position has passed the end of the input.
    void SetEndTransition(int32_t state, int32_t toState, TStateAction action, int32_t advance);

protected:
    TStateMachine();

    // Builds the table; runs once, before the first run (a base constructor cannot reach the
    // subclass's override).
    virtual void SetUp() = 0;
    virtual int32_t GetInitialState() { return 0; }
    virtual void BeforeRun() {}

    // An action: the current character becomes the start of the token.
    void MarkTokenStart(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                        int32_t state, bool atEnd, const char* current);
    // The token from its start up to the current character (excluded), or, once the end of the
    // input has been passed, up to the last character; empty without a token start before the
    // current character.
    void GetTokenText(const char* text, const char* last, std::string& token,
                      const char* current) const;
    bool IsCancelled() const;

    // Binds a member function of the subclass as an action.
    template <class M>
    TStateAction Action(void (M::*method)(const char*, const char*, int32_t&, int32_t&, int32_t,
                                          bool, const char*))
    {
        M* self = static_cast<M*>(this);
        return [self, method](const char* text, const char* last, int32_t& nextState,
                              int32_t& advance, int32_t state, bool atEnd, const char* current) {
            (self->*method)(text, last, nextState, advance, state, atEnd, current);
        };
    }

private:
    TStateInfo& StateFor(int32_t id);
    void EnsureSetUp();

    std::unique_ptr<TStateInfoList> states_;
    const char* tokenStart_ = nullptr;
    const std::atomic<bool>* cancel_ = nullptr;
    bool setUp_ = false;
};
