// samplerepository <folder>
//
// Writes the sample brand's toolbar content (samples/livecontent), signed with the samples' key
// pair as the sample branding's Keys\ContentRepository.key expects it, into <folder>\LiveContent:
// the folder the sample branding's FileRepositoryBaseFolder ("%rootfolder%\LiveContent") names
// once the toolbar is installed there. NEXORA_SOURCE_DIR names the checkout (a Wine path).
// Exit code 0, or 1 with a message.
#include "runtime/files/files.h"
#include "tests/testpaths.h"

#define NEXORA_SOURCE_DIR NexoraTestPath("NEXORA_SOURCE_DIR")
#include "tests/toolbar/samplecontent.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplerepository <folder>\n");
        return 1;
    }
    try {
        const std::string repository = rt::IncludeTrailingBackslash(argv[1]) + "LiveContent";
        const auto files = samplecontent::WriteSampleRepository(repository);
        std::printf("%zu files signed into %s\n", files.size(), repository.c_str());
        return 0;
    } catch (const rt::Exception& e) {
        std::fprintf(stderr, "samplerepository: %s\n", e.Message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "samplerepository: %s\n", e.what());
    }
    return 1;
}
