#include "program/updater_app.h"

#include "common/control_file.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "program/messages.h"
#include "program/paths.h"
#include "program/version_char.h"

namespace vt {

namespace {

constexpr DWORD kControlPathSize = 1024;
constexpr DWORD kValueSize = 1024;      // Title and DllName values: at most 1023 characters
constexpr DWORD kLibraryPathSize = 260; // at most 259 characters

} // namespace

int CUpdaterApp::ShowText(UINT id, UINT style)
{
    const CString text = m_host.LoadText(id);
    return m_host.ShowMessage(text.c_str(), m_strTitle.c_str(), style);
}

bool CUpdaterApp::InitInstance()
{
    Enable3dControls();
    if (!m_host.AcquireSingleInstance())
        return false;

    // Rights, privileges and restart renames follow the platform, so NT-family
    // systems newer than the version code knows are treated as what they are.
    const bool ntPlatform = m_host.IsNtPlatform();
    m_strTitle = m_host.LoadText(IDS_TITLE);

    char controlFile[kControlPathSize] = {};
    char program[kControlPathSize] = {};
    if (m_host.GetProgramPath(program, sizeof program))
        MakeControlFilePath(program, controlFile, sizeof controlFile);

    char value[kValueSize];
    if (ReadProfileText(controlFile, kControlSection, kKeyTitle, "", value, sizeof value) != 0)
        m_strTitle = value;
    char libraryPath[kLibraryPathSize] = {};
    if (ReadProfileText(controlFile, kControlSection, kKeyDllName, kDefaultDllName, value,
                        sizeof value) != 0)
        ResolveLibraryPath(value, program, libraryPath, sizeof libraryPath, CCharRules());

    if (ntPlatform && !m_host.CanWriteMachineSettings()) {
        ShowText(IDS_UPDATE_FAILED, MB_ICONEXCLAMATION);
        return false;
    }

    int restartFlag = 0;
    int result = 0;
    if (libraryPath[0] != '\0')
        result = m_host.CallUpdateLibrary(libraryPath, controlFile, m_strTitle.c_str(),
                                          &restartFlag);

    if (result == 1) {
        AddVersionChar(controlFile);
        if (restartFlag == 0)
            ShowText(IDS_UPDATE_DONE, MB_SYSTEMMODAL);
        else
            RestartWindows(ntPlatform);
    } else if (result != 0) {
        ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
    } else {
        ShowText(IDS_NOTHING_TO_UPDATE, MB_SYSTEMMODAL);
    }
    return false;
}

void CUpdaterApp::RestartWindows(bool ntFlag)
{
    const int answer = ShowText(IDS_RESTART_NOW, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
    if (answer == IDNO) {
        ShowText(IDS_RESTART_LATER, MB_OK);
        return;
    }
    if (answer != IDYES)
        return;

    // A privilege that cannot be had is reported, but the request is still made:
    // some systems grant the restart anyway.
    if (ntFlag && !m_host.EnableShutdownPrivilege())
        ShowText(IDS_CANNOT_RESTART, MB_SETFOREGROUND | MB_ICONEXCLAMATION);
    if (!m_host.RequestRestart())
        ShowText(IDS_CANNOT_RESTART, MB_SETFOREGROUND | MB_ICONEXCLAMATION);
}

} // namespace vt
