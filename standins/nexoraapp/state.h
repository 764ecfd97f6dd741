// The application's configuration as the server keeps it, in memory and for this process only:
// what tests script through the control exports (contract.h) and what the objects read and
// change. Every access takes the state's lock; the objects never call out while they hold it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nexoraapp {

struct TSourceEntry {
    std::wstring Category;
    std::wstring Path;
    bool Include = true;
    LONG Flags = 0;
};

enum TSourceList { slSources = 0, slMonitored = 1 };

struct TExtensionEntry {
    std::wstring Extension;
    std::wstring Category;
};

struct TPluginEntry {
    std::wstring SourceID;
    std::wstring DisplayName;
    LONG Group = 0;
    bool HasDocumentSource = true;
    bool Available = true;
};

// A folder of a document source; a property of -1 (or a nil display name) is not reported.
struct TFolderEntry {
    std::wstring SourceID;
    std::wstring Parent;
    std::wstring Name;
    std::wstring DisplayName;
    bool HasDisplayName = false;
    LONG FolderType = -1;
    LONG DefaultStore = -1;
    LONG PublicStore = -1;
    LONG Protected = -1;
};

struct TConfigurationData {
    std::vector<TSourceEntry> Sources[2];
    std::vector<TExtensionEntry> Extensions;
};

struct TState {
    TConfigurationData Working; // what the objects see and change
    TConfigurationData Saved;   // what Save stored and Reload goes back to
    std::vector<TPluginEntry> Plugins;
    std::vector<TFolderEntry> Folders;
    // The folders by source id and parent, kept for stores of thousands of folders (see
    // ChildFolders).
    std::unordered_map<std::wstring, std::vector<size_t>> FolderIndex;
    size_t IndexedFolders = 0;
    std::vector<std::wstring> BlockedFolders;
    std::vector<std::wstring> LockedSourceTypes;
};

// Runs work on the state under its lock.
void WithState(const std::function<void(TState&)>& work);
// Back to the state of a freshly loaded server; a scripted fault is dropped too.
void ResetState();

// Records a call (see RecordCall) and counts it towards a scripted fault: S_OK, or the fault's
// result for the call it names, which then does nothing.
HRESULT EnterCall(const std::wstring& call);
// The Number-th call from now (1 the next one) fails with Result; 0 drops the fault.
void ScriptFault(LONG Number, HRESULT Result);

// The folders of a source whose parent is Path (with or without its trailing backslash, ignoring
// case), in the order added.
std::vector<TFolderEntry> ChildFolders(TState& state, const std::wstring& SourceID,
                                       const std::wstring& Path);

// Texts compare ignoring case, as the application does for categories, paths and ids.
bool SameText(const std::wstring& a, const std::wstring& b);
// The path with one trailing backslash (empty stays empty).
std::wstring WithBackslash(const std::wstring& path);

} // namespace nexoraapp
