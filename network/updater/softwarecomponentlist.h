// The component catalogue: installable components and application builds, each known by a GUID
// text, with the lists the update check reasons about (dependencies, conflicts, applications,
// file dependencies, installed files). An item is a persistent object: its published properties,
// in the order below, are its state, and the object writer streams them.
#pragma once

#include "runtime/persistence/typinfo.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TUpdateStatus : uint8_t {
    usNone,
    usNotInstalled,
    usInstall,
    usRefresh,
    usNotAvailable,
    usInstalledNewVersionNotAvailable,
    usNewVersionAvailable,
    usCancelled
};

enum TUpdateFileType : uint8_t { ufDisk, ufHttp, ufUnknown };

class TSoftwareComponentItem;
class TSoftwareComponentList;

// GUID texts in ordinal order without repeats; each entry keeps the catalogue item it was
// resolved to by the checks (none until then). Streamed as a string list streams itself: the
// defined property "Strings", a list of the texts, written when there is one.
class TGUIDList : public rt::TPersistent {
    RT_PUBLISHED
public:
    TGUIDList() = default;
    struct TEntry {
        std::string GUID;
        TSoftwareComponentItem* Item = nullptr;
    };
    // The index of the GUID, which is added when missing.
    int Add(const std::string& guid);
    // -1 when absent (binary search).
    int IndexOf(const std::string& guid) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    TEntry& operator[](int index) { return entries_[static_cast<size_t>(index)]; }
    const TEntry& operator[](int index) const { return entries_[static_cast<size_t>(index)]; }
    void Clear() { entries_.clear(); }

    void DefineProperties(rt::TFiler& filer) override;

private:
    // Entries sorted in at either end take no moves of the others.
    std::deque<TEntry> entries_;
};

// Sorted text list without repeats (the installed files); streamed as "Strings" like TGUIDList.
class TSortedTextList : public rt::TPersistent {
    RT_PUBLISHED
public:
    TSortedTextList() = default;
    void Add(const std::string& text);
    bool Contains(const std::string& text) const;
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
    std::vector<std::string> Lines() const { return {lines_.begin(), lines_.end()}; }
    using rt::TPersistent::Assign;
    void Assign(const std::vector<std::string>& lines);
    void Clear() { lines_.clear(); }

    void DefineProperties(rt::TFiler& filer) override;

private:
    std::deque<std::string> lines_;
};

// Text list in the order given (the DLLs to register); streamed as "Strings" like TGUIDList.
class TTextList : public rt::TPersistent, public std::vector<std::string> {
    RT_PUBLISHED
public:
    using std::vector<std::string>::vector;
    TTextList() = default;
    TTextList(const std::vector<std::string>& lines) : std::vector<std::string>(lines) {}

    void DefineProperties(rt::TFiler& filer) override;
};

// One GUID text, published as "GUID".
class TGUIDItem : public rt::TPersistent {
    RT_PUBLISHED
public:
    TGUIDItem() = default;
    std::string GUID;
};

struct TApplicationVersion {
    std::string GUID;
    int32_t MinVersion = 0; // 0: no bound
    int32_t MaxVersion = 0;
};

class TApplicationList {
public:
    // -1 when absent; exact comparison, first match.
    int IndexOf(const std::string& guid) const;
    TApplicationVersion* Find(const std::string& guid);
    TApplicationVersion* Add(const std::string& guid);
    // None for an index out of range.
    TApplicationVersion* Get(int index);
    const TApplicationVersion* Get(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<TApplicationVersion>> entries_;
};

struct TFileDependencies {
    std::string FileName;   // may hold variable-path masks
    int32_t MinVersion = 0; // packed major.minor the installed file may not exceed
};

// The published properties, in order: Name, GUID, Version, MinBuildNumber, MaxBuildNumber,
// BaseVersionDisplay, DisplayName, DownloadSize, InstalledSize, UpdateFileName, Parameters,
// DestinationPath, InformationUrl, Description, Language, ScriptFileName, Dependencies,
// Conflicts, RegisterDllList, InstalledFileList, ItemParent, CurrentStatus, NewStatus, Hidden,
// UpdateOnly, ForceUpdate, ForcePath, SoftwareUpdate, NotShared, UpdateLocation, UpdateFileType,
// RequireReboot, RequireApplicationRestart, ChangeOnRestart, NewUpdateInformationPath,
// NewUpdateInformationFile, DisplayMode, ExpirationDate, NoUserPrompt, RSASignatureAddress,
// RSASignatureFile. The application and file-dependency lists are plain object lists, which the
// object writer does not stream; the three values with a fallback are written as their getters
// answer them.
class TSoftwareComponentItem : public rt::TPersistent {
    RT_PUBLISHED
public:
    static constexpr double DefaultExpirationDate = 1250000.0;

