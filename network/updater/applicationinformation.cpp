#include "network/updater/applicationinformation.h"

#include "network/updater/updateinformationfile.h"

#include <algorithm>

std::string TApplicationInfo::GetUpdateInformationPath() const
{
    return UpdateInformationPath.empty() ? std::string()
                                         : DecipherCatalogueText(UpdateInformationPath);
}

std::string TApplicationInfo::GetUpdateInformationFile() const
{
    return UpdateInformationFile.empty() ? std::string()
                                         : DecipherCatalogueText(UpdateInformationFile);
}

void TApplicationInfo::SetUpdateInformationPath(const std::string& text)
{
    if (text.empty())
        return;
    UpdateInformationPath = EncipherCatalogueText(text);
    WriteRegString(SystemKey.Get(), "UpdateInformationPath", UpdateInformationPath);
}

void TApplicationInfo::SetUpdateInformationFile(const std::string& text)
{
    if (text.empty())
        return;
    UpdateInformationFile = EncipherCatalogueText(text);
    WriteRegString(SystemKey.Get(), "UpdateInformationFile", UpdateInformationFile);
}

void TApplicationInfoList::Add(std::unique_ptr<TApplicationInfo> record)
{
    records_.push_back(std::move(record));
    sorted_ = false;
}

TApplicationInfo* TApplicationInfoList::FindByAppId(const std::string& guid)
{
    if (records_.empty() || guid.empty())
        return nullptr;
    if (!sorted_) {
        std::stable_sort(records_.begin(), records_.end(),
                         [](const auto& a, const auto& b) { return a->AppId < b->AppId; });
        sorted_ = true;
    }
    auto it = std::lower_bound(
        records_.begin(), records_.end(), guid,
        [](const auto& record, const std::string& key) { return record->AppId < key; });
    return it != records_.end() && (*it)->AppId == guid ? it->get() : nullptr;
}

void TApplicationInfoList::Replace(TApplicationInfo* oldRecord,
                                   std::unique_ptr<TApplicationInfo> newRecord)
{
    for (auto& record : records_)
        if (record.get() == oldRecord) {
            record = std::move(newRecord);
            return;
        }
}
