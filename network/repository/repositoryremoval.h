// The removal of the content repository's update folder, by the installer when the user's data
// goes and by the toolbar library's own removal: our own folder, so its files go by the names its
// definitions list (each a name inside its folder), whatever their signatures say.
#pragma once

#include <functional>
#include <string>

// In each sub-folder of the update folder that keeps a definition file (a version, a half-deleted
// version, an update's staging folder): the files the definition lists, their sub-folders, the
// definition and the version's lock file. Then every sub-folder and the update folder, each once
// it is empty. What is in use goes at the next restart. Each path that could neither be deleted
// nor put off, and each that is put off, is logged. True when the update folder is gone or goes
// at the next restart (also when there was none). The definitions are read through MSXML: the
// calling thread has COM initialised.
bool DeleteRepositoryFolder(const std::wstring& updateFolder,
                            const std::wstring& definitionFileName,
                            const std::function<void(const std::string&)>& log);