    TSoftwareComponentItem() = default;
    TSoftwareComponentItem(const TSoftwareComponentItem&) = delete;
    TSoftwareComponentItem& operator=(const TSoftwareComponentItem&) = delete;

    std::string Name;
    std::string GUID;
    int32_t Version = 0;
    int32_t MinBuildNumber = 0;
    int32_t MaxBuildNumber = 0;
    std::string BaseVersionDisplay;
    std::string DisplayName;
    int32_t DownloadSize = 0;
    int32_t InstalledSize = 0;
    std::string UpdateFileName;
    std::string Parameters;
    std::string DestinationPath;
    std::string InformationUrl;
    std::string Description;
    std::string Language;
    std::string ScriptFileName;
    TGUIDList Dependencies;
    TGUIDList Conflicts;
    TApplicationList Applications;
    TTextList RegisterDllList;
    std::vector<TFileDependencies> FileDependenciesList;
    TSortedTextList InstalledFileList;
    TGUIDItem ItemParent;
    TUpdateStatus CurrentStatus = usNotInstalled;
    TUpdateStatus NewStatus = usNone;
    bool Hidden = false;
    bool UpdateOnly = false;
    bool ForceUpdate = false;
    bool ForcePath = false;
    bool SoftwareUpdate = false;
    bool NotShared = false;
    bool RequireReboot = false;
    bool RequireApplicationRestart = false;
    bool ChangeOnRestart = false;
    std::string NewUpdateInformationPath;
    std::string NewUpdateInformationFile;
    std::string DisplayMode;
    double ExpirationDate = DefaultExpirationDate;
    bool NoUserPrompt = false;
    std::string RSASignatureFile;

    // Own value, else the owning list's address.
    std::string UpdateLocation() const;
    void SetUpdateLocation(const std::string& value) { updateLocation_ = value; }
    // Own value unless ufUnknown, else the owning list's type.
    TUpdateFileType UpdateFileType() const;
    void SetUpdateFileType(TUpdateFileType value) { updateFileType_ = value; }
    // Own value, else UpdateLocation().
    std::string RSASignatureAddress() const;
    void SetRSASignatureAddress(const std::string& value) { rsaSignatureAddress_ = value; }

    TSoftwareComponentList* Owner() const { return owner_; }

private:
    friend class TSoftwareComponentList;
    // The list properties' objects, for the property table.
    TGUIDList* DependenciesObject() const { return const_cast<TGUIDList*>(&Dependencies); }
    TGUIDList* ConflictsObject() const { return const_cast<TGUIDList*>(&Conflicts); }
    TTextList* RegisterDllListObject() const { return const_cast<TTextList*>(&RegisterDllList); }
    TSortedTextList* InstalledFileListObject() const
    {
        return const_cast<TSortedTextList*>(&InstalledFileList);
    }
    TGUIDItem* ItemParentObject() const { return const_cast<TGUIDItem*>(&ItemParent); }

    std::string updateLocation_;
    TUpdateFileType updateFileType_ = ufUnknown;
    std::string rsaSignatureAddress_;
    TSoftwareComponentList* owner_ = nullptr;
};

class TSoftwareComponentList {
public:
    using TDestroyEvent = std::function<void(TSoftwareComponentList& list)>;

    explicit TSoftwareComponentList(bool ownsItems) : ownsItems_(ownsItems) {}
    // Calls OnDestroy first, then frees the items it owns.
    ~TSoftwareComponentList();
    TSoftwareComponentList(const TSoftwareComponentList&) = delete;
    TSoftwareComponentList& operator=(const TSoftwareComponentList&) = delete;

    // Appends; an owning list takes the item (and becomes its owner).
    void Add(TSoftwareComponentItem* item);
    void Add(std::unique_ptr<TSoftwareComponentItem> item) { Add(item.release()); }
    // Binary search when sorted, else the first exact match; none when absent.
    TSoftwareComponentItem* FindByGUID(const std::string& guid) const;
    int IndexOf(const TSoftwareComponentItem* item) const;
    void Sort();
    // Frees the owned items.
    void Clear();
    // The new item takes the old one's place; an owning list frees the old one.
    void Replace(int index, TSoftwareComponentItem* item);

    TSoftwareComponentItem* Items(int index) const { return items_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool OwnsItems() const { return ownsItems_; }
    bool Sorted() const { return sorted_; }

    TUpdateFileType FileType = ufUnknown;
    std::string Address;
    std::string File;
    TDestroyEvent OnDestroy;

    // The file-name part of Address + File.
    std::string UpdateInformationFileName() const;

private:
    bool ownsItems_;
    bool sorted_ = true;
    std::vector<TSoftwareComponentItem*> items_;
};
