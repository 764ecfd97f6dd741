// 1,000 changes of a 100-character text set at level All (not persisted) and carried by the
// value channel to a value manager in another process (this program started again as the peer),
// timed until the peer reports that it applied the last one. The floor: the same 1,000 values,
// serialised as the channel serialises them, sent to the same process as WM_COPYDATA.
// Usage: bench_valuechannel [count]   (run under Wine; the peer is started by the program)
#include "toolbar/engine/namedvalues/valuechannel.h"
#include "toolbar/engine/namedvalues/valuemanager.h"
#include "toolbar/lib/branding/brandingmanager.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace toolbarengine;
using TClock = std::chrono::steady_clock;

constexpr const char* kCopyDataClass = "BenchValueChannelCopyData";

std::wstring ValueText(int index)
{
    std::wstring text = L"#" + std::to_wstring(index) + L" ";
    text.resize(100, L'v');
    return text;
}

void PumpOnce()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
}

// ---- the peer
// ------------------------------------------------------------------------------------

int received = 0;
int applied = 0;
IValueManager* peerManager = nullptr;
int count = 1000;

class TPeerListener final : public rt::TInterfacedObject<IValueChangeListener> {
public:
    void ValueChanged(const std::wstring& name, const rt::Variant&,
                      const rt::Variant& value) override
    {
        if (name == L"Bench")
            ++applied;
        if (name == L"Bench" && rt::VarToWideStr(value) == ValueText(count - 1)) {
            peerManager->SetValue(L"BenchDone", rt::Variant(true), kBroadcastAll, false);
        } else if (name == L"BenchQuit") {
            std::printf("the peer applied %d values\n", applied);
            std::fflush(stdout);
            PostQuitMessage(0);
        }
    }
};

LRESULT CALLBACK CopyDataProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        TVariantValues records;
        if (DecodeMailboxRecords(data->lpData, data->cbData, records))
            received += static_cast<int>(records.size());
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int RunPeer()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CopyDataProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kCopyDataClass;
    RegisterClassA(&windowClass);
    CreateWindowA(kCopyDataClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance,
                  nullptr);
    auto manager = rt::MakeComObject<TValueManager>("", "bench", "");
    peerManager = manager.Get();
    manager->AddValueChangeListener(rt::MakeComObject<TPeerListener>().Get());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

// ---- the sender
// ----------------------------------------------------------------------------------

bool done = false;

class TDoneListener final : public rt::TInterfacedObject<IValueChangeListener> {
public:
    void ValueChanged(const std::wstring& name, const rt::Variant&, const rt::Variant&) override
    {
        if (name == L"BenchDone")
            done = true;
    }
};

int RunSender(const std::string& folder)
{
    auto manager = rt::MakeComObject<TValueManager>("", "bench", "");
    manager->AddValueChangeListener(rt::MakeComObject<TDoneListener>().Get());

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine =
        "\"" + std::string(self) + "\" " + std::to_string(count) + " peer \"" + folder + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        std::printf("the peer cannot be started (%lu)\n", GetLastError());
        return 1;
    }
    const auto deadline = TClock::now() + std::chrono::seconds(30);
    HWND copyData = nullptr;
    while ((manager->Peers().empty() || copyData == nullptr) && TClock::now() < deadline) {
        PumpOnce();
        copyData = FindWindowA(kCopyDataClass, nullptr);
    }
    if (manager->Peers().empty() || copyData == nullptr) {
        std::printf("the peer did not join\n");
        return 1;
    }

    const auto start = TClock::now();
    for (int index = 0; index < count; ++index)
        manager->SetValue(L"Bench", rt::Variant(ValueText(index)), kBroadcastAll, false);
    while (!done && TClock::now() < deadline + std::chrono::seconds(60))
        PumpOnce();
    const double channel = std::chrono::duration<double>(TClock::now() - start).count();

    const auto floorStart = TClock::now();
    for (int index = 0; index < count; ++index) {
        const std::string bytes = EncodeMailboxRecords({{L"Bench", rt::Variant(ValueText(index))}});
        COPYDATASTRUCT data{};
        data.cbData = static_cast<DWORD>(bytes.size());
        data.lpData = const_cast<char*>(bytes.data());
        SendMessageA(copyData, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
    const double floor = std::chrono::duration<double>(TClock::now() - floorStart).count();

    manager->SetValue(L"BenchQuit", rt::Variant(true), kBroadcastAll, false);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!done) {
        std::printf("the peer did not apply the last value\n");
        return 1;
    }
    std::printf("%d values of 100 characters to another process\n", count);
    std::printf("value channel (level All): %8.1f ms  %8.1f us/value\n", channel * 1000,
                channel * 1e6 / count);
    std::printf("WM_COPYDATA floor:         %8.1f ms  %8.1f us/value\n", floor * 1000,
                floor * 1e6 / count);
    std::printf("ratio: %.1fx\n", channel / floor);
    return 0;
}

void WriteFile(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (argc > 1)
        count = std::max(1, std::atoi(argv[1]));
    if (argc > 3 && std::string(argv[2]) == "peer") {
        toolbarlib::SetBrandingFolderOverride(argv[3]);
        return RunPeer();
    }
    // A branding of the run's own: its BrandingID keeps other instances out of the channel.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string id = "Bench" + std::to_string(GetCurrentProcessId());
    const std::string folder = std::string(temp) + "bench_valuechannel_" + id;
    const std::string key = "Software\\NexoraBench\\" + id;
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\Branding").c_str(), nullptr);
    WriteFile(folder + "\\Branding\\ApplicationCore.ini",
              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" + key +
                  "\"\r\nBrandingID=\"" + id + "\"\r\n");
    toolbarlib::SetBrandingFolderOverride(folder);
    const int result = RunSender(folder);
    toolbarlib::ReleaseBrandingManager();
    DeleteFileA((folder + "\\Branding\\ApplicationCore.ini").c_str());
    RemoveDirectoryA((folder + "\\Branding").c_str());
    RemoveDirectoryA(folder.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    return result;
}
