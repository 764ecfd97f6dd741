// Settings and the call record.
#include "standins/nexoraapp/standin.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace nexoraapp {

namespace {

std::atomic<long> liveObjects{0};

std::string ToUtf8(const std::wstring& text)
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

} // namespace

std::wstring Setting(const wchar_t* variable, const wchar_t* valueName)
{
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(variable, nullptr, 0);
    if (length > 1) {
        std::vector<wchar_t> buffer(length);
        const DWORD got = GetEnvironmentVariableW(variable, buffer.data(), length);
        if (got > 0 && got < length)
            return std::wstring(buffer.data(), got);
    }
    // A variable that is there but empty turns the setting off: the registry is not read.
    if (GetLastError() != ERROR_ENVVAR_NOT_FOUND)
        return {};
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, valueName, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, valueName, RRF_RT_REG_SZ, nullptr,
                     buffer.data(), &bytes) != ERROR_SUCCESS)
        return {};
    return std::wstring(buffer.data());
}

std::wstring DataFolderSetting()
{
    return Setting(kDataFolderVariable, L"DataFolder");
}

std::wstring CallLogSetting()
{
    return Setting(kCallLogVariable, L"CallLog");
}

std::wstring RunningEventSetting()
{
    return Setting(kRunningEventVariable, L"RunningEvent");
}

void RecordCall(const std::wstring& call)
{
    const std::wstring log = CallLogSetting();
    if (log.empty())
        return;
    // One write per line on a file opened for appending: lines of several threads and processes
    // never mix.
    const HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = ToUtf8(call) + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

void ObjectCreated()
{
    ++liveObjects;
}

void ObjectDestroyed()
{
    --liveObjects;
}

long LiveObjects()
{
    return liveObjects;
}

} // namespace nexoraapp
