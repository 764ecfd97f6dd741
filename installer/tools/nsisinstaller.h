// Runs an NSIS setup package hidden and turns the window messages it sends back into progress,
// success and failure events. The package is told the handle of a hidden window of this object
// ("/PROGRESSHANDLE=") and the message number to send ("/MESSAGENUMBER="): wParam 0 with lParam
// 1..100 is progress, wParam 1 with lParam 0 success and with any other lParam failure with that
// error code. A package that sends nothing for five minutes has failed, and so has an install or
// uninstall package whose process ends without reporting its end.
//
// The object lives on one thread, which must process window messages while it waits: callers poll
// Running at least every 50 ms and dispatch the thread's messages in between (a package's report
// blocks it until its message is dispatched, so the wait should end when one arrives).
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>

inline constexpr UINT kNSISInstallMessage = 0x8001;
inline constexpr UINT kNSISUninstallMessage = 0x8002;
inline constexpr DWORD kNSISSilenceLimit = 300000;
inline constexpr unsigned kNSISWatchdogInterval = 500;

class TNSISInstaller {
public:
    using TNotify = std::function<void()>;
    using TIntegerEvent = std::function<void(int Value)>;

    TNSISInstaller();
    // Kills a package that still runs when TerminateOnFree is set.
    virtual ~TNSISInstaller();
    TNSISInstaller(const TNSISInstaller&) = delete;
    TNSISInstaller& operator=(const TNSISInstaller&) = delete;

    // Whether the package started; a failed start fires the failure event of the run's kind.
    bool RunInstall();
    bool RunUninstall();
    // "/FINALIZE": the package's clean-up of its temporary files, waited for when Wait.
    bool RunFinalize(bool Wait);
    bool FinalizeInBackground();
    bool IsProcessRunning() const;
    bool TerminateProcess();

    bool Running() const { return running_; }
    // The process of the current run; null once the run has stopped.
    HANDLE ProcessHandle() const { return process_.Get(); }
    HWND WindowHandle() const { return window_; }
    bool IsInstall() const { return isInstall_; }
    DWORD SilenceElapsed() const { return silenceElapsed_; }
    const SHELLEXECUTEINFOA& ExecuteInfo() const { return executeInfo_; }

    std::string PackagePath;
    std::string DestinationFolder;
    bool TerminateOnFree = false;
    TNotify OnInstallFailed;
    TNotify OnInstallSucceeded;
    TNotify OnUninstallFailed;
    TNotify OnUninstallSucceeded;
    TIntegerEvent OnInstallProgress;
    TIntegerEvent OnUninstallProgress;
    // The package's error code, just before the failure event.
    TIntegerEvent OnError;

    // The silence a test can wait for instead of five minutes; nothing restores the real one.
    static std::optional<DWORD> SetSilenceLimitOverride(std::optional<DWORD> LimitMs);

protected:
    // Starts the package hidden with the parameters; a run of another kind than install sets
    // IsInstall False first. A failed start fires the failure event of the run's kind.
    bool RunPackage(const std::string& Parameters, bool Install);
    bool Start(const std::string& Parameters);

private:
    LRESULT HandlePackageMessage(bool Install, WPARAM WParam, LPARAM LParam);
    void SetWatchdog(bool Enabled);
    void WatchdogTick();
    void StopRun();
    void EndRun(bool Install, bool Succeeded);
    bool ProcessEnded() const;

    static constexpr UINT_PTR kWatchdogTimer = 1;

    HWND window_ = nullptr;
    bool watchdogOn_ = false;
    SHELLEXECUTEINFOA executeInfo_{};
    rt::TKernelHandle process_;
    bool running_ = false;
    bool isInstall_ = false;
    // Files runs report their end; the removals of older versions may end without a word.
    bool reportsEnd_ = false;
    DWORD silenceElapsed_ = 0;
};

// Removes the previously installed version before an upgrade: its uninstaller is run with
// "/UPGRADE" and the upgrade-progress switches, and reports as an uninstall.
class TUpgradeUninstaller : public TNSISInstaller {
public:
    bool Run();
};
