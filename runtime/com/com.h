// COM basics: interface declaration with a GUID that __uuidof sees, the reference-counted object
// base, the smart pointer, Supports, GUID text, class lookup and creation, and BSTR ownership.
#pragma once

#include "runtime/core/exceptions.h"

#include <objbase.h>
#include <oleauto.h>
#include <unknwn.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace rt {

// Holds one reference to a COM object. (mingw's WRL ComPtr is not used: its Attach adds a
// reference, so a pointer received with a reference would leak.)
template <typename T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> ComPtr(U* other)
    noexcept : ptr_(other) { AddRef(); }
    ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { AddRef(); }
    template <typename U>
    requires std::is_convertible_v<U*, T*> ComPtr(const ComPtr<U>& other)
    noexcept : ptr_(other.Get()) { AddRef(); }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> ComPtr(ComPtr<U>&& other)
    noexcept : ptr_(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    T* Get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    // For [out] arguments: GetAddressOf expects the pointer to be empty, ReleaseAndGetAddressOf
    // empties it first.
    T** GetAddressOf() noexcept { return &ptr_; }
    T** ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &ptr_;
    }
    // Takes over a reference the caller owns, without adding one.
    void Attach(T* other) noexcept
    {
        if (ptr_ != other) {
            Reset();
            ptr_ = other;
        }
    }
    // Gives the reference away.
    T* Detach() noexcept { return std::exchange(ptr_, nullptr); }
    void Reset() noexcept
    {
        if (T* old = std::exchange(ptr_, nullptr))
            old->Release();
    }

    // QueryInterface into another smart pointer.
    template <typename U> HRESULT As(ComPtr<U>* other) const noexcept
    {
        return ptr_->QueryInterface(__uuidof(U),
                                    reinterpret_cast<void**>(other->ReleaseAndGetAddressOf()));
    }

private:
    void AddRef() const noexcept
    {
        if (ptr_)
            ptr_->AddRef();
    }

    T* ptr_ = nullptr;
};

namespace detail {

consteval unsigned HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    throw "a GUID holds hexadecimal digits only";  // a compile-time error
}

consteval unsigned long long HexNumber(const char* text, int digits)
{
    unsigned long long value = 0;
    for (int i = 0; i < digits; ++i)
        value = value * 16 + HexDigit(text[i]);
    return value;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (no braces) at compile time.
template <size_t N> consteval GUID ParseGuid(const char (&text)[N])
{
    static_assert(N == 37, "a GUID text has the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX");
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        throw "a GUID text has the form XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    GUID guid{};
    guid.Data1 = static_cast<unsigned long>(HexNumber(text, 8));
    guid.Data2 = static_cast<unsigned short>(HexNumber(text + 9, 4));
    guid.Data3 = static_cast<unsigned short>(HexNumber(text + 14, 4));
    guid.Data4[0] = static_cast<unsigned char>(HexNumber(text + 19, 2));
    guid.Data4[1] = static_cast<unsigned char>(HexNumber(text + 21, 2));
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<unsigned char>(HexNumber(text + 24 + 2 * i, 2));
    return guid;
}

}  // namespace detail
}  // namespace rt

// Gives a type its GUID for __uuidof. g++ ignores __declspec(uuid(...)), so the GUID is attached
// through mingw's __uuidof templates instead. Use at global scope, after the type is declared
// (a forward declaration is enough); the type name may be namespace-qualified:
//   RT_DECLARE_UUID(tb::IComponentEngine, "8D0A4C71-3B52-4E0F-9C1D-5A2B7E6F0413")
#define RT_DECLARE_UUID(Type, Text)                                                                \
    extern "C++" {                                                                                 \
    template <> struct __mingw_uuidof_s<Type> {                                                    \
        static constexpr IID __uuid_inst = ::rt::detail::ParseGuid(Text);                          \
    };                                                                                             \
    template <> constexpr const GUID& __mingw_uuidof<Type>()                                       \
    {                                                                                              \
        return __mingw_uuidof_s<Type>::__uuid_inst;                                                \
    }                                                                                              \
    template <> constexpr const GUID& __mingw_uuidof<Type*>()                                      \
    {                                                                                              \
        return __mingw_uuidof_s<Type>::__uuid_inst;                                                \
    }                                                                                              \
    }

// Declares a COM interface at global scope together with its GUID. The slot order is the order
// of the methods in the body, declared once here and shared by every module that uses the
// interface. Keep to COM rules so the layout stays fixed: STDMETHODCALLTYPE methods returning
// HRESULT (or ULONG), no overloads, no data, no virtual destructor, new methods only at the end.
//   RT_INTERFACE(INotifySink, IUnknown, "C6F1E0A2-5D43-4B8E-9E07-1F2A3B4C5D6E") {
//       virtual HRESULT STDMETHODCALLTYPE Notify(LONG code) = 0;
//   };
#define RT_INTERFACE(Name, Base, Text)                                                             \
    struct Name;                                                                                   \
    RT_DECLARE_UUID(Name, Text)                                                                    \
    struct Name : public Base

