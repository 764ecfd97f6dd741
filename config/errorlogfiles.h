// The folder of silent error-log files ("ErrorLog*.err") that the error manager writes after a
// fatal error and that uninstallation removes. The folder is the branding's NexoraErrorLogFolder,
// in which "%localappdata%" stands for the user's local application-data folder. Every failure
// here is ignored: the files are a help for support, never a reason to stop.
#pragma once

#include "runtime/lists/stringlist.h"

#include <string>

// With a trailing backslash; empty when the branding names no folder or the local
// application-data folder is unknown.
std::string GetErrorLogFolder();
// Appends the full path of every file of the folder matching "ErrorLog*.err" (any attributes);
// false when there is no folder or no such file.
bool ListErrorLogFiles(rt::TStrings& List);
void DeleteErrorLogFiles();
// Removes the folder and its empty parents up to the local application-data folder (a folder not
// yet empty goes at the next restart), when the folder lies below it.
void RemoveEmptyErrorLogFolders();
