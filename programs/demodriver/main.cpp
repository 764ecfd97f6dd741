// The demo's hand on the install wizard: starts the installer with the given command line, and
// while it runs, saves a picture of each page the wizard shows and answers it the way a user
// would (accepts the licence, types the folder, presses Next and Finish). Ends with the
// installer's exit code. Usage: demodriver <picture folder> <folder to install to> <installer>
// [arguments...]
#include "forms/screenpicture.h"

#include <windows.h>

#include <cstdio>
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

std::vector<TChild> VisibleChildren(HWND parent)
{
    std::vector<TChild> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM data) -> BOOL {
            if (IsWindowVisible(child)) {
                char name[128] = {};
                GetClassNameA(child, name, sizeof(name));
                reinterpret_cast<std::vector<TChild>*>(data)->push_back(
                    {child, name, WindowText(child)});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The wizard: a visible top-level window whose title ends with " Setup" and that has a Next or
// Finish button.
HWND FindWizard()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            const std::string title = WindowText(window);
            if (!IsWindowVisible(window) || title.size() < 6 ||
                title.compare(title.size() - 6, 6, " Setup") != 0)
                return TRUE;
            for (const TChild& child : VisibleChildren(window))
                if (child.Text == "&Next >" || child.Text == "Finish") {
                    *reinterpret_cast<HWND*>(data) = window;
                    return FALSE;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// What identifies a page: the texts of the visible controls.
std::string PageSignature(HWND wizard)
{
    std::string signature;
    for (const TChild& child : VisibleChildren(wizard))
        if (child.Class != "msctls_progress32")
            signature += child.Text + "|";
    return signature;
}

void SavePicture(HWND wizard, const std::string& path)
{
    RECT r{};
    GetWindowRect(wizard, &r);
    // From the screen: the wizard belongs to another process, whose windows do not print into
    // this one's device context.
    SetForegroundWindow(wizard);
    RedrawWindow(wizard, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(200);
    forms::SaveScreenAreaAsPng(r, path);
}

// Answers the page; true when Next or Finish was pressed.
bool Answer(HWND wizard, const std::string& folder)
{
    HWND next = nullptr;
    for (const TChild& child : VisibleChildren(wizard)) {
        if (child.Text.find("accept") != std::string::npos &&
            SendMessageA(child.Window, BM_GETCHECK, 0, 0) != BST_CHECKED)
            SendMessageA(child.Window, BM_CLICK, 0, 0);
        if (child.Class.find("Edit") != std::string::npos && child.Text.find(":\\") == 1 &&
            child.Text != folder)
            SendMessageA(child.Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        if (child.Text == "&Next >" || child.Text == "Finish")
            next = child.Window;
    }
    if (next == nullptr || !IsWindowEnabled(next))
        return false;
    PostMessageA(next, BM_CLICK, 0, 0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: demodriver <picture folder> <install folder> <installer> "
                             "[arguments...]\n");
        return 100;
    }
    const std::string pictures = argv[1];
    const std::string folder = argv[2];
    std::string command = std::string("\"") + argv[3] + "\"";
    for (int i = 4; i < argc; ++i)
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
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 250) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > 180000) {
            std::fprintf(stderr, "the wizard did not finish in 3 minutes\n");
            TerminateProcess(process.hProcess, 102);
            break;
        }
        const HWND wizard = FindWizard();
        if (wizard == nullptr)
            continue;
        const std::string signature = PageSignature(wizard);
        stable = signature == seen ? stable + 1 : 0;
        seen = signature;
        // A page is pictured once it has settled (two quiet looks), then answered.
        if (stable < 2)
            continue;
        if (signature != shown) {
            char name[MAX_PATH];
            std::snprintf(name, sizeof(name), "%s\\page%02d.png", pictures.c_str(), ++page);
            SavePicture(wizard, name);
            std::printf("%s\n", name);
            std::fflush(stdout);
            shown = signature;
        }
        if (Answer(wizard, folder))
            stable = 0;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
