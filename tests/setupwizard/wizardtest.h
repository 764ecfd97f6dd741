// Scripted pages and jobs for the wizard's tests. Pages record their calls in one list and take
// their answers (leave or not, stay, sizes, logos) from the script the test holds; jobs record
// their calls under a lock (they run on the worker) and do what they were given.
#pragma once

#include "forms/framework/application.h"
#include "forms/standardcontrols/comctrls.h"
#include "foundation/streams/componentvars.h"
#include "installer/jobs/batchjobs.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/threads/threads.h"
#include "setup/wizard/mvrsetupbasepage.h"
#include "setup/wizard/jobprogresspage.h"
#include "setup/wizard/setupwizardform.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/support.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct TPageSettings {
    int Refusals = 0; // CanLeavePage answers False this many times
    bool Stay = false;
    int Width = 412;
    int Height = 218;
    int Logos = 3;
    bool CancelOnLastPage = false;
    int HelpContext = 0;
    std::string Description;
};

// What one test's pages do and what they did.
struct TPageScript {
    std::map<std::string, TPageSettings> Pages;
    std::vector<std::string> Calls;
    // Fills the job page's list when the page is made.
    std::function<void(TSetupBatchJobList& List, TSetupBatchJobExecutionFrm& Page)> FillJobs;

    std::string Joined() const
    {
        std::string text;
        for (const std::string& call : Calls)
            text += (text.empty() ? "" : " ") + call;
        return text;
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : Calls)
            n += c == call;
        return n;
    }
};

inline TPageScript*& CurrentScript()
{
    static TPageScript* script = nullptr;
    return script;
}

class TScriptedPage : public TMVRSetupBasePageFrm {
public:
    TScriptedPage(forms::TComponent* owner, TSetupManager* manager, std::string name)
        : TMVRSetupBasePageFrm(owner, manager), name_(std::move(name))
    {
        SetBounds(0, 0, Settings().Width, Settings().Height);
        CancelEnabledOnLastPage = Settings().CancelOnLastPage;
        SetHelpContext(Settings().HelpContext);
    }

    void GetCaption(std::string& text) override { text = name_; }
    void GetDescription(std::string& text) override
    {
        text = Settings().Description.empty() ? name_ + " description" : Settings().Description;
    }
    int GetLogoFlags() override { return Settings().Logos; }
    void LoadSettings() override
    {
        Record("Load");
        MarkSettingsLoaded();
    }
    void SaveSettings() override { Record("Save"); }
    bool CanLeavePage(TSetupManager*) override
    {
        Record("CanLeave");
        if (Settings().Refusals == 0)
            return true;
        --Settings().Refusals;
        return false;
    }
    void Cancel() override { Record("Cancel"); }
    void PreparePage() override
    {
        TMVRSetupBasePageFrm::PreparePage();
        Record("Prepare");
    }
    void EnterPage() override { Record("Enter"); }
    void ExitPage() override { Record("Exit"); }
    void BeforeNext(bool& stay) override
    {
        Record("BeforeNext");
        stay = Settings().Stay;
    }

    const std::string& Name() const { return name_; }

private:
    TPageSettings& Settings() { return CurrentScript()->Pages[name_]; }
    void Record(const char* what) { CurrentScript()->Calls.push_back(name_ + "." + what); }

    std::string name_;
};

// Distinct page classes: each type has its own class record.
template <int N> class TPage : public TScriptedPage {
public:
    TPage(forms::TComponent* owner, TSetupManager* manager)
        : TScriptedPage(owner, manager, "P" + std::to_string(N))
    {
    }
};

// A job's script: what it returns, throws, reports and waits for.
enum class TJobThrow { None, RtException, StdException, Assertion, Int };

class TScriptedJob : public TSetupBatchJob {
public:
    struct TLog {
        std::mutex Lock;
        std::vector<std::string> Calls;
        void Add(const std::string& call)
        {
            std::lock_guard guard(Lock);
            Calls.push_back(call);
        }
        std::vector<std::string> Get()
        {
            std::lock_guard guard(Lock);
            return Calls;
        }
    };

    TScriptedJob(TLog& log, std::string name) : log_(log), name_(std::move(name)) {}

    bool Execute() override { return Act("Execute"); }
    bool Rollback() override { return Act("Rollback"); }
    void GetDescription(uint8_t direction, std::string& text) override
    {
        text = !Shown.empty() ? Shown
                              : name_ + (direction == kDirectionForward ? " forward" : " backward");
    }

