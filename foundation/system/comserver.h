// Whether a COM class's registered server file is there.
#pragma once

#include <string>

// The server file registered for the class exists (kinds: bit 0 in-process, bit 1 local, tried
// in that order). A local server's value may be a command line (a quoted program path, or a path
// followed by switches): its program counts. Value gets the last value read.
bool ComServerFileExists(const std::string& classID, int kinds, std::string* value = nullptr);
