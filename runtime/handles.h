// One movable owner for every kind of Windows handle: kernel objects, find searches, registry
// keys, loaded libraries, GDI objects, device contexts, icons, menus, allocated SIDs. The owner
// closes its handle with the call that belongs to it when it goes away or takes another handle.
#pragma once

#include <windows.h>

#include <utility>

namespace rt {

// Traits name the handle type, the value meaning "none", the validity test and the close call.
template <class T>
struct TNullHandleTraits {
    using Type = T;
    static constexpr Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr; }
};

// Kernel handles (files, processes, threads, events, mappings, tokens). Both null and
// INVALID_HANDLE_VALUE mean "none": the calls that open them use one or the other for failure.
struct TKernelHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Type h) { ::CloseHandle(h); }
};

// FindFirstFile searches.
struct TFindHandleTraits : TKernelHandleTraits {
    static void Close(Type h) { ::FindClose(h); }
};

struct TRegKeyTraits : TNullHandleTraits<HKEY> {
    static void Close(Type h) { ::RegCloseKey(h); }
};

struct TLibraryTraits : TNullHandleTraits<HMODULE> {
    static void Close(Type h) { ::FreeLibrary(h); }
};

// Any GDI object (pen, brush, font, bitmap, region, palette).
template <class T>
struct TGdiObjectTraits : TNullHandleTraits<T> {
    static void Close(T h) { ::DeleteObject(h); }
};

// Device contexts made by CreateDC/CreateCompatibleDC (not those of GetDC, which are released).
struct TDeleteDCTraits : TNullHandleTraits<HDC> {
    static void Close(Type h) { ::DeleteDC(h); }
};

struct TIconTraits : TNullHandleTraits<HICON> {
    static void Close(Type h) { ::DestroyIcon(h); }
};

struct TMenuTraits : TNullHandleTraits<HMENU> {
    static void Close(Type h) { ::DestroyMenu(h); }
};

// Security identifiers made by AllocateAndInitializeSid.
struct TSidTraits : TNullHandleTraits<PSID> {
    static void Close(Type h) { ::FreeSid(h); }
};

template <class Traits>
class TUniqueHandle {
public:
    using Type = typename Traits::Type;

    TUniqueHandle() : handle_(Traits::Invalid()) {}
    explicit TUniqueHandle(Type handle) : handle_(handle) {}
    ~TUniqueHandle() { Reset(); }

    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;
    TUniqueHandle(TUniqueHandle&& other) noexcept : handle_(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Type Get() const { return handle_; }
    bool Valid() const { return Traits::IsValid(handle_); }
    explicit operator bool() const { return Valid(); }

    // Gives the handle up without closing it.
    [[nodiscard]] Type Release()
    {
        Type h = handle_;
        handle_ = Traits::Invalid();
        return h;
    }

    // Closes the current handle (if any) and takes the given one.
    void Reset(Type handle = Traits::Invalid())
    {
        if (Traits::IsValid(handle_) && handle_ != handle)
            Traits::Close(handle_);
        handle_ = handle;
    }

    // For calls that return the handle through an out parameter: closes the current one first.
    Type* Put()
    {
        Reset();
        return &handle_;
    }

private:
    Type handle_;
};

using TKernelHandle = TUniqueHandle<TKernelHandleTraits>;
using TFindHandle = TUniqueHandle<TFindHandleTraits>;
using TRegKey = TUniqueHandle<TRegKeyTraits>;
using TLibraryHandle = TUniqueHandle<TLibraryTraits>;
template <class T>
using TGdiObject = TUniqueHandle<TGdiObjectTraits<T>>;
using TMemoryDC = TUniqueHandle<TDeleteDCTraits>;
using TIconHandle = TUniqueHandle<TIconTraits>;
using TMenuHandle = TUniqueHandle<TMenuTraits>;
using TAllocatedSid = TUniqueHandle<TSidTraits>;

// Older names kept for existing callers.
using THandleOwner = TKernelHandle;
using TFindHandleOwner = TFindHandle;

}  // namespace rt
