// Small file and registry helpers shared by the test programs.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Dispatches this thread's messages until the condition holds or the time runs out; answers the
// condition.
inline bool PumpUntil(const std::function<bool()>& condition, DWORD timeout = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition())
            return true;
        if (GetTickCount() - start > timeout)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Waits for a started process while dispatching this thread's messages (a program may send its
// progress to a window of the waiting thread), ends it when it outlives the time, and answers
// its exit code (0xFFFFFFFF for a process that never started). The handles are closed.
inline DWORD FinishProcess(PROCESS_INFORMATION& info, DWORD timeoutMs)
{
    if (info.hProcess == nullptr)
        return 0xFFFFFFFF;
    const DWORD started = GetTickCount();
    bool ended = false;
    while (!ended && GetTickCount() - started < timeoutMs) {
        ended = MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, 100, QS_ALLINPUT) ==
                WAIT_OBJECT_0;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    if (!ended) {
        TerminateProcess(info.hProcess, 99);
        WaitForSingleObject(info.hProcess, 5000);
        ADD_FAILURE() << "still running after " << timeoutMs << " ms";
    }
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    info = {};
    return code;
}

// Runs a program of the host that Wine runs on (each argument as it is, no shell) and waits for
// its end; true when it ended with 0. Not through CreateProcess: Wine starts a host program
// there but gives no process or thread handle back, and what it leaves in their place is
// whatever its stack held, often a live handle of this process (the thread's message queue was
// seen), which closing would take from its owner.
inline bool RunOnHost(std::vector<std::string> arguments)
{
    using TSpawn = LONG(WINAPI*)(char* const*, int);
    const auto spawn = reinterpret_cast<TSpawn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
    if (spawn == nullptr || arguments.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return spawn(argv.data(), TRUE) == 0;
}

// Removes a folder and everything below it, read-only files included. A linked folder
// (junction or symbolic link) is removed as a link: the content it points to stays.
inline void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTree(path);
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(path.c_str());
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

// The file's lines without their line breaks (CR LF or LF).
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The HRESULT a call raised as EOleSysError, S_OK when it raised nothing.
inline HRESULT ErrorCodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const rt::EOleSysError& e) {
        return e.ErrorCode();
    }
    return S_OK;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs commandLine (waiting up to two minutes) with its output, standard and error, in
// outputFile; the exit code, or -1 when it did not start or end (it is then ended).
inline int RunChildProcess(std::string commandLine, const std::string& outputFile)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE output = CreateFileA(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(output);
    if (!started)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        // Ended, so that it neither outlives the test nor keeps the test's output open.
        TerminateProcess(process.hProcess, code);
        WaitForSingleObject(process.hProcess, 5000);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Calls visit(name, isFolder) for every entry of the folder, "." and ".." left out.
inline void ForEachFolderEntry(const std::string& folder,
                               const std::function<void(const std::string&, bool)>& visit)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Where the path really lies, links on its way resolved, in the plain form ("C:\\..."); the path
// itself when it cannot be opened. A test whose folders are reached through a link (a checkout
// below a linked /home) names by it what the product names by the final path it checked.
inline std::string FinalPathOf(const std::string& path)
{
    const HANDLE handle =
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    char buffer[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof(buffer), 0);
    CloseHandle(handle);
    if (length == 0 || length >= sizeof(buffer))
        return path;
    std::string final(buffer, length);
    if (final.rfind("\\\\?\\UNC\\", 0) == 0)
        final = "\\\\" + final.substr(8);
    else if (final.rfind("\\\\?\\", 0) == 0)
        final = final.substr(4);
    // A folder named with its closing separator keeps it.
    if (!path.empty() && path.back() == '\\' && final.back() != '\\')
        final += '\\';
    return final;
}

inline bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "Software\NexoraTests\<suite>.<test>.<process id>": a registry key of the running test's own,
// below any root ("/" of parameterised names becomes ".").
inline std::string UniqueTestKey()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + "." +
                       std::to_string(GetCurrentProcessId());
    for (char& c : name)
        if (c == '/')
            c = '.';
    return "Software\\NexoraTests\\" + name;
}

