; The Windows installer: a per-machine install of Ostrel.exe and Brambex.exe into Program Files,
; with the start-menu shortcut, the "Apps & features" entry, the logon autostart entry and an
; uninstaller. Built by build-installer.sh, which defines:
;   STAGE_DIR   folder holding Ostrel.exe, Brambex.exe, version.ini, Config.ini
;   SOURCE_DIR  the source tree (for the icon)
;   VERSION     the version text; VERSION_FOUR its four-number form, when it has one
;   OUTFILE     the installer to write
;   SIGN_HOOK   optional: a command that signs the uninstaller given its path
;
; Exit codes of the installer (also with /S):
;   0 installed   1 cancelled by the user   2 stopped for another reason
;   3 a running Ostrel did not end when asked; nothing was changed
;   4 the new files could not be put in place; the previous version (if any) was put back
;   5 not run with administrator rights
; Exit codes of the uninstaller (run as "Uninstall.exe /S _?=FOLDER" from a copy outside
; FOLDER to get them; see README):
;   0 removed   1 cancelled   2 stopped   3 a running Ostrel did not end; nothing was removed
;   4 removed, but some files were in use and go at the next restart
;   5 not run with administrator rights

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID /FINAL lzma
; No file times in the output: the same inputs give the same installer bytes.
SetDateSave off
RequestExecutionLevel admin
CRCCheck on

!ifndef STAGE_DIR | SOURCE_DIR | VERSION | OUTFILE
  !error "build through installer/build-installer.sh"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define PRODUCT "Glimra"
!define PUBLISHER "Glimra"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimra"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The autostart value as Ostrel writes it (see src/settings/Autostart.h).
!define RUN_VALUE "Ostrel"
; Ostrel's tray host window, which the quit request goes to.
!define OSTREL_HOST_CLASS "Tfrm_temp"
!define OPTIONS_FILE "Ostrel060216.ini"

!define EXIT_OSTREL_STILL_RUNS 3
!define EXIT_FILES_NOT_PLACED 4
!define EXIT_FILES_LEFT_FOR_RESTART 4
!define EXIT_NOT_ADMIN 5

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Glimra"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef SIGN_HOOK
  ; A signing that fails must fail the build, not ship an unsigned uninstaller.
  !uninstfinalize '${SIGN_HOOK} "%1"' = 0
!endif

Var OstrelWasRunning   ; 1 when a running Ostrel was asked to quit
Var Autostart          ; 1 or 0: the autostart entry as the install leaves it
Var Failure            ; empty, or what went wrong while placing the files
Var StartAfterSilent   ; 0 with /NOSTART

; --- pages -----------------------------------------------------------------------------------

!define MUI_ICON "${SOURCE_DIR}\res\glimra.ico"
!define MUI_UNICON "${SOURCE_DIR}\res\glimra.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; Both boxes are read and acted on in FinishLeave, in this order: the autostart choice first,
; since a starting Ostrel writes its own entry from the options file the choice also sets.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Glimra 실행"
!define MUI_FINISHPAGE_RUN_FUNCTION FinishBoxesActedOnInLeave
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "윈도우 시작시 자동 실행"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION FinishBoxesActedOnInLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FinishLeave
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Korean"

!ifdef VERSION_FOUR
  VIProductVersion "${VERSION_FOUR}"
  VIFileVersion "${VERSION_FOUR}"
  VIAddVersionKey /LANG=${LANG_KOREAN} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG_KOREAN} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG_KOREAN} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG_KOREAN} "FileDescription" "${PRODUCT} 설치"
  VIAddVersionKey /LANG=${LANG_KOREAN} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG_KOREAN} "LegalCopyright" "${PUBLISHER}"
!endif

; --- shared by installer and uninstaller -----------------------------------------------------

!macro RequireAdministrator
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "관리자 권한으로 실행해야 합니다." /SD IDOK
    SetErrorLevel ${EXIT_NOT_ADMIN}
    Quit
  ${EndIf}
!macroend

