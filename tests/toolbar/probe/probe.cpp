// A library that carries the toolbar library the way the toolbar's own DLL does, so that a test
// can load and free it again and again. Nothing runs in DllMain; everything starts on first use.
#include "forms/framework/application.h"
#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/controls/tabcontrol.h"
#include "toolbar/lib/branding/tracesink.h"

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

// What a controls probe leaves for the test to check: the hooks it saw installed and the windows
// it made.
struct TControlsProbe {
    HHOOK Hooks[3];
    HWND Windows[3];
};

// Makes a drop-down button with an open panel and a hot-tracked tab control on the calling
// thread (their thread mouse hooks go in), then destroys them and the library's forms; 1 when
// every hook was in and the panel was open.
extern "C" __declspec(dllexport) int ProbeToolbarControls(TControlsProbe* probe)
{
    int result = 0;
    {
        forms::TForm form(nullptr);
        form.SetBorderStyle(forms::bsNone);
        form.SetBounds(20, 20, 300, 40);
        auto* tabs = new toolbarlib::TQPXCustomTabControl(&form);
        tabs->SetParent(&form);
        tabs->SetBounds(0, 0, 150, 22);
        tabs->AddTab();
        tabs->AddTab();
        tabs->AddTab();
        auto* button = new toolbarlib::TQPXDropDownButton(&form);
        button->SetParent(&form);
        button->SetBounds(160, 0, 90, 25);
        auto* content = new forms::TPanel(&form);
        button->OnGetDropDownControl = [content](rt::TPersistent*, forms::TWinControl*& control) {
            control = content;
        };
        form.Show();
        // Hot tracking the button, then the tab control (which ends the button's).
        SendMessageA(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        probe->Hooks[0] = button->MoveHook();
        button->DropDown();
        probe->Hooks[1] = button->ClickHook();
        SendMessageA(tabs->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        probe->Hooks[2] = tabs->MouseHook();
        probe->Windows[0] = form.Handle();
        probe->Windows[1] = button->Handle();
        probe->Windows[2] = button->Panel().Handle();
        result = probe->Hooks[0] != nullptr && probe->Hooks[1] != nullptr &&
                         probe->Hooks[2] != nullptr && button->PanelOpen()
                     ? 1
                     : 0;
    }
    forms::DoneApplication();
    return result;
}
