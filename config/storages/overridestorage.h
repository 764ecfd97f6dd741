// A registry storage whose values a text resource of the program may override. The resource
// (type name "RC_DATA", not the numeric RT_RCDATA) is ini text; the section that applies is
// named after the registry storage's key, "<root name>\<key path>", for instance
// [HKEY_CURRENT_USER\Software\Product\Settings] (a root other than the seven predefined ones
// has an empty name). A name in that section is read from there (ini encodings); every other
// read, and every write and delete, goes to the registry, so an overridden value keeps its
// override whatever is written.
#pragma once

#include "config/storages/configstorage.h"
#include "config/storages/inistorage.h"
#include "config/storages/registrystorage.h"

#include <windows.h>

#include <memory>
#include <string>

class TRessourceOverridenRegistryConfigStorage : public TBaseConfigStorageEx {
public:
    // The resource name every registry section of the program uses.
    static constexpr const char* kConfigOverrideResource = "CONFIGOVERRIDE";
    static constexpr const char* kResourceType = "RC_DATA";

    // Owns the registry storage (not nil). Looks for the resource in the module that holds this
    // code; a missing resource leaves the override absent, other resource errors raise.
    TRessourceOverridenRegistryConfigStorage(std::unique_ptr<TRegistryConfigStorage> registry,
                                             const std::string& resourceName);

    TRegistryConfigStorage& RegistryStorage() const { return *registry_; }
    // Nil when the program carries no such resource.
    TMemIniFileConfigStorage* Override() const { return override_.get(); }

    bool ReadBool(const std::string& name, bool& value) override;
    bool ReadFloat(const std::string& name, double& value) override;
    bool ReadInteger(const std::string& name, int32_t& value) override;
    bool ReadBinary(const std::string& name, rt::TStream& stream) override;
    bool ReadString(const std::string& name, std::string& value) override;
    bool WriteBool(const std::string& name, bool value) override;
    bool WriteFloat(const std::string& name, double value) override;
    bool WriteInteger(const std::string& name, int32_t value) override;
    bool WriteBinary(const std::string& name, rt::TStream* stream) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    void DeleteValue(const std::string& name) override;
    bool ReadWideString(const std::string& name, std::wstring& value) override;
    bool WriteWideString(const std::string& name, const std::wstring& value) override;

private:
    // Whether the override's section holds the name.
    bool Overrides(const std::string& name);

    std::unique_ptr<TMemIniFileConfigStorage> override_;
    std::unique_ptr<TRegistryConfigStorage> registry_;
};