; Asks every running Ostrel to end the way its tray menu's exit does (it saves its options and
; shows the windows it hid) through the copy of Ostrel.exe in FROM, run from the temporary
; folder so that the installed file stays free. Never kills. Sets $OstrelWasRunning; $0 is 0 when
; no Ostrel runs afterwards.
!macro AskOstrelToQuit UN
  Function ${UN}AskOstrelToQuit
    Exch $R0 ; FROM
    StrCpy $OstrelWasRunning 0
    StrCpy $0 0
    FindWindow $1 "${OSTREL_HOST_CLASS}"
    ${If} $1 <> 0
      StrCpy $OstrelWasRunning 1
      InitPluginsDir
      ClearErrors
      CopyFiles /SILENT "$R0" "$PLUGINSDIR\Ostrel.exe"
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        ExecWait '"$PLUGINSDIR\Ostrel.exe" /quit' $0
        ; An Ostrel that does not know the request would end at once with 0: believe only a
        ; tray host that is gone.
        ${If} $0 == 0
          FindWindow $1 "${OSTREL_HOST_CLASS}"
          ${If} $1 <> 0
            StrCpy $0 1
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    Pop $R0
  FunctionEnd
!macroend
!insertmacro AskOstrelToQuit ""
!insertmacro AskOstrelToQuit "un."

; The autostart value, exactly as Ostrel's settings window writes it: the quoted Brambex.exe
; beside Ostrel.exe in the machine's 64-bit view, and no value in the 32-bit view (left by an
; earlier 32-bit installation) or the user's key; logon would start each.
!macro RemoveRunValues
  SetRegView 32
  DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  SetRegView 64
  DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
!macroend

; The data folders the programs use: GLIMRA_DATA_DIR when set, else the system directory (an
; Ostrel with administrator rights) and the current user's own folder (one without). Calls
; FUNCTION with $R9 holding each folder that exists.
!macro ForEachDataFolder FUNCTION
  ReadEnvStr $R9 GLIMRA_DATA_DIR
  ${If} $R9 != ""
    Call ${FUNCTION}
  ${Else}
    StrCpy $R9 "$SYSDIR"
    Call ${FUNCTION}
    SetShellVarContext current
    StrCpy $R9 "$APPDATA\Glimra"
    SetShellVarContext all
    ${If} ${FileExists} "$R9\*.*"
      Call ${FUNCTION}
    ${EndIf}
  ${EndIf}
!macroend

; --- installer -------------------------------------------------------------------------------

Function .onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RequireAdministrator

  ; An upgrade goes where the last install went, unless /D names another folder.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\Glimra"
  ${AndIf} ${FileExists} "$0\Ostrel.exe"
    StrCpy $INSTDIR $0
  ${EndIf}

  ; Autostart: on for a new install; an upgrade keeps what the user chose (one of the Run values
  ; is there or none is); /AUTOSTART and /NOAUTOSTART decide either way.
  StrCpy $Autostart 1
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${If} $0 != ""
    Call AutostartEntryPresent
    Pop $Autostart
  ${EndIf}
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/NOAUTOSTART" $0
  ${IfNot} ${Errors}
    StrCpy $Autostart 0
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/AUTOSTART" $0
  ${IfNot} ${Errors}
    StrCpy $Autostart 1
  ${EndIf}
  ; A deployment that installs for whoever logs on next (as SYSTEM, say) has nobody to start
  ; Ostrel for.
  StrCpy $StartAfterSilent 1
  ClearErrors
  ${GetOptions} $1 "/NOSTART" $0
  ${IfNot} ${Errors}
    StrCpy $StartAfterSilent 0
  ${EndIf}
FunctionEnd

; Pushes 1 when any of the three Run values exists, else 0.
Function AutostartEntryPresent
  Push 0
  SetRegView 32
  ReadRegStr $0 HKLM "${RUN_KEY}" "${RUN_VALUE}"
  SetRegView 64
  ReadRegStr $1 HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ReadRegStr $2 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} "$0$1$2" != ""
    Pop $0
    Push 1
  ${EndIf}
FunctionEnd

; The new files go down beside the old ones under temporary names first, so that a failure
; here changes nothing of the installed version.
!macro PutDown NAME
  ${If} $Failure == ""
    Delete "$INSTDIR\${NAME}.new"
    ClearErrors
    File "/oname=${NAME}.new" "${STAGE_DIR}\${NAME}"
    ${If} ${Errors}
      StrCpy $Failure "${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

