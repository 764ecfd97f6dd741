// Find and highlight: the refine tokenizer, the whole-word rule, the marked span and its
// colours, marking and unmarking a page of text documents with frames, and the toggle button
// that rebuilds the marks.
#include "toolbar/controls/highlight.h"

#include "tests/controls/controlobjectcast.h"
#include "tests/toolbar/engine/controltestsupport.h"
#include "tests/toolbar/htmltextdocument.h"
#include "toolbar/controls/refinetokenizer.h"
#include "ui/bitmaps/colorlibrary.h"

#include <gtest/gtest.h>

#include <random>

namespace highlight_test {

namespace {

using namespace toolbarcontrols;
using browserfakes::BrowserShowing;
using browserfakes::TFakeBrowser;
using browserfakes::THtmlTextDocument;

// The tokens as text: "w:word", "p:phrase", "(" and ")".
std::vector<std::string> Tokens(const std::string& text)
{
    TBaseRefineTokenizer tokenizer;
    tokenizer.Tokenize(text);
    std::vector<std::string> tokens;
    for (const auto& token : tokenizer.Tokens()) {
        if (const auto* expression = dynamic_cast<TExpressionToken*>(token.get()))
            tokens.push_back((expression->Kind == 1 ? "p:" : "w:") + expression->Text);
        else if (dynamic_cast<TParenOpenToken*>(token.get()) != nullptr)
            tokens.push_back("(");
        else if (dynamic_cast<TParenCloseToken*>(token.get()) != nullptr)
            tokens.push_back(")");
        else
            tokens.push_back("?");
    }
    return tokens;
}

TEST(RefineTokenizer, Table)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"news \"big deal\" (a)", {"w:news", "p:big deal", "(", "w:a", ")"}},
        {"one\ttwo\r\nthree  four\n", {"w:one", "w:two", "w:three", "w:four"}},
        {"say \"hello (you)", {"w:say", "p:hello (you)"}},
        {"\"\" x \"", {"w:x"}},
        {"a(b)c", {"w:a", "(", "w:b", ")", "w:c"}},
        {"tail\"end\"", {"w:tail", "p:end"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Tokens(text), expected) << text;
}

TEST(RefineTokenizer, KeywordClassesClaimTheirWordsAndAGivenListStaysTheCallers)
{
    struct TOrToken : TToken {};
    TTokenList list;
    {
        TBaseRefineTokenizer tokenizer(&list);
        tokenizer.RegisterKeywordClass(
            {[](const std::string& word) { return word == "OR"; },
             [](const std::string&) { return std::make_unique<TOrToken>(); }});
        tokenizer.Tokenize("cats OR \"OR\" dogs");
    }
    ASSERT_EQ(list.size(), 4u);
    EXPECT_NE(dynamic_cast<TOrToken*>(list[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<TExpressionToken*>(list[2].get())->Text, "OR");
}

TEST(RefineTokenizer, RandomTextNeverFails)
{
    std::mt19937 random(1104);
    const std::string alphabet = "ab \"()\t\r\nxyz'.";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        TBaseRefineTokenizer tokenizer;
        ASSERT_NO_THROW(tokenizer.Tokenize(text)) << text;
        for (const auto& token : tokenizer.Tokens()) {
            if (const auto* expression = dynamic_cast<TExpressionToken*>(token.get())) {
                EXPECT_FALSE(expression->Text.empty()) << text;
                EXPECT_NE(text.find(expression->Text), std::string::npos) << text;
            }
        }
    }
}

TEST(HighlightRules, Separators)
{
    const std::vector<int> separators = {0,  8,  9,  10, 12, 13, 32, 33,  34,  39,  40, 41,
                                         44, 46, 58, 59, 63, 91, 93, 146, 161, 191, 255};
    for (int c = 0; c < 256; ++c) {
        const bool expected =
            std::find(separators.begin(), separators.end(), c) != separators.end();
        EXPECT_EQ(IsHighlightSeparator(static_cast<unsigned char>(c)), expected) << c;
    }
}

TEST(HighlightRules, WholeWords)
{
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"cat", "cat", true},  // the whole body
        {"cat ", "cat", true}, // the body's start
        {" cat", "cat", true}, // the body's end
        {"(cat)", "cat", true},  {" CAT.", "cat", true},  {"scat ", "cat", false},
        {" cats", "cat", false}, {"-cat ", "cat", false}, {" cat-", "cat", false},
        {"xcatx", "cat", false}, {"a dog", "cat", false},
    };
    for (const auto& [widened, word, expected] : cases)
        EXPECT_EQ(IsWholeWordHit(widened, word), expected) << widened;
    for (const int c : {0,  8,  9,  10, 12, 13, 32, 33,  34,  39,  40, 41,
                        44, 46, 58, 59, 63, 91, 93, 146, 161, 191, 255}) {
        const std::string edge(1, static_cast<char>(c));
        EXPECT_TRUE(IsWholeWordHit(edge + "cat" + edge, "cat")) << c;
    }
}

