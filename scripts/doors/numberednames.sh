# A name the run makes by number: a file or folder made new under a wanted name or, when that
# create fails for any cause, under the next numbered one, a name counting as free only when its
# create succeeded. The door is MakeNumberedName (foundation/files/filetools_tempnames.cpp); a
# name read as free and made afterwards (GetUniqueFileName, GetUniqueFolderName) or numbered by
# the system or the C library stands only where listed here.
door_what="makes a name by number"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs)
door_pattern='
    \b(?: GetUniqueFileName | GetUniqueFolderName | CreateUniqueTempFile | CreateTempFileName
        | CreateOwnUniqueFolder | GetTempFileName[AW]? | _w?tempnam | _?w?tmpnam(?:_s)?
        | _?w?mktemp(?:_s)? | mkstemps? | mkdtemp | tmpfile(?:_s)? )\s*\(
  | " (?: GetTempFileName[AW]? | _w?tempnam | _?w?tmpnam(?:_s)? | _?w?mktemp(?:_s)? | mkstemps?
        | mkdtemp | tmpfile(?:_s)? ) "
'
door_places=(
  "foundation/files/filetools_tempnames.cpp  CreateUniqueTempFile CreateOwnUniqueFolder  # made through the door, MakeNumberedName, which stands in this file"
  "foundation/files/filetools_tempnames.cpp  GetUniqueFileName GetUniqueFolderName  # the look the design names (a name read as free), used by no maker"
  "foundation/files/filetools_tempnames.cpp  CreateTempFileName  # GetTempFileNameA: the system's numbering, which makes the file itself (a name is free only when made) and answers failure"
  "foundation/files/filetools.h  CreateTempFileName CreateUniqueTempFile GetUniqueFileName GetUniqueFolderName CreateOwnUniqueFolder  # the helpers' declarations"
  "config/tempfilesclerk.cpp  TTempFilesClerk::CreateTempFile  # CreateUniqueTempFile: made through the door"
  "toolbar/lib/xmltools.cpp  TTemporaryFile::TTemporaryFile  # CreateUniqueTempFile: made through the door"
  "toolbar/host/firefoxcontainer.cpp  CustomiseFirefoxContainer ExtractFirefoxContainer  # CreateOwnUniqueFolder: made through the door"
  "setup/integration/firefoxconnector.cpp  RebrandJar  # CreateOwnUniqueFolder: made through the door"
  "setup/integration/firefoxconnectorinstall.cpp  InstallOrUpgradeConnector  # CreateOwnUniqueFolder: made through the door"
  "toolbar/engine/namedvalues/valuechannel.cpp  TValuesCommunicationManager::EnsureChannel  # CreateTempFileName: the system's numbering, which makes the file itself (a name is free only when made) and answers failure, which the caller reports; the peer expects its name's shape"
  "toolbar/engine/runtimecontrols/kvocontrols.cpp  TStreamTempFiles::WriteStream  # GetTempFileNameW: the system's numbering reserves the number (it makes that file itself); the file used beside it is made through the door"
  "network/repository/repositoryfiles.cpp  CopyStreamToTempFile  # GetTempFileNameW: the system's numbering, which makes the file itself and answers failure, which the caller handles"
  "installer/tools/installercommontools_typelibs.cpp  ExtractTypeLibraryFile  # GetTempFileNameA: the system's numbering, which makes the file itself and answers failure, which the caller handles"
  "network/errors/errormanager.cpp  MakeErrorLogFileName  # GetUniqueFileName: the name the error form offers for the save the user asks for, written then as the user's save (the silent error log is made through the door)"
)
door_probes=(
  'std::string n = GetUniqueFileName(folder + "x.log");'
  'std::wstring n = GetUniqueFolderName(base + L"Temp");'
  'CreateUniqueTempFile("ab", ".tmp");'
  'CreateTempFileName("nx");'
  'CreateOwnUniqueFolder(temp + "Staging", &held);'
  'GetTempFileNameW(folder, L"pre", 0, name);'
  'GetTempFileNameA(folder, "pre", 0, name);'
  'char* n = _tempnam(dir, "pre");'
  'wchar_t* w = _wtempnam(dir, L"pre");'
  'tmpnam(buffer);'
  '_mktemp_s(buffer, size);'
  'int fd = mkstemp(buffer);'
  'FILE* f = tmpfile();'
  'auto make = GetProcAddress(kernel, "GetTempFileNameW");'
)
