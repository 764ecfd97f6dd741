// The installer log of TInstallerInformation.
#include "installer/run/installerinformation.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "foundation/streams/tracefile.h"
#include "installer/base/filerenamehelper.h"
#include "installer/run/installerenvironment.h"
#include "runtime/text/datetime.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <cstring>

namespace {

constexpr const char* kLogFileName = "NexoraInstaller.log";
// How long a log file held by another process is waited for before a numbered name is used.
constexpr DWORD kLogLockWaitMs = 2000;

std::string TimeText(rt::TDateTime time)
{
    return rt::FormatDateTime("hh:nn:ss AM/PM", time);
}

} // namespace

void TInstallerInformation::StartLog()
{
    {
        const std::lock_guard<std::recursive_mutex> guard(logLock_);
        LogLockWait_ = 0;
        LogLockFirstTick_ = 0;
        SYSTEMTIME now;
        GetLocalTime(&now);
        const std::string date =
            rt::Format("%.4d/%.2d/%.2d", {static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
                                          static_cast<int>(now.wDay)});
        LogLines_.Add(rt::Format("\r\n############################\r\n# Date: %s\r\n# Time: "
                                 "%s\r\n############################",
                                 {date, TimeText(rt::Now())}));
    }
    std::string application;
    try {
        application = InstallerBranding().GetResourceString("SShortApplicationName");
    } catch (...) {
        // No branding yet: the banner names no application.
    }
    Log(rt::Format("Log started for application: %s", {application}));
    Log(rt::Format("Current installer executable path: %s", {GetProgramFileNameLong(true)}));
    std::string version, build, edition, language;
    try {
        const TVeltraneVersionInfo* info = VeltraneVersionInfo();
        std::unique_ptr<TVeltraneVersionInfo> own;
        if (!info)
            info = (own = std::make_unique<TVeltraneVersionInfo>()).get();
        version = info->VersionText;
        build = info->BuildNumber;
        edition = info->ProductCode;
        language = info->LanguageCode;
    } catch (...) {
        // No version block: the banner shows empty fields.
    }
    Log(rt::Format("Current application version is: %s - Build number: %s - Edition: %s - "
                   "Language: %s",
                   {version, build, edition, language}));
}

bool TInstallerInformation::LogFitsIn(const std::string& Folder)
{
    return rt::IncludeTrailingPathDelimiter(Folder).size() + std::strlen(kLogFileName) < MAX_PATH;
}

void TInstallerInformation::EnableLog()
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    LogEnabled_ = true;
}

void TInstallerInformation::Log(const std::string& Message)
{
    const std::string line = rt::Format("%s: %s", {TimeText(rt::Now()), Message});
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    WriteLogLine(line);
}

void TInstallerInformation::WriteLogLine(const std::string& Line)
{
    if (!LogFolderKnown_ || !LogEnabled_ || !rt::DirectoryExists(LogFolder_)) {
        LogLines_.Add(Line);
        return;
    }
    if (!LogFile_) {
        if (!OpenLogFile()) {
            LogLines_.Add(Line);
            return;
        }
        try {
            for (int i = 0; i < LogLines_.Count(); ++i)
                LogFile_->WriteLine(LogLines_.Strings(i), true);
        } catch (const rt::EInOutError&) {
            CloseLogFile();
            LogLines_.Add(Line);
            return;
        }
        LogLines_.Clear();
    }
    try {
        LogFile_->WriteLine(Line, true);
    } catch (const rt::EInOutError&) {
        LogLines_.Add(Line);
        CloseLogFile();
    }
}

bool TInstallerInformation::OpenLogFile()
{
    std::string name = LogFolder_ + kLogFileName;
    bool openedExisting = false;
    if (rt::FileExists(name)) {
        const rt::TKernelHandle existing(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                                     nullptr));
        if (existing) {
            openedExisting = true;
        } else if (Destroying_ || LogLockWait_ >= kLogLockWaitMs) {
            name = GetUniqueFileName(name);
        } else {
            const DWORD now = GetTickCount();
            if (LogLockFirstTick_ == 0)
                LogLockFirstTick_ = now;
            LogLockWait_ = now - LogLockFirstTick_;
            return false;
        }
    }
    if (!openedExisting) {
        const rt::TKernelHandle created(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                                    nullptr));
        if (!created)
            return false;
    }
    try {
        LogFile_ = std::make_unique<TTraceFile>(name, true);
    } catch (const rt::Exception&) {
        return false;
    }
    // A delete left over from an earlier run must not take this log away at the next restart.
    ClearPendingFileOperations(name);
    return true;
}

