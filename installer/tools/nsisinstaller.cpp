// The NSIS package runner.
#include "installer/tools/nsisinstaller.h"

#include "foundation/files/filetools.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/hiddenwindow.h"

namespace {

rt::TSeam<std::optional<DWORD>> silenceLimitOverride;

DWORD SilenceLimit()
{
    return silenceLimitOverride.Get().value_or(kNSISSilenceLimit);
}

} // namespace

std::optional<DWORD> TNSISInstaller::SetSilenceLimitOverride(std::optional<DWORD> LimitMs)
{
    return silenceLimitOverride.Set(LimitMs);
}

TNSISInstaller::TNSISInstaller()
{
    // A message-only window: the package only sends to it, and a top-level window costs a
    // round trip to the display to create and to destroy. The watchdog ticks on it too.
    window_ = rt::AllocateMessageHWnd(
        [this](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == kNSISInstallMessage)
                return HandlePackageMessage(true, wParam, lParam);
            if (message == kNSISUninstallMessage)
                return HandlePackageMessage(false, wParam, lParam);
            if (message == WM_TIMER && wParam == kWatchdogTimer) {
                WatchdogTick();
                return 0;
            }
            return std::nullopt;
        });
}

TNSISInstaller::~TNSISInstaller()
{
    running_ = false;
    if (TerminateOnFree && IsProcessRunning())
        ::TerminateProcess(process_.Get(), 0);
    SetWatchdog(false);
    rt::DeallocateHWnd(window_);
}

void TNSISInstaller::SetWatchdog(bool Enabled)
{
    if (Enabled == watchdogOn_)
        return;
    if (Enabled && SetTimer(window_, kWatchdogTimer, kNSISWatchdogInterval, nullptr) == 0)
        throw rt::EOutOfResources("Not enough timers available");
    if (!Enabled)
        KillTimer(window_, kWatchdogTimer);
    watchdogOn_ = Enabled;
}

bool TNSISInstaller::Start(const std::string& Parameters)
{
    process_ = {};
    executeInfo_ = {};
    executeInfo_.cbSize = sizeof(executeInfo_);
    // No error box of the shell: the run is hidden (and may be silent); a failed start is
    // reported through the failure event.
    executeInfo_.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    executeInfo_.hwnd = window_;
    executeInfo_.lpFile = PackagePath.c_str();
    executeInfo_.lpParameters = Parameters.c_str();
    executeInfo_.nShow = SW_HIDE;
    const bool started = StartProgram(executeInfo_);
    // The texts belong to this call only.
    executeInfo_.lpFile = nullptr;
    executeInfo_.lpParameters = nullptr;
    if (!started)
        return false;
    process_ = rt::TKernelHandle(executeInfo_.hProcess);
    silenceElapsed_ = 0;
    SetWatchdog(true);
    running_ = true;
    return true;
}

bool TNSISInstaller::RunPackage(const std::string& Parameters, bool Install)
{
    isInstall_ = Install;
    reportsEnd_ = false;
    if (Start(Parameters))
        return true;
    EndRun(Install, false);
    return false;
}

bool TNSISInstaller::RunInstall()
{
    const bool started =
        RunPackage(rt::Format("/INSTFILES /PROGRESSHANDLE=%d /MESSAGENUMBER=%d /D=%s",
                              {static_cast<int64_t>(reinterpret_cast<intptr_t>(window_)),
                               static_cast<int>(kNSISInstallMessage), DestinationFolder}),
                   true);
    reportsEnd_ = started;
    return started;
}

bool TNSISInstaller::RunUninstall()
{
    const bool started =
        RunPackage(rt::Format("/UNINSTFILES /PROGRESSHANDLE=%d /MESSAGENUMBER=%d /D=%s",
                              {static_cast<int64_t>(reinterpret_cast<intptr_t>(window_)),
                               static_cast<int>(kNSISUninstallMessage), DestinationFolder}),
                   false);
    reportsEnd_ = started;
    return started;
}

bool TUpgradeUninstaller::Run()
{
    return RunPackage(rt::Format("/%s /%s=%d /%s=%d",
                                 {"UPGRADE", "UPGRADEPROGRESSHANDLE",
                                  static_cast<int64_t>(reinterpret_cast<intptr_t>(WindowHandle())),
                                  "UPGRADEMSGNUMBER", static_cast<int>(kNSISUninstallMessage)}),
                      false);
}

bool TNSISInstaller::RunFinalize(bool Wait)
{
    TerminateOnFree = Wait;
    return ShellExecuteAndWait(PackagePath, "/FINALIZE", SW_HIDE, "", Wait ? 2 : 0);
}

bool TNSISInstaller::FinalizeInBackground()
{
    TerminateOnFree = false;
    const std::string parameters = rt::Format("/FINALIZE /D=%s", {DestinationFolder});
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", PackagePath.c_str(), parameters.c_str(), nullptr, SW_HIDE);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool TNSISInstaller::IsProcessRunning() const
{
    DWORD code = 0;
    return process_.Valid() && GetExitCodeProcess(process_.Get(), &code) && code == STILL_ACTIVE;
}

bool TNSISInstaller::TerminateProcess()
{
    return process_.Valid() && ::TerminateProcess(process_.Get(), 0);
}

void TNSISInstaller::StopRun()
{
    SetWatchdog(false);
    process_ = {};
    running_ = false;
}

void TNSISInstaller::EndRun(bool Install, bool Succeeded)
{
    StopRun();
    const TNotify& event = Install ? (Succeeded ? OnInstallSucceeded : OnInstallFailed)
                                   : (Succeeded ? OnUninstallSucceeded : OnUninstallFailed);
    if (event)
        event();
}

LRESULT TNSISInstaller::HandlePackageMessage(bool Install, WPARAM WParam, LPARAM LParam)
{
    silenceElapsed_ = 0;
    if (!running_)
        return 0;
    if (WParam == 0 && LParam >= 1 && LParam <= 100) {
        const TIntegerEvent& progress = Install ? OnInstallProgress : OnUninstallProgress;
        if (progress)
            progress(static_cast<int>(LParam));
    } else if (WParam == 1 && LParam == 0) {
        EndRun(Install, true);
    } else if (WParam == 1) {
        if (OnError)
            OnError(static_cast<int>(LParam));
        EndRun(Install, false);
    }
    return 0;
}

// Signalled, not an exit code of STILL_ACTIVE: a package may end with 259.
bool TNSISInstaller::ProcessEnded() const
{
    return process_.Valid() && WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
}

void TNSISInstaller::WatchdogTick()
{
    // A package killed or crashed would otherwise be waited for until the silence limit. Its
    // reports are sent, so a report it made before it ended has been handled by now.
    if (running_ && reportsEnd_ && ProcessEnded()) {
        DWORD code = 0;
        GetExitCodeProcess(process_.Get(), &code);
        installer::Log(
            rt::Format("Setup package ended without reporting its result (exit code %d): %s",
                       {static_cast<int64_t>(code), PackagePath}));
        EndRun(isInstall_, false);
        return;
    }
    silenceElapsed_ += kNSISWatchdogInterval;
    if (running_ && silenceElapsed_ >= SilenceLimit())
        EndRun(isInstall_, false);
}
