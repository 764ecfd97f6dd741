// A structured storage over a disk folder: sub-storages are sub-folders, streams are files. The
// unpacked branding package is read through it, and it copies to and from any other IStorage
// (a compound file, say) through the two interfaces alone.
#pragma once

#include "foundation/core/exceptions.h"
#include "runtime/com/com.h"
#include "runtime/core/handles.h"
#include "runtime/streams/streams.h"

#include <objidl.h>

#include <cstdint>
#include <string>

// Answered by folder storages; GetPath gives the folder (no trailing backslash) as a new BSTR.
RT_INTERFACE(IFilesystemStorage, IUnknown, "EEA8D08C-06D1-4CB4-AB79-4E2F21A27B7F")
{
    virtual HRESULT STDMETHODCALLTYPE GetPath(BSTR * path) = 0;
};

// The stream adapter that also answers for ISequentialStream (the runtime's adapter already
// does; this is the base that the file adapter below extends).
class TStreamAdapterEx : public rt::TStreamAdapter {
public:
    using TStreamAdapter::TStreamAdapter;
};

// Adds the file's creation, access and write times to Stat when the stream is a file.
class TFileStreamAdapter : public TStreamAdapterEx {
public:
    using TStreamAdapterEx::TStreamAdapterEx;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
};

// A handle stream that closes its handle when destroyed.
class TOwnedHandleStream : public rt::THandleStream {
public:
    explicit TOwnedHandleStream(HANDLE handle) : THandleStream(handle), owned_(handle) {}
    ~TOwnedHandleStream() override;

private:
    rt::TKernelHandle owned_;
};

// IStorage over a folder. Every change is direct (Commit and Revert have nothing to do) and the
// object holds no handle: each stream it hands out owns its own file handle. The class id and
// state bits live in memory only. Element names are used as names in the system code page;
// names holding "\", "/", ":" or "..", or naming the folder itself ("."), are refused with
// STG_E_INVALIDNAME so that no name reaches outside the folder.
class TFilesystemStorage : public rt::TInterfacedObject<IStorage, IFilesystemStorage> {
public:
    // Raises EFilesystemStorageError: STG_E_INVALIDNAME when the path is a file,
    // STG_E_FILENOTFOUND when the folder is missing and createIfMissing is off, STG_E_CANTSAVE
    // when it cannot be created (one level only).
    TFilesystemStorage(const std::string& path, bool createIfMissing);

    const std::string& Path() const { return path_; }

    // IStorage
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                           DWORD reserved2, IStream** stream) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved1, DWORD mode,
                                         DWORD reserved2, IStream** stream) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1,
                                            DWORD reserved2, IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode,
                                          SNB exclude, DWORD reserved, IStorage** storage) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD excludedIidCount, const IID* excludedIids,
                                     SNB excludedNames, IStorage* destination) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* destination,
                                            const OLECHAR* newName, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                           IEnumSTATSTG** enumerator) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName,
                                            const OLECHAR* newName) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* creation,
                                              const FILETIME* access,
                                              const FILETIME* write) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID classId) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    // IFilesystemStorage
    HRESULT STDMETHODCALLTYPE GetPath(BSTR* path) override;

private:
    HRESULT CopyElements(DWORD excludedIidCount, const IID* excludedIids, SNB excludedNames,
                         IStorage* destination);
    // True when destination is a folder storage on this folder or below it.
    bool IsWithinThisFolder(IStorage* destination);

    std::string path_;
    CLSID classId_{};
    DWORD stateBits_ = 0;
};

// IEnumSTATSTG over the entries of a folder ("." and ".." left out): folders as storages, files
// as streams with their sizes and times.
class TFilesystemStorageEnumerator : public rt::TInterfacedObject<IEnumSTATSTG> {
public:
    // Starts the search at once. Raises EFilesystemStorageError: STG_E_FILENOTFOUND for a
    // missing folder, HRESULT_FROM_WIN32 of the code when the search cannot start.
    explicit TFilesystemStorageEnumerator(const std::string& folder);
    ~TFilesystemStorageEnumerator() override;

    HRESULT STDMETHODCALLTYPE Next(ULONG count, STATSTG* records, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** clone) override;

private:
    void Start();
    void Close();
    // Moves to the next entry other than "." and ".."; lastResult_ is 0 while one is at hand.
    void Advance();
    void SkipDots();
    bool AtEnd() const { return lastResult_ != 0; }

    std::string folder_; // with trailing backslash
    rt::TFindHandle findHandle_;
    WIN32_FIND_DATAA findData_{};
    bool active_ = false;
    DWORD lastResult_ = 0;
};
