// What a whole-program run spends its time on: runs an install command and a removal command,
// round after round, each in a job object of its own, and waits for every program it started to
// end (a removal's clean-up runs on after the removal). Each program's start and end come from the
// job's notices; the run's own time is its life less the time any program it started ran meanwhile.
// Usage: bench_processes <rounds> <install command line> <removal command line>
// Prints, per kind of run, the mean time, the run's own part, each program it started (by its
// file name and first switch) with how many ran and how long, and what ran on after it ended.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// Milliseconds since an arbitrary point, on the clock the process times are kept on.
double NowMs()
{
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<double>(now.dwHighDateTime) * 4294967296.0 + now.dwLowDateTime) / 10000.0;
}

double FileTimeMs(const FILETIME& time)
{
    return (static_cast<double>(time.dwHighDateTime) * 4294967296.0 + time.dwLowDateTime) / 10000.0;
}

struct TProcess {
    DWORD Id = 0;
    HANDLE Handle = nullptr;
    std::string Label = "(ended before it could be named or timed)";
    bool Complete = false;
    double Start = 0;
    double End = -1;
};

std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}

// The process's command line, read from its process parameters (the system's query for it is
// newer than the platform the bench runs on); empty when it cannot be read.
std::wstring CommandLineOf(HANDLE process)
{
    using TQuery = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<TQuery>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    if (query == nullptr || query(process, 0, &basic, sizeof(basic), nullptr) < 0 ||
        basic.PebBaseAddress == nullptr)
        return {};
    // The 64-bit layouts: the parameters' address 0x20 into the block, the command line 0x70
    // into the parameters.
    const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
    const unsigned char* parameters = nullptr;
    UNICODE_STRING line{};
    if (!ReadProcessMemory(process, peb + 0x20, &parameters, sizeof(parameters), nullptr) ||
        parameters == nullptr ||
        !ReadProcessMemory(process, parameters + 0x70, &line, sizeof(line), nullptr) ||
        line.Buffer == nullptr || line.Length == 0)
        return {};
    std::wstring text(line.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, line.Buffer, text.data(), line.Length, nullptr))
        return {};
    return text;
}

bool ContainsFolded(std::wstring text, std::wstring part)
{
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    CharUpperBuffW(part.data(), static_cast<DWORD>(part.size()));
    return text.find(part) != std::wstring::npos;
}

// The program's file name as the system's list of processes has it; empty when not there.
std::wstring SnapshotNameOf(DWORD id)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    std::wstring name;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && name.empty();
         more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == id)
            name = entry.szExeFile;
    CloseHandle(snapshot);
    return name;
}

// "<file name> <first switch>": the switch is the first argument after the program that starts
// with "/" or "-", up to "=" (so that a folder or a handle in it does not split one kind in two).
// Both can be read only while the program runs: a program just made has neither yet. Complete
// once both were read.
void LabelIfKnown(TProcess& process)
{
    if (process.Handle == nullptr || process.Complete)
        return;
    wchar_t image[MAX_PATH * 2] = L"";
    DWORD size = MAX_PATH * 2;
    std::wstring name;
    if (QueryFullProcessImageNameW(process.Handle, 0, image, &size)) {
        name = image;
        name = name.substr(name.find_last_of(L'\\') + 1);
    } else {
        name = SnapshotNameOf(process.Id);
        if (name.empty())
            return;
    }
    const std::wstring command = CommandLineOf(process.Handle);
    int count = 0;
    LPWSTR* arguments = command.empty() ? nullptr : CommandLineToArgvW(command.c_str(), &count);
    std::wstring option;
    for (int i = 1; i < count && option.empty(); ++i)
        if (arguments[i][0] == L'/' || arguments[i][0] == L'-')
            option = std::wstring(arguments[i]).substr(0, std::wcscspn(arguments[i], L"="));
    if (arguments != nullptr)
        LocalFree(arguments);
    process.Label = Narrow(option.empty() ? name : name + L" " + option);
    // Parameters read while the process is still being made may not point at its text yet.
    process.Complete = !command.empty() && ContainsFolded(command, name);
}

struct TRun {
    double Life = 0;  // the started program, start to end
    double RunOn = 0; // from its end to the last program's end
    double Own = 0;   // its life while no program it started ran
    // Each program it started: its label, and how long it ran before the run ended and after.
    struct TOther {
        std::string Label;
        double Within = 0, After = 0;
    };
    std::vector<TOther> Others;
    bool Ok = false;
};

// The part of [from, to] that none of the intervals covers.
double Uncovered(double from, double to, std::vector<std::pair<double, double>> spans)
{
    std::sort(spans.begin(), spans.end());
    double free = 0, at = from;
    for (const auto& [start, end] : spans) {
        const double s = std::max(start, at), e = std::min(end, to);
        if (s > at && at < to)
            free += std::min(s, to) - at;
        at = std::max(at, e);
        if (at >= to)
            break;
    }
    if (at < to)
        free += to - at;
    return free;
}