; Each placed file goes through three states: 0 untouched, 1 the old file moved aside as .old,
; 2 the new file in place. HADOLD says whether there was an old one.
!macro SwapIn NAME STATE HADOLD
  StrCpy ${STATE} 0
  StrCpy ${HADOLD} 0
  ${If} $Failure == ""
  ${AndIf} ${FileExists} "$INSTDIR\${NAME}.new"
    ${If} ${FileExists} "$INSTDIR\${NAME}"
      StrCpy ${HADOLD} 1
      Delete "$INSTDIR\${NAME}.old"
      ClearErrors
      Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
      ${If} ${Errors}
        StrCpy $Failure "${NAME}"
      ${Else}
        StrCpy ${STATE} 1
      ${EndIf}
    ${EndIf}
    ${If} $Failure == ""
      ClearErrors
      Rename "$INSTDIR\${NAME}.new" "$INSTDIR\${NAME}"
      ${If} ${Errors}
        StrCpy $Failure "${NAME}"
      ${Else}
        StrCpy ${STATE} 2
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

!macro PutBack NAME STATE HADOLD
  ${If} ${STATE} == 2
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} ${STATE} <> 0
  ${AndIf} ${HADOLD} == 1
    Rename "$INSTDIR\${NAME}.old" "$INSTDIR\${NAME}"
  ${EndIf}
  Delete "$INSTDIR\${NAME}.new"
!macroend

; An old file still in use (a Brambex that runs, an Ostrel of another session) goes at the next
; restart; that is no reason to ask for one, and the finish page would show the restart choice
; instead of its boxes.
!macro DropOld NAME STATE HADOLD
  ${If} ${HADOLD} == 1
    Delete /REBOOTOK "$INSTDIR\${NAME}.old"
    SetRebootFlag false
  ${EndIf}
!macroend

; Every file the install places, in the order of the swap; version.ini last, so that the version
; text never names files that are not there.
!macro ForEachPlacedFile MACRO
  !insertmacro ${MACRO} "Ostrel.exe" $R1 $R2
  !insertmacro ${MACRO} "Brambex.exe" $R3 $R4
  !insertmacro ${MACRO} "Uninstall.exe" $R5 $R6
  !insertmacro ${MACRO} "Config.ini" $R7 $R8
  !insertmacro ${MACRO} "version.ini" $R9 $R0
!macroend

Section "Glimra" SecMain
  SectionIn RO
  SetOverwrite on
  StrCpy $Failure ""
  ClearErrors
  CreateDirectory "$INSTDIR"
  SetOutPath "$INSTDIR"
  ${If} ${Errors}
    StrCpy $Failure "$INSTDIR"
  ${EndIf}

  !insertmacro PutDown "Ostrel.exe"
  !insertmacro PutDown "Brambex.exe"
  !insertmacro PutDown "version.ini"
  ; A Config.ini that is there holds what the user set by hand: it stays.
  ${IfNot} ${FileExists} "$INSTDIR\Config.ini"
    !insertmacro PutDown "Config.ini"
  ${EndIf}
  ${If} $Failure == ""
    Delete "$INSTDIR\Uninstall.exe.new"
    ClearErrors
    WriteUninstaller "$INSTDIR\Uninstall.exe.new"
    ${If} ${Errors}
      StrCpy $Failure "Uninstall.exe"
    ${EndIf}
  ${EndIf}
  ${If} $Failure != ""
    Call RemoveNewFiles
    MessageBox MB_OK|MB_ICONSTOP "파일을 설치할 수 없습니다: $Failure$\r$\n아무것도 바뀌지 않았습니다." /SD IDOK
    SetErrorLevel ${EXIT_FILES_NOT_PLACED}
    Abort
  ${EndIf}

  AskAgain:
  Push "$INSTDIR\Ostrel.exe.new"
  Call AskOstrelToQuit
  ${If} $0 != 0
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Glimra(Ostrel.exe)가 종료되지 않았습니다.$\r$\nGlimra를 종료한 뒤 [다시 시도]를 누르세요. [취소]를 누르면 아무것도 바꾸지 않고 설치를 멈춥니다." /SD IDCANCEL IDRETRY AskAgain
    Call RemoveNewFiles
    SetErrorLevel ${EXIT_OSTREL_STILL_RUNS}
    Abort
  ${EndIf}

  !insertmacro ForEachPlacedFile SwapIn
  ${If} $Failure != ""
    !insertmacro ForEachPlacedFile PutBack
    ${If} $OstrelWasRunning == 1
      Call StartOstrel
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "파일을 바꿀 수 없습니다: $Failure$\r$\n이전 버전을 그대로 두었습니다." /SD IDOK
    SetErrorLevel ${EXIT_FILES_NOT_PLACED}
    Abort
  ${EndIf}
  !insertmacro ForEachPlacedFile DropOld

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\Glimra.lnk" "$INSTDIR\Ostrel.exe" "" "$INSTDIR\Ostrel.exe" 0
  Call WriteUninstallEntry
  Call ApplyAutostart

  ; Without the finish page nobody ticks "Glimra 실행": a silent install starts Ostrel itself.
  ${If} ${Silent}
  ${AndIf} $StartAfterSilent == 1
    Call StartOstrel
  ${EndIf}
