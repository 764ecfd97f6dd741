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
;                                                   log then says. It runs elevated, so it reads
;                                                   and starts nothing in a folder the user can
;                                                   write: its plug-ins unpack beside it, and a
;                                                   copy of the folder's own uninst.exe finishes
;                                                   there
;   /FINISHREMOVAL /WAITFOR=<process id>           (only as that copy, uninst.exe in the
;                                                   installation's uninst-finish.tmp, started by
;                                                   the system's command processor, which removes
;                                                   it and its plug-ins once it has finished; a run
;                                                   that did not finish keeps uninst.exe and the
;                                                   marker, and the installation's log says so)
; The removals (/UNINSTFILES, /UPGRADE, /FINALIZE /D=) act only on an installation: a folder
; holding the marker its install wrote (uninst.ini); elsewhere they end with code 1 and
; touch nothing. They delete exactly the files of the package's file list (the build writes it
; as an include, the same list the install's File commands come from) and then each of the
; package's folders that is empty: a file the package did not put there stays, with its folder.
;   /PROGRESSHANDLE=<window> /MESSAGENUMBER=<n> /UNINSTALLMVR1=<id>      the sample has no earlier
;                                                   generation to remove: fails with code 1
; Progress goes to the window as wParam 0 with 1..100, the end as wParam 1 with 0 (success),
; the error code 1 (no installation of this package there, or a removal with no folder named) or
; 2 (an install with no folder named, or a file it could not write) or 3 (an install into a folder
; so long that its deepest file would not fit a path of MAX_PATH, refused before anything is
; written: such a folder would be half filled, and its files could not be loaded or removed by
; their names). A run that fails ends with
; that code as its exit code too. Without a temporary folder of its own (GetTempFileName fails)
; the double-clicked package ends with exit code 1 and writes nothing; so does /FINALIZE /D= when
; it cannot make its plug-ins' folder in the installation or start the command that finishes it.
; An install that fails leaves the installer's log as %TEMP%\QuillfenSearchSetup-failed.log (also
; one whose installer refused the folder it was unpacked into and wrote its log into %TEMP%).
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

; Marks a temporary folder the package unpacked into.
!define MARKER "QuillfenSearchSetup.ini"
; Marks an installation folder this package installed into: written before its first file, it
; goes with the last one.
!define INSTALLED_MARKER "uninst.ini"
; The plug-ins folders of the installation's uninst.exe in the clean-up: of "/FINALIZE /D=", and
; of "/FINISHREMOVAL", which runs from a copy of uninst.exe there (so that it deletes uninst.exe
; as it deletes the package's files, and puts it off to the next restart when another program
; holds it). The command that runs the copy removes both folders afterwards.
!define FINALIZE_PLUGINS "uninst-finalize.tmp"
!define FINISH_PLUGINS "uninst-finish.tmp"
!define PRODUCT_ID "QuillfenSearch"
; The installer's log in the installation folder, where the removal says what waits for the
; next restart.
!define INSTALLER_LOG "NexoraInstaller.log"
; Where a failed install's log is kept, in the user's temporary folder.
!define FAILED_INSTALL_LOG "QuillfenSearchSetup-failed.log"
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define CREATE_NO_WINDOW 0x08000000
!define FILE_ATTRIBUTE_DIRECTORY 0x10
; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
!define PROCESS_WAIT_ACCESS 0x101000
; The longest waits for programs that still hold the package's files, in 200 ms steps, and for
; the removal's programs to end.
!define WAIT_INSTALLER_STEPS 25
!define WAIT_REMOVAL_MS 60000
!define WAIT_TEMPORARY_STEPS 200
; The longest path a file may have (MAX_PATH less its closing null), and what the deepest file
; written into the installation folder adds to the folder: of the package's files, the installer's
; log and the clean-up's plug-in ("\uninst-finalize.tmp\System.dll", 31).
!define LONGEST_PATH 259
!if ${PACKAGE_DEEPEST_PATH} > 31
  !define DEEPEST_PATH ${PACKAGE_DEEPEST_PATH}
!else
  !define DEEPEST_PATH 31
!endif
; The clean-up's command names the installation folder fourteen times and must stay within the
; command processor's 8191 characters: longer folders are not handed over (no installation can be
; in one).
!define LONGEST_FINALIZED_FOLDER 490