TEST(HighlightRules, SpanAndColours)
{
    EXPECT_EQ(HighlightSpan("a<b & \"c\">", 0x000000, 0x00FFFF),
              "<span ID=\"veltrane-hl\" style=\"color: #000000; background:#FFFF00 \">"
              "a&lt;b &amp; &quot;c&quot;&gt;</span>");
    const std::vector<forms::TColor> colors = HighlightColors();
    const std::vector<std::string> expected = {"#FFFF00", "#0000FF", "#FF0000", "#008000",
                                               "#00FFFF", "#FF00FF", "#808000", "#C0C0C0",
                                               "#808080", "#A6CAF0"};
    ASSERT_EQ(colors.size(), expected.size());
    for (size_t i = 0; i < colors.size(); ++i)
        EXPECT_EQ(HtmlColor(colors[i]), expected[i]);
    // Words 9 and 10 take the first two colours again; the last two are never used.
    EXPECT_EQ(HighlightBackground(colors, 7), colors[7]);
    EXPECT_EQ(HighlightBackground(colors, 8), colors[0]);
    EXPECT_EQ(HighlightBackground(colors, 9), colors[1]);
    EXPECT_EQ(HtmlColor(forms::clMaroon), "#800000");
}

// ---- a page of text documents ----------------------------------------------------------------

std::string Mark(const std::string& text, forms::TColor background)
{
    return HighlightSpan(text, GetContrastingTextColor(forms::clMaroon, background), background);
}

class HighlightPage : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    static rt::ComPtr<THtmlTextDocument> Document(const std::wstring& body)
    {
        return rt::MakeComObject<THtmlTextDocument>(body);
    }
    static int Run(TWebBrowserFind2& find, bool remove)
    {
        return find.HighlightWords(forms::clMaroon, HighlightColors(), true, false, remove);
    }
    static std::string Html(const rt::ComPtr<THtmlTextDocument>& document)
    {
        return rt::WideToAnsi(document->BodyHtml());
    }

    std::vector<forms::TColor> colors_ = HighlightColors();
};

TEST_F(HighlightPage, MarksWholeWordsEachInItsColour)
{
    const auto page = Document(L"The cat sat. Concatenate (CAT) and a mat!");
    const auto browser = BrowserShowing(page.Get());
    TWebBrowserFind2 find(browser.Get());
    for (const char* word : {"cat", "a", "mat"})
        find.Words().Add(word);
    EXPECT_EQ(Run(find, false), 3);
    EXPECT_EQ(Html(page), "The " + Mark("cat", colors_[0]) + " sat. Concatenate (" +
                              Mark("CAT", colors_[0]) + ") and a " + Mark("mat", colors_[2]) + "!");
    // Case ignored, and the one-letter word never searched.
    for (const std::string& call : page->Model().Calls) {
        EXPECT_EQ(call.rfind("findText(a,", 0), std::string::npos) << call;
        if (call.rfind("findText(", 0) == 0) {
            EXPECT_EQ(call.substr(call.size() - 3), ",0)") << call;
        }
    }
}