    bool Result = true;
    // The text the page shows for the job when set (a real job's, for screenshots).
    std::string Shown;
    TJobThrow Throw = TJobThrow::None;
    bool OwnError = false;
    std::vector<double> Progress;
    // Waited for (up to 10 s) before the job ends; Reached is set once the job waits.
    rt::TEvent* WaitFor = nullptr;
    rt::TEvent* Reached = nullptr;
    // Read when the job starts and after its progress calls (the worker waits while the main
    // thread moves the bar, so the value read is the one set).
    forms::TProgressBar* Bar = nullptr;
    // Runs first thing in the job.
    std::function<void()> Before;
    DWORD ThreadId = 0;
    bool ComInitialised = false;

private:
    bool Act(const char* what)
    {
        log_.Add(name_ + "." + what);
        if (Before)
            Before();
        ThreadId = GetCurrentThreadId();
        // S_FALSE: the apartment exists already.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ComInitialised = com == S_FALSE;
        if (SUCCEEDED(com))
            CoUninitialize();
        LogBar();
        for (double p : Progress)
            ReportProgress(p);
        if (!Progress.empty())
            LogBar();
        if (Reached != nullptr)
            Reached->SetEvent();
        if (WaitFor != nullptr)
            WaitFor->WaitFor(10000);
        if (OwnError)
            ReportError(3, "details", "own description", "own message");
        switch (Throw) {
        case TJobThrow::RtException:
            RaiseHere();
            break;
        case TJobThrow::StdException:
            throw std::runtime_error("plain failure");
        case TJobThrow::Assertion:
            throw rt::EAssertionFailed("assertion");
        case TJobThrow::Int:
            throw 7;
        case TJobThrow::None:
            break;
        }
        return Result;
    }
    void LogBar()
    {
        if (Bar != nullptr)
            log_.Add(name_ + ".bar=" + std::to_string(Bar->Position()));
    }
    [[noreturn]] __attribute__((noinline)) void RaiseHere()
    {
        throw rt::EConvertError("bad value in " + name_);
    }

    TLog& log_;
    std::string name_;
};

// A job page whose list comes from the script; it records what the page tells it.
class TScriptedJobPage : public TSetupBatchJobExecutionFrm {
public:
    TScriptedJobPage(forms::TComponent* owner, TSetupManager* manager)
        : TSetupBatchJobExecutionFrm(owner, manager)
    {
        JobList = &list_;
        if (CurrentScript()->FillJobs)
            CurrentScript()->FillJobs(list_, *this);
    }
    ~TScriptedJobPage() override { EndJobs(); }

    void GetCaption(std::string& text) override { text = "Jobs"; }
    void GetDescription(std::string& text) override { text = "Working"; }
    void LoadSettings() override { MarkSettingsLoaded(); }
    void SaveSettings() override { Record("Save"); }
    void JobsEnded() override { Record("JobsEnded"); }
    // As the product's job pages do, the failure enables the page that reports it (P9).
    void JobsFailed() override
    {
        Record("JobsFailed");
        SetPageEnabled(SetupPageClass<TPage<9>>(), true);
    }
    void AfterJobs() override { Record("AfterJobs"); }
    void EnterPage() override
    {
        Record("Enter");
        TSetupBatchJobExecutionFrm::EnterPage();
    }

private:
    void Record(const char* what) { CurrentScript()->Calls.push_back(std::string("Jobs.") + what); }

    TSetupBatchJobList list_;
};

// A form's client area as it shows: the form's colour, its graphic controls and its windowed
// children drawn over it (the frame is left out: printing a window here draws no title bar).
inline std::unique_ptr<forms::TBitmap> CaptureForm(forms::TCustomForm& form,
                                                   const std::string& name)
{
    const HWND window = form.Handle();
    RECT client{};
    GetClientRect(window, &client);
    auto shot = std::make_unique<forms::TBitmap>(client.right, client.bottom, forms::pf24bit);
    const HDC dc = shot->Canvas().Handle();
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    HWND top = GetWindow(window, GW_CHILD);
    for (HWND child = top != nullptr ? GetWindow(top, GW_HWNDLAST) : nullptr; child != nullptr;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        auto part = CaptureWithChildren(child, {});
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, part->Canvas().Handle(), 0, 0,
               SRCCOPY);
    }
    if (!name.empty())
        SaveScreenshot(*shot, name);
    return shot;
}

// A fresh wizard per test over a manager the test fills, the registry sent to a scratch key,
// APPNAME set.
class WizardTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        redirect_ = std::make_unique<TRegistryRedirect>(UniqueTestKey());
        GetComponentVars().SetValue("APPNAME", "Quillfen Search");
        // Tables of cases set the fixture up again for each case: everything starts afresh.
        script = TPageScript{};
        CurrentScript() = &script;
        manager = std::make_unique<TSetupManager>();
        wizard = std::make_unique<TSetupWizardFrm>(nullptr);
    }
    void TearDown() override
    {
        wizard.reset();
        manager.reset();
        CurrentScript() = nullptr;
        redirect_.reset();
        FormsTest::TearDown();
    }

    template <class TPageType> void Add(bool enabled = true)
    {
        AddWizardPage(*manager, SetupPageClass<TPageType>(), enabled);
    }
    // Attaches the manager and runs what showing the window runs, without the window.
    void Start()
    {
        wizard->SetSetupManager(manager.get());
        wizard->FormShow();
    }
    std::string Current() const
    {
        auto* page = dynamic_cast<TScriptedPage*>(wizard->CurrentPage);
        return page != nullptr ? page->Name() : wizard->CurrentPage ? "Jobs" : "none";
    }
    TSetupBasePageFrm* Page(int index) { return wizard->PageInstances()->GetPage(index); }
    // Writes a value, making its key first.
    static void SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type,
                         const void* data, DWORD size)
    {
        rt::TRegKey handle;
        ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  handle.Put(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    }
    static void SetDword(HKEY root, const std::string& key, const std::string& name, DWORD value)
    {
        SetValue(root, key, name, REG_DWORD, &value, sizeof value);
    }
    static void SetText(HKEY root, const std::string& key, const std::string& name,
                        const std::string& value)
    {
        SetValue(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }

    TPageScript script;
    std::unique_ptr<TSetupManager> manager;
    std::unique_ptr<TSetupWizardFrm> wizard;

private:
    std::unique_ptr<TRegistryRedirect> redirect_;
};
