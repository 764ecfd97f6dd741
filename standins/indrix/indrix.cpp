// Stand-in for the compound-file library: OpenCompoundFile opens a compound file read-only
// through ole32 and answers with a storage whose elements open with any read mode.
//
// A docfile opens its elements only with an exclusive share mode, and only once at a time. The
// storages handed out here therefore hold no element open: each call opens the path it needs
// below the root (exclusively, for reading), does its work and lets go. Streams come back as
// in-memory copies, enumerations as snapshots, so any number of them may be open at once.
// Anything that would change the file is refused with STG_E_ACCESSDENIED.
#include "runtime/com/com.h"

#include <objbase.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr DWORD changingModes =
    STGM_WRITE | STGM_READWRITE | STGM_CREATE | STGM_CONVERT | STGM_DELETEONRELEASE;
constexpr DWORD elementMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// One open compound file, shared by every storage handed out for it. Recursive: a copy into a
// storage of the same file comes back here on the same thread.
struct TCompoundFile {
    std::recursive_mutex lock;
    rt::ComPtr<IStorage> root;
};

LPOLESTR CopyName(const std::wstring& name)
{
    size_t bytes = (name.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy)
        std::memcpy(copy, name.c_str(), bytes);
    return copy;
}

// The elements of a storage as they were when it was enumerated.
class TSnapshotEnumerator : public rt::TInterfacedObject<IEnumSTATSTG> {
public:
    struct TEntry {
        STATSTG stat; // pwcsName unused
        std::wstring name;
    };
    using TEntries = std::vector<TEntry>;

