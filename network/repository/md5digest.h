// The MD5 message digest (RFC 1321), computed by our own routine: repository files are checked
// against the digests their definition lists.
#pragma once

#include "runtime/streams/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using TMD5Digest = std::array<uint8_t, 16>;

class TMD5Context {
public:
    TMD5Context();
    void Update(const void* data, size_t size);
    TMD5Digest Final();

private:
    void Transform(const uint8_t* block);

    uint32_t state_[4];
    uint64_t length_ = 0; // bytes hashed so far
    uint8_t buffer_[64];
};

TMD5Digest MD5OfBuffer(const void* data, size_t size);
// The digest of the stream from its start to its end.
TMD5Digest MD5OfStream(rt::TStream& stream);
// The digest of a file's bytes, read with plain reads (others may read the file meanwhile).
// Raises rt::EOSError naming the operation when the file cannot be opened or read.
TMD5Digest MD5OfFile(const std::wstring& fileName);
// 32 lower-case hexadecimal digits.
std::string MD5ToHex(const TMD5Digest& digest);
