// The platform's redirection guard: a process that turns it on follows no junction or mount
// point that a user other than an administrator made (Windows 10 22H2, Windows 11). It closes,
// where the system has it, every door of that kind for the elevated run, writes included; the
// run's own checks of links stay for the systems without it.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

enum class TRedirectionGuardState {
    InForce,     // set, and read back as enforced
    Refused,     // the system answered the set with an error
    ReadBackOff, // the set was taken, but the process's policy reads back as not enforced
    Missing,     // the system has no mitigation-policy calls (before Windows 8)
};

struct TRedirectionGuardResult {
    TRedirectionGuardState State = TRedirectionGuardState::Missing;
    // The error of the refused set or of the failed read-back; 0 otherwise.
    DWORD Error = 0;
};

// Sets the redirection trust policy with its enforce flag for this process and reads it back.
TRedirectionGuardResult TurnOnRedirectionGuard();

// The system's calls, as kernel32 exports them (Set for this process, Get of this process):
// (policy, buffer, length). An empty call is a missing export.
struct TMitigationPolicyCalls {
    std::function<BOOL(int Policy, void* Buffer, SIZE_T Length)> Set;
    std::function<BOOL(int Policy, void* Buffer, SIZE_T Length)> Get;
};
// Test seam: the calls in the system's place (empty: bind them from kernel32). Returns what it
// replaced.
std::optional<TMitigationPolicyCalls>
SetMitigationPolicyCallsOverride(std::optional<TMitigationPolicyCalls> Calls);

// The values the calls take: the policy's number among the process mitigation policies, and its
// flags word (a DWORD) with bit 0 "enforce" and bit 1 "audit".
inline constexpr int kProcessRedirectionTrustPolicy = 16;
inline constexpr DWORD kEnforceRedirectionTrust = 0x1;
