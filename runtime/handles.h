// Owners of Windows handles: each closes its handle when it goes away.
#pragma once

#include <windows.h>

namespace rt {

// A kernel handle (file, process, event ...). Both INVALID_HANDLE_VALUE and null mean "none",
// since the Windows calls that open handles use one or the other for failure.
class THandleOwner {
public:
    explicit THandleOwner(HANDLE handle = nullptr) : handle_(handle) {}
    ~THandleOwner()
    {
        if (Valid())
            CloseHandle(handle_);
    }
    THandleOwner(const THandleOwner&) = delete;
    THandleOwner& operator=(const THandleOwner&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

private:
    HANDLE handle_;
};

// A FindFirstFile search.
class TFindHandleOwner {
public:
    explicit TFindHandleOwner(HANDLE handle) : handle_(handle) {}
    ~TFindHandleOwner()
    {
        if (Valid())
            FindClose(handle_);
    }
    TFindHandleOwner(const TFindHandleOwner&) = delete;
    TFindHandleOwner& operator=(const TFindHandleOwner&) = delete;

    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace rt