Var Handle
Var Number
Var Params
; The count of files done for the progress.
Var Done
; "1" while a file that cannot be deleted now is put off to the next restart (only in the
; installation folder a removal finishes), and the count of those put off.
Var AtRestart
Var PutOff
; "1" when this run's plug-ins folder lies in the installation folder it finishes: the run's end
; leaves it to the command that started it, or to the restart, never to the package's own clean-up
; at exit (which would put a plug-in still loaded off to the restart, after the folder).
Var PluginsHere

!macro Report WPARAM LPARAM
  StrCmp $Handle "" +2
    SendMessage $Handle $Number ${WPARAM} ${LPARAM}
!macroend

; The platform's redirection guard: from here on the run follows no junction or mount point that a
; user other than an administrator made (SetProcessMitigationPolicy with the redirection trust
; policy, 16, and its flags word, a DWORD, with the enforce flag 1; the length is a SIZE_T). Where
; the system lacks the call (before Windows 8) or the policy, nothing changes. The System plug-in it
; takes unpacks into $PLUGINSDIR: a run that must not load a plug-in from the user's temporary
; folder calls it only once its plug-ins folder lies beside it.
!macro RedirectionGuard
  System::Call 'kernel32::SetProcessMitigationPolicy(i 16, *i 1, p 4) i'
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
; (GetTempFileName failed or gave a name that cannot be made: never a folder elsewhere, nor one
; someone else made at the name meanwhile). The name's file is opened rather than looked for, and
; deleted and the folder made by the system's calls: NSIS's IfFileExists and Delete list the
; temporary folder, which another account that holds it open without sharing refuses. The System
; plug-in those calls take unpacks below the temporary folder only once the file shows that the
; folder takes new files (Wine names a file it did not make where nothing can be made).
Function MakeTemporaryFolder
  ClearErrors
  GetTempFileName $R1
  StrCmp $R1 "" failed
  FileOpen $R7 $R1 r
  IfErrors failed
  FileClose $R7
  System::Call 'kernel32::DeleteFileW(w "$R1") i .R7'
  IntCmp $R7 0 failed
  System::Call 'kernel32::CreateDirectoryW(w "$R1", p 0) i .R7'
  IntCmp $R7 0 failed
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
  Delete "$INSTDIR${FOLDER}\${NAME}"
  StrCmp $AtRestart 1 0 +3
    Push "$INSTDIR${FOLDER}\${NAME}"
    Call PutOffIfHeld
  !insertmacro Progress 90
!macroend
; A folder that still holds a file put off to the next restart goes with it.
!macro RemoveFolder FOLDER
  StrCmp $AtRestart 1 +3
    RMDir "$INSTDIR${FOLDER}"
    Goto +5
  Push "$INSTDIR${FOLDER}"
  Call RemoveFolderPatiently
  Push "$INSTDIR${FOLDER}"
  Call PutOffFolder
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

; The time on the stack in the installer's log form ("hh:nn:ss AM/PM").
Function TimeText
  Push $0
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
  StrCpy $0 "$5:$6:$7 $3"
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Appends the text on the stack to the removal's log in the installer's form ("hh:nn:ss AM/PM:
; <text>"): what the removal leaves to the next restart is said where it said the rest.
Function LogLine
  Exch $0
  Push $1
  Push $2
  Call TimeText
  Pop $2
  ClearErrors
  FileOpen $1 "$INSTDIR\${INSTALLER_LOG}" a
  IfErrors done
  FileSeek $1 0 END
  FileWrite $1 "$2: $0$\r$\n"
  FileClose $1
done:
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The file on the stack (in the installation folder), still there after its deletion: its
; deletion is put off to the next restart, and the log says so when that worked.
Function PutOffIfHeld
  Exch $0
  Push $1
  IfFileExists $0 0 done
  System::Call 'kernel32::MoveFileExW(w r0, p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i .r1'
  IntCmp $1 0 done
  IntOp $PutOff $PutOff + 1
  Push "File will be deleted after next restart: $0"
  Call LogLine
done:
  Pop $1
  Pop $0
FunctionEnd

; Removes the empty folder on the stack, trying for 2 s: a file just deleted stays listed until the
; last program that had it open (sharing its deletion) has closed it, and a program that has just
; ended may not have let go yet.
Function RemoveFolderPatiently
  Exch $0
  Push $1
  StrCpy $1 0
again:
  RMDir $0
  IfFileExists "$0\*.*" 0 done
  IntOp $1 $1 + 1
  IntCmp $1 10 done
  Sleep 200
  Goto again
done:
  Pop $1
  Pop $0
FunctionEnd

; The package's folder on the stack (in the installation folder), still there while a file is put
; off to the next restart: it goes at the restart too, after the files.
Function PutOffFolder
  Exch $0
  IntCmp $PutOff 0 +3
  IfFileExists "$0\*.*" 0 +2
    System::Call 'kernel32::MoveFileExW(w r0, p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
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
; A removal's clean-up of this folder that still runs deletes the package's files, which would be
; the ones an install right after the removal has just copied: its plug-ins folders stay in the
; folder until the run that deletes those files has ended, so the install waits while they are
; there (60 s at most). Each look asks the folder's attributes alone: a listing (IfFileExists of
; "\*.*") holds the folder open without delete sharing, and the clean-up's "rd" that came in that
; moment failed, which left the folder there and the install waiting for the whole 60 s.
Function WaitForPendingCleanUp
  Push $R7
  StrCpy $R6 0
