#include "foundation/windows/methodthunks.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kPageSize = 4096;

#ifdef _WIN64
// rcx, rdx, r8 hold code, wParam, lParam: shift them one register on, put the thunk's data in
// rcx and jump to the stub. The caller's 32-byte shadow area covers the fourth argument.
constexpr unsigned char kCode[] = {
    0x4D, 0x89, 0xC1,                      // mov r9, r8
    0x49, 0x89, 0xD0,                      // mov r8, rdx
    0x48, 0x89, 0xCA,                      // mov rdx, rcx
    0x48, 0xB9, 0,    0, 0, 0, 0, 0, 0, 0, // mov rcx, data
    0x48, 0xB8, 0,    0, 0, 0, 0, 0, 0, 0, // mov rax, stub
    0xFF, 0xE0,                            // jmp rax
};
constexpr size_t kDataOffset = 11;
constexpr size_t kStubOffset = 21;
#else
// Push the data under the return address and jump to the stub, a stdcall of four arguments
// that removes the three of the hook procedure and its own.
constexpr unsigned char kCode[] = {
    0x58,             // pop eax
    0x68, 0, 0, 0, 0, // push data
    0x50,             // push eax
    0xE9, 0, 0, 0, 0, // jmp stub (relative)
};
constexpr size_t kDataOffset = 2;
constexpr size_t kStubOffset = 8;
#endif

#ifdef _WIN64
// The window handle in rcx becomes the thunk's data; the other three arguments stay.
constexpr unsigned char kWndCode[] = {
    0x48, 0xB9, 0, 0, 0, 0, 0, 0, 0, 0, // mov rcx, data
    0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, // mov rax, stub
    0xFF, 0xE0,                         // jmp rax
};
constexpr size_t kWndDataOffset = 2;
constexpr size_t kWndStubOffset = 12;
#else
// The window handle on the stack becomes the thunk's data; the stub is a stdcall of the same
// four arguments.
constexpr unsigned char kWndCode[] = {
    0xC7, 0x44, 0x24, 0x04, 0, 0, 0, 0, // mov dword [esp+4], data
    0xE9, 0,    0,    0,    0,          // jmp stub (relative)
};
constexpr size_t kWndDataOffset = 4;
constexpr size_t kWndStubOffset = 9;
#endif
struct TThunk {
    unsigned char Code[(sizeof(kCode) + 15) / 16 * 16];
    TQPXHookMethod Method; // while free, Method.Object is null and Next links the free list
    TThunk* Next;
};

static_assert(sizeof(kWndCode) <= sizeof(TThunk::Code));

struct TPageHeader {
    TPageHeader* Previous;
};

constexpr size_t kFirstThunk = (sizeof(TPageHeader) + 15) / 16 * 16;
constexpr int kThunksPerPage = static_cast<int>((kPageSize - kFirstThunk) / sizeof(TThunk));

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}
TPageHeader* pages = nullptr;
TThunk* freeList = nullptr;
int pageCount = 0;

LRESULT CALLBACK Stub(const TThunk* thunk, int code, WPARAM wParam, LPARAM lParam)
{
    return thunk->Method.Code(thunk->Method.Object, code, wParam, lParam);
}

