# Starting a program or loading a library in the elevated program's folders: by the system's calls
# (a name bound by string included) and by the project's helpers that start or load. A program or
# library from the run's own checked folder or below it passes the check of the run's own files
# first (HoldOwnProgram, HoldOwnLibrary).
door_what="starts a program or loads a library"
door_dirs=(installer setup)
door_pattern='(?:\b(?:CreateProcess\w*|ShellExecute\w*|WinExec|LoadLibrary\w*|LoadModule|LoadPackagedLibrary|_w?spawn\w*|_w?exec[lv]p?e?|_w?popen|_wsystem|RunDllEntryPoint|RegisterComServerDll|RegisterComServerExe|ExecuteWithExitCode|StartProgram|ShellOpenQuietly|RunHiddenAndWait|LoadDllProcOnce|LoadSystemLibrary)\s*\(|\bTDynamicDLLProc\b|"(?:CreateProcess|ShellExecute|WinExec|LoadLibrary|LoadModule)\w*")'
door_places=(
  "installer/run/ownfiles.cpp  # the door: HoldOwnProgram and HoldOwnLibrary"
  "installer/bootstrapper.cpp  # starts the running program itself, by the path HoldOwnFiles checked"
  "installer/installerprogram.cpp  # the version check's program, after OwnProgramPasses"
  "installer/jobs/uninstalltasks.cpp  # the service's /cleanup, after OwnProgramPasses"
  "installer/legacy/brandingdocumentation.cpp  # programs and a library named by records, held by HoldRecordedProgram"
  "installer/tools/installercommands.cpp  # the installer commands' libraries and programs, each after OwnLibraryPasses or OwnProgramPasses"
  "installer/tools/installercommandsprocessor.h  # declares RegisterComServerExe, whose callers are listed here"
  "installer/tools/installercommontools_registration.cpp  # SetupCleaner.exe, after OwnProgramPasses"
  "installer/tools/installertools.h  # declares ExecuteWithExitCode and StartProgram, whose callers are listed here"
  "installer/tools/installertools_processes.cpp  # defines ExecuteWithExitCode and StartProgram"
  "installer/tools/installertools_system.cpp  # the application and the service after OwnProgramPasses; PrintFile prints a text file the wizard wrote into the temporary folder"
  "installer/tools/nsisinstaller.cpp  # the setup package, vouched for by VouchedPackagePath and held by HoldOwnPackage"
  "setup/firstrun/othereditions.cpp  # another edition's uninstaller named by a record, held by HoldRecordedProgram"
  "setup/integration/firefoxconnectorinstall.cpp  # the connector's bridge library, after HoldOwnLibrary"
  "setup/integration/integrationcalls.cpp  # the rundll exports of CallLibraryExport, after HoldOwnLibrary"
  "setup/integration/toolbarbridge.cpp  # the toolbar library, after HoldOwnLibrary (CheckLibrary)"
)
door_probes=(
  'CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);'
  'ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOW);'
  'ShellExecuteExW(&info);'
  'WinExec(line, SW_HIDE);'
  'HMODULE m = LoadLibraryExW(path.c_str(), nullptr, 0);'
  'auto f = GetProcAddress(kernel, "LoadLibraryW");'
  'ShellExecuteVia("open", exe, {}, SW_SHOWNORMAL);'
  'ShellExecuteAndWait(exe, "/x", SW_HIDE, "", 2);'
  'RunDllEntryPoint(library, "Entry", result, "");'
  'RegisterComServerDll(library, true);'
  'ExecuteWithExitCode(command, folder, SW_HIDE, 0);'
  'LoadDllProcOnce(path.c_str(), module, "Export", proc);'
  'TDynamicDLLProc proc(path, "Export");'
)
