// Whether an MSXML document class can be created, and thin IStream helpers that turn failures
// into exceptions.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <functional>
#include <string>

namespace toolbarlib {

// 0 "XMLDocument", 1 "DOMDocument", 2 "DOMDocument26", 3 "DOMDocument30", 4 "DOMDocument40".
bool TryCreateMSXMLDocument(int kind);
// True at the first kind from firstKind up to 4 that can be created.
bool IsMSXMLAvailable(int firstKind);

// Each raises EOleSysError for a failing HRESULT.
int64_t GetIStreamSize(IStream* stream);
int32_t ReadIStream(IStream* stream, void* buffer, int32_t count);
// origin 0 from the beginning, 1 from the current position, anything else from the end.
int64_t SeekIStream(IStream* stream, int origin, int64_t offset);

// A new empty file made by CreateUniqueTempFile (prefix, extension), deleted again with the
// object; the constructor raises EGetTempFileError when no file can be made. Readers of outside
// XML load documents through such files.
class TTemporaryFile {
public:
    TTemporaryFile(const std::string& prefix, const std::string& extension);
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// Writes what next hands out in turns (false when it has no more) into the file, replacing it;
// raises EOSError when the file cannot be opened or written.
void WriteFileChunks(const std::string& fileName,
                     const std::function<bool(std::string& chunk)>& next);

} // namespace toolbarlib
