// The process-wide DDE client conversation of the browser code (shared by its source files only).
#pragma once

#include <string>

// Ends the conversation and its DDE instance; the next use starts afresh.
void FreeBrowserDdeConversation();
