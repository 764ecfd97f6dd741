// One movable owner for every kind of Windows handle: kernel objects, find searches, registry
// keys, loaded libraries, GDI objects, device contexts, icons, menus, allocated SIDs. The owner
// closes its handle with the call that belongs to it when it goes away or takes another handle.
// Below it, scoped owners for what a paint borrows: a window's device context, a begun paint, an
// object selected into a context and a saved context state. They give back what they took when
// the block ends, also when drawing throws, so that no context or selection is left behind.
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

// GetDC / ReleaseDC. A null window gives the screen's context.
class TWindowDC {
public:
    explicit TWindowDC(HWND window = nullptr) : window_(window), dc_(::GetDC(window)) {}
    // Adopts a context that GetDC returned for the window.
    TWindowDC(HWND window, HDC dc) : window_(window), dc_(dc) {}
    ~TWindowDC() { Reset(); }
    TWindowDC(TWindowDC&& other) noexcept : window_(other.window_), dc_(other.dc_)
    {
        other.dc_ = nullptr;
    }
    TWindowDC& operator=(TWindowDC&& other) noexcept
    {
        if (this != &other) {
            Reset();
            window_ = other.window_;
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const { return dc_; }
    HWND Window() const { return window_; }
    explicit operator bool() const { return dc_ != nullptr; }

    // Releases the context now.
    void Reset()
    {
        if (dc_ != nullptr)
            ::ReleaseDC(window_, std::exchange(dc_, nullptr));
    }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint / EndPaint for one WM_PAINT.
class TPaintDC {
public:
    explicit TPaintDC(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    ~TPaintDC()
    {
        if (dc_ != nullptr)
            ::EndPaint(window_, &paint_);
    }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;

    HDC Get() const { return dc_; }
    const PAINTSTRUCT& Paint() const { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// SelectObject for a block: the object that was selected before comes back at the end. A null
// context or object selects nothing.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object)
        : dc_(dc), old_(dc != nullptr && object != nullptr ? ::SelectObject(dc, object) : nullptr)
    {
    }
    ~TSelectObject() { Restore(); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

    HGDIOBJ Previous() const { return old_; }

    // Puts the previous object back now (before the object selected here goes away).
    void Restore()
    {
        if (old_ != nullptr && old_ != HGDI_ERROR)
            ::SelectObject(dc_, std::exchange(old_, nullptr));
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// SaveDC / RestoreDC for a block.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : dc_(dc), saved_(dc != nullptr ? ::SaveDC(dc) : 0) {}
    ~TSavedDC() { Restore(); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

    // Restores the saved state now; the end of the block then does nothing.
    void Restore()
    {
        if (saved_ != 0)
            ::RestoreDC(dc_, std::exchange(saved_, 0));
    }

private:
    HDC dc_;
    int saved_;
};

// Older names kept for existing callers.
using THandleOwner = TKernelHandle;
using TFindHandleOwner = TFindHandle;

}  // namespace rt
