// Whether Office applications are installed and Outlook has finished its first run.
#include "foundation/system/sysinfo.h"

#include "foundation/system/registry.h"
#include "runtime/text/sysutils.h"

#include <iterator>

namespace {

const char* const officeApplicationNames[] = {"Access",  "Excel",      "Word",
                                              "Outlook", "PowerPoint", "Common"};

const char* const officeVersionKeyFormats[OfficeVersionCount] = {
    "\\Software\\Microsoft\\Office\\8.0\\%s",  "\\Software\\Microsoft\\Office\\9.0\\%s",
    "\\Software\\Microsoft\\Office\\10.0\\%s", "\\Software\\Microsoft\\Office\\11.0\\%s",
    "\\Software\\Microsoft\\Office\\12.0\\%s",
};

bool OfficeKeyPath(int32_t application, int32_t versionIndex, std::string& path)
{
    constexpr int32_t applicationCount = std::size(officeApplicationNames);
    if (application < 0 || application >= applicationCount || versionIndex < 0 ||
        versionIndex >= OfficeVersionCount)
        return false;
    path = rt::Format(officeVersionKeyFormats[versionIndex], {officeApplicationNames[application]});
    return true;
}

} // namespace

bool IsOfficeApplicationInstalled(int32_t application, int32_t versionIndex)
{
    std::string path;
    if (!OfficeKeyPath(application, versionIndex, path))
        return false;
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        return registry.KeyExists(path);
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsOutlookVersionConfigured(int32_t versionIndex)
{
    if (!IsOfficeApplicationInstalled(oaOutlook, versionIndex))
        return false;
    std::string path;
    OfficeKeyPath(oaOutlook, versionIndex, path);
    try {
        TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
        if (!registry.TryOpenKey(path))
            return false;
        std::string firstRun = registry.ReadStringDef("FirstRunDialog", std::string(), true);
        registry.CloseKey();
        return firstRun == "False";
    } catch (const EQPXRegistryException&) {
        return false;
    }
}

bool IsOutlookConfiguredFromVersion(int32_t versionIndex)
{
    for (int32_t index = OfficeVersionCount - 1; index >= versionIndex && index >= 0; --index) {
        if (IsOutlookVersionConfigured(index))
            return true;
    }
    return false;
}

bool IsOutlookConfigured()
{
    return IsOutlookConfiguredFromVersion(0);
}
