// 100,000 runs of an ACTION definition with two CONDITIONs and three PARAMs (two value
// references and an inline call) through the engine action manager, against a provider that
// does nothing but answer True. The floor: the provider's ExecuteAction called as often with a
// ready-made property list of the same values. For context it also times one lookup of a present
// named value, which each run makes five times.
// Usage: bench_actions [runs]   (run under Wine)
#include "toolbar/engine/configloader.h"
#include "toolbar/engine/actionroad/kvoactionmanager.h"
#include "toolbar/engine/actionroad/parameterevaluator.h"
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "bench/enginebranding.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace toolbarengine;
using TClock = std::chrono::steady_clock;

const char kDefinition[] = R"(<CONFIG><CONTROL TYPE="Button" ID="Bench"><EVENT TYPE="OnClick">
  <ACTION COMMAND="Navigate">
    <CONDITION COMMAND="IsOnline"><PARAM NAME="Host" VALUE="%Host%"/></CONDITION>
    <CONDITION COMMAND="IsReady" RESULT="True"/>
    <PARAM NAME="Url" VALUE="http://%Host%/search?q=%Query%"/>
    <PARAM NAME="Query" VALUE="%Query%"/>
    <PARAM NAME="Target" VALUE="%Pick(Name=Query,Kind=&quot;tab&quot;)%"/>
  </ACTION></EVENT></CONTROL></CONFIG>)";

// Answers every action with True and does nothing else.
class TNoOpActions final : public rt::TInterfacedObject<IActions> {
public:
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override
    {
        SysFreeString(*names);
        *names = SysAllocString(L"Navigate,IsOnline,IsReady,Pick");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR, toolbarlib::IPropertyList*,
                                            VARIANT* result) override
    {
        VariantClear(result);
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }
};

double Microseconds(TClock::duration elapsed, int runs)
{
    return std::chrono::duration<double, std::micro>(elapsed).count() / runs;
}

int Run(TBenchBranding& branding, int runs)
{
    const auto values = rt::MakeComObject<TValueManager>("", "", "");
    const auto manager = rt::MakeComObject<TKVOActionManager>();
    const auto evaluator = rt::MakeComObject<TParameterEvaluator>(values.Get(), manager.Get());
    const auto provider = rt::MakeComObject<TNoOpActions>();
    if (manager->Initialize(evaluator.Get()) != S_OK ||
        manager->RegisterActions(provider.Get()) != S_OK) {
        std::printf("the action manager did not start\n");
        return 1;
    }
    values->SetValue(L"Host", rt::Variant(L"www.example.com"), kBroadcastNone, false);
    values->SetValue(L"Query", rt::Variant(L"toolbar"), kBroadcastNone, false);

    const std::string definition = branding.Write("definition.xml", kDefinition);
    rt::ComPtr<IKVOConfigDefinition> config;
    if (LoadConfigDefinition(rt::AnsiToWide(definition), nullptr, config) != S_OK) {
        std::printf("the definition did not load\n");
        return 1;
    }
    const rt::ComPtr<IKVOActionDefinition> action =
        config->GetControls()->GetItem(0)->GetEvents()->GetItem(0)->GetActions()->GetItem(0);

    rt::Variant result;
    const TClock::time_point start = TClock::now();
    for (int i = 0; i < runs; ++i)
        if (manager->ExecuteActionDefinition(action.Get(), result) != S_OK) {
            std::printf("run %d failed\n", i);
            return 1;
        }
    const TClock::duration road = TClock::now() - start;

    // The floor: the same values in a list made once.
    const auto list = toolbarlib::NewPropertyList();
    const auto add = [&](const wchar_t* name, const wchar_t* text) {
        VARIANT raw = rt::Variant(text).ToRaw();
        list->Add(rt::TBStr(std::wstring_view(name)).Get(), raw);
        VariantClear(&raw);
    };
    add(L"Url", L"http://www.example.com/search?q=toolbar");
    add(L"Query", L"toolbar");
    add(L"Target", L"True");
    rt::TBStr name(std::wstring_view(L"Navigate"));
    const TClock::time_point floorStart = TClock::now();
    for (int i = 0; i < runs; ++i) {
        VARIANT raw;
        VariantInit(&raw);
        provider->ExecuteAction(name.Get(), list.Get(), &raw);
        VariantClear(&raw);
    }
    const TClock::duration floor = TClock::now() - floorStart;

    // For the reading of the figures: one lookup of a present value, of which each run makes
    // five (and one of an absent name).
    const TClock::time_point lookupStart = TClock::now();
    for (int i = 0; i < 1000; ++i)
        values->GetValue(L"Host", result);
    const double lookupUs = Microseconds(TClock::now() - lookupStart, 1000);

    const double roadUs = Microseconds(road, runs);
    const double floorUs = Microseconds(floor, runs);
    std::printf("runs: %d\n", runs);
    std::printf("ACTION definition (2 CONDITIONs, 3 PARAMs): %.3f us per run\n", roadUs);
    std::printf("floor (provider with a ready list):         %.3f us per run\n", floorUs);
    std::printf("ratio: %.1fx\n", floorUs > 0 ? roadUs / floorUs : 0.0);
    std::printf("one value lookup (present name):             %.3f us\n", lookupUs);
    manager->Finalize();
    evaluator->Finalize();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    int result = 1;
    {
        TBenchBranding branding("Actions");
        result = Run(branding, runs);
    }
    CoUninitialize();
    return result;
}
