#include "toolbar/controls/highlight.h"

#include "runtime/text/sysutils.h"
#include "toolbar/controls/refinetokenizer.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "ui/bitmaps/colorlibrary.h"

#include <mshtml.h>
#include <oleidl.h>

#include <algorithm>
#include <cstdio>

namespace toolbarcontrols {

using namespace toolbarengine;

namespace {

constexpr unsigned kRebuildDelay = 500;
// findText's reach: the rest of the page.
constexpr LONG kSearchReach = 100000000;
constexpr LONG kMatchCaseFlag = 4;

const wchar_t kDownValue[] = L"HighlightToggleButtonDown";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

rt::TBStr WideBStr(const std::string& text)
{
    return rt::TBStr(rt::AnsiToWide(text));
}

} // namespace

bool IsHighlightSeparator(unsigned char c)
{
    switch (c) {
    case 0:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 32:
    case '!':
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
    case '[':
    case ']':
    case 146:
    case 161:
    case 191:
    case 255:
        return true;
    default:
        return false;
    }
}

bool IsWholeWordHit(const std::string& widened, const std::string& word,
                    const std::function<bool(unsigned char)>& isSeparator)
{
    const std::string text = Lower(widened);
    const size_t at = text.find(Lower(word));
    if (at == std::string::npos || word.empty())
        return false;
    if (at > 0 && !isSeparator(static_cast<unsigned char>(text[at - 1])))
        return false;
    const size_t after = at + word.size();
    return after >= text.size() || isSeparator(static_cast<unsigned char>(text[after]));
}

std::vector<forms::TColor> HighlightColors()
{
    // Yellow, blue, red, green, aqua, fuchsia, olive, silver, gray and sky blue.
    return {0x00FFFF, 0xFF0000, 0x0000FF, 0x008000, 0xFFFF00,
            0xFF00FF, 0x008080, 0xC0C0C0, 0x808080, 0xF0CAA6};
}

forms::TColor HighlightBackground(const std::vector<forms::TColor>& colors, int index)
{
    const int used = std::max(1, static_cast<int>(colors.size()) - 2);
    return colors.at(static_cast<size_t>(index % used));
}

std::string HtmlColor(forms::TColor color)
{
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                  (color >> 16) & 0xFF);
    return text;
}

std::string EscapeHtmlText(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string HighlightSpan(const std::string& hitText, forms::TColor textColor,
                          forms::TColor background)
{
    return std::string("<span ID=\"") + kHighlightSpanId +
           "\" style=\"color: " + HtmlColor(textColor) + "; background:" + HtmlColor(background) +
           " \">" + EscapeHtmlText(hitText) + "</span>";
}

// ---- TWebBrowserFind2 --------------------------------------------------------------------------

TWebBrowserFind2::TWebBrowserFind2(IWebBrowser2* browser) : browser_(browser)
{
    words_.SetCaseSensitive(false);
}

TWebBrowserFind2::~TWebBrowserFind2() = default;

void TWebBrowserFind2::GatherDocuments()
{
    documents_.clear();
    if (!browser_)
        return;
    rt::ComPtr<IDispatch> document;
    if (FAILED(browser_->get_Document(document.GetAddressOf())) || !document)
        return;
    std::vector<IUnknown*> seen;
    AddDocuments(document.Get(), seen);
}

void TWebBrowserFind2::AddDocuments(IDispatch* document, std::vector<IUnknown*>& seen)
{
    rt::ComPtr<IHTMLDocument2> html;
    rt::ComPtr<IUnknown> identity;
    if (!rt::Supports(document, html) || !rt::Supports(document, identity) ||
        std::find(seen.begin(), seen.end(), identity.Get()) != seen.end())
        return;
    seen.push_back(identity.Get());
    documents_.push_back(html);
    rt::ComPtr<IOleContainer> container;
    rt::ComPtr<IEnumUnknown> embeddings;
    if (!rt::Supports(document, container) ||
        FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, embeddings.GetAddressOf())) ||
        !embeddings)
        return;
    for (;;) {
        rt::ComPtr<IUnknown> item;
        ULONG fetched = 0;
        if (embeddings->Next(1, item.GetAddressOf(), &fetched) != S_OK || fetched != 1)
            break;
        rt::ComPtr<IWebBrowser2> frame;
        rt::ComPtr<IDispatch> frameDocument;
        if (rt::Supports(item.Get(), frame) &&
            SUCCEEDED(frame->get_Document(frameDocument.GetAddressOf())) && frameDocument)
            AddDocuments(frameDocument.Get(), seen);
    }
}

int TWebBrowserFind2::HighlightWords(forms::TColor textColorBase,
                                     const std::vector<forms::TColor>& colors, bool wholeWords,
                                     bool matchCase, bool remove)
{
    // The documents of the page shown now: a page loaded since the last pass has others.
    GatherDocuments();
    int processed = 0;
    const std::vector<rt::ComPtr<IHTMLDocument2>> documents = documents_;
    for (const rt::ComPtr<IHTMLDocument2>& document : documents) {
        processed +=
            HighlightDocument(document.Get(), textColorBase, colors, wholeWords, matchCase, remove);
    }
    return processed;
}

