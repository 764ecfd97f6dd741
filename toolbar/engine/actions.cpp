#include "toolbar/engine/actions.h"

#include "runtime/sysutils.h"
#include "toolbar/lib/tracesink.h"

#include <exception>

namespace toolbarengine {

std::wstring AppendToCommaText(std::wstring text, const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names) {
        if (!text.empty())
            text += L',';
        text += name;
    }
    return text;
}

std::vector<std::wstring> SplitActionNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool SameActionName(const std::wstring& a, const std::wstring& b)
{
    return rt::WideSameText(a, b);
}

std::wstring CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return rt::AnsiToWide(error.what());
    } catch (...) {
        return {};
    }
}

std::wstring BStrText(BSTR text)
{
    return std::wstring(text ? text : L"", SysStringLen(text));
}

void ReplaceBStr(BSTR* target, const std::wstring& text)
{
    rt::TBStr replaced(text);
    SysFreeString(*target);
    *target = replaced.Detach();
}

HRESULT ProvideActionNames(BSTR* names, const std::function<HRESULT(std::wstring&)>& body)
{
    if (names == nullptr)
        return E_POINTER;
    try {
        std::wstring text = BStrText(*names);
        const HRESULT answer = body(text);
        ReplaceBStr(names, text);
        return answer;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT ProvideAction(BSTR name, VARIANT* result,
                      const std::function<HRESULT(const std::wstring&, rt::Variant&)>& body)
{
    if (result != nullptr)
        VariantClear(result);
    try {
        rt::Variant value;
        const HRESULT answer = body(BStrText(name), value);
        if (result != nullptr)
            *result = value.Detach();
        return answer;
    } catch (...) {
        toolbarlib::SendTraceMessage(1, L"An exception has been raised while executing action " +
                                            BStrText(name) + L": " + CurrentExceptionText());
        return E_FAIL;
    }
}

} // namespace toolbarengine
