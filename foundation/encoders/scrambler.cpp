#include "foundation/encoders/scrambler.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"
#include "runtime/threads/threads.h"

#include <limits>
#include <vector>

static_assert(uint64_t(ScramblerSettings::SeedModulus) * ScramblerSettings::SeedFactor <=
                  uint64_t(std::numeric_limits<int32_t>::max()),
              "the seed must stay in the positive 31-bit range");

uint32_t RotateByteLeft(uint32_t value, uint32_t count)
{
    const uint32_t low = value & 0xFF;
    count %= 8;
    const uint32_t rotated = (low << count | low >> ((8 - count) % 8)) & 0xFF;
    return (value & ~0xFFu) | rotated;
}

uint32_t RotateByteRight(uint32_t value, uint32_t count)
{
    return RotateByteLeft(value, (8 - count % 8) % 8);
}

namespace {

// Where each byte goes and by how much it is offset, in the order of the source bytes.
struct TScrambleSequence {
    std::vector<int32_t> Positions;
    std::vector<uint8_t> Offsets;
};

// Scramblers on other threads must not interleave their draws while the shared generator
// holds one scrambler's seed.
rt::TCriticalSection& GeneratorLock()
{
    static rt::TCriticalSection lock;
    return lock;
}

// The draws depend on the length alone, so they are all made at once: the shared generator
// carries the scrambler's seed for as short a time as possible and never while a stream is read
// or written.
TScrambleSequence DrawSequence(int32_t size)
{
    TScrambleSequence sequence;
    sequence.Positions.resize(static_cast<size_t>(size));
    sequence.Offsets.resize(static_cast<size_t>(size));
    std::vector<bool> taken(static_cast<size_t>(size), false);

    rt::TLockGuard guard(GeneratorLock());
    struct TSeedRestorer {
        int32_t Saved = rt::RandSeed;
        ~TSeedRestorer() { rt::RandSeed = Saved; }
    } restorer;
    rt::RandSeed =
        static_cast<int32_t>((static_cast<uint32_t>(size) % ScramblerSettings::SeedModulus + 1) *
                             ScramblerSettings::SeedFactor);
    for (int32_t i = 0; i < size; ++i) {
        int32_t position;
        do
            position = rt::Random(size);
        while (taken[static_cast<size_t>(position)]);
        taken[static_cast<size_t>(position)] = true;
        sequence.Positions[static_cast<size_t>(i)] = position;
        sequence.Offsets[static_cast<size_t>(i)] =
            static_cast<uint8_t>(rt::Random(ScramblerSettings::AdditiveBound));
    }
    return sequence;
}

int32_t SourceSize(rt::TStream& source)
{
    const int64_t size = source.Size();
    if (size > std::numeric_limits<int32_t>::max())
        throw rt::EReadError("Stream read error");
    return static_cast<int32_t>(std::max<int64_t>(size, 0));
}

void ReplaceContent(rt::TStream& target, const std::vector<uint8_t>& bytes)
{
    target.SetSize(static_cast<int64_t>(bytes.size()));
    target.SetPosition(0);
    target.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

} // namespace

bool TIAEncryption::Encode(rt::TStream& source, rt::TStream& target)
{
    const int32_t size = SourceSize(source);
    const TScrambleSequence sequence = DrawSequence(size);
    std::vector<uint8_t> output(static_cast<size_t>(size));
    std::vector<uint8_t> block(static_cast<size_t>(std::max(blockSize_, 1)));
    source.SetPosition(0);
    for (int32_t done = 0; done < size;) {
        const int32_t count = std::min(size - done, static_cast<int32_t>(block.size()));
        source.ReadBuffer(block.data(), count);
        for (int32_t k = 0; k < count; ++k, ++done) {
            const uint32_t mixed =
                RotateByteRight(block[static_cast<size_t>(k)], ScramblerSettings::RotationCount) ^
                mixByte_;
            output[static_cast<size_t>(sequence.Positions[static_cast<size_t>(done)])] =
                static_cast<uint8_t>(mixed - sequence.Offsets[static_cast<size_t>(done)]);
        }
    }
    ReplaceContent(target, output);
    return true;
}

bool TIAEncryption::Decode(rt::TStream& source, rt::TStream& target)
{
    const int32_t size = SourceSize(source);
    const TScrambleSequence sequence = DrawSequence(size);
    std::vector<uint8_t> input(static_cast<size_t>(size));
    source.SetPosition(0);
    source.ReadBuffer(input.data(), size);
    std::vector<uint8_t> output(static_cast<size_t>(size));
    for (size_t i = 0; i < output.size(); ++i) {
        const uint32_t shifted =
            static_cast<uint8_t>(input[static_cast<size_t>(sequence.Positions[i])] +
                                 sequence.Offsets[i]) ^
            mixByte_;
        output[i] = static_cast<uint8_t>(RotateByteLeft(shifted, ScramblerSettings::RotationCount));
    }
    ReplaceContent(target, output);
    return true;
}
