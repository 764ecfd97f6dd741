// The demo's hand on the installer's windows: starts the installer (or the setup package or the
// removal tool that starts it) with the given command line and, while it and the programs it
// started run, pictures each page or message the installer shows and answers it the way a user
// would (accepts the licence, types the folder, picks the custom configuration and its own
// folders, ticks the browser toolbar, presses Next, Finish, Yes or OK).
//
// It looks every 50 ms. A page (a window with its visible child windows and button texts) is
// pictured when it is first seen, as soon as it has been drawn, so that a page that goes by
// itself within half a second is still pictured. It is pictured again when what it shows changes
// by itself (a progress page's bar and status line) and then holds still, or when it is about to
// be answered in a state that differs from its picture; the states the hand itself sets are not
// pictured, nor a bar that keeps moving, and one page gets at most four pictures. A page is
// answered only once its windows and buttons stayed the same for 750 ms and what it shows has
// been pictured; a page with a progress bar is left to move on by itself.
//
// One line per picture on the output: the picture's path (<picture folder>\<prefix>-NN.png,
// numbered in order), a tab and the window's title. Ends with the installer's exit code, or 102
// when the installer did not end in 4 minutes and 103 when it showed a window the driver cannot
// answer (an error report).
// Usage: demodriver <picture folder> <picture name prefix> <folder to install to> <installer>
//        [arguments...]
#include "forms/drawing/bitmap.h"
#include "forms/drawing/png.h"
#include "runtime/core/handles.h"

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <memory>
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

// The window's area as the screen shows it now: another process's window does not print into
// this one's device context under Wine.
struct TScreenArea {
    RECT Area{};
    // Not changed once captured: copies share it.
    std::shared_ptr<forms::TBitmap> Pixels;
};

TScreenArea CaptureWindow(HWND window)
{
    TScreenArea capture;
    GetWindowRect(window, &capture.Area);
    const int width = capture.Area.right - capture.Area.left;
    const int height = capture.Area.bottom - capture.Area.top;
    if (width <= 0 || height <= 0)
        return capture;
    capture.Pixels = std::make_shared<forms::TBitmap>(width, height, forms::pf24bit);
    const rt::TWindowDC screen;
    BitBlt(capture.Pixels->Canvas().Handle(), 0, 0, width, height, screen.Get(),
           capture.Area.left, capture.Area.top, SRCCOPY);
    return capture;
}

// Whether two captures show different things: another place or size, or more pixels changed
// than a blinking caret or a focus mark changes.
constexpr long kNoticedPixels = 64;

bool Differ(const TScreenArea& a, const TScreenArea& b)
{
    if (!a.Pixels || !b.Pixels)
        return a.Pixels != b.Pixels;
    if (!EqualRect(&a.Area, &b.Area))
        return true;
    const int width = a.Pixels->Width(), height = a.Pixels->Height();
    long changed = 0;
    for (int row = 0; row < height; ++row) {
        const auto* p = static_cast<const unsigned char*>(a.Pixels->ScanLine(row));
        const auto* q = static_cast<const unsigned char*>(b.Pixels->ScanLine(row));
        for (int x = 0; x < width * 3; x += 3)
            if (p[x] != q[x] || p[x + 1] != q[x + 1] || p[x + 2] != q[x + 2])
                if (++changed > kNoticedPixels)
                    return true;
    }
    return false;
}

void SavePicture(const TScreenArea& capture, const std::string& path)
{
    forms::TPNGObject png;
    png.Assign(capture.Pixels.get());
    png.SaveToFile(path);
}

// Ignores the accelerator marks ("Use &default folder settings").
bool Contains(std::string text, const char* part)
{
    std::erase(text, '&');
    return text.find(part) != std::string::npos;
}

enum class TAnswer { Pressed, Changed, Waiting, LeftToItself, Unknown };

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