// For its lifetime, this process's predefined roots (HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER
// unless others are named) lead to scratch keys below HKEY_CURRENT_USER\<scratch>\<n>, so that a
// test can write machine keys without touching the prefix's; the scratch tree goes afterwards.
// The redirection applies to the test's own calls too: it writes through Key(root).
class TRegistryRedirect {
public:
    explicit TRegistryRedirect(std::string scratch,
                               std::initializer_list<HKEY> roots = {HKEY_LOCAL_MACHINE,
                                                                    HKEY_CURRENT_USER})
        : scratch_(std::move(scratch))
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
        for (HKEY root : roots) {
            rt::TRegKey key;
            const std::string path = scratch_ + "\\" + std::to_string(keys_.size());
            EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                      KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
                      ERROR_SUCCESS);
            keys_.emplace_back(root, std::move(key));
        }
        // Every scratch key exists before the first root moves (HKEY_CURRENT_USER among them).
        for (const auto& [root, key] : keys_)
            EXPECT_EQ(RegOverridePredefKey(root, key.Get()), ERROR_SUCCESS);
    }
    ~TRegistryRedirect()
    {
        for (const auto& entry : keys_)
            RegOverridePredefKey(entry.first, nullptr);
        keys_.clear();
        RegDeleteTreeA(HKEY_CURRENT_USER, scratch_.c_str());
    }
    TRegistryRedirect(const TRegistryRedirect&) = delete;
    TRegistryRedirect& operator=(const TRegistryRedirect&) = delete;

    // The scratch key that stands in for root; nil for a root not redirected.
    HKEY Key(HKEY root) const
    {
        for (const auto& entry : keys_)
            if (entry.first == root)
                return entry.second.Get();
        return nullptr;
    }

private:
    std::string scratch_;
    std::vector<std::pair<HKEY, rt::TRegKey>> keys_;
};

// ---- delayed file operations -------------------------------------------------------------------

inline constexpr const char* kSessionManagerKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kPendingRenameValue = "PendingFileRenameOperations";

// One operation waiting for the next restart: source and target (empty for a deletion), as stored.
using TPendingRename = std::pair<std::string, std::string>;

// The machine's pending operations as (source, target) pairs, read past the code under test.
inline std::vector<TPendingRename> ReadPendingRenamePairs()
{
    std::vector<TPendingRename> pairs;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return pairs;
    DWORD size = 0;
    if (RegQueryValueExA(key, kPendingRenameValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        std::string data(size, '\0');
        RegQueryValueExA(key, kPendingRenameValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                         &size);
        data.resize(size);
        std::vector<std::string> items;
        for (size_t pos = 0; pos < data.size();) {
            const size_t end = std::min(data.find('\0', pos), data.size());
            items.push_back(data.substr(pos, end - pos));
            pos = end + 1;
        }
        for (size_t i = 0; i + 1 < items.size() && !items[i].empty(); i += 2)
            pairs.emplace_back(items[i], items[i + 1]);
    }
    RegCloseKey(key);
    return pairs;
}

inline void WritePendingRenamePairs(const std::vector<TPendingRename>& pairs)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    if (pairs.empty()) {
        RegDeleteValueA(key, kPendingRenameValue);
    } else {
        std::string data;
        for (const auto& [source, target] : pairs) {
            data += source + '\0';
            data += target + '\0';
        }
        data += '\0';
        RegSetValueExA(key, kPendingRenameValue, 0, REG_MULTI_SZ,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    }
    RegCloseKey(key);
}

// The pending operations whose source lies below folder (given with its trailing backslash),
// as "source -> target" with the source relative to folder (letter case ignored).
inline std::vector<std::string> PendingRenamesBelow(const std::string& folder)
{
    std::vector<std::string> pending;
    const std::string lowerFolder = rt::LowerCase(folder);
    for (const auto& [source, target] : ReadPendingRenamePairs()) {
        const size_t at = rt::LowerCase(source).find(lowerFolder);
        if (at != std::string::npos)
            pending.push_back(source.substr(at + folder.size()) + " -> " + target);
    }
    return pending;
}

// Takes the pending operations whose source lies below folder off again; other programs' stay.
inline void DropPendingRenamesBelow(const std::string& folder)
{
    const std::vector<TPendingRename> all = ReadPendingRenamePairs();
    std::vector<TPendingRename> kept;
    for (const TPendingRename& pending : all)
        if (rt::LowerCase(pending.first).find(rt::LowerCase(folder)) == std::string::npos)
            kept.push_back(pending);
    if (kept.size() != all.size())
        WritePendingRenamePairs(kept);
}
