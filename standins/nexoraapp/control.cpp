// The control exports through which tests script the server's state (contract.h).
#include "standins/nexoraapp/contract.h"
#include "standins/nexoraapp/state.h"

using namespace nexoraapp;

namespace {

std::wstring Text(LPCWSTR text)
{
    return text ? std::wstring(text) : std::wstring();
}

} // namespace

extern "C" void WINAPI NexoraAppReset()
{
    ResetState();
}

// A scripted source is part of the stored configuration, so Reload keeps it.
extern "C" void WINAPI NexoraAppAddSource(BOOL Monitored, LPCWSTR Category, LPCWSTR Path,
                                          BOOL Include, LONG Flags)
{
    const TSourceEntry entry{Text(Category), Text(Path), Include != FALSE, Flags};
    const TSourceList list = Monitored ? slMonitored : slSources;
    WithState([&](TState& s) {
        s.Working.Sources[list].push_back(entry);
        s.Saved.Sources[list].push_back(entry);
    });
}

extern "C" void WINAPI NexoraAppAddExtension(LPCWSTR Extension, LPCWSTR Category)
{
    const TExtensionEntry entry{Text(Extension), Text(Category)};
    WithState([&](TState& s) {
        s.Working.Extensions.push_back(entry);
        s.Saved.Extensions.push_back(entry);
    });
}

extern "C" void WINAPI NexoraAppAddPlugin(LPCWSTR SourceID, LPCWSTR DisplayName, LONG Group,
                                          BOOL HasDocumentSource, BOOL Available)
{
    const TPluginEntry entry{Text(SourceID), Text(DisplayName), Group, HasDocumentSource != FALSE,
                             Available != FALSE};
    WithState([&](TState& s) { s.Plugins.push_back(entry); });
}

extern "C" void WINAPI NexoraAppAddFolder(const TNexoraAppFolder* Folder)
{
    if (!Folder)
        return;
    TFolderEntry entry;
    entry.SourceID = Text(Folder->SourceID);
    entry.Parent = Text(Folder->Parent);
    entry.Name = Text(Folder->Name);
    entry.HasDisplayName = Folder->DisplayName != nullptr;
    entry.DisplayName = Text(Folder->DisplayName);
    entry.FolderType = Folder->FolderType;
    entry.DefaultStore = Folder->DefaultStore;
    entry.PublicStore = Folder->PublicStore;
    entry.Protected = Folder->Protected;
    WithState([&](TState& s) { s.Folders.push_back(entry); });
}

extern "C" void WINAPI NexoraAppBlockFolder(LPCWSTR Path)
{
    WithState([&](TState& s) { s.BlockedFolders.push_back(Text(Path)); });
}

extern "C" void WINAPI NexoraAppLockSourceType(LPCWSTR SourceID)
{
    WithState([&](TState& s) { s.LockedSourceTypes.push_back(Text(SourceID)); });
}

extern "C" void WINAPI NexoraAppFailCall(LONG Number, HRESULT Result)
{
    ScriptFault(Number, Result);
}
