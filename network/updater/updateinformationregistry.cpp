#include "network/updater/updateinformationregistry.h"

#include "foundation/system/sysinfo.h"
#include "runtime/streams/stream.h"

namespace {

// Adds the application's components to the list; an item already listed gains the AppId.
void LoadComponents(HKEY components, const std::string& appId, TSoftwareComponentList& list)
{
    std::vector<std::string> guids;
    EnumRegSubKeys(components, guids);
    for (const std::string& guid : guids) {
        if (TSoftwareComponentItem* known = list.FindByGUID(guid)) {
            known->Applications.Add(appId);
            continue;
        }
        TUpdaterRegKey key(OpenRegKey(components, guid, KEY_READ));
        auto item = std::make_unique<TSoftwareComponentItem>();
        item->Name = ReadRegString(key.Get(), "");
        item->DestinationPath = ReadRegString(key.Get(), "InstalledPath");
        item->Version = ReadRegDWord(key.Get(), "ComponentVersion");
        item->GUID = guid;
        item->Applications.Add(appId);
        item->InstalledFileList.Assign(ReadRegLines(key.Get(), "InstalledFiles"));
        item->RegisterDllList = ReadRegLines(key.Get(), "ComDLL");
        for (const std::string& other : ReadRegLines(key.Get(), "AppList"))
            item->Applications.Add(other);
        list.Add(std::move(item));
    }
}

bool BelongsHere(const TSoftwareComponentItem& item, const TApplicationVersion* entry,
                 int32_t build)
{
    if (entry == nullptr || item.SoftwareUpdate)
        return false;
    if (entry->MinVersion != 0 && build < entry->MinVersion)
        return false;
    if (entry->MaxVersion != 0 && build > entry->MaxVersion)
        return false;
    return true;
}

void WriteComponent(HKEY components, const TSoftwareComponentItem& item)
{
    TUpdaterRegKey key(CreateRegSubKey(components, item.GUID));
    WriteRegString(key.Get(), "", item.Name);
    WriteRegString(key.Get(), "InstalledPath", item.DestinationPath);
    WriteRegDWord(key.Get(), "ComponentVersion", item.Version);
    if (item.InstalledFileList.Count() > 0)
        WriteRegLines(key.Get(), "InstalledFiles", item.InstalledFileList.Lines());
    if (!item.RegisterDllList.empty())
        WriteRegLines(key.Get(), "ComDLL", item.RegisterDllList);
    if (item.Applications.Count() > 0) {
        std::vector<std::string> guids;
        for (int i = 0; i < item.Applications.Count(); ++i)
            guids.push_back(item.Applications.Get(i)->GUID);
        WriteRegLines(key.Get(), "AppList", guids);
    }
}

} // namespace

