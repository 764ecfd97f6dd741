#include "foundation/system/comserver.h"

#include "foundation/system/registry.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

// The program a "LocalServer32" command line starts: the quoted path, or, unquoted, the first
// prefix ending at a blank that names a file, as the system tries them; empty when none exists.
std::string LocalServerProgram(const std::string& commandLine)
{
    const std::string line = rt::Trim(commandLine);
    if (!line.empty() && line[0] == '"') {
        const size_t end = line.find('"', 1);
        const std::string path = line.substr(1, end == std::string::npos ? end : end - 1);
        return !path.empty() && rt::FileExists(path) ? path : std::string();
    }
    for (size_t blank = line.find(' '); blank != std::string::npos;
         blank = line.find(' ', blank + 1)) {
        const std::string path = line.substr(0, blank);
        if (rt::FileExists(path))
            return path;
    }
    return {};
}

} // namespace

bool ComServerFileExists(const std::string& classID, int kinds, std::string* value)
{
    static const char* const servers[] = {"InprocServer32", "LocalServer32"};
    for (int bit = 0; bit < 2; ++bit) {
        if (!(kinds & (1 << bit)))
            continue;
        std::string path;
        try {
            TQPXRegistry registry(HKEY_CLASSES_ROOT, KEY_READ);
            if (!registry.TryOpenKey("CLSID\\" + classID + "\\" + servers[bit]))
                continue;
            if (!registry.TryReadString("", path, true))
                path.clear();
        } catch (const EQPXRegistryException&) {
            path.clear();
        }
        if (value != nullptr)
            *value = path;
        if (path.empty())
            continue;
        if (rt::FileExists(path) || (bit == 1 && !LocalServerProgram(path).empty()))
            return true;
    }
    return false;
}
