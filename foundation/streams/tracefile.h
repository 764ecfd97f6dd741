// The plain text file behind the installer log: lines appended to one file, flushed on request.
// Not locked: one writer at a time.
#pragma once

#include "runtime/files/textfile.h"

#include <string>

class TTraceFile {
public:
    // Opens FileName for adding when Append is set and the file exists; otherwise creates it,
    // emptying an existing file. Raises rt::EInOutError.
    TTraceFile(const std::string& FileName, bool Append);
    // Closes the file; a failure while closing is ignored.
    ~TTraceFile();
    TTraceFile(const TTraceFile&) = delete;
    TTraceFile& operator=(const TTraceFile&) = delete;

    // Writes Text and a line end; with Flush the buffered text goes to disk at once. Raises
    // rt::EInOutError.
    void WriteLine(const std::string& Text, bool Flush);
    void Flush();

    const std::string& FileName() const { return FileName_; }

private:
    rt::TTextFile File_;
    std::string FileName_;
};
