// The trace server stand-in, registered with regsvr32 for a test and told through the
// environment where to record what it is sent.
#pragma once

#include "tests/support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

// Registers (or with "/u" unregisters) a stand-in COM server of the stand-ins' folder. Under a
// loaded Wine, regsvr32 now and then ends at once with a failure while other test programs start
// processes, or cannot be started at all: a failed run is tried again twice, and its exit code
// or start error is printed.
inline bool RunRegsvr32(const std::string& arguments,
                        const std::string& library = "TraceDebugger.dll")
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string command = "regsvr32.exe /s " + arguments + " \"" +
                              std::string(NEXORA_STANDINS_BIN) + "\\" + library + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            // Starting it fails now and then under the same load: that is tried again too.
            std::fprintf(stderr, "regsvr32 %s %s: not started, error %lu\n", arguments.c_str(),
                         library.c_str(), static_cast<unsigned long>(GetLastError()));
            Sleep(500);
            continue;
        }
        WaitForSingleObject(process.hProcess, 60000);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        if (code == 0)
            return true;
        std::fprintf(stderr, "regsvr32 %s %s: exit code %lu\n", arguments.c_str(), library.c_str(),
                     static_cast<unsigned long>(code));
        Sleep(500);
    }
    return false;
}

class TraceServer {
public:
    TraceServer()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        static int counter = 0;
        log_ = std::string(temp) + "tb_trace_" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(++counter) + ".log";
        SetEnvironmentVariableA("TRACEDBG_LOG", log_.c_str());
        SetEnvironmentVariableA("TRACEDBG_EPOCH", "1");
    }
    ~TraceServer()
    {
        for (const char* name :
             {"TRACEDBG_LOG", "TRACEDBG_EPOCH", "TRACEDBG_FAIL", "TRACEDBG_NOCREATE"})
            SetEnvironmentVariableA(name, nullptr);
        DeleteFileA(log_.c_str());
    }
    static bool Register() { return RunRegsvr32(""); }
    static bool Unregister() { return RunRegsvr32("/u"); }
    static void Set(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }
    // What the server recorded so far, one "\n"-ended line per event.
    std::string Log() const { return Exists(log_) ? ReadAll(log_) : std::string(); }

private:
    std::string log_;
};
