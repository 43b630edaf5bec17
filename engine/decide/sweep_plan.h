// What the sweep at the start of a run will do with the staging list: which
// listed files it removes, and which lines it drops and why. A listed file is
// removed only when it still answers to its claim and no restart is to use it;
// nothing is removed while a list of the work pending for the restart cannot be
// read whole. Deciding changes nothing: the run carries the plan out
// (engine/act/staging_list.h), Vtcheck tells it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/staging_claims.h"
#include "engine/restart/pending_work.h"
#include "engine/run_context.h"
#include "platform/file_set.h"

#include <unordered_map>

namespace vt {

// The files the pending work moves or deletes, found by any spelling.
class CPendingSources {
public:
    CPendingSources(const CPendingWork& pending, const CCharRules& rules);
    // Keyed by what the work moves onto instead: each move (a delete has no
    // target) whose source is not in excluded.
    static CPendingSources Onto(const CPendingWork& pending, const CFileSet& excluded,
                                const CCharRules& rules);

    // What the next restart does to path: the first work that names it as its
    // source (or, made by Onto, its target); null when none does.
    const CPendingMovePair* FirstWorkOn(const std::string& path) const;

private:
    CPendingSources(std::vector<CPendingMovePair> moves, const std::vector<std::string>& keys,
                    const CCharRules& rules);

    std::vector<CPendingMovePair> m_moves;
    CFileSet m_sources;
    std::unordered_map<std::string, size_t> m_first;  // a source as the set holds it → first move
};

enum class SweepVerdict {
    Remove,            // the copy this updater made, used by no restart
    WaitsForRestart,   // kept, and its line
    Gone,              // nothing there: the line goes
    NotProved,         // the file there is not the copy claimed: the line goes, the file stays
    Unprovable,        // a line of no claim's form: it goes, any file it names stays
    PendingUnreadable, // kept, and its line: the pending work could not be read whole
    OldContent,        // kept, and its line: what a target held, which a failed run
                       // could not put back; the next restart puts it back
};

struct CSweepItem {
    std::string path;  // for an unprovable line, the line
    SweepVerdict verdict = SweepVerdict::Gone;
    // The claimed copy is gone or another file has its name, and the restart
    // work this updater registered for it (a move or a [Rename] line of the
    // claim's copy onto the claim's target) is withdrawn with the line: left,
    // it would move whatever later takes the name over the target.
    bool withdrawsRestartWork = false;
};

struct CSweepPlan {
    std::string listFile;  // empty: no Windows folder
    bool listFound = false;
    std::string pendingUnreadable;  // as CPendingWork::unreadable
    std::vector<CSweepItem> items;
    // The claims the list keeps; a file to be removed keeps its claim only
    // when the removal fails.
    std::vector<CStagingClaim> kept;
    std::vector<CStagingClaim> toRemove;
    // Restart work of this updater's whose copy is gone, with the claim of
    // each: the claim goes only once its work is withdrawn.
    std::vector<CPendingMovePair> toWithdraw;
    std::vector<CStagingClaim> withdrawnWith;
    // The list is written anew (or removed when nothing is left).
    bool rewrite = false;
};

const char* SweepVerdictText(SweepVerdict verdict);
const char* SweepVerdictName(SweepVerdict verdict);  // stable, for scripts

// A claimed file as the sweep finds it: false when it is not there.
using StampReader = std::function<bool(const std::string& path, CFileStamp& stamp)>;

// The decision itself, on a list's text, the pending work and the files' stamps.
CSweepPlan DecideSweep(const std::string& listText, const CPendingWork& pending,
                       const StampReader& stamps, const CCharRules& rules);

// The list and the pending work as this machine has them.
CSweepPlan PlanSweep(const CRunContext& context);

// The work pending for the restart once the sweep at the start of a run has
// withdrawn what it withdraws (the restart work of copies that are gone): what
// Vtcheck, whose sweep has not been made, plans against, as the run plans
// against the work its sweep has left.
CPendingWork PendingWorkAfterSweep(const CRunContext& context);

// The claimed copies the next restart is to use (or, when the pending work cannot
// be read whole, every claimed copy that is there): none of them is ever
// overwritten as a target, since the restart would then move the wrong file.
std::vector<std::string> PendingStagingCopies(const CRunContext& context,
                                              const CPendingWork& pending);

// The staging list's path; empty when there is no Windows folder.
std::string StagingListFile(const CRunContext& context);

} // namespace vt
