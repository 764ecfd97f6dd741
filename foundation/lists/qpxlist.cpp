// Memory of TQPXList: regions of reserved address space, committed and decommitted page by page,
// and the forwarding of the public operations to the list's state object.
#include "foundation/lists/qpxlist.h"

#include "foundation/lists/qpxliststate.h"
#include "foundation/system/systools.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

[[noreturn]] void RaiseAllocError(DWORD code, uint64_t bytes)
{
    if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY)
        throw rt::EOutOfMemory("Out of memory");
    const auto error = static_cast<int32_t>(code);
    if (code == ERROR_INVALID_ADDRESS)
        throw EQPXListVirtualAllocError("Error Invalid Address. Error #" + std::to_string(error) +
                                            ". Failed to alloc " + std::to_string(bytes) + " Bytes",
                                        error);
    throw EQPXListVirtualAllocError("Error #" + std::to_string(error), error);
}

// Reserves bytes of address space at the given address, or anywhere without one. The quiet
// attempt answers nullptr where the address is taken or memory is short; other errors raise.
std::byte* Reserve(void* at, uint64_t bytes, bool quiet)
{
    if (bytes > std::numeric_limits<SIZE_T>::max()) {
        if (quiet)
            return nullptr;
        throw rt::EOutOfMemory("Out of memory");
    }
    void* base = VirtualAlloc(at, static_cast<SIZE_T>(bytes), MEM_RESERVE, PAGE_READWRITE);
    if (base)
        return static_cast<std::byte*>(base);
    const DWORD code = GetLastError();
    if (quiet && (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY ||
                  code == ERROR_INVALID_ADDRESS))
        return nullptr;
    RaiseAllocError(code, bytes);
}

// Above this many records the capacity grows in steps of it instead of doubling.
constexpr int64_t kGrowthStep = 262144;

int32_t GrowthCapacity(int32_t count)
{
    int64_t capacity = int64_t(count) * 2;
    if (capacity > kGrowthStep)
        capacity = static_cast<int64_t>(RoundUp(uint64_t(count) + kGrowthStep, kGrowthStep));
    return static_cast<int32_t>(std::min<int64_t>(capacity, std::numeric_limits<int32_t>::max()));
}

} // namespace

TQPXSimpleRWSync::TQPXSimpleRWSync()
{
    InitializeCriticalSection(&section_);
}

TQPXSimpleRWSync::~TQPXSimpleRWSync()
{
    DeleteCriticalSection(&section_);
}

TQPXList::TQPXList(int32_t itemSize, TQPXListCompare compare, void* context, bool threadSafe)
    : threadSafe_(threadSafe), itemSize_(itemSize), compare_(compare), context_(context)
{
    if (itemSize <= 0)
        throw EQPXListException("Invalid item size: " + std::to_string(itemSize));
    if (threadSafe)
        state_ = std::make_unique<TQPXListStateThreadSafe>(*this);
    else
        state_ = std::make_unique<TQPXListStateNotThreadSafe>(*this);
}

TQPXList::~TQPXList()
{
    // The records are gone by now (the typed lists finalise their own); the pages follow.
    Clear();
    for (const TRegion& region : regions_)
        VirtualFree(region.base, 0, MEM_RELEASE);
}

// --- memory ---------------------------------------------------------------------------------

size_t TQPXList::BytesFor(int32_t count) const
{
    return static_cast<size_t>(count) * static_cast<size_t>(itemSize_);
}

bool TQPXList::ContainsAddress(const void* p) const
{
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto first = reinterpret_cast<uintptr_t>(items_);
    return items_ && address >= first && address < first + BytesFor(count_);
}

void TQPXList::UpdateCapacity()
{
    capacity_ = static_cast<int32_t>(std::min<uint64_t>(
        (reservedBytes_ - head_) / uint64_t(itemSize_), std::numeric_limits<int32_t>::max()));
}

std::byte* TQPXList::OpenFrontSlot(int32_t index)
{
    const auto size = static_cast<size_t>(itemSize_);
    if (head_ < size) {
        // Once in a while every record moves up by a quarter of the count, so that a run of
        // records added at the front costs a constant number of moves each.
        const int32_t room = count_ / 4 + 1;
        GrowStorage(count_ + room);
        MoveItems(Record(room), items_, count_);
        items_ += static_cast<size_t>(room) * size;
        head_ += static_cast<size_t>(room) * size;
        findCacheIndex_ = -1;
        findCacheRecord_ = nullptr;
    }
    items_ -= size;
    head_ -= size;
    UpdateCapacity();
    if (index > 0)
        MoveItems(items_, items_ + size, index);
    return Record(index);
}

