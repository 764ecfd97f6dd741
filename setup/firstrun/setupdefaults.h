// The starting state of the setup's options: which source groups are offered (files, e-mail and
// contacts, the two browser groups), whether the browser toolbar is offered, and which
// integration settings go back to their defaults. For a user who ran the application before, the
// options show what the application is configured with now.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// Whether the application indexes anything of a source group (1 files, 2 and 3 browser history
// and favourites, 4 e-mail, 5 contacts): a source that is not excluded and whose category is one
// of Categories (group 1, comma-separated, any letter case) or exactly a plug-in's source id of
// the group (the other groups). A group without plug-ins answers False.
bool IsSourceGroupEnabled(int32_t Group, const std::string& Categories = std::string());

// Any mail client with mail: Outlook, the folder-store client (with or without the address
// book), Thunderbird, Eudora, or an available Windows Mail source.
bool IsAnyMailClientAvailable();
bool IsWindowsMailSourceAvailable();

// The options' starting values; a new user (no existing configuration) gets NewUserValue, except
// that the mail group needs a mail client in any case.
bool IsMailGroupSelected(bool NewUserValue = true);
bool IsBrowserGroup2Selected(bool NewUserValue = true);
bool IsBrowserGroup3Selected(bool NewUserValue = true);
bool IsFileGroupSelected(bool NewUserValue = true);

// Unless Keep: the sources of every plug-in of the group, or of every file category, go.
void ClearGroupSources(bool Keep, int32_t Group);
void ClearFileCategorySources(bool Keep);
// The deskband, toolbar, service start and Windows Search values return to their defaults.
void ResetIntegrationSettings();

// A typical configuration from scratch: the file, mail and contact sources go, every option is
// computed as for a new user, the integration settings are reset and the toolbar is offered when
// a browser can take it and neither policy nor the branding says no.
void PrepareSetupOptions();

} // namespace setup