wait:
  System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR\${FINALIZE_PLUGINS}") i .R7'
  IntCmp $R7 -1 finalize_gone
  IntOp $R7 $R7 & ${FILE_ATTRIBUTE_DIRECTORY}
  IntCmp $R7 ${FILE_ATTRIBUTE_DIRECTORY} pending
finalize_gone:
  System::Call 'kernel32::GetFileAttributesW(w "$INSTDIR\${FINISH_PLUGINS}") i .R7'
  IntCmp $R7 -1 done
  IntOp $R7 $R7 & ${FILE_ATTRIBUTE_DIRECTORY}
  IntCmp $R7 ${FILE_ATTRIBUTE_DIRECTORY} pending done done
pending:
  IntCmp $R6 1200 done 0 done
  IntOp $R6 $R6 + 1
  Sleep 50
  Goto wait
done:
  Pop $R7
FunctionEnd

; The marker, in the folder (made when missing). After the plug-ins folders, the clean-up's
; command removes only the installation folder, and only while it is empty (again 1 s later while
; it is still there): once the marker is in it, the folder stays; one removed before the marker
; was in it is made again and the marker written again (1 s at most). The error flag is set when
; the marker cannot be written.
Function WriteInstalledMarker
  StrCpy $R6 0
again:
  CreateDirectory "$INSTDIR"
  ClearErrors
  WriteINIStr "$INSTDIR\${INSTALLED_MARKER}" "Package" "Product" "${PRODUCT_ID}"
  IfFileExists "$INSTDIR\${INSTALLED_MARKER}" done
  IntOp $R6 $R6 + 1
  IntCmp $R6 20 done
  Sleep 50
  Goto again
done:
FunctionEnd

