#include "toolbar/engine/firefoxactions.h"

#include "runtime/sysutils.h"
#include "toolbar/lib/tracesink.h"

#include <mutex>
#include <utility>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

std::mutex& IntegrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IFirefoxIntegration>& IntegrationSlot()
{
    static std::shared_ptr<IFirefoxIntegration> integration;
    return integration;
}

std::shared_ptr<IFirefoxIntegration> Integration()
{
    std::lock_guard<std::mutex> guard(IntegrationMutex());
    return IntegrationSlot();
}

std::wstring HexCode(HRESULT code)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace

std::shared_ptr<IFirefoxIntegration>
SetFirefoxIntegration(std::shared_ptr<IFirefoxIntegration> integration)
{
    std::lock_guard<std::mutex> guard(IntegrationMutex());
    return std::exchange(IntegrationSlot(), std::move(integration));
}

HRESULT TFirefoxActions::DoGetActionNames(std::wstring& names)
{
    names = AppendToCommaText(
        names, {L"ShowFirefoxToolbar", L"HideFirefoxToolbar", L"IsFirefoxSearchEngineSupported"});
    return S_OK;
}

HRESULT TFirefoxActions::DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList*,
                                         rt::Variant& result)
{
    result.Clear();
    const bool show = SameActionName(name, L"ShowFirefoxToolbar");
    if (show || SameActionName(name, L"HideFirefoxToolbar")) {
        const std::shared_ptr<IFirefoxIntegration> integration = Integration();
        if (!integration) {
            SendTraceMessage(0, L"No Firefox integration for action name: " + name);
            return E_FAIL;
        }
        const HRESULT answer = show ? integration->InstallFirefoxContainer()
                                    : integration->UninstallFirefoxContainer();
        if (FAILED(answer))
            SendTraceMessage(0, name + L" failed: " + HexCode(answer));
        return answer;
    }
    if (SameActionName(name, L"IsFirefoxSearchEngineSupported")) {
        static const std::array<int32_t, 4> kFirst = {1, 0, 7, 0};
        const std::shared_ptr<IFirefoxIntegration> integration = Integration();
        result = rt::Variant(integration && integration->IsFirefoxInstalled() &&
                             integration->GetFirefoxVersionFromMachineKey() >= kFirst);
        return S_OK;
    }
    SendTraceMessage(0, L"Unknown Firefox integration action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