int TWebBrowserFind2::HighlightDocument(IHTMLDocument2* document, forms::TColor textColorBase,
                                        const std::vector<forms::TColor>& colors, bool wholeWords,
                                        bool matchCase, bool remove)
{
    int processed = 0;
    rt::ComPtr<IHTMLElement> body;
    rt::ComPtr<IHTMLBodyElement> bodyElement;
    if (FAILED(document->get_body(body.GetAddressOf())) || !body ||
        !rt::Supports(body.Get(), bodyElement))
        return 0;
    for (int i = 0; i < words_.Count(); ++i) {
        const std::string word = words_.Strings(i);
        if (word.size() <= 1)
            continue;
        const rt::TBStr searched = WideBStr(word);
        const forms::TColor background = HighlightBackground(colors, i);
        const forms::TColor textColor = GetContrastingTextColor(textColorBase, background);
        rt::ComPtr<IHTMLTxtRange> range;
        if (FAILED(bodyElement->createTextRange(range.GetAddressOf())) || !range)
            return processed;
        for (;;) {
            VARIANT_BOOL found = VARIANT_FALSE;
            if (FAILED(range->findText(searched.Get(), kSearchReach, matchCase ? kMatchCaseFlag : 0,
                                       &found)) ||
                found == VARIANT_FALSE)
                break;
            if (!wholeWords || IsWholeWord(range.Get(), word)) {
                if (remove) {
                    rt::ComPtr<IHTMLElement> parent;
                    if (FAILED(range->parentElement(parent.GetAddressOf())))
                        return processed;
                    VARIANT id;
                    VariantInit(&id);
                    const rt::TBStr idName(std::wstring_view(L"ID"));
                    if (parent && SUCCEEDED(parent->getAttribute(idName.Get(), 0, &id))) {
                        const rt::Variant value = rt::Variant::Attach(id);
                        if (toolbarlib::VarIsStringValue(value) &&
                            rt::VarToStr(value) == kHighlightSpanId) {
                            rt::TBStr inner;
                            if (FAILED(parent->get_innerHTML(inner.Out())) ||
                                FAILED(parent->put_outerHTML(inner.Get())))
                                return processed;
                        }
                    }
                } else {
                    rt::TBStr hit;
                    if (FAILED(range->get_text(hit.Out())))
                        return processed;
                    const rt::TBStr span =
                        WideBStr(HighlightSpan(hit.ToString(), textColor, background));
                    if (FAILED(range->pasteHTML(span.Get())))
                        return processed;
                }
                ++processed;
            }
            if (FAILED(range->collapse(VARIANT_FALSE)))
                return processed;
        }
    }
    return processed;
}

bool TWebBrowserFind2::IsWholeWord(IHTMLTxtRange* range, const std::string& word)
{
    rt::ComPtr<IHTMLTxtRange> widened;
    if (FAILED(range->duplicate(widened.GetAddressOf())) || !widened)
        return false;
    const rt::TBStr character(std::wstring_view(L"character"));
    LONG moved = 0;
    widened->moveStart(character.Get(), -1, &moved);
    widened->moveEnd(character.Get(), 1, &moved);
    rt::TBStr text;
    if (FAILED(widened->get_text(text.Out())))
        return false;
    return IsWholeWordHit(text.ToString(), word,
                          [this](unsigned char c) { return IsSeparator(c); });
}

// ---- TTBHighlightControl -----------------------------------------------------------------------

TTBHighlightControl::TTBHighlightControl(ILiveContentEngine* liveContentEngine,
                                         IKVOControl* control)
    : TTBToggleButton(liveContentEngine, control), timer_(std::make_unique<forms::TTimer>(nullptr))
{
    timer_->SetEnabled(false);
    timer_->SetInterval(kRebuildDelay);
    timer_->SetOnTimer([this](rt::TPersistent*) { Tick(); });
}

TTBHighlightControl::~TTBHighlightControl()
{
    timer_->SetEnabled(false);
    find_.reset();
    timer_.reset();
}

HRESULT TTBHighlightControl::InitializeControl()
{
    TTBToggleButton::InitializeControl();
    rt::Variant down;
    SetDown(Control()->GetValue(kDownValue, down) == S_OK && toolbarlib::VarIsBooleanValue(down) &&
            down.AsBoolean());
    return S_OK;
}

void TTBHighlightControl::ApplyParams()
{
    TTBToggleButton::ApplyParams();
    timer_->SetEnabled(false);
    if (GetDown())
        timer_->SetEnabled(true);
}

void TTBHighlightControl::DoToggle()
{
    TTBToggleButton::DoToggle();
    Highlight(GetDown());
    Control()->SetValue(kDownValue, rt::Variant(GetDown()), true, 0);
}

HRESULT STDMETHODCALLTYPE TTBHighlightControl::DownloadComplete(IUnknown*)
{
    Highlight(GetDown());
    return S_OK;
}

void TTBHighlightControl::Tick()
{
    timer_->SetEnabled(false);
    Highlight(GetDown());
}

void TTBHighlightControl::Highlight(bool on)
{
    if (on)
        Highlight(false);
    try {
        if (!find_)
            find_ = std::make_unique<TWebBrowserFind2>(WebBrowser());
        const std::string text =
            rt::WideToAnsi(Control()->GetParamStringDef(L"TextToHighlight", L""));
        const std::vector<forms::TColor> colors = HighlightColors();
        if (on) {
            rt::TStringList& words = find_->Words();
            words.Clear();
            TBaseRefineTokenizer tokenizer;
            tokenizer.Tokenize(text);
            for (const auto& token : tokenizer.Tokens()) {
                const auto* expression = dynamic_cast<const TExpressionToken*>(token.get());
                if (expression != nullptr && words.IndexOf(expression->Text) < 0)
                    words.Add(expression->Text);
            }
        }
        find_->HighlightWords(forms::clMaroon, colors, true, false, !on);
        find_->GatherDocuments();
    } catch (const std::exception&) { // the page stays as it is
    }
}

rt::ComPtr<IUnknown> NewHighlightControl(ILiveContentEngine* liveContentEngine,
                                         IKVOControlInternal* control)
{
    return NewControlObject<TTBHighlightControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
