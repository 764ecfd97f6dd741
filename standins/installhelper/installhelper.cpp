// A program the installer starts and waits for. Switches (any order):
//   /lock=<file>      holds the file open with no sharing while it runs
//   /load=<library>   holds the library loaded while it runs (as a browser holds its toolbar)
//   /event=<name>     creates the named manual-reset event and holds it while it runs
//   /signalafter=<ms> sets that event after the time
//   /ready=<name>     sets this existing event once the file or event is held
//   /sleep=<ms>       runs this long (0 when absent; "forever" never ends)
//   /exit=<code>      ends with this exit code (0 when absent)
// Copied under another name (an uninstaller, a repair program), it is driven by files beside it
// instead, since its caller chooses the switches: when "<own path>.calls" exists each run appends
// its command line to it as one line, and "<own path>.exit" holds the exit code when /exit= is
// not given.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Value(int argc, char** argv, const std::string& name)
{
    const std::string prefix = "/" + name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, prefix.size(), prefix) == 0)
            return arg.substr(prefix.size());
    }
    return {};
}

} // namespace

std::string OwnPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

void RecordCall()
{
    const std::string calls = OwnPath() + ".calls";
    HANDLE file = CreateFileA(calls.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = std::string(GetCommandLineA()) + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string FileText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[64] = {};
    DWORD read = 0;
    if (ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr))
        text.assign(buffer, read);
    CloseHandle(file);
    return text;
}

int main(int argc, char** argv)
{
    RecordCall();
    HANDLE file = INVALID_HANDLE_VALUE;
    const std::string lock = Value(argc, argv, "lock");
    if (!lock.empty())
        file = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string library = Value(argc, argv, "load");
    const HMODULE module = library.empty() ? nullptr : LoadLibraryA(library.c_str());
    HANDLE event = nullptr;
    const std::string eventName = Value(argc, argv, "event");
    if (!eventName.empty())
        event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    const std::string ready = Value(argc, argv, "ready");
    if (!ready.empty()) {
        HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready.c_str());
        if (readyEvent) {
            SetEvent(readyEvent);
            CloseHandle(readyEvent);
        }
    }

    const std::string sleep = Value(argc, argv, "sleep");
    const DWORD total = sleep == "forever" ? INFINITE : std::strtoul(sleep.c_str(), nullptr, 10);
    const std::string signalAfter = Value(argc, argv, "signalafter");
    if (event && !signalAfter.empty()) {
        const DWORD first = std::strtoul(signalAfter.c_str(), nullptr, 10);
        Sleep(first);
        SetEvent(event);
        Sleep(total == INFINITE ? INFINITE : (total > first ? total - first : 0));
    } else {
        Sleep(total);
    }

    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (module)
        FreeLibrary(module);
    if (event)
        CloseHandle(event);
    std::string exitCode = Value(argc, argv, "exit");
    if (exitCode.empty())
        exitCode = FileText(OwnPath() + ".exit");
    return static_cast<int>(std::strtoul(exitCode.c_str(), nullptr, 10));
}