SectionEnd

Function RemoveNewFiles
  Delete "$INSTDIR\Ostrel.exe.new"
  Delete "$INSTDIR\Brambex.exe.new"
  Delete "$INSTDIR\version.ini.new"
  Delete "$INSTDIR\Config.ini.new"
  Delete "$INSTDIR\Uninstall.exe.new"
  ; A folder this install made stays only when something else is in it; the installer's own
  ; working folder would keep it.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
FunctionEnd

Function WriteUninstallEntry
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ostrel.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "http://www.glimra.co.kr"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd

; The Run values and the options file's "AutoExcute" are one setting: Ostrel ticks its box from
; the option at each start and then writes or leaves the Run value accordingly, so a Run value
; without the option would be gone after the next start, and the option without the value would
; show a ticked box that starts nothing.
Function ApplyAutostart
  !insertmacro RemoveRunValues
  ${If} $Autostart == 1
    SetRegView 64
    WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\Brambex.exe"'
  ${EndIf}
  StrCpy $R8 0
  !insertmacro ForEachDataFolder SetAutostartOptionIn
  ; No options file yet means the option's default, which is on; off needs a file saying so,
  ; in the folder an Ostrel with the rights of this install would use. One without them takes
  ; it over from there at its first start.
  ${If} $R8 == 0
  ${AndIf} $Autostart == 0
    ReadEnvStr $R9 GLIMRA_DATA_DIR
    ${If} $R9 == ""
      StrCpy $R9 "$SYSDIR"
    ${EndIf}
    WriteINIStr "$R9\${OPTIONS_FILE}" "option" "AutoExcute" "0"
  ${EndIf}
FunctionEnd

; Sets the option in the options file of folder $R9 when it differs; $R8 = 1 when a file was
; found. An unchanged file is not rewritten.
Function SetAutostartOptionIn
  ${If} ${FileExists} "$R9\${OPTIONS_FILE}"
    StrCpy $R8 1
    ReadINIStr $0 "$R9\${OPTIONS_FILE}" "option" "AutoExcute"
    ${If} $0 == ""
      StrCpy $0 1
    ${EndIf}
    ${If} $0 != $Autostart
      WriteINIStr "$R9\${OPTIONS_FILE}" "option" "AutoExcute" "$Autostart"
    ${EndIf}
  ${EndIf}
FunctionEnd

; Started through the user's shell, not by this elevated process: Ostrel runs with the user's
; own rights, as the logon start does, and so uses the same data folder and reaches the same
; windows.
Function StartOstrel
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\Ostrel.exe"'
FunctionEnd

Function FinishShow
  ${NSD_SetState} $mui.FinishPage.ShowReadme $Autostart
FunctionEnd

Function FinishBoxesActedOnInLeave
FunctionEnd

Function FinishLeave
  ${NSD_GetState} $mui.FinishPage.ShowReadme $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  ${If} $0 != $Autostart
    StrCpy $Autostart $0
    Call ApplyAutostart
  ${EndIf}
  ${NSD_GetState} $mui.FinishPage.Run $0
  ${If} $0 == ${BST_CHECKED}
    Call StartOstrel
  ${EndIf}
