// The installer log of TInstallerInformation.
#include "installer/run/installerinformation.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/adminonly.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "installer/base/filerenamehelper.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/ownfiles.h"
#include "runtime/text/datetime.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <winternl.h>

#include <cstring>

namespace {

constexpr const char* kLogFileName = "NexoraInstaller.log";
// How long a log file held by another process is waited for before a numbered name is used.
constexpr DWORD kLogLockWaitMs = 2000;

rt::TSeam<TLogFileOpenHook> logFileOpenHook;

std::string TimeText(rt::TDateTime time)
{
    return rt::FormatDateTime("hh:nn:ss AM/PM", time);
}

// Writes all of Text at the file's current position.
bool WriteText(HANDLE File, const std::string& Text)
{
    DWORD written = 0;
    return WriteFile(File, Text.data(), static_cast<DWORD>(Text.size()), &written, nullptr) &&
           written == Text.size();
}

} // namespace

std::string OneLogLine(const std::string& Message)
{
    std::string line;
    line.reserve(Message.size());
    for (const char c : Message) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code >= 0x20 && code != 0x7F) {
            line += c;
            continue;
        }
        switch (c) {
        case '\r':
            line += "\\r";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\t':
            line += "\\t";
            break;
        default: {
            static const char digits[] = "0123456789ABCDEF";
            line += "\\x";
            line += digits[code >> 4];
            line += digits[code & 0x0F];
        }
        }
    }
    return line;
}

namespace {

// How many names (hard links) the open file has; 0 when it cannot be read.
DWORD NameCount(HANDLE File)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(File, &info) ? info.nNumberOfLinks : 0;
}

bool IsChangeableOnlyByTrustedAccounts(HANDLE File)
{
    std::vector<BYTE> account = RunningAccount();
    return !account.empty() && IsChangeableOnlyByAccountOrAdministrators(File, account.data());
}

// Makes the file Leaf new in the folder Folder holds, with Rights, opened for writing and shared
// for reading only; an empty handle when it cannot. Named relative to the folder's handle, the file
// lands in that very folder, whatever its name leads to by now.
rt::TKernelHandle MakeNewFileIn(HANDLE Folder, const std::wstring& Leaf,
                                SECURITY_ATTRIBUTES& Rights)
{
    using TCreateFile = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                         PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    const auto createFile = reinterpret_cast<TCreateFile>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    if (createFile == nullptr || Leaf.empty() || Leaf.find(L'\\') != std::wstring::npos)
        return {};
    UNICODE_STRING name{};
    name.Buffer = const_cast<wchar_t*>(Leaf.c_str());
    name.Length = static_cast<USHORT>(Leaf.size() * sizeof(wchar_t));
    name.MaximumLength = name.Length;
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, Folder,
                               Rights.lpSecurityDescriptor);
    IO_STATUS_BLOCK io{};
    HANDLE file = nullptr;
    const NTSTATUS status =
        createFile(&file, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, nullptr,
                   FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ, FILE_CREATE,
                   FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT,
                   nullptr, 0);
    return rt::TKernelHandle(status >= 0 ? file : nullptr);
}

} // namespace

TLogFileOpenHook SetLogFileOpenHook(TLogFileOpenHook Hook)
{
    return logFileOpenHook.Set(std::move(Hook));
}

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
    // A run that refused its folder reads no version record there: the banner says so in place of
    // the values.
    if (RunningModuleRecordUnread()) {
        Log("Current application version is not read: the program's folder was refused");
        return;
    }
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
    const std::string line = rt::Format("%s: %s", {TimeText(rt::Now()), OneLogLine(Message)});
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    WriteLogLine(line);
}

void TInstallerInformation::LogText(const std::string& Text)
{
    const std::string line = rt::Format("%s: %s", {TimeText(rt::Now()), Text});
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    WriteLogLine(line);
}

void TInstallerInformation::WriteLogLine(const std::string& Line)
{
    LogLines_.Add(Line);
    WriteWaitingLogLines();
}

