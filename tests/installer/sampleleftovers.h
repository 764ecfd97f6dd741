// What an install of the sample setup package leaves on the machine when a test ends before its
// removal has finished, and the clean-up of the entries whose tests install the package. The
// product's record makes the next install a reinstall into the recorded folder, whatever folder
// it names, so one failed test would fail the tests of the entries after it: each of their tests
// starts without the record, the Add/Remove entry and the installation folder they name, and says
// what it removed. A failed test prints the installer's logs below its folder before that folder
// goes, so the test's output keeps the reason.
#pragma once

#include "tests/support.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace installertest {

// The sample branding's record (its HighLevelRegistryKeyPart and BrandingRegistryKeyPart), its
// documentation below the branding group's key (a removal keeps only its InstallID) and its
// Add/Remove Programs entry, all below HKEY_LOCAL_MACHINE.
inline constexpr const wchar_t* kSampleRecordKey = L"Software\\Quillfen\\QuillfenSearch";
inline constexpr const wchar_t* kSampleDocumentationKey = L"SOFTWARE\\Nexora2\\Quillfen";
inline constexpr const wchar_t* kSampleEntryKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuillfenSearch";

inline std::string Utf8Of(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// Calls visit(path) for every file below the folder, through the wide functions (a folder may be
// named with letters outside the code page).
inline void ForEachFileBelow(const std::wstring& folder,
                             const std::function<void(const std::wstring&)>& visit)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            visit(folder + L"\\" + name);
        else if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ForEachFileBelow(folder + L"\\" + name, visit);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Prints every log file below the folder (the installer's, the package's kept failure log), each
// under a line that names it.
inline void PrintLogsBelow(const std::wstring& folder)
{
    ForEachFileBelow(folder, [](const std::wstring& path) {
        if (path.size() < 4 || _wcsicmp(path.c_str() + path.size() - 4, L".log") != 0)
            return;
        std::string text;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD read = 0;
            while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
                text.append(buffer, read);
            CloseHandle(file);
        }
        std::printf("---- log of the failed test: %s\n%s%s---- end of %s\n", Utf8Of(path).c_str(),
                    text.c_str(), !text.empty() && text.back() != '\n' ? "\n" : "",
                    Utf8Of(path).c_str());
    });
    std::fflush(stdout);
}

inline void RemoveTreeWide(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                RemoveTreeWide(path);
            else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

inline std::wstring MachineText(const std::wstring& key, const wchar_t* name)
{
    wchar_t buffer[2048] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return {};
    return buffer;
}

inline bool MachineKeyExists(const std::wstring& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Runs the command line and waits for it (at most the time given); its exit code, or a text for a
// run that did not end.
inline std::string RunForLeftovers(std::wstring commandLine, DWORD timeoutMs)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return "it could not start: " + std::to_string(GetLastError());
    std::string result = "it did not end";
    if (WaitForSingleObject(info.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        result = "ended with " + std::to_string(code);
    } else {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return result;
}

inline bool FolderGoneWithin(const std::wstring& folder, DWORD timeoutMs)
{
    const DWORD started = GetTickCount();
    while (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - started > timeoutMs)
            return false;
        Sleep(100);
    }
    return true;
}

// Removes what an earlier install of the sample left and answers a line for each thing removed
// (none when nothing was there). An installation folder that the record or the Add/Remove entry
// names is removed by its own "uninst.exe /S" first, which also takes back the install's class
// registrations, shortcuts and startup entries; only a folder holding the package's marker counts
// (another folder is not the package's to remove). Whatever that removal left goes then: the
// record, the documentation's values but the InstallID (a finished removal keeps it too), the
// Add/Remove entry and the folder.
inline std::vector<std::string> RemoveSampleLeftovers()
{
    std::vector<std::string> removed;
    std::vector<std::wstring> folders;
    const auto folderNamed = [&](std::wstring folder) {
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'"'))
            folder.pop_back();
        if (!folder.empty() && folder.front() == L'"')
            folder.erase(0, 1);
        wchar_t product[64] = {};
        if (!folder.empty())
            GetPrivateProfileStringW(L"Package", L"Product", L"", product, 64,
                                     (folder + L"\\uninst.ini").c_str());
        if (_wcsicmp(product, L"QuillfenSearch") == 0 &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    folderNamed(MachineText(std::wstring(kSampleRecordKey) + L"\\Global", L"RootFolder"));
    std::wstring uninstaller = MachineText(kSampleEntryKey, L"UninstallString");
    if (const size_t cut = uninstaller.rfind(L'\\'); cut != std::wstring::npos)
        folderNamed(uninstaller.substr(0, cut));

    for (const std::wstring& folder : folders) {
        const std::wstring program = folder + L"\\uninst.exe";
        if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        // The removal's clean-up ends after uninst.exe: the folder goes a few seconds later.
        const std::string result = RunForLeftovers(L"\"" + program + L"\" /S", 120000);
        FolderGoneWithin(folder, 60000);
        removed.push_back("the installation in " + Utf8Of(folder) + " by its uninst.exe /S (" +
                          result + ")");
    }
    if (MachineKeyExists(kSampleRecordKey)) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSampleRecordKey);
        removed.push_back("the product's record HKLM\\" + Utf8Of(kSampleRecordKey));
    }
    HKEY documentation = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSampleDocumentationKey, 0, KEY_READ | KEY_SET_VALUE,
                      &documentation) == ERROR_SUCCESS) {
        std::vector<std::wstring> names;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumValueW(documentation, index, name, &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS)
                break;
            if (_wcsicmp(name, L"InstallID") != 0)
                names.emplace_back(name);
        }
        for (const std::wstring& value : names)
            RegDeleteValueW(documentation, value.c_str());
        RegCloseKey(documentation);
        if (!names.empty())
            removed.push_back("the product's documentation in HKLM\\" +
                              Utf8Of(kSampleDocumentationKey));
    }
    if (MachineKeyExists(kSampleEntryKey)) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSampleEntryKey);
        removed.push_back("the Add/Remove Programs entry HKLM\\" + Utf8Of(kSampleEntryKey));
    }
    for (const std::wstring& folder : folders) {
        if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        RemoveTreeWide(folder);
        removed.push_back("what stayed of the installation folder " + Utf8Of(folder) +
                          (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES
                               ? ""
                               : " (not all: something there is held)"));
    }
    return removed;
}

// The set-up of a test that installs the sample: removes what an earlier one left and says so in
// the test's output.
inline void StartWithoutSampleLeftovers()
{
    for (const std::string& line : RemoveSampleLeftovers())
        std::printf("note: removed what an earlier test left: %s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace installertest
