// The few texts the installer needs from the branding package of another installed build: the
// names of its shortcuts and of its Add/Remove Programs entry, so that an upgrade can remove them
// when this build names them differently.
#pragma once

#include <string>

class TBrandingManagerInformation {
public:
    // Reads the package of the build installed in Folder. Loaded tells whether one was found;
    // otherwise the texts stay empty.
    void Load(const std::string& Folder, const std::string& BuildNumberText,
              const std::string& Language);

    bool Loaded = false;
    std::string StartMenuSubFolder;
    std::string WindowsAddRemoveProgramID;
    std::string DesktopShortcutDisplayName;
    std::string StartMenuShortcutDisplayName;
};
