// The browser actions the toolbar form offers the engine: one table gives their names and their
// dispatch.
#include "toolbar/host/toolbarform.h"

#include "foundation/core/stringtools.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/toolbarformparts.h"
#include "toolbar/lib/controls/checkboxdialog.h"
#include "toolbar/lib/browser/dispatchcalls.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace {

constexpr long kNavOpenInNewWindow = 0x1;
constexpr long kNavOpenInNewTab = 0x800;

enum class TBrowserAction {
    Navigate,
    GetDocumentURL,
    GetDocumentTitle,
    GetBrowserSelectedText,
    IsForegroundWindow,
    ShowIEGenericCheckboxDialog,
    Unknown
};

const toolbarengine::TActionTable<TBrowserAction> kBrowserActions = {
    {L"Navigate", TBrowserAction::Navigate},
    {L"GetDocumentURL", TBrowserAction::GetDocumentURL},
    {L"GetDocumentTitle", TBrowserAction::GetDocumentTitle},
    {L"GetBrowserSelectedText", TBrowserAction::GetBrowserSelectedText},
    {L"IsForegroundWindow", TBrowserAction::IsForegroundWindow},
    {L"ShowIEGenericCheckboxDialog", TBrowserAction::ShowIEGenericCheckboxDialog},
};

// A string parameter: S_OK and its text, S_FALSE when absent, PROPERTY_E_WRONGTYPE when it is
// no text, another failure as the list answers it.
HRESULT StringParameter(toolbarlib::IPropertyList* parameters, const wchar_t* name,
                        std::wstring& text)
{
    BSTR raw = nullptr;
    const HRESULT answer = parameters->GetString(rt::TBStr(std::wstring_view(name)).Get(), &raw);
    rt::TBStr owned;
    owned.Attach(raw);
    text = raw != nullptr ? std::wstring(raw) : std::wstring();
    return answer;
}

// "^name^" replaced by the text of the parameter of that name (nothing for an absent one or one
// that is no text); "^^" and an unmatched "^" stay as they are.
std::wstring SubstituteParameters(const std::wstring& uri, toolbarlib::IPropertyList* parameters)
{
    std::wstring out;
    size_t pos = 0;
    while (pos < uri.size()) {
        const size_t open = uri.find(L'^', pos);
        if (open == std::wstring::npos) {
            out.append(uri, pos);
            break;
        }
        out.append(uri, pos, open - pos);
        const size_t close = uri.find(L'^', open + 1);
        if (close == std::wstring::npos) {
            out.append(uri, open);
            break;
        }
        if (close == open + 1) {
            out += L"^^";
            pos = close + 1;
            continue;
        }
        const std::wstring name = uri.substr(open + 1, close - open - 1);
        std::wstring text;
        const HRESULT read = StringParameter(parameters, name.c_str(), text);
        if (read == S_OK)
            out += text;
        else if (read == toolbarlib::PROPERTY_E_WRONGTYPE)
            SendTraceMessage(0, "Only string variants can be escaped.");
        pos = close + 1;
    }
    return out;
}

// The text of the page's selection when it is of type "Text"; empty otherwise.
std::wstring DocumentSelectionText(IDispatch* document)
{
    using toolbarlib::DispatchGetObject;
    const rt::ComPtr<IDispatch> selection = DispatchGetObject(document, L"selection");
    if (!selection || toolbarlib::DispatchGetText(selection.Get(), L"type") != "Text")
        return {};
    const rt::Variant range = toolbarlib::DispatchCall(selection.Get(), L"createRange", {});
    if (range.VType() != rt::varDispatch || range.AsDispatch() == nullptr)
        return {};
    const rt::Variant text = toolbarlib::DispatchGet(range.AsDispatch(), L"text");
    return rt::VarIsEmpty(text) || rt::VarIsNull(text) ? std::wstring() : text.AsWideString();
}

