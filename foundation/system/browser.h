// Which web browser the user has, and opening web pages in it. Each known browser can tell
// whether it is installed in a supported version, whether it is the default browser (by the
// http shell command before Windows Vista, by the user's StartMenuInternet choice from Vista on)
// and how to open a URL: Internet Explorer through its automation object, the others through DDE
// or their shell command.
//
// URLs reach the shell and the browsers' command lines as they are given. The system passes only
// addresses of its own (from branding) here; a caller with an address from outside restricts it
// to http and https first.
//
// The browser list, the DDE conversation and the automation objects belong to the UI thread.
#pragma once

#include "runtime/com/com.h"
#include "runtime/threads/threads.h"
#include "runtime/variants/variant.h"

#include <windows.h>

#include <exdisp.h>

#include <memory>
#include <string>
#include <vector>

// ---- browsers ----------------------------------------------------------------------------------

class TWebBrowser {
public:
    TWebBrowser() = default;
    virtual ~TWebBrowser() = default;
    TWebBrowser(const TWebBrowser&) = delete;
    TWebBrowser& operator=(const TWebBrowser&) = delete;

    // Looks the browser up on this machine; the description is its text for the user.
    virtual void Detect(bool& installed, std::string& description) = 0;
    virtual bool IsDefault() = 0;
    // The browser window last used for a page; 0 where the browser does not tell.
    virtual HWND GetMainWindow();
    // Opens the page. The flag asks the other browsers to go through their shell command rather
    // than DDE, and asks Internet Explorer for a new window rather than the last one it opened.
    virtual bool OpenUrl(const std::string& url, bool flag) = 0;

    // Detects once, then answers from the cached result.
    bool IsInstalled();
    // Installed and the default browser.
    bool IsAvailable();
    // Detects first when needed.
    const std::string& Description();

private:
    bool detected_ = false;
    bool installed_ = false;
    std::string description_;
};

class TWebBrowserInternetExplorer : public TWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    HWND GetMainWindow() override { return mainWindow_; }
    // flag: a new window. Otherwise the most recently started window that still answers is
    // reused, unless it is a pop-up or cannot be made visible. True when the page went to a
    // visible window.
    bool OpenUrl(const std::string& url, bool newWindow) override;

private:
    rt::ComPtr<IWebBrowser2> NewWindow();

    std::vector<rt::ComPtr<IWebBrowser2>> windows_;
    HWND mainWindow_ = nullptr;
};

// The other browsers keep the program path or open command their detection found and open pages
// with it: through the shell when the flag is set, else through DDE (the shell when that fails).
// A browser started through a command line that detection found.
class TCommandLineWebBrowser : public TWebBrowser {
public:
    const std::string& Command() const { return command_; }

protected:
    std::string command_;
};

class TWebBrowserNetscape : public TCommandLineWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    bool OpenUrl(const std::string& url, bool throughShell) override;
};

class TWebBrowserOpera : public TCommandLineWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    bool OpenUrl(const std::string& url, bool throughShell) override;
};

class TWebBrowserMozilla : public TCommandLineWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    bool OpenUrl(const std::string& url, bool throughShell) override;
};

class TWebBrowserFirefox : public TCommandLineWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    bool OpenUrl(const std::string& url, bool throughShell) override;
};

class TWebBrowserSafari : public TCommandLineWebBrowser {
public:
    void Detect(bool& installed, std::string& description) override;
    bool IsDefault() override;
    bool OpenUrl(const std::string& url, bool throughShell) override;
};

// One instance of each browser, in the order Internet Explorer, Netscape, Opera, Mozilla,
// Firefox, Safari, and the selected one (at creation: GetFirstAvailable).
class TWebBrowserList {
public:
    TWebBrowserList();
    ~TWebBrowserList();
    TWebBrowserList(const TWebBrowserList&) = delete;
    TWebBrowserList& operator=(const TWebBrowserList&) = delete;

    int Count() const { return static_cast<int>(browsers_.size()); }
    TWebBrowser* Items(int index) const { return browsers_.at(index).get(); }

    // The first browser in list order that is installed and is the default; nullptr when none.
    TWebBrowser* GetFirstAvailable();
    template <class T> T* FindByClass() const
    {
        for (const auto& browser : browsers_)
            if (auto* found = dynamic_cast<T*>(browser.get()))
                return found;
        return nullptr;
    }
    TWebBrowser* Selected() const { return selected_; }
    // Selecting another browser ends the process-wide DDE conversation.
    void SetSelected(TWebBrowser* browser);

private:
    std::vector<std::unique_ptr<TWebBrowser>> browsers_;
    TWebBrowser* selected_ = nullptr;
};

// The process-wide list, created on first use.
TWebBrowserList& GetWebBrowserList();
// Frees the process-wide list and the DDE conversation (at shutdown; the next GetWebBrowserList
// detects afresh).
void DoneWebBrowserList();

// The Internet Explorer entry of the process-wide list is installed and the default browser.
bool IsInternetExplorerAvailable();

// ---- opening pages -----------------------------------------------------------------------------

// Creates Internet Explorer's automation object ({0002DF01-0000-0000-C000-000000000046}); a
// failure raises EOleSysError. It lives in the page door (pages.cpp): an elevated run starts no
// browser of its own, and there it raises EOleSysError with E_ACCESSDENIED and logs the refusal.
struct CoInternetExplorer {
    static rt::ComPtr<IWebBrowser2> Create();
};

// Through the shell ("open" verb, without the shell's error dialogs) when useShell is set or
// Internet Explorer is not available, on a thread of its own when asynchronous; else in a new
// Internet Explorer window; all through the page door (pages.h), which opens an elevated run's
// pages as the desktop's user. Errors are ignored.
void OpenUrl(const rt::Variant& url, bool useShell, bool asynchronous);

// Applies Internet Explorer's saved window placement (HKCU "Software\Microsoft\Internet
// Explorer\Main", "Window_Placement") to the window; errors are ignored.
void RestoreIEWindowPlacement(HWND window);

// The default values of HKEY_CLASSES_ROOT "<protocol>\shell\open\command" (trimmed) and
// "<protocol>\shell\open\ddeexec\Application" (trimmed, lower case); empty when unreadable.
void GetShellOpenCommand(const std::string& protocol, std::string& command,
                         std::string& ddeApplication);
// Asks the browser named by the command's program (the http open command when empty) over DDE
// to open the URL; falls back to LaunchUrlWithShell when DDE does not succeed.
bool LaunchUrlWithDde(const std::string& url, const std::string& command);
// Starts the command's program (the http open command when empty) with the URL put into its
// parameters; true when the program was started. False for an empty URL or a missing program.
bool LaunchUrlWithShell(const std::string& url, const std::string& command);
