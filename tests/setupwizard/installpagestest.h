// The install and uninstall pages in the wizard: a fresh run record per test, the first-run setup
// pages played by scripted pages, the dialogs, URLs and shell calls caught by the seams.
#pragma once

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/tools/installertools.h"
#include "installer/jobs/installjobs.h"
#include "setup/folders/folderselection.h"
#include "setup/wizard/installfolderpage.h"
#include "setup/wizard/installpages.h"
#include "setup/integration/integrationcalls.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"
#include "tests/setupwizard/wizardtest.h"

#include <optional>

class InstallPagesTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // Tests set these seams freely; each is given back in TearDown.
        shellExecute_.emplace(SetShellExecuteHook, nullptr);
        diskSpace_.emplace(SetDiskFreeSpaceHook, nullptr);
        folderDialog_.emplace(SetFolderDialogHook, nullptr);
        version_.emplace(SetRunningWindowsVersionOverride, std::nullopt);
        // A configuration of the sample package made inside this test's registry redirection
        // (the process-wide one keeps the keys it opened first).
        config_ = std::make_unique<TAppConfig>(InstallerBranding().ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{&InstallerBranding(), config_.get()});
        FreshRun();
        FirstRunPageClasses() = {SetupPageClass<TPage<11>>(),           SetupPageClass<TPage<12>>(),
                                 SetupPageClass<TPage<13>>(),           SetupPageClass<TPage<14>>(),
                                 SetupPageClass<TPage<15>>(),           SetupPageClass<TPage<16>>(),
                                 SetupPageClass<TPage<17>>(),           SetupPageClass<TPage<18>>(),
                                 SetupPageClass<TInstallErrorPageFrm>()};
        urlOpener_.emplace(setup::SetUrlOpenerHook,
                           [this](const std::string& url) { urls.push_back(url); });
        SetInstallerErrorLevel(0);
    }
    void TearDown() override
    {
        urlOpener_.reset();
        shellExecute_.reset();
        diskSpace_.reset();
        folderDialog_.reset();
        version_.reset();
        FirstRunPageClasses() = savedPages_;
        WizardTest::TearDown();
        brandingSeam_.reset();
        config_.reset();
        InstallerInformation().WriteLogBesideProgram = false;
        FreeInstallerInformation();
        SetInstallerErrorLevel(0);
    }
    static void FreshRun()
    {
        InstallerInformation().WriteLogBesideProgram = false;
        FreeInstallerInformation();
    }
    static std::string TempFolder()
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        return temp;
    }
    void PreVista()
    {
        version_.emplace(SetRunningWindowsVersionOverride,
                         TRunningWindowsVersion{OSVersionWindowsXP, true});
    }
    // The install flow's pages, with the eight setup pages scripted (P11 .. P18).
    void InstallFlow()
    {
        Add<TInstallWelcomePageFrm>();
        Add<TInstallLicensePageFrm>();
        Add<TInstallFolderPageFrm>();
        Add<TInstallProgressPageFrm>();
        Add<TInstallFinishedPageFrm>();
        for (const TSetupPageClass page : SetupPages())
            AddWizardPage(*manager, page, false);
        Add<TInstallErrorPageFrm>(false);
        Add<TUninstallMVR1ErrorPageFrm>(false);
    }
    static std::array<TSetupPageClass, 8> SetupPages()
    {
        return FirstRunPageClasses().SetupPages();
    }
    // The enabled flags of the eight setup pages as "01..." in wizard order.
    std::string SetupPageFlags() const
    {
        std::string flags;
        for (const TSetupPageClass page : SetupPages())
            flags += manager->IsPageEnabled(page) ? '1' : '0';
        return flags;
    }
    template <class T> bool Enabled() const { return manager->IsPageEnabled(SetupPageClass<T>()); }
    template <class T> T* PageOf() const
    {
        return dynamic_cast<T*>(wizard->PageInstances()->GetPageByClass(SetupPageClass<T>()));
    }
    template <class T> bool Showing() const
    {
        return dynamic_cast<T*>(wizard->CurrentPage) != nullptr;
    }

    std::vector<std::string> urls;

private:
    std::unique_ptr<TAppConfig> config_;
    TFirstRunPageClasses savedPages_ = FirstRunPageClasses();

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
    std::optional<rt::TScopedSeam<std::function<void(const std::string& url)>>> urlOpener_;
    std::optional<rt::TScopedSeam<TShellExecuteHook>> shellExecute_;
    std::optional<rt::TScopedSeam<TDiskFreeSpaceHook>> diskSpace_;
    std::optional<rt::TScopedSeam<TFolderDialogHook>> folderDialog_;
    std::optional<rt::TScopedSeam<std::optional<TRunningWindowsVersion>>> version_;
};
