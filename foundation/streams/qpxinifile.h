// An in-memory ini file read from a stream, with access to a section's raw lines.
#pragma once

#include "runtime/files/inifiles.h"
#include "runtime/streams/stream.h"

#include "runtime/lists/stringlist.h"

#include <map>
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

// ReadRawSection for many sections of one unchanged file: the content is taken once and its
// lines indexed, instead of written out and searched line by line for every section.
class TQPXRawSectionReader {
public:
    explicit TQPXRawSectionReader(const TQPXIniFile& file);
    void Read(const std::string& section, rt::TStrings& lines) const;

private:
    struct TLineLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    rt::TStringList content_;
    // Each text (found without case, as the locale compares) and the first line that holds it.
    std::map<std::string, int, TLineLess> firstLine_;
};
