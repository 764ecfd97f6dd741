// The run record across threads: batch jobs on a worker write what the record lets them write
// while the main thread reads it, and every read sees one whole value.
#include "installer/run/installerinformation.h"
#include "installer/jobs/batchjobs.h"
#include "installer/wizard/batchjobrunner.h"
#include "installer/wizard/setupmanager.h"
#include "tests/installer/installerfixture.h"

#include <atomic>
#include <thread>

namespace runrecord_threads_test {

namespace {

using namespace installertest;

constexpr int kRounds = 400;

TMVR1xBrandingInformation Legacy(int round)
{
    const std::string tag = std::string(200, char('a' + round % 2));
    TMVR1xBrandingInformation info;
    info.BrandEditionID = info.BrandEditionName = info.RootFolder = info.RegistryKey = tag;
    info.BuildNumber = info.LastVersionInstalled = round % 2;
    return info;
}

TBrandingManagerInformation Installed(int round)
{
    const std::string tag = std::string(200, char('a' + round % 2));
    TBrandingManagerInformation info;
    info.Loaded = round % 2 == 1;
    info.StartMenuSubFolder = info.WindowsAddRemoveProgramID = tag;
    info.DesktopShortcutDisplayName = info.StartMenuShortcutDisplayName = tag;
    return info;
}

// Writes what the install jobs write, round after round.
class TRecordWritingJob : public TSetupBatchJob {
public:
    bool Execute() override
    {
        TInstallerInformation& info = InstallerInformation();
        for (int round = 0; round < kRounds; ++round) {
            info.SetLegacyBrandingInformation(Legacy(round));
            info.SetInstalledBrandingInformation(Installed(round));
            info.SetLegacyInstallationFound(round % 2 == 1);
            info.SetFilesReplacedAtRestart(round % 2 == 1);
            info.SetErrorCode(round);
            info.SetLegacyUninstallerErrorCode(round);
        }
        info.SetInstallSucceeded(true);
        return true;
    }
    void GetDescription(uint8_t, std::string& Text) override { Text = "writing the record"; }
};

class RunRecordThreads : public InstallerRun {};

TEST_F(RunRecordThreads, JobsOnAWorkerWhileTheMainThreadReads)
{
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    TSetupBatchJobList jobs;
    jobs.Add(std::make_unique<TRecordWritingJob>(), 0);
    jobs.Add(std::make_unique<TRecordWritingJob>(), 1);
    TSetupManager manager;
    TSetupBatchJobRunner runner;
    std::atomic<bool> done = false;
    bool succeeded = false;
    std::thread worker([&] {
        succeeded = runner.Run(jobs, manager);
        done = true;
    });

    int reads = 0;
    bool torn = false;
    while (!done || reads == 0) {
        const TMVR1xBrandingInformation legacy = info.LegacyBrandingInformationCopy();
        torn |= legacy.BrandEditionName != legacy.BrandEditionID ||
                legacy.RegistryKey != legacy.RootFolder ||
                legacy.LastVersionInstalled != legacy.BuildNumber;
        const TBrandingManagerInformation installed = info.InstalledBrandingInformationCopy();
        torn |= installed.StartMenuSubFolder != installed.DesktopShortcutDisplayName ||
                installed.WindowsAddRemoveProgramID != installed.StartMenuShortcutDisplayName;
        ++reads;
    }
    worker.join();
    EXPECT_TRUE(succeeded);
    EXPECT_FALSE(torn);
    EXPECT_TRUE(info.InstallSucceeded());
    EXPECT_EQ(info.ErrorCode(), kRounds - 1);
    EXPECT_EQ(info.LegacyUninstallerErrorCode(), kRounds - 1);
    EXPECT_EQ(info.LegacyBrandingInformationCopy().RootFolder, std::string(200, 'b'));
    EXPECT_TRUE(info.InstalledBrandingInformationCopy().Loaded);
}

} // namespace

}  // namespace runrecord_threads_test
