; A minimal amd64 package: extracts one file into the folder given with /D=.
Unicode true
Target amd64-unicode
Name "Extract one"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
InstallDir "$TEMP\extract-one"

Section
  SetOutPath "$INSTDIR"
  File "/oname=payload.txt" "${PAYLOAD}"
SectionEnd
