# Starting a program, opening a page or loading a library, in every folder whose code the elevated
# run runs (the installer's own subsystems, and the toolbar library, which it loads and calls in
# process): by the system's calls (a name bound by string included) and by the project's helpers
# that start, open or load what their caller names. A program or library from the run's own
# checked folder or below it passes the check of the run's own files first (HoldOwnProgram,
# HoldOwnLibrary); every page goes through OpenPage (foundation/system/pages.cpp), which opens an
# elevated run's page as the desktop's user or not at all.
door_what="starts a program, opens a page or loads a library"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs/installer)
door_pattern='
    \b(?: CreateProcess\w* | SHCreateProcess\w* | ShellExecute\w* | WinExec | LoadLibrary\w*
        | CoLoadLibrary | LoadModule | LoadPackagedLibrary | _w?spawn\w* | _w?exec[lv]p?e? | _w?popen
        | _wsystem | Dde(?:Connect|ClientTransaction)\w*
        | ShellStart | StartProgram | ExecuteWithExitCode | RunHiddenAndWait | StartInstalled
        | PrintFile | RegisterComServerExe | RegisterComServerDll | RunDllEntryPoint
        | LoadNamedLibrary | LoadSystemLibrary | LoadDllProcOnce | CallLibraryExport | BindExport
        | OpenPage | OpenUrl\w* | LaunchUrl\w* | OpenHelpUrl | OpenSetupUrl )\s*\(
  | (?: \bstd\s*::\s* | (?<![\w.>:]) (?:::\s*)? ) system\(
  | \b(?: TDynamicDLLProc | TResourceModule | CLSID_InternetExplorer\w* )\b
  | \bCoInternetExplorer\s*::\s*Create\b | \b(?i:0x)?0002DF01\b | "(?i:InternetExplorer\.Application)
  | " (?: CreateProcess | SHCreateProcess | ShellExecute | WinExec | LoadLibrary | CoLoadLibrary
        | LoadModule | LoadPackagedLibrary | _w?spawn | _w?exec[lv] | _w?popen | _?w?system ) \w* "
'
door_places=(
  # The installer's own acts.
  "installer/bootstrapper.cpp  TNexoraBootstrapper::Start  # starts the running program itself, by the path HoldOwnFiles checked"
  "installer/installerprogram.cpp  RunVersionCheck  # the version check's program, after OwnProgramPasses"
  "installer/jobs/uninstalltasks.cpp  DeleteUserData RunHiddenAndWait  # the service's /cleanup, after OwnProgramPasses"
  "installer/legacy/brandingdocumentation.cpp  RemoveOtherBranding ReactivateStandaloneToolbars RepairFileRegistrationByOtherBranding  # programs and a library named by records, held by HoldRecordedProgram"
  "installer/tools/installercommands.cpp  RegisterComServerExe TInstallerCommandCallDllProc::Execute TInstallerCommandRegisterDll::Execute TInstallerCommandUnregisterDll::Execute TInstallerCommandRegisterExe::Execute TInstallerCommandUnregisterExe::Execute TInstallerCommandExecute::Execute  # the installer commands' libraries and programs, each after OwnLibraryPasses or OwnProgramPasses"
  "installer/tools/installercommandsprocessor.h  RegisterComServerExe  # declares RegisterComServerExe, whose callers are listed here"
  "installer/tools/installercommontools_registration.cpp  StartSetupCleaner  # SetupCleaner.exe, after OwnProgramPasses"
  "installer/tools/installertools.h  ExecuteWithExitCode StartProgram PrintFile  # declares the helpers, whose callers are listed here"
  "installer/tools/installertools_processes.cpp  StartProgram ExecuteWithExitCode  # defines the helpers"
  "installer/tools/installertools_system.cpp  ShellExecuteVia StartInstalled StartMainApplication StartServiceApplication  # the application and the service after OwnProgramPasses"
  "installer/tools/installertools_system.cpp  PrintFile  # prints a text file the wizard wrote into the temporary folder"
  "installer/tools/nsisinstaller.cpp  TNSISInstaller::Start TNSISInstaller::RunFinalize TNSISInstaller::FinalizeInBackground  # the setup package, vouched for by VouchedPackagePath and held by HoldOwnPackage"
  "setup/firstrun/othereditions.cpp  UninstallOtherEdition  # another edition's uninstaller named by a record, held by HoldRecordedProgram"
  "setup/integration/firefoxconnectorinstall.cpp  RegisterFirefoxConnector  # the connector's bridge library, after HoldOwnLibrary"
  "setup/integration/integrationcalls.cpp  CallLibraryExport  # the rundll exports of the installation's libraries, after HoldOwnLibrary"
  "setup/integration/integrationcalls.cpp  RunIEToolbarExport RunFirefoxToolbarExport ActivateDeskbar  # through CallLibraryExport, which holds the library first"
  "setup/integration/integrationcalls.h  CallLibraryExport  # declares the helper, whose callers are listed here"
  "setup/integration/toolbarbridge.cpp  BindExport  # the toolbar library, after HoldOwnLibrary (CheckLibrary)"
  "setup/integration/toolbarbridge.cpp  BindComponentEngine  # through BindExport, after CheckLibrary"
  "setup/wizard/installpages.cpp  TInstallLicensePageFrm::PrintLicenseLnkClick  # the licence text the wizard wrote into the temporary folder, printed (PrintFile)"
  # System libraries, by name from System32 alone.
  "runtime/core/systemlibraries.cpp  LoadSystemLibrary  # defines the load from System32 alone (a name with a folder is refused)"
  "runtime/core/systemlibraries.h  LoadSystemLibrary  # declares it"
  "runtime/core/delayloadhook.cpp  LoadDelayedLibrary  # the delay-loaded system libraries, from System32 alone"
  "runtime/files/files.cpp  UniversalName  # mpr.dll from System32"
  "foundation/system/dllproc.cpp  LoadNamedLibrary LoadDllProcOnce TDynamicDLLProc  # defines the bindings by name: a name without a folder from System32 alone, a path as given"
  "foundation/system/dllproc.h  LoadDllProcOnce TDynamicDLLProc  # declares them"
  "foundation/system/sysinfo_security.cpp  CheckMembership GetCurrentUserSidString  # advapi32.dll from System32"
  "foundation/system/writeablehkcu.cpp  GetIEWriteableHKCU  # ieframe.dll from System32"
  "foundation/files/filetools_paths.cpp  ExpandLongPathName  # kernel32.dll from System32"
  "config/storages/gpostorage.cpp  TQPXCachedGPOConfigStorage::TQPXCachedGPOConfigStorage  # userenv.dll from System32"
  "mail/mapiapi.cpp  Bind  # mapi32.dll from System32 (the tests name a stand-in by path)"
  "network/transfer/urlmonbinding.cpp  Bind  # URLMON.DLL from System32"
  "ui/bitmaps/drawingtools_gradients.cpp  GradientFillProc  # msimg32.dll from System32"
  "ui/bitmaps/qpxbitmap.cpp  alphaBlendBinding  # msimg32.dll from System32"
  "ui/controls/enhbuttons.cpp  CommonControlsVersion  # comctl32.dll from System32 (or the system's side-by-side store)"
  "ui/controls/helpctrl.cpp  LoadHtmlHelp  # HHCtrl.OCX from System32"
  "toolbar/controls/session/sessionobserver.cpp  GetInternetSession  # urlmon.dll from System32"
  "toolbar/host/explorerband_procs.cpp  CommonControlsVersion  # comctl32.dll from System32 (or the system's side-by-side store)"
  # Other libraries.
  "config/storages/compoundfile.cpp  LoadLibraryLocked TQPXReadOnlyCompoundFileStorage::OpenFile  # the compound-file library beside the program, in the run's own folder, each library of which HoldOwnFiles checked"
  "ui/tablecontrol/celltagobjects.cpp  TResourceModule LoadTagPicture  # a table tag's resource file, loaded as data (LOAD_LIBRARY_AS_DATAFILE) for a picture: none of its code runs"
  "toolbar/host/librarystartup.cpp  CopyWinHelpHandCursor  # winhlp32.exe from the Windows folder, loaded as data (LOAD_LIBRARY_AS_DATAFILE) for its cursor"
  "toolbar/host/oldtoolbars.cpp  UninstallKLBarToolbar  # an old toolbar's library in the Windows folder's system or system32 folder, unregistered"
  "toolbar/host/oldtoolbars.cpp  RunOldUninstaller  # an old toolbar's uninstaller by its fixed path under the program files folder, held by HoldAdministratorsOnlyProgram"
  # The shell's programs and the helpers below them.
  "foundation/files/filetools.h  ShellExecuteAndWait ShellExecuteAndWaitMessages RunDllEntryPoint RegisterComServerDll  # declares the helpers, whose callers are listed here"
  "foundation/files/filetools_processes.cpp  ShellStart ShellExecuteAndWait ShellExecuteAndWaitMessages RunDllEntryPoint RegisterComServerDll  # defines the helpers"
  "toolbar/engine/providers/applicationactions.cpp  TApplicationActions::UninstallToolbar  # the toolbar's uninstall action in the browser: the uninstaller the branding names, in the branding's folder"
  # Pages: the door, and the page helpers, each of which opens through it.
  "foundation/system/pages.cpp  OpenPage ShellOpenPage ShellStartProgram OpenAsDesktopUser  # the door: an elevated run hands the page (or a browser's program) to the desktop's shell, so it opens as the desktop's user, or logs that it was not opened; another run opens it as the design says"
  "foundation/system/pages.cpp  ClassInternetExplorer CoInternetExplorer::Create  # the door's Internet Explorer automation server, which an elevated run refuses"
  "foundation/system/pages.h  OpenPage  # declares the door"
  "foundation/system/browser.h  TWebBrowser::OpenUrl TWebBrowserInternetExplorer::OpenUrl TWebBrowserNetscape::OpenUrl TWebBrowserOpera::OpenUrl TWebBrowserMozilla::OpenUrl TWebBrowserFirefox::OpenUrl TWebBrowserSafari::OpenUrl OpenUrl LaunchUrlWithDde LaunchUrlWithShell  # declares the page helpers, whose callers are listed here"
  "foundation/system/browser.cpp  OpenWithCommand TWebBrowserNetscape::OpenUrl TWebBrowserOpera::OpenUrl TWebBrowserMozilla::OpenUrl TWebBrowserFirefox::OpenUrl TWebBrowserSafari::OpenUrl  # a browser's own program with the page, through LaunchUrlWithShell or LaunchUrlWithDde"
  "foundation/system/browser_dde.cpp  TDdeClientConv::OpenLink TDdeClientConv::RequestData TDdeClientConv::ExecuteMacro OpenUrlOverDde  # a page through a running browser's DDE server, which an elevated run does not ask"
  "foundation/system/browser_dde.cpp  LaunchUrlWithDde LaunchUrlWithShell  # a browser's program with the page, through the door"
  "foundation/system/browser_ie.cpp  TWebBrowserInternetExplorer::NewWindow TWebBrowserInternetExplorer::OpenUrl OpenUrl  # Internet Explorer's automation server or the shell, through the door (an elevated run's page goes to the door's shell way)"
  "installer/installerprogram.cpp  CheckMsxml  # the parser's download page the branding names, through OpenUrl"
  "installer/uninstallflow.cpp  UninstallInteractive  # the survey page the branding names after a removal, through OpenUrl"
  "setup/integration/integrationcalls.cpp  OpenWelcomePage OpenSetupUrl  # the welcome or upgrade page the branding names after an install, through OpenUrl"
  "setup/integration/integrationcalls.h  OpenSetupUrl  # declares the helper, whose callers are listed here"
  "setup/wizard/installpages.cpp  TInstallLicensePageFrm::PrivacyStatementLnkClick TInstallErrorPageFrm::OnlineSupportHLClick  # the privacy statement and online support pages the branding names, at the user's click, through OpenSetupUrl"
  "network/errors/errorform.cpp  TBaseAppErrorFrm::ViewPrivacyLinkClick  # the privacy page, at the user's click, through OpenUrl"
  "ui/controls/helpctrl.cpp  OpenHelpUrl THelpCtrl::ShowHelp  # the help page or file, at the user's ask, through OpenUrl"
  "toolbar/controls/options/aboutbox.cpp  TAboutFrm3::LinkClicked  # the about box's link, at the user's click, through OpenUrl"
  "toolbar/engine/providers/applicationactions.cpp  TApplicationActions::OpenLink  # a toolbar link, at the user's click in the browser, through the toolbar's page helpers"
  "toolbar/host/iebandinstall.cpp  kInternetExplorerClass  # Internet Explorer's class, asked through the shell's window list for the browser windows open: none is started"
  "toolbar/host/installeroperations.cpp  OpenConfiguredPage  # the welcome and uninstallation pages the branding names, through OpenUrlInDefaultBrowser"
  "toolbar/lib/popups/popupblocker.cpp  CreatePopupBrowser  # the pop-up a page asked for, in a new window of the browser the toolbar runs in, through CoInternetExplorer::Create"
  "toolbar/lib/utilities.h  OpenUrlInNewIEWindow OpenUrlInDefaultBrowser OpenUrlInFirefox  # declares the toolbar's page helpers, whose callers are listed here"
  "toolbar/lib/utilities.cpp  OpenUrlInFirefox OpenUrlInNewIEWindow OpenUrlInDefaultBrowser  # the toolbar's page helpers: Firefox, a new Internet Explorer window or the shell, each through the door"
)
door_probes=(
  'CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);'
  'SHCreateProcessAsUserW(&info);'
  'ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOW);'
  'ShellExecuteExW(&info);'
  'WinExec(line, SW_HIDE);'
  'int code = system(line);'
  'std::system(line);'
  'HMODULE m = LoadLibraryExW(path.c_str(), nullptr, 0);'
  'HINSTANCE h = CoLoadLibrary(path, TRUE);'
  'auto f = GetProcAddress(kernel, "LoadLibraryW");'
  'auto f = GetProcAddress(crt, "system");'
  'ShellExecuteVia("open", exe, {}, SW_SHOWNORMAL);'
  'ShellExecuteAndWait(exe, "/x", SW_HIDE, "", 2);'
  'RunDllEntryPoint(library, "Entry", result, "");'
  'RegisterComServerDll(library, true);'
  'ExecuteWithExitCode(command, folder, SW_HIDE, 0);'
  'PrintFile(path);'
  'LoadDllProcOnce(path.c_str(), module, "Export", proc);'
  'TDynamicDLLProc proc(path, "Export");'
  'rt::LoadSystemLibrary(L"version.dll");'
  'CallLibraryExport(path, "Entry");'
  'OpenUrl(rt::Variant(url), false, false);'
  'OpenSetupUrl(url);'
  'OpenHelpUrl(url);'
  'OpenPage(url, TPageWay::Shell);'
  'LaunchUrlWithShell(url, command);'
  'toolbarlib::OpenUrlInDefaultBrowser(url);'
  'browser->OpenUrl(url, true);'
  'rt::ComPtr<IWebBrowser2> browser = CoInternetExplorer::Create();'
  'CLSIDFromProgID(L"InternetExplorer.Application", &classID);'
  'DdeConnect(instance, service, topic, nullptr);'
)
