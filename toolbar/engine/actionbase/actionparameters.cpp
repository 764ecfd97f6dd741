#include "toolbar/engine/actionbase/actionparameters.h"

#include "runtime/com/com.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarengine {

std::wstring ParameterTypeMessage(const std::wstring& action, const std::wstring& parameter,
                                  const std::wstring& type, bool wideGap)
{
    return L"The type expected for the \"" + action +
           (wideGap ? L"\"  action's \"" : L"\" action's \"") + parameter + L"\" parameter is \"" +
           type + L"\".";
}

TParameterRead ReadStringParameter(toolbarlib::IPropertyList* parameters,
                                   const std::wstring& action, const std::wstring& name,
                                   int traceLevel, std::wstring& text, bool allowEmpty,
                                   bool wideGap)
{
    text.clear();
    HRESULT answer = S_FALSE;
    if (parameters != nullptr) {
        rt::TBStr value;
        answer = parameters->GetString(rt::TBStr(name).Get(), value.Out());
        if (answer == S_OK)
            text = value.ToWString();
    }
    TParameterRead read = TParameterRead::Read;
    std::wstring message;
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE) {
        read = TParameterRead::WrongType;
        message = ParameterTypeMessage(action, name, L"String", wideGap);
    } else if (answer != S_OK) {
        read = TParameterRead::Missing;
        message =
            L"The \"" + name + L"\" parameter for the \"" + action + L"\" action was not supplied.";
    } else if (text.empty() && !allowEmpty) {
        read = TParameterRead::Empty;
        message = L"The \"" + name + L"\" parameter for the \"" + action + L"\" action was empty.";
    }
    if (read != TParameterRead::Read && traceLevel >= 0)
        toolbarlib::SendTraceMessage(traceLevel, message);
    return read;
}

} // namespace toolbarengine