TEST_F(HighlightPage, AHitIsEscapedAndUnmarkingRemovesOnlyItsOwnSpans)
{
    const std::wstring original =
        L"Ask R&amp;D about <span ID=\"keep\">R&amp;D</span> or &quot;R&amp;D&quot;.";
    const auto page = Document(original);
    const auto browser = BrowserShowing(page.Get());
    TWebBrowserFind2 find(browser.Get());
    find.Words().Add("R&D");
    EXPECT_EQ(Run(find, false), 3);
    const std::string marked = Mark("R&D", colors_[0]);
    EXPECT_NE(marked.find("R&amp;D"), std::string::npos);
    EXPECT_EQ(Html(page), "Ask " + marked + " about <span ID=\"keep\">" + marked +
                              "</span> or &quot;" + marked + "&quot;.");
    EXPECT_EQ(page->Model().PlainText(), L"Ask R&D about R&D or \"R&D\".");

    EXPECT_EQ(Run(find, true), 3);
    EXPECT_EQ(page->BodyHtml(), original);
}

TEST_F(HighlightPage, FramesInsideFramesAreEachMarkedOnceAndABrokenOneIsSkipped)
{
    const auto top = Document(L"top cat");
    const auto inner = Document(L"inner cat");
    const auto innermost = Document(L"innermost cat");
    const auto broken = Document(L"broken cat");
    broken->BodyFails = true;
    const auto failing = Document(L"cat and cat");
    failing->Model().FailFindTextAt = 2;
    const auto browser = BrowserShowing(top.Get());
    const auto innerBrowser = BrowserShowing(inner.Get());
    const auto innermostBrowser = BrowserShowing(innermost.Get());
    const auto brokenBrowser = BrowserShowing(broken.Get());
    const auto failingBrowser = BrowserShowing(failing.Get());
    top->AddFrame(static_cast<IWebBrowser2*>(brokenBrowser.Get()));
    top->AddFrame(static_cast<IWebBrowser2*>(failingBrowser.Get()));
    top->AddFrame(static_cast<IWebBrowser2*>(innerBrowser.Get()));
    inner->AddFrame(static_cast<IWebBrowser2*>(innermostBrowser.Get()));
    // The same frame reached twice.
    innermost->AddFrame(static_cast<IWebBrowser2*>(innerBrowser.Get()));
    TWebBrowserFind2 find(browser.Get());
    find.Words().Add("cat");
    EXPECT_EQ(Run(find, false), 4);
    const std::string cat = Mark("cat", colors_[0]);
    EXPECT_EQ(Html(top), "top " + cat);
    EXPECT_EQ(Html(inner), "inner " + cat);
    EXPECT_EQ(Html(innermost), "innermost " + cat);
    EXPECT_EQ(Html(broken), "broken cat");
    EXPECT_EQ(Html(failing), cat + " and cat");
    EXPECT_EQ(find.Documents().size(), 5u);
}

// ---- the toggle button -------------------------------------------------------------------------

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="HighlightToggle" ID="Highlight">
    <PARAM NAME="Caption" VALUE="Highlight"/>
    <PARAM NAME="TextToHighlight" VALUE="%SearchText%"/>
  </CONTROL>
</CONFIG>)";