void TQPXList::CloseFrontSlot(int32_t index)
{
    const auto size = static_cast<size_t>(itemSize_);
    if (index > 0)
        MoveItems(items_ + size, items_, index);
    items_ += size;
    head_ += size;
    UpdateCapacity();
}

void TQPXList::GrowStorage(int32_t count)
{
    if (count > capacity_)
        state_->SetCapacity(GrowthCapacity(count));
    CommitUpTo(BytesFor(count));
}

void TQPXList::ReserveRecords(int64_t more)
{
    const uint64_t bytes =
        RoundUp(uint64_t(more) * uint64_t(itemSize_), GetAllocationGranularity());
    if (regions_.empty()) {
        std::byte* base = Reserve(nullptr, bytes, false);
        base_ = items_ = base;
        head_ = 0;
        committedBytes_ = 0;
        regions_.push_back({base, 0, static_cast<size_t>(bytes)});
        reservedBytes_ = static_cast<size_t>(bytes);
    } else {
        // Directly behind the newest region, so records keep their addresses.
        std::byte* base = Reserve(base_ + reservedBytes_, bytes, true);
        if (!base) {
            MoveToNewRegion(more);
            return;
        }
        regions_.push_back({base, reservedBytes_, static_cast<size_t>(bytes)});
        reservedBytes_ += static_cast<size_t>(bytes);
    }
    UpdateCapacity();
}

// The address space behind the list is taken: move every record into one new region. The new
// region is reserved and committed before anything changes, so a failure loses nothing.
void TQPXList::MoveToNewRegion(int64_t more)
{
    const uint64_t bytes = RoundUp((uint64_t(capacity_) + uint64_t(more)) * uint64_t(itemSize_),
                                   GetAllocationGranularity());
    std::byte* base = Reserve(nullptr, bytes, false);
    const size_t used = static_cast<size_t>(RoundUp(BytesFor(count_), GetPageSize()));
    if (used > 0 && !VirtualAlloc(base, used, MEM_COMMIT, PAGE_READWRITE)) {
        const DWORD code = GetLastError();
        VirtualFree(base, 0, MEM_RELEASE);
        RaiseAllocError(code, used);
    }
    if (count_ > 0)
        MoveItems(base, items_, count_);
    for (const TRegion& region : regions_)
        VirtualFree(region.base, 0, MEM_RELEASE);
    regions_.assign(1, TRegion{base, 0, static_cast<size_t>(bytes)});
    base_ = items_ = base;
    head_ = 0;
    reservedBytes_ = static_cast<size_t>(bytes);
    committedBytes_ = used;
    // The cached record address lay in a released region.
    findCacheIndex_ = -1;
    findCacheRecord_ = nullptr;
    UpdateCapacity();
}

void TQPXList::ReleaseRegionsFrom(int32_t capacity)
{
    const uint64_t boundary =
        RoundUp(head_ + uint64_t(capacity) * uint64_t(itemSize_), GetAllocationGranularity());
    while (!regions_.empty() && regions_.back().offset >= boundary) {
        VirtualFree(regions_.back().base, 0, MEM_RELEASE);
        reservedBytes_ -= regions_.back().size;
        regions_.pop_back();
    }
    committedBytes_ = std::min(committedBytes_, reservedBytes_);
    if (regions_.empty()) {
        base_ = items_ = nullptr;
        head_ = 0;
    }
    UpdateCapacity();
}

void TQPXList::CommitUpTo(size_t bytes)
{
    const auto target = static_cast<size_t>(RoundUp(head_ + bytes, GetPageSize()));
    // A commit cannot span two reservations: one call per region.
    for (const TRegion& region : regions_) {
        if (committedBytes_ >= target)
            break;
        const size_t from = std::max(committedBytes_, region.offset);
        const size_t to = std::min(target, region.offset + region.size);
        if (from >= to)
            continue;
        if (!VirtualAlloc(base_ + from, to - from, MEM_COMMIT, PAGE_READWRITE))
            RaiseAllocError(GetLastError(), to - from);
        committedBytes_ = to;
    }
}

