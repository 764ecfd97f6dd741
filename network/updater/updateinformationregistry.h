// The registry store of installed applications and their components, written by the
// applications' installers: <base>\<application>\System and <base>\<application>\Components.
#pragma once

#include "network/updater/applicationinformation.h"
#include "network/updater/updateinformationstream.h"

#include <windows.h>

#include <string>

class TUpdateInformationRegistry : public TUpdateInformationAbstract {
public:
    // The root is HKEY_CURRENT_USER on Windows Vista or later, else HKEY_LOCAL_MACHINE.
    explicit TUpdateInformationRegistry(std::string baseKey);

    // Empties the list and adds every application's components (one item per GUID).
    void Load(TSoftwareComponentList& list) override;
    // Brings every application's Components key in line with the list. Raises
    // ERegistryException when a write fails.
    void Save(TSoftwareComponentList& list, bool includeNotShared) override;
    // Reads every application record; one AppId keeps the record with the highest build.
    void LoadApplications(TApplicationInfoList& list, bool writable);

    HKEY RootKey() const { return rootKey_; }
    const std::string& BaseKey() const { return baseKey_; }

private:
    HKEY rootKey_;
    std::string baseKey_;
};

// The three text-line values of a component key.
std::vector<std::string> ReadRegLines(HKEY key, const std::string& name);
void WriteRegLines(HKEY key, const std::string& name, const std::vector<std::string>& lines);
