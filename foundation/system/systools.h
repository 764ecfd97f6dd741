// System basics shared by the whole library: the cached system information (the record lists
// commit in pages and reserve in allocation-granularity steps) and interlocked exchanges.
#pragma once

#include <windows.h>

#include <cstdint>

// A copy of the system information record, fetched once for the life of the process.
void GetSystemInfoCached(SYSTEM_INFO& info);
uint32_t GetPageSize();
uint32_t GetAllocationGranularity();

// Stores value in the 32-bit cell with one locked instruction; returns the previous content.
int32_t AtomicExchange(volatile int32_t& cell, int32_t value);
// Stores newValue when the cell holds comparand, atomically; returns the previous content.
int32_t AtomicCompareExchange(volatile int32_t& cell, int32_t newValue, int32_t comparand);
// The same for pointer-sized cells (handles and procedure addresses on 64-bit Windows).
void* AtomicExchange(void* volatile& cell, void* value);
void* AtomicCompareExchange(void* volatile& cell, void* newValue, void* comparand);
