#include "program/program_record.h"

#include "common/control_text.h"
#include "common/exit_codes.h"
#include "common/quote.h"
#include "common/run_log.h"
#include "platform/files.h"
#include "platform/log_file.h"

namespace vt {

std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    return line;
}

std::string AnswerText(int answer)
{
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    case 0: return "none (the box could not be shown)";
    }
    return "none (the box returned " + std::to_string(answer) + ")";
}

std::string LetterText(int result, char letter, LetterStamp stamp, StampedFile on)
{
    if (letter == '\0')
        return "none to stamp (VersionAddChar names no letter)";
    const std::string named(1, letter);
    if (result != 1)
        return named + " not stamped: the update was not applied in full";
    const std::string what = on == StampedFile::BuildVersion
                                 ? "the build version"
                                 : "the About file the next restart puts in place";
    switch (stamp) {
    case LetterStamp::Stamped: return named + " stamped on " + what;
    case LetterStamp::NoLetter: return "none to stamp (VersionAddChar names no letter)";
    case LetterStamp::AlreadyLast:
        return named + " not stamped: it is already " + what + "'s last letter";
    case LetterStamp::NoBuildVersion:
        return named + " not stamped: no build version of the product can be read";
    case LetterStamp::NoRoom:
        return named + " not stamped: " + what + " would be longer than 258 characters";
    case LetterStamp::WriteFailed:
        return named + " not stamped: " + what + " cannot be written";
    case LetterStamp::TakenOff:
    case LetterStamp::NotLast:
    case LetterStamp::NotStampedByIt: break;  // a stamp never ends so
    }
    return "";
}

std::string LetterOffText(int result, char letter, LetterStamp stamp)
{
    if (letter == '\0')
        return "none to take off (VersionAddChar names no letter)";
    const std::string named(1, letter);
    if (result != 1)
        return named + " not taken off: the update was not taken back";
    switch (stamp) {
    case LetterStamp::TakenOff: return named + " taken off the build version";
    case LetterStamp::NoLetter: return "none to take off (VersionAddChar names no letter)";
    case LetterStamp::NotLast:
        return named + " not taken off: it is not the build version's last letter";
    case LetterStamp::NoBuildVersion:
        return named + " not taken off: no build version of the product can be read";
    case LetterStamp::WriteFailed:
        return named + " not taken off: the build version cannot be written";
    case LetterStamp::NotStampedByIt:
        return named + " not taken off: the build version ended with it before the update";
    case LetterStamp::Stamped:
    case LetterStamp::AlreadyLast:
    case LetterStamp::NoRoom: break;  // taking off never ends so
    }
    return "";
}

DWORD CProgramRecord::Start(const std::string& stamp, const std::string& programPath,
                            const std::string& programVersion, const std::string& controlFile,
                            const CControlSettings& settings, bool libraryFound)
{
    ClearRecordHead();
    if (!Active())
        return ERROR_SUCCESS;
    const bool wasThere = PathExists(m_path.c_str());
    if (!MakeRoomInRecord(m_path)) {
        m_path.clear();
        return ERROR_ACCESS_DENIED;
    }
    CFileStamp before;
    const bool there = ReadFileStamp(m_path.c_str(), before);
    CTextLines out;
    out.Add(0, kRecordLead + stamp);
    out.Add(1, "program: " + programPath +
                   (programVersion.empty() ? std::string(" (no version resource)")
                                           : " (file version " + programVersion + ")"));
    out.Add(1, "control file: " + controlFile);
    AddControlText(out, settings, libraryFound);
    const DWORD error = AppendLogTextFlushed(m_path.c_str(), out.Text());
    if (error != ERROR_SUCCESS) {
        // Nothing of this run stays in a record it cannot write: a record it
        // made goes, one that was there loses what the run added to it. Each
        // is tried once: the run is told of the failed write either way, and
        // writes to the record no more.
        if (there) {
            static_cast<void>(CutLogTo(m_path.c_str(), before.size));
        } else {
            DeleteFileA(m_path.c_str());
            // A record rolled aside to make room for this run gets its name back.
            if (wasThere)
                static_cast<void>(PutRolledLogBack(m_path.c_str()));
        }
        m_path.clear();
        return error;
    }
    CFileStamp after;
    if (ReadFileStamp(m_path.c_str(), after))
        MarkRecordHead(there ? before.size : 0, after.size);
    return ERROR_SUCCESS;
}

void CProgramRecord::Returned(int result, int restartFlag)
{
    Note("library returned: " + std::to_string(result) + ", restart flag " +
         std::to_string(restartFlag));
}

void CProgramRecord::Box(const std::string& text, int answer)
{
    Note("message: " + Quote(OneLine(text)));
    Note("answer: " + AnswerText(answer));
}

void CProgramRecord::NotShown(const std::string& text)
{
    Note("message (not shown: no window in this run): " + Quote(OneLine(text)));
}

void CProgramRecord::Letter(int result, char letter, LetterStamp stamp)
{
    Note("letter: " + LetterText(result, letter, stamp));
}

void CProgramRecord::LetterOff(int result, char letter, LetterStamp stamp)
{
    Note("letter: " + LetterOffText(result, letter, stamp));
}

void CProgramRecord::RunKind(UndoAsk ask)
{
    switch (ask) {
    case UndoAsk::None: return;
    case UndoAsk::Keep: Note("run: keeping an undo set (/keepundo)"); return;
    case UndoAsk::Undo: Note("run: taking the update back (/undo)"); return;
    case UndoAsk::Drop: Note("run: removing the undo set (/dropundo)"); return;
    }
}

void CProgramRecord::ExitCode(int code)
{
    const std::string meaning = ExitCodeMeaning(code);
    Note("exit code: " + std::to_string(code) + (meaning.empty() ? std::string() : " (" + meaning + ")"));
}

void CProgramRecord::AboutCopies(char letter, const std::vector<CAboutCopy>& copies)
{
    for (const CAboutCopy& copy : copies)
        Note("letter: " + LetterText(1, letter, copy.stamp, StampedFile::AboutCopy) + " (" +
             copy.path + ")");
}

void CProgramRecord::Finish()
{
    // The library found the record among the update's targets: the file is
    // the new one now, and is left as the update made it.
    if (!Active() || RecordStopped())
        return;
    CTextLines out;
    out.Add(0, "outcome");
    std::string text = out.Text() + m_outcome.Text();
    text += "end of run\n\n";
    AppendToLog(m_path, text);
    m_outcome = CTextLines();
}

} // namespace vt
