; The Windows installer of 苔湾 Turtle Velmora, built on Linux with makensis (scripts/package-windows).
; A per-user install: no administrator rights, the program in the user's own programs folder, a
; Start-menu entry and an uninstaller in the user's "Apps" list. The saves, the preferences and the
; photos live in %APPDATA%\Velmora\TurtleVelmora and are the player's: the uninstaller leaves them.
;
; Defines given by the build: VERSION (0.1.0), STAGE (the folder with velmora.exe, velmora-cli.exe,
; data\ and assets\), ICON (velmora.ico), OUTFILE.
; A 64-bit installer for a 64-bit game: it also runs where no 32-bit Windows layer is (wine64 alone).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"

!define APP_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TurtleVelmora"
!define SHORTCUT "$SMPROGRAMS\苔湾 Turtle Velmora.lnk"

Name "苔湾 Turtle Velmora"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
InstallDirRegKey HKCU "${APP_KEY}" "InstallLocation"
BrandingText "苔湾 Turtle Velmora ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "苔湾 Turtle Velmora"
VIAddVersionKey /LANG=0 "FileDescription" "苔湾 Turtle Velmora installer"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© The Turtle Velmora developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section "Game"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; An update replaces the packaged tree whole, so no picture of an older version stays behind.
  RMDir /r "$INSTDIR\data"
  RMDir /r "$INSTDIR\assets"
  File "${STAGE}\velmora.exe"
  File "${STAGE}\velmora-cli.exe"
  File /r "${STAGE}\data"
  File /r "${STAGE}\assets"
  File /r "${STAGE}\licenses"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

  WriteRegStr HKCU "${APP_KEY}" "DisplayName" "苔湾 Turtle Velmora"
  WriteRegStr HKCU "${APP_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${APP_KEY}" "Publisher" "The Turtle Velmora developers"
  WriteRegStr HKCU "${APP_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKCU "${APP_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APP_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${APP_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${APP_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APP_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder the player chose may hold other things.
Section "Uninstall"
  SetShellVarContext current
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\velmora-cli.exe"
  RMDir /r "$INSTDIR\data"
  RMDir /r "$INSTDIR\assets"
  RMDir /r "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${APP_KEY}"
SectionEnd
