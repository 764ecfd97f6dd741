#include "network/updater/softwarecomponentlist.h"

#include "network/updater/softwareupdatertools.h"
#include "runtime/persistence/propstream.h"

#include <algorithm>

namespace {

const char* const UpdateStatusNames[] = {"usNone",
                                         "usNotInstalled",
                                         "usInstall",
                                         "usRefresh",
                                         "usNotAvailable",
                                         "usInstalledNewVersionNotAvailable",
                                         "usNewVersionAvailable",
                                         "usCancelled"};
const rt::TEnumInfo UpdateStatusInfo{"TUpdateStatus", UpdateStatusNames};
const char* const UpdateFileTypeNames[] = {"ufDisk", "ufHttp", "ufUnknown"};
const rt::TEnumInfo UpdateFileTypeInfo{"TUpdateFileType", UpdateFileTypeNames};

// A string list's own streaming: "Strings", the list of its lines, written when there is one.
void DefineStrings(rt::TFiler& filer, const std::vector<std::string>& lines,
                   const std::function<void(std::vector<std::string>)>& store)
{
    auto read = [&store](rt::TReader& reader) {
        std::vector<std::string> texts;
        reader.ReadListBegin();
        while (!reader.EndOfList())
            texts.push_back(reader.ReadString());
        reader.ReadListEnd();
        store(std::move(texts));
    };
    auto write = [&lines](rt::TWriter& writer) {
        writer.WriteListBegin();
        for (const std::string& line : lines)
            writer.WriteString(line);
        writer.WriteListEnd();
    };
    filer.DefineProperty("Strings", read, write, !lines.empty());
}

} // namespace

RT_PUBLISH(TGUIDList, rt::TPersistent)
RT_PUBLISH(TSortedTextList, rt::TPersistent)
RT_PUBLISH(TTextList, rt::TPersistent)
RT_PUBLISH(TGUIDItem, rt::TPersistent, rt::StringProp("GUID").Access<&Self::GUID, &Self::GUID>())

