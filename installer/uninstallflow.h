// The handler of the uninstall mode with its interactive and silent branches. A removal started
// by a newer installer (UPGRADE) runs silently, keeps the user's data and re-registers the files.
#pragma once

void UninstallApplication();
void UninstallInteractive();
void SilentUninstall();
