// The browser test kit's text document: a page reached through the typed MSHTML interfaces
// (IHTMLDocument2, IHTMLBodyElement, IHTMLTxtRange, IHTMLElement), whose body is a tree of plain
// text runs and spans. Text ranges work on the body's plain text by character positions and do
// exactly what find-and-mark code asks of them: findText (flag 4: match case), collapse,
// duplicate, moveStart/moveEnd by "character", text, pasteHTML, parentElement; elements answer
// getAttribute, innerHTML and outerHTML (read and written). Markup given to pasteHTML and
// outerHTML may hold text with the entities &amp; &lt; &gt; &quot; and nested
// <span ID="..." style="...">...</span>; anything else is taken as text. A page's frames are
// browsers listed through IOleContainer.
//
// Everything lives on the test's thread.
#pragma once

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "tests/mshtmlstubs.h"
#include "tests/toolbar/browserfakes.h"

#include <oleidl.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace browserfakes {

// A run of text, or an element (the body, or a span) holding further nodes.
struct THtmlNode : std::enable_shared_from_this<THtmlNode> {
    bool IsElement = false;
    std::wstring Text;
    std::wstring Tag; // "BODY", "SPAN"
    std::wstring Id;
    std::wstring Style;
    std::vector<std::shared_ptr<THtmlNode>> Children;
    THtmlNode* Parent = nullptr;
};

using THtmlNodes = std::vector<std::shared_ptr<THtmlNode>>;

// The page's content and what was asked of it.
class THtmlTextModel {
public:
    THtmlTextModel() : body_(std::make_shared<THtmlNode>())
    {
        body_->IsElement = true;
        body_->Tag = L"BODY";
    }

    std::shared_ptr<THtmlNode> Body() const { return body_; }
    void SetBodyHtml(const std::wstring& html) { Adopt(body_.get(), ParseHtml(html)); }
    std::wstring BodyHtml() const { return InnerHtml(*body_); }
    std::wstring PlainText() const { return TextOf(*body_); }

    // "findText(<word>,<flags>)", "pasteHTML(<markup>)", "outerHTML(<markup>)" in call order.
    std::vector<std::string> Calls;
    // findText fails from the n-th call on (0: never), as a broken frame does.
    int FailFindTextAt = 0;
    int FindTextCalls = 0;

    static std::wstring Escape(const std::wstring& text)
    {
        std::wstring escaped;
        for (const wchar_t c : text) {
            switch (c) {
            case L'&':
                escaped += L"&amp;";
                break;
            case L'<':
                escaped += L"&lt;";
                break;
            case L'>':
                escaped += L"&gt;";
                break;
            case L'"':
                escaped += L"&quot;";
                break;
            default:
                escaped += c;
            }
        }
        return escaped;
    }
    static std::wstring TextOf(const THtmlNode& node)
    {
        if (!node.IsElement)
            return node.Text;
        std::wstring text;
        for (const auto& child : node.Children)
            text += TextOf(*child);
        return text;
    }
    static std::wstring OuterHtml(const THtmlNode& node)
    {
        if (!node.IsElement)
            return Escape(node.Text);
        std::wstring html = L"<span";
        if (!node.Id.empty())
            html += L" ID=\"" + node.Id + L"\"";
        if (!node.Style.empty())
            html += L" style=\"" + node.Style + L"\"";
        return html + L">" + InnerHtml(node) + L"</span>";
    }
    static std::wstring InnerHtml(const THtmlNode& node)
    {
        std::wstring html;
        for (const auto& child : node.Children)
            html += OuterHtml(*child);
        return html;
    }

    static THtmlNodes ParseHtml(const std::wstring& html)
    {
        size_t position = 0;
        return ParseNodes(html, position);
    }

