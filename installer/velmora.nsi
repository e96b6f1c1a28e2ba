; The Windows installer: a per-user install that needs no administrator, a Start-menu shortcut, a desktop shortcut
; as an option, and an uninstaller registered for the current user. Built by scripts/package-windows.sh:
;   makensis -DVERSION=x.y.z -DSTAGE=<the program's folder> -DFILES=<files.nsh> -DICON=<velmora.ico>
;            -DPICTURE=<wizard.bmp, 164 x 314> -DOUTFILE=<setup.exe>
; Both setup.exe and uninstall.exe take /S to run silently. Neither runs while velmora.exe or velmora-headless.exe
; runs (the programs hold the mutex "VelmoraRunning"); setup.exe needs Windows 10 or later, as Qt 6 does, removes an
; install of Velmora in another folder first, and remembers whether the desktop shortcut was chosen.
; Exit codes in silent mode: 2 aborted, 3 Velmora is running, 4 Windows is too old, 5 the other install stays.
; A 64-bit installer for the 64-bit programs: it runs where they run, Wine64 included.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinVer.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define SETTINGS_KEY "Software\Velmora"

Name "Velmora ${VERSION}"
BrandingText "Velmora ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Velmora"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Velmora ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Orvantis Brenwick"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 Orvantis Brenwick"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${PICTURE}"
; The question on cancel is asked by confirm_abort: MUI's own box would not be topmost.
!define MUI_CUSTOMFUNCTION_ABORT confirm_abort
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Simplified Chinese on Chinese systems; English, the first language, elsewhere.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"

LangString program_section ${LANG_ENGLISH} "Velmora"
LangString program_section ${LANG_SIMPCHINESE} "Velmora 程序"
LangString program_section ${LANG_TRADCHINESE} "Velmora 程式"
LangString desktop_section ${LANG_ENGLISH} "Desktop shortcut"
LangString desktop_section ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString desktop_section ${LANG_TRADCHINESE} "桌面快捷方式"
LangString program_description ${LANG_ENGLISH} "velmora.exe, the window program, and velmora-headless.exe for scripts, with what they need, a Start-menu shortcut and the uninstaller."
LangString program_description ${LANG_SIMPCHINESE} "窗口程序 velmora.exe 和用于脚本的 velmora-headless.exe，以及它们所需的文件、开始菜单快捷方式和卸载程序。"
LangString program_description ${LANG_TRADCHINESE} "視窗程式 velmora.exe 和用於指令碼的 velmora-headless.exe，以及它們所需的檔案、開始選單快捷方式和解除安裝程式。"
LangString desktop_description ${LANG_ENGLISH} "A shortcut to velmora.exe on the desktop."
LangString desktop_description ${LANG_SIMPCHINESE} "在桌面上放置 velmora.exe 的快捷方式。"
LangString desktop_description ${LANG_TRADCHINESE} "在桌面上放置 velmora.exe 的快捷方式。"
LangString running_message ${LANG_ENGLISH} "Velmora is running. Close velmora.exe and velmora-headless.exe, then try again."
LangString running_message ${LANG_SIMPCHINESE} "Velmora 正在运行。请关闭 velmora.exe 和 velmora-headless.exe 后重试。"
LangString running_message ${LANG_TRADCHINESE} "Velmora 正在執行。請關閉 velmora.exe 和 velmora-headless.exe 後重試。"
LangString abort_question ${LANG_ENGLISH} "Are you sure you want to quit Velmora setup?"
LangString abort_question ${LANG_SIMPCHINESE} "确实要退出 Velmora 安装程序吗？"
LangString abort_question ${LANG_TRADCHINESE} "確實要退出 Velmora 安裝程式嗎？"
LangString old_windows_message ${LANG_ENGLISH} "Velmora needs Windows 10 or later."
LangString old_windows_message ${LANG_SIMPCHINESE} "Velmora 需要 Windows 10 或更高版本。"
LangString old_windows_message ${LANG_TRADCHINESE} "Velmora 需要 Windows 10 或更高版本。"
LangString other_install_message ${LANG_ENGLISH} "Velmora is also installed in $R0, and its uninstaller did not finish. Uninstall it under Settings > Apps, then run this setup again."
LangString other_install_message ${LANG_SIMPCHINESE} "Velmora 已安装在 $R0，但其卸载程序未能完成。请先在“设置 > 应用”中卸载它，然后重新运行本安装程序。"
LangString other_install_message ${LANG_TRADCHINESE} "Velmora 已安裝在 $R0，但其解除安裝程式未能完成。請先在“設定 > 應用”中解除安裝它，然後重新執行本安裝程式。"

; Every box is topmost: a running always-on-top Velmora window never covers it. MessageBoxW is called with
; MB_TOPMOST and MB_SYSTEMMODAL (0x41000), which NSIS's MessageBox cannot ask for: Windows keeps a box above with
; either, Wine only with the second. Nothing shows in silent mode.
!define BOX_STOP 0x41010 ; MB_OK|MB_ICONSTOP|MB_SYSTEMMODAL|MB_TOPMOST
!define BOX_QUESTION 0x41034 ; MB_YESNO|MB_ICONEXCLAMATION|MB_SYSTEMMODAL|MB_TOPMOST
!macro TOPMOST_STOP TEXT
    ${IfNot} ${Silent}
        System::Call 'user32::MessageBoxW(p $HWNDPARENT, w "${TEXT}", w "$(^Name)", i ${BOX_STOP}) i'
    ${EndIf}
