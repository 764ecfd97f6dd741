// The demo's hand on the installer's windows: starts the installer (or the setup package or the
// removal tool that starts it) with the given command line and, while it and the programs it
// started run, saves a picture of each page or message the installer shows and answers
// it the way a user would (accepts the licence, types the folder, picks the custom configuration
// and its own folders, ticks the browser toolbar, presses Next, Finish, Yes or OK). One line per
// picture on the output: the picture's path, a tab and the window's title. Ends with the
// installer's exit code, or 102 when the installer did not end in 4 minutes and 103 when it showed
// a window the driver cannot answer (an error report). Usage: demodriver <picture folder> <picture
// name prefix> <folder to install to> <installer>
//        [arguments...]
#include "forms/drawing/screenpicture.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

struct TChild {
    HWND Window;
    std::string Class;
    std::string Text;
};

std::string WindowText(HWND window)
{
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string ClassOf(HWND window)
{
    char name[128] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

std::vector<TChild> VisibleChildren(HWND parent)
{
    std::vector<TChild> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            if (IsWindowVisible(child))
                reinterpret_cast<std::vector<TChild>*>(data)->push_back(
                    {child, ClassOf(child), WindowText(child)});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

bool IsButton(const TChild& child)
{
    return child.Class.find("Button") != std::string::npos ||
           child.Class.find("BUTTON") != std::string::npos;
}

// Adds the processes started by one of the family to it. A setup package or the platform's
// removal tool starts the installer, which starts itself again: the windows belong to those.
void AddDescendants(std::set<DWORD>& family)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (family.count(entry.th32ParentProcessID) != 0)
            family.insert(entry.th32ProcessID);
    CloseHandle(snapshot);
}

// The window the installer shows now: a message box or dialog before the wizard it belongs to.
HWND FindShownWindow(const std::set<DWORD>& family)
{
    struct TSearch {
        const std::set<DWORD>& Family;
        HWND Dialog;
        HWND Other;
    } search{family, nullptr, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<TSearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (s.Family.count(owner) == 0 || !IsWindowVisible(window))
                return TRUE;
            RECT r{};
            GetWindowRect(window, &r);
            if (r.right - r.left < 50 || r.bottom - r.top < 50)
                return TRUE;
            if (ClassOf(window) == "#32770" && s.Dialog == nullptr)
                s.Dialog = window;
            else if (s.Other == nullptr && !VisibleChildren(window).empty())
                s.Other = window;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Dialog != nullptr ? search.Dialog : search.Other;
}

// What identifies a page: its visible windows and the buttons' texts. Other texts change while
// a page works (progress, status lines) and do not make another page.
std::string PageSignature(HWND window)
{
    std::string signature = WindowText(window) + "|";
    for (const TChild& child : VisibleChildren(window)) {
        char handle[32];
        std::snprintf(handle, sizeof(handle), "%p", static_cast<void*>(child.Window));
        signature += handle;
        if (IsButton(child) && child.Class != "TCheckBox")
            signature += "=" + child.Text;
        signature += "|";
    }
    return signature;
}

void SavePicture(HWND window, const std::string& path)
{
    RECT r{};
    GetWindowRect(window, &r);
    // From the screen: the window belongs to another process, whose windows do not print into
    // this one's device context.
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    forms::SaveScreenAreaAsPng(r, path);
}

// Ignores the accelerator marks ("Use &default folder settings").
bool Contains(std::string text, const char* part)
{
    std::erase(text, '&');
    return text.find(part) != std::string::npos;
}

enum class TAnswer { Pressed, Waiting, Unknown };

bool IsChecked(HWND button)
{
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Clicks the box or option when it is not in the wanted state; true when that changed it.
bool SetChecked(const TChild& child, bool wanted)
{
    if (IsChecked(child.Window) == wanted || !IsWindowEnabled(child.Window))
        return false;
    SendMessageA(child.Window, BM_CLICK, 0, 0);
    return IsChecked(child.Window) == wanted;
}

// Answers the page or message: a button that moves on pressed, one that is disabled for now, or
// none that the demo knows. A page whose choices were just set is left for the next look, so
// that the page has taken them before it is left.
TAnswer Answer(HWND window, const std::string& folder)
{
    HWND press = nullptr;
    HWND fallback = nullptr;
    bool changed = false;
    for (const TChild& child : VisibleChildren(window)) {
        // The custom configuration shows every page of the first-run setup.
        if ((Contains(child.Text, "accept") || Contains(child.Text, "oolbar") ||
             Contains(child.Text, "ustom configuration")) &&
            !Contains(child.Text, "not accept"))
            changed = SetChecked(child, true) || changed;
        // The folders page comes only when the default folders are not taken.
        if (Contains(child.Text, "default folder settings"))
            changed = SetChecked(child, false) || changed;
        // The folder is typed and taken at once (the page may add its own trailing backslash).
        if (Contains(child.Class, "Edit") && child.Text.find(":\\") == 1 && child.Text != folder)
            SendMessageA(child.Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        if (child.Text == "&Next >" || child.Text == "Finish" || child.Text == "&Finish" ||
            child.Text == "&Yes")
            press = child.Window;
        if (child.Text == "OK" || child.Text == "&OK")
            fallback = child.Window;
    }
    if (press == nullptr)
        press = fallback;
    if (press == nullptr)
        return TAnswer::Unknown;
    if (changed || !IsWindowEnabled(press))
        return TAnswer::Waiting;
    PostMessageA(press, BM_CLICK, 0, 0);
    return TAnswer::Pressed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: demodriver <picture folder> <picture name prefix> "
                             "<install folder> <installer> [arguments...]\n");
        return 100;
    }
    const std::string pictures = argv[1];
    const std::string prefix = argv[2];
    const std::string folder = argv[3];
    std::string command = std::string("\"") + argv[4] + "\"";
    for (int i = 5; i < argc; ++i)
        command += std::string(" \"") + argv[i] + "\"";
    CreateDirectoryA(pictures.c_str(), nullptr);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::fprintf(stderr, "cannot start %s\n", command.c_str());
        return 101;
    }
    std::string shown;
    std::string seen;
    int stable = 0;
    int page = 0;
    int unknown = 0;
    std::set<DWORD> family{process.dwProcessId};
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 250) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > 240000) {
            std::fprintf(stderr, "the installer did not end in 4 minutes\n");
            TerminateProcess(process.hProcess, 102);
            break;
        }
        AddDescendants(family);
        const HWND window = FindShownWindow(family);
        if (window == nullptr)
            continue;
        const std::string signature = PageSignature(window);
        stable = signature == seen ? stable + 1 : 0;
        seen = signature;
        // A page is pictured once it stayed for a look (a page that works by itself may go again
        // soon), and answered once it has settled (three quiet looks).
        if (stable < 1)
            continue;
        if (signature != shown) {
            char name[MAX_PATH];
            std::snprintf(name, sizeof(name), "%s\\%s-%02d.png", pictures.c_str(), prefix.c_str(),
                          ++page);
            SavePicture(window, name);
            std::printf("%s\t%s\n", name, WindowText(window).c_str());
            std::fflush(stdout);
            shown = signature;
        }
        if (stable < 3)
            continue;
        switch (Answer(window, folder)) {
        case TAnswer::Pressed:
            stable = 0;
            unknown = 0;
            break;
        case TAnswer::Waiting:
            unknown = 0;
            break;
        case TAnswer::Unknown:
            // An error report or another window without a way on: the demo stops there.
            if (++unknown > 40) {
                std::fprintf(stderr, "a window the demo cannot answer: %s\n",
                             WindowText(window).c_str());
                TerminateProcess(process.hProcess, 103);
            }
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
