// Interfaces of the content repository: one version folder and the repository that chooses its
// current version. Shared by the installer and every browser process that serves content.
#pragma once

#include "network/repository/repositorydefinitioninterfaces.h"

#include <objidl.h>

RT_INTERFACE(IFileRepositoryVersion, IUnknown, "5F5AFEF4-C34C-4508-A7CB-62A8DAC1BD16")
{
    // A stream over the listed file (inflated when stored compressed); E_FAIL when the file is
    // not listed, missing, or (with verification) fails its digest.
    virtual HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream * *stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilePath(LPCWSTR fileName, BSTR * path) = 0;
    // S_FALSE and null when the definition cannot be read.
    virtual HRESULT STDMETHODCALLTYPE GetDefinition(IFileRepositoryDefinition * *definition) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR folder, LPCWSTR definitionFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckIntegrity() = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveTo(LPCWSTR newFolder) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteOnReboot() = 0;
    virtual HRESULT STDMETHODCALLTYPE Delete() = 0;
    // Set before Initialize: an unlocked version takes no sentinel lock and is never moved or
    // deleted.
    virtual HRESULT STDMETHODCALLTYPE SetUnlocked(BOOL unlocked) = 0;
    virtual BOOL STDMETHODCALLTYPE IsUnlocked() = 0;
};

RT_INTERFACE(IFileRepository, IUnknown, "7D04FCA8-3AA3-443E-A425-21EF5781FDBF")
{
    virtual HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR fileName, IStream * *stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE Initialize(LPCWSTR baseFolder, LPCWSTR updateFolder,
                                                 LPCWSTR definitionURL,
                                                 LPCWSTR definitionFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckIntegrity() = 0;
    // S_FALSE and null when there is no version.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentVersion(IFileRepositoryVersion * *version) = 0;
    // S_OK when the current version's number changed, S_FALSE when not, E_FAIL when there is none.
    virtual HRESULT STDMETHODCALLTYPE ReloadCurrentVersion() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteRepository() = 0;
};