    TSnapshotEnumerator(std::shared_ptr<const TEntries> entries, size_t position)
        : entries_(std::move(entries)), position_(position)
    {
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* records, ULONG* fetched) override
    {
        if (records == nullptr || (count > 1 && fetched == nullptr))
            return STG_E_INVALIDPOINTER;
        ULONG done = 0;
        while (done < count && position_ < entries_->size()) {
            const TEntry& entry = (*entries_)[position_];
            records[done] = entry.stat;
            records[done].pwcsName = CopyName(entry.name);
            if (records[done].pwcsName == nullptr)
                break;
            ++done;
            ++position_;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        size_t left = entries_->size() - position_;
        position_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position_ = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) override
    {
        if (clone == nullptr)
            return STG_E_INVALIDPOINTER;
        try {
            *clone = rt::MakeComObject<TSnapshotEnumerator>(entries_, position_).Detach();
            return S_OK;
        } catch (...) {
            // Nothing here raises but an allocation.
            *clone = nullptr;
            return E_OUTOFMEMORY;
        }
    }

private:
    std::shared_ptr<const TEntries> entries_;
    size_t position_;
};

class TReadOnlyStorage : public rt::TInterfacedObject<IStorage> {
public:
    TReadOnlyStorage(std::shared_ptr<TCompoundFile> file, std::vector<std::wstring> path)
        : file_(std::move(file)), path_(std::move(path))
    {
    }

    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR*, DWORD, DWORD, DWORD,
                                           IStream** stream) override
    {
        if (stream)
            *stream = nullptr;
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode,
                                         DWORD reserved2, IStream** stream) override
    {
        if (stream == nullptr || name == nullptr)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (reserved1 != nullptr || reserved2 != 0)
            return STG_E_INVALIDPARAMETER;
        if (mode & changingModes)
            return STG_E_ACCESSDENIED;
        try {
            std::lock_guard<std::recursive_mutex> guard(file_->lock);
            OpenedPath storage;
            rt::ComPtr<IStream> source, copy;
            HRESULT result = Open(storage);
            if (SUCCEEDED(result))
                result = storage->OpenStream(name, nullptr, elementMode, 0, source.GetAddressOf());
            if (SUCCEEDED(result))
                result = CreateStreamOnHGlobal(nullptr, TRUE, copy.GetAddressOf());
            ULARGE_INTEGER all;
            all.QuadPart = ~0ULL;
            if (SUCCEEDED(result))
                result = source->CopyTo(copy.Get(), all, nullptr, nullptr);
            LARGE_INTEGER start{};
            if (SUCCEEDED(result))
                result = copy->Seek(start, STREAM_SEEK_SET, nullptr);
            if (FAILED(result))
                return result;
            *stream = copy.Detach();
            return S_OK;
        } catch (...) {
            // Nothing here raises but an allocation: the COM calls answer by result.
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD,
                                            IStorage** storage) override
    {
        if (storage)
            *storage = nullptr;
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode,
                                          SNB exclude, DWORD reserved, IStorage** storage) override
    {
        if (storage == nullptr || name == nullptr)
            return STG_E_INVALIDPOINTER;
        *storage = nullptr;
        if (priority != nullptr || exclude != nullptr || reserved != 0)
            return STG_E_INVALIDPARAMETER;
        if (mode & changingModes)
            return STG_E_ACCESSDENIED;
        try {
            std::lock_guard<std::recursive_mutex> guard(file_->lock);
            OpenedPath parent;
            rt::ComPtr<IStorage> child;
            HRESULT result = Open(parent);
            if (SUCCEEDED(result))
                result = parent->OpenStorage(name, nullptr, elementMode, nullptr, 0,
                                             child.GetAddressOf());
            if (FAILED(result))
                return result;
            std::vector<std::wstring> path = path_;
            path.emplace_back(name);
            *storage = rt::MakeComObject<TReadOnlyStorage>(file_, std::move(path)).Detach();
            return S_OK;
        } catch (...) {
            // Nothing here raises but an allocation: the COM calls answer by result.
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludedIidCount, const IID* excludedIids,
                                     SNB excludedNames, IStorage* destination) override
    {
        std::lock_guard<std::recursive_mutex> guard(file_->lock);
        OpenedPath storage;
        HRESULT result = Open(storage);
        if (FAILED(result))
            return result;
        return storage->CopyTo(excludedIidCount, excludedIids, excludedNames, destination);
    }

    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*,
                                            DWORD) override
    {
        return STG_E_ACCESSDENIED;
    }

    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                           IEnumSTATSTG** enumerator) override
    {
        if (enumerator == nullptr)
            return STG_E_INVALIDPOINTER;
        *enumerator = nullptr;
        if (reserved1 != 0 || reserved2 != nullptr || reserved3 != 0)
            return STG_E_INVALIDPARAMETER;
        try {
            auto entries = std::make_shared<TSnapshotEnumerator::TEntries>();
            {
                std::lock_guard<std::recursive_mutex> guard(file_->lock);
                OpenedPath storage;
                rt::ComPtr<IEnumSTATSTG> source;
                HRESULT result = Open(storage);
                if (SUCCEEDED(result))
                    result = storage->EnumElements(0, nullptr, 0, source.GetAddressOf());
                if (FAILED(result))
                    return result;
                STATSTG stat;
                while (source->Next(1, &stat, nullptr) == S_OK) {
                    std::wstring name = stat.pwcsName ? stat.pwcsName : L"";
                    CoTaskMemFree(stat.pwcsName);
                    stat.pwcsName = nullptr;
                    entries->push_back({stat, std::move(name)});
                }
            }
            *enumerator = rt::MakeComObject<TSnapshotEnumerator>(std::move(entries), 0).Detach();
            return S_OK;
        } catch (...) {
            // Nothing here raises but an allocation: the COM calls answer by result.
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR*, const OLECHAR*) override
    {
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                                              const FILETIME*) override
    {
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD, DWORD) override { return STG_E_ACCESSDENIED; }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override
    {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        std::lock_guard<std::recursive_mutex> guard(file_->lock);
        OpenedPath storage;
        HRESULT result = Open(storage);
        if (FAILED(result))
            return result;
        return storage->Stat(stat, flags);
    }

private:
    // Opens this storage's path below the root; the caller holds the file's lock.
    // The storages along the path stay open with the one handed out: a docfile reverts a child
    // whose parent was released.
    struct OpenedPath {
        std::vector<rt::ComPtr<IStorage>> chain;
        IStorage* operator->() const { return chain.back().Get(); }
    };

    HRESULT Open(OpenedPath& storage)
    {
        storage.chain.assign(1, file_->root);
        for (const std::wstring& name : path_) {
            rt::ComPtr<IStorage> child;
            HRESULT result = storage->OpenStorage(name.c_str(), nullptr, elementMode, nullptr, 0,
                                                  child.GetAddressOf());
            if (FAILED(result))
                return result;
            storage.chain.push_back(std::move(child));
        }
        return S_OK;
    }

    std::shared_ptr<TCompoundFile> file_;
    std::vector<std::wstring> path_;
};

} // namespace

// Opens the compound file for reading; other processes may read it at the same time but not
// change it. Modes that ask to write, create or convert are refused with STG_E_ACCESSDENIED;
// share and other flags are accepted and the file is opened as above whatever they say.
extern "C" HRESULT WINAPI OpenCompoundFile(const wchar_t* fileName, DWORD mode, IStorage** storage)
{
    if (storage == nullptr || fileName == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (mode & changingModes)
        return STG_E_ACCESSDENIED;
    try {
        auto file = std::make_shared<TCompoundFile>();
        HRESULT result = StgOpenStorage(fileName, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                        nullptr, 0, file->root.GetAddressOf());
        if (FAILED(result))
            return result;
        *storage = rt::MakeComObject<TReadOnlyStorage>(std::move(file), std::vector<std::wstring>{})
                       .Detach();
        return S_OK;
    } catch (...) {
        // Nothing here raises but an allocation: the COM calls answer by result.
        return E_OUTOFMEMORY;
    }
}
