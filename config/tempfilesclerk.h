// The temporary-files clerk: the temporary files and folders the program creates are recorded in
// a configuration section, so that what one run leaves behind (a file still in use at its end) is
// deleted by the next run.
//
// The recorded names come from a per-user store that any program of the user can write, while
// the program reading them may run elevated: only bare names (no "\", "/", ":" or "..", not "."
// or empty) inside the temporary folder are ever deleted, and a recorded folder that is a link is
// removed as a link, never entered. Other names are dropped from the records untouched.
#pragma once

#include "config/configsection.h"

#include <memory>
#include <string>

#define TEMP_FILES_CLERK_PROPS(P)                                                                  \
    P(String, ActiveFiles, 0)                                                                      \
    P(String, ActiveFolders, 1)

// Names are separated by "|".
class TTempFilesClerkConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    TEMP_FILES_CLERK_PROPS(RT_PROP_ACCESSORS)
};

class ETempFilesClerkException : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ETempFilesClerkException"; }
};
RT_DECLARE_EXCEPTION(ECouldNotCreateTempFile, ETempFilesClerkException);

class TTempFilesClerk {
public:
    TTempFilesClerk() = default;
    // Cleans the recorded files and folders once more when bound.
    ~TTempFilesClerk();
    TTempFilesClerk(const TTempFilesClerk&) = delete;
    TTempFilesClerk& operator=(const TTempFilesClerk&) = delete;

    bool IsBound() const { return Section_ != nullptr; }
    // Keeps the records in Storage (owned) and cleans what they name at once.
    void Bind(std::unique_ptr<TBaseConfigStorageEx> Storage);

    // Creates a new empty file in the temporary folder (Prefix, a counter, Extension), records
    // it and returns its full path. Raises EGetTempFileError or ECouldNotCreateTempFile, and
    // ETempFilesClerkException when the clerk is not bound.
    std::string CreateTempFile(const std::string& Prefix, const std::string& Extension);
    // Records a file name of the temporary folder.
    void AddActiveFile(const std::string& Name);
    // Deletes the recorded files; a missing file is forgotten, one that cannot be deleted stays
    // recorded. Never raises.
    void CleanFiles();
    // Deletes the recorded folders with what they hold; one that cannot be deleted stays
    // recorded, empty entries stay as they are. Never raises.
    void CleanFolders();

    // Nil until bound.
    TTempFilesClerkConfigSection* Section() const { return Section_.get(); }

private:
    void CheckBound() const;

    std::unique_ptr<TTempFilesClerkConfigSection> Section_;
};

// The process-wide clerk, created unbound on first use and freed by DoneTempFilesClerk.
TTempFilesClerk& GetTempFilesClerkInstance();
// The process-wide clerk, bound on first use to the user's registry key that the branding names
// for this program's temporary files.
TTempFilesClerk& GetTempFilesClerk();
// Process end: frees the process-wide clerk, which cleans its recorded files and folders once
// more (those no longer in use go now, the others at the next run's binding).
void DoneTempFilesClerk();