RT_PUBLISH(
    TSoftwareComponentItem, rt::TPersistent,
    rt::StringProp("Name").Access<&Self::Name, &Self::Name>(),
    rt::StringProp("GUID").Access<&Self::GUID, &Self::GUID>(),
    rt::IntegerProp("Version").Access<&Self::Version, &Self::Version>(),
    rt::IntegerProp("MinBuildNumber").Access<&Self::MinBuildNumber, &Self::MinBuildNumber>(),
    rt::IntegerProp("MaxBuildNumber").Access<&Self::MaxBuildNumber, &Self::MaxBuildNumber>(),
    rt::StringProp("BaseVersionDisplay")
        .Access<&Self::BaseVersionDisplay, &Self::BaseVersionDisplay>(),
    rt::StringProp("DisplayName").Access<&Self::DisplayName, &Self::DisplayName>(),
    rt::IntegerProp("DownloadSize").Access<&Self::DownloadSize, &Self::DownloadSize>(),
    rt::IntegerProp("InstalledSize").Access<&Self::InstalledSize, &Self::InstalledSize>(),
    rt::StringProp("UpdateFileName").Access<&Self::UpdateFileName, &Self::UpdateFileName>(),
    rt::StringProp("Parameters").Access<&Self::Parameters, &Self::Parameters>(),
    rt::StringProp("DestinationPath").Access<&Self::DestinationPath, &Self::DestinationPath>(),
    rt::StringProp("InformationUrl").Access<&Self::InformationUrl, &Self::InformationUrl>(),
    rt::StringProp("Description").Access<&Self::Description, &Self::Description>(),
    rt::StringProp("Language").Access<&Self::Language, &Self::Language>(),
    rt::StringProp("ScriptFileName").Access<&Self::ScriptFileName, &Self::ScriptFileName>(),
    rt::ClassProp<TGUIDList>("Dependencies").Access<&Self::DependenciesObject>(),
    rt::ClassProp<TGUIDList>("Conflicts").Access<&Self::ConflictsObject>(),
    rt::ClassProp<TTextList>("RegisterDllList").Access<&Self::RegisterDllListObject>(),
    rt::ClassProp<TSortedTextList>("InstalledFileList").Access<&Self::InstalledFileListObject>(),
    rt::ClassProp<TGUIDItem>("ItemParent").Access<&Self::ItemParentObject>(),
    rt::EnumerationProp("CurrentStatus", UpdateStatusInfo)
        .Access<&Self::CurrentStatus, &Self::CurrentStatus>(),
    rt::EnumerationProp("NewStatus", UpdateStatusInfo).Access<&Self::NewStatus, &Self::NewStatus>(),
    rt::BooleanProp("Hidden").Access<&Self::Hidden, &Self::Hidden>(),
    rt::BooleanProp("UpdateOnly").Access<&Self::UpdateOnly, &Self::UpdateOnly>(),
    rt::BooleanProp("ForceUpdate").Access<&Self::ForceUpdate, &Self::ForceUpdate>(),
    rt::BooleanProp("ForcePath").Access<&Self::ForcePath, &Self::ForcePath>(),
    rt::BooleanProp("SoftwareUpdate").Access<&Self::SoftwareUpdate, &Self::SoftwareUpdate>(),
    rt::BooleanProp("NotShared").Access<&Self::NotShared, &Self::NotShared>(),
    rt::StringProp("UpdateLocation").Access<&Self::UpdateLocation, &Self::SetUpdateLocation>(),
    rt::EnumerationProp("UpdateFileType", UpdateFileTypeInfo)
        .Access<&Self::UpdateFileType, &Self::SetUpdateFileType>(),
    rt::BooleanProp("RequireReboot").Access<&Self::RequireReboot, &Self::RequireReboot>(),
    rt::BooleanProp("RequireApplicationRestart")
        .Access<&Self::RequireApplicationRestart, &Self::RequireApplicationRestart>(),
    rt::BooleanProp("ChangeOnRestart").Access<&Self::ChangeOnRestart, &Self::ChangeOnRestart>(),
    rt::StringProp("NewUpdateInformationPath")
        .Access<&Self::NewUpdateInformationPath, &Self::NewUpdateInformationPath>(),
    rt::StringProp("NewUpdateInformationFile")
        .Access<&Self::NewUpdateInformationFile, &Self::NewUpdateInformationFile>(),
    rt::StringProp("DisplayMode").Access<&Self::DisplayMode, &Self::DisplayMode>(),
    rt::FloatProp("ExpirationDate", rt::kNoIndex, rt::ftDateTime)
        .Access<&Self::ExpirationDate, &Self::ExpirationDate>(),
    rt::BooleanProp("NoUserPrompt").Access<&Self::NoUserPrompt, &Self::NoUserPrompt>(),
    rt::StringProp("RSASignatureAddress")
        .Access<&Self::RSASignatureAddress, &Self::SetRSASignatureAddress>(),
    rt::StringProp("RSASignatureFile").Access<&Self::RSASignatureFile, &Self::RSASignatureFile>())

void TGUIDList::DefineProperties(rt::TFiler& filer)
{
    std::vector<std::string> guids;
    for (const TEntry& entry : entries_)
        guids.push_back(entry.GUID);
    DefineStrings(filer, guids, [this](std::vector<std::string> read) {
        Clear();
        for (const std::string& guid : read)
            Add(guid);
    });
}

void TSortedTextList::DefineProperties(rt::TFiler& filer)
{
    DefineStrings(filer, Lines(), [this](std::vector<std::string> read) { Assign(read); });
}

void TTextList::DefineProperties(rt::TFiler& filer)
{
    DefineStrings(filer, *this, [this](std::vector<std::string> read) {
        std::vector<std::string>::operator=(std::move(read));
    });
}

int TGUIDList::IndexOf(const std::string& guid) const
{
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), guid,
        [](const TEntry& entry, const std::string& key) { return entry.GUID < key; });
    if (it == entries_.end() || it->GUID != guid)
        return -1;
    return static_cast<int>(it - entries_.begin());
}

