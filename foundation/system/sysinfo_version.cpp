// The Windows version tests.
#include "foundation/system/sysinfo.h"

#include "runtime/core/seam.h"

namespace {

rt::TSeam<std::optional<TRunningWindowsVersion>> runningOverride;

TWindowsVersion ReadStartupVersion()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info))
        return TWindowsVersion{};
    return TWindowsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, 0};
}

// The running system for one test: platform, major and minor are fixed for the process, the
// service pack is asked for only when a test gets that far.
class TRunningVersion {
public:
    TRunningVersion()
    {
        override_ = runningOverride.Get();
        if (!override_) {
            static const TWindowsVersion startup = ReadStartupVersion();
            version_ = startup;
        } else {
            version_ = override_->Version;
        }
    }

    const TWindowsVersion& Version() const { return version_; }

    // False when the system refuses the extended version information.
    bool ReadServicePack(uint32_t& servicePack) const
    {
        if (override_) {
            servicePack = override_->Version.ServicePackMajor;
            return override_->ExtendedInfoAvailable;
        }
        OSVERSIONINFOEXA info{};
        static_assert(sizeof(info) == 156, "the extended version record");
        info.dwOSVersionInfoSize = sizeof(info);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)))
            return false;
        servicePack = info.wServicePackMajor;
        return true;
    }

private:
    std::optional<TRunningWindowsVersion> override_;
    TWindowsVersion version_{};
};

} // namespace

bool IsWindowsVersion(const TWindowsVersion& version)
{
    TRunningVersion running;
    const TWindowsVersion& current = running.Version();
    if (current.PlatformId != version.PlatformId || current.MajorVersion != version.MajorVersion ||
        current.MinorVersion != version.MinorVersion)
        return false;
    uint32_t servicePack = 0;
    if (!running.ReadServicePack(servicePack))
        return true;
    return servicePack == version.ServicePackMajor;
}

bool IsWindowsVersionAtLeast(const TWindowsVersion& version)
{
    TRunningVersion running;
    const TWindowsVersion& current = running.Version();
    if (current.PlatformId != version.PlatformId)
        return false;
    if (current.MajorVersion != version.MajorVersion)
        return current.MajorVersion > version.MajorVersion;
    if (current.MinorVersion != version.MinorVersion)
        return current.MinorVersion > version.MinorVersion;
    uint32_t servicePack = 0;
    if (!running.ReadServicePack(servicePack))
        return true;
    return servicePack >= version.ServicePackMajor;
}

bool IsWindows9xFamily()
{
    // Windows 95 is 4.0, so every member of the family is at least this.
    constexpr TWindowsVersion anyWindows9x{VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0};
    return IsWindowsVersionAtLeast(anyWindows9x);
}

std::optional<TRunningWindowsVersion>
SetRunningWindowsVersionOverride(std::optional<TRunningWindowsVersion> version)
{
    return runningOverride.Set(version);
}
