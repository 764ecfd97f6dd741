# A name the run makes by number: a file or folder made new under a wanted name or, when that
# create fails for any cause, under the next numbered one, a name counting as free only when its
# create succeeded. The door is MakeNumberedName (foundation/files/filetools_tempnames.cpp); a
# name read as free and made afterwards (GetUniqueFileName, GetUniqueFolderName) or numbered by
# the system or the C library stands only where listed here.
door_what="makes a name by number"
door_dirs=(runtime forms foundation config installer network ui mail setup toolbar programs)
door_pattern='\b(?:GetUniqueFileName|GetUniqueFolderName|CreateUniqueTempFile|CreateTempFileName|CreateOwnUniqueFolder|GetTempFileName[AW]?|_w?tempnam|_?w?tmpnam(?:_s)?|_?w?mktemp(?:_s)?|mkstemps?|mkdtemp|tmpfile(?:_s)?)\s*\('
door_places=(
  "foundation/files/filetools_tempnames.cpp  # the door (MakeNumberedName) and the helpers made on it; GetUniqueFileName is the look the design names, used by no maker"
  "foundation/files/filetools.h  # the door's and the helpers' declarations"
  "config/tempfilesclerk.cpp  # CreateUniqueTempFile: made through the door"
  "toolbar/lib/xmltools.cpp  # CreateUniqueTempFile: made through the door"
  "toolbar/host/firefoxcontainer.cpp  # CreateOwnUniqueFolder: made through the door"
  "setup/integration/firefoxconnector.cpp  # CreateOwnUniqueFolder: made through the door"
  "setup/integration/firefoxconnectorinstall.cpp  # CreateOwnUniqueFolder: made through the door"
  "toolbar/engine/namedvalues/valuechannel.cpp  # CreateTempFileName: the system's numbering, which makes the file itself (a name is free only when made) and answers failure, which the caller reports; the peer expects its name's shape"
  "toolbar/engine/runtimecontrols/kvocontrols.cpp  # GetTempFileNameW: the system's numbering reserves the number (it makes that file itself); the file used beside it is made through the door"
  "network/repository/repositoryfiles.cpp  # GetTempFileNameW: the system's numbering, which makes the file itself and answers failure, which the caller handles"
  "installer/tools/installercommontools_typelibs.cpp  # GetTempFileNameA: the system's numbering, which makes the file itself and answers failure, which the caller handles"
  "network/errors/errormanager.cpp  # MakeErrorLogFileName: the name the error form offers for the save the user asks for, written then as the user's save (the silent error log is made through the door)"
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
)
