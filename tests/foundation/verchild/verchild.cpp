// verchild wait <event name>: waits (at most a minute) until the named event is set.
// verchild report <file>: writes what the version tests answer in this process, one
// "question=answer" line each.
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int Wait(const char* eventName)
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (!event)
        return 2;
    DWORD rc = WaitForSingleObject(event, 60000);
    CloseHandle(event);
    return rc == WAIT_OBJECT_0 ? 0 : 3;
}

// What the registry wrapper reports of a scratch key with a five-character sub-key, and how it
// reads back a wide text that the system code page cannot hold.
std::string RegistryAnswers()
{
    const std::string base =
        "Software\\NexoraTests\\verchild." + std::to_string(GetCurrentProcessId());
    std::string answers;
    {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        registry.OpenKey(base + "\\abcde", true);
        registry.OpenKey("\\" + base, false);
        TRegKeyInfo info;
        registry.GetKeyInfo(info);
        answers += "MaxSubKeyLen=" + std::to_string(info.MaxSubKeyLen) + "\n";

        const wchar_t omega[] = L"\x3a9";
        RegSetValueExW(registry.CurrentKey(), L"wide", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(omega), sizeof(omega));
        std::wstring text;
        static_cast<void>(registry.TryReadWideString("wide", text));
        answers += std::string("WideTextKept=") + (text == omega ? "1" : "0") + "\n";
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, base.c_str());
    return answers;
}

int Report(const char* fileName)
{
    struct TRecord {
        const char* name;
        TWindowsVersion version;
    };
    const TRecord records[] = {
        {"98", OSVersionWindows98},
        {"NT351", OSVersionWindowsNT351},
        {"NT4", OSVersionWindowsNT4},
        {"2000", OSVersionWindows2000},
        {"XP", OSVersionWindowsXP},
        {"Vista", OSVersionWindowsVista},
        {"VistaSP1", OSVersionWindowsVistaSP1},
    };
    std::string report;
    for (const TRecord& record : records) {
        report += std::string("IsWindowsVersion(") + record.name +
                  ")=" + std::to_string(IsWindowsVersion(record.version)) + "\n";
        report += std::string("IsWindowsVersionAtLeast(") + record.name +
                  ")=" + std::to_string(IsWindowsVersionAtLeast(record.version)) + "\n";
    }
    report += "IsWindows9xFamily=" + std::to_string(IsWindows9xFamily()) + "\n";
    report += "IsProcessRunning=" + std::to_string(IsProcessRunning("verchild.exe")) + "\n";
    report += "IsUserAdministrator=" + std::to_string(IsUserAdministrator()) + "\n";
    report += RegistryAnswers();

    FILE* file = std::fopen(fileName, "wb");
    if (!file)
        return 2;
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "wait")
        return Wait(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "report") {
        try {
            return Report(argv[2]);
        } catch (...) {
            // The parent test reads the exit code; there is nobody to tell more.
            return 4;
        }
    }
    return 1;
}
