// The first-run routines against the stand-in application: the sample branding (or a scratch copy
// of it) as the installer's package, its configuration under redirected registry roots, the
// stand-in scripted afresh for each test with a call record of its own, and every seam of the
// routines back to the machine's answers afterwards.
#pragma once

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"
#include "setup/firstrun/defaultfolders.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/mailclientprobes.h"
#include "setup/firstrun/savedsearches.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/sourceconfiguration.h"
#include "standins/nexoraapp/contract.h"
#include "tests/brandingpackage.h"
#include "tests/setup/setupfixture.h"
#include "tests/setup/standinsuite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TFirstRunFixture : public TStandInSuite<TSetupFixture> {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        // Tests set these seams freely; each is given back in TearDown.
        mailClients_.emplace(setup::SetMailClientAnswersOverride, std::nullopt);
        logicalDrives_.emplace(setup::SetLogicalDrivesHook, nullptr);
        driveType_.emplace(setup::SetDriveTypeHook, nullptr);
        toolbarAvailability_.emplace(setup::SetToolbarAvailabilityOverride, std::nullopt);
        dialogs_.emplace(forms::SetDialogHook, nullptr);
        ASSERT_TRUE(StandInReady(control_));
        callLog_ = folder_ + "\\calls.log";
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
        UseBranding(SampleBrandingFolder());
    }

    void TearDown() override
    {
        mailClients_.reset();
        logicalDrives_.reset();
        driveType_.reset();
        toolbarAvailability_.reset();
        dialogs_.reset();
        setup::FinishSavedSearchManager(false);
        setup::ReleaseSetupApplication();
        InstallerInformation().WriteLogBesideProgram = false;
        FreeInstallerInformation();
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        TSetupFixture::TearDown();
    }

    static std::string SampleBrandingFolder()
    {
        return std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding";
    }

    // The package in Folder (which holds "Branding") becomes the installer's.
    void UseBranding(const std::string& folder)
    {
        brandingSeam_.reset();
        config_.reset();
        branding_ = TBrandingManager::CreateForBuild(folder, "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded()) << folder;
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
    }

    // A copy of the sample package's configuration files with other installer switches, with or
    // without the default saved searches.
    void UseScratchBranding(const std::string& installerConfig, bool withSavedSearches)
    {
        // The package in use keeps its files open.
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        const std::string sample = SampleBrandingFolder() + "\\Branding\\";
        const std::string scratch = Folder("package\\Branding") + "\\";
        for (const char* name : {"ApplicationCore.ini", "Config.ini", "DynamicButtons.ini"})
            ASSERT_TRUE(CopyFileA((sample + name).c_str(), (scratch + name).c_str(), FALSE));
        WriteFileBytes(scratch + "InstallerConfig.ini", installerConfig);
        if (withSavedSearches)
            WriteFileBytes(scratch + "Data\\DefaultSavedSearches.ini",
                           ReadAll(sample + "Data\\DefaultSavedSearches.ini"));
        UseBranding(folder_ + "\\package");
    }

    std::vector<std::string> Calls() const { return ReadLines(callLog_); }
    // Only the calls that change the configuration, in order.
    std::vector<std::string> Changes() const
    {
        std::vector<std::string> changes;
        for (const std::string& call : Calls())
            for (const char* method :
                 {".AddSource(", ".RemoveSource(", ".RemoveCategory(", ".Clear", ".SetSchedule(",
                  ".AddExtension(", "INexoraConfiguration.Save"})
                if (call.find(method) != std::string::npos) {
                    changes.push_back(call);
                    break;
                }
        return changes;
    }
    void ForgetCalls() const { DeleteFileA(callLog_.c_str()); }

    std::vector<std::string> Sources() const
    {
        return Entries(setup::SetupConfiguration().GetSources());
    }
    std::vector<std::string> MonitoredSources() const
    {
        return Entries(setup::SetupConfiguration().GetMonitoredSources());
    }

    rt::TComInitGuard com_;
    nexoraapp::TNexoraAppControl control_{StandInPath()};
    std::string callLog_;
    std::unique_ptr<TBrandingManager> branding_;
    std::unique_ptr<TAppConfig> config_;
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
    std::optional<rt::TScopedSeam<std::optional<setup::TMailClientAnswers>>> mailClients_;
    std::optional<rt::TScopedSeam<std::function<DWORD()>>> logicalDrives_;
    std::optional<rt::TScopedSeam<TDriveTypeHook>> driveType_;
    std::optional<rt::TScopedSeam<std::optional<setup::TToolbarAvailability>>> toolbarAvailability_;
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
};
