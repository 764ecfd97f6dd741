// A run started from a folder of its own, as a repair, a file registration or a removal started
// from the installation folder is: a program file stands there as NexoraInstaller.exe, the run is
// named by it, and the check of its own files holds them until the scope ends.
#pragma once

#include "foundation/files/filetools.h"
#include "installer/run/ownfiles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/installer/installerfixture.h"

#include <string>

namespace installertest {

class TOwnFolderRun {
public:
    // Folder ends with a backslash.
    explicit TOwnFolderRun(const std::string& Folder)
        : started_(SetStartedProgramFileNameOverride, rt::AnsiToWide(Plant(Folder)))
    {
    }
    ~TOwnFolderRun() { ReleaseOwnFiles(); }
    TOwnFolderRun(const TOwnFolderRun&) = delete;
    TOwnFolderRun& operator=(const TOwnFolderRun&) = delete;

private:
    static std::string Plant(const std::string& Folder)
    {
        WriteFileBytes(Folder + "NexoraInstaller.exe", "MZ");
        return Folder + "NexoraInstaller.exe";
    }
    rt::TScopedSeam<std::wstring> started_;
};

} // namespace installertest
