#include "network/updater/softwareupdatertools.h"

#include "foundation/system/versioninfo.h"
#include "network/repository/repositoryfiles.h"
#include "network/updater/qpxcrypt.h"
#include "network/updater/softwareupdatervarpath.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

TUpdateUrlParts SplitUpdateUrl(const std::string& url)
{
    TUpdateUrlParts parts;
    std::string rest = url;
    const size_t question = url.find('?');
    if (question != std::string::npos) {
        parts.Query = url.substr(question);
        rest = url.substr(0, question);
    }
    const size_t slash = rest.find_last_of("/\\");
    if (slash == std::string::npos) {
        parts.FileName = rest;
    } else {
        parts.Path = rest.substr(0, slash + 1);
        parts.FileName = rest.substr(slash + 1);
    }
    return parts;
}

bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_PATH)
        return false;
    for (unsigned char c : name)
        if (c < 32 ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    // Trailing dots and blanks are dropped by the system, which would make ".. " a parent; a
    // device name opens the device, not a file in the folder.
    return name.back() != '.' && name.back() != ' ' && !IsWindowsDeviceName(rt::AnsiToWide(name));
}

bool ResolveDependencies(const TSoftwareComponentList& catalogue, TSoftwareComponentItem& item,
                         bool stopAtFirstFailure)
{
    bool answer = true;
    for (int i = 0; i < item.Dependencies.Count(); ++i) {
        TSoftwareComponentItem* found = catalogue.FindByGUID(item.Dependencies[i].GUID);
        if (found != nullptr) {
            item.Dependencies[i].Item = found;
        } else {
            answer = false;
            if (stopAtFirstFailure)
                break;
        }
    }
    return answer;
}

bool FindConflicts(const TSoftwareComponentList& catalogue, TSoftwareComponentItem& item,
                   bool stopAtFirstConflict)
{
    bool answer = false;
    for (int i = 0; i < catalogue.Count(); ++i) {
        TSoftwareComponentItem* other = catalogue.Items(i);
        bool found = false;
        int index = other->Conflicts.IndexOf(item.GUID);
        if (index >= 0) {
            other->Conflicts[index].Item = &item;
            found = true;
        }
        index = item.Conflicts.IndexOf(other->GUID);
        if (index >= 0) {
            item.Conflicts[index].Item = other;
            found = true;
        }
        if (found) {
            answer = true;
            if (stopAtFirstConflict)
                break;
        }
    }
    return answer;
}

