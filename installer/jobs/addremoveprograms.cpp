// The Uninstall keys of the machine, value by value, and the installer's entry tools.
#include "installer/jobs/addremoveprograms.h"

#include "foundation/core/exceptions.h"
#include "foundation/system/registry.h"
#include "installer/run/installerinformation.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <array>

namespace {

// Created with the unit and released with it.
const std::array<std::string, kRemoveableProgramValueCount> kValueNames = {
    "DisplayName",   "UninstallString", "Publisher",      "DisplayIcon",
    "URLInfoAbout",  "DisplayVersion",  "Contact",        "HelpLink",
    "HelpTelephone", "Comments",        "URLUpdateInfo",  "Readme",
    "ProductID",     "RegCompany",      "RegOwner",       "EstimatedSize",
    "ModifyPath",    "InstallDate",     "InstallLocation", "InstallSource",
    "Language",      "QuietUninstallString", "Size",       "Version",
    "VersionMajor",  "VersionMinor",    "WindowsInstaller",
};

bool IsText(const TRemoveableProgramData& value)
{
    return std::holds_alternative<std::string>(value);
}

} // namespace

const std::string& RemoveableProgramValueName(uint8_t index)
{
    return kValueNames.at(index);
}

// ---- TRemoveableProgramValueList ---------------------------------------------------------------

TRemoveableProgramValueList::TRemoveableProgramValueList()
{
    SetSorted(true);
    SetDuplicates(ldError);
}

void TRemoveableProgramValueList::AddValue(uint8_t index, const TRemoveableProgramData& value,
                                           bool expand)
{
    TRemoveableProgramRegValueWrapper record;
    InitRecord(record);
    record.ValueIndex = index;
    record.Value = value;
    record.Expand = expand;
    Add(record);
}

int32_t TRemoveableProgramValueList::CompareKeys(const uint8_t& a, const uint8_t& b)
{
    return static_cast<int32_t>(a) - static_cast<int32_t>(b);
}

void TRemoveableProgramValueList::InitRecord(TRemoveableProgramRegValueWrapper& record)
{
    record.Value = std::monostate{};
    record.Expand = false;
}

// ---- TRemoveableProgram ------------------------------------------------------------------------

TRemoveableProgram::TRemoveableProgram(std::string programId) : programId_(std::move(programId))
{
    Load();
}

std::string TRemoveableProgram::KeyPath() const
{
    return std::string(kAddRemoveProgramsKey) + "\\" + programId_;
}

TRemoveableProgramData TRemoveableProgram::GetValue(uint8_t index)
{
    const int32_t position = values_.Find(index);
    return position < 0 ? TRemoveableProgramData{} : values_.GetItem(position)->Value;
}

void TRemoveableProgram::Load()
{
    values_.Clear();
    unreadable_.reset();
    modified_ = false;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE);
    if (!registry.TryOpenKey(KeyPath()))
        return;
    for (uint8_t index = 0; index < kRemoveableProgramValueCount; ++index) {
        const std::string& name = kValueNames[index];
        try {
            TRegistryValueType type;
            DWORD size;
            if (!registry.TryGetDataInfo(name, type, size))
                continue;
            if (type == rtInteger)
                values_.AddValue(index, registry.ReadInteger(name), false);
            else if (type == rtString || type == rtExpandString)
                values_.AddValue(index, registry.ReadString(name, false), type == rtExpandString);
        } catch (const EQPXRegistryException&) {
            // Another product may store a DWORD of 8 or 2 bytes, or change a value meanwhile:
            // listing every entry must not fail on it, and Write leaves such a value as it is.
            unreadable_.set(index);
        }
    }
    modified_ = false;
}

void TRemoveableProgram::SetValue(uint8_t index, const TRemoveableProgramData& value)
{
    const bool unassigned = std::holds_alternative<std::monostate>(value);
    const int32_t position = values_.Find(index);
    if (position < 0) {
        if (unassigned)
            return;
        values_.AddValue(index, value, false);
        modified_ = true;
        return;
    }
    if (unassigned) {
        values_.Delete(position);
        return;
    }
    TRemoveableProgramRegValueWrapper* record = values_.GetItem(position);
    if (record->Value == value)
        return;
    if (IsText(record->Value) != IsText(value))
        record->Expand = false;
    record->Value = value;
    modified_ = true;
}

