// Splits expression text into tokens with a state machine: words (numbers, variable names and
// the operator words), runs of operator characters, parentheses and quoted literals in single or
// double quotes, where a doubled quote stands for one.
#pragma once

#include "foundation/expressions/expressiontokens.h"
#include "foundation/expressions/statemachine.h"

#include <string_view>

class TMiniRefineTokenizerMachine : public TStateMachine {
public:
    TMiniRefineTokenizerMachine();

    // The list that receives the tokens of the following runs; not owned.
    void SetOutput(TTokenList* tokens) { output_ = tokens; }

protected:
    void SetUp() override;

private:
    void AddParenOpen(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                      int32_t state, bool atEnd, const char* current);
    void AddParenClose(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                       int32_t state, bool atEnd, const char* current);
    void EmitWord(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                  int32_t state, bool atEnd, const char* current);
    void EmitSingleQuoted(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                          int32_t state, bool atEnd, const char* current);
    void EmitDoubleQuoted(const char* text, const char* last, int32_t& nextState, int32_t& advance,
                          int32_t state, bool atEnd, const char* current);
    void EmitString(const char* text, const char* last, const char* current, char quote);
    void Emit(std::unique_ptr<TToken> token);

    TTokenList* output_ = nullptr;
    std::span<const TOperationClass> operations_;
    std::string token_; // reused between tokens
};

// Appends the tokens of text to tokens. False when the text ends inside a quoted literal or in
// operator characters; the tokens before that point are in the list all the same.
bool TokenizeExpression(std::string_view text, TTokenList& tokens);
