#include "toolbar/engine/providers/identityactions.h"

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/tracesink.h"

#include <cwctype>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

// The string parameter, with the three messages for another type, a missing one and an empty
// one; false after tracing.
bool ReadRequiredText(toolbarlib::IPropertyList* list, const wchar_t* name,
                      const std::wstring& wrongType, const std::wstring& missing,
                      const std::wstring& empty, std::wstring& text)
{
    text.clear();
    HRESULT answer = S_FALSE;
    if (list != nullptr) {
        rt::TBStr value;
        answer = list->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out());
        if (answer == S_OK)
            text = value.ToWString();
    }
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE)
        SendTraceMessage(0, wrongType);
    else if (answer != S_OK)
        SendTraceMessage(0, missing);
    else if (text.empty())
        SendTraceMessage(0, empty);
    else
        return true;
    return false;
}

std::wstring BoolText(bool value)
{
    return value ? L"True" : L"False";
}

} // namespace

// ---- the cookie wrappers -----------------------------------------------------------------------

std::string TIdentityCookieFields::Decode(const std::wstring& cookieValue)
{
    std::string bytes;
    bytes.reserve(cookieValue.size() / 2);
    for (size_t i = 0; i + 1 < cookieValue.size(); i += 2) {
        const int high = rt::HexDigitValue(cookieValue[i]);
        const int low = rt::HexDigitValue(cookieValue[i + 1]);
        if (high < 0 || low < 0)
            break;
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

TIdentityCookieFields::TIdentityCookieFields(const std::wstring& cookieValue)
{
    const std::wstring text = rt::AnsiToWide(Decode(cookieValue));
    if (text.find(L'|') == std::wstring::npos)
        return;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'|', start);
        fields_.push_back(text.substr(start, end == std::wstring::npos ? end : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
}

std::wstring TIdentityCookieFields::Field(const std::wstring& name) const
{
    for (const std::wstring& field : fields_) {
        const size_t equals = field.find(L'=');
        if (equals != std::wstring::npos && rt::WideSameText(field.substr(0, equals), name))
            return field.substr(equals + 1);
    }
    return {};
}

int TDunmoreCookieWrapper::RefreshTime() const
{
    const std::wstring text = Field(L"X_DUNMORE_REFRESH_TIME");
    int value = 0;
    return rt::TryStrToInt(rt::WideToAnsi(text), value) ? value : 900;
}

// ---- TUserIdentityActions ----------------------------------------------------------------------

namespace {

enum class TUserIdentityAction {
    GetUserIdentityImage,
    OnDunmoreCookie,
    OnTLBCookie,
    GetDunmoreCookieElementValue,
    GetTLBCookieElementValue,
    Unknown
};

const TActionTable<TUserIdentityAction> kUserIdentityActions = {
    {L"GetUserIdentityImage", TUserIdentityAction::GetUserIdentityImage},
    {L"OnDunmoreCookie", TUserIdentityAction::OnDunmoreCookie},
    {L"OnTLBCookie", TUserIdentityAction::OnTLBCookie},
    {L"GetDunmoreCookieElementValue", TUserIdentityAction::GetDunmoreCookieElementValue},
    {L"GetTLBCookieElementValue", TUserIdentityAction::GetTLBCookieElementValue},
};

} // namespace

HRESULT TUserIdentityActions::DoGetActionNames(std::wstring& names)
{
    kUserIdentityActions.AppendNames(names);
    return S_OK;
}

HRESULT TUserIdentityActions::DoExecuteAction(const std::wstring& name,
                                              toolbarlib::IPropertyList* parameters,
                                              rt::Variant& result)
{
    result.Clear();
    using Action = TUserIdentityAction;
    const Action which = kUserIdentityActions.Find(name, Action::Unknown);
    std::wstring text;
    switch (which) {
    case Action::GetUserIdentityImage:
        return GetUserIdentityImage(parameters, result);
    case Action::OnDunmoreCookie: {
        if (!ReadRequiredText(parameters, L"CookieValue",
                              L"Parameter CookieValue is not string for action OnDunmoreCookie.",
                              L"Parameter CookieValue is mandatory for action OnDunmoreCookie.",
                              L"Parameter CookieValue is empty for action OnDunmoreCookie", text))
            return E_FAIL;
        return OnDunmoreCookie(text);
    }
    case Action::OnTLBCookie: {
        if (!ReadRequiredText(parameters, L"CookieValue",
                              L"Parameter CookieValue is not a string for action OnTLBCookie",
                              L"Parameter CookieValue is mandatory for action OnTLBCookie.",
                              L"Parameter CookieValue is empty in action OnTLBCookie", text))
            return E_FAIL;
        return OnTLBCookie(text);
    }
    case Action::GetDunmoreCookieElementValue:
    case Action::GetTLBCookieElementValue: {
        const wchar_t* family = which == Action::GetTLBCookieElementValue ? L"TLB" : L"Dunmore";
        const std::wstring action = kUserIdentityActions.NameOf(which);
        const std::wstring parameter = L"Parameter CookieElementValue is ";
        if (!ReadRequiredText(parameters, L"CookieElementValue",
                              parameter + L"not string for action " + action + L".",
                              parameter + L"mandatory for action " + action + L".",
                              parameter + L"empty for action " + action, text))
            return E_FAIL;
        return GetElementValue(std::wstring(L"UserIdentity_Encrypted_") + family + L"_Value", text,
                               result);
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown User Identity action name: " + name);
    return E_FAIL;
}

HRESULT TUserIdentityActions::GetUserIdentityImage(toolbarlib::IPropertyList* parameters,
                                                   rt::Variant& result)
{
    std::wstring images[3]; // unknown, identified, authentified
    static const wchar_t* const kNames[] = {L"UnknownIdentityImage", L"IdentifiedIdentityImage",
                                            L"AuthentifiedIdentityImage"};
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (parameters != nullptr && rt::Supports(parameters, typed)) {
        for (int i = 0; i < 3; ++i) {
            rt::TBStr value;
            value.Attach(typed->GetStringDef(rt::TBStr(std::wstring_view(kNames[i])).Get(),
                                             rt::TBStr(std::wstring_view(L"")).Get()));
            images[i] = value.ToWString();
        }
    }
    const std::wstring status = GetValueText(L"UserIdentity_Status");
    const std::wstring& image = rt::WideSameText(status, L"Identified")     ? images[1]
                                : rt::WideSameText(status, L"Authentified") ? images[2]
                                                                            : images[0];
    if (LiveContentEngine() == nullptr)
        return E_FAIL;
    rt::ComPtr<IStream> stream;
    const HRESULT answer = LiveContentEngine()->OpenFile(image.c_str(), stream.GetAddressOf());
    result = rt::Variant(static_cast<IUnknown*>(stream.Get()));
    return answer;
}

HRESULT TUserIdentityActions::OnDunmoreCookie(const std::wstring& cookie)
{
    SetValueText(L"UserIdentity_Encrypted_Dunmore_Value", cookie, true, 0);
    dunmore_ = std::make_unique<TDunmoreCookieWrapper>(cookie);
    SetValueText(L"UserIdentity_Dunmore_SyncValue", dunmore_->SyncCookie(), true, 0);
    const bool present = !dunmore_->IsEmpty();
    SetValueText(L"UserIdentityEnabled", BoolText(present), false, 1);
    if (present)
        SetValueText(L"UserIdentityInterval", std::to_wstring(dunmore_->RefreshTime()), false, 1);
    SetValueText(L"DunmoreCookie_Present", BoolText(present), false, 1);
    return S_OK;
}

HRESULT TUserIdentityActions::OnTLBCookie(const std::wstring& cookie)
{
    SetValueText(L"UserIdentity_Encrypted_TLB_Value", cookie, true, 0);
    tlb_ = std::make_unique<TTLBCookieWrapper>(cookie);
    SetValueText(L"UserIdentity_UserName", tlb_->UserName(), true, 0);
    SetValueText(L"UserIdentity_TLB_Profil", tlb_->Profile(), true, 0);
    SetValueText(L"UserIdentity_TLB_Multibal", tlb_->MultiBal(), true, 0);
    SetValueText(L"UserIdentity_TLB_Email", tlb_->Email(), true, 0);
    SetValueText(L"UserIdentity_TLB_MSISDN", tlb_->MSISDN(), true, 0);
    SetValueText(L"TLBCookie_Present", BoolText(!tlb_->IsEmpty()), true, 0);
    return S_OK;
}

HRESULT TUserIdentityActions::GetElementValue(const std::wstring& storedValue,
                                              const std::wstring& field, rt::Variant& result)
{
    const TIdentityCookieFields fields(GetValueText(storedValue));
    if (fields.IsEmpty())
        return E_FAIL;
    result = rt::Variant(fields.Field(field));
    return S_OK;
}

} // namespace toolbarengine