TRun RunInJob(const std::wstring& commandLine)
{
    TRun run;
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    const HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association{};
    association.CompletionKey = job;
    association.CompletionPort = port;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job == nullptr || port == nullptr ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof(association)) ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        std::fprintf(stderr, "no job object (error %lu)\n", GetLastError());
        if (job != nullptr)
            CloseHandle(job);
        if (port != nullptr)
            CloseHandle(port);
        return run;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring command = commandLine;
    const double started = NowMs();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", Narrow(commandLine).c_str(),
                     GetLastError());
        CloseHandle(job);
        CloseHandle(port);
        return run;
    }
    // Outside the job nothing of the run would be reported: it is not let run.
    if (!AssignProcessToJobObject(job, info.hProcess)) {
        std::fprintf(stderr, "not in the job: %s (error %lu)\n", Narrow(commandLine).c_str(),
                     GetLastError());
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        CloseHandle(job);
        CloseHandle(port);
        return run;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    std::map<DWORD, TProcess> processes;
    // The programs the job reports; the last one's end ends the wait (two minutes at most).
    const double deadline = NowMs() + 120000;
    bool ended = false;
    while (!ended && NowMs() < deadline) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED data = nullptr;
        // A program's name and command line can be read only once it runs, and until it ends.
        for (auto& entry : processes)
            if (entry.second.End < 0)
                LabelIfKnown(entry.second);
        if (!GetQueuedCompletionStatus(port, &message, &key, &data, 2))
            continue;
        const auto id = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(data));
        switch (message) {
        case JOB_OBJECT_MSG_NEW_PROCESS: {
            TProcess& process = processes[id];
            process.Id = id;
            process.Start = NowMs();
            process.Handle =
                id == info.dwProcessId
                    ? info.hProcess
                    : OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
            // One that has ended already still answers its times.
            if (process.Handle == nullptr)
                process.Handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
            break;
        }
        case JOB_OBJECT_MSG_EXIT_PROCESS:
        case JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS:
            processes[id].End = NowMs();
            LabelIfKnown(processes[id]);
            break;
        case JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO:
            ended = true;
            break;
        default:
            break;
        }
    }
    const double last = NowMs();
    // The system's own times where it keeps them: the notices come a little later.
    for (auto& [id, process] : processes) {
        FILETIME creation{}, exit{}, kernel{}, user{};
        if (process.Handle != nullptr &&
            GetProcessTimes(process.Handle, &creation, &exit, &kernel, &user)) {
            process.Start = FileTimeMs(creation);
            if (FileTimeMs(exit) > 0)
                process.End = FileTimeMs(exit);
        }
        if (process.End < 0)
            process.End = last;
    }
    const TProcess main = processes.count(info.dwProcessId) != 0
                              ? processes[info.dwProcessId]
                              : TProcess{0, nullptr, "", false, started, last};
    std::vector<std::pair<double, double>> spans;
    std::vector<TProcess> others;
    double lastEnd = main.End;
    for (auto& [id, process] : processes)
        if (id != info.dwProcessId) {
            spans.emplace_back(process.Start, process.End);
            lastEnd = std::max(lastEnd, process.End);
            others.push_back(process);
        }
    std::sort(others.begin(), others.end(),
              [](const TProcess& a, const TProcess& b) { return a.Start < b.Start; });
    for (const auto& process : others) {
        const double within = std::max(0.0, std::min(process.End, main.End) - process.Start);
        const double after = std::max(0.0, process.End - std::max(process.Start, main.End));
        run.Others.push_back({process.Label, within, after});
    }
    run.Life = main.End - main.Start;
    run.RunOn = lastEnd - main.End;
    run.Own = Uncovered(main.Start, main.End, spans);
    DWORD code = 1;
    run.Ok = ended && GetExitCodeProcess(info.hProcess, &code) && code == 0;
    if (!ended)
        std::fprintf(stderr, "programs still running after two minutes\n");
    for (auto& [id, process] : processes)
        if (process.Handle != nullptr && process.Handle != info.hProcess)
            CloseHandle(process.Handle);
    CloseHandle(info.hProcess);
    CloseHandle(job);
    CloseHandle(port);
    return run;
}

// The runs of one kind, summed: their times, and per label how many ran, and for how long
// before and after the run ended, in the order the labels first came.
struct TSum {
    double Life = 0, RunOn = 0, Own = 0;
    struct TTimes {
        int Count = 0;
        double Within = 0, After = 0;
    };
    std::map<std::string, TTimes> Programs;
    std::vector<std::string> Order;

    void Add(const TRun& run)
    {
        Life += run.Life;
        RunOn += run.RunOn;
        Own += run.Own;
        for (const auto& other : run.Others) {
            if (Programs.count(other.Label) == 0)
                Order.push_back(other.Label);
            TTimes& times = Programs[other.Label];
            ++times.Count;
            times.Within += other.Within;
            times.After += other.After;
        }
    }

    void Print(const char* kind, int rounds) const
    {
        std::printf("  %s: %.0f ms, then %.0f ms until the last program it started had ended\n",
                    kind, Life / rounds, RunOn / rounds);
        std::printf("      %-42s %6.0f ms\n", "its own part (no program it started running)",
                    Own / rounds);
        for (const auto& label : Order) {
            const TTimes& times = Programs.at(label);
            std::printf("      %-42s %6.0f ms, after it %6.0f ms (%.1f a run)\n", label.c_str(),
                        times.Within / rounds, times.After / rounds,
                        static_cast<double>(times.Count) / rounds);
        }
    }
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(
            stderr,
            "usage: bench_processes <rounds> <install command line> <removal command line>\n");
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[1]));
    // The desktop the programs' windows go on is made by the first program that asks for it, and
    // stays while one uses it: made here, it is no program's of the runs, and lives to the end.
    GetDesktopWindow();
    TSum install, removal;
    int failures = 0;
    for (int round = 0; round < rounds; ++round)
        for (int which = 0; which < 2; ++which) {
            const TRun run = RunInJob(argv[2 + which]);
            if (!run.Ok) {
                ++failures;
                std::fprintf(stderr, "failed: %s\n", Narrow(argv[2 + which]).c_str());
            }
            (which == 0 ? install : removal).Add(run);
        }
    std::printf("where the whole program's time goes (%d rounds, each run waited for to its last "
                "program; means; programs that run side by side overlap):\n",
                rounds);
    install.Print("install", rounds);
    removal.Print("removal", rounds);
    std::printf("failures: %d\n", failures);
    return failures == 0 ? 0 : 1;
}
