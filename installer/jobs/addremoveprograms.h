// Entries of the Windows list of installed programs: the keys below HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion\Uninstall", read and written value by value, and the
// installer's two tools that create its own entry and delete one by its program identifier.
#pragma once

#include "foundation/lists/typedlist.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

inline constexpr const char* kAddRemoveProgramsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The value indexes, in the order Write goes through them.
inline constexpr uint8_t kRemoveableProgramValueCount = 27;
enum TRemoveableProgramValue : uint8_t {
    rpDisplayName = 0,
    rpUninstallString = 1,
    rpPublisher = 2,
    rpDisplayIcon = 3,
    rpURLInfoAbout = 4,
    rpDisplayVersion = 5,
    rpEstimatedSize = 15,
    rpInstallLocation = 18,
};
// "DisplayName" and so on; index below kRemoveableProgramValueCount.
const std::string& RemoveableProgramValueName(uint8_t index);

// Nothing (unassigned), a number (REG_DWORD) or a text (REG_SZ / REG_EXPAND_SZ).
using TRemoveableProgramData = std::variant<std::monostate, int32_t, std::string>;

struct TRemoveableProgramRegValueWrapper {
    uint8_t ValueIndex = 0;
    TRemoveableProgramData Value;
    bool Expand = false; // the text is stored as REG_EXPAND_SZ
};

// Keyed by the value index; sorted, duplicates refused.
class TRemoveableProgramValueList
    : public TQPXKeyedRecordList<TRemoveableProgramRegValueWrapper,
                                 &TRemoveableProgramRegValueWrapper::ValueIndex> {
public:
    TRemoveableProgramValueList();
    // The position of the index, -1 when absent.
    int32_t Find(uint8_t index) { return IndexOfKey(index); }
    void AddValue(uint8_t index, const TRemoveableProgramData& value, bool expand);

protected:
    int32_t CompareKeys(const uint8_t& a, const uint8_t& b) override;
    void InitRecord(TRemoveableProgramRegValueWrapper& record) override;
};

class TRemoveableProgram {
public:
    // Loads the entry; a missing key gives an empty one.
    explicit TRemoveableProgram(std::string programId);
    TRemoveableProgram(const TRemoveableProgram&) = delete;
    TRemoveableProgram& operator=(const TRemoveableProgram&) = delete;

    const std::string& ProgramID() const { return programId_; }
    bool Modified() const { return modified_; }
    TRemoveableProgramValueList& Values() { return values_; }
    // Unassigned when the entry has no such value.
    TRemoveableProgramData GetValue(uint8_t index);

    // Loads the 27 values; one that exists but cannot be read as its type says is left out
    // and noted as unreadable.
    void Load();
    void SetValue(uint8_t index, const TRemoveableProgramData& value);
    // Writes all 27 values: those not in the list are deleted from the key, but for an
    // unreadable one, which stays as it is.
    void Write();
    // Deletes the whole key with its sub-keys.
    void Delete();

private:
    std::string KeyPath() const;

    std::string programId_;
    TRemoveableProgramValueList values_;
    std::bitset<kRemoveableProgramValueCount> unreadable_;
    bool modified_ = false;
};

// Every entry of the list, sorted case-insensitively by identifier.
class TRemoveableProgramList {
public:
    TRemoveableProgramList();
    // Writes back the modified entries.
    ~TRemoveableProgramList();
    TRemoveableProgramList(const TRemoveableProgramList&) = delete;
    TRemoveableProgramList& operator=(const TRemoveableProgramList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TRemoveableProgram* Items(int32_t index) { return items_.at(index).get(); }
    // Case-insensitive; nil when not listed.
    TRemoveableProgram* Find(const std::string& programId);

private:
    std::vector<std::unique_ptr<TRemoveableProgram>> items_;
};

// Create or update the entry with five values; failures are logged, never raised.
void WriteAddRemoveEntry(const std::string& ProgramID, const std::string& DisplayName,
                         const std::string& UninstallString, const std::string& URLInfoAbout,
                         const std::string& IconPath, const std::string& Publisher);
// Deletes the entry when it exists; failures are logged, never raised.
void DeleteAddRemoveEntry(const std::string& ProgramID);
// The uninstall command of an installation folder (ending in a backslash): the path of its
// uninst.exe, quoted so that a folder with blanks names one program.
std::string AddRemoveUninstallString(const std::string& Folder);
