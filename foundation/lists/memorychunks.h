// A growable byte buffer made of chained blocks of committed memory. Data already appended never
// moves, and the blocks can be kept for the next use instead of being released.
#pragma once

#include <cstdint>

class TQPXChainedMemoryChunks {
public:
    TQPXChainedMemoryChunks();
    virtual ~TQPXChainedMemoryChunks();
    TQPXChainedMemoryChunks(const TQPXChainedMemoryChunks&) = delete;
    TQPXChainedMemoryChunks& operator=(const TQPXChainedMemoryChunks&) = delete;

    // Adds an empty chunk after the tail, large enough for minimumSize bytes; its whole size
    // (header included) is a multiple of the allocation granularity. Raises EOSError when the
    // memory cannot be had.
    void AddChunk(uint32_t minimumSize);
    // Copies count bytes behind the data held so far.
    void Append(const void* data, int32_t count);
    // Empties the buffer. Chunks stay (zeroed) while their capacities add up to less than
    // keepLimit bytes; the rest are released.
    void Reset(uint32_t keepLimit);
    // Releases every chunk.
    void Clear();
    // Copies all Size() bytes into one contiguous block.
    void CopyTo(void* destination) const;

    int32_t Size() const { return size_; }
    uint32_t Granularity() const { return granularity_; }

    // A chunk: this header, then its data area.
    struct TChunk {
        TChunk* Next;
        uint32_t Capacity; // bytes of data area
        uint32_t Used;
        uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
        const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    };
    const TChunk* Head() const { return head_; }
    const TChunk* Tail() const { return tail_; }

private:
    TChunk* head_ = nullptr;
    TChunk* tail_ = nullptr;
    int32_t size_ = 0;
    uint32_t granularity_;
};

// The buffer that escapers collect their output in.
class TQPXMemoryBuffer : public TQPXChainedMemoryChunks {};