bool CheckFileDependencies(const TSoftwareComponentItem& item)
{
    for (const TFileDependencies& dependency : item.FileDependenciesList) {
        std::string fileName;
        try {
            fileName = ExpandVarPath(dependency.FileName);
        } catch (const EVarPathException&) {
            return false;
        }
        DWORD attributes = GetFileAttributesA(fileName.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        const uint32_t version = GetFileMajorMinorVersion(fileName);
        if (version == 0 || version > static_cast<uint32_t>(dependency.MinVersion))
            return false;
    }
    return true;
}

void CopyItem(const TSoftwareComponentItem& source, TSoftwareComponentItem& target)
{
    target.Name = source.Name;
    target.GUID = source.GUID;
    target.Version = source.Version;
    target.MinBuildNumber = source.MinBuildNumber;
    target.MaxBuildNumber = source.MaxBuildNumber;
    target.BaseVersionDisplay = source.BaseVersionDisplay;
    target.DownloadSize = source.DownloadSize;
    target.InstalledSize = source.InstalledSize;
    target.UpdateFileName = source.UpdateFileName;
    target.Parameters = source.Parameters;
    target.DestinationPath = source.DestinationPath;
    target.InformationUrl = source.InformationUrl;
    target.Description = source.Description;
    target.Language = source.Language;
    target.ScriptFileName = source.ScriptFileName;
    target.CurrentStatus = source.CurrentStatus;
    target.NewStatus = source.NewStatus;
    target.Hidden = source.Hidden;
    target.UpdateOnly = source.UpdateOnly;
    target.ForceUpdate = source.ForceUpdate;
    target.ForcePath = source.ForcePath;
    target.SoftwareUpdate = source.SoftwareUpdate;
    target.NotShared = source.NotShared;
    target.RequireReboot = source.RequireReboot;
    target.RequireApplicationRestart = source.RequireApplicationRestart;
    target.ChangeOnRestart = source.ChangeOnRestart;
    target.DisplayMode = source.DisplayMode;
    target.ExpirationDate = source.ExpirationDate;
    target.NoUserPrompt = source.NoUserPrompt;
    target.RSASignatureFile = source.RSASignatureFile;
    target.SetUpdateLocation(source.UpdateLocation());
    target.SetRSASignatureAddress(source.RSASignatureAddress());
    target.SetUpdateFileType(source.UpdateFileType());
    target.ItemParent.GUID = source.ItemParent.GUID;
    for (int i = 0; i < source.Dependencies.Count(); ++i)
        target.Dependencies.Add(source.Dependencies[i].GUID);
    for (int i = 0; i < source.Conflicts.Count(); ++i)
        target.Conflicts.Add(source.Conflicts[i].GUID);
    target.FileDependenciesList.insert(target.FileDependenciesList.end(),
                                       source.FileDependenciesList.begin(),
                                       source.FileDependenciesList.end());
    target.Applications.Clear();
    for (int i = 0; i < source.Applications.Count(); ++i) {
        const TApplicationVersion* entry = source.Applications.Get(i);
        TApplicationVersion* copy = target.Applications.Add(entry->GUID);
        copy->MinVersion = entry->MinVersion;
        copy->MaxVersion = entry->MaxVersion;
    }
    target.RegisterDllList = source.RegisterDllList;
    target.InstalledFileList.Assign(source.InstalledFileList.Lines());
}

void CopyItemsWithStatus(TSoftwareComponentList& list, TSoftwareComponentList& target,
                         TUpdateStatus status)
{
    for (int i = 0; i < list.Count(); ++i) {
        list.Items(i)->CurrentStatus = status;
        target.Add(list.Items(i));
    }
}

void MergeItem(TSoftwareComponentList& list, TSoftwareComponentItem& oldItem,
               TSoftwareComponentItem& newItem)
{
    for (int i = 0; i < oldItem.Applications.Count(); ++i) {
        const std::string& guid = oldItem.Applications.Get(i)->GUID;
        if (newItem.Applications.IndexOf(guid) < 0)
            newItem.Applications.Add(guid);
    }
    for (const std::string& file : oldItem.InstalledFileList.Lines())
        newItem.InstalledFileList.Add(file);
    const int index = list.IndexOf(&oldItem);
    if (index >= 0)
        list.Replace(index, &newItem);
}

// {A7242570-F0D1-4B73-935A-9E0B8ECCA5CD}
const GUID SignedUpdateFileMarker = {
    0xA7242570, 0xF0D1, 0x4B73, {0x93, 0x5A, 0x9E, 0x0B, 0x8E, 0xCC, 0xA5, 0xCD}};

bool VerifySignedFile(rt::TStream& file, rt::TMemoryStream& payload, rt::TStream& keyBlob)
{
    payload.Clear();
    const int64_t size = file.Size();
    file.SetPosition(0);
    GUID marker{};
    if (size < 20 || file.Read(&marker, sizeof(marker)) != sizeof(marker) ||
        !IsEqualGUID(marker, SignedUpdateFileMarker))
        return false;
    int32_t length = 0;
    file.ReadBuffer(&length, sizeof(length));
    // A length that does not fit the file is a damaged or forged file, not a reason to read
    // past its end.
    if (length <= 0 || length > size - 20)
        return false;
    rt::TMemoryStream signature;
    signature.CopyFrom(file, length);
    const int64_t rest = size - 20 - length;
    if (rest > 0)
        payload.CopyFrom(file, rest);
    std::unique_ptr<TQPXCryptVerifier> verifier;
    try {
        keyBlob.SetPosition(0);
        verifier = std::make_unique<TQPXCryptVerifier>(keyBlob);
    } catch (const EQPXCryptVerifierCreationError&) {
        return false;
    }
    payload.SetPosition(0);
    signature.SetPosition(0);
    return verifier->Verify(payload, signature);
}