void TInstallerInformation::WriteWaitingLogLines()
{
    if (!LogFolderKnown_ || !LogEnabled_)
        return;
    if (!LogFile_) {
        if (const TLogFileOpenHook hook = logFileOpenHook.Get())
            hook(LogFolder_);
        if (!rt::DirectoryExists(LogFolder_))
            return;
        std::string name;
        const TLogOpening opening = OpenLogFile(name);
        switch (opening) {
        case TLogOpening::Opened:
            break;
        case TLogOpening::NotYet:
            return;
        case TLogOpening::NotWhereNamed:
        case TLogOpening::MoreThanOneName:
        case TLogOpening::NoNameMade: {
            // Nothing is written there: the lines wait for the log beside the program, which at
            // the end of the run takes them at once.
            const std::string refused = LogFolder_;
            LogFolderKnown_ = false;
            LogFolder_.clear();
            const char* why =
                opening == TLogOpening::MoreThanOneName
                    ? "%s: The log file has other names as well (hard links), nothing was written "
                      "to it: %s"
                : opening == TLogOpening::NotWhereNamed
                    ? "%s: The log file does not lie where it is named, nothing was written to "
                      "it: %s"
                    : "%s: No log file could be made under any of its names, nothing was written "
                      "there: %s";
            LogLines_.Add(rt::Format(why, {TimeText(rt::Now()), OneLogLine(name)}));
            if (!Destroying_ || !WriteLogBesideProgram)
                return;
            if (LogBesideProgram() && !rt::SameText(LogFolder_, refused)) {
                WriteWaitingLogLines();
            } else {
                LogFolderKnown_ = false;
                LogFolder_.clear();
            }
            return;
        }
        }
    }
    int written = 0;
    while (written < LogLines_.Count() &&
           WriteText(LogFile_.Get(), LogLines_.Strings(written) + "\r\n"))
        ++written;
    if (written == LogLines_.Count()) {
        LogLines_.Clear();
        return;
    }
    // A failed write closes the file: the lines stay in memory for a later attempt.
    CloseLogFile();
}

TInstallerInformation::TLogOpening TInstallerInformation::OpenLogFile(std::string& Name)
{
    Name = LogFolder_ + kLogFileName;
    // Opened as itself (a link at the name is not followed) and written only where its name says:
    // a folder swapped for a link on the way would lead the lines elsewhere.
    const auto openExisting = [](const std::string& name) {
        return rt::TKernelHandle(CreateFileW(
            rt::AnsiToWide(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    };
    rt::TKernelHandle file = openExisting(Name);
    DWORD error = file ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_PATH_NOT_FOUND)
        return TLogOpening::NotYet;
    // In a folder others may change, a file found at the name is the log's only when it is its
    // alone; another's (or a link) leaves the name to it, and the log takes a numbered one.
    if (file && LogFolderUntrusted_ &&
        (!IsWhereNamed(file.Get(), rt::AnsiToWide(Name)) || NameCount(file.Get()) != 1 ||
         !IsChangeableOnlyByTrustedAccounts(file.Get()))) {
        file.Reset();
        error = ERROR_FILE_NOT_FOUND;
    }
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
        // Held by another process.
        if (!Destroying_ && LogLockWait_ < kLogLockWaitMs) {
            const DWORD now = GetTickCount();
            if (LogLockFirstTick_ == 0)
                LogLockFirstTick_ = now;
            LogLockWait_ = now - LogLockFirstTick_;
            return TLogOpening::NotYet;
        }
    }
    const bool made = !file;
    if (made) {
        // Made new, the run's own from its first byte (rights given at creation, none taken from
        // the folder), and written through the handle that made it: a file found again by name
        // could be another's by then. It is made relative to its folder's handle, opened as
        // itself and checked to lie where named, and then checked where named itself (a folder
        // moved meanwhile shows there). The folder is opened for its attributes only, sharing
        // everything, which no holder of it can refuse whatever its own sharing: an open for
        // listing, or one without delete sharing, any account that can read the folder could
        // refuse, and the log would be lost.
        const std::wstring folder = rt::AnsiToWide(rt::ExcludeTrailingBackslash(LogFolder_));
        const rt::TKernelHandle held(CreateFileW(
            folder.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!held)
            return TLogOpening::NotYet;
        if (!IsWhereNamed(held.Get(), folder))
            return TLogOpening::NotWhereNamed;
        TOwnFileRights rights;
        if (!rights.Attributes())
            return TLogOpening::NotYet;
        // The log's name first (taken by another, it is refused like any other), then the
        // numbered ones: a name counts as free only when the file is made there, so one that
        // reads as free but cannot be made (a link to nothing, a file pending its deletion) gives
        // the next.
        const std::string madeName =
            MakeNumberedName(Name, [&](const std::string& candidate) -> DWORD {
                file = MakeNewFileIn(held.Get(), rt::AnsiToWide(rt::ExtractFileName(candidate)),
                                     *rights.Attributes());
                return file ? 0 : ERROR_CANNOT_MAKE;
            });
        if (madeName.empty())
            return TLogOpening::NoNameMade;
        Name = madeName;
    }
    // A file found at the name is left as it was when it lies elsewhere, or when it has another
    // name as well: a hard link would hand the lines to a file anywhere on the volume. One made
    // here has the run's rights already.
    if (!IsWhereNamed(file.Get(), rt::AnsiToWide(Name)) ||
        (!made && LogFolderUntrusted_ && !IsChangeableOnlyByTrustedAccounts(file.Get())))
        return TLogOpening::NotWhereNamed;
    if (NameCount(file.Get()) != 1)
        return TLogOpening::MoreThanOneName;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_END))
        return TLogOpening::NotYet;
    LogFile_ = std::move(file);
    LogFileName_ = Name;
    // A delete left over from an earlier run must not take this log away at the next restart.
    ClearPendingFileOperations(Name);
    return TLogOpening::Opened;
}

