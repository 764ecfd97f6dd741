#include "installer/tools/recordedprograms.h"

#include "foundation/files/adminonly.h"
#include "installer/run/installerlog.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

bool MayStartRecordedProgram(const std::string& Program)
{
    if (IsAdministratorsOnlyProgram(rt::AnsiToWide(Program)))
        return true;
    installer::Log(rt::Format("Program not started: users other than administrators can change "
                              "it or its folder: %s",
                              {Program}));
    return false;
}

std::string ExactLibraryPath(const std::string& Library)
{
    return rt::ExtractFileExt(Library).empty() ? Library + "." : Library;
}