    // The text node holding [start, end) and the offset of start in it; nil when the range
    // crosses nodes. An empty range between two nodes belongs to the first.
    THtmlNode* TextNodeOf(long start, long end, long& offset) const
    {
        long at = 0;
        THtmlNode* found = nullptr;
        Walk(*body_, [&](THtmlNode& node) {
            const long length = static_cast<long>(node.Text.size());
            if (found == nullptr && start >= at && end <= at + length &&
                (start < at + length || start == end)) {
                found = &node;
                offset = start - at;
            }
            at += length;
        });
        return found;
    }
    // The markup's nodes in place of [start, end) of one text node; false when the range crosses
    // nodes.
    bool Paste(long start, long end, const std::wstring& html)
    {
        long offset = 0;
        THtmlNode* node = TextNodeOf(start, end, offset);
        if (node == nullptr)
            return false;
        THtmlNode* parent = node->Parent;
        auto before = std::make_shared<THtmlNode>();
        before->Text = node->Text.substr(0, static_cast<size_t>(offset));
        auto after = std::make_shared<THtmlNode>();
        after->Text = node->Text.substr(static_cast<size_t>(offset + end - start));
        THtmlNodes replacement{before};
        for (auto& parsed : ParseHtml(html))
            replacement.push_back(parsed);
        replacement.push_back(after);
        Replace(parent, node, replacement);
        return true;
    }
    // The element in its parent's place by the markup's nodes.
    static void ReplaceElement(THtmlNode* element, const std::wstring& html)
    {
        if (element->Parent != nullptr)
            Replace(element->Parent, element, ParseHtml(html));
    }

private:
    template <typename F> static void Walk(THtmlNode& node, const F& visit)
    {
        if (!node.IsElement) {
            visit(node);
            return;
        }
        for (const auto& child : node.Children)
            Walk(*child, visit);
    }
    static void Adopt(THtmlNode* parent, THtmlNodes children)
    {
        parent->Children = std::move(children);
        for (const auto& child : parent->Children)
            child->Parent = parent;
    }
    static void Replace(THtmlNode* parent, THtmlNode* node, const THtmlNodes& nodes)
    {
        THtmlNodes children;
        for (const auto& child : parent->Children) {
            if (child.get() != node) {
                children.push_back(child);
                continue;
            }
            for (const auto& added : nodes) {
                if (added->IsElement || !added->Text.empty())
                    children.push_back(added);
            }
        }
        // Neighbouring runs of text become one, as the browser keeps them.
        THtmlNodes merged;
        for (const auto& child : children) {
            if (!child->IsElement && !merged.empty() && !merged.back()->IsElement) {
                auto joined = std::make_shared<THtmlNode>();
                joined->Text = merged.back()->Text + child->Text;
                merged.back() = joined;
            } else {
                merged.push_back(child);
            }
        }
        Adopt(parent, merged);
    }
    static bool StartsWithNoCase(const std::wstring& text, size_t at, const std::wstring& prefix)
    {
        if (text.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::towlower(text[at + i]) != std::towlower(prefix[i]))
                return false;
        }
        return true;
    }
    static std::wstring Unescape(const std::wstring& text)
    {
        static const std::pair<const wchar_t*, wchar_t> kEntities[] = {
            {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}};
        std::wstring plain;
        for (size_t i = 0; i < text.size();) {
            bool replaced = false;
            for (const auto& [entity, c] : kEntities) {
                if (text.compare(i, wcslen(entity), entity) == 0) {
                    plain += c;
                    i += wcslen(entity);
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                plain += text[i++];
        }
        return plain;
    }
    // Nodes up to a closing tag (consumed by the caller) or the end.
    static THtmlNodes ParseNodes(const std::wstring& html, size_t& position)
    {
        THtmlNodes nodes;
        std::wstring text;
        const auto flush = [&] {
            if (text.empty())
                return;
            auto node = std::make_shared<THtmlNode>();
            node->Text = Unescape(text);
            nodes.push_back(node);
            text.clear();
        };
        while (position < html.size()) {
            if (StartsWithNoCase(html, position, L"</span>"))
                break;
            if (StartsWithNoCase(html, position, L"<span") &&
                html.find(L'>', position) != std::wstring::npos) {
                flush();
                const size_t close = html.find(L'>', position);
                auto element = std::make_shared<THtmlNode>();
                element->IsElement = true;
                element->Tag = L"SPAN";
                ParseAttributes(html.substr(position + 5, close - position - 5), *element);
                position = close + 1;
                Adopt(element.get(), ParseNodes(html, position));
                if (StartsWithNoCase(html, position, L"</span>"))
                    position += 7;
                nodes.push_back(element);
                continue;
            }
            text += html[position++];
        }
        flush();
        return nodes;
    }
    static void ParseAttributes(const std::wstring& text, THtmlNode& element)
    {
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == L' ')
                ++i;
            const size_t equals = text.find(L"=\"", i);
            if (equals == std::wstring::npos)
                return;
            const size_t end = text.find(L'"', equals + 2);
            if (end == std::wstring::npos)
                return;
            std::wstring name = text.substr(i, equals - i);
            for (wchar_t& c : name)
                c = static_cast<wchar_t>(std::towlower(c));
            const std::wstring value = text.substr(equals + 2, end - equals - 2);
            if (name == L"id")
                element.Id = value;
            else if (name == L"style")
                element.Style = value;
            i = end + 1;
        }
    }

    std::shared_ptr<THtmlNode> body_;
};

