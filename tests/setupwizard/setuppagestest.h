// The first-run configuration pages in the wizard: the sample branding's configuration in a
// redirected registry, the stand-in application registered for the suite, a fresh run record per
// test, and the folders, e-mail-folders and error pages played by scripted pages (P4, P5, P9).
#pragma once

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/sysinfo.h"
#include "installer/legacy/brandingdocumenter.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/tools/installertools.h"
#include "setup/integration/integrationcalls.h"
#include "setup/firstrun/setupdefaults.h"
#include "setup/firstrun/firsttimesetupjobs.h"
#include "setup/wizard/setuppages.h"
#include "runtime/core/handles.h"
#include "config/brandingconfig.h"
#include "tests/brandingpackage.h"
#include "runtime/core/seam.h"
#include "tests/setup/standinsuite.h"
#include "tests/setupwizard/wizardtest.h"

#include <fstream>
#include <optional>
#include <sstream>

class SetupPagesFixture : public TStandInSuite<WizardTest> {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // Tests set these seams freely; each is given back in TearDown.
        toolbarAvailability_.emplace(setup::SetToolbarAvailabilityOverride, std::nullopt);
        version_.emplace(SetRunningWindowsVersionOverride, std::nullopt);
        uac_.emplace(SetUACEnabledOverride, std::nullopt);
        administrator_.emplace(SetUserAdministratorOverride, std::nullopt);
        ASSERT_TRUE(StandInReady(control_));
        UseConfig(&InstallerBranding());
        FreshRun();
        SetupPageLinks().Folders = SetupPageClass<TPage<4>>();
        SetupPageLinks().Emails = SetupPageClass<TPage<5>>();
        SetupPageLinks().ErrorPage = SetupPageClass<TPage<9>>();
        Browsers(true);
        SetInstallerErrorLevel(0);
    }
    void TearDown() override
    {
        toolbarAvailability_.reset();
        version_.reset();
        uac_.reset();
        administrator_.reset();
        SetupPageLinks() = savedLinks_;
        WizardTest::TearDown();
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        FreshRun();
        SetInstallerErrorLevel(0);
    }
    static void FreshRun()
    {
        InstallerInformation().WriteLogBesideProgram = false;
        FreeInstallerInformation();
    }
    // A configuration of the package made inside this test's registry redirection.
    void UseConfig(TBrandingManager* branding)
    {
        config_ = std::make_unique<TAppConfig>(branding->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding, config_.get()});
    }
    // A copy of the sample package's settings files with one setting of one file changed.
    void UseBrandingWithSetting(const std::string& file, const std::string& name,
                                const std::string& value)
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        const std::string folder =
            std::string(temp) + "nexora-setuppages-" + std::to_string(GetCurrentProcessId());
        TBrandingFiles files;
        for (const char* file : {"ApplicationCore.ini", "Config.ini", "DynamicButtons.ini",
                                 "InstallerConfig.ini", "ResourceStrings.txt"}) {
            std::ifstream in(ProgramFolder() + "Branding\\" + file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            files[file] = bytes.str();
        }
        std::string& installer = files[file];
        const size_t at = installer.find(name + "=");
        ASSERT_NE(at, std::string::npos);
        installer.replace(at, installer.find('\n', at) - at, name + "=\"" + value + "\"\r");
        WriteBrandingFolder(folder, files);
        branding_ = TBrandingManager::CreateForBuild(folder, "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded());
        UseConfig(branding_.get());
    }
    static std::string ProgramFolder()
    {
        char program[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        std::string path = program;
        return path.substr(0, path.find_last_of('\\') + 1);
    }
    void Browsers(bool available)
    {
        toolbarAvailability_.emplace(
            setup::SetToolbarAvailabilityOverride,
            setup::TToolbarAvailability{available, false, available ? 0x60000u : 0u});
    }
    // The setup flow's pages for a user without a configuration.
    void SetupFlow()
    {
        Add<TSetupInstallTypePageFrm>();
        Add<TSetupIndexingSettingsPageFrm>();
        Add<TSetupInitialOperationsPageFrm>();
        Add<TPage<4>>();
        Add<TPage<5>>();
        Add<TSetupIntegrationSettingsPageFrm>();
        Add<TSetupApplicationSetupFrm>();
        Add<TSetupFinishedPageFrm>();
        Add<TPage<9>>(false);
    }
    // Enabled flags in wizard order: install type, indexing, initial operations, folders, e-mail
    // folders, integration, application setup, finished, error.
    std::string Flags() const
    {
        std::string flags;
        for (bool enabled : manager->PageEnabled)
            flags += enabled ? '1' : '0';
        return flags;
    }
    template <class T> std::unique_ptr<T> Make()
    {
        return std::make_unique<T>(nullptr, manager.get());
    }
    static TInstallerInformation& Run() { return InstallerInformation(); }
    std::unique_ptr<TBrandingManager> branding_;
    std::unique_ptr<TAppConfig> config_;
    TSetupPageLinks savedLinks_ = SetupPageLinks();
    nexoraapp::TNexoraAppControl control_{StandInPath()};

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
    std::optional<rt::TScopedSeam<std::optional<setup::TToolbarAvailability>>> toolbarAvailability_;
    std::optional<rt::TScopedSeam<std::optional<TRunningWindowsVersion>>> version_;
    std::optional<rt::TScopedSeam<std::optional<bool>>> uac_;
    std::optional<rt::TScopedSeam<std::optional<bool>>> administrator_;
};
