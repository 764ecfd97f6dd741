// TFileRepositoryVersion: one numbered version folder of the content repository with its
// definition and its lock. Every process that uses a version keeps a shared handle on the
// folder's sentinel file open; moving or deleting the version needs a moment of exclusive access,
// so a version in use anywhere is left alone.
#pragma once

#include "network/repository/filerepositoryinterfaces.h"
#include "runtime/core/handles.h"

#include <string>

inline constexpr wchar_t kVersionSentinelName[] = L"VersionSentinel.lck";

class TFileRepositoryVersion : public rt::TInterfacedObject<IFileRepositoryVersion> {
public:
    // publicKey: the CryptoAPI public-key blob the definition and file digests are checked with
    // when verify is on.
    TFileRepositoryVersion(bool verify, std::string publicKey);
    ~TFileRepositoryVersion() override;

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override;
    HRESULT STDMETHODCALLTYPE GetFilePath(LPCWSTR fileName, BSTR* path) override;
    HRESULT STDMETHODCALLTYPE GetDefinition(IFileRepositoryDefinition** definition) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR folder, LPCWSTR definitionFileName) override;
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override;
    HRESULT STDMETHODCALLTYPE MoveTo(LPCWSTR newFolder) override;
    HRESULT STDMETHODCALLTYPE DeleteOnReboot() override;
    HRESULT STDMETHODCALLTYPE Delete() override;
    HRESULT STDMETHODCALLTYPE SetUnlocked(BOOL unlocked) override;
    BOOL STDMETHODCALLTYPE IsUnlocked() override;

    const std::wstring& Folder() const { return folder_; }

private:
    rt::ComPtr<IFileRepositoryDefinition> Definition();
    bool TakeLock(bool exclusive);
    bool ReleaseLock(bool exclusive);
    HRESULT DeleteVersion(bool onReboot);

    bool initialized_ = false;
    bool unlocked_ = false;
    std::wstring folder_;
    std::wstring definitionFileName_;
    bool definitionLoaded_ = false;
    rt::ComPtr<IFileRepositoryDefinition> definition_;
    std::wstring sentinelName_;
    rt::TKernelHandle sentinel_;
    bool sharedLock_ = false;
    bool exclusiveLock_ = false;
    bool verify_;
    std::string publicKey_;
};

// Copies the named file of the version to targetFolder + name, creating the target's folder and
// replacing an existing target. S_OK or E_FAIL.
HRESULT CopyFileFromVersion(const std::wstring& fileName, IFileRepositoryVersion* version,
                            const std::wstring& targetFolder);
