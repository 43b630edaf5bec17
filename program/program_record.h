// The program's part of the run record: when it ran, which program with which
// control file and settings, and after the library's part what the user was
// told and answered, the version letter and the restart. A record that cannot
// be written changes nothing; without LogFile there is none.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/control_settings.h"
#include "common/program_switches.h"
#include "common/text_lines.h"
#include "program/version_char.h"

namespace vt {

class CProgramRecord {
public:
    // path: where the record goes; empty for none.
    void Open(const std::string& path) { m_path = path; }
    bool Active() const { return !m_path.empty(); }

    // Makes room in the record (MakeRoomInLog: a record that cannot be
    // written or rolled aside is none for this run), then adds the run's head,
    // flushed: written before the library is called, whose part follows it, and
    // where it starts handed to the library (MarkRecordHead). ERROR_SUCCESS, or
    // why it could not be written; the record is then none, and what was
    // written of the head is taken back (a record this run made goes again).
    [[nodiscard]] DWORD Start(const std::string& stamp, const std::string& programPath,
                              const std::string& programVersion, const std::string& controlFile,
                              const CControlSettings& settings, bool libraryFound);

    // The lines of the run's outcome, kept until Finish.
    void Note(const std::string& line) { m_outcome.Add(1, line); }
    void Returned(int result, int restartFlag);
    void Box(const std::string& text, int answer);
    // A message a quiet run does not show.
    void NotShown(const std::string& text);
    void Letter(int result, char letter, LetterStamp stamp);
    // The letter after a run that took the update back (result 1) or did not.
    void LetterOff(int result, char letter, LetterStamp stamp);
    // Which kind of run the switches asked for; nothing for an update's own run.
    void RunKind(UndoAsk ask);
    // The program's exit code and what it means: the record's last line.
    void ExitCode(int code);
    // The About file's copies that the next restart puts in place.
    void AboutCopies(char letter, const std::vector<CAboutCopy>& copies);

    // Adds the outcome and ends the run's block; nothing when the library
    // stopped the record (RecordStopped).
    void Finish();

private:
    std::string m_path;
    CTextLines m_outcome;
};

// A box's text on one line: each line break as "\n".
std::string OneLine(const std::string& text);
// The button a box returned, in words.
std::string AnswerText(int answer);
// What a letter is stamped on: the build version, or a copy of the About file
// that the next restart puts in place, which takes the letter too.
enum class StampedFile { BuildVersion, AboutCopy };
// The version letter's fate after a run that returned result.
std::string LetterText(int result, char letter, LetterStamp stamp,
                       StampedFile on = StampedFile::BuildVersion);
// The version letter's fate after a /undo run that returned result.
std::string LetterOffText(int result, char letter, LetterStamp stamp);

} // namespace vt
