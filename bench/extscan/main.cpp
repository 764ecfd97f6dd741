// TExtensionsClassifier::Scan over generated extension keys of HKEY_CLASSES_ROOT, next to the
// floor: three plain walks of the same keys reading "Content Type" (the scan walks them once per
// media class), measured in the same run.
// Usage: bench_extscan <branding folder> <NexoraApp.dll> [keys] [rounds]   (default 5000, 5)
// HKEY_CLASSES_ROOT is sent to a scratch key for the run; the stand-in
// application is registered while it runs: use a throw-away Wine prefix.
#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "installer/run/installerenvironment.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "setup/firstrun/extensionsclassifier.h"
#include "standins/nexoraapp/contract.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

const char* const kScratch = "Software\\NexoraBench\\ExtScan";

// One key in ten declares a media type, the rest something else, as on a real machine.
void WriteKeys(HKEY classes, int count)
{
    const char* const types[] = {"video/x-b",       "image/x-b",       "audio/x-b",
                                 "application/x-b", "text/x-b",        "application/x-c",
                                 "application/x-d", "application/x-e", "text/x-c",
                                 "application/x-f"};
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, ".b%05d", i);
        rt::TRegKey key;
        RegCreateKeyExA(classes, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
        const std::string type = std::string(types[i % 10]) + std::to_string(i);
        RegSetValueExA(key.Get(), "Content Type", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(type.c_str()),
                       static_cast<DWORD>(type.size() + 1));
    }
    // Program identifiers after the extensions, as in a real HKEY_CLASSES_ROOT.
    for (int i = 0; i < count / 10; ++i) {
        rt::TRegKey key;
        RegCreateKeyExA(classes, ("Bench.Class" + std::to_string(i)).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, key.Put(), nullptr);
    }
}

// The floor: every sub-key enumerated, each extension key opened and its content type read.
size_t PlainWalk()
{
    size_t found = 0;
    char name[256];
    char type[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(HKEY_CLASSES_ROOT, index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        if (name[0] != '.')
            continue;
        rt::TRegKey key;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
            continue;
        DWORD size = sizeof type;
        if (RegQueryValueExA(key.Get(), "Content Type", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(type), &size) == ERROR_SUCCESS)
            ++found;
    }
    return found;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_extscan <branding folder> <NexoraApp.dll> [keys] "
                             "[rounds]\n");
        return 2;
    }
    const std::string brandingFolder = argv[1];
    const std::wstring server = rt::AnsiToWide(argv[2]);
    const int keys = argc > 3 ? std::atoi(argv[3]) : 5000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        nexoraapp::TNexoraAppRegistration registration(server);
        nexoraapp::TNexoraAppControl control(server);
        if (!registration.Registered() || !control.Loaded()) {
            std::fprintf(stderr, "the stand-in application could not be registered\n");
            return 1;
        }
        auto branding = TBrandingManager::CreateForBuild(brandingFolder, "49", "ENU", false);
        if (!branding->Loaded()) {
            std::fprintf(stderr, "no branding in %s\n", brandingFolder.c_str());
            return 1;
        }

        // The roots move only now: the server's classes were looked up above.
        RegDeleteTreeA(HKEY_CURRENT_USER, kScratch);
        rt::TRegKey classes;
        RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\Classes").c_str(), 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, classes.Put(), nullptr);
        WriteKeys(classes.Get(), keys);
        RegOverridePredefKey(HKEY_CLASSES_ROOT, classes.Get());
        auto config = std::make_unique<TAppConfig>(branding->ApplicationCore());
        SetInstallerBrandingOverride({branding.get(), config.get()});

        std::vector<double> floors;
        std::vector<double> scans;
        size_t walked = 0;
        size_t classified = 0;
        for (int round = 0; round <= rounds; ++round) {
            control.Reset();
            auto start = TClock::now();
            for (int walk = 0; walk < 3; ++walk)
                walked = PlainWalk();
            const double floor = Seconds(start);
            setup::TExtensionsClassifier classifier;
            start = TClock::now();
            classifier.Scan();
            const double scan = Seconds(start);
            classified = static_cast<size_t>(classifier.Extensions().Count());
            if (round > 0) { // the first round warms the registry and the server up
                floors.push_back(floor);
                scans.push_back(scan);
            }
        }
        const double floor = Median(floors);
        const double scan = Median(scans);
        std::printf("extension keys:            %d (%zu with a content type)\n", keys, walked);
        std::printf("extensions classified:     %zu\n", classified);
        std::printf("floor (3 plain walks):     %.1f ms (median of %d)\n", floor * 1000, rounds);
        std::printf("TExtensionsClassifier.Scan: %.1f ms (median of %d)\n", scan * 1000, rounds);
        std::printf("ratio:                     %.2f (goal: 1.5 or less)\n", scan / floor);

        SetInstallerBrandingOverride({});
        config.reset();
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegDeleteTreeA(HKEY_CURRENT_USER, kScratch);
    }
    CoUninitialize();
    return 0;
}
