// The removal's deletion of the user's file repository: its update folder is the branding's
// update base folder followed by the program's language, below the user data folder; one that
// would be the user data folder itself is refused with nothing deleted.
#include "programs/installer/programservices.h"
#include "runtime/files/files.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

namespace repositorydeletion_test {

TEST(UserRepositoryDeletion, AnEmptyLanguageRemovesNothingOfTheUserDataFolder)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const TTestFolder scratch;
    const std::string userData = scratch.Path() + "Nexora";
    // Folders of the user's data that look like versions to a sweep: one with a definition, one
    // with a lock file; and an empty one.
    const std::vector<TTestFile> files{{"Settings.ini", "http://127.0.0.1/s", 1, "[Settings]"}};
    WriteVersion(userData + "\\Index\\", 1, files, false, "VersionDefinition.xml");
    WriteBytes(userData + "\\Mail\\VersionSentinel.lck", "");
    CreateDirectoryA((userData + "\\Empty").c_str(), nullptr);
    WriteVersion(userData + "\\ENU\\3\\", 3, files, false, "VersionDefinition.xml");

    // No update base folder: the update folder is the user data folder and the language.
    const struct {
        const char* language;
        TRepositoryDeletion result;
        std::string log;
    } kCases[] = {
        {"", rdFailed,
         "File repository not deleted: its update folder is the user data folder " + userData +
             "\n"},
        {"ENU", rdDeleted, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.language);
        std::string log;
        EXPECT_EQ(DeleteUserRepository(userData + "\\", userData, c.language,
                                       "VersionDefinition.xml", "",
                                       [&log](const std::string& line) { log += line + "\n"; }),
                  c.result);
        EXPECT_EQ(log, c.log);
        for (const char* kept :
             {"Index\\Settings.ini", "Index\\VersionDefinition.xml", "Mail\\VersionSentinel.lck"})
            EXPECT_TRUE(rt::FileExists(userData + "\\" + kept)) << kept;
        EXPECT_TRUE(rt::DirectoryExists(userData + "\\Empty"));
    }
    EXPECT_FALSE(rt::DirectoryExists(userData + "\\ENU"));
    CoUninitialize();
}

} // namespace repositorydeletion_test
