#include "config/storages/gpostorage.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/dllproc.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "runtime/lists/stringlist.h"

namespace {

// Bound once per process; userenv stays loaded for the rest of the process.
void* volatile userenvLibrary = nullptr;
void* volatile enterCriticalPolicySectionProc = nullptr;
void* volatile leaveCriticalPolicySectionProc = nullptr;

} // namespace

TQPXCachedGPOConfigStorage::TQPXCachedGPOConfigStorage(TBaseConfigStorageEx* base,
                                                       const std::string& policyKeyPath,
                                                       bool ownsBase)
    : policyKeyPath_(policyKeyPath), base_(base)
{
    if (!base_)
        throw rt::EInvalidPointer("A policy storage needs a base storage");
    if (ownsBase)
        ownedBase_.reset(base);
    if (IsWindowsVersionAtLeast(OSVersionWindows2000)) {
        const bool enterBound =
            LoadDllProcOnce("userenv.dll", userenvLibrary, "EnterCriticalPolicySection",
                            enterCriticalPolicySectionProc);
        const bool leaveBound =
            LoadDllProcOnce("userenv.dll", userenvLibrary, "LeaveCriticalPolicySection",
                            leaveCriticalPolicySectionProc);
        if (enterBound && leaveBound) {
            enterCriticalPolicySection_ =
                reinterpret_cast<TEnterCriticalPolicySection>(enterCriticalPolicySectionProc);
            leaveCriticalPolicySection_ =
                reinterpret_cast<TLeaveCriticalPolicySection>(leaveCriticalPolicySectionProc);
            policySectionsAvailable_ = true;
        }
    }
}

TQPXCachedGPOConfigStorage::~TQPXCachedGPOConfigStorage()
{
    enterCriticalPolicySection_ = nullptr;
    leaveCriticalPolicySection_ = nullptr;
}

// --- loading ----------------------------------------------------------------------------------

void TQPXCachedGPOConfigStorage::LoadIfNeeded()
{
    if (!loaded_)
        Load();
}

void TQPXCachedGPOConfigStorage::Load()
{
    // Loaded once whatever happens below: a failure is not retried by every later read.
    loaded_ = true;

    // Held while copying so that policy is not applied halfway through; left machine first.
    struct TPolicySections {
        TQPXCachedGPOConfigStorage& owner;
        ~TPolicySections()
        {
            if (owner.machinePolicySection_)
                owner.leaveCriticalPolicySection_(owner.machinePolicySection_);
            if (owner.userPolicySection_)
                owner.leaveCriticalPolicySection_(owner.userPolicySection_);
            owner.machinePolicySection_ = nullptr;
            owner.userPolicySection_ = nullptr;
        }
    } sections{*this};
    if (policySectionsAvailable_) {
        userPolicySection_ = enterCriticalPolicySection_(FALSE);
        machinePolicySection_ = enterCriticalPolicySection_(TRUE);
    }

    // The machine's values come second and overwrite the user's: machine policy wins.
    CopyHive(HKEY_CURRENT_USER);
    CopyHive(HKEY_LOCAL_MACHINE);
}

void TQPXCachedGPOConfigStorage::CopyHive(HKEY rootKey)
{
    // A missing policy key is the normal case; a key that cannot be opened or listed ends this
    // hive only.
    TQPXRegistry registry(rootKey, KEY_QUERY_VALUE);
    rt::TStringList names;
    try {
        if (!registry.TryOpenKey(policyKeyPath_))
            return;
        registry.GetValueNames(names);
    } catch (const EQPXRegistryException&) {
        return;
    }
    for (int i = 0; i < names.Count(); ++i)
        CopyValue(registry, names.Strings(i));
}

// A value that cannot be read (malformed data written by another program, or one deleted since
// the names were listed) is left out; the other policies still apply.
void TQPXCachedGPOConfigStorage::CopyValue(TQPXRegistry& registry, const std::string& name)
{
    try {
        switch (registry.GetDataType(name)) {
        case rtBinary: {
            rt::TMemoryStream bytes;
            registry.ReadBinaryData(name, bytes);
            cache_.WriteBinary(name, &bytes);
            break;
        }
        case rtInteger:
            cache_.WriteInteger(name, registry.ReadInteger(name));
            break;
        case rtString:
        case rtExpandString: {
            // A plain string is expanded as an expandable one is, so "%APPDATA%\X" names the
            // user's folder whichever type the policy was stored as. Both texts are read before
            // either is cached, so a value is cached whole or not at all.
            const std::string text = ExpandEnvironmentString(registry.ReadString(name));
            const std::wstring wide = ExpandEnvironmentStringW(registry.ReadWideString(name));
            cache_.WriteString(name, text);
            cache_.WriteWideString(name + kWideSuffix, wide);
            break;
        }
        default:
            break;
        }
    } catch (const EQPXRegistryException&) {
    }
}

// --- reads ------------------------------------------------------------------------------------
// A name the policy sets is answered by the policy alone: a policy of another kind than the one
// asked reads as not found (the caller's default), never as the user's own value.

bool TQPXCachedGPOConfigStorage::ReadBool(const std::string& name, bool& value)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.HasRecord(name) ? cache_.ReadBool(name, value) : base_->ReadBool(name, value);
}

bool TQPXCachedGPOConfigStorage::ReadFloat(const std::string& name, double& value)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.HasRecord(name) ? cache_.ReadFloat(name, value) : base_->ReadFloat(name, value);
}

bool TQPXCachedGPOConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.HasRecord(name) ? cache_.ReadInteger(name, value)
                                  : base_->ReadInteger(name, value);
}

bool TQPXCachedGPOConfigStorage::ReadBinary(const std::string& name, rt::TStream& stream)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    const bool found =
        cache_.HasRecord(name) ? cache_.ReadBinary(name, stream) : base_->ReadBinary(name, stream);
    stream.SetPosition(0);
    return found;
}

bool TQPXCachedGPOConfigStorage::ReadString(const std::string& name, std::string& value)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.HasRecord(name) ? cache_.ReadString(name, value) : base_->ReadString(name, value);
}

bool TQPXCachedGPOConfigStorage::ReadWideString(const std::string& name, std::wstring& value)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.ReadWideString(name + kWideSuffix, value) || base_->ReadWideString(name, value);
}

bool TQPXCachedGPOConfigStorage::IsPolicyValue(const std::string& name)
{
    rt::TLockGuard guard(lock_);
    LoadIfNeeded();
    return cache_.HasRecord(name) || cache_.HasRecord(name + kWideSuffix);
}

// --- writes: the base storage's ---------------------------------------------------------------

bool TQPXCachedGPOConfigStorage::WriteBool(const std::string& name, bool value)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteBool(name, value);
}

bool TQPXCachedGPOConfigStorage::WriteFloat(const std::string& name, double value)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteFloat(name, value);
}

bool TQPXCachedGPOConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteInteger(name, value);
}

bool TQPXCachedGPOConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteBinary(name, stream);
}

bool TQPXCachedGPOConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteString(name, value);
}

bool TQPXCachedGPOConfigStorage::WriteWideString(const std::string& name, const std::wstring& value)
{
    rt::TLockGuard guard(lock_);
    return base_->WriteWideString(name, value);
}

void TQPXCachedGPOConfigStorage::DeleteValue(const std::string& name)
{
    rt::TLockGuard guard(lock_);
    base_->DeleteValue(name);
}