void TRemoveableProgram::Write()
{
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_SET_VALUE);
    registry.OpenKey(KeyPath(), true);
    for (uint8_t index = 0; index < kRemoveableProgramValueCount; ++index) {
        const std::string& name = kValueNames[index];
        const int32_t position = values_.Find(index);
        if (position < 0) {
            if (!unreadable_.test(index))
                registry.DeleteValue(name);
            continue;
        }
        const TRemoveableProgramRegValueWrapper& record = *values_.GetItem(position);
        if (const auto* text = std::get_if<std::string>(&record.Value)) {
            if (record.Expand)
                registry.WriteExpandString(name, *text);
            else
                registry.WriteString(name, *text);
        } else if (const auto* number = std::get_if<int32_t>(&record.Value)) {
            registry.WriteInteger(name, *number);
        }
    }
    modified_ = false;
}

void TRemoveableProgram::Delete()
{
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, DELETE | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
    registry.DeleteKey(KeyPath());
}

// ---- TRemoveableProgramList --------------------------------------------------------------------

TRemoveableProgramList::TRemoveableProgramList()
{
    rt::TStringList names;
    {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (registry.TryOpenKey(kAddRemoveProgramsKey))
            registry.GetKeyNames(names);
    }
    std::vector<std::string> sorted;
    for (int i = 0; i < names.Count(); ++i)
        sorted.push_back(names.Strings(i));
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return rt::AnsiCompareText(a, b) < 0;
    });
    for (const std::string& name : sorted)
        items_.push_back(std::make_unique<TRemoveableProgram>(name));
}

TRemoveableProgramList::~TRemoveableProgramList()
{
    for (auto& item : items_) {
        try {
            if (item->Modified())
                item->Write();
        } catch (...) {
            // An entry that cannot be written back keeps what the registry holds.
        }
    }
}

TRemoveableProgram* TRemoveableProgramList::Find(const std::string& programId)
{
    auto it = std::lower_bound(items_.begin(), items_.end(), programId,
                               [](const std::unique_ptr<TRemoveableProgram>& item,
                                  const std::string& id) {
                                   return rt::AnsiCompareText(item->ProgramID(), id) < 0;
                               });
    if (it != items_.end() && rt::AnsiCompareText((*it)->ProgramID(), programId) == 0)
        return it->get();
    return nullptr;
}

// ---- installer tools ---------------------------------------------------------------------------

void WriteAddRemoveEntry(const std::string& ProgramID, const std::string& DisplayName,
                         const std::string& UninstallString, const std::string& URLInfoAbout,
                         const std::string& IconPath, const std::string& Publisher)
{
    const auto line = [&](const char* format) {
        return rt::Format(format, {ProgramID, DisplayName, UninstallString, Publisher, IconPath,
                                   URLInfoAbout});
    };
    try {
        TRemoveableProgram entry(ProgramID);
        entry.SetValue(rpDisplayName, DisplayName);
        entry.SetValue(rpUninstallString, UninstallString);
        entry.SetValue(rpPublisher, Publisher);
        entry.SetValue(rpDisplayIcon, IconPath);
        entry.SetValue(rpURLInfoAbout, URLInfoAbout);
        entry.Write();
        InstallerInformation().Log(
            line("Add/Remove entry created: ProgramID: %0:s | DisplayName: %1:s | "
                 "UninstallString: %2:s | Publisher: %3:s | IconPath: %4:s | URLInfoAbout: %5:s"));
    } catch (...) {
        InstallerInformation().Log(line(
            "Add/Remove entry creation failed: ProgramID: %0:s | DisplayName: %1:s | "
            "UninstallString: %2:s | Publisher: %3:s | IconPath: %4:s | URLInfoAbout: %5:s"));
    }
}

void DeleteAddRemoveEntry(const std::string& ProgramID)
{
    try {
        TRemoveableProgramList list;
        if (TRemoveableProgram* entry = list.Find(ProgramID)) {
            entry->Delete();
            InstallerInformation().Log(rt::Format("Add/Remove entry deleted: %s", {ProgramID}));
        }
    } catch (...) {
        InstallerInformation().Log(rt::Format("Add/Remove entry deletion failed: %s", {ProgramID}));
    }
}

std::string AddRemoveUninstallString(const std::string& Folder)
{
    return "\"" + Folder + "uninst.exe\"";
}
