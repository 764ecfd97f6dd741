// From ShowDW(True) to the sample toolbar laid out: a new toolbar band per round, sited in the
// band site kit over the sample brand's signed repository, 20 rounds after one warm-up round.
// The floor, in the same run: the repository's initialisation and integrity check, both
// definition files loaded into MSXML documents, and as many plain child windows made with
// CreateWindowEx as the toolbar has controls.
// Usage: bench_toolbarstart [rounds]   (run under Wine; NEXORA_SOURCE_DIR names the checkout
// when the program does not lie in <checkout>\build\bench\toolbarstart)
#include "bench/enginebranding.h"
#include "network/repository/livecontentengine.h"
#include "network/repository/xmldom.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/host/toolbarform.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string SourceDir()
{
    if (const char* value = std::getenv("NEXORA_SOURCE_DIR"); value != nullptr && *value != '\0')
        return value;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    for (int up = 0; up < 4; ++up)
        folder = folder.substr(0, folder.find_last_of('\\'));
    return folder;
}

} // namespace

#define NEXORA_SOURCE_DIR SourceDir()
#include "tests/toolbar/bandsite.h"
#include "tests/toolbar/samplecontent.h"

namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration elapsed, int rounds)
{
    return std::chrono::duration<double, std::milli>(elapsed).count() / rounds;
}

// One start of the toolbar in a new band; the time ShowDW(True) took, or a negative value when
// the toolbar did not come up with its controls.
double StartOnce(bandsite::TBandHost& host, size_t& controls,
                 TWebBrowserToolbarForm::TStartTimes* parts = nullptr)
{
    auto band = rt::MakeComObject<TIEToolbarBand>(NewToolbarForm);
    IUnknown* unknown = band->GetUnknown();
    if (host.SetSite(unknown) != S_OK)
        return -1;
    host.InsertBand(unknown);
    const TClock::time_point start = TClock::now();
    bandsite::TBandHost::Show(unknown, true);
    const TClock::duration elapsed = TClock::now() - start;
    auto* form = dynamic_cast<TWebBrowserToolbarForm*>(band->ToolbarForm());
    controls = form != nullptr ? form->ControlObjects().size() : 0;
    if (form != nullptr && parts != nullptr) {
        const TWebBrowserToolbarForm::TStartTimes& times = form->StartTimes();
        parts->Engines += times.Engines;
        parts->ControlObjects += times.ControlObjects;
        parts->InitializeControls += times.InitializeControls;
        parts->Layout += times.Layout;
    }
    host.Close(unknown);
    bandsite::PumpMessages();
    return controls > 0 ? std::chrono::duration<double, std::milli>(elapsed).count() : -1;
}

int Run(const std::string& folder, int rounds)
{
    bandsite::TBandHost host("NexoraBenchToolbarStart", 900);
    host.ShowFrame();
    size_t controls = 0;
    if (StartOnce(host, controls) < 0) { // warm-up: MSXML's first start, the classes
        std::printf("the sample toolbar did not start\n");
        return 1;
    }
    double toolbar = 0;
    TWebBrowserToolbarForm::TStartTimes parts;
    for (int round = 0; round < rounds; ++round) {
        const double ms = StartOnce(host, controls, &parts);
        if (ms < 0) {
            std::printf("round %d did not start\n", round);
            return 1;
        }
        toolbar += ms;
    }

    const std::wstring repository = rt::AnsiToWide(folder + "\\repository\\");
    const std::wstring version = repository + L"1\\Config\\";
    HWND parent = host.Frame();
    const TClock::time_point floorStart = TClock::now();
    for (int round = 0; round < rounds; ++round) {
        auto engine = rt::MakeComObject<TLiveContentEngine>(true, samplecontent::SamplePublicKey());
        if (FAILED(engine->Initialize(repository.c_str(),
                                      rt::AnsiToWide(folder + "\\update\\").c_str(), L"",
                                      L"VersionDefinition.xml", L"NexoraBenchToolbarStartFloor",
                                      0, L"Software\\NexoraBench\\ToolbarStartFloor")) ||
            FAILED(engine->CheckIntegrity())) {
            std::printf("the floor's repository did not open\n");
            return 1;
        }
        engine->Uninitialize();
        for (const wchar_t* file : {L"ToolbarConfig.xml", L"PreferencesConfig.xml"})
            if (!LoadXmlFile(NewXmlDocument().Get(), version + file)) {
                std::printf("the floor could not load a definition\n");
                return 1;
            }
        std::vector<HWND> windows;
        for (size_t i = 0; i < controls; ++i)
            windows.push_back(CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE,
                                              static_cast<int>(i) * 30, 0, 30, 22, parent,
                                              nullptr, GetModuleHandleA(nullptr), nullptr));
        for (HWND window : windows)
            DestroyWindow(window);
    }
    const double floorMs = Milliseconds(TClock::now() - floorStart, rounds);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\NexoraBench\\ToolbarStartFloor");

    const double toolbarMs = toolbar / rounds;
    std::printf("rounds: %d (after one warm-up round), controls: %zu\n", rounds, controls);
    std::printf("ShowDW(True) to the sample toolbar laid out:   %.2f ms per start\n", toolbarMs);
    std::printf("floor (integrity check, both definitions into MSXML, %zu child windows): "
                "%.2f ms per start\n",
                controls, floorMs);
    std::printf("  engines (repository, definitions, engine):   %.2f ms\n", parts.Engines / rounds);
    std::printf("  control objects:                              %.2f ms\n",
                parts.ControlObjects / rounds);
    std::printf("  InitializeControl:                            %.2f ms\n",
                parts.InitializeControls / rounds);
    std::printf("  layout:                                       %.2f ms\n", parts.Layout / rounds);
    std::printf("ratio: %.1fx (goal below 3x)\n", floorMs > 0 ? toolbarMs / floorMs : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    OleInitialize(nullptr);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    int result = 1;
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const std::string id = "ToolbarStart" + std::to_string(GetCurrentProcessId());
        const std::string folder = std::string(temp) + "bench_" + id;
        const std::string key = "Software\\NexoraBench\\" + id;
        TBenchBranding branding(
            "ToolbarStart",
            "FileRepositoryBaseFolder=\"" + folder + "\\repository\\\"\r\n"
            "FileRepositoryUpdateBaseFolder=\"" + folder + "\\update\\\"\r\n"
            "FileRepositoryUpdaterMutexName=\"Nexora" + id + "\"\r\n"
            "DisableLCEUpdate=\"-1\"\r\n"
            "BarConfigFileName=\"Config\\ToolbarConfig.xml\"\r\n"
            "PreferencesConfigFileName=\"Config\\PreferencesConfig.xml\"\r\n"
            "BaseToolbarKeyLocation=\"" + key + "\\Toolbar\"\r\n"
            "UserToolbarConfigKeyLocation=\"" + key + "\\User\"\r\n");
        CreateDirectoryA((folder + "\\Branding\\Keys").c_str(), nullptr);
        branding.Write("Branding\\Keys\\ContentRepository.key", samplecontent::SamplePublicKey());
        samplecontent::WriteSampleRepository(folder + "\\repository");
        result = Run(folder, rounds);
        toolbarengine::ReleaseToolbarConfig();
        RemoveTree(folder + "\\repository");
        RemoveTree(folder + "\\update");
        RemoveDirectoryA((folder + "\\Branding\\Keys").c_str());
    }
    OleUninitialize();
    return result;
}