void CommitPage()
{
    void* memory =
        VirtualAlloc(nullptr, kPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    if (memory == nullptr)
        throw std::bad_alloc();
    auto* page = static_cast<TPageHeader*>(memory);
    page->Previous = pages;
    pages = page;
    ++pageCount;
    auto* first = reinterpret_cast<TThunk*>(static_cast<char*>(memory) + kFirstThunk);
    // Pushed so that the page's thunks come out in address order.
    for (int i = kThunksPerPage - 1; i >= 0; --i) {
        TThunk* thunk = first + i;
        std::memcpy(thunk->Code, kCode, sizeof(kCode));
        thunk->Method = {};
        thunk->Next = freeList;
        freeList = thunk;
    }
}

// Takes a thunk off the free list (committing a page when it is empty); the lock is held.
TThunk* TakeThunk()
{
    if (freeList == nullptr)
        CommitPage();
    TThunk* thunk = freeList;
    freeList = thunk->Next;
    thunk->Next = nullptr;
    return thunk;
}

// Writes code into the thunk with the thunk itself as its data and a jump to stub.
void WriteCode(TThunk* thunk, const unsigned char* code, size_t size, size_t dataOffset,
               size_t stubOffset, const void* stub)
{
    std::memcpy(thunk->Code, code, size);
#ifdef _WIN64
    const uint64_t data = reinterpret_cast<uintptr_t>(thunk);
    const uint64_t target = reinterpret_cast<uintptr_t>(stub);
    std::memcpy(thunk->Code + dataOffset, &data, sizeof data);
    std::memcpy(thunk->Code + stubOffset, &target, sizeof target);
#else
    const uint32_t data = reinterpret_cast<uintptr_t>(thunk);
    const int32_t displacement =
        static_cast<int32_t>(reinterpret_cast<uintptr_t>(stub) -
                             reinterpret_cast<uintptr_t>(thunk->Code + stubOffset + 4));
    std::memcpy(thunk->Code + dataOffset, &data, sizeof data);
    std::memcpy(thunk->Code + stubOffset, &displacement, sizeof displacement);
#endif
    FlushInstructionCache(GetCurrentProcess(), thunk, sizeof(TThunk));
}

// Puts the thunk back on the free list; the lock is held.
void ReturnThunk(TThunk* thunk)
{
    thunk->Method = {};
    thunk->Next = freeList;
    freeList = thunk;
}

LRESULT CALLBACK WndStub(const void* thunk, UINT message, WPARAM wParam, LPARAM lParam)
{
    const TQPXHookMethod& slot = static_cast<const TThunk*>(thunk)->Method;
    const auto code = reinterpret_cast<decltype(TQPXWndMethod::Code)>(slot.Code);
    return code(slot.Object, message, wParam, lParam);
}

} // namespace

THookProcThunk AllocMethodThunk(const TQPXHookMethod& method)
{
    std::lock_guard<std::mutex> lock(Lock());
    TThunk* thunk = TakeThunk();
    thunk->Method = method;
    WriteCode(thunk, kCode, sizeof kCode, kDataOffset, kStubOffset,
              reinterpret_cast<const void*>(&Stub));
    return reinterpret_cast<THookProcThunk>(reinterpret_cast<void*>(thunk->Code));
}

void FreeMethodThunk(THookProcThunk proc)
{
    if (proc == nullptr)
        return;
    std::lock_guard<std::mutex> lock(Lock());
    ReturnThunk(reinterpret_cast<TThunk*>(reinterpret_cast<void*>(proc)));
}

WNDPROC AllocWndProcThunk(const TQPXWndMethod& method)
{
    std::lock_guard<std::mutex> lock(Lock());
    TThunk* thunk = TakeThunk();
    // The hook method's slot holds the window method (same layout: code, then object).
    thunk->Method.Code = reinterpret_cast<decltype(TQPXHookMethod::Code)>(method.Code);
    thunk->Method.Object = method.Object;
    WriteCode(thunk, kWndCode, sizeof kWndCode, kWndDataOffset, kWndStubOffset,
              reinterpret_cast<const void*>(&WndStub));
    return reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(thunk->Code));
}

void FreeWndProcThunk(WNDPROC proc)
{
    if (proc == nullptr)
        return;
    std::lock_guard<std::mutex> lock(Lock());
    ReturnThunk(reinterpret_cast<TThunk*>(reinterpret_cast<void*>(proc)));
}

void FreeThunkPages()
{
    std::lock_guard<std::mutex> lock(Lock());
    while (pages != nullptr) {
        TPageHeader* previous = pages->Previous;
        VirtualFree(pages, 0, MEM_RELEASE);
        pages = previous;
    }
    freeList = nullptr;
    pageCount = 0;
}

int ThunksPerPage()
{
    return kThunksPerPage;
}

int ThunkPageCount()
{
    std::lock_guard<std::mutex> lock(Lock());
    return pageCount;
}

namespace {

struct TThunkFinalization {
    ~TThunkFinalization() { FreeThunkPages(); }
} thunkFinalization;

} // namespace
