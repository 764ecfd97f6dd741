// A whole file seen read-only through a view of a file mapping, shared with other readers and
// writers so that a file in use by its program can still be read.
#pragma once

#include "runtime/core/handles.h"

#include <windows.h>

#include <cstddef>
#include <string>

class TMappedFile {
public:
    // Raises EQPXWindowsError when the file cannot be opened or mapped. An empty file maps to an
    // empty view.
    explicit TMappedFile(const std::string& fileName);

    const char* Data() const { return static_cast<const char*>(view_.Get()); }
    size_t Size() const { return size_; }

private:
    struct TViewTraits : rt::TNullHandleTraits<void*> {
        static void Close(void* view) { UnmapViewOfFile(view); }
    };

    rt::TKernelHandle file_;
    rt::TKernelHandle mapping_;
    rt::TUniqueHandle<TViewTraits> view_;
    size_t size_ = 0;
};
