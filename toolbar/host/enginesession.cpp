#include "toolbar/host/enginesession.h"

#include "foundation/core/exceptions.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarhost {

TCoreBranding::TCoreBranding() : manager_(toolbarlib::GetBrandingManager())
{
    if (!manager_ || !manager_->Section())
        throw EQPXException("The toolbar's branding is not available.");
}

TEngineSession::TEngineSession(const std::string& toolbarDefinition,
                               const std::string& preferencesDefinition,
                               const std::wstring& instanceName)
{
    // A failed start-up may still hand an engine out: it is uninitialised all the same.
    const HRESULT liveResult = GetLiveContentEngine(live_.GetAddressOf());
    if (FAILED(liveResult) || !live_)
        return;
    rt::ComPtr<IComponentEngine> engine;
    if (GetComponentEngine(rt::AnsiToWide(toolbarDefinition).c_str(),
                           rt::AnsiToWide(preferencesDefinition).c_str(),
                           instanceName.empty() ? nullptr : instanceName.c_str(), live_.Get(),
                           engine.GetAddressOf()) == S_OK)
        engine_ = engine;
}

TEngineSession::~TEngineSession()
{
    // Best-effort shutdown: the session's results are already taken.
    try {
        if (engine_)
            engine_->Finalize();
        engine_.Reset();
        if (live_)
            live_->Uninitialize();
        live_.Reset();
    } catch (...) {
        toolbarlib::SendTraceMessage(1, "Shutting down the engine session failed: " +
                                            rt::DescribeCurrentException());
    }
}

std::wstring
TEngineSession::Run(const std::wstring& action,
                    std::initializer_list<std::pair<const wchar_t*, std::wstring>> parameters)
{
    rt::ComPtr<toolbarcom::IPropertyList> list;
    rt::OleCheck(engine_->CreatePropertyList(list.GetAddressOf()), "CreatePropertyList");
    for (const auto& [name, value] : parameters) {
        VARIANT text = rt::Variant(value).Detach();
        const HRESULT added = list->Add(rt::TBStr(std::wstring_view(name)).Get(), text);
        VariantClear(&text);
        rt::OleCheck(added, "IPropertyList.Add");
    }
    VARIANT raw;
    VariantInit(&raw);
    const HRESULT answer =
        engine_->ExecuteAction(rt::TBStr(std::wstring_view(action)).Get(), list.Get(), &raw);
    const rt::Variant result = rt::Variant::Attach(raw);
    if (FAILED(answer) || rt::VarIsEmpty(result) || rt::VarIsNull(result))
        return {};
    return result.AsWideString();
}

std::wstring TEngineSession::Value(const std::wstring& name)
{
    return Run(L"GetValue", {{L"ValueName", name}});
}

} // namespace toolbarhost
