// Moves and deletions put off until the next restart: a file in use is never a hard failure of
// the installer. Every one of them goes through PutOffToRestart, which names only what the restart
// rule allows. The NT family keeps them as the system's delayed moves; the 9x family reads
// "[rename]" of WININIT.INI at start-up.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"

#include "foundation/system/sysinfo.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"

namespace {

rt::TSeam<std::optional<std::string>> windowsFolderOverride;

using TFileHandle = rt::TKernelHandle;

// Read and written here rather than through the streams so that the error raised is the one of
// the failing call.
void LoadLines(const std::string& fileName, rt::TStrings& lines)
{
    TFileHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw EOnRebootError::CreateLastError();
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    for (;;) {
        if (!ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr))
            throw EOnRebootError::CreateLastError();
        if (read == 0)
            break;
        text.append(buffer, read);
    }
    lines.SetText(text);
}

void SaveLines(const std::string& fileName, const rt::TStrings& lines)
{
    TFileHandle file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw EOnRebootError::CreateLastError();
    const std::string text = lines.Text();
    DWORD written = 0;
    if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size())
        throw EOnRebootError::CreateLastError();
}

// WININIT.INI wants 8.3 names. A name the system gives no short form for (a target that does not
// exist yet) is written as given rather than dropped.
std::string ShortNameOrGiven(const std::string& name)
{
    const std::string shortName = GetShortPathNameStr(name);
    return shortName.empty() ? name : shortName;
}

void AddWinInitRename(const std::string& source, const std::string& target)
{
    const std::string fileName = GetWindowsFolderForFileTools() + "WININIT.INI";
    try {
        rt::TStringList lines;
        if (rt::FileExists(fileName))
            LoadLines(fileName, lines);
        const std::string line = (target.empty() ? std::string("NUL") : ShortNameOrGiven(target)) +
                                 "=" + ShortNameOrGiven(source);
        const int section = lines.IndexOf("[rename]");
        if (section < 0) {
            lines.Add("");
            lines.Add("[rename]");
            lines.Add(line);
        } else {
            int at = section + 1;
            while (at < lines.Count() && !lines.Strings(at).empty())
                ++at;
            lines.Insert(at, line);
        }
        SaveLines(fileName, lines);
    } catch (const EOnRebootError&) {
        throw;
    } catch (const rt::Exception&) {
        // Only a file that cannot be read or written is reported; the rest is best effort.
    }
}

void ScheduleOnReboot(const std::string& source, const std::string& target, bool replaceExisting)
{
    if (!PutOffToRestart(rt::AnsiToWide(source),
                         target.empty() ? std::wstring() : rt::AnsiToWide(target),
                         replaceExisting))
        throw EOnRebootError::CreateLastError();
}

} // namespace

bool PutOffToRestart(const std::wstring& Source, const std::wstring& Target, bool ReplaceExisting)
{
    const std::vector<std::wstring> folders = RestartInstallationFolders();
    // Named by where it really is, as checked; "" when the rule refuses it.
    const auto allowed = [&folders](const std::wstring& path) {
        return MayPutOffToRestart(path, folders) ? LinkFreeFinalPath(path) : std::wstring();
    };
    const std::wstring from = allowed(Source);
    const std::wstring to = Target.empty() ? std::wstring() : allowed(Target);
    if (from.empty() || (!Target.empty() && to.empty())) {
        LogRestartRefusal(from.empty() ? Source : Target);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (IsWindows9xFamily()) {
        std::string source, target;
        if (!TryAnsiPath(PlainFinalPath(from), source) ||
            (!to.empty() && !TryAnsiPath(PlainFinalPath(to), target))) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        try {
            AddWinInitRename(source, target);
        } catch (const EOnRebootError& error) {
            SetLastError(error.ErrorCode());
            return false;
        }
        return true;
    }
    DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT;
    if (ReplaceExisting)
        flags |= MOVEFILE_REPLACE_EXISTING;
    return MoveFileExW(from.c_str(), to.empty() ? nullptr : to.c_str(), flags) != FALSE;
}

std::string GetWindowsFolderForFileTools()
{
    if (const auto folder = windowsFolderOverride.Get())
        return *folder;
    return GetWindowsFolder();
}

std::optional<std::string> SetFileToolsWindowsFolderOverride(std::optional<std::string> folder)
{
    return windowsFolderOverride.Set(std::move(folder));
}

void MoveFileOnReboot(const std::string& Source, const std::string& Target, bool ReplaceExisting)
{
    ScheduleOnReboot(Source, Target, ReplaceExisting);
}

void DeleteFileOnReboot(const std::string& FileName)
{
    ScheduleOnReboot(FileName, {}, false);
}

bool TryDeleteFileOnReboot(const std::string& FileName)
{
    try {
        DeleteFileOnReboot(FileName);
        return true;
    } catch (const EOnRebootError&) {
        return false;
    }
}

bool DeleteFileNowOrOnReboot(const std::string& FileName)
{
    if (ForceDeleteFile(FileName) == 0)
        return true;
    DeleteFileOnReboot(FileName);
    return false;
}

bool TryDeleteFileNowOrOnReboot(const std::string& FileName)
{
    try {
        DeleteFileNowOrOnReboot(FileName);
        return true;
    } catch (const EOnRebootError&) {
        return false;
    }
}
