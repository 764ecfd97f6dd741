// The partner portal's identity cookies: stored, decoded into fields, published as named values,
// and the identity picture that matches the user's status.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"

#include <memory>
#include <string>
#include <vector>

namespace toolbarengine {

// The fields of a decoded cookie: hexadecimal text, two digits a byte up to the first pair that
// is not hexadecimal, giving "|"-separated name=value fields. A text without "|" has no fields.
class TIdentityCookieFields {
public:
    explicit TIdentityCookieFields(const std::wstring& cookieValue);

    bool IsEmpty() const { return fields_.empty(); }
    // The value of the first field whose name matches ignoring case; empty when absent.
    std::wstring Field(const std::wstring& name) const;

    // The decoded text of a hexadecimal cookie value.
    static std::string Decode(const std::wstring& cookieValue);

private:
    std::vector<std::wstring> fields_;
};

class TDunmoreCookieWrapper final : public TIdentityCookieFields {
public:
    using TIdentityCookieFields::TIdentityCookieFields;
    // 900 when absent or not a number.
    int RefreshTime() const;
    std::wstring SyncCookie() const { return Field(L"X_DUNMORE_SYNC_COOKIE"); }
};

class TTLBCookieWrapper final : public TIdentityCookieFields {
public:
    using TIdentityCookieFields::TIdentityCookieFields;
    std::wstring Email() const { return Field(L"X_TLB_EMAIL"); }
    std::wstring MSISDN() const { return Field(L"X_TLB_MSISDN"); }
    std::wstring MultiBal() const { return Field(L"X_TLB_MULTIBAL"); }
    std::wstring Profile() const { return Field(L"X_TLB_PROFILE"); }
    std::wstring UserName() const { return Field(L"X_TLB_USERNAME"); }
};

// "GetUserIdentityImage", "OnDunmoreCookie", "OnTLBCookie", "GetDunmoreCookieElementValue",
// "GetTLBCookieElementValue".
class TUserIdentityActions final : public TKVOBaseActions {
public:
    TUserIdentityActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    HRESULT GetUserIdentityImage(toolbarlib::IPropertyList* parameters, rt::Variant& result);
    HRESULT OnDunmoreCookie(const std::wstring& cookie);
    HRESULT OnTLBCookie(const std::wstring& cookie);
    HRESULT GetElementValue(const std::wstring& storedValue, const std::wstring& field,
                            rt::Variant& result);

    std::unique_ptr<TDunmoreCookieWrapper> dunmore_;
    std::unique_ptr<TTLBCookieWrapper> tlb_;
};

} // namespace toolbarengine
