#include "toolbar/engine/providers/firefoxactions.h"

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/branding/tracesink.h"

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

namespace {

enum class TFirefoxAction {
    ShowFirefoxToolbar,
    HideFirefoxToolbar,
    IsFirefoxSearchEngineSupported,
    Unknown
};

const TActionTable<TFirefoxAction> kFirefoxActions = {
    {L"ShowFirefoxToolbar", TFirefoxAction::ShowFirefoxToolbar},
    {L"HideFirefoxToolbar", TFirefoxAction::HideFirefoxToolbar},
    {L"IsFirefoxSearchEngineSupported", TFirefoxAction::IsFirefoxSearchEngineSupported},
};

} // namespace

HRESULT TFirefoxActions::DoGetActionNames(std::wstring& names)
{
    kFirefoxActions.AppendNames(names);
    return S_OK;
}

HRESULT TFirefoxActions::DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList*,
                                         rt::Variant& result)
{
    result.Clear();
    using Action = TFirefoxAction;
    const Action which = kFirefoxActions.Find(name, Action::Unknown);
    switch (which) {
    case Action::ShowFirefoxToolbar:
    case Action::HideFirefoxToolbar: {
        const bool show = which == Action::ShowFirefoxToolbar;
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
    case Action::IsFirefoxSearchEngineSupported: {
        static const std::array<int32_t, 4> kFirst = {1, 0, 7, 0};
        const std::shared_ptr<IFirefoxIntegration> integration = Integration();
        result = rt::Variant(integration && integration->IsFirefoxInstalled() &&
                             integration->GetFirefoxVersionFromMachineKey() >= kFirst);
        return S_OK;
    }
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown Firefox integration action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
