/*
 * Appends the library's part to the run record, one finished block of lines at a time. The methods
 * share m_path, which is also the on switch: the constructor or StopIfTarget may empty it, no
 * method fills it again, and from then on the writing methods do nothing. The order is
 * construction, StopIfTarget before files are copied, Begin, the sections and notes, then End or
 * EndUndo. The free functions build the text of head and tail without touching the record.
 */
#include "engine/tell/run_record.h"

#include "engine/tell/outcome_text.h"

#include "common/program_switches.h"
#include "common/record_guard.h"
#include "common/run_log.h"
#include "engine/machine/machine_description.h"
#include "engine/tell/plan_text.h"
#include "platform/fs_redirection.h"
#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/log_file.h"

namespace vt {

namespace {

// Any value other than the three named ones reads as a failed section.
const char* ResultMeaning(int result)
{
    switch (result) {
    case kNothingApplied: return "nothing applies";
    case kAllApplied: return "every section that applies succeeded";
    case kNothingKept: return "no undo set of this update is kept";
    default: return "a section failed";
    }
}

// The file this code was loaded from: the library in an update, the test
// program in a test.
std::string OwnModuleLine()
{
    // The function's own address finds the module that holds this code, which is the library and
    // not the program that loaded it. If its path cannot be had, the line says so and still gives
    // the version part.
    HMODULE module = ModuleOfAddress(reinterpret_cast<const void*>(&OwnModuleLine));
    char path[MAX_PATH];
    std::string line = "library: ";
    line += GetModulePath(module, path, sizeof path) ? path : "(its path cannot be had)";
    const std::string version = ModuleFileVersion(module);
    line += version.empty() ? " (no version resource)" : " (file version " + version + ")";
    return line;
}

} // namespace

std::string RunResultText(int result, int restartFlag)
{
    return std::to_string(result) + " (" + ResultMeaning(result) + "), restart flag " +
           std::to_string(restartFlag);
}

// Ends with the line "sections" at level 0, under which the level 1 heads that Section adds later
// fall into place.
std::string LibraryRecordHead(const CRunContext& context, const CMachineFacts& machine)
{
    CTextLines out;
    out.Add(0, OwnModuleLine());
    AddMachineText(out, DescribeMachine(context, machine));
    out.Add(0, "sections");
    return out.Text();
}

std::string LibraryRecordTail(const std::string& endsAt, int result, int restartFlag,
                              const std::string& nothingChanged, const std::string& lead)
{
    CTextLines out;
    // Level 1 puts this line among the section heads, as the last entry of the list; the reason
    // and the result return to level 0.
    out.Add(1, "[" + endsAt + "] ends the list: no Method");
    if (!nothingChanged.empty())
        out.Add(0, lead + ": " + nothingChanged);
    out.Add(0, "result: " + RunResultText(result, restartFlag));
    return out.Text();
}

// The path comes from the control file and is kept only if it passes both tests below. Whoever
// holds the object need not ask why it is off, since the writing methods check Active themselves.
CLibraryRecord::CLibraryRecord(const CRunContext& context)
    : m_path(LogFilePath(context.control, context.rules)), m_rules(context.rules)
{
    // The record is named as the program names it, whose part it follows.
    const CUsualFileSystem usual;
    if (!Active())
        return;
    // The program that loaded this library, and this library itself.
    char program[MAX_PATH];
    char library[MAX_PATH];
    const std::string programPath =
        GetModulePath(nullptr, program, sizeof program) ? program : std::string();
    const std::string libraryPath =
        GetModulePath(ModuleOfAddress(reinterpret_cast<const void*>(&OwnModuleLine)), library,
                      sizeof library)
            ? library
            : std::string();
    const CRecordGuard guard = UpdateFilesGuard(context.control, programPath, libraryPath,
                                                context.windowsDir, context.machineRoot, m_rules);
    // The guard is asked first, and a path it forbids skips MakeRoomInRecord, so one of the
    // update's own files is not rolled aside. Either refusal empties the path and turns the record
    // off.
    if (!guard.Forbids(m_path).empty() || !MakeRoomInRecord(m_path))
        m_path.clear();
}

// The return value matters to the caller: true means that a target on disk changed after it was
// planned. False covers both a record that is no target and one that is a target but had no head
// to take back.
bool CLibraryRecord::StopIfTarget(const CSectionPlan& plan)
{
    const CUsualFileSystem usual;
    if (!Active())
        return false;
    for (const CFilePlan& file : plan.files) {
        if (SameFile(m_path, file.target, m_rules)) {
            // The program's head went into a product file that begins like a
            // record: it is taken back before the file is copied or kept.
            const bool cut = TakeBackRecordHead(m_path);
            // Cleared only after the head has been taken back, which needs the path. The mark then
            // tells the program to stop writing as well.
            m_path.clear();
            MarkRecordStopped();
            return cut;
        }
    }
    return false;
}

void CLibraryRecord::Begin(const CRunContext& context, const CMachineFacts& machine)
{
    const CUsualFileSystem usual;
    if (!Active())
        return;
    // The program begins the block; a caller that wrote no head (an older
    // program) still leaves a file that reads as a record, which later runs
    // may add to.
    CFileStamp stamp;
    // A stamp that cannot be read counts like an empty file, and both get the leading line with
    // the local time. A file that already holds something gets only the head.
    const std::string lead =
        ReadFileStamp(m_path.c_str(), stamp) && stamp.size > 0
            ? std::string()
            : std::string(kRecordLead) + LocalTimeStamp() + "\n";
    AppendToLog(m_path, lead + LibraryRecordHead(context, machine));
}

void CLibraryRecord::Section(const CSectionPlan& plan, const CSectionResult& result)
{
    if (!Active())
        return;
    CTextLines out;
    AddSectionRecord(out, plan, result);
    Write(out);
}

// Silent when no undo set was asked for. Otherwise one line tells which of three cases holds:
// added to an earlier run's set, kept in a new one, or none kept and why.
void CLibraryRecord::KeptSet(const CKeptSetPlan& set)
{
    if (!Active() || !set.asked)
        return;
    CTextLines out;
    if (set.keeps && set.continues)
        out.Add(0, "undo set: kept in the set an earlier run of this update began (" +
                       set.recordPath + "): only what it does not hold yet");
    else
        out.Add(0, set.keeps ? "undo set: kept (" + set.recordPath + ")"
                             : "undo set: none kept: " + set.why);
    Write(out);
}

void CLibraryRecord::Note(const std::string& text)
{
    if (!Active())
        return;
    CTextLines out;
    out.Add(0, text);
    Write(out);
}

// An empty list adds nothing, so no bare "space" heading is left in the record.
void CLibraryRecord::Space(const std::vector<CVolumeCost>& volumes)
{
    if (!Active() || volumes.empty())
        return;
    CTextLines out;
    AddSpaceLines(out, 0, volumes);
    Write(out);
}

void CLibraryRecord::End(const std::string& endsAt, int result, int restartFlag,
                         const std::string& nothingChanged, const std::string& lead)
{
    const CUsualFileSystem usual;
    if (Active())
        AppendToLog(m_path, LibraryRecordTail(endsAt, result, restartFlag, nothingChanged, lead));
}

// Unlike End it writes no line about where the section list ends. An empty why leaves out the lead
// as well, and the result is then the only line.
void CLibraryRecord::EndUndo(int result, int restartFlag, const std::string& lead,
                             const std::string& why)
{
    const CUsualFileSystem usual;
    if (!Active())
        return;
    CTextLines out;
    if (!why.empty())
        out.Add(0, lead + ": " + why);
    out.Add(0, "result: " + RunResultText(result, restartFlag));
    Write(out);
}

// Does not check Active, so each caller must do so first; with the path emptied there is no file
// to append to. The file system object lives until the append is done, which is why callers that
// only build text need none of their own.
void CLibraryRecord::Write(const CTextLines& lines)
{
    const CUsualFileSystem usual;
    AppendToLog(m_path, lines.Text());
}

} // namespace vt
