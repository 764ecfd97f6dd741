// Which Mozilla-family browsers are installed, and the installed Firefox version. The first-run
// jobs pick browser sources from these answers, the toolbar calls choose their exports by them and
// the close-programs dialog asks whether Firefox runs. Every test is stateless; a registry error
// counts as "not there".
#pragma once

#include "mail/mozillaescape.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace setup {

// Four parts; all zero means "none".
struct TFirefoxVersion {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
    bool operator==(const TFirefoxVersion&) const = default;
};

TFirefoxVersion MakeVersionNumber(int32_t major, int32_t minor, int32_t release, int32_t build);
// The trimmed text up to its first character that is neither a digit nor "."; each part up to
// the next "." (0 where it is not a number); reading stops when no "." follows. "3.5" is 3.5.0.0.
TFirefoxVersion ParseVersionNumber(const std::string& text);
// "3.0.0"; the build follows only when above 0 ("3.0.0.1").
std::string VersionToText(const TFirefoxVersion& version);
// 0 when equal, 1 when a is greater, else -1 (major first).
int CompareVersionNumbers(const TFirefoxVersion& a, const TFirefoxVersion& b);

// "CurrentVersion" of "software\mozilla\Mozilla Firefox" under HKLM, else HKCU. False (and a zero
// version) when neither holds a non-empty text.
bool GetFirefoxVersion(TFirefoxVersion& version);
bool IsFirefoxVersionAtLeast(const TFirefoxVersion& required);

// The user's application-data folder, else the one of all users; true when one was found.
bool GetAppDataFolder(std::string& folder);
// profiles.ini under "mozilla\firefox\" of the application-data folder, and a registered
// Firefox program (HKLM, else HKCU).
bool IsFirefoxInstalled();
// Below root "SOFTWARE\Mozilla": a subkey named "mozilla..." that contains "firefox", whose
// "bin" subkey names an existing "PathToExe" (subkeys tried last to first).
bool IsFirefoxRegistered(HKEY root);
// IsFirefoxRegistered, else "Mozilla Firefox\<CurrentVersion>\Main" "PathToExe" names an existing
// file.
bool IsFirefoxExeRegistered(HKEY root);
bool IsFirefoxExeInstalled();
// The program is installed and a process named "firefox.exe" runs.
bool IsFirefoxRunning();
// A "mozilla..." key under HKLM naming neither Firefox nor Thunderbird with an existing program.
bool IsMozillaSuiteInstalled();
bool IsNetscapeInstalled();

} // namespace setup
