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

bool SameText(const std::wstring& a, const std::wstring& b)
{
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
