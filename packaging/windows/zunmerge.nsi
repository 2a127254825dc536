; The zunmerge installer for Windows: a per-user install that needs no administrator rights, so
; that the program folder, where the window keeps !Config.ini and Config.ini and writes its repair
; output, stays writable for the operator.
;
; Built by scripts/package-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=<x.y.z> -DSTAGE=<folder with the files>
;            -DOUTFILE=<setup.exe> packaging/windows/zunmerge.nsi
; STAGE holds zunmerge-gui.exe, zunmerge.exe and README.txt, as they go into the zip.
;
; The uninstaller removes exactly what the installer wrote, each file by its name, and then the
; program folder only if it is empty: an operator's !Config.ini, Config.ini, repair output or
; merge results in that folder are never touched.

!ifndef VERSION | STAGE | OUTFILE
  !error "define VERSION, STAGE and OUTFILE (makensis -DVERSION=... -DSTAGE=... -DOUTFILE=...)"
!endif

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define APP_NAME "zunmerge"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_NAME}"
!define SHORTCUT_FOLDER "$SMPROGRAMS\${APP_NAME}"
!define SHORTCUT "${SHORTCUT_FOLDER}\${APP_NAME}.lnk"

Name "${APP_NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
; Installing again goes to the folder of the current install.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define MUI_ABORTWARNING
; The program's own icon (relative to this script's folder).
!define MUI_ICON "..\..\app\win32\zunmerge.ico"
!define MUI_UNICON "..\..\app\win32\zunmerge.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zunmerge-gui.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the language of the operator's Windows: Chinese (the first one, also
; taken for any language that is neither) or English.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString ShortcutText ${LANG_SIMPCHINESE} "游戏服务器数据合并工具"
LangString ShortcutText ${LANG_ENGLISH} "game-server data merge tool"
LangString KeptText ${LANG_SIMPCHINESE} "程序文件夹中还有其他文件(例如 !Config.ini、修复结果),已保留:"
LangString KeptText ${LANG_ENGLISH} "The program folder holds other files (!Config.ini, repair output, ...); kept:"
LangString InUseText ${LANG_SIMPCHINESE} "无法删除(正在使用?):"
LangString InUseText ${LANG_ENGLISH} "Could not remove (in use?):"

; No copyright line: the project states none.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APP_NAME} ${VERSION} setup"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "zunmerge" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}/zunmerge-gui.exe"
  File "${STAGE}/zunmerge.exe"
  File "${STAGE}/README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${SHORTCUT_FOLDER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\zunmerge-gui.exe" "" "" "" SW_SHOWNORMAL "" \
    "$(ShortcutText)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zunmerge-gui.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes one installed file by name, and says so when it stays (a running program).
!macro RemoveInstalled FILE
  Delete "${FILE}"
  ${If} ${FileExists} "${FILE}"
    DetailPrint "$(InUseText) ${FILE}"
  ${EndIf}
!macroend

Section "Uninstall"
  !insertmacro RemoveInstalled "$INSTDIR\zunmerge-gui.exe"
  !insertmacro RemoveInstalled "$INSTDIR\zunmerge.exe"
  !insertmacro RemoveInstalled "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"

  ; The shortcut and the entry belong to this copy when the entry names this folder (or is
  ; gone): an uninstaller left behind in another folder leaves those of the current install.
  ; The folder is compared by identity, not by its spelling (another drive that leads to it, as
  ; wine's Z:, a short name): a file made here must show there.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 "no"
  ${If} $0 == "$INSTDIR"
  ${OrIf} $0 == ""
    StrCpy $1 "yes"
  ${Else}
    GetTempFileName $2 "$INSTDIR"
    StrLen $3 "$INSTDIR"
    StrCpy $4 $2 $3
    ${If} $2 != ""
    ${AndIf} $4 == "$INSTDIR"
      IntOp $3 $3 + 1
      StrCpy $4 $2 "" $3
      ${If} ${FileExists} "$0\$4"
        StrCpy $1 "yes"
      ${EndIf}
    ${EndIf}
    ${If} $2 != ""
      Delete "$2"
    ${EndIf}
  ${EndIf}
  ${If} $1 == "yes"
    Delete "${SHORTCUT}"
    RMDir "${SHORTCUT_FOLDER}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ; Never recursive: whatever the operator keeps in the folder stays, and so does the folder.
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$(KeptText) $INSTDIR"
  ${EndIf}
SectionEnd
