#include "toolbar/engine/actionbase/actions.h"

#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"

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

void SetActionFailureText(const std::wstring& text)
{
    rt::ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.GetAddressOf())))
        return;
    created->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    rt::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(
            created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.GetAddressOf()))))
        SetErrorInfo(0, info.Get());
}

std::wstring TakeActionFailureText()
{
    rt::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info)
        return {};
    rt::TBStr text;
    if (FAILED(info->GetDescription(text.Out())))
        return {};
    return text.ToWString();
}

std::wstring ActionFailureReason(HRESULT result)
{
    std::wstring text = TakeActionFailureText();
    if (text.empty()) {
        text = rt::AnsiToWide(rt::SysErrorMessage(static_cast<DWORD>(result)));
        if (!text.empty() && text.back() == L'.')
            text.pop_back();
    }
    wchar_t code[16];
    wsprintfW(code, L"0x%08X", static_cast<unsigned>(result));
    return text.empty() ? std::wstring(code) : text + L" (" + code + L")";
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
        return rt::ResultFromCaughtException(E_FAIL);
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
                                            BStrText(name) + L": " +
                                            rt::AnsiToWide(rt::CurrentExceptionMessage()));
        // The failure's reason keeps the class, the code and the place as well; the answer is
        // E_FAIL, as the action manager gives for an exception whatever code it carried.
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return E_FAIL;
    }
}

} // namespace toolbarengine