void TQPXList::DecommitFrom(size_t bytes)
{
    // An empty list starts at the beginning of its reservation again.
    if (bytes == 0 && head_ != 0) {
        items_ = base_;
        head_ = 0;
        UpdateCapacity();
    }
    const auto start = static_cast<size_t>(RoundUp(head_ + bytes, GetPageSize()));
    if (start >= committedBytes_)
        return;
    for (const TRegion& region : regions_) {
        const size_t from = std::max(start, region.offset);
        const size_t to = std::min(committedBytes_, region.offset + region.size);
        if (from < to)
            VirtualFree(base_ + from, to - from, MEM_DECOMMIT);
    }
    committedBytes_ = start;
}

std::unique_ptr<std::max_align_t[]> TQPXList::NewRecordBuffer() const
{
    const size_t units = (BytesFor(1) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    return std::unique_ptr<std::max_align_t[]>(new std::max_align_t[units]);
}

void TQPXList::SwapRecords(int32_t index1, int32_t index2, void* buffer)
{
    std::unique_ptr<std::max_align_t[]> own;
    if (!buffer) {
        own = NewRecordBuffer();
        buffer = own.get();
    }
    MoveItems(buffer, Record(index1), 1);
    MoveItems(Record(index1), Record(index2), 1);
    MoveItems(Record(index2), buffer, 1);
}

// --- record hooks ---------------------------------------------------------------------------

std::unique_ptr<TQPXReadWriteSync> TQPXList::CreateLock()
{
    return std::make_unique<TQPXSimpleRWSync>();
}

void TQPXList::FinalizeItems(void*, int32_t)
{
}

void TQPXList::InitializeItems(void*, int32_t)
{
}

void TQPXList::MoveItems(void* dest, void* source, int32_t count)
{
    std::memmove(dest, source, BytesFor(count));
}

// --- forwarding to the state ----------------------------------------------------------------

int32_t TQPXList::Add(const void* record)
{
    return state_->Add(record);
}

void TQPXList::Insert(int32_t index, const void* record)
{
    state_->Insert(index, record);
}

void TQPXList::Delete(int32_t index, int32_t count)
{
    state_->Delete(index, count);
}

int32_t TQPXList::Remove(const void* record)
{
    return state_->Remove(record);
}

void TQPXList::Exchange(int32_t index1, int32_t index2, void* buffer)
{
    state_->Exchange(index1, index2, buffer);
}

void TQPXList::Clear()
{
    state_->SetCount(0);
}

bool TQPXList::Find(const void* record, int32_t& index)
{
    return state_->Find(record, index);
}

int32_t TQPXList::IndexOf(const void* record)
{
    return state_->IndexOf(record);
}

void* TQPXList::GetItem(int32_t index)
{
    return state_->GetItem(index);
}

void* TQPXList::Last()
{
    return state_->Last();
}

int32_t TQPXList::FindInCache(const void* record)
{
    return state_->FindInCache(record);
}

void TQPXList::SetCapacity(int32_t capacity)
{
    state_->SetCapacity(capacity);
}

void TQPXList::EnsureCapacity(int32_t capacity)
{
    state_->EnsureCapacity(capacity);
}

void TQPXList::SetCount(int32_t count)
{
    state_->SetCount(count);
}

void TQPXList::SetCompare(TQPXListCompare compare, void* context)
{
    state_->SetCompare(compare, context);
}

void TQPXList::SetDuplicates(TQPXListDuplicates duplicates)
{
    state_->SetDuplicates(duplicates);
}

void TQPXList::SetSorted(bool sorted)
{
    state_->SetSorted(sorted);
}

void TQPXList::SetUseFindCache(bool useFindCache)
{
    state_->SetUseFindCache(useFindCache);
}

void TQPXList::Sort()
{
    state_->Sort();
}

void TQPXList::ResetFindCache()
{
    state_->ResetFindCache();
}

void TQPXList::SetFindCache(int32_t index, void* record)
{
    state_->SetFindCache(index, record);
}

bool TQPXList::IsThreadSafe()
{
    return state_->IsThreadSafe();
}

void TQPXList::AcquireReadLock()
{
    state_->AcquireReadLock();
}

void TQPXList::ReleaseReadLock()
{
    state_->ReleaseReadLock();
}

void TQPXList::AcquireWriteLock()
{
    state_->AcquireWriteLock();
}

void TQPXList::ReleaseWriteLock()
{
    state_->ReleaseWriteLock();
}

void TQPXList::BeginRead()
{
    state_->BeginRead();
}

void TQPXList::EndRead()
{
    state_->EndRead();
}

void TQPXList::BeginWrite()
{
    state_->BeginWrite();
}

void TQPXList::EndWrite()
{
    state_->EndWrite();
}
