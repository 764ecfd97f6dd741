// The record of one installation of the product's 1.x generation, as the run record keeps the one
// of this branding that an install removes first (legacy/mvr1xbrandings.h finds them).
#pragma once

#include <string>

// One 1.x installation; missing strings read empty, missing numbers 0.
class TMVR1xBrandingInformation {
public:
    // Copies every field but Found.
    void Assign(const TMVR1xBrandingInformation& Other)
    {
        const bool found = Found;
        *this = Other;
        Found = found;
    }

    std::string BrandEditionID;
    std::string BrandEditionName;
    std::string InstallID;
    std::string ProductGroup;
    std::string RegistryKey;
    std::string RootFolder;
    int BuildNumber = 0;
    // The search filled this object.
    bool Found = false;
    int LastVersionInstalled = 0;
};
