// The library's part of the run record: which library ran, the machine as it
// read it, each entry section as it was carried out, and the result it
// returns. The program writes the parts before and after it. Each part is
// added as soon as it is known, so that a run that stops part-way still leaves
// what it did; a record that cannot be written changes nothing.
#pragma once

#include <string>
#include <vector>

#include "common/text_lines.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_result.h"
#include "engine/decide/space_cost.h"
#include "engine/decide/undo_keep.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"

namespace vt {

class CLibraryRecord {
public:
    // The record [Control] LogFile names for the run's control file; none when
    // it names nothing, names one of the update's own files (common/record_guard.h),
    // cannot be written or cannot be rolled aside (MakeRoomInLog).
    explicit CLibraryRecord(const CRunContext& context);

    // Once the sections are planned: a record that is a target of one of them is
    // not written again, by the library or (told through kRecordStoppedVariable)
    // by the program, and the program's head of this run is taken back out of
    // it (TakeBackRecordHead). True when the head was taken back: the file is
    // then other than the plans saw it.
    [[nodiscard]] bool StopIfTarget(const CSectionPlan& plan);

    bool Active() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    void Begin(const CRunContext& context, const CMachineFacts& machine);
    void Section(const CSectionPlan& plan, const CSectionResult& result);
    // Whether the run keeps an undo set, where, and why not when it was asked for.
    void KeptSet(const CKeptSetPlan& set);
    // One line of the library's own, as it stands.
    void Note(const std::string& text);
    // What the run's copies need on each volume, once costed.
    void Space(const std::vector<CVolumeCost>& volumes);
    // nothingChanged: why a run that failed left the product as it found it
    // (RunStopText, RunUndoneText); empty otherwise. lead: what it comes to
    // (RunUndoneLead), a run that could not put everything back saying so.
    void End(const std::string& endsAt, int result, int restartFlag,
             const std::string& nothingChanged = std::string(),
             const std::string& lead = "nothing changed");

    // The end of an undo's part: why it stopped or what it left (lead: what it
    // comes to, as End's), then its result.
    void EndUndo(int result, int restartFlag, const std::string& lead, const std::string& why);

private:
    void Write(const CTextLines& lines);

    std::string m_path;
    CCharRules m_rules;
};

// The text of the parts, apart from where they go.
std::string LibraryRecordHead(const CRunContext& context, const CMachineFacts& machine);
std::string LibraryRecordTail(const std::string& endsAt, int result, int restartFlag,
                              const std::string& nothingChanged = std::string(),
                              const std::string& lead = "nothing changed");

// "R (MEANING), restart flag F" for what a run returned.
std::string RunResultText(int result, int restartFlag);

} // namespace vt
