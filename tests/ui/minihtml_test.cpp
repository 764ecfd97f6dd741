// The mini-HTML tokenizer: tokens of tags, attributes and text, its errors and stopping early.
#include "ui/tables/minihtml.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace minihtml_test {

namespace {

// Each token as "<kind>:<text>".
std::vector<std::string> Tokens(const std::string& input)
{
    std::vector<std::string> tokens;
    TQPXMiniHtmlParser parser;
    parser.OnToken = [&tokens](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind kind,
                               const std::string& text,
                               bool&) { tokens.push_back(std::to_string(int(kind)) + ":" + text); };
    parser.Parse(input);
    return tokens;
}

using Tok = std::vector<std::string>;

} // namespace

TEST(MiniHtml, CutsTagsAttributesAndText)
{
    struct Case {
        std::string input;
        Tok tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"<td colspan=2 nowrap>abc<td>", {"0:td", "1:colspan=2\r\nnowrap\r\n", "2:abc", "0:td"}},
        // Text after the last tag is never reported.
        {"<td>a b\r\nc", {"0:td"}},
        {"<td>a b\r\nc<x>", {"0:td", "2:a bc", "0:x"}},
        {"<font face=\"Arial Black\">", {"0:font", "1:face=Arial Black\r\n"}},
        {"<font face=\"a<b>c\" size=2>", {"0:font", "1:face=a<b>c\r\nsize=2\r\n"}},
        {"<a\tb>", {"0:a\tb"}},
        {"<a\nb>", {"0:a", "1:b\r\n"}},
        {"</table>", {"0:/table"}},
        {"<p>say \"a<b>\" ok<q>", {"0:p", "2:say \"a<b> ok", "0:q"}},
        // Text before the first tag and after an empty tag is ignored.
        {"lead<p>x<>ignored<q>", {"0:p", "2:x", "0:q"}},
        // An unfinished tag gives its name but never its attributes.
        {"<p>x<q a=1", {"0:p", "2:x", "0:q"}},
        {"< p  a=1   b >t<i>", {"0:p", "1:a=1\r\nb\r\n", "2:t", "0:i"}},
        {"<p>  lead and trail  <i>", {"0:p", "2:  lead and trail  ", "0:i"}},
        {"<p>a>b<i>", {"0:p", "2:a>b", "0:i"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Tokens(c.input), c.tokens);
    }
}

TEST(MiniHtml, MisplacedMarksRaiseAfterEarlierTokens)
{
    for (const std::string input :
         {">", "\"", "<<", "<\"", "<a \"b\">", "<a<", "<a b<", "<a b\">\"<"}) {
        SCOPED_TRACE(input);
        EXPECT_THROW(Tokens(input), EQPXMiniHtmlParserError);
    }
    std::vector<std::string> seen;
    TQPXMiniHtmlParser parser;
    parser.OnToken = [&seen](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind, const std::string& t,
                             bool&) { seen.push_back(t); };
    try {
        parser.Parse("<a>x<b<");
        FAIL();
    } catch (const EQPXMiniHtmlParserError& e) {
        EXPECT_EQ(e.Message(), "Invalid HTML content");
    }
    EXPECT_EQ(seen, (Tok{"a", "x"}));
}

TEST(MiniHtml, ClearingContinueStopsAndTheParserRunsAgain)
{
    std::vector<std::string> seen;
    TQPXMiniHtmlParser parser;
    parser.OnToken = [&seen](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind, const std::string& t,
                             bool& cont) {
        seen.push_back(t);
        cont = t != "stop";
    };
    parser.Parse("<a>x<stop>\"<b>");
    EXPECT_EQ(seen, (Tok{"a", "x", "stop"}));
    // A new run starts outside any tag with nothing left over.
    seen.clear();
    parser.Parse("<c>y<d>");
    EXPECT_EQ(seen, (Tok{"c", "y", "d"}));
}

TEST(MiniHtml, RandomInputEndsInTokensOrItsError)
{
    std::mt19937 random(117);
    const std::string alphabet = "<>\" =\r\n\tab/1%*";
    for (int i = 0; i < 10000; ++i) {
        std::string input(random() % 64, ' ');
        for (char& c : input)
            c = random() % 8 == 0 ? char(random() % 256) : alphabet[random() % alphabet.size()];
        size_t total = 0;
        TQPXMiniHtmlParser parser;
        parser.OnToken = [&total](TQPXMiniHtmlParser&, TQPXMiniHtmlTokenKind, const std::string& t,
                                  bool&) { total += t.size(); };
        try {
            parser.Parse(input);
        } catch (const EQPXMiniHtmlParserError&) {
        }
        // Entries gain at most a CR LF each; nothing else grows.
        ASSERT_LE(total, input.size() * 3);
    }
}

}  // namespace minihtml_test
