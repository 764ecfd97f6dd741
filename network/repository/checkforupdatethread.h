// TCheckForUpdateThread: one check of the repository in the background. It downloads the
// definition (if modified since the last update), builds the new version in a staging folder
// from unchanged files of the current version and downloaded ones, checks it, moves it into
// place and records the times. The end is posted to the updater's window (WM_USER+2).
#pragma once

#include "network/repository/filerepositoryinterfaces.h"
#include "runtime/threads/threads.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TUrlMoniker;

// What one repository file may hold when it is downloaded (a definition gives no file sizes); a
// definition may hold kMaxDefinitionSize. A download beyond its bound is refused as it arrives.
constexpr int64_t kMaxRepositoryFileSize = 64 * 1024 * 1024;
// Tests: a lower bound for repository files (0: kMaxRepositoryFileSize). Returns the one it
// replaced.
int64_t SetRepositoryFileSizeOverride(int64_t size);

class TCheckForUpdateThread : public rt::TThread {
public:
    struct TSettings {
        rt::ComPtr<IFileRepositoryVersion> currentVersion; // none without a version yet
        std::wstring stagingFolder;                        // with a trailing backslash
        std::wstring updateBaseFolder;                     // with a trailing backslash
        std::wstring definitionURL;                        // resolved
        std::wstring definitionFileName;
        std::wstring registryKey;
        HWND notifyWindow = nullptr;
    };

    TCheckForUpdateThread(bool verify, std::string publicKey, TSettings settings);

    // Asks the check to stop and cancels the transfer in progress.
    void TerminateCheck();
    bool NewVersionInstalled() const { return newVersionInstalled_; }

protected:
    void Execute() override;

private:
    void RunCheck();
    // S_OK when downloaded, S_FALSE when not modified or stopped, E_FAIL otherwise (also for a
    // body beyond maxSize, of which no file is left).
    HRESULT DownloadFile(const std::wstring& urlTemplate, const std::wstring& fileName,
                         const std::wstring& targetFolder, double ifModifiedSince, int64_t maxSize);
    void RemoveStagingFolderWhenEmpty();

    bool verify_;
    std::string publicKey_;
    TSettings settings_;
    std::mutex monikerLock_;
    TUrlMoniker* moniker_ = nullptr;
    std::atomic<bool> newVersionInstalled_{false};
};

// Reads a time value of the updater (0 when the key or value is missing; a value of the wrong
// type is deleted) and writes one (nothing when the key is missing).
double ReadUpdaterTime(const std::wstring& registryKey, const char* valueName);
void WriteUpdaterTime(const std::wstring& registryKey, const char* valueName, double value);

// Compares a downloaded definition with the current one: true when a new version should be
// built, with the current files to keep and the ones to download.
bool CompareDefinitions(IFileRepositoryDefinition* newDefinition,
                        IFileRepositoryDefinition* currentDefinition, bool hasCurrentVersion,
                        std::vector<std::wstring>& unchanged, std::vector<std::wstring>& download);