!macroend

Function confirm_abort
    System::Call 'user32::MessageBoxW(p $HWNDPARENT, w "$(abort_question)", w "$(^Name)", i ${BOX_QUESTION}) i .r0'
    ${If} $0 != 6 ; IDYES
        Abort
    ${EndIf}
FunctionEnd

; Removes the empty folders above FOLDER up to and including TOP, the first folder an install created; a folder
; that holds anything, a file of the user's say, stays.
!macro REMOVE_CREATED_FOLDERS FOLDER TOP
    ${If} ${TOP} != ""
        StrCpy $R3 ${FOLDER}
        StrLen $R4 ${TOP}
        ${Do}
            ${GetParent} $R3 $R3
            StrLen $R5 $R3
            ${IfThen} $R5 < $R4 ${|} ${ExitDo} ${|}
            RMDir $R3
        ${Loop}
    ${EndIf}
!macroend

; Quits with a message while velmora.exe or velmora-headless.exe runs: their files are locked.
!macro REFUSE_WHILE_RUNNING PREFIX
Function ${PREFIX}refuse_while_running
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "VelmoraRunning") p .r0'
    ${If} $0 != 0
        System::Call 'kernel32::CloseHandle(p r0)'
        !insertmacro TOPMOST_STOP "$(running_message)"
        SetErrorLevel 3
        Quit
    ${EndIf}
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_RUNNING ""
!insertmacro REFUSE_WHILE_RUNNING "un."

; An install registered in another folder goes first, by its own uninstaller, run in place so that its exit code
; is the answer; when it fails, nothing is installed.
Function remove_other_install
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 == ""
    ${OrIf} $R0 == $INSTDIR
    ${OrIfNot} ${FileExists} "$R0\uninstall.exe"
        Return
    ${EndIf}
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "CreatedFolder"
    DetailPrint "Removing Velmora from $R0"
    ClearErrors
    ExecWait '"$R0\uninstall.exe" /S _?=$R0' $R1
    ${If} ${Errors}
    ${OrIf} $R1 != 0
        !insertmacro TOPMOST_STOP "$(other_install_message)"
        SetErrorLevel 5
        Quit
    ${EndIf}
    ; Run in place, the uninstaller cannot remove itself.
    Delete "$R0\uninstall.exe"
    RMDir "$R0"
    !insertmacro REMOVE_CREATED_FOLDERS $R0 $R2
FunctionEnd

Section "!$(program_section)" program
    SectionIn RO
    Call remove_other_install
    ; The first folder this install creates, for the uninstaller to remove once empty.
    StrCpy $R2 ""
    StrCpy $R3 $INSTDIR
    ${DoUntil} ${FileExists} "$R3\*.*"
        StrCpy $R2 $R3
        ${GetParent} $R3 $R3
        ${IfThen} $R3 == "" ${|} ${ExitDo} ${|}
    ${Loop}
    ReadRegStr $R4 HKCU "${UNINSTALL_KEY}" "CreatedFolder"
    ${If} $R2 == ""
    ${AndIf} $R4 != ""
        StrCpy $R2 $R4 ; a re-install into the same folder keeps what the first install created
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Velmora"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orvantis Brenwick"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegStr HKCU "${UNINSTALL_KEY}" "CreatedFolder" $R2
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "$(desktop_section)" desktop
    CreateShortcut "$DESKTOP\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0
SectionEnd

; The desktop-shortcut choice, offered again by the next install.
Section "-remember"
    ${If} ${SectionIsSelected} ${desktop}
        WriteRegDWORD HKCU "${SETTINGS_KEY}" "DesktopShortcut" 1
    ${Else}
        WriteRegDWORD HKCU "${SETTINGS_KEY}" "DesktopShortcut" 0
        Delete "$DESKTOP\Velmora.lnk"
    ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${program} $(program_description)
    !insertmacro MUI_DESCRIPTION_TEXT ${desktop} $(desktop_description)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Hong Kong and Macau read Traditional Chinese: NSIS would match them to the first Chinese language, Simplified.
!macro TRADITIONAL_WHERE_READ
    System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
    ${If} $0 = 3076
    ${OrIf} $0 = 5124
    ${OrIf} $0 = 1028
        StrCpy $LANGUAGE ${LANG_TRADCHINESE}
    ${EndIf}
!macroend

Function .onInit
    !insertmacro TRADITIONAL_WHERE_READ
    ${IfNot} ${AtLeastWin10}
        !insertmacro TOPMOST_STOP "$(old_windows_message)"
        SetErrorLevel 4
        Quit
    ${EndIf}
    Call refuse_while_running
    ReadRegDWORD $0 HKCU "${SETTINGS_KEY}" "DesktopShortcut"
    ${If} $0 == 1
        !insertmacro SelectSection ${desktop}
    ${EndIf}
FunctionEnd

Function un.onInit
    !insertmacro TRADITIONAL_WHERE_READ
    Call un.refuse_while_running
FunctionEnd

; Removes what the installer put there, file by file: a folder the user chose may hold files of their own. Then
; the folders the install created, once empty.
Section "Uninstall"
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "CreatedFolder"
    Delete "$SMPROGRAMS\Velmora.lnk"
    Delete "$DESKTOP\Velmora.lnk"
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    !insertmacro REMOVE_CREATED_FOLDERS $INSTDIR $R2
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
