#include "network/errors/errorreporting.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/errorlogfiles.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "network/errors/errordialogs.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

bool IsErrorReportingEnabled()
{
    if (!IsWindowsVersionAtLeast(OSVersionWindowsXP))
        return false;
    bool enabled = false;
    if (TBrandingManager* branding = GetBrandingManager();
        branding != nullptr && branding->ApplicationCore() != nullptr)
        enabled = branding->ApplicationCore()->EnableErrorHandling();
    return enabled || GetAppConfig()->UserConfig().EnableErrorReportSaveToDiskMode();
}

void AttachErrorLogFiles(TBaseAppErrorManager&, rt::TStrings& lines)
{
    if (!IsErrorReportingEnabled())
        return;
    rt::TStringList files;
    if (!ListErrorLogFiles(files))
        return;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string fileName = files.Strings(i);
        if (GetFileAttributesA(fileName.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        rt::TStringList content;
        try {
            content.LoadFromFile(fileName);
        } catch (const std::exception&) {
            continue;
        }
        const size_t slash = fileName.find_last_of('\\');
        lines.Add(rt::Format("Error Log File (%0:s)\r\n-------------------------------------------",
                             {slash == std::string::npos ? fileName : fileName.substr(slash + 1)}));
        lines.AddStrings(content);
        lines.Add("-------------------------------------------\r\n\r\n");
    }
}

void DeleteErrorLogFilesOnClose(TBaseAppErrorManager&)
{
    if (IsErrorReportingEnabled())
        DeleteErrorLogFiles();
}

void SetUpErrorReporting()
{
    if (!IsBrandingLoaded() || !IsErrorReportingEnabled())
        return;
    TBrandingManager& branding = *GetBrandingManager();
    TAppUserConfigSection& user = GetAppConfig()->UserConfig();
    TBaseAppErrorManager& manager = GetErrorManager();
    GetExceptionTracer().Install();
    manager.OnAddReportLines = AttachErrorLogFiles;
    manager.OnFormClosing = DeleteErrorLogFilesOnClose;

    manager.SetProductFile(GetProgramFileNameLong(true));

    manager.SaveToDiskMode = user.EnableErrorReportSaveToDiskMode() ? 1 : 0;
    manager.ShowErrorForm = branding.ApplicationCore()->EnableErrorFormDisplay();
    manager.ShowSimpleMessage = branding.ApplicationCore()->DisplaySimpleErrorMessage();
    const std::string userPath = user.ErrorReportSaveToDiskPath();
    manager.SavePath =
        !userPath.empty()
            ? userPath
            : ExpandFolderVariables(branding.ApplicationCore()->NexoraErrorLogFolder());
    if (!manager.SavePath.empty() &&
        GetFileAttributesA(manager.SavePath.c_str()) == INVALID_FILE_ATTRIBUTES)
        try {
            (void)rt::ForceDirectories(manager.SavePath);
        } catch (const std::exception&) {
            // A folder that cannot be made only costs the silent error logs.
        }

    if (const std::string privacy = branding.GetResourceString("ErrorReportPrivacy_Url");
        !privacy.empty())
        SetPrivacyUrl(privacy);
    if (const std::string report = branding.GetResourceString("ErrorReport_Url"); !report.empty())
        SetReportUrl(report);
}
