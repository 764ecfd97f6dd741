#include "runtime/files/textfile.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>

namespace rt {

namespace {

constexpr size_t BufferSize = 4096;

constexpr int ErrorDiskFull = 101;
constexpr int ErrorNotAssigned = 102;
constexpr int ErrorNotOpen = 103;
constexpr int ErrorNotOpenForInput = 104;
constexpr int ErrorNotOpenForOutput = 105;

[[noreturn]] void RaiseInOutError(int code)
{
    const char* text = nullptr;
    switch (code) {
    case 2:
        text = "File not found";
        break;
    case 3:
        text = "Invalid filename";
        break;
    case 4:
        text = "Too many open files";
        break;
    case 5:
        text = "File access denied";
        break;
    case 100:
        text = "Read beyond end of file";
        break;
    case ErrorDiskFull:
        text = "Disk full";
        break;
    case 106:
        text = "Invalid numeric input";
        break;
    }
    throw EInOutError(text ? text : "I/O error " + std::to_string(code), code);
}

[[noreturn]] void RaiseLastError()
{
    RaiseInOutError(static_cast<int>(GetLastError()));
}

}  // namespace

TTextFile::~TTextFile()
{
    if (mode_ == Mode::Output) {
        try {
            WriteBuffer();
        } catch (const EInOutError&) {
            // Nothing can report it here; the file is closed all the same.
        }
    }
    ReleaseHandle();
}

void TTextFile::AssignFile(const std::string& fileName)
{
    if (IsOpen())
        CloseFile();
    fileName_ = fileName;
    assigned_ = true;
}

void TTextFile::Open(DWORD access, DWORD disposition, Mode mode)
{
    if (!assigned_)
        RaiseInOutError(ErrorNotAssigned);
    if (IsOpen())
        CloseFile();
    // Others may read the file while it is open, e.g. a log being watched.
    handle_.Reset(CreateFileA(fileName_.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle_)
        RaiseLastError();
    mode_ = mode;
    buffer_.clear();
    readPosition_ = 0;
}

void TTextFile::Rewrite()
{
    Open(GENERIC_WRITE, CREATE_ALWAYS, Mode::Output);
}

void TTextFile::Append()
{
    Open(GENERIC_WRITE, OPEN_EXISTING, Mode::Output);
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handle_.Get(), zero, nullptr, FILE_END)) {
        const DWORD error = GetLastError();
        ReleaseHandle();
        RaiseInOutError(static_cast<int>(error));
    }
}

void TTextFile::Reset()
{
    Open(GENERIC_READ, OPEN_EXISTING, Mode::Input);
}

void TTextFile::CheckOutput() const
{
    if (mode_ == Mode::Closed)
        RaiseInOutError(ErrorNotOpen);
    if (mode_ != Mode::Output)
        RaiseInOutError(ErrorNotOpenForOutput);
}

void TTextFile::CheckInput() const
{
    if (mode_ == Mode::Closed)
        RaiseInOutError(ErrorNotOpen);
    if (mode_ != Mode::Input)
        RaiseInOutError(ErrorNotOpenForInput);
}

void TTextFile::Write(std::string_view text)
{
    CheckOutput();
    buffer_.append(text);
    if (buffer_.size() >= BufferSize)
        WriteBuffer();
}

void TTextFile::WriteLn(std::string_view text)
{
    CheckOutput();
    buffer_.append(text);
    buffer_.append("\r\n");
    if (buffer_.size() >= BufferSize)
        WriteBuffer();
}

void TTextFile::WriteBuffer()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(buffer_.size() - done, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(handle_.Get(), buffer_.data() + done, chunk, &written, nullptr)) {
            const DWORD error = GetLastError();
            buffer_.erase(0, done);
            RaiseInOutError(static_cast<int>(error));
        }
        if (written == 0) {
            buffer_.erase(0, done);
            RaiseInOutError(ErrorDiskFull);
        }
        done += written;
    }
    buffer_.clear();
}

bool TTextFile::FillBuffer()
{
    if (readPosition_ < buffer_.size())
        return true;
    buffer_.resize(BufferSize);
    DWORD read = 0;
    if (!ReadFile(handle_.Get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &read,
                  nullptr)) {
        const DWORD error = GetLastError();
        buffer_.clear();
        readPosition_ = 0;
        RaiseInOutError(static_cast<int>(error));
    }
    buffer_.resize(read);
    readPosition_ = 0;
    return read > 0;
}

std::string TTextFile::ReadLn()
{
    CheckInput();
    std::string line;
    while (FillBuffer()) {
        const size_t end = buffer_.find_first_of("\r\n", readPosition_);
        if (end == std::string::npos) {
            line.append(buffer_, readPosition_, std::string::npos);
            readPosition_ = buffer_.size();
            continue;
        }
        line.append(buffer_, readPosition_, end - readPosition_);
        readPosition_ = end + 1;
        if (buffer_[end] == '\r' && FillBuffer() && buffer_[readPosition_] == '\n')
            ++readPosition_;
        break;
    }
    return line;
}

bool TTextFile::Eof()
{
    CheckInput();
    return !FillBuffer();
}

void TTextFile::Flush()
{
    CheckOutput();
    WriteBuffer();
}

void TTextFile::CloseFile()
{
    if (mode_ == Mode::Closed)
        RaiseInOutError(ErrorNotOpen);
    const auto released = rt::ScopeExit([this] { ReleaseHandle(); });
    if (mode_ == Mode::Output)
        WriteBuffer();
}

void TTextFile::ReleaseHandle()
{
    handle_.Reset();
    mode_ = Mode::Closed;
    buffer_.clear();
    readPosition_ = 0;
}

}  // namespace rt
