#include "installer/tools/recordedprograms.h"

#include "installer/run/installerlog.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <utility>

namespace {

rt::TSeam<TRecordedProgramHeldHook> heldHook;

void LogRefusal(const std::string& Program)
{
    installer::Log(rt::Format("Program not started: users other than administrators can change "
                              "it or its folder: %s",
                              {Program}));
}

} // namespace

TRecordedProgramHeldHook SetRecordedProgramHeldHook(TRecordedProgramHeldHook Hook)
{
    return heldHook.Set(std::move(Hook));
}

bool MayStartRecordedProgram(const std::string& Program)
{
    if (IsAdministratorsOnlyProgram(rt::AnsiToWide(Program)))
        return true;
    LogRefusal(Program);
    return false;
}

TAdministratorsOnlyProgram HoldRecordedProgram(const std::string& Program)
{
    TAdministratorsOnlyProgram held = HoldAdministratorsOnlyProgram(rt::AnsiToWide(Program));
    if (!held)
        LogRefusal(Program);
    else if (const TRecordedProgramHeldHook hook = heldHook.Get())
        hook(Program);
    return held;
}

std::string ExactLibraryPath(const std::string& Library)
{
    return rt::ExtractFileExt(Library).empty() ? Library + "." : Library;
}
