// Tests on registry key paths.
#include "foundation/files/filetools.h"

#include "foundation/system/registry.h"
#include "foundation/core/stringtools.h"

namespace {

std::string WithoutTrailingBackslash(const std::string& path)
{
    if (!path.empty() && path.back() == '\\')
        return path.substr(0, path.size() - 1);
    return path;
}

} // namespace

bool RegistryKeyExistsBelow(HKEY Root, const std::string& ParentKey, const std::string& Key)
{
    if (!Root)
        return false;
    const std::string parent = WithoutTrailingBackslash(ParentKey);
    const std::string key = WithoutTrailingBackslash(Key);
    if (parent.empty() || key.empty() || parent.back() == '\\' || key.back() == '\\')
        return false;
    if (!StringStartsWith(key + "\\", parent + "\\", true))
        return false;
    if (CountPathLevels(key) <= CountPathLevels(parent))
        return false;
    try {
        TQPXRegistry registry(Root, KEY_READ);
        return registry.KeyExists(key);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}
