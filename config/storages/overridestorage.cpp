#include "config/storages/overridestorage.h"

#include "runtime/core/module.h"
#include "runtime/streams/streams.h"

#include <exception>

namespace {

// "HKEY_CURRENT_USER" and so on for the seven predefined roots; empty for any other key.
std::string OverrideRootName(HKEY rootKey)
{
    static const struct {
        HKEY key;
        const char* name;
    } roots[] = {
        {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
        {HKEY_USERS, "HKEY_USERS"},
        {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"},
        {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
        {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
    };
    for (const auto& root : roots) {
        if (root.key == rootKey)
            return root.name;
    }
    return {};
}

} // namespace

TRessourceOverridenRegistryConfigStorage::TRessourceOverridenRegistryConfigStorage(
    std::unique_ptr<TRegistryConfigStorage> registry, const std::string& resourceName)
    : registry_(std::move(registry))
{
    if (!registry_)
        throw rt::EInvalidPointer("An override storage needs a registry storage");
    std::unique_ptr<rt::TResourceStream> resource;
    try {
        resource =
            std::make_unique<rt::TResourceStream>(rt::ThisModule(), resourceName, kResourceType);
    } catch (const rt::EResNotFound&) {
        return; // the delivered program carries none
    }
    override_ = TMemIniFileConfigStorage::CreateFromStream(
        *resource, OverrideRootName(registry_->GetRootKey()) + "\\" + registry_->KeyPath());
}

bool TRessourceOverridenRegistryConfigStorage::Overrides(const std::string& name)
{
    if (!override_)
        return false;
    try {
        return override_->IniFile().ValueExists(override_->SectionName(), name);
    } catch (const rt::Exception&) {
        return false;
    }
}

// --- reads: the override's when it names the value --------------------------------------------

bool TRessourceOverridenRegistryConfigStorage::ReadBool(const std::string& name, bool& value)
{
    return Overrides(name) ? override_->ReadBool(name, value) : registry_->ReadBool(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::ReadFloat(const std::string& name, double& value)
{
    return Overrides(name) ? override_->ReadFloat(name, value) : registry_->ReadFloat(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    return Overrides(name) ? override_->ReadInteger(name, value)
                           : registry_->ReadInteger(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::ReadBinary(const std::string& name,
                                                          rt::TStream& stream)
{
    return Overrides(name) ? override_->ReadBinary(name, stream)
                           : registry_->ReadBinary(name, stream);
}

bool TRessourceOverridenRegistryConfigStorage::ReadString(const std::string& name,
                                                          std::string& value)
{
    return Overrides(name) ? override_->ReadString(name, value)
                           : registry_->ReadString(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::ReadWideString(const std::string& name,
                                                              std::wstring& value)
{
    return Overrides(name) ? override_->ReadWideString(name, value)
                           : registry_->ReadWideString(name, value);
}

// --- writes: always the registry's ------------------------------------------------------------

bool TRessourceOverridenRegistryConfigStorage::WriteBool(const std::string& name, bool value)
{
    return registry_->WriteBool(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::WriteFloat(const std::string& name, double value)
{
    return registry_->WriteFloat(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    return registry_->WriteInteger(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::WriteBinary(const std::string& name,
                                                           rt::TStream* stream)
{
    return registry_->WriteBinary(name, stream);
}

bool TRessourceOverridenRegistryConfigStorage::WriteString(const std::string& name,
                                                           const std::string& value)
{
    return registry_->WriteString(name, value);
}

bool TRessourceOverridenRegistryConfigStorage::WriteWideString(const std::string& name,
                                                               const std::wstring& value)
{
    return registry_->WriteWideString(name, value);
}

void TRessourceOverridenRegistryConfigStorage::DeleteValue(const std::string& name)
{
    registry_->DeleteValue(name);
}
