#include "program/updater_program.h"

#include "common/control_file.h"
#include "common/control_settings.h"
#include "common/library_path.h"
#include "common/program_switches.h"
#include "common/record_guard.h"
#include "common/run_log.h"
#include "common/staging_claims.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/log_file.h"
#include "platform/handles.h"
#include "platform/path_parts.h"
#include "platform/system_error.h"
#include "common/exit_codes.h"
#include "program/messages.h"
#include "program/paths.h"
#include "program/version_char.h"

namespace vt {

int CUpdaterProgram::ShowText(UINT id, UINT style)
{
    return ShowBox(m_host.LoadText(id), style);
}

int CUpdaterProgram::ShowBox(const std::string& text, UINT style)
{
    if (m_switches.quiet) {
        m_record.NotShown(text);
        return 0;
    }
    const int answer = m_host.ShowMessage(text.c_str(), m_title.c_str(), style);
    m_record.Box(text, answer);
    return answer;
}

int CUpdaterProgram::Run(const CRunSwitches& switches)
{
    m_switches = switches;
    // A box no one can see waits for ever; a tool that asked for the restart
    // still gets it.
    if (!m_switches.quiet && !m_host.ScreenVisible()) {
        m_switches.quiet = true;
        m_switches.noRestart = !m_switches.forceRestart;
    }
    m_title = m_host.LoadText(IDS_TITLE);
    if (!m_switches.notUnderstood.empty())
        return RefuseCommandLine();
    if (m_switches.usage) {
        if (!m_switches.quiet)
            m_host.ShowMessage(m_host.LoadText(IDS_USAGE).c_str(), m_title.c_str(), MB_OK);
        return kExitDone;
    }
    if (!m_host.AcquireSingleInstance())
        return kExitAlreadyRunning;
    HandSwitchesToLibrary(m_switches.quiet, SwitchedLogFile());
    HandUndoToLibrary(UndoAskOf(m_switches));
    const int code = RunUpdate();
    m_record.ExitCode(code);
    m_record.Finish();
    return code;
}

std::string CUpdaterProgram::SwitchedLogFile() const
{
    if (m_switches.logFile.empty())
        return std::string();
    // Whatever the library's current folder, the one the tool meant.
    const std::string logFile = FullPath(m_switches.logFile);
    return logFile.empty() ? m_switches.logFile : logFile;
}

int CUpdaterProgram::RefuseCommandLine()
{
    // A tool that runs the program unattended sees no box: the record, where
    // there is one, says which word it did not understand. Only a record that
    // can be written as it stands is written (no folder is made for it, and
    // nothing stops for want of it), and none while another copy runs, whose
    // block it would break into.
    if (m_host.AcquireSingleInstance()) {
        HandSwitchesToLibrary(m_switches.quiet, SwitchedLogFile());
        HandUndoToLibrary(UndoAsk::None);
        char controlFile[kControlPathSize] = {};
        char program[kControlPathSize] = {};
        if (NameProgramFiles(program, controlFile)) {
            const CCharRules rules;
            CControlSettings settings;
            CRecordGuard ownFiles(rules);
            ReadControl(program, controlFile, rules, settings, ownFiles);
            // A path no record may have (a stream, a device) is refused here as
            // a run refuses it.
            if (PathSyntaxProblem(settings.logFile, rules).empty() &&
                StartRecord(program, controlFile, settings, ownFiles, rules) == ERROR_SUCCESS)
                m_record.Note("stopped: the command line is not understood: " +
                              m_switches.problem);
        }
    }
    ShowBox("Vtrefresh: " + m_switches.problem + "\n\n" + m_host.LoadText(IDS_USAGE), MB_OK);
    m_record.ExitCode(kExitBadCommandLine);
    m_record.Finish();
    return kExitBadCommandLine;
}

bool CUpdaterProgram::NameProgramFiles(char (&program)[kControlPathSize],
                                       char (&controlFile)[kControlPathSize])
{
    return m_host.GetProgramPath(program, static_cast<DWORD>(sizeof program)) &&
           MakeControlFilePath(program, controlFile, sizeof controlFile);
}

void CUpdaterProgram::ReadControl(const char* program, const char* controlFile,
                                  const CCharRules& rules, CControlSettings& settings,
                                  CRecordGuard& ownFiles)
{
    // The program's reading of the control file ends here, before the
    // library reads it: a large control file is not held twice.
    const CControlReader controlValues(controlFile);
    settings = ReadControlSettings(controlValues, program, rules);
    // The update's own files, read once and only when a record is asked for.
    if (!settings.logFile.empty() || !m_switches.logFile.empty())
        ownFiles = UpdateFilesGuard(controlValues, program,
                                    settings.libraryPath.empty()
                                        ? std::string()
                                        : LibraryFileLoaded(settings.libraryPath, rules),
                                    SystemWindowsFolder(rules), HKEY_LOCAL_MACHINE, rules);
}

int CUpdaterProgram::RunUpdate()
{
    // Rights, privileges and restart renames follow the platform, so NT-family
    // systems newer than the version code knows are treated as what they are.
    const bool ntPlatform = m_host.IsNtPlatform();

    // The library reads the control file's path into a buffer of the same
    // size: a path the program can name, the library can too.
    char controlFile[kControlPathSize] = {};
    char program[kControlPathSize] = {};
    const bool named = NameProgramFiles(program, controlFile);

    const CCharRules rules;
    CControlSettings settings;
    CRecordGuard ownFiles(rules);
    ReadControl(program, controlFile, rules, settings, ownFiles);
    if (!settings.title.empty())
        m_title = settings.title;
    // The record /log asks for is the administrator's only window on a run no
    // one watches: it is proved before anything is changed, its head written
    // and flushed, or the run stops with nothing done.
    std::vector<std::string> madeFolders;
    const std::string recordProblem = SwitchedRecordProblem(settings, ownFiles, rules, madeFolders);
    if (!recordProblem.empty())
        return RecordUnwritable(recordProblem, madeFolders);
    const DWORD headError = StartRecord(program, controlFile, settings, ownFiles, rules);
    if (!m_switches.logFile.empty() && headError != ERROR_SUCCESS)
        return RecordUnwritable(settings.logFile + ": its head cannot be written (error " +
                                    std::to_string(headError) + ": " +
                                    SystemErrorText(headError) + ")",
                                madeFolders);
    m_record.RunKind(UndoAskOf(m_switches));

    // Only an absent control file means that there is nothing to do; one that is
    // there but cannot be read is a failed update, not a finished one.
    const CControlFileState control = named ? ControlFileState(controlFile)
                                            : CControlFileState{ControlFile::Unreadable,
                                                                ERROR_FILENAME_EXCED_RANGE};
    if (control.state == ControlFile::Unreadable) {
        m_record.Note("stopped: the control file cannot be read (error " +
                      std::to_string(control.error) + ": " + SystemErrorText(control.error) + ")");
        ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        return kExitNoControlFile;
    }

    if (ntPlatform && !m_host.CanWriteMachineSettings()) {
        m_record.Note("stopped: no right to change the machine's settings");
        ShowText(IDS_UPDATE_FAILED, MB_ICONEXCLAMATION);
        return kExitFailed;
    }

    int restartFlag = 0;
    int result = 0;
    bool called = false;
    if (!settings.libraryPath.empty())
        result = m_host.CallUpdateLibrary(settings.libraryPath.c_str(), controlFile,
                                          m_title.c_str(), &restartFlag, &called);
    else
        m_record.Note("library: not called (nothing is loaded)");
    if (!settings.libraryPath.empty() && !called)
        m_record.Note("library: cannot be loaded or called");
    m_record.Returned(result, restartFlag);

    switch (UndoAskOf(m_switches)) {
    case UndoAsk::Undo: return FinishUndo(result, restartFlag, called, settings.letter, rules,
                                          ntPlatform);
    case UndoAsk::Drop: return FinishDrop(result, called);
    case UndoAsk::None:
    case UndoAsk::Keep: break;
    }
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
            return kExitDone;
        }
        return FinishWithRestart(ntPlatform);
    }
    m_record.Letter(result, settings.letter, LetterStamp::NoLetter);
    if (result == 2 && restartFlag != 0) {
        // Taken back, but not whole until the restart puts back what files in
        // use held.
        ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        OfferRestartToPutBack(ntPlatform);
        return kExitFailed;
    }
    m_record.Note("restart: not offered");
    if (result != 0) {
        ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        return kExitFailed;
    }
    ShowText(IDS_NOTHING_TO_UPDATE, MB_SYSTEMMODAL);
    if (control.state == ControlFile::Absent || !called)
        return kExitNoControlFile;
    return kExitDone;
}

