// TFileRepository: chooses the current version among the numbered version folders of the update
// folder (locked) and of an optional read-only base folder (unlocked), serves its files and
// removes versions older than it.
#pragma once

#include "network/repository/filerepositoryinterfaces.h"

#include <string>
#include <vector>

class TFileRepository : public rt::TInterfacedObject<IFileRepository> {
public:
    TFileRepository(bool verify, std::string publicKey);

    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream** stream) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR baseFolder, LPCWSTR updateFolder,
                                         LPCWSTR definitionURL,
                                         LPCWSTR definitionFileName) override;
    HRESULT STDMETHODCALLTYPE CheckIntegrity() override;
    HRESULT STDMETHODCALLTYPE GetCurrentVersion(IFileRepositoryVersion** version) override;
    HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() override;
    HRESULT STDMETHODCALLTYPE DeleteRepository() override;

private:
    rt::ComPtr<IFileRepositoryVersion> CurrentVersion();
    rt::ComPtr<IFileRepositoryVersion> FindNewestVersion(const std::wstring& folder, bool unlocked);
    void PurgeOlderVersions(LONG currentNumber);

    bool initialized_ = false;
    std::wstring baseFolder_;
    std::wstring updateFolder_;
    std::wstring definitionURL_;
    std::wstring definitionFileName_;
    bool currentLookedUp_ = false;
    rt::ComPtr<IFileRepositoryVersion> current_;
    bool verify_;
    std::string publicKey_;
};

// The numbers of the sub-folders of folder whose names are plain decimal numbers.
std::vector<LONG> VersionFolderNumbers(const std::wstring& folder);
