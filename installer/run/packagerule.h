// The one program an elevated install or removal may start from what its command line names. The
// command line is anyone's, and the run's consent prompt shows the product's own installer: it
// starts only the setup package that lies in the installer's own folder (where the package
// unpacked both), or the recorded installation's own uninst.exe. Files are told apart by the
// final paths of opened handles, never by the texts that name them.
#pragma once

#include "installer/run/installercommandline.h"

#include <string>

// The path to start for the package Path names in a run of the state: in install mode the same
// file named through the folder it really lies in, when that is the running program's own
// folder; in uninstall mode InstallationFolder's uninst.exe, when Path is that very file. Empty
// for anything else, and in every other mode.
std::string VouchedPackagePath(TInstallerState State, const std::string& Path,
                               const std::string& InstallationFolder);
