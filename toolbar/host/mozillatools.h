// The Mozilla-family profile tools: the profiles of Firefox, Netscape and the Mozilla suite
// (profiles.ini, or the suite's binary "registry.dat"), Firefox preferences in every profile's
// "prefs.js", the toolbar's search plugin files, and where and which Firefox is installed. Firefox
// is expected not to run while these write its files.
#pragma once

#include "foundation/lists/stringmaps.h"
#include "setup/integration/mozilladetect.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace toolbarhost {

enum TMozillaProfileKind : int {
    mpkMozillaSuite = 0, // "registry.dat"
    mpkFirefox = 1,
    mpkNetscape = 2,
};

// The setup layer's answer serves here as it stands.
using setup::GetAppDataFolder;
// Below root "SOFTWARE\Mozilla", subkeys tried last to first: a subkey named "mozilla..." that
// contains "firefox" and whose "bin" "PathToExe" names an existing file; a "bin" without
// "PathToExe" answers false at once. Else "Mozilla Firefox\<CurrentVersion>\Main" "PathToExe"
// names an existing file. A registry error answers false.
bool IsFirefoxExeRegistered(HKEY root);
// The application-data folder holds "mozilla\firefox\profiles.ini" and IsFirefoxExeRegistered
// holds for HKLM or HKCU.
bool IsFirefoxInstalled();

// Fills profiles (sorted by name; a repeated name raises EQPXListDuplicateError) with name ->
// profile folder (no trailing backslash). current is the suite's current profile (kind 0 only).
void GetMozillaProfiles(TMozillaProfileKind kind, TQPXStringValueMap& profiles,
                        std::string& current);
// The Firefox profile folders in list order.
std::vector<std::string> GetFirefoxProfileFolders();

// One node of a Mozilla registry file.
class TMozillaConfigSection {
public:
    TMozillaConfigSection* Parent = nullptr;
    bool IsValue = false;
    std::string Name;
    std::string Value;
    std::vector<std::unique_ptr<TMozillaConfigSection>> Children;
};

// "registry.dat": each key lists its value entries before its sub-keys, each level in the
// reverse of its file order. A record whose location or parent field does not match ends its
// level; so does an offset already read on the way (a cycle), a record outside the file, or a
// nesting deeper than kMaxDepth.
class TMozillaRegistry {
public:
    static constexpr int kMaxDepth = 64;
    // Nothing (no root) when the file does not exist or holds no readable root.
    void LoadFromFile(const std::string& fileName);
    void LoadFromBytes(const std::string& bytes);
    TMozillaConfigSection* Root() const { return root_.get(); }

private:
    std::unique_ptr<TMozillaConfigSection> root_;
};

// user_pref("name", "value");
std::string FirefoxPrefLine(const std::string& name, const std::string& value);
// In every Firefox profile's prefs.js (rewritten in any case): the first line naming the
// preference is replaced (or removed with remove); without one a line is appended unless remove.
void SetFirefoxPref(const std::string& name, const std::string& value, bool remove);
// The value of the last profile that names the preference; empty when none does.
std::string GetFirefoxPref(const std::string& name);
bool FirefoxPrefExists(const std::string& name, const std::string& value);

// HKLM "Install Directory" of the current version; empty on any registry error.
std::string GetFirefoxInstallDirectory();
// The first profile folder ending in ".default" (letter case as written), else the first one.
std::string GetDefaultFirefoxProfileFolder();

// Lower case, blanks as "-", only "-", "a".."z" and "0".."9" kept, at most 60 characters.
std::string MakeSearchPluginFileName(const std::string& engineName);
void RemoveFirefoxSearchPlugin(const std::string& engineName, const std::string& searchUrl,
                               const std::string& criticalPart);
void ResetFirefoxSearchPrefs(const std::string& engineName, const std::string& searchUrl,
                             const std::string& criticalPart);

// HKLM only (all zero when absent).
setup::TFirefoxVersion GetFirefoxVersionFromMachineKey();

} // namespace toolbarhost
