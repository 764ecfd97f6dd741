#include "mail/mapieventlogger.h"

#include <windows.h>

#include <memory>

namespace {

// Made and freed on the starting thread only, before other threads run and after they end.
std::unique_ptr<TMapiEventLogger> theLogger;

std::string ProgramFileName()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

void InitMapiEventLogger()
{
    if (!theLogger)
        theLogger = std::make_unique<TMapiEventLogger>(ProgramFileName());
}

void DoneMapiEventLogger()
{
    theLogger.reset();
}

TMapiEventLogger* MapiEventLogger()
{
    return theLogger.get();
}
