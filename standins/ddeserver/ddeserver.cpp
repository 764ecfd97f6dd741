// A browser's DDE server: ddeserver <service> <record file> <ready event>.
// Serves the topics WWW_Activate and WWW_OpenURL under the service name. Each request is answered
// with a window id and each execute is accepted; both are appended to the record file as a line
// "REQUEST|EXECUTE <tab> topic <tab> item or command". The named event is set once the service is
// registered. Ends on WM_QUIT (PostThreadMessage) or after two minutes.
#include <windows.h>

#include <ddeml.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

DWORD instance = 0;
HSZ activateTopic = nullptr;
HSZ openUrlTopic = nullptr;
std::string recordFile;

std::string QueryString(HSZ handle)
{
    char buffer[4096] = {};
    DdeQueryStringA(instance, handle, buffer, sizeof buffer, CP_WINANSI);
    return buffer;
}

void Record(const std::string& kind, HSZ topic, const std::string& text)
{
    std::string line = kind + "\t" + QueryString(topic) + "\t" + text + "\r\n";
    HANDLE file = CreateFileA(recordFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

bool IsServedTopic(HSZ topic)
{
    return DdeCmpStringHandles(topic, activateTopic) == 0 ||
           DdeCmpStringHandles(topic, openUrlTopic) == 0;
}

HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data,
                           ULONG_PTR, ULONG_PTR)
{
    switch (type) {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(IsServedTopic(topic)));
    case XTYP_REQUEST: {
        Record("REQUEST", topic, QueryString(item));
        // Browsers answer with the id of the window that took the request.
        const DWORD windowId = 1;
        return DdeCreateDataHandle(instance,
                                   reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&windowId)),
                                   sizeof windowId, 0, item, format, 0);
    }
    case XTYP_EXECUTE: {
        DWORD size = DdeGetData(data, nullptr, 0, 0);
        std::vector<char> command(size + 1, '\0');
        DdeGetData(data, reinterpret_cast<LPBYTE>(command.data()), size, 0);
        Record("EXECUTE", topic, command.data());
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(DDE_FACK));
    }
    default:
        return nullptr;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    auto narrow = [](LPCWSTR text) {
        char buffer[MAX_PATH * 2] = {};
        WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
        return std::string(buffer);
    };
    const std::string serviceName = narrow(argv[1]);
    recordFile = narrow(argv[2]);
    const std::string readyEvent = narrow(argv[3]);
    LocalFree(argv);

    if (DdeInitializeA(&instance, Callback,
                       APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS |
                           CBF_FAIL_ADVISES | CBF_FAIL_POKES,
                       0) != DMLERR_NO_ERROR)
        return 3;
    HSZ service = DdeCreateStringHandleA(instance, serviceName.c_str(), CP_WINANSI);
    activateTopic = DdeCreateStringHandleA(instance, "WWW_Activate", CP_WINANSI);
    openUrlTopic = DdeCreateStringHandleA(instance, "WWW_OpenURL", CP_WINANSI);
    if (!DdeNameService(instance, service, nullptr, DNS_REGISTER))
        return 4;

    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
    if (ready) {
        SetEvent(ready);
        CloseHandle(ready);
    }

    SetTimer(nullptr, 0, 120000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr)
            break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    DdeNameService(instance, service, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, activateTopic);
    DdeFreeStringHandle(instance, openUrlTopic);
    DdeUninitialize(instance);
    return 0;
}
