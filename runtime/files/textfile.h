// A buffered text file in the Pascal manner: assign a name, open it for reading (Reset), for
// writing from scratch (Rewrite) or for adding at the end (Append), then read or write lines.
// Every failure raises EInOutError with the Pascal I/O error code: Windows error codes for the
// opening and the transfers (2 file not found, 3 path not found, 5 access denied, 32 sharing
// violation, ...), 101 disk full, 102 no name assigned, 103 file not open, 104 not open for
// reading, 105 not open for writing.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace rt {

class TTextFile {
public:
    TTextFile() = default;
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    // Closes the file; what is still buffered is written, errors are ignored.
    ~TTextFile();

    // An open file is closed first.
    void AssignFile(const std::string& fileName);
    // Creates the file, emptying an existing one.
    void Rewrite();
    // Opens an existing file for writing at its end.
    void Append();
    // Opens an existing file for reading.
    void Reset();

    void Write(std::string_view text);
    // Writes the text and CR LF.
    void WriteLn(std::string_view text = {});
    // The next line without its end (CR LF, LF or CR); empty at the end of the file.
    std::string ReadLn();
    bool Eof();
    // Hands the buffered text to the system.
    void Flush();
    void CloseFile();

    const std::string& FileName() const { return fileName_; }
    bool IsOpen() const { return mode_ != Mode::Closed; }

private:
    enum class Mode { Closed, Input, Output };

    void Open(DWORD access, DWORD disposition, Mode mode);
    void CheckOutput() const;
    void CheckInput() const;
    void WriteBuffer();
    bool FillBuffer();
    void ReleaseHandle();

    std::string fileName_;
    bool assigned_ = false;
    Mode mode_ = Mode::Closed;
    TKernelHandle handle_;
    std::string buffer_;
    size_t readPosition_ = 0;
};

}  // namespace rt
