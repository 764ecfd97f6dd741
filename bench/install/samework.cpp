// The programs a silent install or removal through the whole program must start, started in the
// run's order and the way the run starts them, and nothing else: the floor the whole program's
// time is set against. Install: the package's "/INSTFILES" through the shell, waited for; each
// COM server's "/regserver" as the registration starts it (its own process, its folder, waited
// for); the package's "/FINALIZE" through the shell, not waited for. Removal: the service's
// "/cleanup" through the shell, waited for; each COM server's "/unregserver"; the uninstaller's
// "/UNINSTFILES" through the shell, waited for; its "/FINALIZE" through the shell, not waited for
// (its clean-up runs on after, as the run's does).
// Usage: bench_samework install <package> <folder> <service exe> <application exe>
//        bench_samework removal <uninstaller> <folder> <service exe> <application exe>
// The two programs are named by their file names in the folder.
#include "foundation/files/filetools.h"
#include "installer/tools/installercommandsprocessor.h"
#include "runtime/files/files.h"

#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Through the shell, hidden, without error boxes, waited for (its messages dispatched, as the
// run's wait does), as the run starts a package or the service; the exit code counts when asked
// (the run does not look at the service's).
bool StartHiddenAndWait(const std::string& Program, const std::string& Parameters,
                        bool ExitCodeCounts = true)
{
    DWORD code = 1;
    return ShellExecuteAndWaitMessages(nullptr, "", Program, Parameters, "", SW_HIDE, code) &&
           (code == 0 || !ExitCodeCounts);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 ||
        (std::strcmp(argv[1], "install") != 0 && std::strcmp(argv[1], "removal") != 0)) {
        std::fprintf(stderr, "usage: bench_samework install|removal <package or uninstaller> "
                             "<folder> <service exe> <application exe>\n");
        return 2;
    }
    const bool install = std::strcmp(argv[1], "install") == 0;
    const std::string package = argv[2];
    const std::string folder = rt::ExcludeTrailingBackslash(argv[3]);
    const std::string service = folder + "\\" + argv[4];
    const std::string application = folder + "\\" + argv[5];
    int failures = 0;
    if (install) {
        failures += !StartHiddenAndWait(package, "/INSTFILES /D=" + folder);
        failures += !RegisterComServerExe(service, true, true);
        failures += !RegisterComServerExe(application, true, true);
        failures += !ShellExecuteAndWait(package, "/FINALIZE", SW_HIDE, "", 0);
    } else {
        failures += !StartHiddenAndWait(service, "/cleanup", false);
        failures += !RegisterComServerExe(application, false, true);
        failures += !RegisterComServerExe(service, false, true);
        failures += !StartHiddenAndWait(package, "/UNINSTFILES /D=" + folder);
        failures += reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", package.c_str(),
                                                            ("/FINALIZE /D=" + folder).c_str(),
                                                            nullptr, SW_HIDE)) <= 32;
    }
    if (failures != 0)
        std::fprintf(stderr, "%s: %d of its programs failed\n", argv[1], failures);
    return failures == 0 ? 0 : 1;
}
