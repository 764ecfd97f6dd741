// A branding package of a benchmark run's own for the toolbar engine's benchmarks: a folder in
// the temporary folder whose ApplicationCore.ini keeps the run's values below a scratch key, both
// removed again at the end.
#pragma once

#include "toolbar/lib/branding/brandingmanager.h"

#include <windows.h>

#include <string>
#include <vector>

inline void WriteBenchFile(const std::string& path, const std::string& text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

class TBenchBranding {
public:
    // extra: further "Name=\"value\"\r\n" lines of the ApplicationCore section.
    explicit TBenchBranding(const std::string& name, const std::string& extra = {})
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        const std::string id = name + std::to_string(GetCurrentProcessId());
        folder_ = std::string(temp) + "bench_" + id;
        key_ = "Software\\NexoraBench\\" + id;
        CreateDirectoryA(folder_.c_str(), nullptr);
        CreateDirectoryA((folder_ + "\\Branding").c_str(), nullptr);
        WriteBenchFile(folder_ + "\\Branding\\ApplicationCore.ini",
                       "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" + key_ +
                           "\"\r\nBrandingID=\"" + id + "\"\r\n" + extra);
        toolbarlib::SetBrandingFolderOverride(folder_);
    }
    ~TBenchBranding()
    {
        toolbarlib::ReleaseBrandingManager();
        toolbarlib::SetBrandingFolderOverride("");
        for (const std::string& file : files_)
            DeleteFileA(file.c_str());
        DeleteFileA((folder_ + "\\Branding\\ApplicationCore.ini").c_str());
        RemoveDirectoryA((folder_ + "\\Branding").c_str());
        RemoveDirectoryA(folder_.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str());
    }
    TBenchBranding(const TBenchBranding&) = delete;
    TBenchBranding& operator=(const TBenchBranding&) = delete;

    // Writes a file of the run into the folder (removed at the end); its path.
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = folder_ + "\\" + name;
        WriteBenchFile(path, text);
        files_.push_back(path);
        return path;
    }
    const std::string& Folder() const { return folder_; }
    const std::string& Key() const { return key_; }

private:
    std::string folder_;
    std::string key_;
    std::vector<std::string> files_;
};