// ---- elements
// ------------------------------------------------------------------------------------

class THtmlTxtRangeDouble;

// An element of the page (a span, or the body, which also answers IHTMLBodyElement).
class THtmlElementDouble
    : public rt::TInterfacedObject<rt::ComChain<THTMLElementStub, IHTMLElement, IDispatch>> {
public:
    THtmlElementDouble(std::shared_ptr<THtmlTextModel> model, THtmlNode* node)
        : model_(std::move(model)), node_(node->shared_from_this()), bodyPart_(this)
    {
    }

    HRESULT STDMETHODCALLTYPE get_tagName(BSTR* p) override
    {
        *p = SysAllocString(node_->Tag.c_str());
        return S_OK;
    }
    // "ID" (any case) answers the span's ID, an empty variant when it has none.
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        VariantInit(value);
        std::wstring lower(name ? name : L"");
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(c));
        if (lower == L"id" && !node_->Id.empty()) {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(node_->Id.c_str());
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* p) override
    {
        *p = SysAllocString(THtmlTextModel::InnerHtml(*node_).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* p) override
    {
        *p = SysAllocString(THtmlTextModel::OuterHtml(*node_).c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_outerHTML(BSTR html) override
    {
        const std::wstring markup(html ? html : L"");
        model_->Calls.push_back("outerHTML(" + rt::WideToAnsi(markup) + ")");
        if (node_->Parent == nullptr)
            return E_FAIL;
        THtmlTextModel::ReplaceElement(node_.get(), markup);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_innerText(BSTR* p) override
    {
        *p = SysAllocString(THtmlTextModel::TextOf(*node_).c_str());
        return S_OK;
    }

protected:
    HRESULT QueryOtherInterface(REFIID iid, void** object) override
    {
        if (iid != __uuidof(IHTMLBodyElement) || node_ != model_->Body())
            return E_NOINTERFACE;
        *object = static_cast<IHTMLBodyElement*>(&bodyPart_);
        AddRef();
        return S_OK;
    }

private:
    class TBodyPart : public THTMLBodyElementStub {
    public:
        explicit TBodyPart(THtmlElementDouble* outer) : outer_(outer) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return outer_->QueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return outer_->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return outer_->Release(); }
        HRESULT STDMETHODCALLTYPE createTextRange(IHTMLTxtRange** range) override;

    private:
        THtmlElementDouble* outer_;
    };

    std::shared_ptr<THtmlTextModel> model_;
    // An element whose node went out of the page still answers from the detached node.
    std::shared_ptr<THtmlNode> node_;
    TBodyPart bodyPart_;
};

// ---- text ranges
// ---------------------------------------------------------------------------------

class THtmlTxtRangeDouble
    : public rt::TInterfacedObject<rt::ComChain<THTMLTxtRangeStub, IHTMLTxtRange, IDispatch>> {
public:
    THtmlTxtRangeDouble(std::shared_ptr<THtmlTextModel> model, long start, long end)
        : model_(std::move(model)), start_(start), end_(end)
    {
    }

    // From the range's start over count characters (the whole rest for a large count).
    HRESULT STDMETHODCALLTYPE findText(BSTR text, LONG count, LONG flags,
                                       VARIANT_BOOL* success) override
    {
        *success = VARIANT_FALSE;
        const std::wstring word(text ? text : L"");
        model_->Calls.push_back("findText(" + rt::WideToAnsi(word) + "," + std::to_string(flags) +
                                ")");
        ++model_->FindTextCalls;
        if (model_->FailFindTextAt > 0 && model_->FindTextCalls >= model_->FailFindTextAt)
            return E_FAIL;
        const std::wstring page = model_->PlainText();
        const bool matchCase = (flags & 4) != 0;
        const auto same = [&](wchar_t a, wchar_t b) {
            return matchCase ? a == b : std::towlower(a) == std::towlower(b);
        };
        const long last =
            std::min<long>(static_cast<long>(page.size()),
                           count > 0 ? start_ + count : static_cast<long>(page.size()));
        for (long at = start_; !word.empty() && at + static_cast<long>(word.size()) <= last; ++at) {
            bool match = true;
            for (size_t i = 0; i < word.size() && match; ++i)
                match = same(page[static_cast<size_t>(at) + i], word[i]);
            if (match) {
                start_ = at;
                end_ = at + static_cast<long>(word.size());
                *success = VARIANT_TRUE;
                return S_OK;
            }
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE collapse(VARIANT_BOOL toStart) override
    {
        if (toStart)
            end_ = start_;
        else
            start_ = end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE duplicate(IHTMLTxtRange** range) override
    {
        *range = rt::MakeComObject<THtmlTxtRangeDouble>(model_, start_, end_).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE moveStart(BSTR unit, LONG count, LONG* actual) override
    {
        return Move(unit, count, start_, actual);
    }
    HRESULT STDMETHODCALLTYPE moveEnd(BSTR unit, LONG count, LONG* actual) override
    {
        return Move(unit, count, end_, actual);
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override
    {
        *text = SysAllocString(
            model_->PlainText()
                .substr(static_cast<size_t>(start_), static_cast<size_t>(end_ - start_))
                .c_str());
        return S_OK;
    }
    // The markup in place of the range, which then stands collapsed after it.
    HRESULT STDMETHODCALLTYPE pasteHTML(BSTR html) override
    {
        const std::wstring markup(html ? html : L"");
        model_->Calls.push_back("pasteHTML(" + rt::WideToAnsi(markup) + ")");
        const long before = static_cast<long>(model_->PlainText().size());
        if (!model_->Paste(start_, end_, markup))
            return E_FAIL;
        end_ += static_cast<long>(model_->PlainText().size()) - before;
        start_ = end_;
        return S_OK;
    }
    // The innermost element that holds the whole range.
    HRESULT STDMETHODCALLTYPE parentElement(IHTMLElement** parent) override
    {
        long offset = 0;
        THtmlNode* node = model_->TextNodeOf(start_, end_, offset);
        THtmlNode* element = node != nullptr ? node->Parent : model_->Body().get();
        *parent = rt::MakeComObject<THtmlElementDouble>(model_, element).Detach();
        return S_OK;
    }

    long Start() const { return start_; }
    long End() const { return end_; }

private:
    HRESULT Move(BSTR unit, LONG count, long& edge, LONG* actual)
    {
        if (!unit || std::wstring(unit) != L"character")
            return E_INVALIDARG;
        const long size = static_cast<long>(model_->PlainText().size());
        const long moved = std::max(0L, std::min(size, edge + count)) - edge;
        edge += moved;
        if (start_ > end_)
            (&edge == &start_ ? end_ : start_) = edge;
        if (actual)
            *actual = moved;
        return S_OK;
    }

    std::shared_ptr<THtmlTextModel> model_;
    long start_;
    long end_;
};

inline HRESULT STDMETHODCALLTYPE
THtmlElementDouble::TBodyPart::createTextRange(IHTMLTxtRange** range)
{
    const long size = static_cast<long>(outer_->model_->PlainText().size());
    *range = rt::MakeComObject<THtmlTxtRangeDouble>(outer_->model_, 0L, size).Detach();
    return S_OK;
}

// ---- the document
// --------------------------------------------------------------------------------

class THtmlTextDocument
    : public rt::TInterfacedObject<
          rt::ComChain<THTMLDocument2Stub, IHTMLDocument2, IHTMLDocument, IDispatch>,
          IOleContainer> {
public:
    explicit THtmlTextDocument(const std::wstring& bodyHtml = L"")
        : model_(std::make_shared<THtmlTextModel>())
    {
        model_->SetBodyHtml(bodyHtml);
    }

    THtmlTextModel& Model() { return *model_; }
    std::wstring BodyHtml() const { return model_->BodyHtml(); }
    // get_body fails from now on.
    bool BodyFails = false;
    // A frame: a browser showing a document of its own.
    void AddFrame(IUnknown* browser) { frames_.emplace_back(browser); }

    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override
    {
        *body = nullptr;
        if (BodyFails)
            return E_FAIL;
        *body = rt::MakeComObject<THtmlElementDouble>(model_, model_->Body().get()).Detach();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EnumObjects(DWORD flags, IEnumUnknown** out) override
    {
        std::vector<rt::ComPtr<IUnknown>> items;
        if (flags & OLECONTF_EMBEDDINGS)
            items = frames_;
        *out = rt::MakeComObject<TEnumUnknown>(std::move(items)).Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockContainer(BOOL) override { return S_OK; }

private:
    std::shared_ptr<THtmlTextModel> model_;
    std::vector<rt::ComPtr<IUnknown>> frames_;
};

// A fake browser showing a text document.
inline rt::ComPtr<TFakeBrowser> BrowserShowing(THtmlTextDocument* document,
                                               const std::wstring& url = L"http://page.example/")
{
    auto browser = rt::MakeComObject<TFakeBrowser>();
    browser->Document = static_cast<IDispatch*>(static_cast<IHTMLDocument2*>(document));
    browser->LocationURL = url;
    return browser;
}

} // namespace browserfakes
