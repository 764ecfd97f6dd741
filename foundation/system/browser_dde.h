// The process-wide DDE client conversation of the browser code, and the shell start its pages
// open through (shared by its source files only).
#pragma once

#include <string>

// Ends the conversation and its DDE instance; the next use starts afresh.
void FreeBrowserDdeConversation();

// Starts the file through the shell, shown normally, with the verb (nullptr: the default) and the
// parameters (empty: none). The shell is asked not to show its error boxes: a page that cannot
// open must not stop a silent run at a dialog. True when it started.
bool ShellOpenQuietly(const char* verb, const std::string& file, const std::string& parameters);
