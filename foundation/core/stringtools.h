// String tools used throughout the system: prefixes, positions (1-based, 0 = not found),
// multi-pattern replacement, command-line tokens, splitting and joining, rounding to a multiple,
// binary search over an index range, operating-system suite names, Boolean texts and
// environment-variable expansion. 8-bit texts are in the system code page, wide texts UTF-16.
#pragma once

#include "runtime/lists/stringlist.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- Prefixes, counting and positions --------------------------------------------------------

// IgnoreCase folds ASCII letters only; otherwise bytes compare exactly. An empty prefix matches.
bool StringStartsWith(std::string_view text, std::string_view prefix, bool IgnoreCase = false);
bool StringEndsWith(std::string_view text, std::string_view suffix, bool IgnoreCase = false);
// IgnoreCase compares with the user's locale.
bool WideStringStartsWith(std::wstring_view text, std::wstring_view prefix,
                          bool IgnoreCase = false);

// Occurrences of ch before the first null character.
int CountChar(std::string_view text, char ch);
int CountCharInPChar(const char* text, char ch);
// The first occurrence of sub in text, or nullptr; an empty sub is never found.
const char* FindInPChar(const char* text, const char* sub);

// The first occurrence of sub at or after the 1-based start; 0 when either text is empty, start
// lies outside the text or nothing is found. The text ends at its first null character.
int PosFrom(std::string_view sub, std::string_view text, int start);
// The first occurrence of sub that begins after the first skip characters; 0 when absent or
// when skip + 1 exceeds the text's length.
int WidePosFrom(std::wstring_view sub, std::wstring_view text, int skip);

using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(std::string_view chars);
// The first character that belongs to the set; 0 when none comes before a null character.
int PosOfCharInSet(std::string_view text, const TCharSet& set);

// ---- Multi-pattern replacement ---------------------------------------------------------------

// Replaces every occurrence of oldPatterns[i] by newTexts[i] in one left-to-right pass. At each
// position the patterns are tried in index order and the first that matches wins; replaced text
// is never searched again. Patterns must not be empty and newTexts needs an entry for each
// pattern (EQPXException otherwise).
std::string ReplaceMultiple(std::string_view text, const std::vector<std::string>& oldPatterns,
                            const std::vector<std::string>& newTexts);
// The same for wide texts; without CaseSensitive a pattern matches with the user locale's case
// rules (its first character still has to match exactly).
std::wstring WideReplaceMultiple(std::wstring_view text,
                                 const std::vector<std::wstring>& oldPatterns,
                                 const std::vector<std::wstring>& newTexts, bool CaseSensitive);

// ---- Command-line tokens ---------------------------------------------------------------------

// Reads the token that starts at or after p: blanks and control characters separate tokens,
// double quotes group blanks into one token and are removed, an empty "" pair where a token
// would start is skipped. Returns the position behind the token; the token is empty at the end.
const char* GetNextCommandLineToken(const char* p, std::string& token);
// Tokens up to the first empty one; the program name counts.
int CountCommandLineTokens(std::string_view commandLine);
// The token at the 0-based index (0 = the program); empty when there are fewer tokens.
std::string GetCommandLineToken(std::string_view commandLine, int index);

// ---- Lists of texts ----------------------------------------------------------------------------

// Appends every piece between delimiters, empty pieces included (n delimiters give n + 1
// pieces). The text ends at its first null character.
void SplitStringToList(std::string_view text, char delimiter, rt::TStrings& list);
// The items with separator between them.
std::string JoinStringList(const rt::TStrings& list, std::string_view separator);

// ---- Numbers -----------------------------------------------------------------------------------

// a + b / 10^d, d being the number of decimal digits of b: (3, 1) is 3.1, (6, 12) is 6.12.
double VersionPartsToFloat(int32_t a, int32_t b);

// The value rounded to a multiple of alignment: down (towards zero, as the remainder keeps the
// value's sign), or up when direction is 1 and it is not already a multiple. Alignment 0
// returns the value.
int32_t AlignValue(int32_t value, int32_t alignment, int direction);
int64_t AlignValue64(int64_t value, int64_t alignment, int direction);

// ---- Operating-system names ------------------------------------------------------------------

// The VER_SUITE_* names of the set bits, joined by ", ".
std::string GetSuiteMaskNames(uint16_t suiteMask);
// "VER_NT_WORKSTATION", "VER_NT_DOMAIN_CONTROLLER", "VER_NT_SERVER" or an empty text.
std::string GetProductTypeName(uint8_t productType);

// ---- Binary search -----------------------------------------------------------------------------

// compare(index, key) is negative when the item at index sorts before the key, 0 when equal.
// The result is a matching index (the first of equal ones with FindFirst), or low - 1 when none
// matches; with ReturnInsertionPoint it is the match or the index where the key would go.
// A member function is passed bound to its object (a lambda or std::bind_front).
using TBinarySearchKeyCompare = std::function<int(int index, const void* key)>;
using TBinarySearchIntegerCompare = std::function<int(int index, int32_t key)>;
using TBinarySearchStringCompare = std::function<int(int index, const std::string& key)>;

int BinarySearchByKey(const void* key, int low, int high, const TBinarySearchKeyCompare& compare,
                      bool FindFirst, bool ReturnInsertionPoint);
int BinarySearchByInteger(int32_t key, int low, int high,
                          const TBinarySearchIntegerCompare& compare, bool FindFirst,
                          bool ReturnInsertionPoint);
int BinarySearchByString(const std::string& key, int low, int high,
                         const TBinarySearchStringCompare& compare, bool FindFirst,
                         bool ReturnInsertionPoint);

// ---- Boolean texts -----------------------------------------------------------------------------

// The texts read as True and as False: "True" and "False". The first entry is the one written.
const std::vector<std::string>& TrueBoolTexts();
const std::vector<std::string>& FalseBoolTexts();

// A number gives value = (number <> 0); otherwise the text is compared, ignoring case in the
// user's locale, with the true and then the false texts. False for any other text; value is left
// as it was then.
[[nodiscard]] bool TryStrToBool(std::string_view text, bool& value);
// Raises rt::EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view text);
bool StrToBoolDef(std::string_view text, bool defaultValue);
// "-1" / "0", or the first true / false text with UseBoolTexts.
std::string BoolToStr(bool value, bool UseBoolTexts = false);

// ---- Environment -------------------------------------------------------------------------------

// The text with its %NAME% references expanded by Windows; an empty text when that fails.
std::string ExpandEnvironmentString(const std::string& text);
std::wstring ExpandEnvironmentStringW(const std::wstring& text);
