#include "network/repository/md5digest.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/text/hextext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotateLeft(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

TMD5Context::TMD5Context() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{}
{
}

// One step of a round: a = b + ((a + f(b, c, d) + x + sine) <<< shift).
#define MD5_STEP(f, a, b, c, d, x, sine, shift)                                                    \
    a += f(b, c, d) + (x) + (sine);                                                                \
    a = RotateLeft(a, shift) + (b)

namespace {

// The four round functions.
inline uint32_t F(uint32_t b, uint32_t c, uint32_t d)
{
    return d ^ (b & (c ^ d)); // (b & c) | (~b & d)
}
inline uint32_t G(uint32_t b, uint32_t c, uint32_t d)
{
    return c ^ (d & (b ^ c)); // (d & b) | (~d & c)
}
inline uint32_t H(uint32_t b, uint32_t c, uint32_t d)
{
    return b ^ c ^ d;
}
inline uint32_t I(uint32_t b, uint32_t c, uint32_t d)
{
    return c ^ (b | ~d);
}

} // namespace

// The 64 steps written out, with the word order and shifts of RFC 1321: the compiler keeps the
// four words in registers, which a loop choosing its function and word per step does not allow.
void TMD5Context::Transform(const uint8_t* block)
{
    uint32_t x[16];
    std::memcpy(x, block, 64); // the words are little-endian, as x64 is
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

    MD5_STEP(F, a, b, c, d, x[0], kSines[0], 7);
    MD5_STEP(F, d, a, b, c, x[1], kSines[1], 12);
    MD5_STEP(F, c, d, a, b, x[2], kSines[2], 17);
    MD5_STEP(F, b, c, d, a, x[3], kSines[3], 22);
    MD5_STEP(F, a, b, c, d, x[4], kSines[4], 7);
    MD5_STEP(F, d, a, b, c, x[5], kSines[5], 12);
    MD5_STEP(F, c, d, a, b, x[6], kSines[6], 17);
    MD5_STEP(F, b, c, d, a, x[7], kSines[7], 22);
    MD5_STEP(F, a, b, c, d, x[8], kSines[8], 7);
    MD5_STEP(F, d, a, b, c, x[9], kSines[9], 12);
    MD5_STEP(F, c, d, a, b, x[10], kSines[10], 17);
    MD5_STEP(F, b, c, d, a, x[11], kSines[11], 22);
    MD5_STEP(F, a, b, c, d, x[12], kSines[12], 7);
    MD5_STEP(F, d, a, b, c, x[13], kSines[13], 12);
    MD5_STEP(F, c, d, a, b, x[14], kSines[14], 17);
    MD5_STEP(F, b, c, d, a, x[15], kSines[15], 22);

    MD5_STEP(G, a, b, c, d, x[1], kSines[16], 5);
    MD5_STEP(G, d, a, b, c, x[6], kSines[17], 9);
    MD5_STEP(G, c, d, a, b, x[11], kSines[18], 14);
    MD5_STEP(G, b, c, d, a, x[0], kSines[19], 20);
    MD5_STEP(G, a, b, c, d, x[5], kSines[20], 5);
    MD5_STEP(G, d, a, b, c, x[10], kSines[21], 9);
    MD5_STEP(G, c, d, a, b, x[15], kSines[22], 14);
    MD5_STEP(G, b, c, d, a, x[4], kSines[23], 20);
    MD5_STEP(G, a, b, c, d, x[9], kSines[24], 5);
    MD5_STEP(G, d, a, b, c, x[14], kSines[25], 9);
    MD5_STEP(G, c, d, a, b, x[3], kSines[26], 14);
    MD5_STEP(G, b, c, d, a, x[8], kSines[27], 20);
    MD5_STEP(G, a, b, c, d, x[13], kSines[28], 5);
    MD5_STEP(G, d, a, b, c, x[2], kSines[29], 9);
    MD5_STEP(G, c, d, a, b, x[7], kSines[30], 14);
    MD5_STEP(G, b, c, d, a, x[12], kSines[31], 20);

    MD5_STEP(H, a, b, c, d, x[5], kSines[32], 4);
    MD5_STEP(H, d, a, b, c, x[8], kSines[33], 11);
    MD5_STEP(H, c, d, a, b, x[11], kSines[34], 16);
    MD5_STEP(H, b, c, d, a, x[14], kSines[35], 23);
    MD5_STEP(H, a, b, c, d, x[1], kSines[36], 4);
    MD5_STEP(H, d, a, b, c, x[4], kSines[37], 11);
    MD5_STEP(H, c, d, a, b, x[7], kSines[38], 16);
    MD5_STEP(H, b, c, d, a, x[10], kSines[39], 23);
    MD5_STEP(H, a, b, c, d, x[13], kSines[40], 4);
    MD5_STEP(H, d, a, b, c, x[0], kSines[41], 11);
    MD5_STEP(H, c, d, a, b, x[3], kSines[42], 16);
    MD5_STEP(H, b, c, d, a, x[6], kSines[43], 23);
    MD5_STEP(H, a, b, c, d, x[9], kSines[44], 4);
    MD5_STEP(H, d, a, b, c, x[12], kSines[45], 11);
    MD5_STEP(H, c, d, a, b, x[15], kSines[46], 16);
    MD5_STEP(H, b, c, d, a, x[2], kSines[47], 23);

    MD5_STEP(I, a, b, c, d, x[0], kSines[48], 6);
    MD5_STEP(I, d, a, b, c, x[7], kSines[49], 10);
    MD5_STEP(I, c, d, a, b, x[14], kSines[50], 15);
    MD5_STEP(I, b, c, d, a, x[5], kSines[51], 21);
    MD5_STEP(I, a, b, c, d, x[12], kSines[52], 6);
    MD5_STEP(I, d, a, b, c, x[3], kSines[53], 10);
    MD5_STEP(I, c, d, a, b, x[10], kSines[54], 15);
    MD5_STEP(I, b, c, d, a, x[1], kSines[55], 21);
    MD5_STEP(I, a, b, c, d, x[8], kSines[56], 6);
    MD5_STEP(I, d, a, b, c, x[15], kSines[57], 10);
    MD5_STEP(I, c, d, a, b, x[6], kSines[58], 15);
    MD5_STEP(I, b, c, d, a, x[13], kSines[59], 21);
    MD5_STEP(I, a, b, c, d, x[4], kSines[60], 6);
    MD5_STEP(I, d, a, b, c, x[11], kSines[61], 10);
    MD5_STEP(I, c, d, a, b, x[2], kSines[62], 15);
    MD5_STEP(I, b, c, d, a, x[9], kSines[63], 21);

    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

#undef MD5_STEP

void TMD5Context::Update(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t used = static_cast<size_t>(length_ % 64);
    length_ += size;
    if (used != 0) {
        size_t take = std::min(size, 64 - used);
        std::memcpy(buffer_ + used, bytes, take);
        bytes += take;
        size -= take;
        if (used + take < 64)
            return;
        Transform(buffer_);
    }
    for (; size >= 64; bytes += 64, size -= 64)
        Transform(bytes);
    std::memcpy(buffer_, bytes, size);
}

TMD5Digest TMD5Context::Final()
{
    uint64_t bits = length_ * 8;
    uint8_t padding[72] = {0x80};
    size_t used = static_cast<size_t>(length_ % 64);
    Update(padding, used < 56 ? 56 - used : 120 - used);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(tail, 8);
    TMD5Digest digest;
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    return digest;
}

TMD5Digest MD5OfBuffer(const void* data, size_t size)
{
    TMD5Context context;
    context.Update(data, size);
    return context.Final();
}

TMD5Digest MD5OfStream(rt::TStream& stream)
{
    TMD5Context context;
    stream.SetPosition(0);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        int32_t read = stream.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (read <= 0)
            break;
        context.Update(buffer.data(), static_cast<size_t>(read));
    }
    return context.Final();
}

TMD5Digest MD5OfFile(const std::wstring& fileName)
{
    rt::TKernelHandle file(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        rt::RaiseLastOSError("Opening a file to digest");
    TMD5Context context;
    // Up to 256 KiB at a time stays in the cache between the read and the digest; a small file
    // gets a buffer of its own size, since making and zeroing the large one costs more than
    // digesting it.
    constexpr LONGLONG kChunk = 256 << 10;
    LARGE_INTEGER size{};
    const LONGLONG wanted =
        GetFileSizeEx(file.Get(), &size) ? std::min<LONGLONG>(size.QuadPart + 1, kChunk) : kChunk;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<LONGLONG>(wanted, 1)));
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), DWORD(buffer.size()), &read, nullptr))
            rt::RaiseLastOSError("Reading a file to digest");
        if (read == 0)
            break;
        context.Update(buffer.data(), read);
    }
    return context.Final();
}

std::string MD5ToHex(const TMD5Digest& digest)
{
    return rt::HexEncode(digest.data(), digest.size(), rt::THexCase::Lower);
}
