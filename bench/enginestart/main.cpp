// 20 rounds of starting and finalizing a component engine over a toolbar definition of 50
// controls (three events and five PARAMs each) and 20 VALUEs, with a small preferences
// definition. The floor: the same two files loaded into MSXML documents, as often, in the same
// run.
// Usage: bench_enginestart [rounds]   (run under Wine)
#include "bench/enginebranding.h"
#include "network/repository/xmldom.h"
#include "toolbar/engine/componentengine.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace toolbarengine;
using TClock = std::chrono::steady_clock;

std::string ToolbarDefinition()
{
    std::string xml = "<CONFIG>\r\n";
    for (int value = 0; value < 20; ++value)
        xml += "  <VALUE NAME=\"Value" + std::to_string(value) + "\" DEFAULTVALUE=\"" +
               std::to_string(value) + "\" DATATYPE=\"Integer\"/>\r\n";
    for (int control = 0; control < 50; ++control) {
        const std::string id = "Control" + std::to_string(control);
        xml += "  <CONTROL TYPE=\"Button\" ID=\"" + id + "\">\r\n";
        for (int param = 0; param < 5; ++param)
            xml += "    <PARAM NAME=\"Param" + std::to_string(param) + "\" VALUE=\"%Value" +
                   std::to_string(param) + "%\"/>\r\n";
        for (const char* event : {"OnClick", "OnChange", "OnFocus"})
            xml += "    <EVENT TYPE=\"" + std::string(event) +
                   "\"><ACTION COMMAND=\"SetValue\"><PARAM NAME=\"" + id + ".Last\" VALUE=\"" +
                   event + "\"/></ACTION></EVENT>\r\n";
        xml += "  </CONTROL>\r\n";
    }
    return xml + "</CONFIG>\r\n";
}

const char kPreferences[] = "<CONFIG><VALUE NAME=\"Theme\" DEFAULTVALUE=\"Blue\"/>"
                            "<CONTROL TYPE=\"Section\" ID=\"General\"/></CONFIG>";

double Milliseconds(TClock::duration elapsed, int rounds)
{
    return std::chrono::duration<double, std::milli>(elapsed).count() / rounds;
}

int Run(TBenchBranding& branding, int rounds)
{
    const std::wstring toolbar = rt::AnsiToWide(branding.Write("toolbar.xml", ToolbarDefinition()));
    const std::wstring preferences =
        rt::AnsiToWide(branding.Write("preferences.xml", kPreferences));

    const TClock::time_point start = TClock::now();
    for (int round = 0; round < rounds; ++round) {
        const auto engine = rt::MakeComObject<TComponentEngine>(L"Bench");
        const HRESULT started =
            engine->Initialize(rt::TBStr(toolbar).Get(), rt::TBStr(preferences).Get(), nullptr);
        engine->Finalize();
        if (started != S_OK) {
            std::printf("round %d did not start\n", round);
            return 1;
        }
    }
    const TClock::duration engines = TClock::now() - start;

    const TClock::time_point floorStart = TClock::now();
    for (int round = 0; round < rounds; ++round)
        for (const std::wstring& file : {toolbar, preferences})
            if (!LoadXmlFile(NewXmlDocument().Get(), file)) {
                std::printf("the floor could not load a file\n");
                return 1;
            }
    const TClock::duration floor = TClock::now() - floorStart;

    const double engineMs = Milliseconds(engines, rounds);
    const double floorMs = Milliseconds(floor, rounds);
    std::printf("rounds: %d\n", rounds);
    std::printf("engine start and finalize (50 controls, 20 VALUEs): %.2f ms per start\n",
                engineMs);
    std::printf("floor (both files into MSXML documents):           %.2f ms per start\n", floorMs);
    std::printf("ratio: %.1fx\n", floorMs > 0 ? engineMs / floorMs : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    int result = 1;
    {
        TBenchBranding branding("EngineStart",
                                "BaseToolbarKeyLocation=\"Software\\NexoraBench\\EngineStart" +
                                    std::to_string(GetCurrentProcessId()) + "\"\r\n");
        result = Run(branding, rounds);
    }
    CoUninitialize();
    return result;
}