class HighlightControl : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        page_ = rt::MakeComObject<THtmlTextDocument>(L"A cat and a mat.");
        browser_ = BrowserShowing(page_.Get());
        SetValue(L"SearchText", rt::Variant(L"cat mat"));
    }
    void TearDown() override
    {
        ControlObjectTest::TearDown();
        browser_.Reset();
        page_.Reset();
        CoUninitialize();
    }
    TTBHighlightControl* Make()
    {
        LoadControls(kControls);
        const auto object = Create(0, NewHighlightControl);
        rt::ComPtr<toolbarengine::IIEEventsListener> listener;
        EXPECT_TRUE(rt::Supports(object.Get(), listener));
        listener->SetWebBrowser(static_cast<IWebBrowser2*>(browser_.Get()));
        InitializeAll();
        return ControlObjectAs<TTBHighlightControl>(object.Get());
    }
    std::string Marked() const
    {
        const auto colors = HighlightColors();
        return "A " + Mark("cat", colors[0]) + " and a " + Mark("mat", colors[1]) + ".";
    }

    rt::ComPtr<THtmlTextDocument> page_;
    rt::ComPtr<TFakeBrowser> browser_;
};

TEST_F(HighlightControl, StartsAsTheStoredStateSays)
{
    const std::pair<rt::Variant, bool> cases[] = {
        {rt::Variant(true), true}, {rt::Variant(false), false}, {rt::Variant(L"yes"), false}};
    for (const auto& [stored, down] : cases) {
        SetValue(L"HighlightToggleButtonDown", stored);
        TTBHighlightControl* control = Make();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetDown(), down);
        EXPECT_EQ(rt::WideToAnsi(page_->BodyHtml()), down ? Marked() : "A cat and a mat.");
        TearDown();
        SetUp();
    }
}

TEST_F(HighlightControl, ToggleMarksPersistsAndUnmarks)
{
    TTBHighlightControl* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->GetDown());
    control->SetDown(true);
    EXPECT_EQ(rt::WideToAnsi(page_->BodyHtml()), Marked());
    EXPECT_EQ(Value(L"HighlightToggleButtonDown"), "True");
    EXPECT_TRUE(RegistryValue(ValuesKey(), "HighlightToggleButtonDown"));
    control->SetDown(false);
    EXPECT_EQ(rt::WideToAnsi(page_->BodyHtml()), "A cat and a mat.");
    EXPECT_EQ(Value(L"HighlightToggleButtonDown"), "False");
}

TEST_F(HighlightControl, MarksAreRebuiltAfterADownloadAndAfterApplyParams)
{
    SetValue(L"HighlightToggleButtonDown", rt::Variant(true));
    TTBHighlightControl* control = Make();
    ASSERT_NE(control, nullptr);
    // A new page: marked when its download completes.
    const auto next = rt::MakeComObject<THtmlTextDocument>(L"mat cat");
    browser_->Document = static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(next.Get()));
    EXPECT_EQ(control->DownloadComplete(nullptr), S_OK);
    const auto colors = HighlightColors();
    EXPECT_EQ(rt::WideToAnsi(next->BodyHtml()),
              Mark("mat", colors[1]) + " " + Mark("cat", colors[0]));

    // New words half a second after the parameters apply: the old marks go first.
    SetValue(L"SearchText", rt::Variant(L"\"mat cat\""));
    control->ApplyParams();
    EXPECT_TRUE(control->Timer().Enabled());
    EXPECT_EQ(control->Timer().Interval(), 500u);
    control->Tick();
    EXPECT_FALSE(control->Timer().Enabled());
    EXPECT_EQ(rt::WideToAnsi(next->BodyHtml()), Mark("mat cat", colors[0]));

    control->SetDown(false);
    control->ApplyParams();
    EXPECT_FALSE(control->Timer().Enabled());
    EXPECT_EQ(rt::WideToAnsi(next->BodyHtml()), "mat cat");
}

TEST_F(HighlightControl, APageThatFailsIsLeftAlone)
{
    page_->BodyFails = true;
    TTBHighlightControl* control = Make();
    ASSERT_NE(control, nullptr);
    control->SetDown(true);
    EXPECT_EQ(Value(L"HighlightToggleButtonDown"), "True");
    browser_->Document.Reset();
    EXPECT_EQ(control->DownloadComplete(nullptr), S_OK);
}

} // namespace

}  // namespace highlight_test