FunctionEnd

; --- uninstaller -----------------------------------------------------------------------------

!macro RemoveLeftovers NAME
  Delete "$INSTDIR\${NAME}.new"
  Delete /REBOOTOK "$INSTDIR\${NAME}.old"
  Delete "$INSTDIR\${NAME}.tmp"
!macroend

Section "un.Glimra" UnSecMain
  SectionIn RO
  ${If} ${FileExists} "$INSTDIR\Ostrel.exe"
    AskAgain:
    Push "$INSTDIR\Ostrel.exe"
    Call un.AskOstrelToQuit
    ${If} $0 != 0
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Glimra(Ostrel.exe)가 종료되지 않았습니다.$\r$\nGlimra를 종료한 뒤 [다시 시도]를 누르세요. [취소]를 누르면 아무것도 지우지 않고 멈춥니다." /SD IDCANCEL IDRETRY AskAgain
      SetErrorLevel ${EXIT_OSTREL_STILL_RUNS}
      Abort
    ${EndIf}
  ${EndIf}

  !insertmacro RemoveRunValues
  SetShellVarContext all
  Delete "$SMPROGRAMS\Glimra.lnk"

  Delete /REBOOTOK "$INSTDIR\Ostrel.exe"
  Delete /REBOOTOK "$INSTDIR\Brambex.exe"
  Delete "$INSTDIR\version.ini"
  Delete "$INSTDIR\Config.ini"
  ; What the programs themselves leave in their folder: the updater's log and staging folder,
  ; the temporary files of a write cut short, what an interrupted install left.
  Delete "$INSTDIR\Brambex.log"
  RMDir /r "$INSTDIR\update.staging"
  !insertmacro RemoveLeftovers "Ostrel.exe"
  !insertmacro RemoveLeftovers "Brambex.exe"
  !insertmacro RemoveLeftovers "version.ini"
  !insertmacro RemoveLeftovers "Config.ini"
  !insertmacro RemoveLeftovers "Uninstall.exe"
  Delete "$INSTDIR\Uninstall.exe"
  ; Never /r: the folder may hold files of the user's own. Only a folder whose files go at the
  ; next restart goes with them; one that is left because it holds other files is not a reason
  ; to report files left for a restart.
  ${If} ${RebootFlag}
    RMDir /REBOOTOK "$INSTDIR"
  ${Else}
    RMDir "$INSTDIR"
  ${EndIf}

  SetRegView 64
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.설정과 목록 파일도 지우기" UnSecData
  !insertmacro ForEachDataFolder un.RemoveDataFilesIn
SectionEnd

Section "-un.ExitCode"
  ${If} ${RebootFlag}
    SetErrorLevel ${EXIT_FILES_LEFT_FOR_RESTART}
  ${EndIf}
SectionEnd

; After the sections: it selects one.
Function un.onInit
  SetRegView 64
  SetShellVarContext all
  !insertmacro RequireAdministrator
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/REMOVEDATA" $0
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecData} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; Only the programs' own files: the folder may be the system directory.
Function un.RemoveDataFilesIn
  Delete "$R9\Ostrel060216.ini"
  Delete "$R9\Ostrel060216.dat"
  Delete "$R9\Ostrel060217.dat"
  Delete "$R9\Ostrel060216.dat.full"
  Delete "$R9\Ostrel060217.dat.full"
  Delete "$R9\Ostrel.log"
  Delete "$R9\Ostrel.hidden"
  Delete "$R9\Ostrel060216.ini.tmp"
  Delete "$R9\Ostrel060216.dat.tmp"
  Delete "$R9\Ostrel060217.dat.tmp"
  Delete "$R9\Ostrel.log.tmp"
  Delete "$R9\Ostrel.hidden.tmp"
  Delete "$R9\Brambex.log"
  Delete "$R9\Ostrel-crash-*.dmp"
  Delete "$R9\Brambex-crash-*.dmp"
  ${If} $R9 != "$SYSDIR"
    RMDir "$R9"
  ${EndIf}
FunctionEnd