void TInstallerInformation::CloseLogFile()
{
    LogFile_.reset();
}

void TInstallerInformation::CloseLog()
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    Log("Log completed");
    LogEnabled_ = false;
    CloseLogFile();
}

void TInstallerInformation::RestartLog()
{
    StartLog();
    EnableLog();
}

void TInstallerInformation::TakeLogBackFrom(const std::string& Folder)
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    if (!LogFolderKnown_ || !rt::SameText(rt::IncludeTrailingPathDelimiter(LogFolder_),
                                          rt::IncludeTrailingPathDelimiter(Folder)))
        return;
    if (LogFile_) {
        const std::string name = LogFile_->FileName();
        CloseLogFile();
        std::string text;
        bool read = false;
        {
            const rt::TKernelHandle file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                     nullptr, OPEN_EXISTING, 0, nullptr));
            char buffer[4096];
            DWORD count = 0;
            while (file && (read = ReadFile(file.Get(), buffer, sizeof(buffer), &count, nullptr)) &&
                   count > 0)
                text.append(buffer, count);
        }
        // Written again as one line, the text gets back the line end it had.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        if (read) {
            if (!text.empty())
                LogLines_.Insert(0, text);
            DeleteFileA(name.c_str());
        }
    }
    LogFolderKnown_ = false;
    LogFolder_.clear();
}

std::vector<std::string> TInstallerInformation::PendingLogLines() const
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    std::vector<std::string> lines;
    for (int i = 0; i < LogLines_.Count(); ++i)
        lines.push_back(LogLines_.Strings(i));
    return lines;
}

bool TInstallerInformation::LogEnabled() const
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    return LogEnabled_;
}

bool TInstallerInformation::LogFolderKnown() const
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    return LogFolderKnown_;
}

std::string TInstallerInformation::LogFolder() const
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    return LogFolder_;
}

std::string TInstallerInformation::LogFileName() const
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    return LogFile_ ? LogFile_->FileName() : std::string();
}

namespace {

// Deletes the folder's installer logs. A held one goes at the next restart where the restart rule
// allows (in the installation folder; elsewhere the system would find the file by name then, when
// anything could stand in its place): elsewhere it stays, and the log says so.
void DeleteLogsIn(const std::string& Folder, bool UserFolder)
{
    if (Folder.empty() || !rt::DirectoryExists(Folder))
        return;
    rt::TStringList files;
    try {
        FindFiles(Folder, files, false, "*.log");
    } catch (...) {
        // An unreadable folder keeps its logs; deleting them is housekeeping.
        return;
    }
    for (int i = 0; i < files.Count(); ++i) {
        const std::string& path = files.Strings(i);
        const std::string name = rt::ExtractFileName(path);
        if (name.size() < 15 || !rt::SameText(name.substr(0, 15), "NexoraInstaller"))
            continue;
        if (!UserFolder) {
            (void)TryDeleteFileNowOrOnReboot(path); // best effort: old logs only
            continue;
        }
        // The user's folder: only where its name says, through a handle of the file itself.
        const DWORD error = DeleteFileAsItself(path);
        if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            continue;
        if (error == ERROR_CANT_RESOLVE_FILENAME) {
            LogNotWhereNamed(path);
            continue;
        }
        if (!TryDeleteFileOnReboot(path))
            InstallerInformation().Log(rt::Format("Installer log not deleted, in use: %s", {path}));
    }
}

} // namespace

void TInstallerInformation::DeleteInstallerLogs(const std::string& Folder)
{
    DeleteLogsIn(Folder, false);
}

void TInstallerInformation::DeleteUserFolderLogs()
{
    const std::string userFolder = GetApplicationUserDataFolder();
    DeleteLogsIn(userFolder, true);
    std::string defaultFolder;
    if (TApplicationCoreConfig* core = InstallerBranding().ApplicationCore())
        defaultFolder = core->DefaultNexoraUserFolder();
    if (rt::AnsiLowerCase(rt::ExcludeTrailingBackslash(defaultFolder)) !=
        rt::AnsiLowerCase(rt::ExcludeTrailingBackslash(userFolder)))
        DeleteLogsIn(defaultFolder, true);
}
