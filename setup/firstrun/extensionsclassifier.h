// The categories under which the application indexes files by their extension: the built-in
// lists registered during the first-time setup, and the media extensions that programs on this
// machine declared through a content type in HKEY_CLASSES_ROOT.
#pragma once

#include "runtime/lists/stringlist.h"

#include <string>

namespace setup {

// Registers every built-in extension with its category (known ones are set again) and saves the
// configuration.
void AddDefaultExtensions();
// Registers the built-in extensions the application does not know yet, the first list naming an
// extension deciding its category, then ".dif" as a document; saves the configuration.
void RegisterDefaultExtensions();

// Appends the extension keys of HKEY_CLASSES_ROOT whose "Content Type" begins with MimeMajor and
// "/" (letter case counts). The keys are walked in sorted order, from the first name beginning
// with "." to the next one that does not.
void FindExtensionsByContentType(rt::TStrings& List, const std::string& MimeMajor);

// The media extensions: the built-in video, picture and music lists with what the machine
// declares, each extension in the first class that names it (video, then image, then audio).
class TExtensionsClassifier {
public:
    TExtensionsClassifier();

    // Builds the list, registers the extensions the application does not know yet under their
    // class's category and saves the configuration.
    void Scan();
    // "Video", "Picture" or "Music"; empty for an extension not in the list.
    std::string GetCategory(const std::string& Extension) const;
    // The extensions, sorted, each with its class (1 video, 2 image, 3 audio) as object.
    const rt::TStringList& Extensions() const { return extensions_; }

private:
    rt::TStringList extensions_;
};

} // namespace setup