int CUpdaterProgram::FinishUndo(int result, int restartFlag, bool called, char letter,
                                const CCharRules& rules, bool ntFlag)
{
    if (result == 1) {
        // Taken back: the letter that said the update is in place goes too,
        // also when the restart is still to put the rest back.
        // The library knows whether the update put the letter there.
        const LetterStamp off = LetterOffOfUndo() == LetterOff::Stays
                                    ? LetterStamp::NotStampedByIt
                                    : UnstampVersionChar(letter, HKEY_LOCAL_MACHINE, rules);
        m_record.LetterOff(result, letter, off);
        if (restartFlag == 0) {
            m_record.Note("restart: not needed");
            ShowText(IDS_UNDO_DONE, MB_SYSTEMMODAL);
            return kExitDone;
        }
        return FinishWithRestart(ntFlag, IDS_UNDO_DONE, IDS_UNDO_RESTART_NOW);
    }
    m_record.LetterOff(result, letter, LetterStamp::NoLetter);
    if (result == 0 || result == kNothingKept) {
        m_record.Note("restart: not offered");
        ShowText(IDS_NOTHING_TO_UNDO, MB_SYSTEMMODAL);
        return called ? kExitNothingKept : kExitNoControlFile;
    }
    if (result == 2 && restartFlag != 0) {
        // What files in use held goes back as it was only at the restart.
        ShowText(IDS_UNDO_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
        OfferRestartToPutBack(ntFlag);
        return kExitFailed;
    }
    m_record.Note("restart: not offered");
    ShowText(IDS_UNDO_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
    return kExitFailed;
}

int CUpdaterProgram::FinishDrop(int result, bool called)
{
    // Nothing is taken back, so nothing waits for a restart whatever the flag.
    m_record.Note("letter: not touched (/dropundo takes nothing back)");
    m_record.Note("restart: not offered");
    if (result == 1) {
        ShowText(IDS_UNDO_DROPPED, MB_SYSTEMMODAL);
        return kExitDone;
    }
    if (result == 0 || result == kNothingKept) {
        ShowText(IDS_NOTHING_TO_UNDO, MB_SYSTEMMODAL);
        return called ? kExitNothingKept : kExitNoControlFile;
    }
    ShowText(IDS_UPDATE_FAILED, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
    return kExitFailed;
}

int CUpdaterProgram::FinishWithRestart(bool ntFlag, UINT done, UINT question)
{
    if (m_switches.forceRestart) {
        m_record.Note("restart: requested without asking (/forcerestart)");
        return RequestRestart(ntFlag) ? kExitRestartStarted : kExitRestartPending;
    }
    if (m_switches.quiet || m_switches.noRestart) {
        m_record.Note(m_switches.quiet ? "restart: not offered (no one sees the screen, or /quiet)"
                                       : "restart: not offered (/norestart)");
        ShowText(done, MB_SYSTEMMODAL);
        ShowText(IDS_RESTART_LATER, MB_OK);
        return kExitRestartPending;
    }
    return RestartWindows(ntFlag, question) ? kExitRestartStarted : kExitRestartPending;
}

std::string CUpdaterProgram::SwitchedRecordProblem(const CControlSettings& settings,
                                                   const CRecordGuard& ownFiles,
                                                   const CCharRules& rules,
                                                   std::vector<std::string>& madeFolders)
{
    if (m_switches.logFile.empty())
        return std::string();
    // LogFilePath gives nothing for a path the record's buffers cannot hold.
    const std::string& record = settings.logFile;
    if (record.empty())
        return m_switches.logFile + ": the path is 260 characters or more";
    // Everything the path alone tells is told before a folder is made for it.
    const std::string syntax = PathSyntaxProblem(record, rules);
    if (!syntax.empty())
        return record + ": " + syntax;
    const std::string what = ownFiles.Forbids(record);
    if (!what.empty())
        return record + " is " + what + ", which the record is never written into";
    const std::string folder = FolderOf(record, rules);
    if (!folder.empty()) {
        // The folders on the way that are not there yet, the deepest first: made
        // for the record, they go again should it not be written after all.
        for (std::string up = folder; !up.empty() && !PathExists(up.c_str());
             up = FolderOf(up, rules))
            madeFolders.push_back(up);
        if (!MakeFolderPath(folder, rules))
            return record + ": its folder " + folder + " cannot be made";
    }
    const std::string problem = RecordWriteProblem(record);
    if (!problem.empty())
        return record + ": " + problem;
    return std::string();
}

int CUpdaterProgram::RecordUnwritable(const std::string& problem,
                                      const std::vector<std::string>& madeFolders)
{
    for (const std::string& folder : madeFolders)
        static_cast<void>(RemoveDirectoryA(folder.c_str()));  // only an empty one goes, or none
    if (!m_switches.quiet)
        m_host.ShowMessage((m_host.LoadText(IDS_LOG_UNWRITABLE) + "\n" + problem + "\n\n" +
                            m_host.LoadText(IDS_USAGE))
                               .c_str(),
                           m_title.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return kExitLogUnwritable;
}

DWORD CUpdaterProgram::StartRecord(const char* program, const char* controlFile,
                                   const CControlSettings& settings,
                                   const CRecordGuard& ownFiles, const CCharRules& rules)
{
    // A record that would be written into one of the update's own files is
    // none; the library stops it too when it finds it among the targets.
    ClearRecordStopped();
    const bool ownFile = !ownFiles.Forbids(settings.logFile).empty();
    m_record.Open(ownFile ? std::string() : settings.logFile);
    if (!m_record.Active())
        return ERROR_SUCCESS;
    const bool libraryFound =
        !settings.libraryPath.empty() &&
        PathExists(LibraryFileLoaded(settings.libraryPath, rules).c_str());
    return m_record.Start(LocalTimeStamp(), program, ModuleFileVersion(GetModuleHandleA(nullptr)),
                          controlFile, settings, libraryFound);
}

void CUpdaterProgram::OfferRestartToPutBack(bool ntFlag)
{
    m_record.Note("the product is whole again only after the next restart, which puts back "
                  "what files in use held");
    if (m_switches.forceRestart) {
        m_record.Note("restart: requested without asking (/forcerestart)");
        RequestRestart(ntFlag);
        return;
    }
    if (m_switches.quiet || m_switches.noRestart) {
        m_record.Note(m_switches.quiet ? "restart: not offered (no one sees the screen, or /quiet)"
                                       : "restart: not offered (/norestart)");
        ShowText(IDS_RESTART_LATER, MB_OK);
        return;
    }
    RestartWindows(ntFlag, IDS_RESTART_TO_PUT_BACK);
}

bool CUpdaterProgram::RestartWindows(bool ntFlag, UINT question)
{
    const int answer = ShowText(question, MB_SYSTEMMODAL | MB_ICONQUESTION | MB_YESNO);
    if (answer == IDNO) {
        m_record.Note("restart: declined");
        ShowText(IDS_RESTART_LATER, MB_OK);
        return false;
    }
    if (answer != IDYES) {
        m_record.Note("restart: not requested (no answer)");
        return false;
    }
    return RequestRestart(ntFlag);
}

bool CUpdaterProgram::RequestRestart(bool ntFlag)
{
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
    return granted;
}

} // namespace vt
