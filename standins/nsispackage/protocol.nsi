; A setup package that speaks the installer's package protocol: it reads /PROGRESSHANDLE= and
; /MESSAGENUMBER= (in a pre-upgrade removal /UPGRADEPROGRESSHANDLE= and /UPGRADEMSGNUMBER=),
; records its parameters and folder in $INSTDIR\parameters.txt and reports to the window as $INSTDIR\behaviour.txt
; (else behaviour.txt beside the package) says:
;   (missing)  progress 0, 50, 150 and an unknown wParam, then 100 and success, then a late 60
;   fail       progress 30, then failure with error code 7
;   halves     progress 6 and 14 (each a half when mapped to 75 %), then 100 and success
;   cross      like the default, but always with message number 32770
;   silent     sends nothing and ends after 8 s
;   quit       sends nothing and ends at once (a package that dies at its start)
;   stall      writes $INSTDIR\bin\partial.dat, reports progress 30 and waits two minutes (to be
;              killed half way)
;   vanish     writes $INSTDIR\bin\partial.dat, reports progress 30 and ends without a word
; With /FINALIZE it only writes $INSTDIR\finalized.txt.
Unicode true
Target amd64-unicode
Name "Protocol package"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
InstallDir "$TEMP\nexora-protocol-package"

!include "FileFunc.nsh"

Var Handle
Var Number
Var Behaviour
Var Params

Section
  ${GetParameters} $Params
  CreateDirectory "$INSTDIR"
  ClearErrors
  ${GetOptions} $Params "/FINALIZE" $0
  IfErrors run
    FileOpen $1 "$INSTDIR\finalized.txt" w
    FileWrite $1 "$Params"
    FileClose $1
    Quit
run:
  ${GetOptions} $Params "/PROGRESSHANDLE=" $Handle
  ${GetOptions} $Params "/MESSAGENUMBER=" $Number
  ClearErrors
  ${GetOptions} $Params "/UPGRADEPROGRESSHANDLE=" $0
  IfErrors params
    StrCpy $Handle $0
    ${GetOptions} $Params "/UPGRADEMSGNUMBER=" $Number
params:
  FileOpen $1 "$INSTDIR\parameters.txt" w
  FileWrite $1 "$Params|$INSTDIR"
  FileClose $1
  StrCpy $Behaviour ""
  ClearErrors
  FileOpen $1 "$INSTDIR\behaviour.txt" r
  IfErrors 0 read
    ClearErrors
    FileOpen $1 "$EXEDIR\behaviour.txt" r
    IfErrors report
read:
    FileRead $1 $Behaviour
    FileClose $1
report:
  StrCmp $Behaviour "quit" 0 +2
    Quit
  StrCmp $Behaviour "silent" 0 +3
    Sleep 8000
    Quit
  StrCmp $Behaviour "stall" half_way
  StrCmp $Behaviour "vanish" half_way whole
half_way:
    CreateDirectory "$INSTDIR\bin"
    FileOpen $1 "$INSTDIR\bin\partial.dat" w
    FileWrite $1 "half a program"
    FileClose $1
    SendMessage $Handle $Number 0 30
    StrCmp $Behaviour "vanish" +2
      Sleep 120000
    Quit
whole:
  StrCmp $Behaviour "cross" 0 +2
    StrCpy $Number 32770
  StrCmp $Behaviour "fail" 0 +4
    SendMessage $Handle $Number 0 30
    SendMessage $Handle $Number 1 7
    Quit
  StrCmp $Behaviour "halves" 0 +6
    SendMessage $Handle $Number 0 6
    SendMessage $Handle $Number 0 14
    SendMessage $Handle $Number 0 100
    SendMessage $Handle $Number 1 0
    Quit
  SendMessage $Handle $Number 0 0
  SendMessage $Handle $Number 0 50
  SendMessage $Handle $Number 0 150
  SendMessage $Handle $Number 2 9
  SendMessage $Handle $Number 0 100
  SendMessage $Handle $Number 1 0
  SendMessage $Handle $Number 0 60
SectionEnd
