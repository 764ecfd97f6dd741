// Whether an MSXML document class can be created, and thin IStream helpers that turn failures
// into exceptions.
#pragma once

#include <objidl.h>

#include <cstdint>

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

} // namespace toolbarlib
