// The redirection guard, bound by name: the mitigation-policy calls came with Windows 8, and the
// build's headers may not know this policy.
#include "foundation/system/redirectionguard.h"

#include "runtime/core/seam.h"

#include <windows.h>

namespace {

rt::TSeam<std::optional<TMitigationPolicyCalls>> callsOverride;

using TSetPolicy = BOOL(WINAPI*)(int Policy, PVOID Buffer, SIZE_T Length);
using TGetPolicy = BOOL(WINAPI*)(HANDLE Process, int Policy, PVOID Buffer, SIZE_T Length);

TMitigationPolicyCalls SystemCalls()
{
    TMitigationPolicyCalls calls;
    // kernel32 is in every process: no load, no search.
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr)
        return calls;
    if (const auto set = reinterpret_cast<TSetPolicy>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessMitigationPolicy"))))
        calls.Set = [set](int policy, void* buffer, SIZE_T length) {
            return set(policy, buffer, length);
        };
    if (const auto get = reinterpret_cast<TGetPolicy>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessMitigationPolicy"))))
        calls.Get = [get](int policy, void* buffer, SIZE_T length) {
            return get(GetCurrentProcess(), policy, buffer, length);
        };
    return calls;
}

} // namespace

std::optional<TMitigationPolicyCalls>
SetMitigationPolicyCallsOverride(std::optional<TMitigationPolicyCalls> Calls)
{
    return callsOverride.Set(std::move(Calls));
}

TRedirectionGuardResult TurnOnRedirectionGuard()
{
    const std::optional<TMitigationPolicyCalls> replaced = callsOverride.Get();
    const TMitigationPolicyCalls calls = replaced ? *replaced : SystemCalls();
    TRedirectionGuardResult result;
    if (!calls.Set || !calls.Get)
        return result;
    DWORD flags = kEnforceRedirectionTrust;
    if (!calls.Set(kProcessRedirectionTrustPolicy, &flags, sizeof(flags))) {
        result.State = TRedirectionGuardState::Refused;
        result.Error = GetLastError();
        return result;
    }
    // What counts is what the system holds now, not what the set answered.
    flags = 0;
    if (!calls.Get(kProcessRedirectionTrustPolicy, &flags, sizeof(flags))) {
        result.State = TRedirectionGuardState::ReadBackOff;
        result.Error = GetLastError();
        return result;
    }
    result.State = (flags & kEnforceRedirectionTrust) != 0 ? TRedirectionGuardState::InForce
                                                          : TRedirectionGuardState::ReadBackOff;
    return result;
}
