// What the machine is: the running Windows version, User Account Control, administrator rights,
// running programs, free room on a drive, whether Outlook has been set up; and a few system
// services (well-known folders, the logon name, the module handle, the screen's colour count,
// the process-wide code-page converter table).
#pragma once

#include "foundation/lists/typedlist.h"
#include "runtime/lists/stringlist.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// ---- Windows versions --------------------------------------------------------------------------

struct TWindowsVersion {
    uint32_t PlatformId; // 1: Windows 9x family, 2: Windows NT family
    uint32_t MajorVersion;
    uint32_t MinorVersion;
    uint32_t ServicePackMajor;
};

// Every version test of the system goes through these records.
inline constexpr TWindowsVersion OSVersionWindows98{1, 4, 10, 0};
inline constexpr TWindowsVersion OSVersionWindowsNT351{2, 3, 51, 0};
inline constexpr TWindowsVersion OSVersionWindowsNT4{2, 4, 0, 0};
inline constexpr TWindowsVersion OSVersionWindows2000{2, 5, 0, 0};
inline constexpr TWindowsVersion OSVersionWindowsXP{2, 5, 1, 0};
inline constexpr TWindowsVersion OSVersionWindowsVista{2, 6, 0, 0};
inline constexpr TWindowsVersion OSVersionWindowsVistaSP1{2, 6, 0, 1};

// Platform, major and minor version equal the record's, and so does the service pack when the
// system gives extended version information.
bool IsWindowsVersion(const TWindowsVersion& version);
// Same platform, and a version at least the record's in the order major, minor, service pack (a
// higher major or minor wins whatever follows); the service pack counts only when the system gives
// extended version information.
bool IsWindowsVersionAtLeast(const TWindowsVersion& version);
// Any system of the 9x family (95, 98, Me).
bool IsWindows9xFamily();

// The running system as the version tests see it. Platform, major and minor are read once per
// process; the service pack is read on each test and may be refused by systems before Windows 2000.
struct TRunningWindowsVersion {
    TWindowsVersion Version;
    bool ExtendedInfoAvailable;
};
// Makes the version tests answer for another system (the tests' platform reports one version
// only); an empty value restores the real one.
std::optional<TRunningWindowsVersion>
SetRunningWindowsVersionOverride(std::optional<TRunningWindowsVersion> version);

// ---- user and rights ---------------------------------------------------------------------------

// The "EnableLUA" policy of the machine; false when it is missing or unreadable.
bool IsUACEnabled();
// True on the 9x family; on the NT family whether the calling thread's effective token is a member
// of BUILTIN\Administrators (a filtered token of User Account Control is not).
bool IsUserAdministrator();
// The tests' platform always runs elevated without User Account Control: these make the two checks
// answer as on another machine. An empty value restores the real check.
std::optional<bool> SetUACEnabledOverride(const std::optional<bool>& value);
std::optional<bool> SetUserAdministratorOverride(const std::optional<bool>& value);

// The logon name of the calling thread's user; empty on failure.
std::string GetLogonUserName();
// The security identifier of the logon user's account as text ("S-1-5-21-..."); empty before
// Windows 2000, when a step fails or when the account is not a user account.
std::string GetCurrentUserSidString();

// ---- processes, folders, drives, screen -------------------------------------------------------

// Whether a process with that executable file name runs (compared without case). With a list,
// the identifier of every such process is added to it as decimal text. False where the system has
// no process snapshots.
bool IsProcessRunning(const std::string& exeName, rt::TStrings* processIds = nullptr);

// With a trailing backslash; empty on failure.
std::string GetTempFolder();
std::string GetWindowsFolder();
std::string GetSystemFolder();

// The module (program or library) that holds this code.
HMODULE GetCurrentModuleHandle();

// Free bytes of a drive given as "X:" (an empty text: the current directory's drive); -1 when the
// drive cannot be queried. A network share ("\\server\share") is assumed to have 2147483647 bytes;
// any other text gives 0.
double GetDriveFreeSpace(const std::string& drive);

// The screen's colour planes x bits per pixel; 0 when the screen's device context cannot be had.
int GetScreenBitsPerPixel();
// 2 to the power GetScreenBitsPerPixel(). Raises rt::EOutOfResources when the screen's device
// context cannot be had.
int64_t GetScreenColorCount();
// Makes both answer for a screen of another depth (tests: the tests' screen has one depth only);
// an empty value restores the screen's.
std::optional<int> SetScreenBitsPerPixelOverride(std::optional<int> bitsPerPixel);

// ---- Office and Outlook ------------------------------------------------------------------------

// Application indexes of the Office tables ("Access" ... "Common").
enum TOfficeApplication : int32_t {
    oaAccess = 0,
    oaExcel = 1,
    oaWord = 2,
    oaOutlook = 3,
    oaPowerPoint = 4,
    oaCommon = 5,
};
// Version indexes of the Office tables: 0 = Office 8.0 ... 4 = Office 12.0.
inline constexpr int32_t OfficeVersionCount = 5;

// Whether HKEY_LOCAL_MACHINE holds "\Software\Microsoft\Office\<version>\<application>"; false for
// indexes outside the tables and on registry errors.
bool IsOfficeApplicationInstalled(int32_t application, int32_t versionIndex);
// That Outlook is installed and the user's "FirstRunDialog" value of the same key reads "False".
bool IsOutlookVersionConfigured(int32_t versionIndex);
// Any Outlook version from the index up (newest first); false for an index above the table.
bool IsOutlookConfiguredFromVersion(int32_t versionIndex);
bool IsOutlookConfigured();

// ---- code-page converters ----------------------------------------------------------------------

struct TRegisteredCodePageRecord {
    uint8_t CodePage;
    std::string Text;
};

// Keys compared as unsigned bytes.
class TCodePageConverters
    : public TQPXKeyedRecordList<TRegisteredCodePageRecord, &TRegisteredCodePageRecord::CodePage> {
public:
    TCodePageConverters() : TQPXKeyedRecordList(true) {}

protected:
    int32_t CompareKeys(const uint8_t& a, const uint8_t& b) override;
};

// The process-wide table (thread-safe; no converter is registered in this build). Created by
// InitCodePageConverters at start-up and freed by DoneCodePageConverters at shutdown; null outside
// that span.
TCodePageConverters* CodePageConverters();
void InitCodePageConverters();
void DoneCodePageConverters();
