// Folders of the build handed to the test programs by CTest as Wine paths: the source tree
// (NEXORA_SOURCE_DIR), the build tree (NEXORA_BUILD_DIR) and the stand-ins (NEXORA_STANDINS_BIN).
// They come through the environment so that compiling a test does not depend on where the
// checkout lies.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::string NexoraTestPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        std::fprintf(stderr, "%s is not set: run the test programs through ctest\n", variable);
        std::abort();
    }
    return value;
}
