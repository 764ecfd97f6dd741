// The process-wide in-memory error log, whose entries error reports include, and the pieces of
// the error-log file folder that need no branding. Unexpected errors that a component catches are
// added here; any thread may add and read entries.
//
// An entry is one text of several lines, each line ending with CR LF:
//   "Error:" TAB error, "Time:" TAB local time (short date, long time),
//   "Description:" TAB description, "Thread:" TAB "MainThread" or the thread id in decimal.
#pragma once

#include "runtime/lists/stringlist.h"

#include <exception>
#include <string>

// Makes the log's lock now; the program's start calls it before any other thread runs. Without
// it the lock is made on first use.
void InitErrorLogLock();
void AddErrorLogEntry(const std::string& Error, const std::string& Description);
// Adds an entry whose description names the exception's class, its message and the calling
// thread's last Windows error. Without an exception object, the exception being handled is used.
void LogUnexpectedException(const std::string& Error,
                            const std::exception* ExceptionObject = nullptr);
// The same entry for a structured exception, which carries no object to describe: the class is
// "Structured exception" and the message its code ("Exception code 0xC0000005").
void LogUnexpectedFault(const std::string& Error, unsigned long Code);
int GetErrorLogCount();
// Replaces List's content with the entries and returns their count; before the first entry List
// is left as it is and the result is 0.
int CopyErrorLog(rt::TStrings& List);

// The trace level of the error log, as the user configuration sets it at start-up.
void SetErrorLogTraceLevel(int Level);
// False while no level was set.
bool GetErrorLogTraceLevel(int& Level);

// The user's local application-data folder, else the user's application-data folder; empty when
// neither is known.
std::string GetLocalAppDataFolder();
// The error-log folder that a folder text names: every "%localappdata%" (any letter case)
// replaced by the local application-data folder, with a trailing backslash. Empty when the text
// or that folder is empty.
std::string ExpandErrorLogFolder(const std::string& FolderText);
