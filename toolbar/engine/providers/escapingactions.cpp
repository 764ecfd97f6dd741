#include "toolbar/engine/providers/escapingactions.h"

#include "foundation/encoders/escapers.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/browser/safeurlescaper.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

struct TEscaping {
    bool Utf8;
    int SafeUrlPasses;
};

const TActionTable<TEscaping> kEscapings = {
    {L"SafeURL", {false, 1}},
    {L"UTF8", {true, 0}},
    {L"SafeURLDoubleEncoded", {false, 2}},
    {L"SafeURLTripleEncoded", {false, 3}},
    {L"UTF8SafeURL", {true, 1}},
    {L"UTF8SafeUrlDoubleEncoded", {true, 2}},
    {L"UTF8SafeUrlTripleEncoded", {true, 3}},
};

std::wstring Escape(const TEscaping& escaping, const std::wstring& input)
{
    if (input.empty())
        return {};
    std::string bytes =
        escaping.Utf8
            ? TEscapeString::ConvertFromWide(CreateEscaper<TEscapeStringUnicodeToUTF8>, input)
            : rt::WideToAnsi(input);
    for (int pass = 0; pass < escaping.SafeUrlPasses; ++pass)
        bytes =
            TEscapeString::ConvertString(CreateEscaper<toolbarlib::TEscapeStringSafeURL>, bytes);
    // Each byte becomes one character through the system code page.
    return rt::AnsiToWide(bytes);
}

} // namespace

HRESULT STDMETHODCALLTYPE TStringEscapingActions::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [](std::wstring& text) {
        kEscapings.AppendNames(text);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TStringEscapingActions::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE TStringEscapingActions::ExecuteAction(
    BSTR name, toolbarlib::IPropertyList* parameters, VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
        return Run(text, parameters, value);
    });
}

HRESULT TStringEscapingActions::Run(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                    rt::Variant& result)
{
    result.Clear();
    LONG count = 0;
    if (parameters == nullptr || parameters->GetCount(&count) != S_OK || count < 1) {
        SendTraceMessage(0, L"Invalid value for action name: " + name);
        return E_FAIL;
    }
    VARIANT raw;
    VariantInit(&raw);
    parameters->GetValueAt(0, &raw);
    const rt::Variant value = rt::Variant::Attach(raw);
    if (!toolbarlib::VarIsStringValue(value)) {
        SendTraceMessage(0, L"Only string value are supported for action name: " + name);
        return E_FAIL;
    }
    if (const auto* escaping = kEscapings.FindRow(name)) {
        result = rt::Variant(Escape(escaping->Action, rt::VarToWideStr(value)));
        return S_OK;
    }
    SendTraceMessage(0, L"Unknown Escaping action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
