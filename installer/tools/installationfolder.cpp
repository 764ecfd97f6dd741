#include "installer/tools/installationfolder.h"

#include "config/brandingconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/files/protectedfolder.h"
#include "installer/base/folderchecks.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "runtime/files/files.h"
#include "runtime/files/inifiles.h"
#include "runtime/text/sysutils.h"

#include "runtime/core/seam.h"

#include <cwchar>
#include <utility>

namespace {

rt::TSeam<TPrepareFolderHook> prepareHook;

// The file the setup package writes into a folder it installs into, naming its product. The
// package's removals act only on a folder holding it.
constexpr const char* kPackageMarkerFileName = "uninst.ini";

} // namespace

bool IsInstallationOfThisProduct(const std::string& Folder)
{
    const std::string marker =
        rt::IncludeTrailingBackslash(ExpandLongPathName(Folder)) + kPackageMarkerFileName;
    if (!rt::FileExists(marker))
        return false;
    const std::string product = rt::Trim(rt::TIniFile(marker).ReadString("Package", "Product", ""));
    const std::string ours = rt::Trim(installer::Core().WindowsAddRemoveProgramID());
    return !ours.empty() && rt::SameText(product, ours);
}

TPrepareFolderHook SetPrepareFolderHook(TPrepareFolderHook Hook)
{
    return prepareHook.Set(std::move(Hook));
}

bool TInstallationFolder::Prepare(const std::string& Folder, bool InstallationFound,
                                  const TFolderFound& Found)
{
    const std::string folder = rt::ExcludeTrailingBackslash(Folder);
    folder_ = rt::AnsiToWide(folder);
    made_.clear();
    if (const TPrepareFolderHook hook = prepareHook.Get())
        hook(folder);
    // The run's checks refused such a folder before; the tree may have changed since.
    const std::string refusal = InstallationFolderRefusal(folder);
    if (!refusal.empty()) {
        installer::Log(refusal);
        return false;
    }
    // The folder as the first check found it: an existing folder, or the levels this run makes
    // itself. A plan whose folder no check saw takes it as it is now.
    const bool foundExisting =
        Found.Checked ? Found.MissingLevels == 0 : rt::DirectoryExists(folder);
    if (foundExisting && rt::DirectoryExists(folder)) {
        // A user's own folder keeps the rights its files have.
        if (!(InstallationFound || IsInstallationOfThisProduct(folder)) ||
            ProtectExistingFolder(folder_))
            return true;
        installer::Log(
            rt::Format("The installation folder's rights could not be set: %s", {folder}));
        return false;
    }
    TFolderLevels levels;
    levels.Missing = Found.Checked ? Found.MissingLevels : -1;
    const bool made = ForceProtectedFolderExists(folder_, levels);
    made_ = std::move(levels.Made);
    if (made)
        return true;
    installer::Log(
        !levels.Appeared.empty()
            ? MadeAfterTheCheckRefusal(levels.Appeared)
            : rt::Format("The installation folder could not be made where it is named: %s",
                         {folder}));
    return false;
}

bool TInstallationFolder::Made() const
{
    return !made_.empty() && _wcsicmp(made_.back().c_str(), folder_.c_str()) == 0;
}

void TInstallationFolder::TakeBack()
{
    if (made_.empty())
        return;
    if (Made())
        InstallerInformation().TakeLogBackFrom(rt::WideToAnsi(folder_));
    if (!RemoveMadeFolders(made_))
        installer::Log(rt::Format("Could not remove: %s", {rt::WideToAnsi(folder_)}));
    made_.clear();
}
