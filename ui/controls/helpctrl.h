// Help for a numeric context id. The branding decides where help comes from: a mapping of
// context ids to local documents ("HelpFileMapping.ini"), a web address with "@CONTEXTID@"
// filled in, or the product's HTML Help file shown through the system's HTML Help control
// (HHCtrl.OCX, bound by name on first use). One THelpCtrl serves the process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// What help needs to know of the branding and the user configuration.
struct THelpSettings {
    bool DisableHelpContents = false;
    std::string HelpFileName; // the HTML Help file, relative to the program's folder
    bool HasHelpFileMapping = false;
    std::string HelpFileMapping; // the text of "HelpFileMapping.ini"
    std::string WebHelpUrl;      // the user's (or group policy's) web help address
    bool WebHelpUrlByPolicy = false;
    std::string ApplicationHelpUrl; // the branding text "ApplicationHelp_Url"
};

class THelpCtrl {
public:
    // Request kind 1; answers ShowHelp's result.
    bool ShowContext(int contextId);
    // Only kind 1 does anything; handled is always set to false and the answer is true.
    bool ShowHelp(int kind, int contextId, bool& handled);

    uint32_t LastRequestTick() const { return lastRequestTick_; }
    HWND HelpWindow() const { return helpWindow_; }

private:
    void ShowHtmlHelp(const std::string& file, int contextId);

    uint32_t lastRequestTick_ = 0;
    HWND helpWindow_ = nullptr;
};

// The process-wide instance, made on first use, freed at exit.
THelpCtrl* GetHelpCtrl();
// Sends the application's help requests (forms' TApplication::OnHelp) to GetHelpCtrl(); a
// handler that is set already stays.
void InstallApplicationHelp();

// The HTML Help binding: loads HHCtrl.OCX once and takes HtmlHelpA (never retried).
void LoadHtmlHelp();
bool IsHtmlHelpAvailable();
// The help window's handle, or none when the export is missing or the call failed.
HWND CallHtmlHelp(HWND caller, const std::string& file, UINT command, DWORD_PTR data);

constexpr UINT HH_DISPLAY_TOPIC_CMD = 0x0000;
constexpr UINT HH_HELP_CONTEXT_CMD = 0x000F;

// Seams. Each setter answers the previous value; nullptr restores the system's behaviour.
// The settings (default: the running build's branding and user configuration).
using THelpSettingsSource = std::function<THelpSettings()>;
THelpSettingsSource SetHelpSettingsSource(THelpSettingsSource source);
// Opening a document or web address (default: the foundation's OpenUrl).
using THelpUrlOpener = std::function<void(const std::string& url)>;
THelpUrlOpener SetHelpUrlOpener(THelpUrlOpener opener);
// The tick count of the request throttle (default: GetTickCount).
using THelpTickSource = std::function<uint32_t()>;
THelpTickSource SetHelpTickSource(THelpTickSource source);
// Stands in for the bound HtmlHelpA; while set, the control is reported available.
using THtmlHelpOverride =
    std::function<HWND(HWND caller, const char* file, UINT command, DWORD_PTR data)>;
THtmlHelpOverride SetHtmlHelpOverride(THtmlHelpOverride hook);

// The settings of the running build (what the default source reads).
THelpSettings ReadHelpSettings();

} // namespace ui
