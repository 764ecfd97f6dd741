; The setup package of the sample branding's application. It installs the product: the installer
; (NexoraInstaller.exe, which the Add/Remove entry's repair and the first-run setup start), the
; toolbar library (Tessaro.dll) with its band container's module, the sample branding and the
; signed sample toolbar content; and the desktop-search stand-in's program (as the application and
; as its service) with its COM server. It speaks the installer's package protocol and is silent
; throughout:
;   /INSTFILES /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /D=<folder>    copies the files and
;                                                   itself as uninst.exe
;   /UNINSTFILES /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /D=<folder>  removes them again
;   /UPGRADE /UPGRADEPROGRESSHANDLE=<window> /UPGRADEMSGNUMBER=<n>       removes them from its own
;                                                   folder (run as the installed uninst.exe)
;   /FINALIZE                                       nothing to clean up
; Progress goes to the window as wParam 0 with 1..100, the end as wParam 1 with 0 (success) or
; the error code 2 (a file could not be written).
; Defines: OUTFILE, STANDINS (the stand-ins' folder), INSTALLER, TOOLBAR (the built program and
; library), BANDCONTAINER (the band container's module), BRANDING (the branding folder) and
; LIVECONTENT (the folder holding the signed LiveContent folder).
Unicode true
Target amd64-unicode
Name "Quillfen Desktop Search"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
InstallDir "$PROGRAMFILES64\Quillfen\Quillfen Desktop Search"

!include "FileFunc.nsh"

Var Handle
Var Number
Var Params

!macro Report WPARAM LPARAM
  StrCmp $Handle "" +2
    SendMessage $Handle $Number ${WPARAM} ${LPARAM}
!macroend

!macro RemoveFiles
  Delete "$INSTDIR\QuillfenSearch.exe"
  !insertmacro Report 0 30
  Delete "$INSTDIR\QuillfenSearchService.exe"
  !insertmacro Report 0 60
  Delete "$INSTDIR\NexoraApp.dll"
  ; The installer and the library may still be loaded by the run that removes them.
  Delete /REBOOTOK "$INSTDIR\Tessaro.dll"
  Delete "$INSTDIR\TessaroBand.dll"
  Delete /REBOOTOK "$INSTDIR\NexoraInstaller.exe"
  RMDir /r "$INSTDIR\Branding"
  RMDir /r "$INSTDIR\LiveContent"
  Delete /REBOOTOK "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"
  !insertmacro Report 0 100
  !insertmacro Report 1 0
!macroend

Section
  ${GetParameters} $Params
  StrCpy $Handle ""
  ClearErrors
  ${GetOptions} $Params "/FINALIZE" $0
  IfErrors 0 done
  ClearErrors
  ${GetOptions} $Params "/UPGRADE" $0
  IfErrors install_or_remove
    ${GetOptions} $Params "/UPGRADEPROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/UPGRADEMSGNUMBER=" $Number
    ; The installed uninstaller removes the folder it lives in.
    ${GetParent} "$EXEPATH" $INSTDIR
    !insertmacro RemoveFiles
    Goto done
install_or_remove:
  ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
  ${GetOptions} $Params "/MESSAGENUMBER=" $Number
  ClearErrors
  ${GetOptions} $Params "/UNINSTFILES" $0
  IfErrors install
    !insertmacro RemoveFiles
    Goto done
install:
  ClearErrors
  SetOutPath "$INSTDIR"
  File "/oname=QuillfenSearch.exe" "${STANDINS}/NexoraAppService.exe"
  !insertmacro Report 0 30
  File "/oname=QuillfenSearchService.exe" "${STANDINS}/NexoraAppService.exe"
  !insertmacro Report 0 60
  File "${STANDINS}/NexoraApp.dll"
  File "/oname=NexoraInstaller.exe" "${INSTALLER}"
  File "/oname=Tessaro.dll" "${TOOLBAR}"
  File "/oname=TessaroBand.dll" "${BANDCONTAINER}"
  File /r "${BRANDING}"
  File /r "${LIVECONTENT}/LiveContent"
  !insertmacro Report 0 80
  CopyFiles /SILENT "$EXEPATH" "$INSTDIR\uninst.exe"
  IfErrors failed
  !insertmacro Report 0 100
  !insertmacro Report 1 0
  Goto done
failed:
  !insertmacro Report 1 2
done:
SectionEnd
