// The server's state, its lock and the scripted fault.
#include "standins/nexoraapp/state.h"
#include "standins/nexoraapp/standin.h"

#include <cstdio>
#include <mutex>

namespace nexoraapp {

namespace {

std::mutex stateLock;
TState state;

std::mutex faultLock;
LONG faultCountdown = 0;
HRESULT faultResult = S_OK;

} // namespace

void WithState(const std::function<void(TState&)>& work)
{
    std::lock_guard<std::mutex> lock(stateLock);
    work(state);
}

void ResetState()
{
    {
        std::lock_guard<std::mutex> lock(stateLock);
        state = TState();
    }
    ScriptFault(0, S_OK);
}

HRESULT EnterCall(const std::wstring& call)
{
    HRESULT result = S_OK;
    {
        std::lock_guard<std::mutex> lock(faultLock);
        if (faultCountdown > 0 && --faultCountdown == 0)
            result = faultResult;
    }
    if (result == S_OK) {
        RecordCall(call);
    } else {
        wchar_t code[16];
        swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(result));
        RecordCall(call + L" -> failed " + code);
    }
    return result;
}

void ScriptFault(LONG Number, HRESULT Result)
{
    std::lock_guard<std::mutex> lock(faultLock);
    faultCountdown = Number > 0 ? Number : 0;
    faultResult = Result;
}

namespace {

std::wstring FolderKey(const std::wstring& sourceID, const std::wstring& parent)
{
    std::wstring key = sourceID + L'|' + WithBackslash(parent);
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

} // namespace

std::vector<TFolderEntry> ChildFolders(TState& state, const std::wstring& SourceID,
                                       const std::wstring& Path)
{
    if (state.IndexedFolders != state.Folders.size()) {
        state.FolderIndex.clear();
        for (size_t i = 0; i < state.Folders.size(); ++i)
            state.FolderIndex[FolderKey(state.Folders[i].SourceID, state.Folders[i].Parent)]
                .push_back(i);
        state.IndexedFolders = state.Folders.size();
    }
    std::vector<TFolderEntry> children;
    const auto found = state.FolderIndex.find(FolderKey(SourceID, Path));
    if (found != state.FolderIndex.end())
        for (size_t i : found->second)
            children.push_back(state.Folders[i]);
    return children;
}

bool SameText(const std::wstring& a, const std::wstring& b)
{
    // Ordinal case folding keeps the length; plain ASCII is folded here, anything else by the
    // system.
    if (a.size() != b.size())
        return false;
    size_t i = 0;
    for (; i < a.size() && a[i] < 0x80 && b[i] < 0x80; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'a' && x <= L'z')
            x = static_cast<wchar_t>(x - 32);
        if (y >= L'a' && y <= L'z')
            y = static_cast<wchar_t>(y - 32);
        if (x != y)
            return false;
    }
    if (i == a.size())
        return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring WithBackslash(const std::wstring& path)
{
    if (path.empty() || path.back() == L'\\')
        return path;
    return path + L'\\';
}

} // namespace nexoraapp
