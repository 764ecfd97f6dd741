#include "network/errors/erroremail.h"

#include <cstring>

namespace {

bool IsAtomChar(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr("!#$%&'*+-/=?^_{|}~`", c) != nullptr;
}

// A quoted string or domain literal starting after its opening character at pos; pos ends after
// the closing character. At least one character; bytes 32..127 except "[", "]" and the closing
// one; a backslash takes the next character (below 128) literally.
bool ScanQuoted(const std::string& text, size_t& pos, char closing)
{
    size_t count = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c == static_cast<unsigned char>(closing)) {
            ++pos;
            return count > 0;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size() || static_cast<unsigned char>(text[pos + 1]) >= 128)
                return false;
            pos += 2;
        } else {
            if (c < 32 || c > 127 || c == '[' || c == ']')
                return false;
            ++pos;
        }
        ++count;
    }
    return false;
}

void ScanAtom(const std::string& text, size_t& pos)
{
    while (pos < text.size() && IsAtomChar(text[pos]))
        ++pos;
}

} // namespace

bool IsValidEmailAddress(const std::string& address, bool requireDomainDot)
{
    if (address.empty())
        return false;
    size_t pos = 0;
    bool wordExpected = true;
    // The local part.
    for (;;) {
        if (pos >= address.size())
            return false;
        const char c = address[pos];
        if (c == '.') {
            if (wordExpected)
                return false;
            wordExpected = true;
            ++pos;
        } else if (c == '"') {
            if (!wordExpected)
                return false;
            ++pos;
            if (!ScanQuoted(address, pos, '"'))
                return false;
            wordExpected = false;
        } else if (c == '@') {
            if (wordExpected)
                return false;
            ++pos;
            break;
        } else {
            if (!wordExpected || !IsAtomChar(c))
                return false;
            ScanAtom(address, pos);
            wordExpected = false;
        }
    }
    // The domain.
    wordExpected = true;
    bool dotSeen = false;
    while (pos < address.size()) {
        const char c = address[pos];
        if (c == '.') {
            if (wordExpected)
                return false;
            wordExpected = true;
            dotSeen = true;
            ++pos;
        } else if (c == '[') {
            if (!wordExpected)
                return false;
            ++pos;
            if (!ScanQuoted(address, pos, ']'))
                return false;
            wordExpected = false;
        } else {
            if (!wordExpected || !IsAtomChar(c))
                return false;
            ScanAtom(address, pos);
            wordExpected = false;
        }
    }
    return !wordExpected && (!requireDomainDot || dotSeen);
}
