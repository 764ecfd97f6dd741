// A server program as the installer registers it: records its command line and working folder,
// exits 0 (or 3 when asked to fail).
#include "record.h"

int main()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    RecordValue("Exe", GetCommandLineA());
    RecordValue("ExeFolder", folder);
    return ShouldFail(nullptr) ? 3 : 0;
}
