// A library that carries the toolbar library the way the toolbar's own DLL does, so that a test
// can load and free it again and again. Nothing runs in DllMain; everything starts on first use.
#include "toolbar/lib/brandingmanager.h"
#include "toolbar/lib/tracesink.h"

#include <windows.h>

#include <thread>

// Uses the branding manager and the trace sink from two threads at once; 1 when every step
// worked.
extern "C" __declspec(dllexport) int ProbeToolbarLibrary(const char* brandingFolder)
{
    toolbarlib::SetBrandingFolderOverride(brandingFolder);
    // Made here first, so that the two threads share it rather than race to create it.
    const auto shared = toolbarlib::GetBrandingManager();
    bool brandingOk = false;
    std::thread branding([&] {
        const auto manager = toolbarlib::GetBrandingManager();
        brandingOk = manager->BrandingAvailable() &&
                     !manager->GetResourceString("SShortApplicationName").empty() &&
                     !manager->Section()->BrandingID().empty();
    });
    std::thread tracing([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        toolbarlib::SendTraceMessage(0, L"probe");
        toolbarlib::GetBrandingManager();
        CoUninitialize();
    });
    branding.join();
    tracing.join();
    toolbarlib::ReleaseBrandingManager();
    return brandingOk ? 1 : 0;
}
