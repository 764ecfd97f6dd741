// Installed applications as their installers recorded them: identity, folder, build, the
// enciphered address and file of their update information, and their components.
#pragma once

#include "network/updater/softwarecomponentlist.h"
#include "network/updater/updaterregistry.h"

#include <memory>
#include <string>
#include <vector>

class TApplicationInfo {
public:
    TApplicationInfo() : Components(true) {}

    TSoftwareComponentList Components; // owns its items
    std::string AppId;
    std::string RootFolder;
    int32_t BuildNumber = -1;
    TUpdaterRegKey ApplicationKey; // kept open for writing back
    TUpdaterRegKey SystemKey;
    std::string UpdateInformationPath; // enciphered, as stored
    std::string UpdateInformationFile; // enciphered, as stored

    // Deciphered; empty when empty.
    std::string GetUpdateInformationPath() const;
    std::string GetUpdateInformationFile() const;
    // A non-empty text is kept enciphered and written to the System key (ERegistryException
    // when that fails); an empty one changes nothing.
    void SetUpdateInformationPath(const std::string& text);
    void SetUpdateInformationFile(const std::string& text);
};

class TApplicationInfoList {
public:
    void Add(std::unique_ptr<TApplicationInfo> record);
    // None for an empty list or GUID; sorts by AppId on first use after an Add.
    TApplicationInfo* FindByAppId(const std::string& guid);
    // The new record takes the old one's place; the old one is freed.
    void Replace(TApplicationInfo* oldRecord, std::unique_ptr<TApplicationInfo> newRecord);
    void Clear() { records_.clear(); }

    int Count() const { return static_cast<int>(records_.size()); }
    TApplicationInfo* Items(int index) const { return records_[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<TApplicationInfo>> records_;
    bool sorted_ = true;
};
