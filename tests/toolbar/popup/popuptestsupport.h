// What the popup blocker's tests share: a scratch key, the seams pointed at recording doubles, a
// page in a fake browser, and a peer process with a blocker of its own.
#pragma once

#include "runtime/core/seam.h"
#include "tests/support.h"
#include "tests/testpaths.h"
#include "tests/toolbar/browserfakes.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/popups/popupsink.h"

#include <gtest/gtest.h>
#include <optional>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace popuptest {

using namespace browserfakes;
using toolbarlib::TInternalPopupBlocker;
using toolbarlib::TPopupBlocker;

// One branding id per test program: the notification message is registered once per process,
// so windows of other programs running at the same time do not answer it.
inline std::string BrandingId()
{
    return "PopupTest" + std::to_string(GetCurrentProcessId());
}

// A page shown in a fake browser.
struct TPage {
    rt::ComPtr<TFakeBrowser> Browser;
    rt::ComPtr<TFakeDocument> Document;
    IWebBrowser2* Web() const { return static_cast<IWebBrowser2*>(Browser.Get()); }
};

inline TPage MakePage(const std::string& url)
{
    TPage page{rt::MakeComObject<TFakeBrowser>(), rt::MakeComObject<TFakeDocument>(url)};
    page.Browser->ShowDocument(page.Document.Get());
    return page;
}

class PopupTest : public ::testing::Test {
public:
    void SetUp() override
    {
        key_ = UniqueTestKey();
        createBrowserSeam_.emplace(
            toolbarlib::SetCreateBrowserHook, [this]() -> rt::ComPtr<IWebBrowser2> {
                if (OnCreate)
                    OnCreate();
                if (CreateFails)
                    throw rt::EOleSysError("Creating the browser", E_FAIL);
                Created.push_back(rt::MakeComObject<TFakeBrowser>());
                return rt::ComPtr<IWebBrowser2>(static_cast<IWebBrowser2*>(Created.back().Get()));
            });
        shellWindowsSeam_.emplace(toolbarlib::SetShellWindowsHook, [this] { return ShellWindows; });
        ctrlKeySeam_.emplace(toolbarlib::SetCtrlKeyHook, [this] { return Ctrl; });
    }
    void TearDown() override
    {
        createBrowserSeam_.reset();
        shellWindowsSeam_.reset();
        ctrlKeySeam_.reset();
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    }

    std::unique_ptr<TPopupBlocker> NewBlocker()
    {
        return std::make_unique<TPopupBlocker>(key_, BrandingId());
    }
    // A blocker switched on and attached to the page, with what its own window hears recorded.
    std::unique_ptr<TPopupBlocker> AttachedBlocker(const TPage& page)
    {
        auto blocker = NewBlocker();
        blocker->SetEnabled(true);
        EXPECT_GE(blocker->Attach(page.Web()), 0);
        blocker->OnPopupBlocked = [this](const std::string& url, int32_t count) {
            Heard.push_back("blocked " + url + " " + std::to_string(count));
        };
        blocker->OnPopupAllowed = [this](const std::string& url) {
            Heard.push_back("allowed " + url);
        };
        return blocker;
    }
    static TInternalPopupBlocker& SinkOf(const TPopupBlocker& blocker)
    {
        return *blocker.Sinks().back();
    }

    std::string ReadValue(const std::string& name) const
    {
        char buffer[8192] = {};
        DWORD size = sizeof(buffer) - 1;
        if (RegGetValueA(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                         buffer, &size) != ERROR_SUCCESS)
            return "<none>";
        return buffer;
    }
    void WriteValue(const std::string& name, const std::string& value) const
    {
        RegSetKeyValueA(HKEY_CURRENT_USER, key_.c_str(), name.c_str(), REG_SZ, value.c_str(),
                        static_cast<DWORD>(value.size() + 1));
    }

    std::string key_;
    bool CreateFails = false;
    std::function<void()> OnCreate;
    std::vector<rt::ComPtr<TFakeBrowser>> Created;
    std::vector<rt::ComPtr<IDispatch>> ShellWindows;
    bool Ctrl = false;
    std::vector<std::string> Heard;

private:
    std::optional<rt::TScopedSeam<toolbarlib::TCreateBrowserHook>> createBrowserSeam_;
    std::optional<rt::TScopedSeam<toolbarlib::TShellWindowsHook>> shellWindowsSeam_;
    std::optional<rt::TScopedSeam<toolbarlib::TCtrlKeyHook>> ctrlKeySeam_;
};

// The peer program (tests/toolbar/popup/popuppeer.cpp) in serve mode: a blocker of its own on a
// fake browser in another process, logging what its window hears, until Quit.
class TPopupPeer {
public:
    // veto: the answer to a new-window query ("-": no handler); answer: the navigation query's.
    TPopupPeer(const std::string& key, const std::string& log, const std::string& veto,
               const std::string& answer)
        : ready_(CreateEventA(nullptr, TRUE, FALSE, ("PopupPeerReady" + BrandingId()).c_str())),
          quit_(CreateEventA(nullptr, TRUE, FALSE, ("PopupPeerQuit" + BrandingId()).c_str()))
    {
        std::string command = "\"" + Program() + "\" serve " + BrandingId() + " \"" + key +
                              "\" \"" + log + "\" " + veto + " " + answer;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &process_) != 0;
        if (started_)
            CloseHandle(process_.hThread);
    }
    ~TPopupPeer() { Quit(); }

    static std::string Program()
    {
        return NexoraTestPath("NEXORA_BUILD_DIR") + "\\tests\\toolbar\\popup\\popuppeer.exe";
    }
    bool WaitReady() const
    {
        return started_ && WaitForSingleObject(ready_.Get(), 20000) == WAIT_OBJECT_0;
    }
    // Ends the peer; its exit code, or -1.
    int Quit()
    {
        if (!started_)
            return -1;
        started_ = false;
        SetEvent(quit_.Get());
        DWORD code = static_cast<DWORD>(-1);
        if (WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0)
            GetExitCodeProcess(process_.hProcess, &code);
        else
            TerminateProcess(process_.hProcess, 9);
        CloseHandle(process_.hProcess);
        return static_cast<int>(code);
    }

private:
    rt::TKernelHandle ready_;
    rt::TKernelHandle quit_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

} // namespace popuptest
