// Named kernel events that tell installer processes, and the desktop-search application, that an
// installer runs: the instance event (one installer of a branding at a time), the group event (one
// installer per product group, shared with older installers of the group) and the quit event every
// installer process holds while it lives. All are manual-reset, created non-signalled. Also the
// per-user Run value that starts the tray service at log-on.
#pragma once

#include <string>

inline constexpr unsigned kInstallerEventWaitMs = 15000;

// Creates or opens the event and keeps it (a kept one is closed first); true when it did not
// exist before.
bool CreateInstallerEvent(const std::string& Name);
// Whether this process created the kept instance event.
bool InstallerEventCreated();
// Sets the kept instance event.
void SignalInstallerEvent();
// False when no event is kept; otherwise whether it became signalled within the time.
bool WaitForInstallerEvent(unsigned Milliseconds);
// Whether an event of that name exists (it is opened and closed again).
bool InstallerEventExists(const std::string& Name);
// The instance event's name for this run: the branding's installer event, its upgrade variant
// for a removal started by a newer installer, "_Alternate" appended on request.
std::string GetInstallerInstanceEventName();
bool TakeInstallerInstanceEvent(unsigned WaitMs = kInstallerEventWaitMs);
// True when this process created the event. When another process had it, waits for it to be
// signalled (at most WaitMs) and gives up all the same.
bool TryCreateInstallerEvent(const std::string& Name, unsigned WaitMs = kInstallerEventWaitMs);

std::string GetBrandGroupEventName(const std::string& BrandingID);
// False when the group's event exists already; otherwise creates and keeps it.
bool TakeBrandGroupEvent(const std::string& BrandingID);
void ReleaseBrandGroupEvent();

// The tray launcher Run value for the service in the installation folder.
bool AddTrayLauncher(const std::string& InstallFolder);
void RemoveTrayLauncher();
// The Run value's name (branding text) and data.
std::string TrayLauncherValueName();
std::string TrayLauncherCommand(const std::string& InstallFolder);

// Process start and end: the quit event, then closing every kept event (freeing the names).
void InitInstallerEvents();
void DoneInstallerEvents();