!macro CopyProductFiles
  Call WaitForPendingCleanUp
  Call WriteInstalledMarker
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
  ; Once the temporary folder is made (its plug-in unpacked below it by then).
  !insertmacro RedirectionGuard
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
  ; An installer that refuses the folder it runs from writes nothing there: its log goes into the
  ; temporary folder itself, where only this run's may be found afterwards. Its logs are asked
  ; for, deleted, copied and moved through the system's calls on the files themselves: NSIS's
  ; IfFileExists, Delete, CopyFiles and Rename list the folder first, which another account that
  ; holds the temporary folder open without sharing refuses.
  System::Call 'kernel32::DeleteFileW(w "$TEMP\${INSTALLER_LOG}") i'
  ClearErrors
  ExecWait '"$R1\NexoraInstaller.exe" /BOOTSTRAP /INSTALL "/INSTALLERPATH=$R1\$EXEFILE" /SPACEREQUIRED=$R2 $Params' $R5
  IfErrors 0 +2
    StrCpy $R5 1
  ; A failed install's reason is in the installer's log beside it, which goes with this folder:
  ; a copy stays in the user's temporary folder (0 is success, 3 success that needs a restart).
  ; A refused one's is in the temporary folder, and takes the same name there.
  StrCmp $R5 0 kept
  StrCmp $R5 3 kept
  System::Call 'kernel32::GetFileAttributesW(w "$R1\${INSTALLER_LOG}") i .R7'
  IntCmp $R7 -1 refused
    System::Call 'kernel32::CopyFileW(w "$R1\${INSTALLER_LOG}", w "$TEMP\${FAILED_INSTALL_LOG}", i 0) i'
    Goto kept
  refused:
  System::Call 'kernel32::GetFileAttributesW(w "$TEMP\${INSTALLER_LOG}") i .R7'
  IntCmp $R7 -1 kept
    System::Call 'kernel32::DeleteFileW(w "$TEMP\${FAILED_INSTALL_LOG}") i'
    System::Call 'kernel32::MoveFileW(w "$TEMP\${INSTALLER_LOG}", w "$TEMP\${FAILED_INSTALL_LOG}") i .R7'
    IntCmp $R7 0 0 kept kept
    ; Windows renames nothing in a folder another process holds open without sharing (the rename
    ; opens the folder): a copy, made new there, takes the lines then.
    System::Call 'kernel32::CopyFileW(w "$TEMP\${INSTALLER_LOG}", w "$TEMP\${FAILED_INSTALL_LOG}", i 1) i .R7'
    IntCmp $R7 0 kept
    System::Call 'kernel32::DeleteFileW(w "$TEMP\${INSTALLER_LOG}") i'
  kept:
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

; The removal's clean-up runs elevated: its plug-ins unpack into a new folder beside this program
; (the installation folder, for its uninst.exe), never into the user's temporary folder, where
; another program could replace them before they are loaded. The folder goes when this run ends.
; The error flag is set when it cannot be made.
Function UseOwnFolderForPlugins
  ClearErrors
  GetTempFileName $R1 $EXEDIR
  IfErrors failed
  Delete $R1
  ClearErrors
  CreateDirectory $R1
  IfErrors failed
  IfFileExists "$R1\*.*" 0 failed
  UnsafeStrCpy $PLUGINSDIR $R1
  Return
failed:
  SetErrors
FunctionEnd

; Waits, by their process handles, for the programs that run from the installation folder: the
; removal's own (uninst.exe, the installer and its elevated run, the clean-up run that handed over
; to this one) hold its files until they end. 60 s at most in all.
; Waits (60 s at most) for the process whose id is on the stack when it runs the installation's
; uninst.exe, or when its program can no longer be told because it is ending.
Function WaitForProcess
  Exch $0
  Push $1
  Push $2
  Push $3
  IntCmp $0 0 done done
  System::Call 'kernel32::OpenProcess(i ${PROCESS_WAIT_ACCESS}, i 0, i r0) p .r1'
  StrCmp $1 0 done
  System::Call 'kernel32::QueryFullProcessImageNameW(p r1, i 0, w .r2, *i ${NSIS_MAX_STRLEN}) i .r3'
  IntCmp $3 0 wait
  GetFullPathName /SHORT $2 $2
  GetFullPathName /SHORT $3 "$INSTDIR\uninst.exe"
  StrCmp $2 $3 0 close
wait:
  System::Call 'kernel32::WaitForSingleObject(p r1, i ${WAIT_REMOVAL_MS}) i'
close:
  System::Call 'kernel32::CloseHandle(p r1)'
done:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function WaitForRemovalPrograms
  ; LongFolder takes $R0, $R8 and $R9 for itself.
  StrCpy $1 $INSTDIR
  !insertmacro LongFolder $1
  StrCpy $1 "$1\"
  StrLen $2 $1
  System::Call 'kernel32::GetCurrentProcessId() i .r3'
  System::Call 'kernel32::GetTickCount() i .r4'
  System::Alloc 65536
  Pop $5
  StrCmp $5 0 done
  ; Pass after pass, until one finds none of them: a program may start another as it ends.
pass:
  StrCpy $R6 0
  System::Call 'psapi::EnumProcesses(p r5, i 65536, *i .r6) i .r7'
  IntCmp $7 0 free
  StrCpy $7 0
