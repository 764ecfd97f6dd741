// The running application: it shows that it runs through its running event and ends when the
// service class asks it to close.
#include "standins/nexoraapp/standin.h"

#include <windows.h>

#include <cwchar>

using namespace nexoraapp;

int main()
{
    // The installer's request to delete the user's data: recorded, nothing else.
    if (wcsstr(GetCommandLineW(), L"/cleanup")) {
        RecordCall(L"Service.Cleanup");
        return 0;
    }
    // The installer's registration of the program as a COM server, and its removal: recorded,
    // nothing else (the server's classes are the library's).
    if (wcsstr(GetCommandLineW(), L"/unregserver")) {
        RecordCall(L"Service.UnregServer");
        return 0;
    }
    if (wcsstr(GetCommandLineW(), L"/regserver")) {
        RecordCall(L"Service.RegServer");
        return 0;
    }
    const std::wstring running = RunningEventSetting();
    if (running.empty())
        return 2;
    const HANDLE runningEvent = CreateEventW(nullptr, TRUE, FALSE, running.c_str());
    const HANDLE closeEvent =
        CreateEventW(nullptr, FALSE, FALSE, (running + kCloseEventSuffix).c_str());
    if (!runningEvent || !closeEvent)
        return 2;
    RecordCall(L"Service.Started");
    // A program left behind by a failed test must not run for ever.
    const bool closed = WaitForSingleObject(closeEvent, 120000) == WAIT_OBJECT_0;
    RecordCall(closed ? L"Service.Closed" : L"Service.TimedOut");
    CloseHandle(closeEvent);
    CloseHandle(runningEvent);
    return closed ? 0 : 3;
}
