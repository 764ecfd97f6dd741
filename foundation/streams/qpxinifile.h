// An in-memory ini file read from a stream, with access to a section's raw lines.
#pragma once

#include "runtime/inifiles.h"
#include "runtime/stream.h"

#include <string>

class TQPXIniFile : public rt::TMemIniFile {
public:
    // The stream's text from its current position.
    explicit TQPXIniFile(rt::TStream& stream);

    // Replaces the list with the non-empty lines of the first section of that name (found without
    // case), in file order and with repeated names kept, up to the next line that begins with "[".
    // A missing section leaves the list empty.
    void ReadRawSection(const std::string& section, rt::TStrings& lines);
};
