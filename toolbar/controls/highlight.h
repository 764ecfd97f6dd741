// "HighlightToggle": a toggle button that marks every occurrence of the search words in the
// page (and its frames), each word in its own colour, and takes the marks away again. The words
// come from the PARAM "TextToHighlight" through the refine tokenizer; TWebBrowserFind2 finds
// them with MSHTML text ranges and wraps each hit in a marked span.
#pragma once

#include "forms/drawing/graphics.h"
#include "forms/framework/timers.h"
#include "runtime/lists/stringlist.h"
#include "toolbar/engine/controls/standardcontrols.h"

#include <windows.h>

#include <exdisp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The page's MSHTML interfaces (<mshtml.h>, which the implementation includes).
struct IHTMLDocument2;
struct IHTMLTxtRange;

namespace toolbarcontrols {

// The ID of the marked spans.
inline constexpr char kHighlightSpanId[] = "veltrane-hl";

// Characters that end a word for the whole-word test.
bool IsHighlightSeparator(unsigned char c);
// Whether a hit of word, read with one more character on each side (widened, lower case),
// stands as a whole word: a separator before it unless it starts the text, and after it when
// the text goes on.
bool IsWholeWordHit(const std::string& widened, const std::string& word,
                    const std::function<bool(unsigned char)>& isSeparator = IsHighlightSeparator);
// The ten highlight colours, in order.
std::vector<forms::TColor> HighlightColors();
// The background of the i-th word: the colours are reused after all but the last two.
forms::TColor HighlightBackground(const std::vector<forms::TColor>& colors, int index);
// "#RRGGBB".
std::string HtmlColor(forms::TColor color);
// &, <, > and the double quote as entities.
std::string EscapeHtmlText(const std::string& text);
// The marked span that takes a hit's place (the hit's text escaped).
std::string HighlightSpan(const std::string& hitText, forms::TColor textColor,
                          forms::TColor background);

class TWebBrowserFind2 {
public:
    explicit TWebBrowserFind2(IWebBrowser2* browser);
    virtual ~TWebBrowserFind2();

    // Marks (or with remove, unmarks) every hit of the words in every document of the page; the
    // number of hits processed.
    int HighlightWords(forms::TColor textColorBase, const std::vector<forms::TColor>& colors,
                       bool wholeWords, bool matchCase, bool remove);
    // The page's HTML documents: the top one first, then every frame's at any depth, each once.
    void GatherDocuments();

    virtual bool IsSeparator(unsigned char c) { return IsHighlightSeparator(c); }

    rt::TStringList& Words() { return words_; }
    const std::vector<rt::ComPtr<IHTMLDocument2>>& Documents() const { return documents_; }

private:
    int HighlightDocument(IHTMLDocument2* document, forms::TColor textColorBase,
                          const std::vector<forms::TColor>& colors, bool wholeWords, bool matchCase,
                          bool remove);
    bool IsWholeWord(IHTMLTxtRange* range, const std::string& word);
    void AddDocuments(IDispatch* document, std::vector<IUnknown*>& seen);

    rt::ComPtr<IWebBrowser2> browser_;
    rt::TStringList words_;
    std::vector<rt::ComPtr<IHTMLDocument2>> documents_;
};

class TTBHighlightControl : public toolbarengine::TTBToggleButton {
public:
    TTBHighlightControl(ILiveContentEngine* liveContentEngine, toolbarengine::IKVOControl* control);
    ~TTBHighlightControl() override;

    const char* ClassName() const override { return "TTBHighlightControl"; }
    // The base's; the button is down as "HighlightToggleButtonDown" says.
    HRESULT InitializeControl() override;
    // The base's; while the button is down the marks are rebuilt half a second later.
    void ApplyParams() override;
    HRESULT STDMETHODCALLTYPE DownloadComplete(IUnknown* sender) override;

    // Marks the page's words (On), or takes the marks away; failures end the pass silently.
    void Highlight(bool on);
    // The timer's tick.
    void Tick();

    forms::TTimer& Timer() const { return *timer_; }
    // Nil before the first pass.
    TWebBrowserFind2* Find() const { return find_.get(); }

protected:
    void DoToggle() override;

private:
    std::unique_ptr<forms::TTimer> timer_;
    std::unique_ptr<TWebBrowserFind2> find_;
};

rt::ComPtr<IUnknown> NewHighlightControl(ILiveContentEngine* liveContentEngine,
                                         toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
