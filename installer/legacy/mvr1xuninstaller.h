// Removal of a 1.x installation. The current setup package knows how to remove its predecessors:
// it is started with "/UNINSTALLMVR1=" and the identifier of the 1.x branding and reports like
// every package (progress, success, failure with a legacy error code).
#pragma once

#include "installer/legacy/mvr1xbrandings.h"
#include "installer/tools/nsisinstaller.h"

#include <functional>
#include <memory>
#include <string>

inline constexpr UINT kLegacyUninstallMessage = 32770;

class TNSISMVR1xUninstaller : public TNSISInstaller {
public:
    // "/PROGRESSHANDLE=<window> /MESSAGENUMBER=32770 /UNINSTALLMVR1="<id>"", then " /REMOVEALL"
    // and " /DELETEGLOBALSETTINGS" as asked. Whether the package started.
    bool Run(const std::string& BrandingID, bool RemoveAll, bool DeleteGlobalSettings);
};

// One removal run: starts the package, waits for it while the thread's messages flow, and
// keeps the outcome.
class TMVR1xUninstaller {
public:
    explicit TMVR1xUninstaller(const std::string& UninstallerPath);

    bool Execute(const TMVR1xBrandingInformation& Info, bool RemoveAll, bool DeleteGlobalSettings);

    bool Succeeded() const { return succeeded_; }
    int ErrorCode() const { return errorCode_; }

    std::function<void(int ErrorCode)> OnFailed;
    std::function<void()> OnSucceeded;
    std::function<void(int Percent)> OnProgress;

private:
    std::string path_;
    std::string folder_;
    TMVR1xBrandingInformation info_;
    bool succeeded_ = false;
    int errorCode_ = 0;
};

// Removes the 1.x installation with the package at UninstallerPath; on failure ErrorCode is the
// package's legacy error code (0 when it gave none).
bool RemoveLegacyBranding(const TMVR1xBrandingInformation& Info, const std::string& UninstallerPath,
                          bool RemoveAll, int& ErrorCode, bool DeleteGlobalSettings);
// Asks (or, silent, follows the switches) and removes another branding's 1.x installation.
bool RemoveOtherLegacyBranding(const TMVR1xBrandingInformation& Info);