// The frames' documents of a page, in order.
std::vector<rt::ComPtr<IDispatch>> FrameDocuments(IDispatch* document)
{
    std::vector<rt::ComPtr<IDispatch>> documents;
    rt::ComPtr<IOleContainer> container;
    rt::ComPtr<IEnumUnknown> embeddings;
    if (!rt::Supports(document, container) ||
        FAILED(container->EnumObjects(OLECONTF_EMBEDDINGS, embeddings.GetAddressOf())) ||
        !embeddings)
        return documents;
    IUnknown* item = nullptr;
    ULONG fetched = 0;
    while (embeddings->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        rt::ComPtr<IUnknown> owned;
        owned.Attach(item);
        rt::ComPtr<IWebBrowser2> frame;
        rt::ComPtr<IDispatch> frameDocument;
        if (rt::Supports(owned.Get(), frame) &&
            SUCCEEDED(frame->get_Document(frameDocument.GetAddressOf())) && frameDocument)
            documents.push_back(frameDocument);
    }
    return documents;
}

const char* BoolWord(bool value)
{
    return value ? "True" : "False";
}

} // namespace

// ---- the browser actions as the engine sees them --------------------------------------------
HRESULT STDMETHODCALLTYPE TToolbarFormActions::GetActionNames(BSTR* names)
{
    return toolbarengine::ProvideActionNames(names, [](std::wstring& text) {
        kBrowserActions.AppendNames(text);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TToolbarFormActions::ExecuteAction(BSTR name,
                                                             toolbarlib::IPropertyList* parameters,
                                                             VARIANT* result)
{
    return toolbarengine::ProvideAction(
        name, result, [&](const std::wstring& text, rt::Variant& value) {
            return form_ != nullptr ? form_->ExecuteBrowserAction(text, parameters, value) : E_FAIL;
        });
}
// ---- browser actions ----------------------------------------------------------------------------

HRESULT TWebBrowserToolbarForm::ExecuteBrowserAction(const std::wstring& name,
                                                     toolbarlib::IPropertyList* parameters,
                                                     rt::Variant& result)
{
    IWebBrowser2* browser = WebBrowser();
    using Action = TBrowserAction;
    const Action which = kBrowserActions.Find(name, Action::Unknown);
    switch (which) {
    case Action::Navigate:
        return Navigate(parameters);
    case Action::GetDocumentURL:
    case Action::GetDocumentTitle: {
        if (browser == nullptr)
            return E_FAIL;
        BSTR text = nullptr;
        const HRESULT answer = which == Action::GetDocumentURL ? browser->get_LocationURL(&text)
                                                               : browser->get_LocationName(&text);
        rt::TBStr owned;
        owned.Attach(text);
        if (FAILED(answer))
            return E_FAIL;
        result = rt::Variant(std::wstring(text != nullptr ? text : L""));
        return S_OK;
    }
    case Action::GetBrowserSelectedText:
        return GetBrowserSelectedText(result);
    case Action::IsForegroundWindow: {
        const HWND foreground = GetForegroundWindow();
        result = rt::Variant(HandleAllocated() && foreground != nullptr &&
                             IsChild(foreground, Handle()));
        return S_OK;
    }
    case Action::ShowIEGenericCheckboxDialog:
        return ShowCheckboxDialog(parameters);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown browser action name: " + name);
    return E_FAIL;
}

HRESULT TWebBrowserToolbarForm::Navigate(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (!rt::Supports(parameters, typed))
        return E_FAIL;
    std::wstring uri;
    const HRESULT read = StringParameter(typed.Get(), L"Uri", uri);
    if (read == toolbarlib::PROPERTY_E_WRONGTYPE) {
        SendTraceMessage(0, "Invalid parameter type for action navigate.");
        return E_FAIL;
    }
    if (read == S_FALSE) {
        SendTraceMessage(1, "Not enough parameter for action navigate. URL is mandatory.");
        return E_FAIL;
    }
    if (read != S_OK)
        return E_FAIL;
    uri = SubstituteParameters(uri, typed.Get());
    IWebBrowser2* browser = WebBrowser();
    if (browser == nullptr)
        return E_FAIL;

    const bool newWindow =
        typed->GetBooleanDef(rt::TBStr(std::wstring_view(L"OpenInNewWindow")).Get(), FALSE) != 0;
    std::wstring target;
    if (StringParameter(typed.Get(), L"Target", target) != S_OK)
        target.clear();
    long flags = 0;
    if (newWindow || rt::WideSameText(target, L"_blank"))
        flags = kNavOpenInNewWindow;
    else if (rt::WideSameText(target, L"_tab"))
        flags = toolbarlib::IsIEVersionAtLeast({7, 0, 5730, 11}) ? kNavOpenInNewTab
                                                                 : kNavOpenInNewWindow;
    if (flags != 0 && popupBlocker_)
        popupBlocker_->AllowNewWindow(rt::WideToAnsi(uri));

    rt::Variant url(uri), flagValue(static_cast<int32_t>(flags)), frame{std::wstring()};
    VARIANT rawUrl = url.ToRaw(), rawFlags = flagValue.ToRaw(), rawFrame = frame.ToRaw();
    VARIANT empty;
    VariantInit(&empty);
    VARIANT empty2;
    VariantInit(&empty2);
    const HRESULT answer = browser->Navigate2(&rawUrl, &rawFlags, &rawFrame, &empty, &empty2);
    for (VARIANT* value : {&rawUrl, &rawFlags, &rawFrame})
        VariantClear(value);
    return FAILED(answer) ? E_FAIL : S_OK;
}

HRESULT TWebBrowserToolbarForm::GetBrowserSelectedText(rt::Variant& result)
{
    result = rt::Variant(std::wstring());
    IWebBrowser2* browser = WebBrowser();
    READYSTATE state = READYSTATE_UNINITIALIZED;
    VARIANT_BOOL busy = VARIANT_TRUE;
    if (browser == nullptr || FAILED(browser->get_ReadyState(&state)) ||
        state != READYSTATE_COMPLETE || FAILED(browser->get_Busy(&busy)) || busy != VARIANT_FALSE)
        return S_OK;
    rt::ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(document.GetAddressOf())) || !document)
        return S_OK;
    std::wstring text = DocumentSelectionText(document.Get());
    if (text.empty()) {
        for (const auto& frame : FrameDocuments(document.Get())) {
            text = DocumentSelectionText(frame.Get());
            if (!text.empty())
                break;
        }
    }
    result = rt::Variant(text);
    return S_OK;
}

HRESULT TWebBrowserToolbarForm::ShowCheckboxDialog(toolbarlib::IPropertyList* parameters)
{
    static const wchar_t* const names[] = {L"Title",
                                           L"Text",
                                           L"CheckboxText",
                                           L"CheckedValueName",
                                           L"DisplayCompleteValueName",
                                           L"AnswerValueName"};
    std::wstring values[6];
    for (size_t i = 0; i < 6; ++i) {
        if (parameters == nullptr || StringParameter(parameters, names[i], values[i]) != S_OK) {
            SendTraceMessage(1, "Invalid parameters for action ShowGenericCheckboxDialog.");
            return E_FAIL;
        }
    }
    const auto& [title, text, checkboxText, checkedName, completeName, answerName] = values;
    VARIANT_BOOL silent = VARIANT_FALSE;
    IWebBrowser2* browser = WebBrowser();
    if ((browser != nullptr && SUCCEEDED(browser->get_Silent(&silent)) &&
         silent != VARIANT_FALSE) ||
        toolbarhost::IsIESilentFlagSet()) {
        SetEngineValue(answerName, L"False");
        SetEngineValue(completeName, L"True");
        return S_OK;
    }
    const std::wstring stored = EngineValue(checkedName);
    bool checked = true;
    if (!stored.empty())
        checked = StrToBoolDef(rt::WideToAnsi(stored), false);
    const bool wasChecked = checked;
    bool answer = false;
    toolbarlib::ShowGenericCheckBoxDialog(this, rt::WideToAnsi(title), rt::WideToAnsi(text),
                                          checked, answer, toolbarlib::gcdInformation,
                                          rt::WideToAnsi(checkboxText));
    if (checked != wasChecked)
        SetEngineValue(checkedName, rt::AnsiToWide(BoolWord(checked)));
    SetEngineValue(answerName, rt::AnsiToWide(BoolWord(answer)));
    SetEngineValue(completeName, L"True");
    return S_OK;
}
