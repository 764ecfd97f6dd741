// A toolbar's popup blocker in a process of its own, for the popup blocker's tests.
//
//   popuppeer record <branding id> <key>
//     attaches a blocker to a fake browser and prints what its sink took over from the
//     new-window record: "opener=<handle> expected=<0|1> clicked=<0|1> form=<0|1> flash=<0|1>
//     length=<n> url=<url>".
//   popuppeer serve <branding id> <key> <log> <veto|-> <answer|->
//     attaches a blocker and appends what its window hears to the log ("blocked <url> <count>",
//     "allowed <url>", "newwindow <url>", "navigation <url>"); a new-window query is answered
//     with the veto (0 or 1) and a navigation query with the answer, "-" leaving the handler
//     unassigned. It signals the event "PopupPeerReady<id>" when attached and ends when
//     "PopupPeerQuit<id>" is set, logging "exceptions <stored text of its list>" last.
#include "tests/toolbar/browserfakes.h"
#include "toolbar/lib/popups/popupblocker.h"
#include "toolbar/lib/popups/popupsink.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void Log(const std::string& file, const std::string& line)
{
    if (FILE* out = std::fopen(file.c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), out);
        std::fclose(out);
    }
}

int Record(toolbarlib::TPopupBlocker& blocker)
{
    const toolbarlib::TInternalPopupBlocker& sink = *blocker.Sinks().front();
    std::printf("opener=%ld expected=%d clicked=%d form=%d flash=%d length=%u url=%s\n",
                HandleToLong(sink.OpenerWindow()), sink.PopupExpected() ? 1 : 0,
                sink.UserClicked() ? 1 : 0, sink.FormAction() ? 1 : 0,
                sink.MouseOverFlash() ? 1 : 0, static_cast<unsigned>(sink.ExpectedUrl().size()),
                sink.ExpectedUrl().c_str());
    return 0;
}

int Serve(toolbarlib::TPopupBlocker& blocker, const std::string& id, const std::string& log,
          const std::string& veto, const std::string& answer)
{
    blocker.OnPopupBlocked = [&](const std::string& url, int32_t count) {
        Log(log, "blocked " + url + " " + std::to_string(count));
    };
    blocker.OnPopupAllowed = [&](const std::string& url) { Log(log, "allowed " + url); };
    if (veto != "-")
        blocker.OnNewWindowQuery = [&](const std::string& url, bool& vetoed) {
            Log(log, "newwindow " + url);
            vetoed = veto == "1";
        };
    if (answer != "-")
        blocker.OnNavigationQuery = [&](const std::string& url, uint8_t& value) {
            Log(log, "navigation " + url);
            value = static_cast<uint8_t>(std::stoi(answer));
        };
    const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ("PopupPeerReady" + id).c_str());
    const HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, ("PopupPeerQuit" + id).c_str());
    if (!ready || !quit)
        return 3;
    SetEvent(ready);
    const DWORD started = GetTickCount();
    while (GetTickCount() - started < 60000) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &quit, FALSE, 1000, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            break;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    std::string text;
    for (const auto& exception : blocker.Exceptions())
        text += " " + exception->Address + " " + std::to_string(exception->Kind);
    Log(log, "exceptions" + text);
    CloseHandle(ready);
    CloseHandle(quit);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    const std::string id = argv[2];
    int result = 2;
    try {
        toolbarlib::TPopupBlocker blocker(argv[3], id);
        auto browser = rt::MakeComObject<browserfakes::TFakeBrowser>();
        blocker.Attach(static_cast<IWebBrowser2*>(browser.Get()));
        if (mode == "record")
            result = Record(blocker);
        else if (mode == "serve" && argc >= 7)
            result = Serve(blocker, id, argv[4], argv[5], argv[6]);
        blocker.Detach();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 4;
    }
    return result;
}
