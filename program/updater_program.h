// The updater program: one update run, then it ends.
#pragma once

#include <string>
#include <vector>

#include "common/control_file.h"
#include "common/control_settings.h"
#include "common/record_guard.h"
#include "platform/mbcs.h"
#include "program/command_line.h"
#include "program/host.h"
#include "program/messages.h"
#include "program/program_record.h"

namespace vt {

class CUpdaterProgram {
public:
    explicit CUpdaterProgram(IUpdaterHost& host) : m_host(host) {}

    // The whole run: control file, library call, outcome boxes, version letter and
    // restart, as the switches ask (the update applied, taken back, or its undo
    // set removed). The exit code (common/exit_codes.h).
    int Run(const CRunSwitches& switches = CRunSwitches());

    // The restart dialog after an update that waits for a restart (question:
    // the text that asks); true when the restart was requested and accepted.
    bool RestartWindows(bool ntFlag, UINT question = IDS_RESTART_NOW);

    // Caption of every box of the run.
    const std::string& Title() const { return m_title; }

private:
    int RunUpdate();
    // A command line not understood: the box names the word, and so does the
    // record, where there is one; nothing is changed.
    int RefuseCommandLine();
    // /log's file as a full path; empty without /log.
    std::string SwitchedLogFile() const;
    // The program's path and its control file's, each into its buffer; false
    // when either does not fit.
    [[nodiscard]] bool NameProgramFiles(char (&program)[kControlPathSize],
                                        char (&controlFile)[kControlPathSize]);
    // The program's reading of the control file: [Control], and the update's
    // own files when a record is asked for.
    void ReadControl(const char* program, const char* controlFile, const CCharRules& rules,
                     CControlSettings& settings, CRecordGuard& ownFiles);
    // An update that waits for a restart, as the switches ask (done: the text
    // that says what was done, where no restart is offered; question: the one
    // that asks for it): the exit code.
    int FinishWithRestart(bool ntFlag, UINT done = IDS_UPDATE_DONE, UINT question = IDS_RESTART_NOW);
    // The letter, boxes and restart after the library's /undo run returned
    // result (called: it was called at all): the exit code.
    int FinishUndo(int result, int restartFlag, bool called, char letter, const CCharRules& rules,
                   bool ntFlag);
    // The box after the library's /dropundo run returned result: the exit code.
    int FinishDrop(int result, bool called);
    // A failed update whose files in use the next restart puts back as they
    // were: the restart is offered or made as the switches ask; the run failed
    // whatever the answer.
    void OfferRestartToPutBack(bool ntFlag);
    // Requests the restart without asking; true when accepted.
    bool RequestRestart(bool ntFlag);
    // Why the record /log asks for cannot be written, found before anything is
    // made but its folder (the folders made are added to madeFolders); empty when
    // it can (or /log was not given).
    std::string SwitchedRecordProblem(const CControlSettings& settings,
                                      const CRecordGuard& ownFiles, const CCharRules& rules,
                                      std::vector<std::string>& madeFolders);
    // Opens the record LogFile names, if any, and writes the run's head, flushed;
    // never into one of ownFiles. ERROR_SUCCESS, or why the head could not be
    // written (nothing of it is left then).
    [[nodiscard]] DWORD StartRecord(const char* program, const char* controlFile,
                                    const CControlSettings& settings,
                                    const CRecordGuard& ownFiles, const CCharRules& rules);
    // The box and exit code of a /log record that cannot be written.
    int RecordUnwritable(const std::string& problem, const std::vector<std::string>& madeFolders);
    // Shows a text of the string table; the record keeps it with the answer.
    int ShowText(UINT id, UINT style);
    int ShowBox(const std::string& text, UINT style);

    IUpdaterHost& m_host;
    CRunSwitches m_switches;
    std::string m_title;
    CProgramRecord m_record;
};

} // namespace vt
