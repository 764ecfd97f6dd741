#include "foundation/system/systools.h"

namespace {

const SYSTEM_INFO& CachedSystemInfo()
{
    // A function-local static is initialised once, even when threads race for it.
    static const SYSTEM_INFO info = [] {
        SYSTEM_INFO result;
        GetSystemInfo(&result);
        return result;
    }();
    return info;
}

}  // namespace

void GetSystemInfoCached(SYSTEM_INFO& info)
{
    info = CachedSystemInfo();
}

uint32_t GetPageSize()
{
    return CachedSystemInfo().dwPageSize;
}

uint32_t GetAllocationGranularity()
{
    return CachedSystemInfo().dwAllocationGranularity;
}

int32_t AtomicExchange(volatile int32_t& cell, int32_t value)
{
    return InterlockedExchange(reinterpret_cast<volatile LONG*>(&cell), value);
}

int32_t AtomicCompareExchange(volatile int32_t& cell, int32_t newValue, int32_t comparand)
{
    return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&cell), newValue,
                                      comparand);
}

void* AtomicExchange(void* volatile& cell, void* value)
{
    return InterlockedExchangePointer(&cell, value);
}

void* AtomicCompareExchange(void* volatile& cell, void* newValue, void* comparand)
{
    return InterlockedCompareExchangePointer(&cell, newValue, comparand);
}
