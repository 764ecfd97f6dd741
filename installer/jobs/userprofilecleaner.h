// Removes what a replaced 1.x installation left in the user's profile: the index files, logs and
// operations file in the folder the profile key names, then the key itself. Files the user put
// there, and folders that still hold them, stay.
#pragma once

#include <string>

// UserKey is a key below HKEY_CURRENT_USER; it is deleted only when it lies below "SOFTWARE\".
void DeleteUserProfileData(const std::string& UserKey);
