// A stand-in page handler: appends one line to pagehandler.log beside itself, "<parent's program
// name> TAB <parent's process id> TAB <own command line>", so that a test sees which process
// opened the page: its own (the browser started as its account) or the desktop's shell.
#include <windows.h>

#include <tlhelp32.h>

#include <string>

namespace {

void FindParent(DWORD& parent, std::string& name)
{
    parent = 0;
    name = "?";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == self)
            parent = entry.th32ParentProcessID;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (parent != 0 && entry.th32ProcessID == parent)
            name = entry.szExeFile;
    CloseHandle(snapshot);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char buffer[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string record(buffer, length);
    record = record.substr(0, record.find_last_of('\\') + 1) + "pagehandler.log";
    DWORD parent = 0;
    std::string name;
    FindParent(parent, name);
    const std::string line =
        name + "\t" + std::to_string(parent) + "\t" + GetCommandLineA() + "\r\n";
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE file = CreateFileA(record.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            CloseHandle(file);
            return 0;
        }
        Sleep(25);
    }
    return 1;
}
