#include "foundation/lists/memorychunks.h"

#include "foundation/system/systools.h"
#include "runtime/core/exceptions.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <limits>

TQPXChainedMemoryChunks::TQPXChainedMemoryChunks() : granularity_(GetAllocationGranularity())
{
}

TQPXChainedMemoryChunks::~TQPXChainedMemoryChunks()
{
    Clear();
}

void TQPXChainedMemoryChunks::AddChunk(uint32_t minimumSize)
{
    const uint64_t needed = uint64_t(minimumSize) + sizeof(TChunk);
    const uint64_t whole = (needed + granularity_ - 1) / granularity_ * granularity_;
    void* memory = nullptr;
    if (whole <= std::numeric_limits<uint32_t>::max())
        memory = VirtualAlloc(nullptr, static_cast<SIZE_T>(whole), MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE);
    if (memory == nullptr) {
        if (whole > std::numeric_limits<uint32_t>::max())
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        rt::RaiseLastOSError("Allocating a memory chunk");
    }
    auto* chunk = static_cast<TChunk*>(memory);
    chunk->Capacity = static_cast<uint32_t>(whole - sizeof(TChunk));
    chunk->Used = 0;
    if (tail_ == nullptr) {
        chunk->Next = nullptr;
        head_ = chunk;
    } else {
        chunk->Next = tail_->Next;
        tail_->Next = chunk;
    }
    tail_ = chunk;
}

void TQPXChainedMemoryChunks::Append(const void* data, int32_t count)
{
    if (count <= 0)
        return;
    if (count > std::numeric_limits<int32_t>::max() - size_) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        rt::RaiseLastOSError("Appending to the memory chunks");
    }
    auto* source = static_cast<const uint8_t*>(data);
    uint32_t remaining = static_cast<uint32_t>(count);
    if (tail_ == nullptr)
        AddChunk(remaining);
    while (remaining > 0) {
        if (tail_->Used == tail_->Capacity) {
            if (tail_->Next != nullptr)
                tail_ = tail_->Next;
            else
                AddChunk(remaining);
            continue;
        }
        const uint32_t n = std::min(remaining, tail_->Capacity - tail_->Used);
        std::memcpy(tail_->Data() + tail_->Used, source, n);
        tail_->Used += n;
        size_ += static_cast<int32_t>(n);
        source += n;
        remaining -= n;
    }
}

void TQPXChainedMemoryChunks::Reset(uint32_t keepLimit)
{
    uint64_t total = 0;
    TChunk* lastKept = nullptr;
    TChunk* chunk = head_;
    while (chunk != nullptr) {
        total += chunk->Capacity;
        if (total >= keepLimit)
            break;
        std::memset(chunk->Data(), 0, chunk->Used);
        chunk->Used = 0;
        lastKept = chunk;
        chunk = chunk->Next;
    }
    while (chunk != nullptr) {
        TChunk* next = chunk->Next;
        VirtualFree(chunk, 0, MEM_RELEASE);
        chunk = next;
    }
    if (lastKept != nullptr)
        lastKept->Next = nullptr;
    else
        head_ = nullptr;
    tail_ = head_;
    size_ = 0;
}

void TQPXChainedMemoryChunks::Clear()
{
    Reset(0);
}

void TQPXChainedMemoryChunks::CopyTo(void* destination) const
{
    auto* target = static_cast<uint8_t*>(destination);
    uint32_t remaining = static_cast<uint32_t>(size_);
    for (const TChunk* chunk = head_; chunk != nullptr && remaining > 0; chunk = chunk->Next) {
        const uint32_t n = std::min(remaining, chunk->Used);
        std::memcpy(target, chunk->Data(), n);
        target += n;
        remaining -= n;
    }
}
