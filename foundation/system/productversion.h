// The product version record of one of the product's modules: the values of its version block
// and what is derived from them (product code, version text and language of "ProductVersion",
// the parts of "BuildNumber"). A file named like the module with the extension ".rdl" beside it
// takes the place of the module's own version block, so that a build's numbers can be supplied
// without changing the module.
#pragma once

#include <cstdint>
#include <string>

struct TBuildParts {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Patch = 0;
    int32_t Build = 0;
};

// A value up to 100000000 is a plain build counter. A larger one is packed: its first digit (the
// first two of a ten-digit number) is Major, then two digits Minor, two Release, one Patch and
// three Build. Text that is no 32-bit integer gives all zeros.
TBuildParts ParseBuildNumber(const std::string& Text);

// The ".rdl" read in place of the version block of the module of that name (its narrow long name,
// as GetModuleFileNameLong gives it); empty for an empty name. The run's own-files check forms the
// name it checks by this too, so that it checks the very file the record is read from.
std::string VersionRecordFileName(const std::string& ModuleFileName);

class TVeltraneVersionInfo {
public:
    // An empty name reads the running module (its long name). Raises what TFileVersionInfo raises
    // for a file without version information, and EFileVersionInfoNotFound for a file of the
    // running module's folder once KeepRunningModuleRecordUnread was called.
    explicit TVeltraneVersionInfo(const std::string& FileName = {});

    std::string CompanyName;
    std::string FileDescription;
    // ProductVersion before its first blank.
    std::string ProductCode;
    std::string InternalName;
    // The three characters after the last blank of ProductVersion, when it has two blanks.
    std::string LanguageCode;
    std::string LegalCopyright;
    std::string OriginalFileName;
    std::string ProductName;
    // A product code, a dotted version and a language code separated by blanks.
    std::string ProductVersion;
    // Without its dots.
    std::string FileVersion;
    // Between the first and the last blank of ProductVersion.
    std::string VersionText;
    std::string BuildNumber;
    // "Patch.Build" when there is a patch, else the build.
    std::string DisplayBuild;
    TBuildParts BuildParts;
};

// The record of the running module, created at the start of the process and freed at its end;
// null outside that span, and for the whole process once the module's record is kept unread.
// Read without locking.
TVeltraneVersionInfo* VeltraneVersionInfo();
void InitVeltraneVersionInfo();
void DoneVeltraneVersionInfo();

// For the rest of the process nothing of the running module's folder is read for a version
// record: not the ".rdl" there, nor the module's own block by its name. A run whose check refused
// that folder calls it before any step reads one.
void KeepRunningModuleRecordUnread();
bool RunningModuleRecordUnread();
