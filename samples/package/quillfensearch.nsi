; The setup package of the sample branding's application. It installs the product: the installer
; (NexoraInstaller.exe, which the Add/Remove entry's repair and the first-run setup start), the
; toolbar library (Tessaro.dll) with its band container's module, the sample branding and the
; signed sample toolbar content; and the desktop-search stand-in's program (as the application and
; as its service) with its COM server. It never shows a window of its own.
;
; The doors a user opens (no switch of the installer's package protocol given):
;   QuillfenSearchSetup.exe [switches]   unpacks NexoraInstaller.exe, the Branding folder and a
;       copy of itself into a temporary folder of its own, runs
;       NexoraInstaller.exe /BOOTSTRAP /INSTALL /INSTALLERPATH=<the copy> /SPACEREQUIRED=<KB>
;       [switches], waits, removes the temporary folder and ends with the installer's exit code.
;   uninst.exe [switches] (as installed; /S, /KEEPPROFILE)   runs the installed
;       NexoraInstaller.exe /BOOTSTRAP /UNINSTALL /UNINSTALLERPATH=<itself> [switches], waits and
;       ends with its exit code.
; The installer's package protocol:
;   /INSTFILES /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /D=<folder>    writes the
;                                                   installation's marker, copies the files and
;                                                   itself as uninst.exe
;   /UNINSTFILES /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /D=<folder>  removes them again (a
;                                                   file a running program holds stays for now)
;   /UPGRADE /UPGRADEPROGRESSHANDLE=<window> /UPGRADEMSGNUMBER=<n>       removes them from its own
;                                                   folder (only as the installed uninst.exe)
;   /FINALIZE                                       in the temporary folder the package unpacked
;                                                   into: removes what it unpacked there once the
;                                                   installer has ended; elsewhere nothing
;   /FINALIZE /D=<folder>                           once the removal's programs have ended:
;                                                   removes the package's files they kept and
;                                                   uninst.exe, and the folder when it is empty;
;                                                   what is still held goes at the next restart,
;                                                   and the folder with it, which the removal's
;                                                   log then says
; The removals (/UNINSTFILES, /UPGRADE, /FINALIZE /D=) act only on an installation: a folder
; holding the marker its install wrote (uninst.ini); elsewhere they end with code 1 and
; touch nothing. They delete exactly the files of the package's file list (the build writes it
; as an include, the same list the install's File commands come from) and then each of the
; package's folders that is empty: a file the package did not put there stays, with its folder.
;   /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /UNINSTALLMVR1=<id>      the sample has no earlier
;                                                   generation to remove: fails with code 1
; Progress goes to the window as wParam 0 with 1..100, the end as wParam 1 with 0 (success),
; the error code 1 (no installation of this package there, or no folder named) or 2 (a file
; could not be written). A run that fails ends with that code as its exit code too. Without a
; temporary folder of its own (GetTempFileName fails), or when the removal's clean-up cannot be
; started, the package ends with exit code 1 and writes nothing.
; Defines: OUTFILE, PACKAGEFILES (the include the build writes from the package's file list:
; the groups Product, Installer, Branding and LiveContent).
Unicode true
Target amd64-unicode
Name "Quillfen Desktop Search"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
; No folder of its own: the protocol's runs name theirs with "/D=", and only they.
InstallDir ""

!include "FileFunc.nsh"
!include "${PACKAGEFILES}"

; Marks a temporary folder the package unpacked into; its key Removing names an installation
; folder whose removal a copy of the package finishes from there.
!define MARKER "QuillfenSearchSetup.ini"
; Marks an installation folder this package installed into: written before its first file, it
; goes with the last one.
!define INSTALLED_MARKER "uninst.ini"
!define PRODUCT_ID "QuillfenSearch"
; The installer's log in the installation folder, where the removal says what waits for the
; next restart.
!define INSTALLER_LOG "NexoraInstaller.log"
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
; The longest waits for programs that still hold the package's files, in 200 ms steps.
!define WAIT_INSTALLER_STEPS 25
!define WAIT_REMOVAL_STEPS 300
!define WAIT_TEMPORARY_STEPS 200

Var Handle
Var Number
Var Params
; The count of files done for the progress.
Var Done
; "1" while a file that cannot be deleted now is put off to the next restart.
Var AtRestart

!macro Report WPARAM LPARAM
  StrCmp $Handle "" +2
    SendMessage $Handle $Number ${WPARAM} ${LPARAM}
!macroend

; Whether the parameters hold the switch as a whole word (any case): "1" or "0". ${GetOptions}
; matches beginnings, and so would take /SILENT for /S.
!macro HasSwitch NAME RESULT
  Push "${NAME}"
  Call HasSwitch
  Pop ${RESULT}
!macroend

Function HasSwitch
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $1 $Params
next_token:
  StrCpy $3 $1 1
  StrCmp $3 " " 0 +3
    StrCpy $1 $1 "" 1
    Goto next_token
  StrCmp $1 "" not_found
  StrCpy $2 ""
  StrCpy $4 0
in_token:
  StrCpy $3 $1 1
  StrCmp $3 "" token_end
  StrCpy $1 $1 "" 1
  StrCmp $3 '"' 0 not_quote
    IntOp $4 1 - $4
    Goto in_token
not_quote:
  IntCmp $4 1 take
  StrCmp $3 " " token_end
take:
  StrCpy $2 "$2$3"
  Goto in_token
token_end:
  StrCmp $2 $0 0 next_token
  StrCpy $0 1
  Goto done
not_found:
  StrCpy $0 0
done:
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folder without a trailing backslash.
!macro TrimFolder VAR
  StrCpy $R0 ${VAR} "" -1
  StrCmp $R0 "\" 0 +2
    StrCpy ${VAR} ${VAR} -1
!macroend

; A new empty folder below the temporary folder, in $R1; the error flag set when there is none
; (GetTempFileName failed or gave a name that cannot be made: never a folder elsewhere).
Function MakeTemporaryFolder
  ClearErrors
  GetTempFileName $R1
  StrCmp $R1 "" failed
  IfFileExists $R1 0 failed
  Delete $R1
  ClearErrors
  CreateDirectory $R1
  IfErrors failed
  IfFileExists "$R1\*.*" 0 failed
  Return
failed:
  StrCpy $R1 ""
  SetErrors
FunctionEnd

; Progress of a run over the file list: PERCENT at its end (sent only when it changes).
!macro Progress PERCENT
  IntOp $Done $Done + 1
  IntOp $9 $Done * ${PERCENT}
  IntOp $9 $9 / ${PACKAGE_FILE_COUNT}
  StrCmp $9 $8 +4
    StrCpy $8 $9
    !insertmacro Report 0 $9
!macroend

; The file list's actions on one file (FOLDER "" or "\<below $INSTDIR>") and one folder. Files are
; placed through $INSTDIR, so that archive tools list them by their names in the installation.
!macro PlaceFile FOLDER NAME SOURCE
  SetOutPath "$INSTDIR${FOLDER}"
  File "/oname=${NAME}" "${SOURCE}"
  !insertmacro Progress 80
!macroend
!macro DeleteFile FOLDER NAME SOURCE
  StrCmp $AtRestart 1 0 +5
    Delete /REBOOTOK "$INSTDIR${FOLDER}\${NAME}"
    Push "$INSTDIR${FOLDER}\${NAME}"
    Call LogIfPutOff
    Goto +2
  Delete "$INSTDIR${FOLDER}\${NAME}"
  !insertmacro Progress 90
!macroend
; A folder that still holds a file put off to the next restart goes with it.
!macro RemoveFolder FOLDER
  IfRebootFlag 0 +3
    RMDir /REBOOTOK "$INSTDIR${FOLDER}"
    Goto +2
  RMDir "$INSTDIR${FOLDER}"
!macroend

; Deletes the package's files from $INSTDIR, then each of its folders that is empty: a file the
; package did not put there stays, with its folder. A file a running program holds stays, or,
; with $AtRestart "1", goes at the next restart.
Function DeletePackageFiles
  StrCpy $Done 0
  StrCpy $8 ""
  !insertmacro PackageFiles DeleteFile
  !insertmacro PackageFolders RemoveFolder
FunctionEnd

; Appends the text on the stack to the removal's log in the installer's form ("hh:nn:ss AM/PM:
; <text>"): what the removal leaves to the next restart is said where it said the rest.
Function LogLine
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ${GetTime} "" "L" $1 $2 $3 $4 $5 $6 $7
  ; A leading zero would make the number octal.
  StrCpy $2 $5 1
  StrCmp $2 "0" 0 +2
    StrCpy $5 $5 "" 1
  StrCpy $3 "AM"
  IntCmp $5 12 0 +2 0
    StrCpy $3 "PM"
  IntOp $5 $5 % 12
  IntCmp $5 0 0 +2 +2
    StrCpy $5 12
  IntCmp $5 10 +2 0 +2
    StrCpy $5 "0$5"
  ClearErrors
  FileOpen $1 "$INSTDIR\${INSTALLER_LOG}" a
  IfErrors done
  FileSeek $1 0 END
  FileWrite $1 "$5:$6:$7 $3: $0$\r$\n"
  FileClose $1
done:
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The file on the stack, when it is still there after its deletion was put off to the restart,
; goes into the log.
Function LogIfPutOff
  Exch $0
  IfFileExists $0 0 +3
    Push "File will be deleted after next restart: $0"
    Call LogLine
  Pop $0
FunctionEnd

; Whether $INSTDIR is an installation of this package (its install's marker is there): $0 "1"
; or "0".
Function IsInstallation
  StrCpy $0 0
  StrCmp $INSTDIR "" done
  ClearErrors
  ReadINIStr $1 "$INSTDIR\${INSTALLED_MARKER}" "Package" "Product"
  IfErrors done
  StrCmp $1 "${PRODUCT_ID}" 0 done
  StrCpy $0 1
done:
FunctionEnd

; Once uninst.exe and the installer are gone (nothing is left for "/FINALIZE /D=" to do), the
; marker goes and the folder with it when it is empty.
Function ForgetInstallation
  IfFileExists "$INSTDIR\uninst.exe" kept
  IfFileExists "$INSTDIR\NexoraInstaller.exe" kept
  Delete "$INSTDIR\${INSTALLED_MARKER}"
  RMDir "$INSTDIR"
kept:
FunctionEnd

; What the removal's own programs still hold (the installer, its branding, libraries they
; loaded, this uninstaller) the clean-up after them removes ("/FINALIZE /D="): only then can a
; file held by another program be told from theirs.
!macro RemoveFiles
  StrCpy $AtRestart 0
  Call DeletePackageFiles
  Delete "$INSTDIR\uninst.exe"
  Call ForgetInstallation
  !insertmacro Report 0 100
  !insertmacro Report 1 0
!macroend

; The product's files into $INSTDIR, after the marker that makes it an installation. They are
; the only files of the section, so its size is what an install needs (beside the uninstaller).
!macro CopyProductFiles
  CreateDirectory "$INSTDIR"
  WriteINIStr "$INSTDIR\${INSTALLED_MARKER}" "Package" "Product" "${PRODUCT_ID}"
  StrCpy $Done 0
  StrCpy $8 ""
  !insertmacro PackageFiles PlaceFile
!macroend

; The installer and its branding into the temporary folder $R1 (outside the section: they are
; not part of what an install needs).
Function UnpackInstaller
  StrCpy $INSTDIR $R1
  !insertmacro PackageFiles_Installer PlaceFile
  !insertmacro PackageFiles_Branding PlaceFile
FunctionEnd

; Double-click: the installer started from a temporary folder with a copy of the package, which
; it runs for the copy and the clean-up. The folder goes when the installer and that clean-up
; have ended.
Function InstallDoor
  Call MakeTemporaryFolder
  IfErrors 0 +3
    SetErrorLevel 1
    Return
  Call UnpackInstaller
  WriteINIStr "$R1\${MARKER}" "Package" "Unpacked" "1"
  ClearErrors
  CopyFiles /SILENT "$EXEPATH" "$R1\$EXEFILE"
  IfErrors failed
  SectionGetSize 0 $R2
  FileOpen $R3 "$EXEPATH" r
  FileSeek $R3 0 END $R4
  FileClose $R3
  IntOp $R4 $R4 / 1024
  IntOp $R2 $R2 + $R4
  SetOutPath $TEMP
  ClearErrors
  ExecWait '"$R1\NexoraInstaller.exe" /BOOTSTRAP /INSTALL "/INSTALLERPATH=$R1\$EXEFILE" /SPACEREQUIRED=$R2 $Params' $R5
  IfErrors 0 +2
    StrCpy $R5 1
  ; The installer's "/FINALIZE" run of the copy may still be going: the folder goes once it ended.
  StrCpy $R6 0
  remove:
    RMDir /r $R1
    IfFileExists "$R1\*.*" 0 removed
    IntOp $R6 $R6 + 1
    IntCmp $R6 ${WAIT_TEMPORARY_STEPS} removed
    Sleep 200
    Goto remove
  removed:
  SetErrorLevel $R5
  Return
failed:
  SetOutPath $TEMP
  RMDir /r $R1
  SetErrorLevel 1
FunctionEnd

; Remove in Add/Remove Programs (and "uninst.exe /S" of another edition): the installed
; installer's removal, with the switches given.
Function RemoveDoor
  IfFileExists "$EXEDIR\NexoraInstaller.exe" +3
    SetErrorLevel 1
    Return
  SetOutPath $EXEDIR
  ClearErrors
  ExecWait '"$EXEDIR\NexoraInstaller.exe" /BOOTSTRAP /UNINSTALL "/UNINSTALLERPATH=$EXEPATH" $Params' $R5
  IfErrors 0 +2
    StrCpy $R5 1
  SetErrorLevel $R5
FunctionEnd

; "/FINALIZE" in the temporary folder the package unpacked into: once the installer has ended,
; what was unpacked goes; the package that unpacked it removes the folder with this copy.
Function FinalizeUnpacked
  StrCpy $R6 0
  wait:
    Delete "$EXEDIR\NexoraInstaller.exe"
    IfFileExists "$EXEDIR\NexoraInstaller.exe" 0 ended
    IntOp $R6 $R6 + 1
    IntCmp $R6 ${WAIT_INSTALLER_STEPS} ended
    Sleep 200
    Goto wait
  ended:
  StrCpy $INSTDIR $EXEDIR
  !insertmacro PackageFiles_Branding DeleteFile
  !insertmacro PackageFolders_Branding RemoveFolder
FunctionEnd

; Finishes the removal of $INSTDIR once the removal's programs have ended (uninst.exe and the
; installer can go): the package's files they kept, uninst.exe, and the folder when it is empty.
; Nothing else: a file the package did not install keeps the folder. What a program still holds
; goes at the next restart, and so does the folder then.
Function FinishRemoval
  StrCpy $R6 0
  wait:
    Delete "$INSTDIR\uninst.exe"
    Delete "$INSTDIR\NexoraInstaller.exe"
    IfFileExists "$INSTDIR\uninst.exe" busy
    IfFileExists "$INSTDIR\NexoraInstaller.exe" busy ended
  busy:
    IntOp $R6 $R6 + 1
    IntCmp $R6 ${WAIT_REMOVAL_STEPS} ended
    Sleep 200
    Goto wait
  ended:
  StrCpy $AtRestart 1
  Call DeletePackageFiles
  Delete /REBOOTOK "$INSTDIR\uninst.exe"
  Push "$INSTDIR\uninst.exe"
  Call LogIfPutOff
  ; Nothing of the installation is left but what the restart deletes.
  Delete "$INSTDIR\${INSTALLED_MARKER}"
  IfRebootFlag 0 now
    Push "System must be restarted to complete the removal."
    Call LogLine
    ; The log that says so goes at the restart too, before the folder.
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${INSTALLER_LOG}", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
    RMDir /REBOOTOK "$INSTDIR"
    Return
  now:
  RMDir "$INSTDIR"
FunctionEnd

; The full long form of the folder in the variable (GetLongPathName: an 8.3 name and a long name
; of one folder become the same text); unchanged when it cannot be had.
!macro LongFolder VAR
  GetFullPathName $R9 ${VAR}
  StrCmp $R9 "" +2
    StrCpy ${VAR} $R9
  System::Call 'kernel32::GetLongPathNameW(w "${VAR}", w .R9, i ${NSIS_MAX_STRLEN}) i .R8'
  IntCmp $R8 0 +3 +3
  IntCmp $R8 ${NSIS_MAX_STRLEN} +2 0 +2
    StrCpy ${VAR} $R9
  !insertmacro TrimFolder ${VAR}
!macroend

; "/FINALIZE /D=<folder>". Run as the folder's own uninst.exe it cannot delete itself: a copy
; in a temporary folder of its own does the work, started by the system's command processor,
; which removes that folder once the copy has ended. The command holds only names the package
; made; the folder to finish is handed over in the marker file.
Function FinalizeRemoval
  ; Without a temporary folder nothing is done (the comparison's plug-in needs one too).
  Call MakeTemporaryFolder
  IfErrors 0 +3
    SetErrorLevel 1
    Return
  StrCpy $R2 $EXEDIR
  !insertmacro LongFolder $R2
  StrCpy $R3 $INSTDIR
  !insertmacro LongFolder $R3
  StrCmp $R2 $R3 copy
  RMDir $R1
  Goto finish_here
copy:
  ClearErrors
  CopyFiles /SILENT "$EXEPATH" "$R1\uninst.exe"
  WriteINIStr "$R1\${MARKER}" "Package" "Removing" $INSTDIR
  IfErrors 0 +4
    RMDir /r $R1
    SetErrorLevel 1
    Return
  ${GetFileName} $R1 $R3
  SetOutPath $TEMP
  ClearErrors
  ExecShell "open" "$SYSDIR\cmd.exe" '/d /c start "" /wait "$R3\uninst.exe" /FINALIZE & rd /s /q "$R3"' SW_HIDE
  IfErrors 0 +3
    RMDir /r $R1
    SetErrorLevel 1
  Return
finish_here:
  Call FinishRemoval
FunctionEnd

Section
  ${GetParameters} $Params
  StrCpy $Handle ""
  !insertmacro HasSwitch "/FINALIZE" $0
  StrCmp $0 1 0 not_finalize
    ; NSIS takes "/D=" off the parameters and into $INSTDIR.
    StrCmp $INSTDIR "" finalize_here
      !insertmacro TrimFolder $INSTDIR
      Call IsInstallation
      StrCmp $0 1 0 not_installation
      Call FinalizeRemoval
      Goto done
  finalize_here:
    IfFileExists "$EXEDIR\${MARKER}" 0 done
    ReadINIStr $INSTDIR "$EXEDIR\${MARKER}" "Package" "Removing"
    StrCmp $INSTDIR "" 0 finish_removal
      ReadINIStr $0 "$EXEDIR\${MARKER}" "Package" "Unpacked"
      StrCmp $0 1 0 done
      Call FinalizeUnpacked
      Goto done
  finish_removal:
    Call IsInstallation
    StrCmp $0 1 0 not_installation
    Call FinishRemoval
    Goto done
not_finalize:
  !insertmacro HasSwitch "/UPGRADE" $0
  StrCmp $0 1 0 not_upgrade
    ${GetOptions} $Params "/UPGRADEPROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/UPGRADEMSGNUMBER=" $Number
    ; Only the installed uninstaller removes the folder it lives in.
    StrCmp $EXEFILE "uninst.exe" 0 not_installation
    StrCpy $INSTDIR $EXEDIR
    Call IsInstallation
    StrCmp $0 1 0 not_installation
    !insertmacro RemoveFiles
    Goto done
not_upgrade:
  ClearErrors
  ${GetOptions} $Params "/UNINSTALLMVR1=" $0
  IfErrors not_legacy
    ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/MESSAGENUMBER=" $Number
    Goto not_installation
not_legacy:
  !insertmacro HasSwitch "/UNINSTFILES" $0
  StrCmp $0 1 0 not_uninstfiles
    ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/MESSAGENUMBER=" $Number
    ; Without a folder there is no installation to remove (IsInstallation says so).
    !insertmacro TrimFolder $INSTDIR
    Call IsInstallation
    StrCmp $0 1 0 not_installation
    !insertmacro RemoveFiles
    Goto done
not_uninstfiles:
  !insertmacro HasSwitch "/INSTFILES" $0
  StrCmp $0 1 0 door
    ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/MESSAGENUMBER=" $Number
    StrCmp $INSTDIR "" failed
    ClearErrors
    !insertmacro CopyProductFiles
    !insertmacro Report 0 80
    CopyFiles /SILENT "$EXEPATH" "$INSTDIR\uninst.exe"
    IfErrors failed
    !insertmacro Report 0 100
    !insertmacro Report 1 0
    Goto done
  failed:
    !insertmacro Report 1 2
    SetErrorLevel 2
    Goto done
  ; Not an installation of this package: nothing is touched.
  not_installation:
    !insertmacro Report 1 1
    SetErrorLevel 1
    Goto done
door:
  StrCmp $EXEFILE "uninst.exe" 0 +3
    Call RemoveDoor
    Goto done
  Call InstallDoor
done:
SectionEnd
