// What the library's installer exports run: the rundll-form operations (band, explorer bar,
// Firefox container), the named operations of outside setups (ExecuteInstallerOperation) and the
// campaign id from a setup's command line. Every function catches everything; operations that use
// the branding release the branding manager before they return. Each operation initialises COM
// for the calling thread for itself and gives it back when it returns (the repository's
// definitions are read through MSXML; the library is called from whatever thread its caller has,
// with or without COM).
#pragma once

#include <windows.h>

#include <span>
#include <string>

namespace toolbarhost {

// The rundll-form operations.
HRESULT InstallIEToolbarOperation();
HRESULT UninstallIEToolbarOperation();
HRESULT ShowIEToolbarOperation();
HRESULT HideIEToolbarOperation();
HRESULT InstallIEExplorerBarOperation();
HRESULT UninstallIEExplorerBarOperation(); // always S_OK
HRESULT InstallFirefoxToolbarOperation();
HRESULT UninstallFirefoxToolbarOperation();
// The container in the folder "FirefoxContainer" beside the library: S_OK, or E_FAIL on any
// failure.
HRESULT ExtractFirefoxToolbarOperation();
HRESULT DeleteFirefoxToolbarOperation();

// The named operation (any letter case): S_OK for nil or "", E_FAIL for an unknown name, else the
// operation's result.
HRESULT ExecuteInstallerOperation(const char* name);

// "/cid=<id>" tokens set the campaign id of the global usage-report settings; other tokens are
// ignored. S_FALSE for a nil or empty text, else S_OK.
HRESULT HandleCommandLineParameters(const char* commandLine);

// The answer of the installation steps: S_OK when any step succeeded, else the first step's
// failure (S_OK for none). Exposed for the tests.
HRESULT CombineInstallationResults(std::span<const HRESULT> results);

// Pages named by the repository are opened only when they are web addresses (http or https); the
// file could name a program otherwise. Exposed for the tests.
bool IsWebPageAddress(const std::string& url);

} // namespace toolbarhost
