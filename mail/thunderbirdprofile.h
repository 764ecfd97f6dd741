// The mail client's default profile and the mail servers of its account settings: the profile
// list "profiles.ini" below the user's application-data folder and the "mail.server." lines of
// the profile's "prefs.js". Nothing is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

// One mail server of the profile.
struct TServerAccount {
    // The server's local directory, with a trailing backslash.
    std::string Directory;
    // The server keeps its mail in another account.
    bool Deferred = false;
    std::string Name;
};

using TServerAccounts = std::vector<std::unique_ptr<TServerAccount>>;

// The default profile's folder with a trailing backslash; empty when there is none.
std::string GetThunderbirdProfileFolder();

// The profile folder's servers, in the order "prefs.js" names them; none without the file.
void ReadAccounts(const std::string& profileFolder, TServerAccounts& accounts);