void TInstallerInformation::CloseLogFile()
{
    LogFile_.Reset();
    LogFileName_.clear();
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

bool TInstallerInformation::LogBesideProgram()
{
    // A run that refused its own folder writes nothing there.
    if (OwnFilesRefused())
        return false;
    // The folder by where it really lies (the checked run names it so already): a log named
    // through a link on its way would not lie where its name says, and stay unwritten.
    std::string folder = rt::ExtractFilePath(GetProgramFileNameLong(true));
    if (folder.empty() || !rt::DirectoryExists(folder))
        return false;
    const rt::TKernelHandle handle(
        CreateFileW(rt::AnsiToWide(folder).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::string final;
    if (handle && TryAnsiPath(PlainFinalPath(FinalPathOfHandle(handle.Get())), final) &&
        !final.empty())
        folder = final;
    LogFolder_ = rt::IncludeTrailingPathDelimiter(folder);
    LogFolderKnown_ = true;
    return true;
}

void TInstallerInformation::LogIntoTemporaryFolder(const std::wstring& Refused)
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    WriteLogBesideProgram = false;
    CloseLogFile();
    LogFolderKnown_ = false;
    LogFolder_.clear();
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return;
    // Both by where they really lie: a temporary folder named through a link is written by its
    // final path, and one that lies in the refused folder is not written at all.
    const auto finalPath = [](const std::wstring& Path) {
        const rt::TKernelHandle handle(
            CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return handle ? FinalPathOfHandle(handle.Get()) : std::wstring();
    };
    const std::wstring folder = finalPath(temp);
    std::wstring refused = finalPath(Refused);
    if (refused.empty())
        refused = ExtendedPathName(Refused);
    if (folder.empty() || refused.empty())
        return;
    const std::wstring below = refused + L"\\";
    if (_wcsicmp(folder.c_str(), refused.c_str()) == 0 ||
        _wcsnicmp(folder.c_str(), below.c_str(), below.size()) == 0)
        return;
    std::string ansi;
    if (!TryAnsiPath(PlainFinalPath(folder), ansi) || !LogFitsIn(ansi))
        return;
    LogFolder_ = rt::IncludeTrailingPathDelimiter(ansi);
    LogFolderKnown_ = true;
    LogFolderUntrusted_ = true;
    WriteWaitingLogLines();
}

void TInstallerInformation::LogIntoInstallationFolder(const std::string& Folder)
{
    const std::string folder = rt::IncludeTrailingPathDelimiter(Folder);
    if (Folder.empty() || !LogFitsIn(folder))
        return;
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    CloseLogFile();
    LogFolder_ = folder;
    LogFolderKnown_ = true;
    WriteWaitingLogLines();
}

void TInstallerInformation::TakeLogBackFrom(const std::string& Folder)
{
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    if (!LogFolderKnown_ || !rt::SameText(rt::IncludeTrailingPathDelimiter(LogFolder_),
                                          rt::IncludeTrailingPathDelimiter(Folder)))
        return;
    std::string deleted;
    if (LogFile_) {
        // Read through the handle the lines were written through.
        std::string text;
        bool read = false;
        LARGE_INTEGER start{};
        if (SetFilePointerEx(LogFile_.Get(), start, nullptr, FILE_BEGIN)) {
            char buffer[4096];
            DWORD count = 0;
            while ((read = ReadFile(LogFile_.Get(), buffer, sizeof(buffer), &count, nullptr)) &&
                   count > 0)
                text.append(buffer, count);
        }
        // Written again as one line, the text gets back the line end it had.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            text.resize(text.size() - 2);
        if (read) {
            if (!text.empty())
                LogLines_.Insert(0, text);
            deleted = LogFileName_;
        }
        CloseLogFile();
    }
    LogFolderKnown_ = false;
    LogFolder_.clear();
    if (!deleted.empty())
        DeleteFileWhereNamed(deleted);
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
    return LogFile_ ? LogFileName_ : std::string();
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
