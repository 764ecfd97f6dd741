// The installation folder as an install finds and leaves it: whether it holds this product's
// installation, the folder made (or an installation found) with the rights only administrators
// change before the package writes, and what a failed install takes back.
#pragma once

#include <string>
#include <vector>

// Whether the folder is an installation of this product, by the rule the package's removals
// apply too: its marker (uninst.ini, which the package writes) names this product, by the
// Add/Remove Programs identifier the package installs under.
bool IsInstallationOfThisProduct(const std::string& Folder);

class TInstallationFolder {
public:
    // Makes the folder's missing levels, each with the rights only administrators change (a level
    // that is a link is refused), or gives those rights to an existing folder that holds this
    // product's installation, or held it when the install began (InstallationFound); any other
    // existing folder keeps its rights, as it holds a user's files. False, with the reason
    // logged, when the folder cannot be made or protected.
    bool Prepare(const std::string& Folder, bool InstallationFound);
    // Whether this run made the folder itself.
    bool Made() const;
    // A failed install takes back what it made: when it made the folder, the run's log there goes
    // back into memory (it is written beside the program at the end); then the levels it made
    // go, deepest first, each only while it is empty.
    void TakeBack();

private:
    std::wstring folder_;
    std::vector<std::wstring> made_;
};