namespace rt {

// An entry of TInterfacedObject that implements Interface and also answers QueryInterface for
// the interfaces it derives from (IDeskBand with IDockingWindow and IOleWindow, say).
template <typename Interface, typename... Bases> struct ComChain {
};

namespace detail {

template <typename Entry> struct ComEntry {
    using Interface = Entry;
    template <typename Self> static void* Find(Self* self, REFIID iid)
    {
        return iid == __uuidof(Entry) ? static_cast<Entry*>(self) : nullptr;
    }
};

template <typename Interface_, typename... Bases> struct ComEntry<ComChain<Interface_, Bases...>> {
    using Interface = Interface_;
    template <typename Self> static void* Find(Self* self, REFIID iid)
    {
        Interface* own = static_cast<Interface*>(self);
        if (iid == __uuidof(Interface))
            return own;
        void* found = nullptr;
        ((found == nullptr && iid == __uuidof(Bases) ? found = static_cast<Bases*>(own) : found),
         ...);
        return found;
    }
};

template <typename Entry, typename... Rest> struct FirstEntry {
    using Interface = typename ComEntry<Entry>::Interface;
};

}  // namespace detail

// IUnknown for one or more interfaces (each given as the interface or as a ComChain):
//   class TBand : public rt::TInterfacedObject<rt::ComChain<IDeskBand, IDockingWindow,
//                                                          IOleWindow>, IObjectWithSite> {...};
// The count is atomic. It starts at 1 and MakeComObject hands that reference to its caller, so a
// constructor may give out its own interfaces (AddRef/Release) without the object dying before
// construction ends. QueryInterface(IID_IUnknown) always answers the same pointer (COM identity).
// A constructor that throws must not leave references to itself behind.
template <typename... Entries>
class TInterfacedObject : public detail::ComEntry<Entries>::Interface... {
public:
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        void* found = nullptr;
        if (iid == __uuidof(IUnknown))
            found = GetUnknown();
        else
            ((found == nullptr ? found = detail::ComEntry<Entries>::Find(this, iid) : found), ...);
        if (found == nullptr) {
            *object = nullptr;
            return QueryOtherInterface(iid, object);
        }
        *object = found;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0) {
            // A destructor that hands out this object again must not start a second delete.
            refCount_.store(1, std::memory_order_relaxed);
            delete this;
        }
        return count;
    }

    // The identity pointer: the first interface seen as IUnknown.
    IUnknown* GetUnknown()
    {
        using First = typename detail::FirstEntry<Entries...>::Interface;
        return static_cast<First*>(this);
    }

    ULONG RefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    TInterfacedObject() = default;
    virtual ~TInterfacedObject() = default;

    // Called for interfaces outside the entry list (tear-offs, aggregation); must AddRef what it
    // returns.
    virtual HRESULT QueryOtherInterface(REFIID, void**) { return E_NOINTERFACE; }

private:
    std::atomic<ULONG> refCount_{1};
};

// Creates a TInterfacedObject descendant and hands its first reference to the caller.
template <typename T, typename... Args> ComPtr<T> MakeComObject(Args&&... args)
{
    ComPtr<T> result;
    result.Attach(new T(std::forward<Args>(args)...));
    return result;
}

// Asks instance for iid; False (and out set to nil) when instance is nil or lacks it.
bool Supports(IUnknown* instance, REFIID iid, void** out);
bool Supports(IUnknown* instance, REFIID iid);
template <typename I> bool Supports(IUnknown* instance, ComPtr<I>& out)
{
    out.Reset();
    return Supports(instance, __uuidof(I), reinterpret_cast<void**>(out.GetAddressOf()));
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GUIDToString(const GUID& guid);
// Parses the braced form (either letter case); anything else raises EConvertError
// "'<text>' is not a valid GUID value".
GUID StringToGUID(std::string_view text);
// A new GUID; a failure raises EOleSysError.
GUID CreateGUID();
// The class registered for a ProgID; an unknown ProgID raises EOleSysError.
CLSID ProgIDToClassID(const std::string& progID);
// Creates an instance of the class, in process or in a local server; failures raise EOleSysError.
ComPtr<IUnknown> CreateComObject(const CLSID& classID);

// The storage a backslash path names below root, opened one level at a time with the given mode
// (empty pieces are skipped, so an empty path gives root itself); nil when a level is missing.
// With mode 0 (read, shared) a level that refuses the mode as such (a docfile opens sub-storages
// only with exclusive sharing) is asked again with STGM_READ | STGM_SHARE_EXCLUSIVE.
ComPtr<IStorage> OpenStoragePath(IStorage* root, std::string_view path, DWORD mode = 0);

// Owns one BSTR. A nil BSTR is the empty text, as COM treats it.
class TBStr {
public:
    TBStr() = default;
    explicit TBStr(std::wstring_view text);
    // 8-bit text in the system code page.
    explicit TBStr(std::string_view text);
    TBStr(const TBStr& other);
    TBStr(TBStr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    TBStr& operator=(const TBStr& other);
    TBStr& operator=(TBStr&& other) noexcept;
    ~TBStr();

    BSTR Get() const { return value_; }
    // Frees the current text and gives the address for an [out] BSTR argument.
    BSTR* Out();
    // Takes ownership of value (freeing the current text); Detach gives ownership away.
    void Attach(BSTR value);
    BSTR Detach() { return std::exchange(value_, nullptr); }

    UINT Length() const { return SysStringLen(value_); }
    std::wstring ToWString() const;
    // Converted to the system code page.
    std::string ToString() const;

private:
    BSTR value_ = nullptr;
};

}  // namespace rt
