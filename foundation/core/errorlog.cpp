#include "foundation/core/errorlog.h"

#include "foundation/files/filetools.h"
#include "runtime/core/exceptionparts.h"
#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TErrorLog {
    std::mutex Lock;
    // Created with the first entry.
    std::unique_ptr<std::vector<std::string>> Entries;
    bool TraceLevelSet = false;
    int TraceLevel = 0;
};

TErrorLog& ErrorLog()
{
    // Never destroyed: components may still report errors while the process ends.
    static TErrorLog* log = new TErrorLog;
    return *log;
}

std::string FormatEntry(const std::string& error, const std::string& description)
{
    std::string entry = rt::Format("Error:\t%s\r\nTime:\t%s\r\nDescription:\t%s",
                                   {error, rt::DateTimeToStr(rt::Now()), description});
    const DWORD thread = GetCurrentThreadId();
    if (thread == rt::MainThreadID())
        entry += "\r\nThread:\tMainThread";
    else
        entry += rt::Format("\r\nThread:\t%d", {static_cast<int64_t>(thread)});
    return entry + "\r\n";
}

} // namespace

void InitErrorLogLock()
{
    ErrorLog();
}

void AddErrorLogEntry(const std::string& Error, const std::string& Description)
{
    std::string entry = FormatEntry(Error, Description);
    TErrorLog& log = ErrorLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    if (!log.Entries)
        log.Entries = std::make_unique<std::vector<std::string>>();
    log.Entries->push_back(std::move(entry));
}

void LogUnexpectedException(const std::string& Error, const std::exception* ExceptionObject)
{
    // Taken first: what runs below may change it.
    const DWORD lastError = GetLastError();
    rt::TExceptionParts text;
    if (ExceptionObject) {
        text = rt::ExceptionParts(*ExceptionObject);
    } else if (const std::exception_ptr current = std::current_exception()) {
        text = rt::ExceptionParts(current);
        if (!text.Known)
            text.ClassName = "Unknown exception";
    }
    AddErrorLogEntry(Error,
                     rt::Format("Unexpected exception\r\nClass Name:\t%s\r\nMessage:\t%s"
                                "\r\nLast Error:\t0x%.8x",
                                {text.ClassName, text.Message, static_cast<int64_t>(lastError)}));
}

void LogUnexpectedFault(const std::string& Error, unsigned long Code)
{
    const DWORD lastError = GetLastError();
    AddErrorLogEntry(Error,
                     rt::Format("Unexpected exception\r\nClass Name:\tStructured exception"
                                "\r\nMessage:\tException code 0x%.8x\r\nLast Error:\t0x%.8x",
                                {static_cast<int64_t>(Code), static_cast<int64_t>(lastError)}));
}

int GetErrorLogCount()
{
    TErrorLog& log = ErrorLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    return log.Entries ? static_cast<int>(log.Entries->size()) : 0;
}

int CopyErrorLog(rt::TStrings& List)
{
    TErrorLog& log = ErrorLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    if (!log.Entries)
        return 0;
    List.BeginUpdate();
    List.Clear();
    for (const std::string& entry : *log.Entries)
        List.Add(entry);
    List.EndUpdate();
    return static_cast<int>(log.Entries->size());
}

void SetErrorLogTraceLevel(int Level)
{
    TErrorLog& log = ErrorLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    log.TraceLevel = Level;
    log.TraceLevelSet = true;
}

bool GetErrorLogTraceLevel(int& Level)
{
    TErrorLog& log = ErrorLog();
    std::lock_guard<std::mutex> guard(log.Lock);
    if (log.TraceLevelSet)
        Level = log.TraceLevel;
    return log.TraceLevelSet;
}

std::string GetLocalAppDataFolder()
{
    try {
        std::string folder = GetShellFolderPath(sfLocalAppData, false);
        if (folder.empty())
            folder = GetShellFolderPath(sfAppData, false);
        return folder;
    } catch (const rt::Exception&) {
        // The error-log files are a convenience: no folder, no files.
        return {};
    }
}

std::string ExpandErrorLogFolder(const std::string& FolderText)
{
    if (FolderText.empty())
        return {};
    const std::string localAppData = GetLocalAppDataFolder();
    if (localAppData.empty())
        return {};
    return rt::IncludeTrailingBackslash(rt::StringReplace(
        FolderText, "%localappdata%", localAppData, rt::rfReplaceAll | rt::rfIgnoreCase));
}
