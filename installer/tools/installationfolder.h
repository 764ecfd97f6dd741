// The installation folder as an install finds and leaves it: whether it holds this product's
// installation, the folder made (or an installation found) with the rights only administrators
// change before the package writes, and what a failed install takes back.
#pragma once

#include "installer/base/folderchecks.h"

#include <functional>
#include <string>
#include <vector>

// Whether the folder is an installation of this product, by the rule the package's removals
// apply too: its marker (uninst.ini, which the package writes) names this product, by the
// Add/Remove Programs identifier the package installs under.
bool IsInstallationOfThisProduct(const std::string& Folder);

class TInstallationFolder {
public:
    // Makes the folder's missing levels, each created new with the rights only administrators
    // change (a level that is a link is refused), or gives those rights to an existing folder
    // that holds this product's installation, or held it when the install began
    // (InstallationFound); any other existing folder keeps its rights, as it holds a user's
    // files. Found is what the run's first check of the folder found: the levels it found
    // missing are made by this run, and one of them that exists by then (someone else made it)
    // refuses the folder; an existing folder is one that existed then. False, with the reason
    // logged, when the folder cannot be made or protected.
    bool Prepare(const std::string& Folder, bool InstallationFound, const TFolderFound& Found);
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

// Told of the folder right before Prepare looks at it, after the run's checks: the tests act
// there as another user of the machine would in the meantime.
using TPrepareFolderHook = std::function<void(const std::string& Folder)>;
TPrepareFolderHook SetPrepareFolderHook(TPrepareFolderHook Hook);
