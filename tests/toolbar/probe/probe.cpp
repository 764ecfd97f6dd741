// A library that carries the toolbar library the way the toolbar's own DLL does, so that a test
// can load and free it again and again. Nothing runs in DllMain; everything starts on first use.
#include "forms/application.h"
#include "forms/forms.h"
#include "toolbar/lib/brandingmanager.h"
#include "toolbar/lib/tabcontrol.h"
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

// Makes a tab control on the calling thread, hot-tracks it (its thread mouse hook goes in),
// then destroys it and the library's forms; 1 when the hook was in (its handle in hook).
extern "C" __declspec(dllexport) int ProbeToolbarControls(HHOOK* hook)
{
    int result = 0;
    {
        forms::TForm form(nullptr);
        form.SetBorderStyle(forms::bsNone);
        form.SetBounds(20, 20, 200, 40);
        auto* tabs = new toolbarlib::TQPXCustomTabControl(&form);
        tabs->SetParent(&form);
        tabs->SetBounds(0, 0, 150, 22);
        tabs->AddTab();
        tabs->AddTab();
        tabs->AddTab();
        form.Show();
        SendMessageA(tabs->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        *hook = tabs->MouseHook();
        result = *hook != nullptr ? 1 : 0;
    }
    forms::DoneApplication();
    return result;
}
