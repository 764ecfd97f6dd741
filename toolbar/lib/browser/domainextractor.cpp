#include "toolbar/lib/browser/domainextractor.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace toolbarlib {

namespace {

constexpr int kClassCount = 17;
constexpr int kStateCount = 27;

// Character classes: 0 "/", 1 ":", 2 "@", 3-13 the letters a f h i l m n o p t s, 14 "&" and
// "?", 15 the other letters, the digits and ! ' ( ) * - . _ ~, 16 everything else.
enum : int {
    cSlash = 0,
    cColon = 1,
    cAt = 2,
    cA = 3,
    cF,
    cH,
    cI,
    cL,
    cM,
    cN,
    cO,
    cP,
    cT,
    cS,
    cQuery = 14,
    cOther = 15,
    cRefused = 16,
};

enum class TAction : uint8_t { Refuse, Skip, Append, Clear };

struct TTransition {
    TAction Action = TAction::Refuse;
    int8_t Next = 0;
};

using TTable = std::array<std::array<TTransition, kClassCount>, kStateCount>;

int ClassOf(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<unsigned char>(c - 'A' + 'a');
    switch (c) {
    case '/':
        return cSlash;
    case ':':
        return cColon;
    case '@':
        return cAt;
    case 'a':
        return cA;
    case 'f':
        return cF;
    case 'h':
        return cH;
    case 'i':
        return cI;
    case 'l':
        return cL;
    case 'm':
        return cM;
    case 'n':
        return cN;
    case 'o':
        return cO;
    case 'p':
        return cP;
    case 't':
        return cT;
    case 's':
        return cS;
    case '&':
    case '?':
        return cQuery;
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '_':
    case '~':
        return cOther;
    default:
        break;
    }
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return cOther;
    return cRefused;
}

TTable BuildTable()
{
    TTable table{};
    const auto set = [&](int state, std::initializer_list<int> classes, TAction action, int next) {
        for (int c : classes)
            table[state][c] = {action, static_cast<int8_t>(next)};
    };
    // Letters (their own classes and the rest) and class 15: the characters of a host.
    const std::initializer_list<int> hostChars = {cA, cF, cH, cI, cL, cM,
                                                  cN, cO, cP, cT, cS, cOther};
    const auto skip = TAction::Skip;

    set(0, {cF}, skip, 20);
    set(0, {cH}, skip, 3);
    set(0, {cM}, skip, 12);
    set(0, {cN}, skip, 1);
    set(1, {cN}, skip, 2);
    set(2, {cT}, skip, 5);
    set(3, {cT}, skip, 4);
    set(3, {cS}, skip, 3);
    set(4, {cT}, skip, 5);
    set(5, {cP}, skip, 6);
    set(6, {cColon}, skip, 8);
    set(6, {cS}, skip, 7);
    set(7, {cColon}, skip, 8);
    set(8, {cSlash}, skip, 9);
    set(9, {cSlash}, skip, 10);
    set(10, {cSlash, cColon, cQuery}, skip, 11);
    set(10, {cAt}, TAction::Append, 10);
    set(10, hostChars, TAction::Append, 10);
    for (int c = 0; c < kClassCount; ++c)
        table[11][c] = {skip, 11};
    set(12, {cA}, skip, 13);
    set(13, {cI}, skip, 14);
    set(14, {cL}, skip, 15);
    set(15, {cT, cS}, skip, 16);
    set(16, {cO}, skip, 17);
    set(17, {cColon}, skip, 18);
    for (int c = 0; c < kClassCount; ++c)
        table[18][c] = {skip, 18};
    set(18, {cAt}, skip, 19);
    set(19, hostChars, TAction::Append, 19);
    set(20, {cT}, skip, 21);
    set(21, {cP}, skip, 22);
    set(22, {cColon}, skip, 23);
    set(23, {cSlash}, skip, 24);
    set(24, {cSlash}, skip, 25);
    set(25, {cSlash}, skip, 11);
    set(25, {cColon}, skip, 26);
    set(25, {cAt}, TAction::Clear, 10);
    set(25, hostChars, TAction::Append, 25);
    for (int c = 0; c < cRefused; ++c)
        table[26][c] = {skip, 26};
    set(26, {cAt}, TAction::Clear, 10);
    return table;
}

bool IsAccepting(int state)
{
    return state == 10 || state == 11 || state == 19 || state == 25 || state == 26;
}

} // namespace

std::string TDomainExtractor::Extract(std::string_view address)
{
    static const TTable table = BuildTable();
    std::string result;
    int state = 0;
    for (char raw : address) {
        const unsigned char c = raw == '\\' ? '/' : static_cast<unsigned char>(raw);
        const TTransition& step = table[state][ClassOf(c)];
        switch (step.Action) {
        case TAction::Refuse:
            throw EInvalidAddress("Invalid address");
        case TAction::Skip:
            break;
        case TAction::Append:
            result += static_cast<char>(c);
            break;
        case TAction::Clear:
            result.clear();
            break;
        }
        state = step.Next;
    }
    if (!IsAccepting(state))
        throw EInvalidAddress("Invalid address");
    return result;
}

} // namespace toolbarlib