next:
  IntCmp $7 $6 passed 0 passed
  IntPtrOp $9 $5 + $7
  IntOp $7 $7 + 4
  System::Call '*$9(i .r9)'
  StrCmp $9 $3 next
  System::Call 'kernel32::OpenProcess(i ${PROCESS_WAIT_ACCESS}, i 0, i r9) p .r8'
  StrCmp $8 0 next
  System::Call 'kernel32::QueryFullProcessImageNameW(p r8, i 0, w .R7, *i ${NSIS_MAX_STRLEN}) i .r9'
  IntCmp $9 0 close
  !insertmacro LongFolder $R7
  StrCpy $R7 $R7 $2
  StrCmp $R7 $1 0 close
  ; One that has ended already (its handle kept by another) needs no wait and no further pass.
  System::Call 'kernel32::GetExitCodeProcess(p r8, *i .r9) i'
  IntCmp $9 259 0 close close
  System::Call 'kernel32::GetTickCount() i .r9'
  IntOp $9 $9 - $4
  IntOp $9 ${WAIT_REMOVAL_MS} - $9
  IntCmp $9 0 0 0 +2
    StrCpy $9 0
  System::Call 'kernel32::WaitForSingleObject(p r8, i r9) i .r9'
  ; Another pass only while the time lasts.
  IntCmp $9 0 0 close close
    StrCpy $R6 1
close:
  System::Call 'kernel32::CloseHandle(p r8)'
  Goto next
passed:
  StrCmp $R6 1 pass
free:
  System::Free $5
done:
FunctionEnd

; Finishes the removal of $INSTDIR once the removal's programs have ended: the package's files
; they kept, uninst.exe, and the folder when it is empty. Nothing else: a file the package did not
; install keeps the folder. What a program still holds goes at the next restart, and so does the
; folder then (uninst.exe too, when this run is it: it cannot delete itself).
Function FinishRemoval
  Call WaitForRemovalPrograms
  StrCpy $AtRestart 1
  StrCpy $PutOff 0
  Call DeletePackageFiles
  Delete "$INSTDIR\uninst.exe"
  Push "$INSTDIR\uninst.exe"
  Call PutOffIfHeld
  ; Nothing of the installation is left but what the restart deletes.
  Delete "$INSTDIR\${INSTALLED_MARKER}"
  IntCmp $PutOff 0 now
    Push "System must be restarted to complete the removal."
    Call LogLine
    ; The log that says so goes at the restart too, and this run's plug-ins, before the folder.
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${INSTALLER_LOG}", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
    StrCmp $PluginsHere 1 0 folder
      System::Call 'kernel32::MoveFileExW(w "$PLUGINSDIR\System.dll", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
      ; The copy of uninst.exe this run is, when it lies there.
      StrCmp $EXEDIR $PLUGINSDIR 0 +2
        System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
      System::Call 'kernel32::MoveFileExW(w "$PLUGINSDIR", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
    folder:
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT}) i'
    Goto plugins
  now:
  ; While this run's plug-ins lie in the folder it cannot go: the command that started this run
  ; removes it once the run has ended (waiting here would only hold that command up).
  StrCmp $PluginsHere 1 plugins
  Push "$INSTDIR"
  Call RemoveFolderPatiently
  plugins:
  StrCmp $PluginsHere 1 0 +2
    UnsafeStrCpy $PLUGINSDIR ""
FunctionEnd

; The plug-ins of the installation's uninst.exe unpack into the folder $R1 of a fixed name in the
; installation folder, which the command that finishes the removal removes afterwards. The error
; flag is set when it cannot be made.
Function UsePluginsHere
  ClearErrors
  CreateDirectory $R1
  IfFileExists "$R1\*.*" 0 failed
  ClearErrors
  UnsafeStrCpy $PLUGINSDIR $R1
  StrCpy $PluginsHere 1
  Return
failed:
  SetErrors
FunctionEnd

; Appends the text to the command in the buffer $R2 (32768 bytes, zeroed: 16383 characters, more
; than the command can grow to for a folder of LONGEST_FINALIZED_FOLDER).
!macro AppendCommand TEXT
  StrCpy $R0 `${TEXT}`
  System::Call 'kernel32::lstrcatW(p R2, w R0)'
!macroend

; The part of the clean-up's command that removes the plug-ins folders, and the one that also
; removes the empty folder.
Function AppendRemovePlugins
  !insertmacro AppendCommand 'rd /s /q "$INSTDIR\${FINISH_PLUGINS}"& '
  !insertmacro AppendCommand 'rd /s /q "$INSTDIR\${FINALIZE_PLUGINS}"'
