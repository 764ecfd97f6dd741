// A stand-in web browser: appends the command line it was started with (one line, as the system
// gave it) to the file named by NEXORA_FAKEBROWSER_RECORD, else to fakebrowser.log beside itself.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char buffer[MAX_PATH * 2];
    std::string record;
    DWORD length = GetEnvironmentVariableA("NEXORA_FAKEBROWSER_RECORD", buffer, sizeof buffer);
    if (length > 0 && length < sizeof buffer) {
        record.assign(buffer, length);
    } else {
        length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
        record.assign(buffer, length);
        record = record.substr(0, record.find_last_of('\\') + 1) + "fakebrowser.log";
    }
    std::string line = std::string(GetCommandLineA()) + "\r\n";
    // Several browsers may start at once: take turns at the file.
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
