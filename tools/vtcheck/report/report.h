// What Vtcheck finds: the control file's own settings, this machine as the
// library reads it, the plan of each entry section and the warnings about the
// control file. Built without printing (report_builder.h), printed as text or
// JSON (text_output.h, json_output.h).
#pragma once

#include <string>
#include <vector>

#include "common/control_settings.h"
#include "engine/decide/plan.h"
#include "engine/decide/section_plans.h"
#include "engine/decide/run_decision.h"
#include "engine/decide/space_cost.h"
#include "engine/decide/sweep_plan.h"
#include "engine/decide/undo_keep.h"
#include "engine/machine/machine_description.h"
#include "tools/vtcheck/detection/recorded_reads.h"

namespace vtcheck {


// The [Control] settings the updater program itself reads, and whether the
// library it would load is there.
struct CControlReport {
    vt::CControlSettings settings;
    bool libraryFound = false;
};

// This machine as the library reads it (shared with the run record).
using CMachineReport = vt::CMachineDescription;

// Stable names: scripts match on them.
enum class WarningKind {
    NeverRead,             // a section the updater never reads
    NoAvailableVer,        // an entry section that never applies
    OsItem,                // an OS item that names no system, or an empty OS
    MacroCase,             // %windir% and the like: a section reference, not the macro
    ReferenceWithoutMethod,
    ReferenceLoop,
    UnclosedMacro,
    MissingFile,
    PathTooLong,
    Wildcard,
    SameTarget,
    Library,               // DllName loads nothing, or names a file that is not there
    VersionAddChar,        // a VersionAddChar without a letter
    ValueTooLong,          // a list or destination cut by its buffer: the section fails
    NoProductFolder,       // %APPDIR% where no product folder can be read: the section fails
    TargetIsFolder,        // a folder has a target's name
    TargetIsPendingCopy,   // a target is a staging copy the next restart is to move
    TargetIsPendingSource, // the next restart is to move or delete a target
    TargetIsPendingTarget, // the next restart is to move a file onto a target that is no copy of this updater's
    LogFile,               // LogFile names one of the update's files, or cannot be written
    HashFailed,            // a source fails its check against [Hashes]: nothing is copied
    HashMissing,           // RequireHashes is set and an item has no hash
    HashUnused,            // a line of [Hashes] names no item of any entry section
    DiskSpace,             // a volume has less room than the copies need, or its room is not known
    UnknownKey,            // a key no reading of its section asks for: a misspelt key, as a rule
};

const char* WarningKindName(WarningKind kind);

struct CWarning {
    WarningKind kind;
    std::string section;  // the section it is about; empty for the file as a whole
    std::string text;
};

struct CCheckReport {
    std::string controlFile;
    // False when the control file cannot be read; error then says why and
    // nothing else is filled in.
    bool readable = false;
    std::string error;

    CControlReport control;
    CMachineReport machine;
    // What the sweep at the start of the next run would do with the staging list.
    vt::CSweepPlan sweep;
    // The entry sections in the order the library takes them: a skipped one
    // kept by its reason, as the run keeps it.
    vt::CSectionPlans sections;
    // Each registry value the plans read, once, in the order first asked for:
    // the facts a detection script compares (Vtcheck's own warnings read more).
    std::vector<CRegistryRead> planReads;
    std::string endsAt;  // the first section number without Method
    int result = 0;  // what SetUpdateFiles would return: 0, 1 or 2
    int restartFlag = 0;
    // What each section comes to, as the run decides it (one per section).
    std::vector<vt::SectionOutcome> outcomes;
    // The outcome of section i as the run decides it.
    vt::SectionOutcome OutcomeOf(size_t i) const
    {
        return i < outcomes.size() ? outcomes[i] : sections.At(i).Outcome();
    }
    // A source fails its check against [Hashes]: the run would copy nothing.
    bool hashesFail = false;
    // Why the run would copy nothing at all; RunStop::None when it copies.
    vt::RunStop stop = vt::RunStop::None;
    // What the run's copies need on each volume, against what is free there.
    std::vector<vt::CVolumeCost> volumes;
    // Whether the run would keep an undo set, as the run decides it.
    vt::CKeptSetPlan keptSet;
    std::vector<CWarning> warnings;

    // 2: unreadable, or a section would fail; 1: warnings; 0: clean.
    int ExitCode() const;
    // The exit code the updater program would end with, without a restart
    // (common/exit_codes.h): 3010 when one is needed, which 1641 takes the
    // place of once it is requested and accepted.
    int RunExitCode() const;
};

// The program's exit code, in words.
std::string RunExitCodeText(const CCheckReport& report);

// The way a file would be replaced, as a stable name.
const char* MechanismName(vt::ReplaceMechanism mechanism);
const char* FileProblemName(vt::FileProblem problem);
const char* FolderStateName(vt::FolderState state);
const char* HashStatusName(vt::HashStatus status);
const char* OutcomeName(vt::SectionOutcome outcome);

} // namespace vtcheck