int TGUIDList::Add(const std::string& guid)
{
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), guid,
        [](const TEntry& entry, const std::string& key) { return entry.GUID < key; });
    if (it == entries_.end() || it->GUID != guid)
        it = entries_.insert(it, TEntry{guid, nullptr});
    return static_cast<int>(it - entries_.begin());
}

void TSortedTextList::Add(const std::string& text)
{
    auto it = std::lower_bound(lines_.begin(), lines_.end(), text);
    if (it == lines_.end() || *it != text)
        lines_.insert(it, text);
}

bool TSortedTextList::Contains(const std::string& text) const
{
    return std::binary_search(lines_.begin(), lines_.end(), text);
}

void TSortedTextList::Assign(const std::vector<std::string>& lines)
{
    lines_.clear();
    for (const std::string& line : lines)
        Add(line);
}

int TApplicationList::IndexOf(const std::string& guid) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->GUID == guid)
            return static_cast<int>(i);
    return -1;
}

TApplicationVersion* TApplicationList::Find(const std::string& guid)
{
    return Get(IndexOf(guid));
}

TApplicationVersion* TApplicationList::Add(const std::string& guid)
{
    entries_.push_back(std::make_unique<TApplicationVersion>());
    entries_.back()->GUID = guid;
    return entries_.back().get();
}

TApplicationVersion* TApplicationList::Get(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

const TApplicationVersion* TApplicationList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

std::string TSoftwareComponentItem::UpdateLocation() const
{
    if (!updateLocation_.empty())
        return updateLocation_;
    return owner_ != nullptr ? owner_->Address : std::string();
}

TUpdateFileType TSoftwareComponentItem::UpdateFileType() const
{
    if (updateFileType_ != ufUnknown)
        return updateFileType_;
    return owner_ != nullptr ? owner_->FileType : ufUnknown;
}

std::string TSoftwareComponentItem::RSASignatureAddress() const
{
    return rsaSignatureAddress_.empty() ? UpdateLocation() : rsaSignatureAddress_;
}

TSoftwareComponentList::~TSoftwareComponentList()
{
    if (OnDestroy)
        OnDestroy(*this);
    Clear();
}

void TSoftwareComponentList::Add(TSoftwareComponentItem* item)
{
    std::unique_ptr<TSoftwareComponentItem> guard(ownsItems_ ? item : nullptr);
    items_.push_back(item);
    (void)guard.release();
    if (ownsItems_)
        item->owner_ = this;
    sorted_ = false;
}

TSoftwareComponentItem* TSoftwareComponentList::FindByGUID(const std::string& guid) const
{
    if (items_.empty())
        return nullptr;
    if (sorted_) {
        auto it = std::lower_bound(items_.begin(), items_.end(), guid,
                                   [](const TSoftwareComponentItem* item, const std::string& key) {
                                       return item->GUID < key;
                                   });
        return it != items_.end() && (*it)->GUID == guid ? *it : nullptr;
    }
    for (TSoftwareComponentItem* item : items_)
        if (item->GUID == guid)
            return item;
    return nullptr;
}

int TSoftwareComponentList::IndexOf(const TSoftwareComponentItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TSoftwareComponentList::Sort()
{
    if (sorted_)
        return;
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TSoftwareComponentItem* a, const TSoftwareComponentItem* b) {
                         return a->GUID < b->GUID;
                     });
    sorted_ = true;
}

void TSoftwareComponentList::Clear()
{
    std::vector<TSoftwareComponentItem*> items;
    items.swap(items_);
    if (ownsItems_)
        for (TSoftwareComponentItem* item : items)
            delete item;
    sorted_ = true;
}

void TSoftwareComponentList::Replace(int index, TSoftwareComponentItem* item)
{
    TSoftwareComponentItem* old = items_[static_cast<size_t>(index)];
    if (old == item)
        return;
    items_[static_cast<size_t>(index)] = item;
    if (ownsItems_) {
        item->owner_ = this;
        delete old;
    }
}

std::string TSoftwareComponentList::UpdateInformationFileName() const
{
    return SplitUpdateUrl(Address + File).FileName;
}