FunctionEnd
Function AppendRemoveFolders
  Call AppendRemovePlugins
  !insertmacro AppendCommand '& rd "$INSTDIR"'
FunctionEnd

; "/FINALIZE /D=<folder>" of an installation. The folder's own uninst.exe cannot delete itself: the
; system's command processor, started from the system folder by its full path, runs a copy of it
; in the folder with "/FINISHREMOVAL" and waits for it, then removes that copy with its plug-ins
; folder and the folder when it is empty. Only
; a finished run deletes the marker (it does so once the rest is gone or put off to the restart):
; while the marker is there the run did not finish (it was ended early, refused, or never started,
; and its exit code cannot tell: a program ended from outside may end with any code), so uninst.exe
; stays, which finishes the folder another time, and the installation's log says so. The command
; names only the installation folder and paths in it. A folder without uninst.exe is
; finished by this run; so is one with a "%" in its name, which the command processor would
; expand (uninst.exe, when this run is it, then goes at the next restart).
Function FinalizeRemoval
  ; Whether this run is the installation's uninst.exe, before any plug-in: the short forms of one
  ; folder are one text.
  GetFullPathName /SHORT $R2 $EXEDIR
  GetFullPathName /SHORT $R3 $INSTDIR
  StrCmp $R2 "" +3
  StrCmp $R2 $R3 0 +2
    StrCpy $PluginsHere 1
  StrCmp $PluginsHere 1 0 elsewhere
    StrCpy $R1 "$INSTDIR\${FINALIZE_PLUGINS}"
    Call UsePluginsHere
    Goto plugins
  elsewhere:
    Call UseOwnFolderForPlugins
  plugins:
  IfErrors 0 +3
    SetErrorLevel 1
    Return
  !insertmacro RedirectionGuard
  IfFileExists "$INSTDIR\uninst.exe" 0 finish_here
  StrCpy $R0 0
  percent:
    StrCpy $R1 $INSTDIR 1 $R0
    StrCmp $R1 "" hand_over
    StrCmp $R1 "%" finish_here
    IntOp $R0 $R0 + 1
    Goto percent
  hand_over:
  ; The finishing run is a copy of the folder's uninst.exe in its plug-ins folder there, so that it
  ; deletes uninst.exe as it deletes the package's files, and puts it off to the next restart when
  ; another program holds it. Where the copy cannot be made, the command has no program to start,
  ; and says that the removal could not be finished.
  CreateDirectory "$INSTDIR\${FINISH_PLUGINS}"
  Delete "$INSTDIR\${FINISH_PLUGINS}\uninst.exe"
  System::Call 'kernel32::CopyFileW(w "$INSTDIR\uninst.exe", w "$INSTDIR\${FINISH_PLUGINS}\uninst.exe", i 0) i'
  ; The finishing run waits for this one by its process id too: it may be ending as it looks.
  System::Call 'kernel32::GetCurrentProcessId() i .R1'
  ; Once the run has ended: with the marker still there, the line below goes to the
  ; installation's log (stamped with the time of this hand-over: the command processor's own
  ; clock text is read when the command is) and the plug-ins folders go (nothing runs from them
  ; any more, and an install would wait for them as for a clean-up still under way); without it,
  ; the plug-ins folders (the finishing run's copy of uninst.exe with them) and the empty folder
  ; are tried, and again 1 s later while the folder is still there (the system's ping.exe as the
  ; pause): a program that has just ended may not have let go of its files yet. Removing the
  ; folder is the command's last step, so a script that waits for the folder to go finds the whole
  ; removal over.
  ; The folder is named in quotes only, the line has no bracket outside them (it stands in a
  ; bracketed part of the command), and no "%" (a folder with one is finished by this run).
  ; The command names the folder fourteen times, more than an NSIS string holds for a long folder
  ; (a cut command would run a part of a path): it is put together in a buffer of its own, one
  ; piece, and one folder name, at a time.
  StrLen $R0 $INSTDIR
  IntCmp $R0 ${LONGEST_FINALIZED_FOLDER} 0 0 failed
  Call TimeText
  Pop $R3
  System::Alloc 32768
  Pop $R2
  StrCmp $R2 0 failed
  !insertmacro AppendCommand '"$SYSDIR\cmd.exe" /d /e:on /v:off /c start "" /wait '
  !insertmacro AppendCommand '"$INSTDIR\${FINISH_PLUGINS}\uninst.exe" /FINISHREMOVAL /WAITFOR=$R1& if exist '
  !insertmacro AppendCommand '"$INSTDIR\${INSTALLED_MARKER}" (echo $R3: '
  !insertmacro AppendCommand 'The removal could not be finished: the clean-up of "$INSTDIR" '
  !insertmacro AppendCommand 'did not finish, and uninst.exe and the files it had '
  !insertmacro AppendCommand 'still to remove stay there. Installing into "$INSTDIR" again and '
  !insertmacro AppendCommand 'removing it finishes the removal.>>"$INSTDIR\${INSTALLER_LOG}"& '
  Call AppendRemovePlugins
  !insertmacro AppendCommand ') else ('
  Call AppendRemoveFolders
  !insertmacro AppendCommand '& if exist "$INSTDIR\" ("$SYSDIR\ping.exe" -n 2 127.0.0.1 >nul& '
  Call AppendRemoveFolders
  !insertmacro AppendCommand '))'
  System::Call '*(&l4, i, p, p, p, i, i, i, i, i, i, i, i, &i2, &i2, i, p, p, p, p) p .R4'
  System::Call '*(p, p, i, i) p .R5'
  System::Call 'kernel32::CreateProcessW(w "$SYSDIR\cmd.exe", p R2, p 0, p 0, i 0, i ${CREATE_NO_WINDOW}, p 0, w "$SYSDIR", p R4, p R5) i .R6'
  System::Call '*$R5(p .R7, p .R8)'
  System::Free $R4
  System::Free $R5
  System::Free $R2
  IntCmp $R6 0 failed
  System::Call 'kernel32::CloseHandle(p R7)'
  System::Call 'kernel32::CloseHandle(p R8)'
  StrCmp $PluginsHere 1 0 +2
    UnsafeStrCpy $PLUGINSDIR ""
  Return
failed:
  SetErrorLevel 1
  Return
finish_here:
  Call FinishRemoval
FunctionEnd

Section
  ${GetParameters} $Params
  StrCpy $Handle ""
  StrCpy $PluginsHere 0
  ; The command "/FINALIZE /D=" started: the copy of the installation's uninst.exe in its plug-ins
  ; folder there finishes the installation folder.
  !insertmacro HasSwitch "/FINISHREMOVAL" $0
  StrCmp $0 1 0 not_finish
    StrCmp $EXEFILE "uninst.exe" 0 not_installation
    ${GetParent} $EXEDIR $INSTDIR
    StrCmp "$INSTDIR\${FINISH_PLUGINS}" $EXEDIR 0 not_installation
    Call IsInstallation
    StrCmp $0 1 0 not_installation
    StrCpy $R1 $EXEDIR
    Call UsePluginsHere
    IfErrors 0 +3
      SetErrorLevel 1
      Goto done
    !insertmacro RedirectionGuard
    ; The "/FINALIZE /D=" run that started the command, which may still be ending.
    StrCpy $0 0
    ${GetOptions} $Params "/WAITFOR=" $0
    Push $0
    Call WaitForProcess
    RMDir /r "$INSTDIR\${FINALIZE_PLUGINS}"
    Call FinishRemoval
    Goto done
not_finish:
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
    !insertmacro RedirectionGuard
    IfFileExists "$EXEDIR\${MARKER}" 0 done
    ReadINIStr $0 "$EXEDIR\${MARKER}" "Package" "Unpacked"
    StrCmp $0 1 0 done
    Call FinalizeUnpacked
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
    !insertmacro RedirectionGuard
    ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
    ${GetOptions} $Params "/MESSAGENUMBER=" $Number
    StrCmp $INSTDIR "" failed
    !insertmacro TrimFolder $INSTDIR
    StrLen $0 $INSTDIR
    IntOp $0 $0 + ${DEEPEST_PATH}
    IntCmp $0 ${LONGEST_PATH} 0 0 too_long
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
  too_long:
    !insertmacro Report 1 3
    SetErrorLevel 3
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