// Answers the page or message: a button that moves on pressed, choices set (the button is
// pressed at a later look, once the page has taken them), a button that is disabled for now, a
// page that moves on by itself, or none that the demo knows.
//
// A page with a progress bar does its work and moves on by itself: it gives Next back just before
// it does, and a press sent then would land on the page that follows (the finished page's Finish,
// which would end the wizard before its picture). Such a page is pressed only when
// pressMovingPage says it has stayed answerable too long to be about to move.
TAnswer Answer(HWND window, const std::string& folder, bool pressMovingPage)
{
    HWND press = nullptr;
    HWND fallback = nullptr;
    bool changed = false;
    bool movesOnItself = false;
    for (const TChild& child : VisibleChildren(window)) {
        if (Contains(child.Class, "rogress"))
            movesOnItself = true;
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
    if (changed)
        return TAnswer::Changed;
    if (!IsWindowEnabled(press))
        return TAnswer::Waiting;
    if (movesOnItself && !pressMovingPage)
        return TAnswer::LeftToItself;
    PostMessageA(press, BM_CLICK, 0, 0);
    return TAnswer::Pressed;
}

// How often the hand looks: a page that lives half a second is seen and pictured.
constexpr DWORD kLookMs = 50;
// A page seen for the first time is pictured once its pixels held still this long (it has been
// drawn), and at the latest this long after it came (a progress bar may never hold still).
constexpr DWORD kDrawnMs = 100;
constexpr DWORD kFirstPictureLatestMs = 300;
// A page is answered once its windows and buttons stayed the same this long. A page that changes
// by itself (a progress page) is pictured again each time what it shows has held still this long.
constexpr DWORD kSettledMs = 750;
// After choices were set, the press comes this much later.
constexpr DWORD kChoicesTakenMs = 250;
// An error report or another window without a way on ends the demo after this long.
constexpr DWORD kUnknownWindowMs = 10000;
// A page that moves on by itself and still stands answerable after this long is pressed.
constexpr DWORD kMovesOnItselfMs = 5000;
// A page is pictured at most this often: when it came and in the states it settled in.
constexpr int kPicturesPerPage = 4;

// One page as the hand follows it, from the look that first saw it.
struct TPage {
    std::string Signature;
    DWORD Since = 0;
    // What the screen showed when it last changed, and since when.
    TScreenArea Still;
    DWORD StillSince = 0;
    TScreenArea Pictured;
    int Pictures = 0;
    // The hand set its choices: what it shows now is the hand's doing, not the page's.
    bool Touched = false;
    DWORD AnswerAfter = 0;
    // Since when a page that moves on by itself has stood answerable; 0 while it has not.
    DWORD LeftSince = 0;
    // Since when an answer waits for the picture of what the page shows now; 0 when none waits.
    DWORD PictureAwaitedSince = 0;
};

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
    TPage page;
    int taken = 0;
    DWORD unknownSince = 0;
    std::set<DWORD> family{process.dwProcessId};
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, kLookMs) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > 240000) {
            std::fprintf(stderr, "the installer did not end in 4 minutes\n");
            TerminateProcess(process.hProcess, 102);
            break;
        }
        AddDescendants(family);
        const HWND window = FindShownWindow(family);
        if (window == nullptr)
            continue;
        const DWORD now = GetTickCount();
        const std::string signature = PageSignature(window);
        if (signature != page.Signature) {
            page = TPage{};
            page.Signature = signature;
            page.Since = now;
            page.AnswerAfter = now + kSettledMs;
            // Raised and drawn in full for its picture.
            SetForegroundWindow(window);
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            continue;
        }
        // A message box may take the foreground back from the raise above while it activates
        // itself: the picture shows the window active, as a user sees it.
        if (page.Pictures == 0 && GetForegroundWindow() != window)
            SetForegroundWindow(window);
        const TScreenArea capture = CaptureWindow(window);
        if (capture.Pixels) {
            if (!page.Still.Pixels || Differ(capture, page.Still)) {
                page.Still = capture;
                page.StillSince = now;
            }
            const DWORD still = now - page.StillSince;
            const bool answering = now - page.Since >= kSettledMs && now >= page.AnswerAfter;
            bool picture = false;
            if (page.Pictures == 0)
                picture = still >= kDrawnMs || now - page.Since >= kFirstPictureLatestMs;
            else if (!page.Touched && page.Pictures < kPicturesPerPage &&
                     Differ(capture, page.Pictured))
                // A state it settled in by itself, or the state the hand is about to answer.
                picture = still >= kSettledMs || (answering && still >= kDrawnMs);
            if (picture) {
                char name[MAX_PATH];
                std::snprintf(name, sizeof(name), "%s\\%s-%02d.png", pictures.c_str(),
                              prefix.c_str(), ++taken);
                SavePicture(capture, name);
                std::printf("%s\t%s\n", name, WindowText(window).c_str());
                std::fflush(stdout);
                page.Pictured = capture;
                ++page.Pictures;
            }
        }
        if (now - page.Since < kSettledMs || now < page.AnswerAfter)
            continue;
        // What is answered has been pictured: a page that came in the place of another without
        // changing its windows or buttons (the finished page after the last progress page, before
        // its button says Finish) shows new pixels, and waits for its picture (above) first.
        // A page that never holds still is answered unpictured after a while.
        if (!page.Touched && page.Pictures < kPicturesPerPage &&
            (!capture.Pixels || Differ(capture, page.Pictured))) {
            if (page.PictureAwaitedSince == 0)
                page.PictureAwaitedSince = now;
            if (now - page.PictureAwaitedSince < kMovesOnItselfMs)
                continue;
        }
        page.PictureAwaitedSince = 0;
        const bool pressMovingPage =
            page.LeftSince != 0 && now - page.LeftSince >= kMovesOnItselfMs;
        switch (Answer(window, folder, pressMovingPage)) {
        case TAnswer::Pressed:
            // Pressed again only if the page is still there when it has settled anew.
            page.AnswerAfter = now + kSettledMs;
            unknownSince = 0;
            break;
        case TAnswer::Changed:
            page.Touched = true;
            page.AnswerAfter = now + kChoicesTakenMs;
            unknownSince = 0;
            break;
        case TAnswer::Waiting:
            page.AnswerAfter = now + kChoicesTakenMs;
            unknownSince = 0;
            break;
        case TAnswer::LeftToItself:
            if (page.LeftSince == 0)
                page.LeftSince = now;
            page.AnswerAfter = now + kChoicesTakenMs;
            unknownSince = 0;
            break;
        case TAnswer::Unknown:
            // An error report or another window without a way on: the demo stops there.
            if (unknownSince == 0) {
                unknownSince = now;
            } else if (now - unknownSince > kUnknownWindowMs) {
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
