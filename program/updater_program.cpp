#include "program/updater_program.h"

#include "common/control_settings.h"
#include "common/library_path.h"
#include "common/record_guard.h"
#include "common/run_log.h"
#include "common/staging_claims.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/log_file.h"
#include "program/messages.h"
#include "program/paths.h"
#include "program/version_char.h"

namespace vt {

namespace {

constexpr DWORD kControlPathSize = 1024;

} // namespace

int CUpdaterProgram::ShowText(UINT id, UINT style)
{
    const std::string text = m_host.LoadText(id);
    const int answer = m_host.ShowMessage(text.c_str(), m_title.c_str(), style);
    m_record.Box(text, answer);
    return answer;
}

void CUpdaterProgram::Run()
{
    if (!m_host.AcquireSingleInstance())
        return;
    RunUpdate();
    m_record.Finish();
}

void CUpdaterProgram::RunUpdate()
{
    // Rights, privileges and restart renames follow the platform, so NT-family
    // systems newer than the version code knows are treated as what they are.
    const bool ntPlatform = m_host.IsNtPlatform();
    m_title = m_host.LoadText(IDS_TITLE);

    char controlFile[kControlPathSize] = {};
    char program[kControlPathSize] = {};
    if (m_host.GetProgramPath(program, sizeof program))
        MakeControlFilePath(program, controlFile, sizeof controlFile);

    const CCharRules rules;
    const CControlSettings settings = ReadControlSettings(controlFile, program, rules);
    if (!settings.title.empty())
        m_title = settings.title;
    StartRecord(program, controlFile, settings, rules);

    if (ntPlatform && !m_host.CanWriteMachineSettings()) {
        m_record.Note("stopped: no right to change the machine's settings");
        ShowText(IDS_UPDATE_FAILED, MB_ICONEXCLAMATION);
        return;
    }

    int restartFlag = 0;
    int result = 0;
    if (!settings.libraryPath.empty())
        result = m_host.CallUpdateLibrary(settings.libraryPath.c_str(), controlFile,
                                          m_title.c_str(), &restartFlag);
    else
        m_record.Note("library: not called (nothing is loaded)");
    m_record.Returned(result, restartFlag);

    if (result == 1) {
        std::vector<CAboutCopy> aboutCopies;
        const LetterStamp stamp = StampVersionChar(
            settings.letter, HKEY_LOCAL_MACHINE, rules,
            StagingListIn(SystemWindowsFolder(rules), rules), &aboutCopies);
        m_record.Letter(result, settings.letter, stamp);
        m_record.AboutCopies(settings.letter, aboutCopies);
        if (restartFlag == 0) {
            m_record.Note("restart: not needed (Reboot=0)");
            ShowText(IDS_UPDATE_DONE, MB_SYSTEMMODAL);
        }
        else
            RestartWindows(ntPlatform);
    } else {
        m_record.Letter(result, settings.letter, LetterStamp::NoLetter);
        m_record.Note("restart: not offered");
        if (result != 0)
            ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        else
            ShowText(IDS_NOTHING_TO_UPDATE, MB_SYSTEMMODAL);
    }
}

void CUpdaterProgram::StartRecord(const char* program, const char* controlFile,
                                  const CControlSettings& settings, const CCharRules& rules)
{
    // A record that would be written into one of the update's own files is
    // none; the library stops it too when it finds it among the targets.
    ClearRecordStopped();
    const bool ownFile = !UpdateFilesGuard(controlFile, SystemWindowsFolder(rules),
                                           HKEY_LOCAL_MACHINE, rules)
                              .Forbids(settings.logFile)
                              .empty();
    m_record.Open(ownFile ? std::string() : settings.logFile);
    if (!m_record.Active())
        return;
    const bool libraryFound =
        !settings.libraryPath.empty() &&
        PathExists(LibraryFileLoaded(settings.libraryPath, rules).c_str());
    m_record.Start(LocalTimeStamp(), program, ModuleFileVersion(GetModuleHandleA(nullptr)),
                   controlFile, settings, libraryFound);
}

void CUpdaterProgram::RestartWindows(bool ntFlag)
{
    const int answer = ShowText(IDS_RESTART_NOW, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
    if (answer == IDNO) {
        m_record.Note("restart: declined");
        ShowText(IDS_RESTART_LATER, MB_OK);
        return;
    }
    if (answer != IDYES) {
        m_record.Note("restart: not requested (no answer)");
        return;
    }

    // A privilege that cannot be had is reported, but the request is still made:
    // some systems grant the restart anyway.
    if (ntFlag && !m_host.EnableShutdownPrivilege()) {
        m_record.Note("shutdown privilege: not granted");
        ShowText(IDS_CANNOT_RESTART, MB_SETFOREGROUND | MB_ICONEXCLAMATION);
    }
    const bool granted = m_host.RequestRestart();
    m_record.Note(granted ? "restart: requested, accepted" : "restart: requested, refused");
    if (!granted)
        ShowText(IDS_CANNOT_RESTART, MB_SETFOREGROUND | MB_ICONEXCLAMATION);
}

} // namespace vt
