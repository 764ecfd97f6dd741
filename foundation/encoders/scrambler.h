// The library's own byte scrambler: every byte is rotated, mixed with MixByte, offset by a
// pseudo-random amount and moved to a pseudo-random place. The sequence comes from the
// process-wide generator of the runtime (rt::Random) seeded from the data's length alone, so
// unscrambling replays it. It keeps short texts from reading as plain text; it does not protect
// them.
#pragma once

#include "foundation/encoders/encoders.h"

#include <cstdint>

// Rotate the low 8 bits of value by count (modulo 8); higher bits stay as they are.
uint32_t RotateByteLeft(uint32_t value, uint32_t count);
uint32_t RotateByteRight(uint32_t value, uint32_t count);

// The scrambler's fixed parameters. Every program that reads data another one scrambled must
// use the same values, so they never change.
namespace ScramblerSettings {
inline constexpr uint8_t DefaultMixByte = 0xA7;
inline constexpr uint32_t RotationCount = 3;
inline constexpr int32_t AdditiveBound = 251; // offsets are drawn below this
// Seed = (size mod SeedModulus + 1) * SeedFactor, which stays in the positive 31-bit range.
inline constexpr uint32_t SeedModulus = 7919;
inline constexpr uint32_t SeedFactor = 271181;
} // namespace ScramblerSettings

class TIAEncryption : public TEncoder {
public:
    // Both read the whole source from its start and replace the target's content. The
    // process-wide generator's state is the same afterwards as before, also when a stream fails.
    bool Encode(rt::TStream& source, rt::TStream& target) override;
    bool Decode(rt::TStream& source, rt::TStream& target) override;

    // Scrambling and unscrambling the same data must use the same mix byte.
    uint8_t MixByte() const { return mixByte_; }
    void SetMixByte(uint8_t value) { mixByte_ = value; }
    // The read buffer size of Encode; it does not change the output.
    int32_t BlockSize() const { return blockSize_; }

private:
    int32_t blockSize_ = 2048;
    uint8_t mixByte_ = ScramblerSettings::DefaultMixByte;
};
