// Command-line switches and program splitting, and the small text tools that go with them:
// delimited items and fields, a delimiter tokenizer and set texts such as "[fsBold,fsItalic]".
// Positions and indexes are 1-based; 0 means not found.
#pragma once

#include "runtime/lists/stringlist.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Looks for a switch on a command line (blank-separated tokens, double quotes grouping). A token
// of two characters or more that begins with one of switchChars is a switch; when valueSeparators
// is not empty and one of them occurs in it, the part before the first one is the name and the
// part after it the value. The result is the matching token's index, counted from 1 after the
// program token when skipFirstToken, else from the first token; 0 when absent. The value is
// cleared first and set only for a matching switch with a separator.
int FindSwitchInCommandLine(const std::string& text, const std::string& name, std::string& value,
                            bool skipFirstToken, bool caseSensitive,
                            std::string_view valueSeparators, std::string_view switchChars);
// The same over the process command line, with its program token skipped.
int FindCommandLineSwitch(const std::string& name, std::string& value,
                          std::string_view switchChars = "-/", bool caseSensitive = false,
                          std::string_view valueSeparators = ":=");

// The program token, and the further tokens in the list (cleared first).
void SplitCommandLine(const std::string& text, std::string& program, rt::TStrings& list);
// The command line for the narrow parsers, split as they split it (blanks separate, quotes group,
// a backslash escapes nothing): an argument whose letters the code page lacks is taken as a path
// (a switch's value after its first ":" or "=", else the whole argument) and goes in its short
// form, quoted (see TryAnsiPath). False when one has no usable form: Refused then names it as the
// log shows it, with "?" for each letter the code page lacks.
[[nodiscard]] bool TryAnsiCommandLine(std::wstring_view CommandLine, std::string& Ansi,
                                      std::string& Refused);
// Splits a command such as "C:\Program Files\App\app.exe" /x, or a program path without an
// extension followed by its parameters, into the program (no quotes) and the parameters; both
// trimmed.
void SplitExecutableAndParams(const std::string& text, std::string& program,
                              std::string& parameters);

// The index-th piece of the text split at the delimiter (found ignoring case); the last piece is
// the rest of the text; an index past it gives an empty text.
std::string GetDelimitedItem(int index, const std::string& text, const std::string& delimiter);
// The last position of sub in text; 0 when absent.
int LastPos(std::string_view sub, std::string_view text);
// Adds to the set (bit n = the value with ordinal n) each comma-separated piece of a bracketed
// text that names a value of the enumeration whose names are given in ordinal order. Pieces are
// not trimmed; reading ends at the first empty piece; ordinals above 31 are ignored.
void TextToEnumSet(std::string_view text, std::span<const std::string_view> valueNames,
                   uint32_t& set);

// A tokenizer over a text that must outlive it.
struct TTokenizer {
    std::string_view Text;
    char Delimiter = ',';
    // On the delimiter (or the end) behind the last token; -1 before the first token.
    int Position = -1;
};

void InitTokenizer(TTokenizer& tokenizer, std::string_view text, char delimiter);
// The next token: nullptr for an empty one. True when a delimiter followed it (more fields
// follow); at the end of the text the token is nullptr / 0 and the result false.
bool GetNextToken(TTokenizer& tokenizer, const char*& token, int& length);
bool GetNextTokenStr(TTokenizer& tokenizer, std::string& token);
// Moves over count tokens; false when the text ends first.
bool SkipTokens(TTokenizer& tokenizer, int count);
// The field with the 1-based number; empty fields between two delimiters count. Empty when
// there is no such field.
std::string GetDelimitedField(std::string_view text, int fieldNumber, char delimiter);