std::vector<std::string> ReadRegLines(HKEY key, const std::string& name)
{
    rt::TMemoryStream stream;
    ReadRegBinary(key, name, stream);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    if (!text.empty())
        stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void WriteRegLines(HKEY key, const std::string& name, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    rt::TMemoryStream stream;
    if (!text.empty())
        stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    WriteRegBinary(key, name, stream);
}

TUpdateInformationRegistry::TUpdateInformationRegistry(std::string baseKey)
    : rootKey_(IsWindowsVersionAtLeast(OSVersionWindowsVista) ? HKEY_CURRENT_USER
                                                              : HKEY_LOCAL_MACHINE),
      baseKey_(std::move(baseKey))
{
}

void TUpdateInformationRegistry::Load(TSoftwareComponentList& list)
{
    list.Clear();
    TUpdaterRegKey base(OpenRegKey(rootKey_, baseKey_, KEY_READ));
    std::vector<std::string> applications;
    EnumRegSubKeys(base.Get(), applications);
    for (const std::string& application : applications) {
        TUpdaterRegKey systemKey(OpenRegKey(base.Get(), application + "\\System", KEY_READ));
        if (!systemKey)
            continue;
        const std::string appId = ReadRegString(systemKey.Get(), "AppId");
        TUpdaterRegKey components(OpenRegKey(base.Get(), application + "\\Components", KEY_READ));
        if (components)
            LoadComponents(components.Get(), appId, list);
    }
}

void TUpdateInformationRegistry::LoadApplications(TApplicationInfoList& list, bool writable)
{
    const REGSAM access = writable ? KEY_READ | KEY_WRITE : KEY_READ;
    TUpdaterRegKey base(OpenRegKey(rootKey_, baseKey_, KEY_READ));
    if (!base)
        return;
    std::vector<std::string> applications;
    EnumRegSubKeys(base.Get(), applications);
    for (const std::string& application : applications) {
        try {
            auto record = std::make_unique<TApplicationInfo>();
            record->ApplicationKey.Reset(OpenRegKey(base.Get(), application, access));
            record->SystemKey.Reset(OpenRegKey(record->ApplicationKey.Get(), "System", access));
            if (!record->SystemKey)
                continue;
            HKEY system = record->SystemKey.Get();
            record->AppId = ReadRegString(system, "AppId");
            record->RootFolder = ReadRegString(system, "RootFolder");
            record->BuildNumber = ReadRegDWord(system, "BuildNumber");
            record->UpdateInformationPath = ReadRegString(system, "UpdateInformationPath");
            record->UpdateInformationFile = ReadRegString(system, "UpdateInformationFile");
            TUpdaterRegKey components(
                OpenRegKey(record->ApplicationKey.Get(), "Components", KEY_READ));
            if (components)
                LoadComponents(components.Get(), record->AppId, record->Components);
            TApplicationInfo* known = list.FindByAppId(record->AppId);
            if (known == nullptr)
                list.Add(std::move(record));
            else if (record->BuildNumber >= known->BuildNumber)
                list.Replace(known, std::move(record));
        } catch (const rt::Exception&) {
            // A damaged record is skipped; the others still count.
        }
    }
}

void TUpdateInformationRegistry::Save(TSoftwareComponentList& list, bool /*includeNotShared*/)
{
    TUpdaterRegKey base(OpenRegKey(rootKey_, baseKey_, KEY_READ));
    std::vector<std::string> applications;
    EnumRegSubKeys(base.Get(), applications);
    const REGSAM access = KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY | DELETE;
    for (const std::string& application : applications) {
        TUpdaterRegKey applicationKey(OpenRegKey(base.Get(), application, access));
        TUpdaterRegKey systemKey(OpenRegKey(applicationKey.Get(), "System", KEY_READ));
        if (!systemKey)
            continue;
        const std::string appId = ReadRegString(systemKey.Get(), "AppId");
        if (appId.empty())
            continue;
        const int32_t build = ReadRegDWord(systemKey.Get(), "BuildNumber");
        TUpdaterRegKey components(CreateRegSubKey(applicationKey.Get(), "Components"));
        for (int i = 0; i < list.Count(); ++i) {
            const TSoftwareComponentItem& item = *list.Items(i);
            const int index = item.Applications.IndexOf(appId);
            const TApplicationVersion* entry = item.Applications.Get(index);
            if (!BelongsHere(item, entry, build)) {
                if (entry != nullptr && !item.SoftwareUpdate)
                    DeleteRegSubKey(components.Get(), item.GUID);
                continue;
            }
            const bool installed = item.CurrentStatus == usInstall ||
                                   item.CurrentStatus == usInstalledNewVersionNotAvailable ||
                                   item.CurrentStatus == usNewVersionAvailable;
            if (item.NewStatus == usInstall || (item.NewStatus != usNotInstalled && installed))
                WriteComponent(components.Get(), item);
        }
        std::vector<std::string> guids;
        EnumRegSubKeys(components.Get(), guids);
        for (const std::string& guid : guids) {
            const TSoftwareComponentItem* item = list.FindByGUID(guid);
            if (item == nullptr || item->Applications.IndexOf(appId) < 0)
                DeleteRegSubKey(components.Get(), guid);
        }
    }
}
